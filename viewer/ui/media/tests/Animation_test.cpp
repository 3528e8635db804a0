/*
 * Tests the recorder, its frame captions, the options window and the player without a person or
 * real waiting. Recordings get their pictures from small functions, and widgets are found by
 * object name and clicked. The player runs on a clock that the tests move by hand: a test advances
 * the time, calls Tick, and then looks at the step requests its callback has stored.
 */
#include "foundation/FDialogs.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "viewer/media/tests/AviProbe.h"
#include "viewer/ui/media/AnimationRecorder.h"
#include "viewer/ui/media/FormAutoMove.h"
#include "viewer/ui/media/FormAviSpeed.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace viewer {
namespace {

// Puts itself in place of the dialog service for its lifetime and hands the previous one back, so
// tests cannot affect each other through it. Boxes are kept as "caption: text" and answered with
// OK, which keeps a test from blocking.
class RecordedBoxes final : public DialogService {
  public:
    RecordedBoxes() : previous(SetDialogService(this)) {}
    ~RecordedBoxes() override { SetDialogService(previous); }
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        boxes << caption + ": " + text;
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    QStringList boxes;

  private:
    DialogService *previous;
};

// Hues move by 50 degrees, so the six frames used here, at 0 to 250, all differ in colour.
QImage Picture(int k) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(k * 50 % 360, 200, 220));
    return image;
}

TEST(AnimationRecorder, RecordsEveryFrameOrAbortsWithoutAFile) {
    QTemporaryDir dir;
    const std::string work = dir.path().toStdString() + "/";
    const std::string avi = work + "frames.avi";
    AviOptions options;
    options.delay = 0.5;
    // Frames are numbered from 0, and an empty image marks the end of the recording.
    auto six = [](int k) { return k < 6 ? Picture(k) : QImage(); };

    RecordingResult done = RecordAnimation(avi, options, work, six, nullptr);
    EXPECT_TRUE(done.completed);
    EXPECT_EQ(done.message, "Recording completed.");
    EXPECT_EQ(done.frames, 6);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(avi)));
    EXPECT_FALSE(QFile::exists(dir.filePath("Bmp.bmp")));
    // The file's contents are checked only where ffprobe is installed. A delay of 0.5 s has to
    // come out as 2 frames a second.
    if (!QStandardPaths::findExecutable("ffprobe").isEmpty()) {
        const auto probe = testing::Probe(avi);
        EXPECT_EQ(probe.at("r_frame_rate"), "2/1");
        EXPECT_EQ(probe.at("nb_read_frames"), "6");
    }

    // Esc after the second frame.
    QFile::remove(QString::fromStdString(avi));
    int asked = 0;
    // Answers no twice and yes the third time, by which point two frames are in.
    RecordingResult stopped = RecordAnimation(avi, options, work, six, [&] { return ++asked > 2; });
    EXPECT_FALSE(stopped.completed);
    EXPECT_EQ(stopped.message, "Recording aborted.");
    EXPECT_EQ(stopped.frames, 2);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(avi)));

    // A frame that cannot be saved aborts instead of ending the recording.
    const std::string locked = work + "locked/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(locked)));
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    // Root may write despite the mode, so the frame could be saved after all; the check is then
    // passed over.
    if (!QFileInfo(QString::fromStdString(locked)).isWritable()) {
        RecordingResult failed = RecordAnimation(avi, options, locked, six, nullptr);
        EXPECT_FALSE(failed.completed);
        EXPECT_EQ(failed.message, "Recording aborted.");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(avi)));
    }
    // Gives back write permission, so that the temporary folder can remove whatever is inside.
    chmod(locked.c_str(), 0700);
}

TEST(AnimationRecorder, FrameNameSitsInItsCorner) {
    for (int corner : {1, 2, 3, 4}) {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        DrawFrameName(picture, "frame 1", corner, "");
        // Corners 1 and 2 are at the bottom, 3 and 4 at the top, with the odd ones on the left.
        // For corner 3 the pixel at (1, 1) has to be white and the one at (198, 98) still blue.
        const bool left = corner == 1 || corner == 3, top = corner >= 3;
        const QPoint inside(left ? 1 : 198, top ? 1 : 98);
        const QPoint opposite(left ? 198 : 1, top ? 98 : 1);
        EXPECT_EQ(picture.pixelColor(inside), QColor(Qt::white)) << corner;
        EXPECT_EQ(picture.pixelColor(opposite), QColor(Qt::blue)) << corner;
    }
    QImage untouched(50, 50, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    // Position 0 means no caption, so the bottom left pixel keeps its colour.
    DrawFrameName(untouched, "x", 0, "");
    EXPECT_EQ(untouched.pixelColor(0, 49), QColor(Qt::blue));
}

TEST(AviOptionsWindow, ShowsTheStoredOptionsAndStoresOnlyOnOk) {
    AviOptions options;
    options.delay = 0.25;
    options.compression = 7;  // unknown: shown as "<none>"
    options.frameNamePosition = 3;
    {
        TFormAviSpeed window(options);
        // Gives the text of the group's selected button, or an empty string when none is selected.
        auto checked = [&](const char *group) {
            const QList<QRadioButton *> buttons = window.findChild<QGroupBox *>(group)->findChildren<QRadioButton *>();
            for (QRadioButton *b : buttons)
                if (b->isChecked())
                    return b->text();
            return QString();
        };
        EXPECT_EQ(checked("RadioGroupDelay"), "0.25");
        EXPECT_EQ(checked("RadioGroupCompress"), "<none>");
        EXPECT_EQ(checked("RadioGroupFrameName"), "Left-Top conrer");
        // Buttons are taken by their place in the group: the sixth delay has to read back as 0.5
        // and the third compression as 2.
        window.findChild<QGroupBox *>("RadioGroupDelay")->findChildren<QRadioButton *>().at(5)->click();
        window.findChild<QGroupBox *>("RadioGroupCompress")->findChildren<QRadioButton *>().at(2)->click();
        window.findChild<QCheckBox *>("CheckBoxScaleByCurrent")->setChecked(true);
        QTest::mouseClick(window.findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(window.Options().delay, 0.5);
        EXPECT_EQ(window.Options().compression, 2);
        EXPECT_TRUE(window.Options().scaleByCurrentFrame);
    }
    TFormAviSpeed closed(options);
    closed.findChild<QGroupBox *>("RadioGroupDelay")->findChildren<QRadioButton *>().at(0)->click();
    QTest::mouseClick(closed.findChild<QPushButton *>("BitBtnClose"), Qt::LeftButton);
    // Close after a changed delay has to end as Rejected, which is how a caller can tell it from
    // OK.
    EXPECT_EQ(closed.result(), QDialog::Rejected);
}

// Time stands still unless a test adds to now, which is declared before the clock so that it has
// its value once the clock is installed. Steps(3) reports 1/3, 2/3 and 1 as progress and marks the
// third step as the last; the requests it stores also serve as its counter.
class Player : public ::testing::Test {
  protected:
    Player() : clock([this] { return now; }) {}
    PlayStep Steps(int count) {
        return [this, count](const PlayStepRequest &request) {
            steps.push_back(request);
            const int shown = int(steps.size());
            return PlayStepResult{double(shown) / count, shown >= count, QString("Frame %1").arg(shown)};
        };
    }
    std::uint32_t now = 1000;
    platform::ScopedTickSource clock;
    std::vector<PlayStepRequest> steps;
};

TEST_F(Player, DelayZeroStepsEveryBeatWithoutDelayImages) {
    TFormAutoMove player(Steps(3), nullptr);
    player.show();
    player.findChild<QSlider *>("TrackBarDelay")->setValue(0);
    EXPECT_EQ(player.findChild<QGroupBox *>("GroupBoxSpeed")->title(), "Delay: 0.0 s");
    QTest::mouseClick(player.findChild<QPushButton *>("SpeedButtonPlay"), Qt::LeftButton);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.findChild<QWidget *>("ImageDelayStage")->isVisible());
    // Play has already made the first step. With no delay each beat makes another although the
    // clock has not moved, and the third ends the play.
    player.Tick();
    player.Tick();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[0].first);
    EXPECT_FALSE(steps[1].first);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.findChild<QPushButton *>("SpeedButtonPlay")->isEnabled());
}

TEST_F(Player, PauseFreezesWithABlinkingNoteAndKeepsTheRestOfTheDelay) {
    TFormAutoMove player(Steps(5), nullptr);
    player.show();
    player.findChild<QSlider *>("TrackBarDelay")->setValue(5);
    player.Play();
    now += 300;
    player.Tick();
    EXPECT_EQ(steps.size(), 1u);
    auto *pause = player.findChild<QPushButton *>("SpeedButtonPause");
    QTest::mouseClick(pause, Qt::LeftButton);
    auto *info = player.findChild<QLabel *>("LabelInfo");
    QStringList shown;
    // These 800 ms pass while paused and must not count towards the delay. The note is showing on
    // three of the four beats.
    for (int beat = 0; beat < 4; ++beat) {
        now += 200;
        player.Tick();
        shown << info->text();
    }
    EXPECT_EQ(shown.count("Paused"), 3);
    EXPECT_EQ(steps.size(), 1u);
    QTest::mouseClick(pause, Qt::LeftButton);
    // The delay goes on from the 300 ms used before the pause: 400 is still too early, 500 brings
    // the second step.
    now += 100;
    player.Tick();
    EXPECT_EQ(steps.size(), 1u);  // 300 + 100 of 500 ms
    now += 100;
    player.Tick();
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_EQ(info->text(), "Frame 2");
}

TEST_F(Player, ClosingDuringPlayStopsAfterTheStepThenClosesAndKeepsItsSettings) {
    platform::IniFile settings;
    settings.WriteInteger("AutoMove", "Delay", 0);
    settings.WriteBool("AutoMove", "AllFrames", false);
    TFormAutoMove player(Steps(10), &settings);
    player.show();
    EXPECT_TRUE(player.findChild<QRadioButton *>("RadioGroupFrames_1")->isChecked());
    bool cleared = false;
    player.clearFrameName = [&] { cleared = true; };
    player.Play();
    EXPECT_TRUE(steps[0].selectedOnly);
    // During play, closing only files a request and the window stays open. The next beat carries
    // it out without making another step.
    player.close();
    EXPECT_TRUE(player.isVisible());
    EXPECT_EQ(player.PlayState(), TFormAutoMove::CloseRequested);
    player.Tick();
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_FALSE(player.isVisible());
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(settings.ReadBool("AutoMove", "AllFrames", true));
    EXPECT_EQ(settings.ReadInteger("AutoMove", "Delay", -1), 0);
}

// The callback moves the clock 500 ms on and calls Tick from inside the step, well past the 100 ms
// delay. The player has to ignore that inner beat; otherwise each step would start another before
// it returned. One step from Play and one from the outer Tick make two.
TEST_F(Player, ABeatArrivingWhileAStepDrawsDoesNotStepAgain) {
    TFormAutoMove *player = nullptr;
    const PlayStep counted = Steps(5);
    TFormAutoMove window(
        [&](const PlayStepRequest &request) {
            // The main window lets messages run while it draws the frame.
            now += 500;
            // The pointer is set only after the window is built, because the callback has to exist
            // first.
            if (player != nullptr)
                player->Tick();
            return counted(request);
        },
        nullptr);
    player = &window;
    window.findChild<QSlider *>("TrackBarDelay")->setValue(1);
    window.Play();
    now += 100;
    window.Tick();
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(Player, NothingToPlaySaysSo) {
    RecordedBoxes boxes;
    // The first step is also the last here, which the player has to report as nothing selected.
    TFormAutoMove player(Steps(1), nullptr);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(boxes.boxes, QStringList({"Play: No frames selected."}));
    player.SetPlayAllowed(false);
    player.Play();
    // The count is still 1, so a Play that is not allowed asks for no step.
    EXPECT_EQ(steps.size(), 1u);
}

}  // namespace
}  // namespace viewer
