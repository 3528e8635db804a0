// The materials window from the main window's "Materials" button shows the
// materials picture while it is open: picked colours, the mark and Cancel
// show on the picture, and closing brings the variable back.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrPickers.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <vector>

namespace viewer {
namespace {

// Opens a results file in the main window, switches the picture to materials with the toolbar
// button and leaves it again, checking what the user sees. Picture() snapshots taken before and
// after an action are compared pixel by pixel, while the view's activeVariable tells whether a
// variable or the materials are shown. Leaves() lists two ways out, and the contrast and legend
// tests run their checks through both of them in the same main window, so a round has to end in
// the state the next one starts from.
const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class MaterialsPictureTest : public testing::ToolsMainWindowTest {
  protected:
    // The deep copy is a snapshot of its own, so an image held from before an action can still be
    // compared after the picture is redrawn.
    QImage Picture() const { return box->OwnSlot().SlotBitmap().copy(); }
    QToolButton *MaterialsButton() { return Find<QToolButton>("SpeedButtonMatColors"); }
    // The ways a user leaves the materials picture.
    struct Leave {
        const char *name;
        // The fixture comes in as an argument because the table is built in a static method, which
        // has no test object to reach the buttons through.
        std::function<void(MaterialsPictureTest &)> leave;
    };
    static std::vector<Leave> Leaves() {
        return {{"the window's Close",
                 [](MaterialsPictureTest &) {
                     QWidget *form = OpenedToolWindow(ViewerTool::MaterialColors);
                     // A failed ASSERT returns from this lambda only: the test is marked as
                     // failed, but the calling loop runs on to its own checks.
                     ASSERT_NE(form, nullptr);
                     form->findChild<QPushButton *>("BitBtnClose")->click();
                 }},
                {"the button released", [](MaterialsPictureTest &t) { t.MaterialsButton()->click(); }}};
    }
    void ClickTab(int index) {
        // A real click at the middle of the tab, rather than setting the index, takes the path a
        // user's click takes. The rectangle is in the tab bar's own coordinates, as mouseClick
        // expects.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
};

TEST_F(MaterialsPictureTest, PickedColoursTheMarkAndCancelShowOnThePicture) {
    Open(NstFile);
    ViewComplete &view = window->View();
    const int variable = view.activeVariable;
    ASSERT_GE(variable, 0);
    const QImage variablePicture = Picture();

    Find<QToolButton>("SpeedButtonMatColors")->click();
    QWidget *form = OpenedToolWindow(ViewerTool::MaterialColors);
    ASSERT_NE(form, nullptr);
    // While the materials are shown no variable is active, and -1 stands for that; the index kept
    // in "variable" is what closing must restore.
    EXPECT_EQ(view.activeVariable, -1);
    const QImage materials = Picture();
    EXPECT_NE(materials, variablePicture);

    // "Silicone" and another colour from the colour frame.
    auto *list = form->findChild<QListWidget *>("ListBoxMaterials");
    const QList<QListWidgetItem *> silicone = list->findItems("Silicone", Qt::MatchExactly);
    ASSERT_FALSE(silicone.isEmpty());
    // An item scrolled out of sight has its rectangle outside the viewport, and the click below
    // would miss it. The click goes to the viewport because visualItemRect() is given in its
    // coordinates.
    list->scrollToItem(silicone[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(silicone[0]).center());
    ASSERT_EQ(list->currentItem(), silicone[0]);
    TColor original = 0;
    std::string hatch;
    view.MaterialColor("Silicone", original, hatch);
    // Starting from the material's own colour keeps the loop below running until a cell gives a
    // different one. If cell 1 holds the original colour, for example, picking it changes nothing
    // and cell 2 is tried. Cells are numbered from 1.
    TColor picked = original;
    auto *colours = form->findChild<TFrameColor *>("FrameColorMaterials");
    for (int n = 1; n <= colours->CellCount() && picked == original; ++n) {
        QTest::mouseClick(colours, Qt::LeftButton, {}, colours->GetRectByNo(n).center());
        view.MaterialColor("Silicone", picked, hatch);
    }
    // Fails here if no cell of the frame changed the colour, since the picture comparison after it
    // would then mean nothing.
    ASSERT_NE(picked, original);
    EXPECT_NE(Picture(), materials);

    form->findChild<QPushButton *>("BitBtnCancelEdit")->click();
    // Cancel has to restore the materials picture exactly, not just change it once more.
    EXPECT_EQ(Picture(), materials);

    auto *mark = form->findChild<QCheckBox *>("CheckBoxMarkSelected");
    mark->click();
    EXPECT_NE(Picture(), materials);
    mark->click();
    EXPECT_EQ(Picture(), materials);

    // The mark is left on while the window closes, so the last comparison also shows that no trace
    // of it stays on the variable's picture.
    mark->click();
    form->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
    EXPECT_EQ(view.activeVariable, variable);
    EXPECT_EQ(Picture(), variablePicture);
}

// The contrast window's flood bar is there for a variable's picture only,
// whichever of the two windows was opened first.
TEST_F(MaterialsPictureTest, TheContrastWindowFollowsThePicture) {
    Open(NstFile);
    for (const Leave &way : Leaves())
        for (const bool contrastFirst : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (contrastFirst ? ", contrast first" : ", materials first"));
            // Declared before the lambda and captured by reference, because the window is opened
            // at different moments in the two orders. floodShown() may be called only once this is
            // set.
            QWidget *contrast = nullptr;
            auto floodShown = [&contrast] {
                // isHidden() asks about the control's own state, whereas isVisible() would also
                // depend on the windows around it being shown.
                return !contrast->findChild<QSlider *>("TrackBarSpectr")->isHidden() &&
                       contrast->findChild<QLabel *>("PanelNoFlood")->isHidden();
            };
            if (contrastFirst) {
                contrast = Command("MenuItemContrast", ViewerTool::Contrast);
                ASSERT_NE(contrast, nullptr);
                EXPECT_TRUE(floodShown());
            }
            MaterialsButton()->click();
            ASSERT_NE(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
            if (!contrastFirst) {
                contrast = Command("MenuItemContrast", ViewerTool::Contrast);
                ASSERT_NE(contrast, nullptr);
            }
            // Both orders meet here with the two windows open, so the checks from this point on
            // are the same for them.
            EXPECT_FALSE(floodShown());
            EXPECT_EQ(contrast->findChild<QLabel *>("PanelNoFlood")->text(), " Not available in \"materials\" ");
            way.leave(*this);
            QApplication::processEvents();
            ASSERT_EQ(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
            EXPECT_TRUE(floodShown());
            // The next round opens the contrast window anew, possibly after the materials window,
            // so this one must be gone first.
            contrast->close();
            QApplication::processEvents();
        }
}

// The materials picture has no variable and so no legend; leaving it brings
// back the legend and the variable tab the user had.
TEST_F(MaterialsPictureTest, TheLegendAndTheVariableTabComeBackWithTheVariable) {
    Open(NstFile);
    ViewComplete &view = window->View();
    auto *legendButton = Find<QToolButton>("SpeedButtonLegend");
    // Tabs 0, 1 and 2 are used below: 0 goes with the materials, the other two with variables.
    ASSERT_GE(tabs->count(), 3);
    for (const Leave &way : Leaves()) {
        SCOPED_TRACE(way.name);
        ClickTab(2);
        const int variable = view.activeVariable;
        ASSERT_GE(variable, 0);
        // The legend button toggles, so it is clicked only when the legend is hidden; in the
        // second round the legend is already back.
        if (!window->Legend().isVisible())
            legendButton->click();
        ASSERT_TRUE(window->Legend().isVisible());

        MaterialsButton()->click();
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(view.activeVariable, -1);
        EXPECT_FALSE(window->Legend().isVisible());
        EXPECT_FALSE(legendButton->isChecked());

        way.leave(*this);
        QApplication::processEvents();
        // Tab 2 was chosen rather than the first variable's tab, so a return to some default tab
        // would be noticed.
        EXPECT_EQ(tabs->currentIndex(), 2);
        EXPECT_EQ(view.activeVariable, variable);
        EXPECT_TRUE(window->Legend().isVisible());
        EXPECT_TRUE(legendButton->isChecked());
    }

    // A tab picked over the materials picture is the one the user keeps, and a
    // legend the user closed stays closed.
    legendButton->click();
    ASSERT_FALSE(window->Legend().isVisible());
    MaterialsButton()->click();
    ClickTab(1);
    // Picking a variable's tab is a third way out: it closes the materials window and releases its
    // button, and the tab remembered from before does not override the new choice.
    EXPECT_EQ(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
    EXPECT_FALSE(MaterialsButton()->isChecked());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_GE(view.activeVariable, 0);
    EXPECT_FALSE(window->Legend().isVisible());
}

}  // namespace
}  // namespace viewer
