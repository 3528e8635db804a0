// The tool windows as the main window opens, closes and keeps them when the
// user changes the variable, the category or the size of the picture.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/tools/DiagNapr.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/ProbeTable.h"
#include "viewer/ui/tools/RegisterTools.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

// Answers the platform's save dialog as a user would: types a name and
// accepts; a question whether to replace a file is kept and answered No,
// after which the dialog is cancelled.
class SaveDialogUser : public QObject {
  public:
    explicit SaveDialogUser(QString name) : name(std::move(name)) { Poll(); }
    QStringList questions;

  private:
    void Poll() {
        QTimer::singleShot(5, this, [this] { Poll(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            box->button(QMessageBox::No)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (typed) {
                dialog->reject();
                return;
            }
            typed = true;
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(name);
            static_cast<QDialog *>(dialog)->accept();
        }
    }
    QString name;
    bool typed = false;
};

class ToolWindowsTest : public testing::ToolsMainWindowTest {
  protected:
    int TabNamed(const QString &name) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(name))
                return i;
        return -1;
    }
    void ClickTab(int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
    int VariableNamed(const std::string &name) { return window->View().FindVariable(name); }
    // The reference vector needs an active pair: the first one, picked in the vector window.
    void ActivateFirstVectorPair() {
        QWidget *vectors = Command("MenuItemVectors", ViewerTool::Vectors);
        ASSERT_NE(vectors, nullptr);
        QTest::keyClick(vectors->findChild<QComboBox *>("ComboBoxVectPair"), Qt::Key_Down);
        ASSERT_EQ(window->View().activePair, 1);
        vectors->close();
    }
};

TEST_F(ToolWindowsTest, ATabChangeClosesTheDisplayParametersBeforeTheyReachTheOtherVariable) {
    Open(NstFile);
    ViewComplete &view = window->View();
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()).section(',', 0, 0), "T");
    QWidget *params = Command("MenuItemParams", ViewerTool::DisplayParameters);
    ASSERT_NE(params, nullptr);
    params->findChild<QRadioButton *>("RadioButtonRangeManual")->click();
    auto *minimum = params->findChild<QLineEdit *>("EditValueMin");
    auto *maximum = params->findChild<QLineEdit *>("EditValueMax");
    minimum->clear();
    QTest::keyClicks(minimum, "0");
    maximum->clear();
    QTest::keyClicks(maximum, "1");
    const int heatCond = VariableNamed("HeatCond"), temperature = VariableNamed("T");
    ASSERT_GE(heatCond, 0);
    const ParamItemType before = view.variables[std::size_t(heatCond)];

    ClickTab(TabNamed("HeatCond"));
    EXPECT_EQ(view.activeVariable, heatCond);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::DisplayParameters), nullptr);
    EXPECT_EQ(view.variables[std::size_t(heatCond)].rangeMode, before.rangeMode);
    EXPECT_EQ(view.variables[std::size_t(heatCond)].manualMaximum, before.manualMaximum);
    EXPECT_NE(view.variables[std::size_t(temperature)].rangeMode, 2);
}

// Level 0 (a tab) closes the windows over the variable's data; level 1 (a
// frame of another category) every tool window.
TEST_F(ToolWindowsTest, ATabClosesTheDataViewsAnotherCategoryEveryWindow) {
    Open(NstFile);
    ASSERT_EQ(window->View().categories.size(), 2u);
    const struct {
        const char *item;
        ViewerTool which;
        bool staysOnTab;
    } windows[] = {
        {"MenuItemParams", ViewerTool::DisplayParameters, false},
        {"MenuItemIzolines", ViewerTool::Contours, false},
        {"MenuItemVectors", ViewerTool::Vectors, false},
        {"MenuItemContrast", ViewerTool::Contrast, true},
        {"MenuItemPointProbe", ViewerTool::PointProbe, true},
    };
    auto openAll = [&] {
        for (const auto &w : windows)
            ASSERT_NE(Command(w.item, w.which), nullptr) << w.item;
    };
    openAll();
    ClickTab(TabNamed("HeatCond"));
    for (const auto &w : windows)
        EXPECT_EQ(OpenedToolWindow(w.which) != nullptr, w.staysOnTab) << w.item;

    openAll();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(window->View().currentCategory, 2);
    for (const auto &w : windows)
        EXPECT_EQ(OpenedToolWindow(w.which), nullptr) << w.item;
}

// Dragged to the lower right, the legend and the reference vector stay inside
// a picture that shrinks, and stay pressed.
TEST_F(ToolWindowsTest, TheFloatingFramesStayInsideAShrinkingPicture) {
    Open(NstFile);
    ActivateFirstVectorPair();
    auto *legendButton = Find<QToolButton>("SpeedButtonLegend");
    auto *vectorButton = Find<QToolButton>("SpeedButtonVectScale");
    ASSERT_TRUE(vectorButton->isEnabled());
    legendButton->click();
    vectorButton->click();
    TFrameLegend &legend = window->Legend();
    TFrameRefVect &vector = window->RefVect();
    ASSERT_TRUE(legend.isVisible());
    ASSERT_TRUE(vector.isVisible());
    legend.move(box->width() - legend.width() - 2, box->height() - legend.height() - 2);
    vector.move(box->width() - vector.width() - 2, 2);
    window->resize(window->width() - 300, window->height() - 200);
    QApplication::processEvents();
    for (QWidget *frame : {static_cast<QWidget *>(&legend), static_cast<QWidget *>(&vector)}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(box->rect().contains(frame->geometry())) << frame->geometry().x() << "," << frame->geometry().y();
    }
    EXPECT_TRUE(legendButton->isChecked());
    EXPECT_TRUE(vectorButton->isChecked());
}

// Opened for the first time, the two frames take opposite corners; reopened,
// each comes back where the user left it.
TEST_F(ToolWindowsTest, TheLegendAndTheReferenceVectorOpenClearOfEachOther) {
    Open(NstFile);
    ActivateFirstVectorPair();
    auto *legendButton = Find<QToolButton>("SpeedButtonLegend");
    auto *vectorButton = Find<QToolButton>("SpeedButtonVectScale");
    legendButton->click();
    vectorButton->click();
    TFrameLegend &legend = window->Legend();
    TFrameRefVect &vector = window->RefVect();
    ASSERT_TRUE(legend.isVisible() && vector.isVisible());
    EXPECT_FALSE(legend.geometry().intersects(vector.geometry()))
        << legend.geometry().x() << "," << legend.geometry().y() << " " << vector.geometry().x();
    EXPECT_TRUE(box->rect().contains(vector.geometry()));
    vector.move(40, 300);
    vectorButton->click();
    vectorButton->click();
    EXPECT_EQ(vector.pos(), QPoint(40, 300));
}

// The frames close with the tool windows of a category and come back with it.
TEST_F(ToolWindowsTest, TheReferenceVectorAndTheLegendComeBackWithTheirCategory) {
    Open(NstFile);
    ActivateFirstVectorPair();
    Find<QToolButton>("SpeedButtonLegend")->click();
    Find<QToolButton>("SpeedButtonVectScale")->click();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(1);
    QApplication::processEvents();
    categories->setCurrentIndex(0);
    QApplication::processEvents();
    Ticks(5);
    EXPECT_TRUE(window->RefVect().isVisible());
    EXPECT_TRUE(window->Legend().isVisible());
    EXPECT_TRUE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
    EXPECT_TRUE(Find<QToolButton>("SpeedButtonLegend")->isChecked());
    // Closed by its button, it stays away.
    Find<QToolButton>("SpeedButtonVectScale")->click();
    categories->setCurrentIndex(1);
    QApplication::processEvents();
    categories->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_FALSE(window->RefVect().isVisible());
}

// "Block" and "Show materials" open their windows; a Shift+click on the
// picture selects the block and the material of the cell under the mouse.
TEST_F(ToolWindowsTest, BlocksAndMaterialsFollowShiftClicksOnThePicture) {
    Open(NstFile);
    ViewComplete &view = window->View();
    auto *stage = Find<QLabel>("PanelStage");
    QWidget *blocks = Command("MenuItemBlock", ViewerTool::BlocksList);
    ASSERT_NE(blocks, nullptr);
    EXPECT_TRUE(stage->isVisible());
    EXPECT_EQ(stage->text().trimmed(), "Shift+Click to select block.");
    auto *blockList = blocks->findChild<QListWidget *>("CheckListBoxBlocks");
    const QPoint inBlock = PixelOfCell([&](std::int32_t cell) {
        return view.cells[std::size_t(cell - 1)].block != std::max(blockList->currentRow(), 0);
    });
    ASSERT_GE(inBlock.x(), 0);
    std::int32_t cell = box->OwnSlot().GetSlotOwner(inBlock.x(), inBlock.y());
    ClickPicture(inBlock, Qt::ShiftModifier);
    EXPECT_EQ(blockList->currentRow(), view.cells[std::size_t(cell - 1)].block);
    blocks->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::BlocksList), nullptr);
    EXPECT_FALSE(stage->isVisible());

    // Opened over another variable, the materials take the first tab.
    ClickTab(1);
    auto *button = Find<QToolButton>("SpeedButtonMatColors");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QWidget *materials = OpenedToolWindow(ViewerTool::MaterialColors);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(button->isChecked());
    auto *materialList = materials->findChild<QListWidget *>("ListBoxMaterials");
    ASSERT_EQ(materialList->count(), int(view.materialList.size()));
    for (int row = 0; row < materialList->count(); ++row)
        EXPECT_EQ(materialList->item(row)->text().toStdString(), view.materialList[std::size_t(row)].name);
    const QPoint inMaterial = PixelOfCell([&](std::int32_t c) {
        return view.GetCellMaterialName(c) != materialList->currentItem()->text().toStdString();
    });
    ASSERT_GE(inMaterial.x(), 0);
    cell = box->OwnSlot().GetSlotOwner(inMaterial.x(), inMaterial.y());
    ClickPicture(inMaterial, Qt::ShiftModifier);
    EXPECT_EQ(materialList->currentItem()->text().toStdString(), view.GetCellMaterialName(cell));
    // Closed by its own button, the window releases "Show materials".
    materials->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(stage->isVisible());
}

// "table" typed in the save dialog of a probe table is "table.txt", and an
// existing "table.txt" is replaced only when the user says so.
TEST_F(ToolWindowsTest, SavingATableAsABareNameAsksBeforeReplacingItsTxtFile) {
    Open(NstFile);
    Command("MenuItemLineProbe", ViewerTool::LineProbe);
    auto *form = dynamic_cast<TFormLinProbe *>(OpenedToolWindow(ViewerTool::LineProbe));
    ASSERT_NE(form, nullptr);
    const QPoint centre = box->rect().center() + QPoint(120, 0);
    ClickPicture(centre, Qt::ShiftModifier);
    ClickPicture(centre + QPoint(60, 20), Qt::ShiftModifier);
    ASSERT_EQ(window->View().GetLineProbesCount(), 1);
    const std::string kept = WriteFile("table.txt", "the user's own table\r\n");
    {
        SaveDialogUser user(QString::fromStdString(scratch.Root() + "table"));
        form->findChild<QPushButton *>("BitBtnPointsSaveToFile")->click();
        ASSERT_EQ(user.questions.size(), 1);
        EXPECT_TRUE(user.questions[0].contains("table.txt already exists")) << user.questions[0].toStdString();
    }
    std::ifstream in(kept, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "the user's own table\r\n");
    EXPECT_FALSE(Exists("table"));
}

// Tool windows still open go with the main window they work on: the next
// main window of the program neither finds nor refreshes them.
TEST_F(ToolWindowsTest, OpenToolWindowsGoWithTheirMainWindow) {
    Open(NstFile);
    const QPointer<QWidget> line = Command("MenuItemLineProbe", ViewerTool::LineProbe);
    const QPointer<QWidget> params = Command("MenuItemParams", ViewerTool::DisplayParameters);
    ASSERT_TRUE(line && params);
    window.reset();
    EXPECT_FALSE(line);
    EXPECT_FALSE(params);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::LineProbe), nullptr);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::DisplayParameters), nullptr);
    MakeWindow();
    Open(NstFile);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::LineProbe), nullptr);
}

// The radiation pattern of the far field: its status line, its variables menu
// on the tabs, the remembered autohide of its list, and a picture without the
// last ray once that is deleted.
TEST_F(ToolWindowsTest, TheRadiationPatternWindowFromTheProbeMenu) {
    Open(testing::RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(categories->findText("Far-Field Region", Qt::MatchStartsWith));
    QApplication::processEvents();
    auto *form = dynamic_cast<TFormDiagNapr *>(Command("MenuItemRadiationPattern", ViewerTool::RadiationPattern));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->findChild<QLabel *>("PanelStatus")->text().trimmed().isEmpty());
    EXPECT_EQ(form->Angles(), (QStringList{"0", "90"}));

    QTabBar &variableTabs = form->VariableTabs();
    ASSERT_GT(variableTabs.count(), 1);
    auto *menu = form->findChild<QMenu *>("PopupMenuVariables");
    ASSERT_NE(menu, nullptr);
    emit variableTabs.customContextMenuRequested(variableTabs.tabRect(0).center());
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), variableTabs.count());
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[1]->trigger();
    menu->hide();
    EXPECT_EQ(variableTabs.currentIndex(), 1);

    auto *hide = form->findChild<QCheckBox *>("CheckBoxAutohide");
    hide->click();
    auto *bottom = form->findChild<QWidget *>("PanelBottom");
    form->Autohide().Tick(form->Chart().mapToGlobal(form->Chart().rect().center()));
    EXPECT_TRUE(bottom->isHidden());

    // Both rays deleted: the picture is the one a refresh draws.
    ASSERT_TRUE(hide->isChecked());
    hide->click();
    form->findChild<QToolButton *>("SpeedButtonDelete")->click();
    form->findChild<QToolButton *>("SpeedButtonDelete")->click();
    EXPECT_EQ(window->View().GetDiagramProbesCount(), 0);
    const QImage afterDelete = box->OwnSlot().SlotBitmap().copy();
    Find<QToolButton>("SpeedButtonRefresh")->click();
    EXPECT_EQ(box->OwnSlot().SlotBitmap(), afterDelete);

    hide->click();
    form->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::RadiationPattern), nullptr);
    EXPECT_TRUE(FieldscopeIni().ReadBool("Directional Diagram", "HideBottom", false));
}

// While the isolines window is open, a rewritten "Results.dat" is not read
// under it; once it is closed, the change is read.
TEST_F(ToolWindowsTest, TheContoursWindowHoldsTheAutomaticReload) {
    const std::string path = WriteFile("Results.dat", testing::SmallRecord("f1", "2"));
    RegisterToolsWindows();
    window->OpenAnyCgsFile(path);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    auto *autoReload = Find<QCheckBox>("CheckBoxAutoReload");
    autoReload->setChecked(true);
    QWidget *contours = Command("MenuItemIzolines", ViewerTool::Contours);
    ASSERT_NE(contours, nullptr);
    const auto before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::binary) << testing::SmallRecord("f1", "5");
    std::filesystem::last_write_time(path, before + std::chrono::seconds(10));
    auto shows = [this](double v) {
        const std::vector<double> &values = window->View().pointValues;
        return std::find(values.begin(), values.end(), v) != values.end();
    };
    Ticks(40);
    EXPECT_TRUE(shows(2));
    EXPECT_NE(OpenedToolWindow(ViewerTool::Contours), nullptr);
    contours->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Ticks(40);
    EXPECT_TRUE(shows(5));
}

TEST_F(ToolWindowsTest, TheProbeTablesCopyBoxIsCaptionedProbes) {
    Open(NstFile);
    const QPoint centre = box->rect().center() + QPoint(120, 0);
    for (const char *item : {"MenuItemLineProbe", "MenuItemFrameProbe"}) {
        SCOPED_TRACE(item);
        QWidget *form = Command(item, std::string(item) == "MenuItemLineProbe" ? ViewerTool::LineProbe
                                                                               : ViewerTool::FrameProbe);
        ASSERT_NE(form, nullptr);
        ClickPicture(centre, Qt::ShiftModifier);
        ClickPicture(centre + QPoint(40, 20), Qt::ShiftModifier);
        dialogs.shown.clear();
        form->findChild<QPushButton *>("BitBtnPointsToClipboard")->click();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Table has been copied to clipboard.");
        EXPECT_EQ(dialogs.shown[0].caption, "Probes");
        form->close();
        QApplication::processEvents();
    }
}

// The legend writes as many digits as its range needs: no two labels of the
// View3D category read the same.
TEST_F(ToolWindowsTest, NoTwoLegendLabelsReadTheSame) {
    Open(testing::RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(categories->findText("View3D", Qt::MatchStartsWith));
    QApplication::processEvents();
    ASSERT_EQ(categories->currentText().trimmed(), "View3D");
    Find<QToolButton>("SpeedButtonLegend")->click();
    TFrameLegend &legend = window->Legend();
    ASSERT_TRUE(legend.isVisible());
    legend.DrawLegendOnForm(true);
    const QStringList labels = legend.LabelTexts();
    ASSERT_GT(labels.size(), 3);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join(' ').toStdString();
}

}  // namespace
}  // namespace viewer
