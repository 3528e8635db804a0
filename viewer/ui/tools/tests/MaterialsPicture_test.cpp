// The materials window from the main window's "Materials" button shows the
// materials picture while it is open: picked colours, the mark and Cancel
// show on the picture, and closing brings the variable back.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrPickers.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class MaterialsPictureTest : public testing::ToolsMainWindowTest {
  protected:
    QImage Picture() const { return box->OwnSlot().SlotBitmap().copy(); }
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
    EXPECT_EQ(view.activeVariable, -1);
    const QImage materials = Picture();
    EXPECT_NE(materials, variablePicture);

    // "Silicone" and another colour from the colour frame.
    auto *list = form->findChild<QListWidget *>("ListBoxMaterials");
    const QList<QListWidgetItem *> silicone = list->findItems("Silicone", Qt::MatchExactly);
    ASSERT_FALSE(silicone.isEmpty());
    list->scrollToItem(silicone[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(silicone[0]).center());
    ASSERT_EQ(list->currentItem(), silicone[0]);
    TColor original = 0;
    std::string hatch;
    view.MaterialColor("Silicone", original, hatch);
    TColor picked = original;
    auto *colours = form->findChild<TFrameColor *>("FrameColorMaterials");
    for (int n = 1; n <= colours->CellCount() && picked == original; ++n) {
        QTest::mouseClick(colours, Qt::LeftButton, {}, colours->GetRectByNo(n).center());
        view.MaterialColor("Silicone", picked, hatch);
    }
    ASSERT_NE(picked, original);
    EXPECT_NE(Picture(), materials);

    form->findChild<QPushButton *>("BitBtnCancelEdit")->click();
    EXPECT_EQ(Picture(), materials);

    auto *mark = form->findChild<QCheckBox *>("CheckBoxMarkSelected");
    mark->click();
    EXPECT_NE(Picture(), materials);
    mark->click();
    EXPECT_EQ(Picture(), materials);

    mark->click();
    form->findChild<QPushButton *>("BitBtnClose")->click();
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
    EXPECT_EQ(view.activeVariable, variable);
    EXPECT_EQ(Picture(), variablePicture);
}

}  // namespace
}  // namespace viewer
