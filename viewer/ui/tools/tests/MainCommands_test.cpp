// Commands of the main window around its tool windows: the line probe's
// pending start, the reference vector, the stage title beside the status
// line, and clicks that arrive while a file is read.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "foundation/KbdUtils.h"
#include "viewer/ui/DrTxtAttr.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

class MainCommandsTest : public testing::ToolsMainWindowTest {
  protected:
    // Right of the mirror axis, away from it.
    QPoint Right() const { return box->rect().center() + QPoint(120, 0); }
};

// The command, closing the window and another category each drop a line's
// first end: one Shift+click afterwards starts a new line, it does not end one.
TEST_F(MainCommandsTest, APendingLineStartEndsWithTheCommandTheWindowOrTheCategory) {
    Open(testing::RtrFile);
    ViewComplete &view = window->View();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    struct Case {
        const char *name;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"\"Line probe\" again", [this] { Command("MenuItemLineProbe", ViewerTool::LineProbe); }},
        {"the window closed",
         [] {
             OpenedToolWindow(ViewerTool::LineProbe)->findChild<QPushButton *>("BitBtnClose")->click();
             QApplication::processEvents();
         }},
        {"another category and back",
         [categories] {
             categories->setCurrentIndex(1);
             QApplication::processEvents();
             categories->setCurrentIndex(0);
             QApplication::processEvents();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Command("MenuItemLineProbe", ViewerTool::LineProbe), nullptr);
        ClickPicture(Right(), Qt::ShiftModifier);
        ASSERT_EQ(view.LinePlacing, 1);
        c.cancel();
        QWidget *form = Command("MenuItemLineProbe", ViewerTool::LineProbe);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(view.LinePlacing, 0);
        EXPECT_EQ(form->findChild<QLabel *>("PanelStatus")->text().toStdString(),
                  " Shift+Click picture to add first point.");
        ClickPicture(Right() + QPoint(60, 30), Qt::ShiftModifier);
        EXPECT_EQ(view.GetLineProbesCount(), 0);
        QTest::keyClick(window.get(), Qt::Key_Escape);
    }
}

// "Ref. vect." shows the arrow of the active pair's scale: it is off without an
// active pair and while the arrows are uniform, takes the frame's value
// window with the frame when released, and the vector window follows it.
TEST_F(MainCommandsTest, TheReferenceVectorGoesWithAnActivePairDrawnToScale) {
    Open(NstFile);
    ViewComplete &view = window->View();
    auto *button = Find<QToolButton>("SpeedButtonVectScale");
    TFrameRefVect &frame = window->RefVect();
    ASSERT_FALSE(view.vectorPairs.empty());
    ASSERT_EQ(view.activePair, 0);
    EXPECT_FALSE(button->isEnabled());

    QWidget *vectors = Command("MenuItemVectors", ViewerTool::Vectors);
    ASSERT_NE(vectors, nullptr);
    QTest::keyClick(vectors->findChild<QComboBox *>("ComboBoxVectPair"), Qt::Key_Down);
    ASSERT_EQ(view.activePair, 1);
    ASSERT_TRUE(button->isEnabled());
    auto *windowsButton = vectors->findChild<QToolButton *>("SpeedButtonRefVector");
    ASSERT_FALSE(windowsButton->isChecked());
    button->click();
    EXPECT_TRUE(frame.isVisible());
    // The vector window's own button follows the main window's.
    EXPECT_TRUE(windowsButton->isChecked());

    // Uniform arrows have no scale to show; drawn to scale again, the frame is back.
    vectors->findChild<QRadioButton *>("RadioGroupSizeMode_1")->click();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());
    vectors->findChild<QRadioButton *>("RadioGroupSizeMode_0")->click();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(button->isChecked());

    frame.findChild<QAction *>("MenuItemSetvalue")->trigger();
    QApplication::processEvents();
    ASSERT_NE(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
    button->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
    EXPECT_FALSE(windowsButton->isChecked());
}

// What the user sets in the window is written when the window closes (asked
// in the program's own box) and is in effect at the next start: the tabs'
// names, the reference vector's line width, the legend's cursor, the report's
// width and the file shown.
TEST_F(MainCommandsTest, WhatTheUserSetIsThereAtTheNextStart) {
    Open(NstFile);
    ViewComplete &view = window->View();
    ASSERT_TRUE(view.longNames);
    const QString longTab = tabs->tabText(0);
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
    auto *menu = Find<QMenu>("PopUpMenuVariable");
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction *>("MenuItemVarsNamesShort")->trigger();
    menu->hide();
    const QString shortTab = tabs->tabText(0);
    ASSERT_NE(shortTab, longTab);

    QWidget *vectors = Command("MenuItemVectors", ViewerTool::Vectors);
    ASSERT_NE(vectors, nullptr);
    QTest::keyClick(vectors->findChild<QComboBox *>("ComboBoxVectPair"), Qt::Key_Down);
    Find<QToolButton>("SpeedButtonVectScale")->click();
    ASSERT_TRUE(window->RefVect().isVisible());
    window->RefVect().findChild<QAction *>("MenuItemWidth3")->trigger();
    ASSERT_EQ(view.refVectorWidth, "3");

    Find<QToolButton>("SpeedButtonLegend")->click();
    ASSERT_TRUE(window->Legend().isVisible());
    window->Legend().findChild<QAction *>("MenuDynamicCursoroff")->trigger();
    ASSERT_FALSE(view.dynamicLegendCursor);

    Find<QToolButton>("SpeedButtonRtf")->click();
    auto *report = Find<QWidget>("PanelRtf");
    ASSERT_TRUE(report->isVisible());
    QWidget *handle = Find<QSplitter>("SplitterRtf")->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, from - QPoint(80, 0), handle->mapToGlobal(from - QPoint(80, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(80, 0));
    const int reportWidth = report->width();
    ASSERT_GT(reportWidth, 150);

    {
        testing::ProgramBoxes user;
        EXPECT_TRUE(window->close());
        ASSERT_EQ(user.read.size(), 1u);
        EXPECT_EQ(user.read[0], "Are you sure to Exit ?");
    }
    window.reset();
    // The next start reads the file the closing wrote.
    OpenFieldscopeIni(scratch.Root() + "fieldscope.ini");
    MakeWindow();
    ViewComplete &next = window->View();
    EXPECT_FALSE(next.longNames);
    EXPECT_EQ(next.refVectorWidth, "3");
    EXPECT_FALSE(next.dynamicLegendCursor);
    EXPECT_EQ(window->CurrentFile(), NstFile);
    Open(NstFile);
    EXPECT_EQ(tabs->tabText(0), shortTab);
    Find<QToolButton>("SpeedButtonRtf")->click();
    EXPECT_EQ(Find<QWidget>("PanelRtf")->width(), reportWidth);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// The blocks window's prompt beside the status line leaves the line its text.
TEST_F(MainCommandsTest, TheStageTitleLeavesTheStatusLineWhole) {
    ViewComplete &view = window->View();
    std::string status;
    const std::function<void(const std::string &)> shown = view.statusSink;
    view.statusSink = [&](const std::string &text) {
        status = text;
        shown(text);
    };
    Open(NstFile);
    ASSERT_NE(Command("MenuItemBlock", ViewerTool::BlocksList), nullptr);
    ASSERT_TRUE(Find<QLabel>("PanelStage")->isVisible());
    window->RedrawView();
    QApplication::processEvents();
    ASSERT_NE(status.find("This frame: "), std::string::npos) << status;

    // The width the text takes, drawn as the status line draws it.
    auto *statusLine = Find<QWidget>("PaintBoxStatus");
    QImage scratchPicture(4000, statusLine->height(), QImage::Format_RGB32);
    QPainter painter(&scratchPicture);
    painter.setFont(statusLine->font());
    const int end =
        DrawAttributedLine(painter, QRect(4, 0, scratchPicture.width() - 4, scratchPicture.height()),
                           QString::fromStdString(status));
    EXPECT_LE(end, statusLine->width());
}

}  // namespace
}  // namespace viewer
