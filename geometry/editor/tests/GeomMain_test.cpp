// The editor's main window over a document in a plain window: its settings in the
// host's settings file, and leaving the Geometry page only with a passing check.
#include "geometry/editor/GeomMain.h"

#include "foundation/Instance.h"
#include "foundation/KbdUtils.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/tests/DrawingHost.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>

namespace {

class FakeMainHost final : public GeomMainHost {
  public:
    void StartComm() override {}
    void StopComm() override {}
    void DockPage(QWidget *page, QWidget *panel) override {
        page->setParent(panel);
        page->setGeometry(panel->rect());
    }
    void FitWindows() override {}
    void EnableMainWindow(bool) override {}
    QWidget *ApplicationWindow() override { return nullptr; }
    bool CloseAllowed() const override { return closeAllowed; }
    int BoundsExists() override { return 0; }
    void SetEditorWindows(const std::vector<QWidget *> &) override {}
    bool closeAllowed = false;
};

class GeomMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostEditorName = QStringLiteral("Geometry");
        HostPageWidth = 50;
        HostPageHeight = 30;
        HostDigits = 4;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        if (window) {
            host.closeAllowed = true;
            window->close();
            delete window;
        }
        InitDrawModes(nullptr, nullptr, nullptr);
    }
    // The host program "host" of the temporary folder, with these settings.
    void WriteSettings(const std::string &text) {
        std::ofstream(dir.filePath("host.ini").toStdString()) << text;
    }
    void Open() {
        SetHostExePath(dir.filePath("host"));
        doc = std::make_unique<DwgComplete>(&services, &hub);
        doc->Clear(1);
        adapter.SetDocument(doc.get());
        window = new TFormGeomMain(host, *doc, adapter, QStringLiteral("Geometry"), QStringLiteral("mm"), 0);
        window->resize(900, 560);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->MakeEmptyFile();
    }
    void CloseWindow() {
        host.closeAllowed = true;
        EXPECT_TRUE(window->close());
        delete window;
        window = nullptr;
    }
    // Four points in model coordinates joined by lines, closed when asked.
    void Chain(bool closed) {
        QString error;
        const int first = doc->PointCount + 1;
        for (const auto &[x, y] : {std::pair{1.f, -1.f}, {4.f, -1.f}, {4.f, -3.f}, {1.f, -3.f}})
            doc->AddPoint(error, x, y);
        for (int i = 0; i < (closed ? 4 : 3); ++i) doc->AddLine(first + i, first + (i + 1) % 4, error);
        ASSERT_TRUE(error.isEmpty());
    }
    void ClickTab(int index) {
        QTabBar *tabs = window->findChild<QTabWidget *>("PageControl")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    }

    QTemporaryDir dir;
    ScriptedBoxes boxes;
    FakeMainHost host;
    TPBoxEv adapter;
    AdapterServices services{adapter};
    NoHub hub;
    std::unique_ptr<DwgComplete> doc;
    TFormGeomMain *window = nullptr;
};

}  // namespace

// Values the window cannot use take their defaults; everything is written back
// at close, "CopyGridMode" as 0 or 1.
TEST_F(GeomMainTest, SettingsAreMendedAndWrittenBack) {
    WriteSettings("[Draw-Geometry]\r\nCopyGridMode=5\r\nColorScheme=99\r\nActiveWidth=7\r\nActiveColor=5\r\n"
                  "GridsGeomContrast=40\r\n");
    Open();
    EXPECT_EQ(window->Settings().ColorScheme, 1);
    EXPECT_EQ(doc->CurrentWidth, 0);
    EXPECT_EQ(doc->CurrentColour, 5);
    EXPECT_EQ(window->findChild<QSlider *>("TrackBarGeomGridContrast")->value(), 40);
    CloseWindow();
    platform::IniFile ini;
    ASSERT_TRUE(ini.Open(dir.filePath("host.ini").toStdString()));
    EXPECT_EQ(ini.ReadString("Draw-Geometry", "CopyGridMode", ""), "1");
    EXPECT_EQ(ini.ReadString("Draw-Geometry", "ColorScheme", ""), "1");
    EXPECT_EQ(ini.ReadString("Draw-Geometry", "ActiveWidth", ""), "0");
    EXPECT_EQ(ini.ReadString("Draw-Geometry", "GridsGeomContrast", ""), "40");
}

TEST_F(GeomMainTest, TheWindowClosesOnlyWhenTheEditorCloses) {
    Open();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

// A drawing that fails the check keeps the Geometry page in front; once it
// passes, the tab changes the page.
TEST_F(GeomMainTest, LeavingTheGeometryPageNeedsAPassingCheck) {
    Open();
    ASSERT_EQ(CurrentPageNumber(), 1);
    Chain(false);
    ClickTab(1);
    EXPECT_EQ(CurrentPageNumber(), 1);
    EXPECT_EQ(window->ActivePage(), 1);
    // The box names the three lines it marked, and what to do with the first.
    std::string marked;
    for (int i = 1; i <= doc->LineCount; ++i)
        marked += (i > 1 ? ", line Id=" : "line Id=") + std::to_string(doc->Lines[i].Id);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"Objects out of contours found.\nSee the marked objects: " +
                                                     marked + ".\nLine Id=" + std::to_string(doc->Lines[1].Id) +
                                                     " closes no contour: join its ends to other objects or delete "
                                                     "it.|Geometry"}));

    doc->Clear(1);
    Chain(true);
    ClickTab(1);
    EXPECT_EQ(CurrentPageNumber(), 2);
    EXPECT_EQ(window->ActivePage(), 2);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // Back to the Geometry page needs no check.
    ClickTab(0);
    EXPECT_EQ(CurrentPageNumber(), 1);
}

// The grid buttons: a hidden grid is only shown by the first press.
TEST_F(GeomMainTest, GridButtonsShowTheGridThenStep) {
    Open();
    doc->GridShown = false;
    doc->GridStep = 1;
    window->InspectScreen();
    auto *plus = window->findChild<QToolButton *>("SpeedButtonGridPlus");
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_TRUE(doc->GridShown);
    EXPECT_TRUE(window->findChild<QToolButton *>("SpeedButtonGrid")->isChecked());
    EXPECT_FLOAT_EQ(doc->GridStep, 1);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_FLOAT_EQ(doc->GridStep, 2);
}

// The coordinate box: a new line from its text, then the selected line's text;
// without a kind the box says what is missing.
TEST_F(GeomMainTest, CoordinateBoxAddsAndShowsObjects) {
    Open();
    auto *tabs = window->findChild<QTabBar *>("TabControlEdit");
    auto *kinds = window->findChild<QComboBox *>("ComboBoxEdit");
    auto *edit = window->findChild<QLineEdit *>("EditXY");
    ASSERT_TRUE(tabs && kinds && edit);
    tabs->setCurrentIndex(1);
    edit->setText(QStringLiteral("X1=0 Y1=0 X2=1 Y2=1"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"No object (point, line) selected for editing.|Geometry"}));
    EXPECT_EQ(doc->LineCount, 0);

    kinds->setCurrentIndex(1);
    emit kinds->activated(1);
    EXPECT_EQ(edit->text(), QStringLiteral("X1= Y1= X2= Y2="));
    EXPECT_EQ(edit->cursorPosition(), 3);
    edit->setText(QStringLiteral("X1=0 Y1=0 X2=1 Y2=1"));
    QTest::mouseClick(window->findChild<QToolButton *>("BitBtnApplyEdit"), Qt::LeftButton);
    ASSERT_EQ(doc->LineCount, 1);
    double x1, y1, x2, y2;
    doc->ModelToUser(doc->Points[doc->Lines[1].P1].X, doc->Points[doc->Lines[1].P1].Y, x1, y1);
    doc->ModelToUser(doc->Points[doc->Lines[1].P2].X, doc->Points[doc->Lines[1].P2].Y, x2, y2);
    EXPECT_NEAR(x1, 0, 1e-6);
    EXPECT_NEAR(y1, 0, 1e-6);
    EXPECT_NEAR(x2, 1, 1e-6);
    EXPECT_NEAR(y2, 1, 1e-6);
    EXPECT_TRUE(doc->CanUndo());

    // Selecting the line shows it on the "Selected object" tab.
    doc->SelectLine('Y', 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("Line"));
    EXPECT_TRUE(edit->text().contains(QStringLiteral("X2=1")));
}

// Blank, Esc and Enter reach the drawing mode, except while the box has the focus.
TEST_F(GeomMainTest, KeyHookHandsModeKeysToTheDrawing) {
    Open();
    QString error;
    doc->AddPoint(error, 1, -1);
    doc->SelectPoint('Y', 1);
    ASSERT_EQ(doc->CountSelected(QStringLiteral("P")), 1);
    InitModeKeySet();
    EXPECT_EQ(TFormGeomMain::EditorKeyHook(u'a'), 0);
    EXPECT_EQ(TFormGeomMain::EditorKeyHook(u' '), 1);  // "Unselect all" of the select mode
    EXPECT_EQ(doc->CountSelected(QStringLiteral("P")), 0);
    ModeKeySet().reset();
    EXPECT_EQ(TFormGeomMain::EditorKeyHook(u' '), 0);
    InitModeKeySet();
}

// The read-out follows the mouse over the drawing in user coordinates with the unit.
TEST_F(GeomMainTest, ReadOutShowsTheMouseInUserCoordinates) {
    Open();
    QWidget *box = window->GeometryPage()->PaintBoxGeom();
    doc->Scale = 10;
    doc->ViewOrigin = {100, 300};
    doc->Redraw();
    const QPoint at(130, 280);  // user (3, 2)
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    auto *label = window->findChild<QLabel *>("LabelXY");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral(" X=3.0000 mm\n Y=2.0000 mm"));
    EXPECT_TRUE(window->findChild<QWidget *>("PanelXY")->isVisibleTo(window));
}

// A page asked for by name comes to the front with its tab.
TEST_F(GeomMainTest, PageByNameBringsItsTab) {
    Open();
    ShowPageByName(QStringLiteral("GRID"));
    EXPECT_EQ(window->ActivePage(), 3);
    EXPECT_EQ(window->findChild<QTabWidget *>("PageControl")->currentIndex(), 2);
    EXPECT_EQ(CurrentPageNumber(), 3);
    ShowPageByName(QStringLiteral("NONE"));
    EXPECT_EQ(window->ActivePage(), 3);
}

// A colour cell of the palette becomes the active colour, or the colour of the selection.
TEST_F(GeomMainTest, PaletteSetsTheColour) {
    Open();
    auto *palette = window->findChild<QWidget *>("PaintBoxColors");
    ASSERT_TRUE(palette);
    palette->repaint();
    const int w = palette->width() / 6, h = palette->height() / 2;
    QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, QPoint(w + w / 2, h / 2));  // column 2, row 1
    EXPECT_EQ(doc->CurrentColour, 3);
    QString error;
    doc->AddPoint(error, 1, -1);
    doc->AddPoint(error, 2, -1);
    doc->AddLine(1, 2, error);
    doc->SelectLine('Y', 1);
    QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, QPoint(5 * w + w / 2, h + h / 2));  // cell 12
    EXPECT_EQ(doc->CurrentColour, 3);
    std::uint8_t colour = 0, width = 0;
    doc->GetObjectStyle(doc->Lines[1].Id, colour, width);
    EXPECT_EQ(colour, 12);
}

// "Move Origin" runs the set-axis mode while pressed and puts the mode before it back.
TEST_F(GeomMainTest, MoveOriginRunsTheSetAxisModeWhilePressed) {
    Open();
    const TModeProcedure before = ModeProcedure;
    ASSERT_NE(before, SetAxisMode);
    auto *setAxis = window->findChild<QToolButton *>("SpeedButtonSetAxis");
    doc->AxisOriginSet = true;
    window->InspectScreen();
    ASSERT_TRUE(setAxis->isEnabled());
    QTest::mouseClick(setAxis, Qt::LeftButton);
    EXPECT_EQ(ModeProcedure, SetAxisMode);
    doc->AxisOrigin = {3, -2};
    QTest::mouseClick(setAxis, Qt::LeftButton);
    EXPECT_EQ(ModeProcedure, before);
    EXPECT_FLOAT_EQ(doc->AxisOrigin.X, 0);
    EXPECT_FLOAT_EQ(doc->AxisOrigin.Y, 0);
}

namespace {

// Runs `act` on the modal dialog the click opens, once it is up.
void OnModalDialog(std::function<void(QWidget *)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

void TypeInto(QWidget *dialog, const char *name, const QString &text) {
    auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->clear();
    QTest::keyClicks(edit, text);
}

}  // namespace

// Options from the main window: OK writes the page size as one change, Cancel
// leaves the document alone.
TEST_F(GeomMainTest, OptionsButtonEditsThePageSize) {
    Open();
    auto *options = window->findChild<QToolButton *>("SpeedButtonOptions");
    ASSERT_TRUE(options->isEnabled());
    const int changes = doc->ChangeCount;
    OnModalDialog([](QWidget *dialog) {
        TypeInto(dialog, "EditXSize", "12.5");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_FLOAT_EQ(doc->PageSize.Width, 12.5f);
    EXPECT_EQ(doc->ChangeCount, changes + 1);

    OnModalDialog([](QWidget *dialog) {
        TypeInto(dialog, "EditXSize", "40");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_FLOAT_EQ(doc->PageSize.Width, 12.5f);
    EXPECT_EQ(doc->ChangeCount, changes + 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Notes from the main window: a saved text becomes the drawing's comment as one
// change; closing without a change keeps everything.
TEST_F(GeomMainTest, NotesButtonSavesTheComment) {
    Open();
    auto *notes = window->findChild<QToolButton *>("SpeedButtonNotes");
    ASSERT_TRUE(notes->isEnabled());
    const int changes = doc->ChangeCount;
    OnModalDialog([](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>("Memo"), "Cup of lamp A");
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnSave"), Qt::LeftButton);
    });
    QTest::mouseClick(notes, Qt::LeftButton);
    EXPECT_EQ(doc->CommentText, "Cup of lamp A");
    EXPECT_EQ(doc->ChangeCount, changes + 1);

    OnModalDialog([](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnClose"), Qt::LeftButton);
    });
    QTest::mouseClick(notes, Qt::LeftButton);
    EXPECT_EQ(doc->CommentText, "Cup of lamp A");
    EXPECT_EQ(doc->ChangeCount, changes + 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The view buttons sit in the window's bottom-right corner: each shows its hint,
// kept inside the window, after the cursor rested on it.
TEST_F(GeomMainTest, ViewButtonsShowTheirHintsInsideTheWindow) {
    std::uint32_t now = 1000;
    const platform::ScopedTickSource clock([&] { return now; });
    Open();
    auto *timer = window->findChild<QTimer *>("TimerHint");
    auto *hint = window->findChild<QLabel *>("StaticTextHint");
    ASSERT_TRUE(timer && hint);
    const struct {
        const char *button, *hint;
    } cases[] = {{"SpeedButtonPointId", "Points Id"},   {"SpeedButtonObjId", "Lines and Arcs Id"},
                 {"SpeedButtonFindId", "Find Object by Id"}, {"SpeedButtonZoomIn", "Zoom In"},
                 {"SpeedButtonZoomOut", "Zoom Out"},    {"SpeedButtonShowAll", "Show All"},
                 {"SpeedButtonShowBounds", "Show Page"}, {"SpeedButtonRefresh", "Refresh"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        auto *button = window->findChild<QToolButton *>(c.button);
        ASSERT_TRUE(button);
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        QMetaObject::invokeMethod(timer, "timeout");
        now += 1600;
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text(), QLatin1Char(' ') + QLatin1String(c.hint) + QLatin1Char(' '));
        EXPECT_TRUE(window->rect().contains(hint->geometry())) << hint->geometry().y() << " " << window->height();
        EXPECT_GT(hint->height(), 4);
    }
}
