// The frame player, the recorder and the picture commands reached from the
// real main window on the example lamp's heat results (offscreen).
#include "platform/testing/FileSizeLimit.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/media/FormAutoMove.h"
#include "viewer/ui/media/MainAnimation.h"
#include "viewer/ui/media/MainRecorder.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/media/SaveNameAsk.h"
#include "viewer/media/tests/AviProbe.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";

using testing::Probe;

class MainAnimation : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        RegisterMediaWindows();
        MainWindowTest::SetUp();
        AddAnimationCommands(*window);
        previousAsk = SetSaveNameProc([this](QWidget *, const QString &title, const QString &, const QString &) {
            asked.push_back(title.toStdString());
            return answer;
        });
        TRecorderPanel::Options() = AviOptions{};
    }
    void TearDown() override {
        TRecorderPanel::FrameRecorded() = nullptr;
        SetSaveNameProc(previousAsk);
        for (ViewerTool which : {ViewerTool::Recorder, ViewerTool::FramePlayer})
            if (QWidget *open = OpenedToolWindow(which)) {
                open->close();
                delete open;
            }
        MainWindowTest::TearDown();
    }
    // The heat results: category "Temperature" with its six frames.
    void OpenHeatResults() {
        window->OpenFileByExt(NstFile);
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
        ASSERT_EQ(window->View().categories[0].name, "Temperature");
        ASSERT_EQ(window->View().frames.size(), 6u);
        Ticks(3);
    }
    void OpenLegend() {
        QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
        ASSERT_TRUE(window->Legend().isVisible());
    }
    // Opens the recording panel and fixes an area of w x h pixels whose
    // bottom right corner is at `corner`, by the area tool and a double click.
    TRecorderPanel *FixArea(QPoint corner, int w, int h) {
        Find<QAction>("MenuItemRecordAnimation")->trigger();
        auto *panel = dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder));
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr)
            return nullptr;
        EXPECT_EQ(window->InspectState(), 2);
        // The frames to record stay as they are chosen; the pictures can still be taken.
        EXPECT_FALSE(Find<QListWidget>("ListBoxFrames")->isEnabled());
        EXPECT_FALSE(Find<QComboBox>("ComboBoxCategoria")->isEnabled());
        EXPECT_TRUE(Find<QAction>("MenuItemPicture")->isEnabled());
        QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
        EXPECT_EQ(panel->State(), 'S');
        window->Tools().area.width = w;
        window->Tools().area.height = h;
        DoubleClickPicture(corner);
        EXPECT_EQ(panel->State(), 'F');
        return panel;
    }
    // As the system delivers a double click: a click, then the second press
    // as a double click.
    void DoubleClickPicture(QPoint at) {
        testing::PictureUser user(box, now);
        user.Click(at);
        user.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        user.Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void Record(TRecorderPanel *panel, const std::string &file) {
        dialogs.shown.clear();
        answer = QString::fromStdString(file);
        QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonStartRecord"), Qt::LeftButton);
    }
    // A place no one can write to, also with the rights of root: the
    // "folder" is a plain file.
    std::string Unwritable(const std::string &name) {
        if (!Exists("locked"))
            WriteFile("locked", "a file, not a folder");
        return scratch.Root() + "locked/" + name;
    }
    std::string LastBox() const { return dialogs.shown.empty() ? "" : dialogs.shown.back().text; }
    static std::string Contents(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The names in the scratch folder, temporaries of a writer included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::size_t BitmapSize(QSize size) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(size, QImage::Format_RGB32).save(&buffer, "BMP");
        return std::size_t(bytes.size());
    }

    SaveNameProc previousAsk;
    QString answer;
    std::vector<std::string> asked;
};

TEST_F(MainAnimation, RecordsTheMarkedFramesOfTheAreaInEachCompressionAtTheChosenRate) {
    OpenHeatResults();
    OpenLegend();
    const QPoint legend = window->Legend().pos();
    // An odd-sized area over the legend's top left corner.
    TRecorderPanel *panel =
        FixArea(QPoint(std::max(legend.x() - 20, 0) + 203, std::max(legend.y() - 20, 0) + 163), 203, 163);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(window->View().panAllowed);
    const QRect recorded(panel->Area().adjusted(1, 1, -1, -1));
    ASSERT_EQ(recorded.size(), QSize(201, 161));

    struct Case {
        std::uint16_t kind;
        double delay;
        const char *codec, *rate;
        int width, height;
    };
    const Case cases[] = {{0, 0.5, "rawvideo", "2/1", 201, 161},
                          {1, 0.5, "msvideo1", "2/1", 200, 160},
                          {2, 0.5, "cinepak", "2/1", 200, 160},
                          {0, 0, "rawvideo", "10/1", 201, 161},
                          {0, 3, "rawvideo", "1/3", 201, 161}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        TRecorderPanel::Options().compression = c.kind;
        TRecorderPanel::Options().delay = c.delay;
        const std::string file = scratch.Root() + "anim" + std::to_string(n++);
        Record(panel, file);
        EXPECT_EQ(LastBox(), "Recording completed.");
        EXPECT_EQ(panel->State(), 'C');
        const auto probe = Probe(file + ".avi");
        EXPECT_EQ(probe.at("codec_name"), c.codec);
        EXPECT_EQ(probe.at("nb_read_frames"), "6");
        EXPECT_EQ(probe.at("width"), std::to_string(c.width));
        EXPECT_EQ(probe.at("height"), std::to_string(c.height));
        EXPECT_EQ(probe.at("r_frame_rate"), c.rate);
    }
    EXPECT_EQ(asked.front(), "Save animation file");
    EXPECT_FALSE(window->RecordingActive());
    EXPECT_EQ(window->InspectState(), 2);

    // Frame 0 of the uncompressed file is the first frame as drawn, the
    // legend in it and the right way up.
    const QImage first = testing::DecodedFrame(scratch.Root() + "anim0.avi", 0);
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(first.size(), recorded.size());
    window->ShowListFrame(0, true);
    QImage expected = box->OwnSlot().SlotBitmap().copy(recorded).convertToFormat(QImage::Format_RGB32);
    const QImage slotOnly = expected;
    QPainter painter(&expected);
    window->Legend().DrawLegendOnPicture(painter, -recorded.left(), -recorded.top());
    painter.end();
    int legendPixels = 0;
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4) {
            legendPixels += expected.pixel(x, y) != slotOnly.pixel(x, y) ? 1 : 0;
            ASSERT_EQ(QColor(first.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name()) << x << "," << y;
        }
    EXPECT_GT(legendPixels, 10);
}

TEST_F(MainAnimation, EscAFailedWriteAndTooFewFramesAbortOrRefuse) {
    OpenHeatResults();
    TRecorderPanel *panel = FixArea(QPoint(300, 250), 100, 80);
    ASSERT_NE(panel, nullptr);

    // Esc after the second frame; closing the window meanwhile is refused without a question.
    bool closedWhileRecording = true;
    TRecorderPanel::FrameRecorded() = [&](int k) {
        if (k == 0) {
            window->close();
            closedWhileRecording = !window->isVisible();
        }
        if (k == 1)
            QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    };
    Record(panel, scratch.Root() + "esc.avi");
    EXPECT_FALSE(closedWhileRecording);
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(LastBox(), "Recording aborted.");
    EXPECT_EQ(panel->State(), 'A');
    EXPECT_FALSE(Exists("esc.avi"));
    TRecorderPanel::FrameRecorded() = nullptr;

    // A folder that cannot be written aborts instead of completing, and says why.
    Record(panel, Unwritable("anim.avi"));
    EXPECT_EQ(LastBox().rfind("Recording aborted.\nCan't write AVI file " + Unwritable("anim.avi") + ": ", 0), 0u)
        << LastBox();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Unwritable("anim.avi"))));

    // Two marked frames make two; one is refused.
    QTest::mouseClick(Find<QToolButton>("SpeedButtonFramesUnselectAll"), Qt::LeftButton);
    window->View().frames[1].flag = 1;
    window->View().frames[4].flag = 1;
    Record(panel, scratch.Root() + "two.avi");
    EXPECT_EQ(LastBox(), "Recording completed.");
    EXPECT_EQ(Probe(scratch.Root() + "two.avi").at("nb_read_frames"), "2");
    window->View().frames[4].flag = 0;
    Record(panel, scratch.Root() + "one.avi");
    EXPECT_EQ(LastBox(), "At least 2 frames should be selected.");
    EXPECT_FALSE(Exists("one.avi"));

    // Closing the panel gives the picture back to navigation.
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonCloseAni"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Recorder), nullptr);
    EXPECT_TRUE(window->View().panAllowed);
    EXPECT_EQ(window->InspectState(), 1);
}

// A recording that stops (Esc after two frames, a frame the work folder cuts
// early or in its last buffer, the animation itself cut) leaves the earlier
// animation of that name byte for byte and no temporary; the box says why.
TEST_F(MainAnimation, AnAbortedRecordingKeepsTheEarlierAnimation) {
    OpenHeatResults();
    TRecorderPanel *panel = FixArea(QPoint(300, 250), 100, 80);
    ASSERT_NE(panel, nullptr);
    const std::string target = scratch.Root() + "earlier.avi";
    Record(panel, target);
    ASSERT_EQ(LastBox(), "Recording completed.");
    const std::string earlier = Contents(target);
    const std::set<std::string> names = Names();
    const std::string frameFile = GetDataDir() + "Bmp.bmp";
    const rlim_t frameSize = rlim_t(BitmapSize(panel->Area().adjusted(1, 1, -1, -1).size()));

    const struct {
        const char *name;
        int atFrame;    // the frame after which the stop comes
        rlim_t limit;   // 0: Esc is pressed
        std::string reason;
    } cases[] = {{"Esc", 1, 0, ""},
                 {"frame cut early", 1, 1000, "\nCan not write file " + frameFile + ": File too large."},
                 {"frame cut in its last buffer", 1, frameSize - 1,
                  "\nCan not write file " + frameFile + ": File too large."},
                 {"animation cut", 0, frameSize + 2000, "\nCan't write AVI file " + target + ": File too large"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::testing::FileSizeLimit> limit;
        TRecorderPanel::FrameRecorded() = [&](int k) {
            if (k != c.atFrame)
                return;
            if (c.limit == 0)
                QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
            else
                limit.emplace(c.limit);
        };
        Record(panel, target);
        limit.reset();
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        EXPECT_EQ(dialogs.shown[0].text, "Recording aborted." + c.reason);
        EXPECT_EQ(dialogs.shown[0].kind, DlgError);
        EXPECT_EQ(panel->State(), 'A');
        EXPECT_TRUE(Contents(target) == earlier);
        EXPECT_EQ(Names(), names);
    }
}

TEST_F(MainAnimation, AnAreaPastTheBorderIsMovedOnThePictureAndASingleFrameFileIsRefused) {
    EXPECT_FALSE(Find<QAction>("MenuItemAnimation")->isEnabled());
    OpenHeatResults();
    EXPECT_TRUE(Find<QAction>("MenuItemAnimation")->isEnabled());
    // The right edge at the box width + 1.
    TRecorderPanel *panel = FixArea(QPoint(box->width() + 1, 200), 50, 50);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Area(), QRect(box->width() - 50, 150, 50, 50));
    // Taken: the save dialog comes (and is cancelled).
    Record(panel, "");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_EQ(asked, std::vector<std::string>{"Save animation file"});
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    window->OpenFileByExt(WriteFile("one.cgs", testing::SmallRecord("only")));
    dialogs.shown.clear();
    Find<QAction>("MenuItemRecordAnimation")->trigger();
    EXPECT_EQ(LastBox(), "Multi-frame file should be loaded.");
    EXPECT_EQ(OpenedToolWindow(ViewerTool::Recorder), nullptr);
}

// A new user's way: the rectangle is dragged to its size near the picture's
// top left corner, then fixed by a double click inside it, where it stands.
TEST_F(MainAnimation, AnAreaFixedInsideItsDraggedRectangleIsTheOneDrawn) {
    OpenHeatResults();
    Find<QAction>("MenuItemRecordAnimation")->trigger();
    auto *panel = dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder));
    ASSERT_NE(panel, nullptr);
    auto *stage = Find<QLabel>("PanelStage");
    // Until "Select area" a drag pans the picture: the panel says what comes first.
    EXPECT_NE(stage->text().indexOf("Press \"Select area\" first"), -1) << stage->text().toStdString();
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    const QString prompt = stage->text();
    EXPECT_NE(prompt.indexOf("bottom right corner follows the mouse; drag to size it"), -1) << prompt.toStdString();
    EXPECT_NE(prompt.indexOf("Double click to fix area."), -1) << prompt.toStdString();

    testing::PictureUser user(box, now);
    user.Drag({15, 15}, {260, 200});
    const QRect drawn = window->Tools().AreaRect();
    EXPECT_EQ(drawn, QRect(5, 5, 255, 195));
    user.MoveTo(drawn.center());
    EXPECT_EQ(window->Tools().AreaRect(), drawn);
    DoubleClickPicture(drawn.center());
    EXPECT_EQ(panel->State(), 'F');
    EXPECT_EQ(panel->Area(), drawn);
    EXPECT_TRUE(stage->isHidden()) << stage->text().toStdString();

    // Released without an area, the panel says again what comes first.
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    EXPECT_EQ(panel->State(), 'N');
    EXPECT_NE(stage->text().indexOf("Press \"Select area\" first"), -1) << stage->text().toStdString();

    // Dragged past the right and bottom edges, it grows up to them, its top
    // left corner staying put.
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    const int w = box->width(), h = box->height();
    user.Drag({w - 100, h - 100}, {w + 300, h + 300});
    EXPECT_EQ(window->Tools().AreaRect(), QRect(w - 355, h - 295, 355, 295));

    // A double click anywhere fixes it as drawn, and that area is recorded.
    DoubleClickPicture({5, 5});
    ASSERT_EQ(panel->State(), 'F');
    EXPECT_EQ(panel->Area(), QRect(w - 355, h - 295, 355, 295));
    Record(panel, "");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_EQ(asked, std::vector<std::string>{"Save animation file"});

    panel->close();
    EXPECT_TRUE(stage->isHidden()) << stage->text().toStdString();
}

// A real hand's double click in the middle of the dragged area: the button
// goes down, the pointer moves one pixel, the button comes up, then the
// second click. That pixel's drag moves the corner by a pixel, never to the
// click.
TEST_F(MainAnimation, ADoubleClickThatTremblesFixesTheAreaWhereItStands) {
    OpenHeatResults();
    Find<QAction>("MenuItemRecordAnimation")->trigger();
    auto *panel = dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder));
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->findChild<QToolButton *>("SpeedButtonSelAniRect"), Qt::LeftButton);
    testing::PictureUser user(box, now);
    const QPoint from(box->width() / 4, box->height() / 4);
    user.Drag(from, from + QPoint(250, 200));
    const QRect drawn = window->Tools().AreaRect();
    ASSERT_EQ(drawn.bottomRight(), from + QPoint(249, 199));
    const QPoint middle = drawn.center(), trembled = middle + QPoint(1, 0);
    user.MoveTo(middle);
    user.Send(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    user.MoveTo(trembled, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, trembled, Qt::LeftButton, Qt::NoButton);
    user.Send(QEvent::MouseButtonDblClick, trembled, Qt::LeftButton, Qt::LeftButton);
    user.Send(QEvent::MouseButtonRelease, trembled, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(panel->State(), 'F');
    EXPECT_EQ(panel->Area(), drawn.adjusted(0, 0, 1, 0));
    panel->close();
}

// "Start record" must stay where the user aims, whether the mouse was over the
// picture (X and Y shown in the top row) or not.
TEST_F(MainAnimation, TheRecordingPanelKeepsItsPlaceWhenTheReadOutComesAndGoes) {
    OpenHeatResults();
    Find<QAction>("MenuItemRecordAnimation")->trigger();
    auto *start = Find<QToolButton>("SpeedButtonStartRecord");
    auto *readOut = Find<QLabel>("LabelCursorX");
    QApplication::processEvents();
    ASSERT_FALSE(readOut->isVisible());
    const QPoint placed = start->mapTo(window.get(), QPoint());

    testing::PictureUser(box, now).MoveTo(box->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(readOut->isVisible());
    EXPECT_EQ(start->mapTo(window.get(), QPoint()), placed);

    QCursor::setPos(window->mapToGlobal(QPoint(-500, -500)));
    window->TimerTick();
    QApplication::processEvents();
    ASSERT_FALSE(readOut->isVisible());
    EXPECT_EQ(start->mapTo(window.get(), QPoint()), placed);
}

// Files the user asked for are made as any other program makes them: 0666
// less the umask.
TEST_F(MainAnimation, TheAnimationAndThePictureGetTheUsualFileMode) {
    OpenHeatResults();
    TRecorderPanel *panel = FixArea(QPoint(300, 250), 100, 80);
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonFramesUnselectAll"), Qt::LeftButton);
    window->View().frames[0].flag = 1;
    window->View().frames[1].flag = 1;
    auto modeOf = [this](const std::string &name) {
        struct stat status {};
        return ::stat((scratch.Root() + name).c_str(), &status) == 0 ? int(status.st_mode & 0777) : -1;
    };
    const mode_t before = ::umask(022);
    Record(panel, scratch.Root() + "usual.avi");
    ::umask(002);
    Record(panel, scratch.Root() + "shared.avi");
    answer = QString::fromStdString(scratch.Root() + "picture.bmp");
    Find<QAction>("MenuItemSaveAsBmp")->trigger();
    ::umask(before);
    EXPECT_EQ(modeOf("usual.avi"), 0644) << BoxTexts();
    EXPECT_EQ(modeOf("shared.avi"), 0664) << BoxTexts();
    EXPECT_EQ(modeOf("picture.bmp"), 0664) << BoxTexts();
}

// Recorded again through a link, the animation goes into the file the link
// names, which keeps the private mode it was given.
TEST_F(MainAnimation, ARecordingThroughALinkReplacesItsFileAndKeepsItsMode) {
    OpenHeatResults();
    TRecorderPanel *panel = FixArea(QPoint(300, 250), 100, 80);
    ASSERT_NE(panel, nullptr);
    const std::string target = WriteFile("private.avi", "an earlier animation");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = scratch.Root() + "link.avi";
    std::filesystem::create_symlink(target, link);
    Record(panel, link);
    ASSERT_EQ(LastBox(), "Recording completed.");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Probe(target).at("nb_read_frames"), "6");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(MainAnimation, PlayShowsTheMarkedFramesAndHoldsOtherCommands) {
    OpenHeatResults();
    window->ShowListFrame(2, true);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonAutoMove"), Qt::LeftButton);
    auto *player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer));
    ASSERT_NE(player, nullptr);
    player->findChild<QComboBox *>("ComboBoxDisplayFrameName")->setCurrentIndex(3);
    window->View().frames[0].flag = 0;
    window->View().frames[3].flag = 0;
    player->findChild<QRadioButton *>("RadioGroupFrames_1")->setChecked(true);
    QTest::mouseClick(player->findChild<QPushButton *>("SpeedButtonPlay"), Qt::LeftButton);
    // The test gives the beats.
    player->findChild<QTimer *>("TimerPlay")->stop();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(window->ListFrame(), 1);
    EXPECT_EQ(window->View().frameNameCorner, 3);
    // File > Open while the frames play is refused before its file dialog.
    bool dialogShown = false;
    QTimer::singleShot(0, [&dialogShown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    Find<QAction>("MenuItemOpenAsNew")->trigger();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(LastBox(), "Playing frames is active.");
    EXPECT_EQ(window->CurrentFile(), NstFile);

    std::vector<int> shown{window->ListFrame()};
    for (int beat = 0; beat < 20 && player->IsPlaying(); ++beat) {
        now += 150;
        player->Tick();
        if (shown.back() != window->ListFrame())
            shown.push_back(window->ListFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(window->View().frameNameCorner, 0);

    // Releasing "Play" closes the player and the button follows.
    QTest::mouseClick(Find<QToolButton>("SpeedButtonAutoMove"), Qt::LeftButton);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonAutoMove")->isChecked());
}

// A note typed into the report goes with its frame when the next is shown: a
// work folder that refuses it ends the play on the frame shown, with one box.
TEST_F(MainAnimation, PlayStopsWhereTheWorkFolderRefusesTheShownFrame) {
    OpenHeatResults();
    QTextCursor(window->Report().Editor()->document()).insertText("A note ");
    QTest::mouseClick(Find<QToolButton>("SpeedButtonAutoMove"), Qt::LeftButton);
    auto *player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer));
    ASSERT_NE(player, nullptr);
    {
        platform::testing::FileSizeLimit full(1000);
        QTest::mouseClick(player->findChild<QPushButton *>("SpeedButtonPlay"), Qt::LeftButton);
        player->findChild<QTimer *>("TimerPlay")->stop();
        for (int beat = 0; beat < 20 && player->IsPlaying(); ++beat) {
            now += 150;
            player->Tick();
        }
    }
    EXPECT_FALSE(player->IsPlaying());
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_EQ(window->View().currentFrame, 1);
    EXPECT_EQ(window->ListFrame(), 0);
}

TEST_F(MainAnimation, ThePlayerOpensWhereItWasClosed) {
    OpenHeatResults();
    auto *button = Find<QToolButton>("SpeedButtonAutoMove");
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget *player = OpenedToolWindow(ViewerTool::FramePlayer);
    ASSERT_NE(player, nullptr);
    player->setGeometry(137, 91, 420, 330);
    const QRect placed = player->geometry();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(OpenedToolWindow(ViewerTool::FramePlayer), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    player = OpenedToolWindow(ViewerTool::FramePlayer);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->geometry(), placed);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

TEST_F(MainAnimation, SavedAndCopiedPicturesCarryTheLegend) {
    OpenHeatResults();
    OpenLegend();
    const QImage slot = box->OwnSlot().SlotBitmap().copy();
    const QRect legend = window->Legend().geometry();

    answer = QString::fromStdString(scratch.Root() + "picture");
    Find<QAction>("MenuItemSaveAsBmp")->trigger();
    EXPECT_EQ(LastBox(), "Picture saved.");
    const QImage saved(QString::fromStdString(scratch.Root() + "picture.bmp"));
    ASSERT_EQ(saved.size(), box->size());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32).copy(0, 0, legend.left(), saved.height()),
              slot.copy(0, 0, legend.left(), slot.height()));
    int differing = 0;
    for (int y = legend.top(); y < legend.bottom(); y += 3)
        for (int x = legend.left(); x < legend.right(); x += 3)
            differing += saved.pixel(x, y) != slot.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);

    Find<QAction>("MenuItemCopy100")->trigger();
    EXPECT_EQ(LastBox(), "Picture has been copied.");
    const QImage normal = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(normal, saved.convertToFormat(QImage::Format_RGB32));
    Find<QAction>("MenuItemCopy200")->trigger();
    EXPECT_EQ(LastBox(), "Picture has been copied.");
    const QImage doubled = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(doubled.size(), box->size() * 2);
    // The legend keeps its size at its doubled place.
    const QRect inner = QRect(QPoint(0, 0), legend.size()).adjusted(4, 20, -4, -4);
    EXPECT_EQ(doubled.copy(inner.translated(legend.topLeft() * 2)), normal.copy(inner.translated(legend.topLeft())));
    // The view is back as it was.
    EXPECT_EQ(box->OwnSlot().SlotBitmap().size(), box->size());

    // A folder that cannot be written: an error naming the file, never "Picture saved.".
    dialogs.shown.clear();
    answer = QString::fromStdString(Unwritable("picture.bmp"));
    Find<QAction>("MenuItemSaveAsBmp")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find(Unwritable("picture.bmp")), std::string::npos) << dialogs.shown[0].text;
    EXPECT_EQ(dialogs.shown[0].kind, DlgError);
}

// A picture the disk cuts early or in its last buffer is never "saved": the
// error names the file and the cause, and the earlier picture stays.
TEST_F(MainAnimation, ACutPictureKeepsTheEarlierOne) {
    OpenHeatResults();
    answer = QString::fromStdString(scratch.Root() + "whole.bmp");
    Find<QAction>("MenuItemSaveAsBmp")->trigger();
    ASSERT_EQ(LastBox(), "Picture saved.");
    const rlim_t size = rlim_t(std::filesystem::file_size(scratch.Root() + "whole.bmp"));
    const std::string target = WriteFile("picture.bmp", "an earlier picture");
    const std::set<std::string> names = Names();
    for (rlim_t limit : {rlim_t(1000), size - 1}) {
        SCOPED_TRACE(limit);
        dialogs.shown.clear();
        answer = QString::fromStdString(target);
        {
            platform::testing::FileSizeLimit cut(limit);
            Find<QAction>("MenuItemSaveAsBmp")->trigger();
        }
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        EXPECT_EQ(dialogs.shown[0].text, "Can not write file " + target + ": File too large.");
        EXPECT_EQ(dialogs.shown[0].kind, DlgError);
        EXPECT_EQ(Contents(target), "an earlier picture");
        EXPECT_EQ(Names(), names);
    }
}

TEST_F(MainAnimation, TheThreeDButtonsShowTheirWaitPanel) {
    QString shownText;
    ToolWindowEntry fake;
    fake.create = [&shownText](TFormFieldscopeDraw &) -> QWidget * {
        shownText = WaitPanelText();
        return new QWidget;
    };
    RegisterToolWindow(ViewerTool::View3d, fake);
    window->OpenFileByExt(WriteFile("scene.cgs", testing::SmallRecord("f") +
                                                     "#3D\r\n0 0 0 0 1 1\r\n1\r\n255 -1 -1 1 -1 0 1 0 0.5 1 1 1\r\n#END\r\n"));
    window->InspectScreen(1);
    QTest::mouseClick(Find<QToolButton>("SpeedButton3D"), Qt::LeftButton);
    EXPECT_EQ(shownText, "Creating 3D View");
    EXPECT_FALSE(WaitPanelShown());
    CloseToolWindow(ViewerTool::View3d);
    RegisterMediaWindows();
}

// A note showing T goes into the recording with the value of each frame.
TEST_F(MainAnimation, AValueLabelIsRecordedWithTheValueOfEachFrame) {
    OpenHeatResults();
    ViewComplete &view = window->View();
    // The hottest spot of the last frame: T rises there from frame to frame.
    auto *frames = Find<QListWidget>("ListBoxFrames");
    frames->setCurrentRow(frames->count() - 1);
    const QPoint spot = testing::HighestSpot(*box, view, "T");
    ASSERT_GE(spot.x(), 0);
    frames->setCurrentRow(0);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonDrawTools"), Qt::LeftButton);
    testing::AnswerTextWindow(view, [](QDialog &form) {
        testing::FillValuePage(form, "T=", "T", "F2", " K");
        QTest::mouseClick(testing::Control<QPushButton>(form, "BitBtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>("SpeedButtonTextNote"), Qt::LeftButton);
    testing::PictureUser(box, now).Click(spot);
    ASSERT_EQ(view.texts.size(), 1u);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonDrawTools"), Qt::LeftButton);

    // Three frames marked: the first, the fourth and the last.
    TRecorderPanel *panel = FixArea(QPoint(400, 300), 120, 90);
    ASSERT_NE(panel, nullptr);
    for (std::size_t f = 0; f < view.frames.size(); ++f)
        view.frames[f].flag = f == 0 || f == 3 || f + 1 == view.frames.size() ? 1 : 0;
    std::vector<std::string> shown;
    TRecorderPanel::FrameRecorded() = [&](int) { shown.push_back(view.texts.at(0).shownText); };
    Record(panel, scratch.Root() + "label.avi");
    TRecorderPanel::FrameRecorded() = nullptr;
    ASSERT_TRUE(Exists("label.avi")) << BoxTexts();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].rfind("T=", 0), 0u) << shown[0];
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
}

}  // namespace
}  // namespace viewer
