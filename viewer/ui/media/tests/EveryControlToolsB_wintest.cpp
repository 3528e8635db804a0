// Every control of the integral characteristics window and of the recording
// panel with its options, opened from fieldscope's main window as a user
// opens them: each changes what it names.
#include "viewer/ui/media/FormAutoMove.h"
#include "viewer/ui/media/FormAviSpeed.h"
#include "viewer/ui/media/MainRecorder.h"
#include "viewer/media/tests/AviProbe.h"
#include "viewer/ui/media/tests/EveryControlFixture.h"

#include <QFileDialog>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <qcustomplot.h>

#include <fstream>
#include <sstream>

namespace viewer {
namespace {

// Reads in binary mode, so the CR LF ends of the saved table reach the comparison unchanged. A
// file that can't be opened gives an empty string, which then differs from the expected table.
std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The pixels where two pictures differ; empty when they do not.
QRect Difference(const QImage &a, const QImage &b) {
    // Starts as a null rectangle and grows by union, so the result is the bounding box of the
    // differing pixels and may hold equal ones too. Pixels (2,3) and (5,4) give a box at (2,3), 4
    // wide and 2 high. Only the part common to both sizes is compared, so a null picture gives an
    // empty result.
    QRect differs;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    return differs;
}

// Two frames whose triangles differ three times in size: shown alone each
// fills the picture; at the first frame's scale the second overflows.
std::string FramesOfTwoSizes() {
    // The searched text starts and ends with a line break, so it matches the two whole point lines
    // and not the tail of another number. If the record stopped holding them, find would return
    // npos and replace would throw, rather than leave two frames of equal size.
    std::string larger = testing::SmallRecord("f2");
    const std::string points = "\r\n1 0\r\n0 1\r\n";
    larger.replace(larger.find(points), points.size(), "\r\n3 0\r\n0 3\r\n");
    return testing::SmallRecord("f1") + larger;
}

// "Integral", opened from its menu on a series of three results files: each
// chart tab draws its quantities, and the table goes to the clipboard and to a
// file through the save dialog.
TEST_F(EveryControlTest, EveryControlOfIntegral) {
    // The index in this list is the column number used throughout the test: the second index of
    // `values`, the `first` and `second` of the chart tabs, and the order of the table's columns.
    // Column 0 is also the key of the curves' points.
    const char *const quantities[] = {"J", "U", "OutputPower", "Eff", "WPEff", "Tmax", "Tav", "jmax", "jav", "R"};
    const double values[3][10] = {{10, 2.5, 4, 0.3, 0.16, 310, 305, 12, 8, 22},
                                  {20, 2.7, 7, 0.28, 0.13, 325, 315, 25, 16, 12},
                                  {30, 2.8, 9, 0.25, 0.11, 345, 330, 40, 24, 9}};
    // Each file is named after its own current: k = 0 writes led(10).cgs with J = 10, k = 2 writes
    // led(30).cgs with J = 30.
    for (int k = 0; k < 3; ++k) {
        std::ostringstream integral;
        integral << "#INTEGRAL\r\n";
        for (int q = 0; q < 10; ++q)
            integral << quantities[q] << " = " << values[k][q] << "\r\n";
        integral << "#END\r\n";
        WriteFile("led(" + std::to_string(10 * (k + 1)) + ").cgs", testing::SmallRecord("f") + integral.str());
    }
    window->OpenFileByExt(scratch.Root() + "led(10).cgs");
    // Queued before the menu action is triggered, because the action's modal dialog holds up the
    // call until it closes; the timer fires inside the dialog's own event loop. A failed ASSERT in
    // the lambda leaves only the lambda.
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    });
    Find<QAction>("MenuItemLoadActiveRegions")->trigger();
    ASSERT_EQ(window->View().frames.size(), 3u) << BoxTexts();
    Trigger("MenuItemIntegral");
    QWidget *opened = OpenedToolWindow(ViewerTool::Integral);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isVisible());
    QWidget &form = *opened;
    EXPECT_EQ(form.windowTitle().toStdString(), "Integral characteristics");
    const std::set<std::string> names = NamedControls(form);
    // Emptied once the names are taken, so that what was used to open the window does not count in
    // the check of `names` at the end.
    walked.clear();
    auto *pages = In<QTabWidget>(form, "PageControlMain");
    auto *tabs = In<QTabBar>(form, "TabControlChart");
    auto *chart = form.findChild<QCustomPlot *>("Chart1");
    ASSERT_TRUE(pages != nullptr && tabs != nullptr && chart != nullptr);
    // The chart page has to be the current one here: the copy button is shared by both pages and
    // copies what the current page shows.
    ASSERT_EQ(pages->currentIndex(), 0);
    // Pending events run first, so that a queued layout or repaint is in the grab. The fixed
    // format makes successive pictures comparable pixel by pixel.
    auto shown = [chart] {
        QApplication::processEvents();
        return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    {
        SCOPED_TRACE("The chart's tabs");
        struct Tab {
            const char *leftTitle;
            int first, second;  // the quantities of the two curves; -1 computed
            bool rightAxis;
        };
        // Indexed by tab number. The first tab pairs U with OutputPower, which have different
        // units, hence the second axis. In the last tab the second curve has no column in
        // `values`, so its values are only checked to lie within its axis.
        const Tab charts[] = {{"Forward Voltage, V", 1, 2, true},
                              {"Efficiency", 3, 4, false},
                              {"Current Density, A/cm^2", 7, 8, false},
                              {"Temperature, K", 5, 6, false},
                              {"Differential Resistance, Ohm", 9, -1, false}};
        ASSERT_EQ(tabs->count(), 5);
        QImage before = shown();
        // The first tab last, so that it too is chosen by a click.
        for (int tab : {1, 2, 3, 4, 0}) {
            SCOPED_TRACE(tabs->tabText(tab).toStdString());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            ASSERT_EQ(tabs->currentIndex(), tab);
            const QImage now = shown();
            EXPECT_GT(CountDifferent(now, before), 0);
            // Each picture is compared with that of the tab clicked just before, so the pairs are
            // 0-1, 1-2, 2-3, 3-4 and 4-0.
            before = now;
            const Tab &c = charts[tab];
            EXPECT_EQ(chart->yAxis->label().toStdString(), c.leftTitle);
            EXPECT_EQ(chart->yAxis2->visible(), c.rightAxis);
            QCPGraph *curves[] = {chart->graph(0), chart->graph(1)};
            for (int s = 0; s < 2; ++s) {
                const int q = s == 0 ? c.first : c.second;
                // Asserted before the points are read, since at(k) gives no valid point beyond the
                // end of the data.
                ASSERT_EQ(curves[s]->data()->size(), 3) << s;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_DOUBLE_EQ(curves[s]->data()->at(k)->key, values[k][0]);
                    // With -1 the lookup in `values` would read outside its row.
                    if (q >= 0) {
                        EXPECT_DOUBLE_EQ(curves[s]->data()->at(k)->value, values[k][q]) << s << " " << k;
                    }
                }
            }
            // Every point inside the axes.
            for (QCPGraph *curve : curves)
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(curve->valueAxis()->range().contains(curve->data()->at(k)->value)) << k;
        }
    }
    {
        SCOPED_TRACE("Copy to clipboard: the chart, white behind it");
        Click(form, "BitBtnPointsToClipboard");
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_FALSE(copied.isNull());
        EXPECT_EQ(copied.size(), chart->size());
        EXPECT_EQ(QColor(copied.pixel(1, 1)), QColor(Qt::white));
        // Counts pure red only; pixels blended with the white at a line's edge are not counted, so
        // the limit is kept low.
        int red = 0;
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x)
                red += QColor(copied.pixel(x, y)) == QColor(Qt::red) ? 1 : 0;
        EXPECT_GT(red, 20) << "the first curve is not in the copy";
        EXPECT_EQ(BoxTexts(), "Chart has been copied to clipboard.|");
        EXPECT_EQ(dialogs.shown.back().caption, "Integral");
        // The message list is emptied after each step because the next one compares the whole of
        // it with a single message.
        dialogs.shown.clear();
    }
    std::string table;
    {
        SCOPED_TRACE("The table page, Copy to clipboard");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        ASSERT_EQ(pages->currentIndex(), 1);
        EXPECT_TRUE(form.findChild<QTableWidget *>("StringGridTable")->isVisible());
        // The same button as on the chart page; with the table page current it must put text on
        // the clipboard, not a picture.
        Click(form, "BitBtnPointsToClipboard");
        table = QGuiApplication::clipboard()->text().toStdString();
        EXPECT_EQ(BoxTexts(), "Table has been copied to clipboard.|");
        dialogs.shown.clear();
        // Eleven titles, the last two alike, against ten columns in `values`. The rows are
        // therefore compared only over their first ten columns.
        const std::string headers = "Current, mA\tBias, V\tOutput Power, mW\tExt. Eff.\tWall-Plug Eff.\t"
                                    "T max, K\tT av, K\tj max, A/cm^2\tj av, A/cm^2\tDiff. Res., Ohm\t"
                                    "Diff. Res., Ohm\r\n";
        ASSERT_EQ(table.substr(0, headers.size()), headers);
        std::istringstream rows(table.substr(headers.size()));
        std::string row;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(std::getline(rows, row, '\n')) << table;
            std::ostringstream expected;
            for (int q = 0; q < 10; ++q)
                expected << values[k][q] << '\t';
            // For k = 0 the row must begin with 10, 2.5, 4 and so on up to 22, each followed by a
            // tab. The closing tab matters: without it a last value of 220 would pass for 22. The
            // CR that getline leaves at the end of the row lies beyond the compared part.
            EXPECT_EQ(row.substr(0, expected.str().size()), expected.str()) << k;
        }
        // The text must end with the third row's line break: one more character would be read as a
        // fourth row.
        EXPECT_FALSE(std::getline(rows, row)) << row;
    }
    {
        SCOPED_TRACE("Save to file, named without its extension in the save dialog");
        // Takes the fixture's scripted dialogs out, so that a real QFileDialog opens. The call
        // returns the service that was set before, which has to be put back once the click is
        // over, as the later steps depend on it.
        CommonDialogService *scripted = SetCommonDialogService(nullptr);
        const QString typed = QString::fromStdString(scratch.Root() + "integral");
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            asked = true;
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        Click(form, "BitBtnPointsSaveToFile");
        SetCommonDialogService(scripted);
        EXPECT_TRUE(asked);
        // The extension was not typed, so finding the file under this name shows that it was
        // added. The content must equal the clipboard text byte for byte.
        EXPECT_EQ(Contents(scratch.Root() + "integral.txt"), table);
        EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    }
    Click(form, "BitBtnClose");
    QApplication::processEvents();
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Integral), nullptr);
    ExpectAllWalked(names);
}

// The recording panel, opened by "Animation" > "Record" on the heat results: an
// area chosen on the picture, every choice of the options recorded and read
// back, and the panel closed.
class RecordingPanelWalk : public EveryControlTest {
  protected:
    void SetUp() override {
        // The options are shared by all recorder panels and outlive them, so they are reset on
        // both sides of a test: here against what earlier code left, and in TearDown so that
        // nothing passes to the next test.
        EveryControlTest::SetUp();
        TRecorderPanel::Options() = AviOptions{};
    }
    void TearDown() override {
        TRecorderPanel::Options() = AviOptions{};
        EveryControlTest::TearDown();
    }
    QWidget *OpenPanel() {
        Find<QAction>("MenuItemRecordAnimation")->trigger();
        QApplication::processEvents();
        QWidget *panel = OpenedToolWindow(ViewerTool::Recorder);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The result may be null and callers must check it.
        EXPECT_TRUE(panel != nullptr && panel->isVisible());
        return panel;
    }
    // "Select area" pressed, then a double click on the picture fixes an area
    // of w x h pixels whose bottom right corner is at `corner`.
    void FixArea(QWidget &panel, QPoint corner, int w, int h) {
        // The button is a toggle: pressed while an area is already being selected, it would end
        // the selection. The next line makes sure that the press switched the mode on.
        Click(panel, "SpeedButtonSelAniRect");
        EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::AnimationArea);
        // The size is written straight into the tool instead of being dragged out with the mouse.
        // It is set after the button has started the mode and before the click that uses it.
        window->Tools().area.width = w;
        window->Tools().area.height = h;
        user.Click(corner);
        // A double click reaches a widget as press, release, double click, release; the first two
        // come from the single click above.
        user.Send(QEvent::MouseButtonDblClick, corner, Qt::LeftButton, Qt::LeftButton);
        user.Send(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(static_cast<TRecorderPanel &>(panel).State(), 'F');
    }
    // "Options" opens its window; `edit` acts on it while it is shown.
    void EditOptions(QWidget &panel, const std::function<void(QWidget &)> &edit) {
        bool seen = false;
        // Set before the button is clicked, because the options window is modal and the click
        // returns only when it has closed. That is also why the lambda may hold `edit` and `seen`
        // by reference.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != "FormAviSpeed") {
                // Not an ASSERT: whatever dialog is open must still be rejected, or its event loop
                // would never end and the test would hang.
                ADD_FAILURE() << "no options window";
                if (dialog != nullptr)
                    dialog->reject();
                return;
            }
            seen = true;
            EXPECT_EQ(dialog->windowTitle().toStdString(), "AVI file options");
            edit(*dialog);
            // A step that failed before OK or Close leaves the test running.
            if (dialog->isVisible())
                dialog->reject();
        });
        Click(panel, "SpeedButtonAviParam");
        EXPECT_TRUE(seen);
    }
    // "Start record" into `name` (the extension is added), completed.
    std::string Record(QWidget &panel, const std::string &name) {
        // Cleared so that the message compared below belongs to this recording alone.
        dialogs.shown.clear();
        // The name is captured by copy because the procedure stays set after this method has
        // returned.
        SetSaveNameProc([this, name](QWidget *, const QString &title, const QString &, const QString &) {
            EXPECT_EQ(title.toStdString(), "Save animation file");
            return QString::fromStdString(scratch.Root() + name);
        });
        Click(panel, "SpeedButtonStartRecord");
        EXPECT_EQ(BoxTexts(), "Recording completed.|");
        return scratch.Root() + name + ".avi";
    }
};

// The sections build on one another. The area fixed first serves all eight recordings, the options
// of the eighth are what Close must leave alone, and they still hold when the panel is opened
// again for the two sizes.
TEST_F(RecordingPanelWalk, EveryControlOfTheRecordingPanelAndItsOptions) {
    window->OpenFileByExt(NstFile);
    ASSERT_EQ(window->View().frames.size(), 6u) << BoxTexts();
    QWidget *opened = OpenPanel();
    ASSERT_NE(opened, nullptr);
    auto &panel = static_cast<TRecorderPanel &>(*opened);
    // The state is 2 while the panel is open; the closing section expects 1.
    EXPECT_EQ(window->InspectState(), 2);
    const std::set<std::string> names = NamedControls(panel);
    walked.clear();
    // Filled when the options window first opens and checked only at the very end, because its
    // controls are used up over several sections: Close and the scale box come last.
    std::set<std::string> optionNames;
    const QImage plain = Picture();
    {
        SCOPED_TRACE("Select area: pressed and raised, then an area fixed on the picture");
        Click(panel, "SpeedButtonSelAniRect");
        EXPECT_EQ(panel.State(), 'S');
        EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::AnimationArea);
        Click(panel, "SpeedButtonSelAniRect");
        EXPECT_EQ(panel.State(), 'N');
        EXPECT_EQ(window->Tools().Current(), MouseTools::Mode::Idle);
        EXPECT_FALSE(panel.findChild<QToolButton *>("SpeedButtonStartRecord")->isEnabled());
        const QPoint centre = box->rect().center();
        // The corner is the area's last pixel, so 161 by 121 pixels reach from 80 left and 60
        // above the centre to 80 right and 60 below it.
        FixArea(panel, centre + QPoint(80, 60), 161, 121);
        EXPECT_EQ(panel.Area().size(), QSize(161, 121));
        // The area stays marked, and the picture does not pan away under it.
        ExpectChanged(plain);
        EXPECT_FALSE(window->View().panAllowed);
        EXPECT_TRUE(panel.findChild<QToolButton *>("SpeedButtonStartRecord")->isEnabled());
    }
    {
        SCOPED_TRACE("Options: each delay, compression and frame-name corner, the font; recorded and read back");
        struct Case {
            int compression, corner;
            bool bigFont;
            const char *codec, *rate;
        };
        // One recording per delay; the corners on uncompressed frames, compared with the first.
        const Case cases[] = {{0, 0, false, "rawvideo", "10/1"}, {0, 1, false, "rawvideo", "8/1"},
                              {0, 2, false, "rawvideo", "5/1"},  {0, 3, false, "rawvideo", "4/1"},
                              {0, 4, false, "rawvideo", "20/7"}, {1, 0, false, "msvideo1", "2/1"},
                              {2, 0, false, "cinepak", "4/3"},   {0, 1, true, "rawvideo", "1/1"}};
        // The index is the number of the delay's radio button, and the expected rate is the
        // delay's inverse as a fraction: 0.125 s gives 8/1, 0.35 s gives 20/7, 0.75 s gives 4/3.
        const double delays[] = {0.1, 0.125, 0.2, 0.25, 0.35, 0.5, 0.75, 1.0};
        // Case 0 fills the unnamed picture and case 1 the small name's box; the later cases are
        // measured against them, so these two must stay in front.
        QImage unnamed;
        QRect smallName;
        for (int i = 0; i < 8; ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(i);
            EditOptions(panel, [&](QWidget &options) {
                if (i == 0)
                    optionNames = NamedControls(options);
                Click(options, ("RadioGroupDelay_" + std::to_string(i)).c_str());
                Click(options, ("RadioGroupCompress_" + std::to_string(c.compression)).c_str());
                Click(options, ("RadioGroupFrameName_" + std::to_string(c.corner)).c_str());
                if (c.bigFont) {
                    // A second modal loop inside that of the options window, so this timer too has
                    // to be queued before the click that opens the font dialog.
                    QTimer::singleShot(0, [] {
                        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
                        ASSERT_NE(dialog, nullptr);
                        dialog->setCurrentFont(QFont("Monospace", 30));
                        dialog->accept();
                    });
                    Click(options, "BitBtnFrameNameFont");
                }
                Click(options, "BitBtnOk");
            });
            const AviOptions &stored = TRecorderPanel::Options();
            EXPECT_DOUBLE_EQ(stored.delay, delays[i]);
            EXPECT_EQ(stored.compression, c.compression);
            EXPECT_EQ(stored.frameNamePosition, c.corner);
            const std::string file = Record(panel, "walk" + std::to_string(i));
            const auto probe = testing::Probe(file);
            // count() is asked first because at() would throw on a missing key; an absent entry
            // shows up as an empty string in the failure instead.
            EXPECT_EQ(probe.count("codec_name") ? probe.at("codec_name") : "", c.codec);
            EXPECT_EQ(probe.count("r_frame_rate") ? probe.at("r_frame_rate") : "", c.rate);
            EXPECT_EQ(probe.count("nb_read_frames") ? probe.at("nb_read_frames") : "", "6");
            // The compressed formats are lossy, so their pixels cannot be compared exactly.
            if (c.compression != 0)
                continue;
            const QImage first = testing::DecodedFrame(file, 0);
            // The recorded frame is two pixels smaller each way than the area of 161 by 121.
            ASSERT_EQ(first.size(), QSize(159, 119));
            if (c.corner == 0) {
                unnamed = first;
                continue;
            }
            // The name stands in its corner, black on white.
            const QRect name = Difference(first, unnamed);
            ASSERT_FALSE(name.isEmpty());
            if (c.bigFont) {
                // Taller, and too wide for the area: cut at its right edge.
                EXPECT_EQ(name.topLeft().x(), 0);
                EXPECT_EQ(name.bottom(), first.height() - 1);
                // The small name was taken in the same corner, so the font accounts for the
                // difference in height.
                EXPECT_GT(name.height(), smallName.height() + 10);
                continue;
            }
            // The corners are 1 bottom left, 2 bottom right, 3 top left and 4 top right. Each
            // check works both ways: for corner 2 the name must touch the right and bottom edges,
            // and must not touch the left or the top.
            EXPECT_EQ(name.left() == 0, c.corner == 1 || c.corner == 3) << name.left();
            EXPECT_EQ(name.right() == first.width() - 1, c.corner == 2 || c.corner == 4) << name.right();
            EXPECT_EQ(name.top() == 0, c.corner == 3 || c.corner == 4) << name.top();
            EXPECT_EQ(name.bottom() == first.height() - 1, c.corner == 1 || c.corner == 2) << name.bottom();
            if (c.corner == 1)
                smallName = name;
        }
    }
    {
        SCOPED_TRACE("Options: Close keeps the options as they were");
        EditOptions(panel, [this](QWidget &options) {
            // Each choice differs from what the eighth case stored (1.0 s, no compression, corner
            // 1), so one that leaked through Close would show below.
            Click(options, "RadioGroupDelay_0");
            Click(options, "RadioGroupCompress_2");
            Click(options, "RadioGroupFrameName_0");
            Click(options, "BitBtnClose");
        });
        EXPECT_DOUBLE_EQ(TRecorderPanel::Options().delay, 1.0);
        EXPECT_EQ(TRecorderPanel::Options().compression, 0);
        EXPECT_EQ(TRecorderPanel::Options().frameNamePosition, 1);
    }
    {
        SCOPED_TRACE("Close recording: the panel and the area's mark go");
        Click(panel, "SpeedButtonCloseAni");
        // processEvents() alone leaves deferred deletions pending; sending them here destroys a
        // window that was closed through deleteLater().
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window->InspectState(), 1);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::Recorder), nullptr);
        EXPECT_TRUE(window->View().panAllowed);
        // The picture takes the panel's room back, without the mark.
        auto *mark = box->findChild<QWidget *>("AnimationAreaMark");
        EXPECT_TRUE(mark == nullptr || !mark->isVisible());
    }
    {
        SCOPED_TRACE("Options: Scale by Curr.Frame, on two frames of different sizes");
        window->OpenFileByExt(WriteFile("sizes.cgs", FramesOfTwoSizes()));
        ASSERT_EQ(window->View().frames.size(), 2u) << BoxTexts();
        ASSERT_TRUE(window->View().framesDiffer);
        QWidget *again = OpenPanel();
        ASSERT_NE(again, nullptr);
        FixArea(*again, box->rect().center() + QPoint(80, 60), 161, 121);
        // Both recordings use the uncompressed format left by the eighth case, which is what
        // allows their frames to be compared pixel by pixel.
        const std::string own = Record(*again, "own");
        EditOptions(*again, [this](QWidget &options) {
            Click(options, "CheckBoxScaleByCurrent");
            Click(options, "BitBtnOk");
        });
        EXPECT_TRUE(TRecorderPanel::Options().scaleByCurrentFrame);
        const std::string kept = Record(*again, "kept");
        const QImage ownFirst = testing::DecodedFrame(own, 0), keptFirst = testing::DecodedFrame(kept, 0);
        ASSERT_FALSE(ownFirst.isNull());
        // The first frame sets the scale, so the option changes nothing on it; only the second,
        // three times larger, may look different.
        EXPECT_EQ(CountDifferent(ownFirst, keptFirst), 0);
        EXPECT_GT(CountDifferent(testing::DecodedFrame(own, 1), testing::DecodedFrame(kept, 1)), 100);
    }
    ExpectAllWalked(names);
    ExpectAllWalked(optionNames);
}

// "Play", opened by its button under the frames list on the heat results: the
// frames it shows by each choice, the name written on them, the delay, pause
// and stop, and the choices kept in "AutoMove" for the next opening.
TEST_F(EveryControlTest, EveryControlOfThePlayer) {
    window->OpenFileByExt(NstFile);
    ASSERT_EQ(window->View().frames.size(), 6u) << BoxTexts();
    ViewComplete &view = window->View();
    // Row 2 makes the start from the current frame differ from the start from the first.
    window->ShowListFrame(2, true);
    Press("SpeedButtonAutoMove");
    auto *player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->windowTitle().toStdString(), "Play");
    const std::set<std::string> names = NamedControls(*player);
    walked.clear();
    auto *delay = In<QSlider>(*player, "TrackBarDelay");
    auto *speed = player->findChild<QGroupBox *>("GroupBoxSpeed");
    delay->setValue(0);
    EXPECT_EQ(speed->title().toStdString(), "Delay: 0.0 s");
    // Play pressed; the test gives the beats, 150 ms apart. The rows shown, the first included.
    auto start = [&] {
        // The player's own timer never beats: a slow click would let it.
        auto *timer = player->findChild<QTimer *>("TimerPlay");
        // Blocks the timer's signal for the length of the click. The timer is stopped before the
        // blocker goes out of scope, so from then on the player moves only by the calls of Tick()
        // in `beats`.
        const QSignalBlocker held(timer);
        Click(*player, "SpeedButtonPlay");
        timer->stop();
        EXPECT_TRUE(player->IsPlaying());
    };
    auto beats = [&](int n, std::vector<int> &shown) {
        // `shown` must already hold the starting row, since its last entry is read. A row is added
        // only when it changes, and the beats end early once the play is over.
        for (int beat = 0; beat < n && player->IsPlaying(); ++beat) {
            now += 150;
            player->Tick();
            if (shown.back() != window->ListFrame())
                shown.push_back(window->ListFrame());
        }
    };
    auto playAll = [&] {
        start();
        std::vector<int> shown{window->ListFrame()};
        // Thirty beats are 4.5 s on the test's clock, far more than six frames need without a
        // delay, so the player must have stopped by itself. A jump back at the end would appear as
        // an extra row.
        beats(30, shown);
        EXPECT_FALSE(player->IsPlaying());
        return shown;
    };
    {
        SCOPED_TRACE("Frame to Start From: Current, First; Frames to Play: All, Selected");
        Click(*player, "RadioGroupFrames_0");
        Click(*player, "RadioGroupStart_1");
        // Has to come before the start from the first frame, as it relies on row 2 still being
        // shown; afterwards the list stands at row 5.
        EXPECT_EQ(playAll(), (std::vector<int>{2, 3, 4, 5}));
        Click(*player, "RadioGroupStart_0");
        EXPECT_EQ(playAll(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // Takes frames 0 and 3 out of the selection, so that both the start and a step in the
        // middle have to skip one.
        view.frames[0].flag = 0;
        view.frames[3].flag = 0;
        Click(*player, "RadioGroupFrames_1");
        EXPECT_EQ(playAll(), (std::vector<int>{1, 2, 4, 5}));
        // Back to all frames: the two flags stay cleared, and the later sections start from frame
        // 0. The closing section also expects this choice in the settings.
        Click(*player, "RadioGroupFrames_0");
    }
    {
        SCOPED_TRACE("Display Frame Name, its font: written on the frames while they play");
        // The picture without a name is taken on the frame where the play starts, so that the two
        // pictures differ by the name alone.
        window->ShowListFrame(0, true);
        const QImage unnamed = Picture();
        auto *corner = In<QComboBox>(*player, "ComboBoxDisplayFrameName");
        corner->setCurrentIndex(4);
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont("Monospace", 26));
            dialog->accept();
        });
        Click(*player, "SpeedButtonFrNamesFont");
        start();
        ASSERT_EQ(window->ListFrame(), 0);
        EXPECT_EQ(view.frameNameCorner, 4);
        EXPECT_NE(view.frameNameFont.find("26"), std::string::npos) << view.frameNameFont;
        // The name stands at the top right of the picture.
        const QRect name = Difference(Picture(), unnamed);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(name.top(), 0);
        EXPECT_GT(name.left(), box->width() / 2);
        EXPECT_GE(name.right(), box->width() - 2);
        std::vector<int> shown{0};
        beats(30, shown);
        EXPECT_EQ(view.frameNameCorner, 0) << "the name stays after the play";
    }
    {
        SCOPED_TRACE("Delay, Pause, Stop play");
        // The slider counts tenths of a second. At 0.3 s the first beat, at 150 ms, comes too
        // early, and the second, at 300 ms, makes the step.
        delay->setValue(3);
        EXPECT_EQ(speed->title().toStdString(), "Delay: 0.3 s");
        window->ShowListFrame(0, true);
        start();
        std::vector<int> shown{window->ListFrame()};
        beats(1, shown);
        EXPECT_EQ(shown.size(), 1u) << "a step before its delay";
        beats(1, shown);
        EXPECT_EQ(shown.size(), 2u);
        Click(*player, "SpeedButtonPause");
        // Six beats are 900 ms, enough for three steps if the pause did not hold. A paused player
        // still counts as playing.
        beats(6, shown);
        EXPECT_EQ(shown.size(), 2u) << "a step while paused";
        EXPECT_TRUE(player->IsPlaying());
        Click(*player, "SpeedButtonPause");
        beats(2, shown);
        EXPECT_EQ(shown.size(), 3u);
        Click(*player, "SpeedButtonStop");
        beats(6, shown);
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(shown.size(), 3u);
    }
    {
        SCOPED_TRACE("Scale by Current Frame, on two frames of different sizes");
        delay->setValue(0);
        // Other results close the player; it opens again as it was left.
        window->OpenFileByExt(WriteFile("sizes.cgs", FramesOfTwoSizes()));
        ASSERT_TRUE(view.framesDiffer);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
        Press("SpeedButtonAutoMove");
        // The earlier window is destroyed, and `delay` and `speed` pointed into it; from here on
        // the controls are looked up in the new one.
        player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->findChild<QComboBox *>("ComboBoxDisplayFrameName")->currentIndex(), 4);
        EXPECT_EQ(player->findChild<QSlider *>("TrackBarDelay")->value(), 0);
        for (bool kept : {false, true}) {
            if (kept)
                Click(*player, "CheckBoxScaleCurrent");
            window->ShowListFrame(0, true);
            Ticks(3);
            const float first = view.scale;
            start();
            std::vector<int> shown{window->ListFrame()};
            beats(1, shown);
            ASSERT_EQ(window->ListFrame(), 1);
            Ticks(3);
            // An exact comparison of floats is meant: a kept scale is the very same value, while
            // without the option the larger second frame must get another.
            EXPECT_EQ(view.scale == first, kept) << first << " " << view.scale;
            // Lets the play run out, so that the next pass starts from a player at rest.
            beats(10, shown);
        }
    }
    {
        SCOPED_TRACE("Close: the choices are kept for the next opening");
        Click(*player, "SpeedButtonClose");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
        EXPECT_FALSE(Find<QToolButton>("SpeedButtonAutoMove")->isChecked());
        platform::IniFile &ini = FieldscopeIni();
        // The fallback given to each read differs from the expected value, so a key that was never
        // written fails the check instead of passing by its default.
        EXPECT_EQ(ini.ReadInteger("AutoMove", "Delay", -1), 0);
        EXPECT_TRUE(ini.ReadBool("AutoMove", "AllFrames", false));
        EXPECT_TRUE(ini.ReadBool("AutoMove", "StartFirst", false));
        EXPECT_EQ(ini.ReadInteger("AutoMove", "DisplayFrameName", 0), 4);
        EXPECT_TRUE(ini.ReadBool("AutoMove", "ScaleCurrent", false));
        EXPECT_NE(ini.ReadString("AutoMove", "DisplayFrameFont", "").find("26"), std::string::npos);
        Find<QToolButton>("SpeedButtonAutoMove")->click();
        QWidget *again = OpenedToolWindow(ViewerTool::FramePlayer);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->findChild<QComboBox *>("ComboBoxDisplayFrameName")->currentIndex(), 4);
        EXPECT_TRUE(again->findChild<QCheckBox *>("CheckBoxScaleCurrent")->isChecked());
        again->close();
    }
    ExpectAllWalked(names);
}

}  // namespace
}  // namespace viewer
