// The point probe and radiation pattern windows as the main window opens
// them: their lists sit below a splitter that keeps its size rules, and their
// controls have the room their texts need.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "foundation/Scale.h"
#include "viewer/ui/ViewerWindows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace viewer {
namespace {

// Both tests open a results file, launch a tool by its menu command and measure widgets of the
// form they get back. Splitter limits are checked with tables of drags: CheckDrags turns each row
// into a wanted list height, DragList plays the mouse events on the handle, and the resulting
// height must be either the wanted one or the one before. The rows share one live form, so their
// order matters. Widgets are looked up by object name, which ties the tests to the names the forms
// give them.
const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class ProbeWindowLayoutTest : public testing::ToolsMainWindowTest {
  protected:
    // Drags the splitter's handle so that the list would be `listHeight` high,
    // as a user drags it; returns the list's height afterwards.
    static int DragList(QWidget &form, int listHeight) {
        // Handle 1 is the one in front of widget 1, the list.
        auto *splitter = form.findChild<QSplitter *>("SplitterXYList");
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint grip(handle->width() / 2, 0);
        // The y at which the handle's top edge leaves exactly `listHeight` beneath it: in a
        // splitter 500 high with a handle of 5, a list of 190 needs y = 305. The grip is at y 0 of
        // the handle, so no offset has to be added.
        const QPoint target(grip.x(), splitter->height() - splitter->handleWidth() - listHeight);
        Mouse(handle, QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip), Qt::LeftButton);
        // The local point stays at the grip; the global position carries the movement.
        Mouse(handle, QEvent::MouseMove, grip, splitter->mapToGlobal(target), Qt::LeftButton);
        Mouse(handle, QEvent::MouseButtonRelease, grip, splitter->mapToGlobal(target), Qt::NoButton);
        return splitter->widget(1)->height();
    }
    static void Mouse(QWidget *to, QEvent::Type type, QPoint at, QPoint global, Qt::MouseButtons buttons) {
        // Qt wants the button that caused the event, which a move does not have, apart from the
        // buttons held after it: left during press and move, none on release.
        QMouseEvent event(type, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // Delivered synchronously, so DragList can read the new height right after the release.
        QApplication::sendEvent(to, &event);
    }
    struct Drag {
        const char *name;
        int to;      // the list's wanted height; 0: leave `rest` of the window above it
        int rest;
        bool taken;
    };
    // Each drag starts from where the last one left the list.
    void CheckDrags(QWidget &form, const std::vector<Drag> &drags) {
        // Callers first assert that this panel is the splitter's widget 1, so `before` here and
        // the height DragList returns belong to the same widget.
        auto *list = form.findChild<QWidget *>("PanelBottom");
        for (const Drag &d : drags) {
            SCOPED_TRACE(d.name);
            const int before = list->height();
            const int wanted = d.to > 0 ? d.to : form.height() - d.rest;
            const int after = DragList(form, wanted);
            // A refused drag must leave the height untouched, not move it to the nearest limit.
            EXPECT_EQ(after, d.taken ? wanted : before);
        }
    }
};

TEST_F(ProbeWindowLayoutTest, ThePointProbeListHasItsSplitterAndRoomForItsTexts) {
    Open(NstFile);
    QWidget *form = Command("MenuItemPointProbe", ViewerTool::PointProbe);
    ASSERT_NE(form, nullptr);
    auto *splitter = form->findChild<QSplitter *>("SplitterXYList");
    ASSERT_NE(splitter, nullptr);
    auto *bottom = form->findChild<QWidget *>("PanelBottom");
    ASSERT_EQ(splitter->widget(1), bottom);
    EXPECT_TRUE(bottom->isAncestorOf(form->findChild<QTableWidget *>("StringGridProbes")));
    // At scale 1 the 122 rounds to less than 160, so 160 holds; at scale 1.5 the list is 183 high.
    EXPECT_EQ(bottom->height(), std::max(int(std::lround(GetScaleFactor() * 122)), 160));
    // Growing to 190 first makes the refusal of 160 visible, as a list already at 160 would pass
    // either way.
    CheckDrags(*form, {{"a taller list", 190, 0, true},
                       {"160 pixels", 160, 0, false},
                       {"leaving 200 above", 0, 200, false},
                       {"leaving 202 above", 0, 202, true}});

    // With a probe, the names of the values and the buttons beside the list.
    ClickPicture(box->rect().center() + QPoint(80, 0), Qt::ShiftModifier);
    ASSERT_EQ(window->View().GetPointProbesCount(), 1);
    auto *values = form->findChild<QTableWidget *>("StringGridValues");
    // Without rows the loop below would check nothing.
    ASSERT_GT(values->rowCount(), 0);
    for (int row = 0; row < values->rowCount(); ++row) {
        const QString name = values->item(row, 0)->text();
        EXPECT_LT(values->fontMetrics().horizontalAdvance(name), values->columnWidth(0)) << name.toStdString();
        EXPECT_EQ(values->item(row, 0)->toolTip(), name);
    }
    const int column = form->findChild<QPushButton *>("BitBtnEdit")->width();
    EXPECT_EQ(form->findChild<QToolButton *>("SpeedButtonDelete")->width(), column);
    EXPECT_EQ(form->findChild<QToolButton *>("SpeedButtonDeleteAll")->width(), column);
}

TEST_F(ProbeWindowLayoutTest, TheRadiationPatternListHasItsSplitterAndTheAddGroupFocusesItsField) {
    Open(testing::RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(categories->findText("Far-Field Region", Qt::MatchStartsWith));
    QApplication::processEvents();
    QWidget *form = Command("MenuItemRadiationPattern", ViewerTool::RadiationPattern);
    ASSERT_NE(form, nullptr);
    auto *splitter = form->findChild<QSplitter *>("SplitterXYList");
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->widget(1), form->findChild<QWidget *>("PanelBottom"));
    EXPECT_EQ(splitter->widget(1)->height(), 160);
    // The 120 is refused from 200, so the list stays at 200, while 130 is taken at the end.
    CheckDrags(*form, {{"a taller list", 200, 0, true},
                       {"120 pixels", 120, 0, false},
                       {"leaving 400 above", 0, 400, false},
                       {"a shorter list", 130, 0, true}});

    // Focus starts on the list, so finding it on the edit field afterwards shows that the click
    // moved it.
    form->findChild<QListWidget *>("ListBoxProbes")->setFocus();
    auto *group = form->findChild<QGroupBox *>("GroupBoxAdd");
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(3, group->height() - 3));
    EXPECT_EQ(form->focusWidget(), form->findChild<QWidget *>("EditAngle"));
}

}  // namespace
}  // namespace viewer
