// The probe windows after the user switches what the picture shows: the line
// probe's table and chart are those of a window opened afresh on the same
// display; the point probe's values are named the way the tabs name them.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/PointProbe.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class LinProbeSwitchesTest : public testing::ToolsMainWindowTest {
  protected:
    TFormLinProbe *OpenProbeWindow() {
        return dynamic_cast<TFormLinProbe *>(Command("MenuItemLineProbe", ViewerTool::LineProbe));
    }
    // What the window shows: the table, then each chart point.
    static std::string Shown(TFormLinProbe &form) {
        QStringList shown = form.TableLines();
        for (const ChartXYListType &p : form.Chart().Points())
            shown << QString("%1 %2 %3").arg(p.x, 0, 'g', 12).arg(p.y, 0, 'g', 12).arg(p.valid);
        return shown.join('\n').toStdString();
    }
    // The first and the last pixel over the mesh on the picture's middle row,
    // right of the mirror axis.
    void EndsAcrossTheMesh(QPoint &first, QPoint &last) {
        const DrawingSlot &slot = box->OwnSlot();
        const int y = box->height() / 2;
        first = last = {-1, -1};
        for (int x = std::max(window->View().axisPixel, 0) + 2; x < box->width(); ++x) {
            std::int32_t cell = slot.GetSlotOwner(x, y);
            window->View().CheckCellNumber(cell);
            if (cell <= 0)
                continue;
            if (first.x() < 0)
                first = {x, y};
            last = {x, y};
        }
    }
    // "Show names and units" or "Show names only" from the tabs' pop-up menu.
    void ChooseNamesMenu(bool longNames) {
        QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
        auto *menu = Find<QMenu>("PopUpMenuVariable");
        ASSERT_NE(menu, nullptr);
        menu->findChild<QAction *>(longNames ? "MenuItemVarsNamesLong" : "MenuItemVarsNamesShort")->trigger();
        menu->hide();
        QApplication::processEvents();
    }
};

TEST_F(LinProbeSwitchesTest, EachSwitchShowsWhatAWindowOpenedAfreshShows) {
    Open(NstFile);
    ViewComplete &view = window->View();
    TFormLinProbe *form = OpenProbeWindow();
    ASSERT_NE(form, nullptr);
    QPoint first, last;
    EndsAcrossTheMesh(first, last);
    ASSERT_GT(last.x() - first.x(), 40);
    ClickPicture(first + QPoint(4, 0), Qt::ShiftModifier);
    ClickPicture(last - QPoint(4, 0), Qt::ShiftModifier);
    ASSERT_EQ(view.GetLineProbesCount(), 1);
    ASSERT_GE(form->Chart().Points().size(), 2u);

    auto *kind = Find<QComboBox>("ComboBoxPresKind");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(kind->currentText(), "Point");
    ASSERT_GE(frames->count(), 2);
    const struct {
        const char *name;
        std::function<void()> apply;
    } switches[] = {
        {"Display Cells", [&] { kind->setCurrentIndex(kind->findText("Cells")); }},
        {"another frame", [&] { frames->setCurrentRow(frames->currentRow() == 0 ? 1 : 0); }},
        {"names and units", [&] { ChooseNamesMenu(!view.longNames); }},
        {"the window's variable tab",
         [&] {
             QTabBar &probeTabs = form->VariableTabs();
             probeTabs.setCurrentIndex(probeTabs.currentIndex() == 0 ? 1 : 0);
         }},
        {"Display Point", [&] { kind->setCurrentIndex(kind->findText("Point")); }},
    };
    for (const auto &s : switches) {
        SCOPED_TRACE(s.name);
        const std::string before = Shown(*form);
        s.apply();
        Ticks(3);
        const std::string after = Shown(*form);
        form->findChild<QPushButton *>("BitBtnClose")->click();
        QApplication::processEvents();
        form = OpenProbeWindow();
        ASSERT_NE(form, nullptr);
        const std::string afresh = Shown(*form);
        EXPECT_NE(afresh, before) << "the switch changes what the probe shows";
        EXPECT_EQ(after, afresh);
    }
}

// The other names mode keeps the point probe window open; its rows take the
// new names and keep their values.
TEST_F(LinProbeSwitchesTest, ThePointProbeWindowTakesTheOtherNamesMode) {
    Open(NstFile);
    ViewComplete &view = window->View();
    auto *form = dynamic_cast<TFormPointProbe *>(Command("MenuItemPointProbe", ViewerTool::PointProbe));
    ASSERT_NE(form, nullptr);
    QPoint first, last;
    EndsAcrossTheMesh(first, last);
    ASSERT_GE(first.x(), 0);
    ClickPicture((first + last) / 2, Qt::ShiftModifier);
    ASSERT_EQ(view.GetPointProbesCount(), 1);
    auto *grid = form->findChild<QTableWidget *>("StringGridValues");
    ASSERT_NE(grid, nullptr);
    const auto column = [grid](int c) {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        return texts;
    };
    for (bool longNames : {!view.longNames, view.longNames}) {
        SCOPED_TRACE(longNames ? "names and units" : "names only");
        const QStringList names = column(0), values = column(1);
        ChooseNamesMenu(longNames);
        ASSERT_EQ(OpenedToolWindow(ViewerTool::PointProbe), form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(column(0), QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts));
        EXPECT_NE(column(0), names);
        EXPECT_EQ(column(1), values);
    }
    form->close();
}

}  // namespace
}  // namespace viewer
