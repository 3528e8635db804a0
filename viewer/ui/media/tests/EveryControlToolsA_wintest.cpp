// Every control of fieldscope's vector, probe, blocks, materials and contrast
// windows, each opened as a user opens it from the real main window on the
// example lamp's results (offscreen): each control changes what it names, and
// no named control of the window is left unwalked.
#include "viewer/ui/media/tests/EveryControlFixture.h"
#include "viewer/ui/tools/Blocks.h"
#include "viewer/ui/tools/DiagNapr.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/FrameProbe.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/ProbeTable.h"
#include "viewer/ui/tools/TraceProbe.h"
#include "viewer/ui/tools/VectParam.h"

#include <QCheckBox>
#include <QCursor>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <fstream>
#include <sstream>
#include <tuple>

namespace viewer {
namespace {

// The next modal window opened is answered by `answer`.
void AnswerModal(std::function<void(QWidget &)> answer) {
    // Must be called before the click that opens the window, because that click does not return
    // until the window closes. The zero timer fires inside the modal window's own event loop. The
    // callback is copied into the timer, since this function has returned by then, and it has to
    // close the window itself or the test stays blocked.
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        answer(*modal);
    });
}

QString CellText(const QTableWidget &grid, int row, int column) {
    // A table cell that was never filled has no item, so the null case gives an empty string and
    // callers can compare cells without checking first.
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// A cell of a probe list typed as a user does: its editor opened, the text
// typed over and Enter.
void TypeCell(QTableWidget &grid, int row, int column, const QString &text) {
    // A list in editing opens the editor of the cell made current.
    grid.setCurrentCell(row, column);
    // Lets the table open its editor if making the cell current is enough to do so. The editor is
    // a child of the viewport, which is why the search starts there; when none has appeared, it is
    // asked for explicitly below.
    QApplication::processEvents();
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    if (editor == nullptr) {
        grid.editItem(grid.item(row, column));
        editor = grid.viewport()->findChild<QLineEdit *>();
    }
    ASSERT_NE(editor, nullptr);
    // Selecting the old text makes the first key replace it; otherwise the new digits would be
    // added to the old value.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // Qt deletes a closed cell editor later, and processEvents alone does not carry out such
    // deletions at this loop level. Forcing them here keeps the next call from finding the old
    // editor and typing into it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The cell takes the text as typed, even "1a" or "?": the windows check values when the edit
    // is applied, so this must hold for bad input too.
    ASSERT_EQ(CellText(grid, row, column), text);
}

// A move pad pressed on its right arrow and released; its repeat timer's
// steps then report the release.
void NudgeRight(TFrameMove &pad) {
    // The pad is addressed as a grid around its centre: (1, 0) is one step right and none up or
    // down.
    const QPoint right = pad.GetRectByXY(1, 0).center();
    QTest::mousePress(&pad, Qt::LeftButton, {}, right);
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, right);
    // Releasing the button does not end the move at once; the pad notices it on a timer step. The
    // test calls those steps itself instead of waiting, and the limit of 10 turns a pad that never
    // stops into a failure below, not an endless loop.
    for (int i = 0; i < 10 && pad.Moving(); ++i)
        pad.TimerRepeatTimer();
    EXPECT_FALSE(pad.Moving());
    QApplication::processEvents();
}

// The walks of the tool windows, with the steps the charting probe windows
// share.
class EveryControlToolsTest : public EveryControlTest {
  protected:
    // A pixel of the picture over a cell of the last frame whose temperature
    // is above (or, with below, under) the given one; (-1, -1) when none.
    QPoint PixelAtTemperature(double kelvin, bool below = false) {
        // The index of "T" is looked up once per call and copied into the test applied to the
        // cells. Both comparisons are strict, so a cell at exactly the given temperature matches
        // neither way. Callers check the x of the result before clicking, because (-1, -1) is not
        // a place on the picture.
        ViewComplete &view = window->View();
        const int t = view.FindVariable("T");
        return PixelOfCell([&view, t, kelvin, below](std::int32_t cell) {
            return below ? view.CellValue(cell, t) < kelvin : view.CellValue(cell, t) > kelvin;
        });
    }
    QImage ChartPicture(TFrameChart &chart) {
        // Pending events are handled first, so changes still waiting in the queue are in the
        // picture. The fixed pixel format lets two grabs be compared pixel by pixel.
        QApplication::processEvents();
        return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The chart's own controls: the label counts of either axis, the number
    // of points (the owner samples again), the copies to the clipboard. A
    // control the window's chart keeps hidden by design is checked hidden.
    void WalkChart(TFrameChart &chart, const std::function<std::size_t()> &sampled) {
        // Looking the control up through In also records it as walked. A button the chart keeps
        // hidden is therefore accounted for in the final check of the window's names, although it
        // was not clicked. The assertion leaves this lambda alone, not the whole walk.
        auto hidden = [&](const char *name) {
            auto *control = In<QAbstractButton>(chart, name);
            ASSERT_NE(control, nullptr);
            EXPECT_FALSE(control->isVisible() && control->isEnabled()) << name << " is offered";
        };
        // One pass for either axis; the flag picks which of the two counts is read back. An axis
        // whose plus button is not offered must have its minus button withheld as well, and the
        // pass ends there.
        for (const auto &[minus, plus, x] : {std::tuple{"SpeedButtonXMinus", "SpeedButtonXPlus", true},
                                             {"SpeedButtonYMinus", "SpeedButtonYPlus", false}}) {
            SCOPED_TRACE(plus);
            auto *up = chart.findChild<QAbstractButton *>(plus);
            if (!up->isVisible() || !up->isEnabled()) {
                hidden(plus);
                hidden(minus);
                continue;
            }
            // The flag is captured as `x = x` because it comes from a structured binding, which
            // C++17 does not allow to be captured by its plain name. The chart returns both counts
            // through references, and the one for this axis is passed on.
            auto parts = [&chart, x = x] {
                std::uint16_t px = 0, py = 0;
                chart.GetChartAxisParts(px, py);
                return x ? px : py;
            };
            // One step up and one step down must be exact opposites: with 5 labels the count goes
            // to 6 and back to 5, and the last picture has to match the first in every pixel. This
            // also leaves the chart unchanged for the steps that follow.
            const int before = parts();
            const QImage shown = ChartPicture(chart);
            Click(chart, plus);
            EXPECT_EQ(parts(), before + 1);
            EXPECT_GT(CountDifferent(ChartPicture(chart), shown), 0) << "the labels did not change";
            Click(chart, minus);
            EXPECT_EQ(parts(), before);
            EXPECT_EQ(CountDifferent(ChartPicture(chart), shown), 0);
        }
        // The five buttons for the number of points are offered or withheld together, so the
        // visibility of the apply button decides for the group.
        if (auto *apply = chart.findChild<QAbstractButton *>("SpeedButtonApplyNPoints"); !apply->isVisible()) {
            for (const char *name : {"SpeedButtonApplyNPoints", "SpeedButtonPlus1", "SpeedButtonPlus10",
                                     "SpeedButtonMinus1", "SpeedButtonMinus10"})
                hidden(name);
        } else {
            SCOPED_TRACE("Number of points");
            auto *edit = chart.findChild<QLineEdit *>("EditNPoints");
            // The clicks add 10 + 10 - 1 + 1 - 10 = 10. Starting from 50, the field would show 60,
            // 70, 69, 70 and 60. The field follows at once, while the owner samples again later.
            const int count = edit->text().toInt();
            // Quick clicks are merged into one count, given on the timer's fourth step.
            for (const char *name : {"SpeedButtonPlus10", "SpeedButtonPlus10", "SpeedButtonMinus1",
                                     "SpeedButtonPlus1", "SpeedButtonMinus10"})
                Click(chart, name);
            EXPECT_EQ(edit->text().toInt(), count + 10);
            // Calls the timer's handler directly four times, so the merged count is applied
            // without real waiting. The number of samples is then read through the caller's
            // function, which shows that the owner received the new count and not just that the
            // field changed.
            for (int i = 0; i < 4; ++i)
                chart.TimerApplyNPointsTimer();
            QApplication::processEvents();
            EXPECT_EQ(sampled(), std::size_t(count + 10));
            // One above the upper limit of 1000, so it is the smallest number refused at that end.
            // The box stands for the refusal; the earlier count is then typed back, because later
            // steps compare against the chart as it was.
            edit->setText("1001");
            Click(chart, "SpeedButtonApplyNPoints");
            EXPECT_EQ(BoxTexts(), "Number of points must be between 2 and 1000.|");
            // BoxTexts joins every box still recorded, each followed by a bar. Clearing after a
            // check keeps an old message from showing up in the next comparison.
            dialogs.shown.clear();
            edit->setText(QString::number(count));
            Click(chart, "SpeedButtonApplyNPoints");
            EXPECT_EQ(sampled(), std::size_t(count));
        }
        for (const char *name : {"SpeedButtonCopyChart", "SpeedButtonPolarToClipboard"}) {
            SCOPED_TRACE(name);
            auto *copy = chart.findChild<QAbstractButton *>(name);
            if (!copy->isVisible()) {
                hidden(name);
                continue;
            }
            // Emptied first, so an image found afterwards can only come from this click and not
            // from the button walked before it.
            QGuiApplication::clipboard()->clear();
            Click(chart, name);
            EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
            EXPECT_EQ(BoxTexts(), "Chart has been copied to clipboad.|");
            dialogs.shown.clear();
        }
        {
            SCOPED_TRACE("Points");
            auto *tabs = chart.findChild<QTabBar *>("TabControlChart");
            auto *copy = chart.findChild<QPushButton *>("BitBtnPointsToClipboard");
            walked.insert("BitBtnPointsToClipboard");
            // Tab 1 holds the points as text. The tab shown on entry is remembered and restored at
            // the end, because later steps grab the chart and expect its drawing there.
            ASSERT_TRUE(tabs->isTabVisible(1));
            const int shown = tabs->currentIndex();
            tabs->setCurrentIndex(1);
            QApplication::processEvents();
            const QString points = chart.findChild<QPlainTextEdit *>("MemoPoints")->toPlainText();
            // The text has no line break after its last point, so n points give n - 1 breaks: 50
            // points would hold 49, and 49 + 1 = 50.
            EXPECT_EQ(points.count('\n') + 1, qsizetype(chart.Points().size()));
            QTest::mouseClick(copy, Qt::LeftButton);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), points);
            EXPECT_EQ(BoxTexts(), "Points list has been copied to clipboard.|");
            dialogs.shown.clear();
            tabs->setCurrentIndex(shown);
        }
    }

    // The table page of a probe window: its lines copied and saved as shown.
    void WalkTable(QWidget &form, const char *pagesName, int lines) {
        SCOPED_TRACE("Table: Copy all to clipboard, Save to file");
        auto *pages = In<QTabWidget>(form, pagesName);
        pages->setCurrentIndex(1);
        // The chart on the other page has a copy button with the same object name. Searching from
        // the table's page makes sure that this page's button is pressed and its text compared.
        QWidget *table = pages->widget(1);
        const QString text = table->findChild<QPlainTextEdit *>("MemoTable")->toPlainText();
        // The caller passes the number of samples plus one, the extra line being the heading.
        EXPECT_EQ(text.count('\n') + 1, lines);
        walked.insert("BitBtnPointsToClipboard");
        QTest::mouseClick(table->findChild<QPushButton *>("BitBtnPointsToClipboard"), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
        EXPECT_EQ(BoxTexts(), "Table has been copied to clipboard.|");
        dialogs.shown.clear();
        // The name is queued before the click, since the scripted file dialog answers while the
        // click is still being handled.
        files.fileNames << QString::fromStdString(scratch.Root() + "table.txt");
        Click(*table, "BitBtnPointsSaveToFile");
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        // Opened in binary mode so that carriage returns are seen as stored. On screen the lines
        // are parted by a line feed alone; in the file each one, the last included, ends in CR and
        // LF.
        std::ifstream saved(scratch.Root() + "table.txt", std::ios::binary);
        std::stringstream read;
        read << saved.rdbuf();
        QString expected = text;
        EXPECT_EQ(read.str(), expected.replace("\n", "\r\n").toStdString() + "\r\n");
        // Back to the page with the chart, which the callers' next steps grab and click.
        pages->setCurrentIndex(0);
    }
    // The variable tabs over a chart and their pop-up menu's items.
    // The variable tabs over a chart in a window's "Graph" page.
    static QTabBar *GraphTabs(QWidget &form, const char *pagesName) {
        QWidget *graph = form.findChild<QTabWidget *>(pagesName)->widget(0);
        // The chart frame inside this page has a tab bar with the same object name for its own
        // pages. Looking at direct children alone picks the bar with the variables and passes over
        // the nested one.
        return graph->findChild<QTabBar *>("TabControlChart", Qt::FindDirectChildrenOnly);
    }
    void WalkVariableTabs(QWidget &form, QTabBar *tabs, TFrameChart &chart) {
        SCOPED_TRACE("Variable tabs and their menu");
        ASSERT_NE(tabs, nullptr);
        ASSERT_GT(tabs->count(), 1);
        const QImage first = ChartPicture(chart);
        // Menu items count from 1 and tabs from 0, so with three variables the items 3, 2, 1
        // select the tabs 2, 1, 0. Going downwards ends on the first tab, and this is why the
        // chart can be compared with the picture taken on entry. The walk therefore has to start
        // with the first tab selected.
        for (int i = tabs->count(); i >= 1; --i) {
            const std::string item = "MenuVar_" + std::to_string(i);
            walked.insert(item);
            QAction *action = form.findChild<QAction *>(QString::fromStdString(item));
            ASSERT_NE(action, nullptr) << item;
            action->trigger();
            QApplication::processEvents();
            EXPECT_EQ(tabs->currentIndex(), i - 1) << item;
        }
        EXPECT_EQ(CountDifferent(ChartPicture(chart), first), 0);
        // Now a click on the tab itself, without the menu. It leaves the second variable selected
        // for the steps after this walk.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_GT(CountDifferent(ChartPicture(chart), first), 0) << "the chart is the first variable's";
    }
    // "Auto hide bottom list": the pointer over the chart hides the list (on
    // the timer's step), over the status line brings it back.
    void WalkAutohide(QWidget &form, TFrameChart &chart, const std::function<void(QPoint)> &tick) {
        SCOPED_TRACE("Auto hide bottom list");
        auto *bottom = form.findChild<QWidget *>("PanelBottom");
        auto *status = form.findChild<QLabel *>("PanelStatus");
        ASSERT_TRUE(bottom->isVisible());
        Click(form, "CheckBoxAutohide");
        // The step is given a global position in place of the real pointer's, so hiding does not
        // depend on where the pointer happens to be.
        tick(chart.mapToGlobal(chart.rect().center()));
        EXPECT_FALSE(bottom->isVisible());
        const QPointF middle(status->rect().center());
        // The enter event is built and sent by hand, since no real pointer crosses the label. Its
        // three positions are the local one, the one in the window's scene and the global one.
        QEnterEvent over(middle, middle, status->mapToGlobal(middle));
        QApplication::sendEvent(status, &over);
        EXPECT_TRUE(bottom->isVisible());
        // The pointer stays on the status line, as a user's does who goes on to
        // the list's buttons: the box's own timer keeps the list shown however
        // long the next steps take.
        QCursor::setPos(status->mapToGlobal(middle.toPoint()));
        // One more step with the pointer resting on the status line must leave the list shown. The
        // box stays checked when the walk ends, and the tests that follow it up with a closing
        // rely on that to find the setting stored.
        tick(QCursor::pos());
        EXPECT_TRUE(bottom->isVisible());
    }
};

// "Vector", opened by the first "Vect." button with no pair active: the pair
// chosen, added and deleted, and every setting of how it is drawn.
TEST_F(EveryControlToolsTest, EveryControlOfVectors) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    ASSERT_EQ(view.activePair, 0);
    // Taken before the window opens and before any pair is active. It serves as the reference for
    // every later state without vectors: after an added pair is deleted, after "Vectors off" and
    // at the end.
    const QImage plain = Picture();
    QTest::mouseClick(Find<QToolButton>("SpeedButtonVectorsLeft"), Qt::LeftButton);
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::Vectors);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    // The names are collected before anything in the window is used, and the record of walked
    // names is emptied after that. Controls touched in the main window on the way here then cannot
    // count for this window.
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *pairs = In<QComboBox>(form, "ComboBoxVectPair");
    // Returns a copy of the active pair's settings, read anew on each call, so a check sees the
    // state after the last click. It follows a pointer and therefore needs an active pair; the
    // steps that call it run while one is chosen.
    auto params = [&view] { return *view.ActiveVectorParams(); };
    // Setting the index in code does not emit `activated`, which Qt keeps for a user's choice. The
    // signal is sent by hand so that the window reacts as it does to a real selection.
    auto choose = [](QComboBox *combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QApplication::processEvents();
    };
    QImage drawn;
    {
        SCOPED_TRACE("The pair chosen");
        ASSERT_GT(pairs->count(), 1);
        EXPECT_EQ(pairs->itemText(0).toStdString(), "<No vectors>");
        choose(pairs, 1);
        ASSERT_EQ(view.activePair, 1);
        drawn = Picture();
        // More than 100 changed pixels are asked for, so that a stray change of a few pixels is
        // not taken for a field of arrows.
        EXPECT_GT(CountDifferent(drawn, plain), 100) << "no vectors drawn";
        EXPECT_NE(In<QLabel>(form, "LabelMaxValue")->text().toStdString(), "Not active.");
    }
    {
        SCOPED_TRACE("Add vector, Delete vector");
        // Entry 0 of the list is "<No vectors>", so the list index and the number of the active
        // pair agree. With 3 entries, 0 to 2, the added pair becomes entry 3 and pair 3, which is
        // the old count in both checks below.
        const int count = pairs->count();
        AnswerModal([](QWidget &add) {
            auto *vx = add.findChild<QComboBox *>("ComboBoxVar1");
            auto *vy = add.findChild<QComboBox *>("ComboBoxVar2");
            ASSERT_TRUE(vx != nullptr && vy != nullptr && vx->count() > 2);
            // T across, Null up: a pair the results do not hold.
            vx->setCurrentIndex(0);
            vy->setCurrentIndex(vy->count() - 1);
            QTest::mouseClick(add.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        });
        Click(form, "SpeedButtonAddVector");
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        ASSERT_EQ(pairs->count(), count + 1);
        EXPECT_EQ(view.activePair, count);
        EXPECT_EQ(pairs->currentIndex(), count);
        // The scripted answer is set before the click, because the question is asked and answered
        // while the click runs. Searching from position 0 tests that the message starts with the
        // given words, leaving the name of the pair open.
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteVector");
        ASSERT_EQ(BoxTexts().rfind("Delete vector ", 0), 0u) << BoxTexts();
        dialogs.shown.clear();
        EXPECT_EQ(pairs->count(), count);
        // Deleting the active pair falls back to no pair and not to a neighbour, so the picture
        // has to match the one without vectors.
        EXPECT_EQ(view.activePair, 0);
        ExpectChanged(plain, true);
        // The results' own pairs stay.
        choose(pairs, 1);
        // A pair that came with the results is refused, with a box and nothing else: the list
        // keeps its length and the arrows stay as first drawn.
        Click(form, "SpeedButtonDeleteVector");
        EXPECT_EQ(BoxTexts(), "Vector can not be deleted.         |");
        dialogs.shown.clear();
        EXPECT_EQ(pairs->count(), count);
        ExpectChanged(drawn, true);
    }
    {
        SCOPED_TRACE("Density: typed, wider, narrower");
        auto *density = In<QLineEdit>(form, "EditDensity");
        density->setText("60");
        Click(form, "SpeedButtonApplyDensity");
        EXPECT_EQ(params().density, 60);
        ExpectChanged(drawn);
        QImage before = Picture();
        // The stored number grows as the arrows get sparser: "minus" raises it above 60 and "plus"
        // lowers it again. A check written the other way round, from the button's caption, would
        // fail.
        Click(form, "SpeedButtonDensMinus");
        EXPECT_GT(params().density, 60);
        EXPECT_TRUE(form.findChild<QLabel *>("LabelShiftDensity")->isVisible());
        ExpectChanged(before);
        before = Picture();
        const double wide = params().density;
        Click(form, "SpeedButtonDensPlus");
        EXPECT_LT(params().density, wide);
        ExpectChanged(before);
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    {
        SCOPED_TRACE("Length: typed, longer, shorter, auto");
        QImage before = Picture();
        // The automatic scale is the base of this block: three times as long is typed, the buttons
        // move from there, and the last button has to return to it.
        const double automatic = view.VectorScale();
        auto *scale = In<QLineEdit>(form, "EditScale");
        scale->setText(QString::number(automatic * 3));
        Click(form, "SpeedButtonApplyScale");
        const double typed = view.VectorScale();
        // The typed text carries six significant digits, so the value read back is a rounded one
        // and gets a wider tolerance than the steps below, which are computed without passing
        // through text.
        EXPECT_NEAR(typed, automatic * 3, 1e-5 * automatic);
        ExpectChanged(before);
        before = Picture();
        Click(form, "SpeedButtonVectPlus");
        // One press multiplies the scale by 1.2 and the opposite press divides by it, so 3 would
        // become 3.6 and then 3 again. The small relative tolerance allows for the rounding of the
        // two operations.
        EXPECT_NEAR(view.VectorScale(), typed * 1.2, 1e-9 * typed);
        EXPECT_TRUE(form.findChild<QLabel *>("LabelShiftSize")->isVisible());
        ExpectChanged(before);
        Click(form, "SpeedButtonVectMinus");
        EXPECT_NEAR(view.VectorScale(), typed, 1e-9 * typed);
        Click(form, "SpeedButtonDefSize");
        EXPECT_NEAR(view.VectorScale(), automatic, 1e-9 * automatic);
        EXPECT_FALSE(form.findChild<QLabel *>("LabelShiftSize")->isVisible());
    }
    {
        SCOPED_TRACE("Size mode, Scale");
        QImage before = Picture();
        // Button 1 of this group switches relative size off and button 0 switches it on. Arrows of
        // one length cannot show a magnitude, and so the fixed length choice of the reference
        // vector is withheld in the meantime.
        Click(form, "RadioGroupSizeMode_1");
        EXPECT_FALSE(params().relativeSize);
        // Uniform arrows have no reference vector.
        EXPECT_FALSE(form.findChild<QRadioButton *>("RadioButtonRefVectFixLength")->isEnabled());
        ExpectChanged(before);
        Click(form, "RadioGroupSizeMode_0");
        EXPECT_TRUE(params().relativeSize);
        before = Picture();
        Click(form, "RadioGroupScaleKind_1");
        // Whether the logarithmic scale is accepted depends on the results: a largest magnitude of
        // 1 or more allows it, and a smaller one brings a box and keeps the linear scale. The test
        // follows whichever case the data gives.
        if (view.largestMagnitude >= 1) {
            EXPECT_TRUE(params().logScale);
            ExpectChanged(before);
        } else {
            EXPECT_EQ(BoxTexts(), "Vectors lenght too small;\rcan not apply \"log\" scale.|");
            EXPECT_FALSE(params().logScale);
            dialogs.shown.clear();
        }
        Click(form, "RadioGroupScaleKind_0");
        EXPECT_FALSE(params().logScale);
    }
    {
        SCOPED_TRACE("Colour modes, colour, contrast");
        auto *vectorForm = static_cast<TFormVector *>(&form);
        // Mode 0 comes last, so each click is a real change when the walk starts in mode 0, and
        // the colour picked next is visible in the picture.
        for (int mode : {1, 2, 0}) {
            SCOPED_TRACE(mode);
            const QImage before = Picture();
            Click(form, ("RadioGroupColorMode_" + std::to_string(mode)).c_str());
            EXPECT_EQ(params().colorMode, mode);
            ExpectChanged(before);
        }
        auto *colors = In<TFrameColor>(form, "FrameColorVectors");
        QImage before = Picture();
        const TColor colour = params().color;
        // Cell 5 is clicked unless it is already the selected one, and then cell 6, so the click
        // always asks for a different colour.
        QTest::mouseClick(colors, Qt::LeftButton, {}, colors->GetRectByNo(colors->SelectedCell() == 5 ? 6 : 5).center());
        EXPECT_NE(params().color, colour);
        ExpectChanged(before);
        before = Picture();
        auto *contrast = In<QSlider>(form, "TrackBarContrast");
        const int opacity = params().baseOpacity;
        // The new position lies on the other side of 100 from the present one: 255 would go to 60
        // and 80 to 200. The bar therefore really moves, whatever the opacity was, and starts its
        // countdown.
        contrast->setValue(opacity > 100 ? 60 : 200);
        // Applied on the countdown's fourth step after the last move.
        for (int i = 0; i < 3; ++i)
            vectorForm->TimerRedrawOnContrastTick();
        // After three steps the old opacity must still hold, which proves that the redraw waits
        // for the bar to rest; one more step applies it.
        EXPECT_EQ(params().baseOpacity, opacity);
        vectorForm->TimerRedrawOnContrastTick();
        EXPECT_EQ(params().baseOpacity, contrast->value());
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Skip short vectors");
        auto *minLen = In<QComboBox>(form, "ComboBoxMinLen");
        const std::string given = params().minimumLength;
        ASSERT_EQ(minLen->currentText().toStdString(), given.empty() ? "<none>" : given);
        const QImage before = Picture();
        choose(minLen, 1);
        EXPECT_EQ(params().minimumLength, "1E-1");
        ExpectChanged(before);
        // 2 lies above the allowed range of 0 to 1. The refusal has to leave the last valid
        // setting in force, so "1E-1" is checked again after the box.
        minLen->setEditText("2");
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(BoxTexts(), "Value should be between 0 and 1.|");
        dialogs.shown.clear();
        EXPECT_EQ(params().minimumLength, "1E-1");
        minLen->setEditText("<none>");
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(params().minimumLength, "");
        // The value found on entry is typed back, and the picture must then match the first one
        // exactly. The later blocks start from the same arrows.
        minLen->setEditText(QString::fromStdString(given));
        Click(form, "SpeedButtonApplyMinLen");
        EXPECT_EQ(params().minimumLength, given);
        ExpectChanged(before, true);
    }
    {
        SCOPED_TRACE("Reference vector: open and close, fixed length and value, font, width");
        // The reference vector is a panel of the main window, not of this one. Its visibility and
        // the main window's own button have to follow the click made here, in both directions.
        TFrameRefVect &refVect = window->RefVect();
        Click(form, "SpeedButtonRefVector");
        EXPECT_TRUE(refVect.isVisible());
        EXPECT_TRUE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
        // Grabs the reference panel alone, after three ticks for delayed drawing. A change of font
        // or width is then judged on the arrow and its value, not on the rest of the picture.
        auto arrow = [this, &refVect] {
            Ticks(3);
            return refVect.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Fixed length keeps the arrow drawn and takes its value from it: no value to set.
        Click(form, "RadioButtonRefVectFixLength");
        EXPECT_TRUE(view.refVectorFixedLength);
        EXPECT_FALSE(form.findChild<QToolButton *>("SpeedButtonRefVectValue")->isEnabled());
        Click(form, "RadioButtonRefVectFixValue");
        EXPECT_FALSE(view.refVectorFixedLength);
        EXPECT_TRUE(form.findChild<QToolButton *>("SpeedButtonRefVectValue")->isEnabled());
        const QImage plainFont = arrow();
        // The font dialog blocks the click that opens it, so its answer is armed first and runs
        // inside the dialog's loop. The size 19 is then looked for in the stored description of
        // the font.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont("Monospace", 19));
            dialog->accept();
        });
        Click(form, "SpeedButtonRefVectFont");
        EXPECT_NE(view.refVectorFont.find("19"), std::string::npos) << view.refVectorFont;
        EXPECT_GT(CountDifferent(arrow(), plainFont), 0) << "the reference value kept its font";
        const QImage thin = arrow();
        auto *widths = In<TFrameWidth>(form, "FrameWidthRefVect");
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(3).center());
        // The width is kept as text, hence the comparison with "3" and not with a number.
        EXPECT_EQ(view.refVectorWidth, "3");
        EXPECT_GT(CountDifferent(arrow(), thin), 0) << "the reference arrow kept its width";
        Click(form, "SpeedButtonRefVector");
        EXPECT_FALSE(refVect.isVisible());
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonVectScale")->isChecked());
    }
    {
        SCOPED_TRACE("Value: its window, Set value to max, Apply, OK, Close");
        // Asking for the value also brings the reference vector back into view, although the step
        // before had switched it off.
        Click(form, "SpeedButtonRefVectValue");
        EXPECT_TRUE(window->RefVect().isVisible());
        QWidget *value = OpenedToolWindow(ViewerTool::ReferenceValue);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->isVisible());
        // The small window has its own set of names, checked at the end of this block. Its
        // controls go into the same record as those of the vector window, which is why that record
        // is not emptied here.
        const std::set<std::string> valueNames = NamedControls(*value);
        auto *input = In<QLineEdit>(*value, "EditInput");
        Click(*value, "SpeedButtonSetMax");
        EXPECT_EQ(input->text().toStdString(), FormatG12(view.largestMagnitude));
        // Zero is refused as a reference value. The two valid values after it are a half and a
        // quarter of the largest magnitude, different from each other so that "Apply" and "OK"
        // each have to store something new.
        input->setText("0");
        Click(*value, "BitBtnApply");
        EXPECT_EQ(BoxTexts(), "Invalid value.|");
        dialogs.shown.clear();
        // Formatted with the same function the view's text is compared with, so the check is
        // between equal strings and free of rounding.
        const std::string half = FormatG12(view.largestMagnitude / 2);
        input->setText(QString::fromStdString(half));
        Click(*value, "BitBtnApply");
        EXPECT_EQ(view.RefVectorText(), half);
        dialogs.shown.clear();
        input->setText(QString::fromStdString(FormatG12(view.largestMagnitude / 4)));
        Click(*value, "BitBtnOk");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
        EXPECT_EQ(view.RefVectorText(), FormatG12(view.largestMagnitude / 4));
        dialogs.shown.clear();
        Click(form, "SpeedButtonRefVectValue");
        // The pointer is fetched again, because "OK" closed the earlier window and the old one
        // must not be used any more.
        value = OpenedToolWindow(ViewerTool::ReferenceValue);
        ASSERT_NE(value, nullptr);
        Click(*value, "BitBtnClose");
        EXPECT_EQ(OpenedToolWindow(ViewerTool::ReferenceValue), nullptr);
        ExpectAllWalked(valueNames);
        // Switches the reference vector off, which opening the value window had switched on; the
        // comparison with the plain picture below would otherwise meet an extra arrow.
        Find<QToolButton>("SpeedButtonVectScale")->click();
    }
    {
        SCOPED_TRACE("Vectors off, Close");
        // Switching vectors off has to show in four places: the active pair, this window's list,
        // the main window's button and the picture.
        Click(form, "BitBtnVectOff");
        EXPECT_EQ(view.activePair, 0);
        EXPECT_EQ(pairs->currentIndex(), 0);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonVectorsLeft")->isChecked());
        ExpectChanged(plain, true);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Vectors), nullptr);
        // Its place is kept for the next opening.
        EXPECT_TRUE(FieldscopeIni().SectionExists("Vectors"));
    }
    ExpectAllWalked(names);
}

// "Blocks", opened from its menu: blocks switched off and on one by one and
// all at once, one selected from the list or by Shift+click on the picture,
// hatched and framed; both marks are kept in the settings for next time.
TEST_F(EveryControlToolsTest, EveryControlOfBlocks) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    // There are two references in this test: this one without the window, matched again after
    // closing, and `plain` below with the window open. They are kept apart because the open window
    // adds its prompt.
    const QImage closed = Picture();
    Trigger("MenuItemBlock");
    QWidget *opened = OpenedToolWindow(ViewerTool::BlocksList);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    // With the window's prompt under the picture.
    const QImage plain = Picture();
    auto *list = In<QListWidget>(form, "CheckListBoxBlocks");
    // One row per block in the view's order, so a row number can be used as a block number
    // throughout the test.
    ASSERT_EQ(list->count(), view.NBlocks());
    ASSERT_GT(list->count(), 1);
    for (int b = 0; b < list->count(); ++b)
        EXPECT_EQ(list->item(b)->text().toStdString(), view.GetBlockMaterialName(b)) << b;
    // Space on the current item flips its mark.
    auto flip = [list](int row) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
        QApplication::processEvents();
    };
    {
        SCOPED_TRACE("A block switched off and on");
        // Off and on again must return the very same picture, so each later comparison with
        // `plain` still holds.
        flip(0);
        EXPECT_FALSE(view.IsBlockOn(0));
        ExpectChanged(plain);
        flip(0);
        EXPECT_TRUE(view.IsBlockOn(0));
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("None, All");
        // Both the view's switches and the marks in the list are checked, since a bulk change
        // could update one of them and leave the other behind.
        Click(form, "SpeedButtonNoneSel");
        for (int b = 0; b < list->count(); ++b) {
            EXPECT_FALSE(view.IsBlockOn(b)) << b;
            EXPECT_EQ(list->item(b)->checkState(), Qt::Unchecked) << b;
        }
        ExpectChanged(plain);
        Click(form, "SpeedButtonSelAll");
        for (int b = 0; b < list->count(); ++b)
            EXPECT_TRUE(view.IsBlockOn(b)) << b;
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("Hatch selected, Mark block by rectangle, a block selected");
        // A click in the middle of the row selects the block without touching its mark. The
        // picture must not change yet, because neither hatching nor framing is on.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(view.selectedBlock, 1);
        ExpectChanged(plain, true);
        Click(form, "CheckBoxHatch");
        EXPECT_TRUE(view.highlightSelectedBlock);
        ExpectChanged(plain);
        // Kept for the end of this block, where hatching is switched on again while a different
        // block is selected, so the two pictures have to differ.
        const QImage hatched = Picture();
        Click(form, "CheckBoxHatch");
        EXPECT_FALSE(view.highlightSelectedBlock);
        ExpectChanged(plain, true);
        Click(form, "CheckBoxMark");
        EXPECT_TRUE(view.frameSelectedBlock);
        ExpectChanged(plain);
        const QImage framed = Picture();
        // Shift+click on another block selects it in the list and on the picture.
        const QPoint other = PixelOfCell([&view](std::int32_t cell) { return view.cells[std::size_t(cell - 1)].block == 0; });
        ASSERT_GE(other.x(), 0);
        ClickPicture(other, Qt::ShiftModifier);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(view.selectedBlock, 0);
        ExpectChanged(framed);
        Click(form, "CheckBoxHatch");
        EXPECT_TRUE(view.highlightSelectedBlock);
        EXPECT_GT(CountDifferent(Picture(), hatched), 0);
    }
    {
        SCOPED_TRACE("Close: the marks go from the picture and stay in the settings");
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::BlocksList), nullptr);
        // -1 stands for no selected block; 0 would be the first one. With no selection there is
        // nothing to hatch or frame, so the picture returns to its state before opening, although
        // both marks are still on.
        EXPECT_EQ(view.selectedBlock, -1);
        ExpectChanged(closed, true);
        // The default passed here is false, so reading true proves that closing wrote the entry.
        // The window is then opened once more to show that the stored marks reach both its boxes
        // and the view.
        EXPECT_TRUE(FieldscopeIni().ReadBool("Blocks", "Hatch selected", false));
        EXPECT_TRUE(FieldscopeIni().ReadBool("Blocks", "Mark selected", false));
        Trigger("MenuItemBlock");
        QWidget *again = OpenedToolWindow(ViewerTool::BlocksList);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxHatch")->isChecked());
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxMark")->isChecked());
        EXPECT_TRUE(view.highlightSelectedBlock && view.frameSelectedBlock);
    }
    ExpectAllWalked(names);
}

// "Point probe", opened from its menu: probes added by Shift+click on the
// picture, chosen in the list, edited, moved, deleted one by one and all; the
// list's column widths are kept for the next opening.
TEST_F(EveryControlToolsTest, EveryControlOfThePointProbe) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    Trigger("MenuItemPointProbe");
    QWidget *opened = OpenedToolWindow(ViewerTool::PointProbe);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *probes = In<QTableWidget>(form, "StringGridProbes");
    auto *values = In<QTableWidget>(form, "StringGridValues");
    const QImage plain = Picture();
    // Probes are numbered from 1 here while the table's rows start at 0: probe 1 is row 0. The
    // view returns false for a probe it does not have, and this is reported as a failure.
    auto xy = [&view](int n) {
        float x = 0, y = 0;
        EXPECT_TRUE(view.GetPointProbeXY(n, x, y));
        return QPointF(x, y);
    };
    {
        SCOPED_TRACE("Two probes added on the picture, each chosen in the list");
        EXPECT_FALSE(In<QToolButton>(form, "SpeedButtonDelete")->isEnabled());
        // One in the lamp's hot spot, one where it stays cold.
        const QPoint hot = PixelAtTemperature(306);
        const QPoint cold = PixelAtTemperature(301, true);
        ASSERT_TRUE(hot.x() >= 0 && cold.x() >= 0);
        // The order matters below: the hot point becomes probe 1 in row 0 and the cold one probe 2
        // in row 1. Adding a probe also selects it, so the second row is current afterwards.
        ClickPicture(hot, Qt::ShiftModifier);
        ClickPicture(cold, Qt::ShiftModifier);
        ASSERT_EQ(view.GetPointProbesCount(), 2);
        ASSERT_EQ(probes->rowCount(), 2);
        EXPECT_EQ(probes->currentRow(), 1);
        ExpectChanged(plain);
        ASSERT_GT(values->rowCount(), 1);
        const QString second = CellText(*values, 0, 1);
        EXPECT_NE(second.toStdString(), "Not available.");
        const QImage selectedSecond = Picture();
        // Selecting the first row must exchange the values below the list and change the picture
        // too, since the selected probe is drawn differently from the other.
        QTest::mouseClick(probes->viewport(), Qt::LeftButton, {}, probes->visualItemRect(probes->item(0, 1)).center());
        EXPECT_EQ(probes->currentRow(), 0);
        EXPECT_NE(CellText(*values, 0, 1), second) << "the values are the second probe's";
        ExpectChanged(selectedSecond);
    }
    {
        SCOPED_TRACE("Edit XY: a bad Y refused, Cancel, then Apply XY");
        const QPointF first = xy(1);
        Click(form, "BitBtnEdit");
        EXPECT_TRUE(In<QPushButton>(form, "BitBtnApplyEdit")->isVisible());
        // The first row gets a valid new X and the second a bad Y. This is the case that matters:
        // had the rows been written one after the other, probe 1 would have moved before the error
        // was found.
        TypeCell(*probes, 0, 1, CoordinateText(first.x() / 2));
        TypeCell(*probes, 1, 2, "1a");
        Click(form, "BitBtnApplyEdit");
        EXPECT_EQ(BoxTexts(), "Invalid \"Y\" value.|");
        dialogs.shown.clear();
        EXPECT_EQ(xy(1), first) << "nothing is written while a row is bad";
        Click(form, "BitBtnCancelEdit");
        EXPECT_FALSE(form.findChild<QPushButton *>("BitBtnApplyEdit")->isVisible());
        // The list shows Y with its sign reversed from the view's own coordinate: a stored -2.5
        // appears as 2.5. Cancelling has to bring back this form of the old value.
        EXPECT_EQ(CellText(*probes, 1, 2), CoordinateText(-xy(2).y()));
        probes->setCurrentCell(0, 1);
        const QImage before = Picture();
        const QString shown = CellText(*values, 0, 1);
        form.findChild<QPushButton *>("BitBtnEdit")->click();
        const QString typed = CoordinateText(first.x() / 2);
        TypeCell(*probes, 0, 1, typed);
        form.findChild<QPushButton *>("BitBtnApplyEdit")->click();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        // The list's text is a rounded form of the coordinate, so the probe is compared with the
        // number as typed and not with the exact half.
        EXPECT_FLOAT_EQ(float(xy(1).x()), typed.toFloat());
        EXPECT_EQ(probes->currentRow(), 0);
        EXPECT_NE(CellText(*values, 0, 1), shown);
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("The move pad");
        const QPointF start = xy(1);
        const QImage before = Picture();
        // The pad moves the selected probe, which is the first one after the edit above. The view,
        // the text in the list and the picture all have to follow.
        NudgeRight(*In<TFrameMove>(form, "FrameMovePointProbe"));
        // On the mirrored half, right is towards the axis.
        EXPECT_NE(xy(1).x(), start.x());
        EXPECT_EQ(CellText(*probes, 0, 1), CoordinateText(xy(1).x()));
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Delete, Delete all");
        // Deleting probe 1 moves probe 2 down to number 1. The position is remembered to prove
        // that the selected probe went and the other one stayed.
        const QPointF second = xy(2);
        Click(form, "SpeedButtonDelete");
        ASSERT_EQ(view.GetPointProbesCount(), 1);
        EXPECT_EQ(xy(1), second);
        EXPECT_EQ(probes->rowCount(), 1);
        // First the answer "no", which must leave the probe in place, then "yes", which removes
        // it. The question is the same both times.
        dialogs.answer = MrNo;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all probes ?|");
        EXPECT_EQ(view.GetPointProbesCount(), 1);
        dialogs.answer = MrYes;
        form.findChild<QToolButton *>("SpeedButtonDeleteAll")->click();
        QApplication::processEvents();
        dialogs.shown.clear();
        EXPECT_EQ(view.GetPointProbesCount(), 0);
        // The values have no probe to belong to any more, so their box is hidden, and the picture
        // is again the one without marks.
        EXPECT_FALSE(form.findChild<QWidget *>("GroupBoxValues")->isVisible());
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("Close: the list's column widths kept");
        // An odd width, unlikely to be a default, so finding it after reopening shows that it was
        // stored.
        probes->setColumnWidth(1, 151);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::PointProbe), nullptr);
        EXPECT_EQ(view.ActiveProbeKind, ViewProbes::ProbeNone);
        Find<QAction>("MenuItemPointProbe")->trigger();
        QWidget *again = OpenedToolWindow(ViewerTool::PointProbe);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->findChild<QTableWidget *>("StringGridProbes")->columnWidth(1), 151);
    }
    ExpectAllWalked(names);
}

// "Line probe", opened from its menu: a line placed by two Shift+clicks on the
// picture and charted; its ends moved, swapped, edited; the chart, its
// variables and its table; the autohidden list kept in the settings.
TEST_F(EveryControlToolsTest, EveryControlOfTheLineProbe) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    Trigger("MenuItemLineProbe");
    QWidget *opened = OpenedToolWindow(ViewerTool::LineProbe);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    // The cast gives access to the autohide step that the walk below calls by hand. It is valid
    // because the window was looked up under the line probe's own tool.
    auto &form = static_cast<TFormLinProbe &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    TFrameChart &chart = *In<TFrameChart>(form, "FrameChartLinProbe");
    auto *probes = In<QTableWidget>(form, "StringGridProbes");
    auto *status = form.findChild<QLabel *>("PanelStatus");
    const QImage plain = Picture();
    struct Ends {
        float x1, y1, x2, y2;
    };
    auto ends = [&view] {
        Ends e{};
        EXPECT_TRUE(view.GetLineProbeEnds(1, e.x1, e.y1, e.x2, e.y2));
        return e;
    };
    auto sampled = [&chart] { return chart.Points().size(); };
    {
        SCOPED_TRACE("A line placed by two Shift+clicks");
        // The status line tells how far the placing has got: first point, second point with Esc to
        // cancel, then moving. A single Shift+click must not create a line, and the count is
        // therefore checked after the second.
        EXPECT_EQ(status->text().toStdString(), " Shift+Click picture to add first point.");
        const QPoint hot = PixelAtTemperature(306);
        const QPoint cold = PixelAtTemperature(301, true);
        ASSERT_TRUE(hot.x() >= 0 && cold.x() >= 0);
        ClickPicture(hot, Qt::ShiftModifier);
        EXPECT_EQ(status->text().toStdString(), " Shift+Click picture to add second point (Esc-cancel).");
        ClickPicture(cold, Qt::ShiftModifier);
        ASSERT_EQ(view.GetLineProbesCount(), 1);
        EXPECT_EQ(probes->rowCount(), 1);
        EXPECT_EQ(status->text().toStdString(), " Shift+Click picture to add first point; Alt+Click to move point.");
        ExpectChanged(plain);
        EXPECT_TRUE(chart.isVisible());
        // The chart has to hold as many points as the view counts for this line, which ties the
        // drawing to the sampled data.
        EXPECT_EQ(int(sampled()), view.GetLineProbePoints(1));
    }
    WalkVariableTabs(form, GraphTabs(form, "PageControlChartTable"), chart);
    {
        // The probe keeps its variable (saved with the view).
        QTabBar *tabs = GraphTabs(form, "PageControlChartTable");
        // The walk over the tabs ended on the second variable, so this is not merely the initial
        // choice being read back.
        EXPECT_EQ(view.GetLineProbeVariable(1), tabs->tabText(tabs->currentIndex()).toStdString());
    }
    {
        SCOPED_TRACE("Ends Refine");
        // Refining adds samples near the ends of the line. Switching it off must return to exactly
        // the earlier number, because the walk of the chart below does its own counting.
        const std::size_t plainSamples = sampled();
        Click(form, "CheckBoxRefine");
        EXPECT_GT(sampled(), plainSamples);
        form.findChild<QCheckBox *>("CheckBoxRefine")->click();
        EXPECT_EQ(sampled(), plainSamples);
    }
    WalkChart(chart, sampled);
    // The number of samples is read after the walk of the chart, which changes it for a while and
    // puts it back. One line more is expected for the heading.
    WalkTable(form, "PageControlChartTable", int(sampled()) + 1);
    {
        SCOPED_TRACE("Move line: X1,Y1, X2,Y2, Both; Swap ends");
        auto *pad = In<TFrameMove>(form, "FrameMoveLinProbes");
        // Each of the three choices is checked on both ends: the one that should move must differ
        // and the one that should stay must be exactly equal. `before` is set to the new ends
        // after each step, so every comparison covers one nudge.
        Ends before = ends();
        Click(form, "RadioButtonMoveLine1");
        NudgeRight(*pad);
        Ends after = ends();
        EXPECT_NE(after.x1, before.x1);
        EXPECT_EQ(after.x2, before.x2);
        before = after;
        Click(form, "RadioButtonMoveLine2");
        NudgeRight(*pad);
        after = ends();
        EXPECT_EQ(after.x1, before.x1);
        EXPECT_NE(after.x2, before.x2);
        before = after;
        Click(form, "RadioButtonMoveLine3");
        NudgeRight(*pad);
        after = ends();
        EXPECT_NE(after.x1, before.x1);
        EXPECT_NE(after.x2, before.x2);
        // The same samples now run from the other end, so the curve is mirrored. X is compared at
        // one end and Y at the other, which catches a swap that exchanges just one of the
        // coordinates.
        const QImage chartBefore = ChartPicture(chart);
        Click(form, "SpeedButtonSwapEnds");
        const Ends swapped = ends();
        EXPECT_EQ(swapped.x1, after.x2);
        EXPECT_EQ(swapped.y2, after.y1);
        EXPECT_EQ(CellText(*probes, 0, 1), CoordinateText(swapped.x1));
        EXPECT_GT(CountDifferent(ChartPicture(chart), chartBefore), 0) << "the chart was not drawn reversed";
    }
    {
        SCOPED_TRACE("Edit XY: a bad Y2 refused, Cancel, Apply XY");
        const Ends before = ends();
        Click(form, "BitBtnEdit");
        // Columns 1 to 4 hold X1, Y1, X2 and Y2, so column 4 is the one named in the message.
        // Cancelling restores it with the sign the list uses.
        TypeCell(*probes, 0, 4, "z");
        Click(form, "BitBtnApplyEdit");
        EXPECT_EQ(BoxTexts(), "Invalid \"Y2\" value.|");
        dialogs.shown.clear();
        Click(form, "BitBtnCancelEdit");
        EXPECT_EQ(CellText(*probes, 0, 4), CoordinateText(-before.y2));
        form.findChild<QPushButton *>("BitBtnEdit")->click();
        const QString typed = CoordinateText(before.x1 / 2);
        TypeCell(*probes, 0, 1, typed);
        form.findChild<QPushButton *>("BitBtnApplyEdit")->click();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        EXPECT_FLOAT_EQ(ends().x1, typed.toFloat());
    }
    WalkAutohide(form, chart, [&form](QPoint at) { form.TimerAutohideTick(at); });
    {
        SCOPED_TRACE("Delete, Delete all");
        // Two more clicks place a second line, so deleting one and deleting all can be told apart.
        // The points are set off from the middle of the picture, and no particular temperature is
        // needed.
        ClickPicture(box->rect().center() + QPoint(-20, 0), Qt::ShiftModifier);
        ClickPicture(box->rect().center() + QPoint(-60, 40), Qt::ShiftModifier);
        ASSERT_EQ(view.GetLineProbesCount(), 2);
        Click(form, "SpeedButtonDelete");
        EXPECT_EQ(view.GetLineProbesCount(), 1);
        EXPECT_EQ(probes->rowCount(), 1);
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all probes ?|");
        dialogs.shown.clear();
        EXPECT_EQ(view.GetLineProbesCount(), 0);
        // Without a line there is nothing to chart, so the chart is hidden, and the picture has to
        // be free of line marks again.
        EXPECT_FALSE(chart.isVisible());
        ExpectChanged(plain, true);
    }
    {
        SCOPED_TRACE("Close: the autohide kept");
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::LineProbe), nullptr);
        // The autohide walk left the box checked. With false as the default, true shows that
        // closing stored it, and the reopened window has to show it.
        EXPECT_TRUE(FieldscopeIni().ReadBool("LinProbe", "HideBottom", false));
        Find<QAction>("MenuItemLineProbe")->trigger();
        QWidget *again = OpenedToolWindow(ViewerTool::LineProbe);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxAutohide")->isChecked());
    }
    ExpectAllWalked(names);
}

// "Frame probe", opened from its menu: probes added by Shift+click, charted
// over the frames and tabled; edited, moved and deleted.
TEST_F(EveryControlToolsTest, EveryControlOfTheFrameProbe) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    Trigger("MenuItemFrameProbe");
    QWidget *opened = OpenedToolWindow(ViewerTool::FrameProbe);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    auto &form = static_cast<TFormFrameProbe &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    TFrameChart &chart = *In<TFrameChart>(form, "FrameChartFrameProbe");
    auto *probes = In<QTableWidget>(form, "StringGridProbes");
    const QImage plain = Picture();
    auto xy = [&view](int n) {
        float x = 0, y = 0;
        EXPECT_TRUE(view.GetFrameProbeXY(n, x, y));
        return QPointF(x, y);
    };
    // One sample per frame is expected, so the number of frames in the main window's list gives
    // the length of the chart and, with a heading, of the table.
    const int frames = Find<QListWidget>("ListBoxFrames")->count();
    auto sampled = [&chart] { return chart.Points().size(); };
    const QPoint hot = PixelAtTemperature(306);
    const QPoint cold = PixelAtTemperature(301, true);
    ASSERT_TRUE(hot.x() >= 0 && cold.x() >= 0);
    {
        SCOPED_TRACE("Probes added on the picture, charted over every frame");
        // The cold point comes first here, the reverse of the point probe's test: probe 2 in row 1
        // is the hot one, whose temperature changes over the frames. The steps below work on that
        // probe.
        ClickPicture(cold, Qt::ShiftModifier);
        ClickPicture(hot, Qt::ShiftModifier);
        ASSERT_EQ(view.GetFrameProbesCount(), 2);
        EXPECT_EQ(probes->rowCount(), 2);
        EXPECT_EQ(probes->currentRow(), 1);
        ExpectChanged(plain);
        ASSERT_TRUE(chart.isVisible());
        EXPECT_EQ(int(sampled()), frames);
        const QImage hotChart = ChartPicture(chart);
        QTest::mouseClick(probes->viewport(), Qt::LeftButton, {}, probes->visualItemRect(probes->item(0, 1)).center());
        EXPECT_EQ(probes->currentRow(), 0);
        EXPECT_GT(CountDifferent(ChartPicture(chart), hotChart), 0) << "the chart is the other probe's";
        // The selection goes back to the hot probe, since the walks of the variables and of the
        // chart look for visible differences and the later steps read probe 2.
        probes->setCurrentCell(1, 1);
    }
    WalkVariableTabs(form, GraphTabs(form, "PageControlVars"), chart);
    WalkChart(chart, sampled);
    // The table has a line for each frame and one for the heading, so it is as long as the chart
    // has points plus one.
    WalkTable(form, "PageControlVars", frames + 1);
    {
        SCOPED_TRACE("The move pad");
        const QPointF start = xy(2);
        const QImage before = Picture();
        NudgeRight(*In<TFrameMove>(form, "FrameMoveFrameProbe"));
        EXPECT_NE(xy(2).x(), start.x());
        EXPECT_EQ(CellText(*probes, 1, 1), CoordinateText(xy(2).x()));
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Begin edit XY: a bad X refused, Cancel edit, Apply edit");
        const QPointF before = xy(2);
        Click(form, "BitBtnEdit");
        // Column 1 of row 1 is the X of probe 2. After the refusal the edit is still open and is
        // ended by cancelling, which writes the old coordinate back into the cell.
        TypeCell(*probes, 1, 1, "x");
        Click(form, "BitBtnApplyEdit");
        EXPECT_EQ(BoxTexts(), "Invalid \"X\" value.|");
        dialogs.shown.clear();
        Click(form, "BitBtnCancelEdit");
        EXPECT_EQ(CellText(*probes, 1, 1), CoordinateText(before.x()));
        form.findChild<QPushButton *>("BitBtnEdit")->click();
        const QString typed = CoordinateText(before.x() / 2);
        TypeCell(*probes, 1, 1, typed);
        // Taken after the typing and before applying. The difference found below thus comes from
        // the applied position and not from the edit itself.
        const QImage chartBefore = ChartPicture(chart);
        form.findChild<QPushButton *>("BitBtnApplyEdit")->click();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        EXPECT_FLOAT_EQ(float(xy(2).x()), typed.toFloat());
        EXPECT_GT(CountDifferent(ChartPicture(chart), chartBefore), 0) << "the chart was not drawn again";
    }
    WalkAutohide(form, chart, [&form](QPoint at) { form.TimerAutohideTick(at); });
    {
        SCOPED_TRACE("Delete, Delete all, Close");
        Click(form, "SpeedButtonDelete");
        EXPECT_EQ(view.GetFrameProbesCount(), 1);
        EXPECT_EQ(probes->rowCount(), 1);
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all probes ?|");
        dialogs.shown.clear();
        // As with the line probe, no probe means no chart, and the picture is the one from before
        // the first click.
        EXPECT_EQ(view.GetFrameProbesCount(), 0);
        EXPECT_FALSE(chart.isVisible());
        ExpectChanged(plain, true);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::FrameProbe), nullptr);
    }
    ExpectAllWalked(names);
}

// "Trace probes", opened from its menu: the vector pair chosen in it, traces
// started by Shift+click on the picture, switched, moved, edited and deleted,
// and every setting of how they are drawn.
TEST_F(EveryControlToolsTest, EveryControlOfTheTraceProbe) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    Trigger("MenuItemTraceProbe");
    QWidget *opened = OpenedToolWindow(ViewerTool::TraceProbe);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    auto &form = static_cast<TFormTraceProbe &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *probes = In<QTableWidget>(form, "StringGridProbes");
    auto *noTraces = form.findChild<QLabel *>("PanelNoTraces");
    auto xy = [&view](int n) {
        float x = 0, y = 0;
        EXPECT_TRUE(view.GetTraceProbeXY(n, x, y));
        return QPointF(x, y);
    };
    QImage vectors;
    {
        SCOPED_TRACE("The vector pair");
        // Traces follow the active vector pair, so without one the window shows a notice in place
        // of the traces. Choosing a pair here makes it active for the whole view and hides the
        // notice.
        EXPECT_TRUE(noTraces->isVisible());
        EXPECT_EQ(noTraces->text().toStdString(), "No active vectors - can't draw traces.");
        const QImage plain = Picture();
        auto *pairs = In<QComboBox>(form, "ComboBoxVectPair");
        ASSERT_GT(pairs->count(), 1);
        pairs->setCurrentIndex(1);
        // As in the vector window, the signal a user's choice would send has to be emitted by
        // hand.
        emit pairs->activated(1);
        QApplication::processEvents();
        EXPECT_EQ(view.activePair, 1);
        EXPECT_FALSE(noTraces->isVisible());
        // The picture with arrows and no trace. It is compared again after all traces are deleted,
        // since the pair stays active until the end.
        vectors = Picture();
        EXPECT_GT(CountDifferent(vectors, plain), 100) << "no vectors drawn";
    }
    {
        SCOPED_TRACE("Traces started on the picture, for all frames and for the current one");
        // Where the lamp heats, the field runs.
        const QPoint warm = PixelAtTemperature(304);
        ASSERT_GE(warm.x(), 0);
        // The start is set a few pixels off the found spot, and the second trace further to the
        // right, so the two do not lie on each other.
        ClickPicture(warm + QPoint(4, 4), Qt::ShiftModifier);
        ASSERT_EQ(view.GetVisibleTraceProbesCount(), 1);
        ExpectChanged(vectors);
        // The mode applies to traces added from now on: the first was added for all frames, the
        // second belongs to the current one. Switching back below changes the mode and leaves the
        // second trace as it is.
        Click(form, "RadioGroupFramesMode_1");
        EXPECT_FALSE(view.TraceAllFrames);
        ClickPicture(warm + QPoint(24, 2), Qt::ShiftModifier);
        ASSERT_EQ(view.GetVisibleTraceProbesCount(), 2);
        EXPECT_EQ(probes->rowCount(), 2);
        Click(form, "RadioGroupFramesMode_0");
        EXPECT_TRUE(view.TraceAllFrames);
        // The second belongs to this frame only: another frame shows the first alone.
        auto *frames = Find<QListWidget>("ListBoxFrames");
        const int last = frames->currentRow();
        // Another frame is shown for a moment and the last one selected again. The count and the
        // list follow the visible traces, so they go from 2 to 1 and back to 2.
        frames->setCurrentRow(2);
        Ticks(3);
        EXPECT_EQ(view.GetVisibleTraceProbesCount(), 1);
        EXPECT_EQ(probes->rowCount(), 1);
        frames->setCurrentRow(last);
        Ticks(3);
        EXPECT_EQ(probes->rowCount(), 2);
    }
    const QImage traced = Picture();
    {
        SCOPED_TRACE("Disable all, Enable all, a row's icon");
        Click(form, "SpeedButtonAllOff");
        ExpectChanged(traced);
        const QImage off = Picture();
        Click(form, "SpeedButtonAllOn");
        ExpectChanged(traced, true);
        // The switch of a trace is an icon at the left edge of its row, so the press goes 5 pixels
        // in from that edge. A click in the middle would select the row.
        const QRect row = probes->visualItemRect(probes->item(0, 0));
        QTest::mousePress(probes->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 5, row.center().y()));
        QTest::mouseRelease(probes->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 5, row.center().y()));
        // With one trace off, the picture must differ both from the one with two traces and from
        // the one with none. A second press on the icon brings the full picture back.
        ExpectChanged(traced);
        EXPECT_GT(CountDifferent(Picture(), off), 0);
        QTest::mousePress(probes->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 5, row.center().y()));
        QTest::mouseRelease(probes->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 5, row.center().y()));
        ExpectChanged(traced, true);
    }
    {
        SCOPED_TRACE("Color mode, colour, width");
        // Mode 0 comes last, as in the vector window, so the single colour chosen next can be
        // seen.
        for (int mode : {1, 2, 0}) {
            SCOPED_TRACE(mode);
            const QImage before = Picture();
            Click(form, ("RadioGroupColorMode_" + std::to_string(mode)).c_str());
            EXPECT_EQ(view.TraceColorMode, mode);
            ExpectChanged(before);
        }
        QImage before = Picture();
        // Armed before the click, because the colour dialog holds the click until it is accepted.
        AnswerColour(QColor(200, 30, 160));
        Click(form, "FrameColorTrace");
        EXPECT_EQ(ToQColor(view.TraceColor), QColor(200, 30, 160));
        ExpectChanged(before);
        auto *widths = In<TFrameWidth>(form, "FrameWidthTrace");
        before = Picture();
        const int width = view.TraceWidth;
        // Width 4 is chosen unless it is already set, and then 3, so the picture always has a
        // reason to change.
        QTest::mouseClick(widths, Qt::LeftButton, {}, widths->GetRectByNo(width == 4 ? 3 : 4).center());
        EXPECT_NE(view.TraceWidth, width);
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Contrast, arrow size, arrows density, arrow angle");
        auto *pages = form.findChild<QTabWidget *>("PageControlTrace");
        struct Bar {
            const char *name;
            int value;
            std::function<int()> held;
        };
        // Each entry gives a slider, its target and a way to read the setting back in the slider's
        // own units. The arrow distance runs backwards: the bar at 560 means a step of 600 - 560 =
        // 40, so moving it up sets the arrows closer.
        const Bar bars[] = {
            {"TrackBarContrast", 90, [&view] { return int(view.TraceContrast); }},
            {"TrackBarArrowSize", 30, [&view] { return int(view.TraceArrowLength); }},
            {"TrackBarArrowDist", 560, [&view] { return 600 - int(view.TraceArrowStep); }},
            {"TrackBarArrowAngle", 40, [&view] { return int(view.TraceArrowAngle); }},
        };
        for (const Bar &bar : bars) {
            SCOPED_TRACE(bar.name);
            auto *slider = In<QSlider>(form, bar.name);
            // Each on its page: "Color, width" or "Format arrow".
            pages->setCurrentIndex(pages->widget(0)->isAncestorOf(slider) ? 0 : 1);
            ASSERT_TRUE(slider->isVisible());
            const QImage before = Picture();
            // A slider set to the value it already has sends no signal, and the countdown would
            // not start. This assertion catches a target that equals the default.
            ASSERT_NE(slider->value(), bar.value);
            slider->setValue(bar.value);
            // Applied on the countdown's step after the last move.
            for (int i = 0; i < 10 && bar.held() != bar.value; ++i)
                form.TimerApplyParamTick();
            EXPECT_EQ(bar.held(), bar.value);
            ExpectChanged(before);
        }
        pages->setCurrentIndex(0);
    }
    {
        SCOPED_TRACE("The move pad: the start moved, its trace counted again on release");
        probes->setCurrentCell(0, 1);
        // Rows show the visible traces alone, and so a row's place and the trace's own number can
        // differ. The lookup turns the first or second visible row into the number that the view's
        // coordinates are read with.
        const QPointF start = xy(view.TraceProbeByVisibleNumber(1));
        const QImage before = Picture();
        NudgeRight(*In<TFrameMove>(form, "FrameMoveTraceProbe"));
        EXPECT_NE(xy(view.TraceProbeByVisibleNumber(1)).x(), start.x());
        ExpectChanged(before);
    }
    {
        SCOPED_TRACE("Begin edit XY: a bad Y refused, Cancel edit, Apply edit");
        const int n = view.TraceProbeByVisibleNumber(2);
        const QPointF before = xy(n);
        Click(form, "BitBtnEdit");
        TypeCell(*probes, 1, 2, "?");
        Click(form, "BitBtnApplyEdit");
        EXPECT_EQ(BoxTexts(), "Invalid \"Y\" value.|");
        dialogs.shown.clear();
        EXPECT_EQ(xy(n), before);
        Click(form, "BitBtnCancelEdit");
        form.findChild<QPushButton *>("BitBtnEdit")->click();
        const QString typed = CoordinateText(before.x() / 2);
        TypeCell(*probes, 1, 1, typed);
        // The picture after typing and before applying, so the change found below is the trace
        // being computed from its new start.
        const QImage picture = Picture();
        form.findChild<QPushButton *>("BitBtnApplyEdit")->click();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        EXPECT_FLOAT_EQ(float(xy(n).x()), typed.toFloat());
        ExpectChanged(picture);
    }
    {
        SCOPED_TRACE("Delete, Delete all, Close");
        // One press removes the selected trace. The other goes with "Delete all", whose question
        // speaks of traces where the other windows speak of probes.
        Click(form, "SpeedButtonDelete");
        EXPECT_EQ(view.GetVisibleTraceProbesCount(), 1);
        EXPECT_EQ(probes->rowCount(), 1);
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all traces ?|");
        dialogs.shown.clear();
        EXPECT_EQ(view.GetVisibleTraceProbesCount(), 0);
        ExpectChanged(vectors, true);
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::TraceProbe), nullptr);
    }
    ExpectAllWalked(names);
}

// "2D probe", opened from its menu: a rectangle placed on the picture and
// fixed by a double click, its corners typed, its values stored on a grid
// given either way, a long store stopped; the grid fields are kept in the
// settings and the picture's own mouse comes back on closing.
TEST_F(EveryControlToolsTest, EveryControlOfThe2dProbe) {
    OpenLastFrame();
    // Taken before the window opens, for the comparison after closing. `plain` further down is the
    // picture with the window open and no rectangle yet.
    const QImage unopened = Picture();
    Trigger("MenuItemProbe2d");
    QWidget *opened = OpenedToolWindow(ViewerTool::Probe2d);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    auto &form = static_cast<TFormProbe2d &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    // Going through this helper records the field as walked each time it is read or typed into.
    auto edit = [&](const char *name) { return In<QLineEdit>(form, name); };
    auto number = [&](const char *name) { return edit(name)->text().toDouble(); };
    // Clears the field first and then sends single keys, so the window sees the text grow as it
    // would under a user's hands.
    auto type = [&](const char *name, const QString &text) {
        edit(name)->clear();
        QTest::keyClicks(edit(name), text);
    };
    auto *pages = In<QTabWidget>(form, "PageControlInterval");
    // Counts the lines of a stored list; a last line without a line end counts too. A file that
    // does not exist gives 0.
    auto listLines = [this](const std::string &name) {
        std::ifstream file(scratch.Root() + name, std::ios::binary);
        std::string line;
        int n = 0;
        while (std::getline(file, line))
            ++n;
        return n;
    };
    const QImage plain = Picture();
    {
        SCOPED_TRACE("A rectangle placed and fixed on the picture");
        EXPECT_FALSE(form.findChild<QPushButton *>("BitBtnStoreValues")->isEnabled());
        // While open, the window takes over the picture's mouse. It has to give it back on
        // closing, which the last block checks as the return to idle.
        EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::Custom);
        const QPoint at = box->rect().center() + QPoint(80, 40);
        // Moving the pointer already fills in the corner fields, but the rectangle still follows
        // the mouse. The double click fixes it, and after that its corners can be typed and its
        // values stored.
        SendToPicture(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        EXPECT_FALSE(edit("EditX1")->text().isEmpty());
        SendToPicture(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(form.State(), TFormProbe2d::Fixed);
        EXPECT_TRUE(edit("EditX1")->isEnabled());
        ExpectChanged(plain);
    }
    {
        SCOPED_TRACE("Apply XY: a negative X refused, then the rectangle moved to the axis");
        const QString x1 = edit("EditX1")->text();
        // A negative X is refused and 0 is accepted, so the axis itself counts as inside although
        // the message says "positive".
        type("EditX1", "-1");
        Click(form, "BitBtnApplyXY");
        EXPECT_EQ(BoxTexts(), "X value must be positive.|");
        dialogs.shown.clear();
        const QImage before = Picture();
        type("EditX1", "0");
        Click(form, "BitBtnApplyXY");
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        ExpectChanged(before);
        EXPECT_EQ(form.State(), TFormProbe2d::Fixed);
    }
    // Absolute values, because the two corners may lie in either order. Both must be above zero,
    // since the spacings used below are fractions of them.
    const double width = std::abs(number("EditX2") - number("EditX1"));
    const double height = std::abs(number("EditY2") - number("EditY1"));
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    {
        SCOPED_TRACE("Store Values: NX by NY, then Dx by Dy");
        pages->setCurrentIndex(pages->indexOf(form.findChild<QWidget *>("TabSheetNXNY")));
        type("EditNX", "3");
        type("EditNY", "x");
        // One file name is queued for two clicks. The first click stops at the bad NY before any
        // name is asked for, so the name is still there for the second.
        files.fileNames << QString::fromStdString(scratch.Root() + "grid.txt");
        Click(form, "BitBtnStoreValues");
        EXPECT_EQ(BoxTexts(), "Invalid \"NY\" value|");
        dialogs.shown.clear();
        type("EditNY", "2");
        form.findChild<QPushButton *>("BitBtnStoreValues")->click();
        QApplication::processEvents();
        EXPECT_EQ(BoxTexts(), "Values list has been stored.|");
        dialogs.shown.clear();
        // One heading line and a line for each point: 1 + 3 * 2 = 7.
        EXPECT_EQ(listLines("grid.txt"), 1 + 3 * 2);
        pages->setCurrentIndex(pages->indexOf(form.findChild<QWidget *>("TabSheetDxDy")));
        // Spacings of a half and a third: 3 by 4 points.
        type("EditDx", QString::number(width / 2, 'g', 12));
        type("EditDy", QString::number(height / 3, 'g', 12));
        files.fileNames << QString::fromStdString(scratch.Root() + "steps.txt");
        form.findChild<QPushButton *>("BitBtnStoreValues")->click();
        QApplication::processEvents();
        EXPECT_EQ(BoxTexts(), "Values list has been stored.|");
        dialogs.shown.clear();
        // Points sit on both edges: two steps of half the width make 3 columns, three steps of a
        // third of the height make 4 rows, and 1 + 3 * 4 = 13 lines.
        EXPECT_EQ(listLines("steps.txt"), 1 + 3 * 4);
    }
    {
        SCOPED_TRACE("Stop: a long list stopped leaves no file");
        // Every reading of the clock is 5 ms later, so the progress shows.
        platform::ScopedTickSource clock([this] { return now += 5; });
        pages->setCurrentIndex(pages->indexOf(form.findChild<QWidget *>("TabSheetNXNY")));
        // 300 by 300 gives 90000 points, enough for the store to be still running when "Stop" is
        // pressed.
        type("EditNX", "300");
        type("EditNY", "300");
        auto *stop = In<QPushButton>(form, "BitBtnStop");
        EXPECT_FALSE(stop->isVisible());
        // Fires again and again while the store lets events through, until "Stop" has become
        // visible. The flag allows a single click, and checking it afterwards proves that the
        // button was offered at all.
        QTimer user;
        bool seen = false;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!stop->isVisible() || seen)
                return;
            seen = true;
            // Through the window, as the platform delivers a click.
            QTest::mouseClick(stop->window()->windowHandle(), Qt::LeftButton, {},
                              stop->mapTo(stop->window(), stop->rect().center()));
        });
        user.start(0);
        files.fileNames << QString::fromStdString(scratch.Root() + "long.txt");
        form.findChild<QPushButton *>("BitBtnStoreValues")->click();
        user.stop();
        EXPECT_TRUE(seen);
        // A stopped store must not leave a partial list behind, and it reports nothing: no file
        // and no box.
        EXPECT_FALSE(Exists("long.txt"));
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
        // The small numbers are typed back because closing keeps whatever the fields hold, and the
        // next block looks for 3 and 2.
        type("EditNX", "3");
        type("EditNY", "2");
    }
    {
        SCOPED_TRACE("Close: the grid fields kept, the picture's mouse back");
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Probe2d), nullptr);
        EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::Idle);
        ExpectChanged(unopened, true);
        EXPECT_EQ(FieldscopeIni().ReadString("Probe2d", "NX", ""), "3");
        // The spacing is stored as the text that was typed, so it is compared as text with the
        // same 12 digits.
        EXPECT_EQ(FieldscopeIni().ReadString("Probe2d", "DX", ""), QString::number(width / 2, 'g', 12).toStdString());
        Find<QAction>("MenuItemProbe2d")->trigger();
        QWidget *again = OpenedToolWindow(ViewerTool::Probe2d);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->findChild<QLineEdit *>("EditNY")->text().toStdString(), "2");
    }
    ExpectAllWalked(names);
}

// "Radiation Pattern", opened from its menu on the ray-tracing results'
// pattern: the angles 0 and 90 given, one added, refused, chosen and deleted;
// the polar chart, its variables and points; the autohidden list kept.
TEST_F(EveryControlToolsTest, EveryControlOfTheRadiationPattern) {
    window->OpenFileByExt(testing::RtrFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ViewComplete &view = window->View();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    // Steps through the categories until one shows the radiation pattern. The loop also ends when
    // the list runs out, and the assertion after it tells the two cases apart.
    for (int i = 0; i < categories->count() && !view.radiationPattern; ++i)
        categories->setCurrentIndex(i);
    ASSERT_TRUE(view.radiationPattern);
    Trigger("MenuItemRadiationPattern");
    QWidget *opened = OpenedToolWindow(ViewerTool::RadiationPattern);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    auto &form = static_cast<TFormDiagNapr &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    TFrameChart &chart = *In<TFrameChart>(form, "FrameChartDiagNapr");
    auto *list = In<QListWidget>(form, "ListBoxProbes");
    // The list joined into one string, so its content and its order are checked together.
    auto angles = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts.join(" ").toStdString();
    };
    auto sampled = [&chart] { return chart.Points().size(); };
    {
        SCOPED_TRACE("0 and 90 given; another chosen");
        ASSERT_EQ(angles(), "0 90");
        EXPECT_EQ(list->currentRow(), 0);
        ASSERT_TRUE(chart.isVisible());
        const QImage first = ChartPicture(chart);
        const QImage picture = Picture();
        // Choosing another angle must change two drawings: the polar chart and the main picture.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_GT(CountDifferent(ChartPicture(chart), first), 0) << "the chart is the first ray's";
        ExpectChanged(picture);
    }
    {
        SCOPED_TRACE("Add: refused angles, then -30");
        auto *angle = In<QLineEdit>(form, "EditAngle");
        // Three ways to be refused: 361 is out of range, 12.5 is not a whole number, and 90 is
        // already listed and gets its own message. The list must be unchanged after all three.
        for (const auto &[typed, told] : {std::pair{"361", "Invalid angle.|"}, {"12.5", "Invalid angle.|"},
                                          {"90", "Angle '90' already in list.|"}}) {
            angle->setText(typed);
            Click(form, "SpeedButtonAdd");
            EXPECT_EQ(BoxTexts(), told) << typed;
            dialogs.shown.clear();
        }
        EXPECT_EQ(angles(), "0 90");
        angle->setText("-30");
        Click(form, "SpeedButtonAdd");
        // The new angle is put in its place by value, ahead of 0, and becomes the selected row.
        // This is why the current row is 0 although it was added last.
        EXPECT_EQ(angles(), "-30 0 90");
        EXPECT_EQ(list->currentRow(), 0);
    }
    // The variable tabs have a name of their own in this window and are found directly, without
    // the search by page used for the probe windows.
    WalkVariableTabs(form, In<QTabBar>(form, "TabControlVariables"), chart);
    WalkChart(chart, sampled);
    WalkAutohide(form, chart, [&form](QPoint at) { form.Autohide().Tick(at); });
    {
        SCOPED_TRACE("Delete, Delete all");
        // Row 0 is the added -30, so deleting it must leave the two given angles as they were.
        list->setCurrentRow(0);
        Click(form, "SpeedButtonDelete");
        EXPECT_EQ(angles(), "0 90");
        dialogs.answer = MrYes;
        Click(form, "SpeedButtonDeleteAll");
        EXPECT_EQ(BoxTexts(), "Delete all diagrams ?|");
        dialogs.shown.clear();
        EXPECT_EQ(view.GetDiagramProbesCount(), 0);
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(chart.isVisible());
    }
    {
        SCOPED_TRACE("Close: the autohide kept");
        Click(form, "BitBtnClose");
        QApplication::processEvents();
        EXPECT_EQ(OpenedToolWindow(ViewerTool::RadiationPattern), nullptr);
        EXPECT_TRUE(FieldscopeIni().ReadBool("Directional Diagram", "HideBottom", false));
    }
    ExpectAllWalked(names);
}

// "Materials", opened by its button: a material's colour changed and the
// change cancelled, the material marked, chosen by Shift+click.
TEST_F(EveryControlToolsTest, EveryControlOfMaterials) {
    OpenLastFrame();
    ViewComplete &view = window->View();
    QTest::mouseClick(Find<QToolButton>("SpeedButtonMatColors"), Qt::LeftButton);
    QApplication::processEvents();
    QWidget *opened = OpenedToolWindow(ViewerTool::MaterialColors);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    auto *list = In<QListWidget>(form, "ListBoxMaterials");
    ASSERT_GT(list->count(), 1);
    // The picture with the original colours and no mark. Cancelling the colour and taking off the
    // mark both have to lead back to it.
    const QImage materials = Picture();
    {
        SCOPED_TRACE("A colour picked, Cancel");
        list->setCurrentRow(1);
        auto *colors = In<TFrameColor>(form, "FrameColorMaterials");
        // There is nothing to cancel until a colour has been changed, so the button is disabled at
        // first and again after cancelling.
        EXPECT_FALSE(In<QPushButton>(form, "BitBtnCancelEdit")->isEnabled());
        QTest::mouseClick(colors, Qt::LeftButton, {}, colors->GetRectByNo(colors->SelectedCell() == 5 ? 6 : 5).center());
        ExpectChanged(materials);
        Click(form, "BitBtnCancelEdit");
        ExpectChanged(materials, true);
        EXPECT_FALSE(form.findChild<QPushButton *>("BitBtnCancelEdit")->isEnabled());
    }
    {
        SCOPED_TRACE("Mark selected, a material chosen by Shift+click");
        Click(form, "CheckBoxMarkSelected");
        // The marked material is the row in the list, counted from 0, and here it is the row
        // selected in the step before.
        EXPECT_EQ(view.markedMaterial, 1);
        ExpectChanged(materials);
        const QImage marked = Picture();
        // Looks for a cell of some material other than the marked one. The name is compared, so
        // the test does not depend on which material the cell holds; afterwards the list and the
        // view merely have to agree on a row that is not 1.
        const QPoint other = PixelOfCell([&view](std::int32_t cell) {
            return view.GetCellMaterialName(cell) != view.materialList[1].name;
        });
        ASSERT_GE(other.x(), 0);
        ClickPicture(other, Qt::ShiftModifier);
        EXPECT_NE(list->currentRow(), 1);
        EXPECT_EQ(view.markedMaterial, list->currentRow());
        ExpectChanged(marked);
        form.findChild<QCheckBox *>("CheckBoxMarkSelected")->click();
        // -1 means that no material is marked. The list keeps its selection, yet the picture must
        // be the unmarked one.
        EXPECT_EQ(view.markedMaterial, -1);
        ExpectChanged(materials, true);
    }
    Click(form, "BitBtnClose");
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::MaterialColors), nullptr);
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonMatColors")->isChecked());
    // Three named buttons, all walked above.
    EXPECT_EQ(names, (std::set<std::string>{"BitBtnCancelEdit", "BitBtnClose", "CheckBoxMarkSelected"}));
}

// "Contrast", opened from its menu: the flood's and the grid's contrast,
// each drawn once the bar has rested.
TEST_F(EveryControlToolsTest, EveryControlOfContrast) {
    OpenLastFrame();
    // The grid is switched on first, because its contrast could not be seen in the picture
    // otherwise.
    QTest::mouseClick(Find<QToolButton>("SpeedButtonGridLeft"), Qt::LeftButton);
    Trigger("MenuItemContrast");
    QWidget *opened = OpenedToolWindow(ViewerTool::Contrast);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    auto &form = static_cast<TFormColorsInt &>(*opened);
    const std::set<std::string> names = NamedControls(form);
    walked.clear();
    for (const char *name : {"TrackBarSpectr", "TrackBarGrid"}) {
        SCOPED_TRACE(name);
        auto *bar = In<QSlider>(form, name);
        ASSERT_TRUE(bar->isVisible());
        const QImage before = Picture();
        // Jumps to the other side of 100, so the bar changes whatever it held before and its
        // countdown starts.
        bar->setValue(bar->value() > 100 ? 40 : 200);
        // Drawn on the countdown's sixth step after the last move.
        EXPECT_TRUE(form.CountdownRunning());
        // Steps the countdown by hand until it stops, with 10 as a limit, and then looks for the
        // change. The next bar starts after the first has been drawn, so the two contrasts are
        // judged one at a time.
        for (int i = 0; i < 10 && form.CountdownRunning(); ++i)
            form.TimerRepaintTick();
        ExpectChanged(before);
    }
    Click(form, "BitBtnCLose");
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Contrast), nullptr);
    EXPECT_TRUE(FieldscopeIni().SectionExists("Contrast"));
    // The two bars and Close, all walked above.
    EXPECT_EQ(names, (std::set<std::string>{"BitBtnCLose", "TrackBarGrid", "TrackBarSpectr"}));
}

}  // namespace
}  // namespace viewer
