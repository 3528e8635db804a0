/*
 * Plays frames by calling a step function supplied by the owner, at a pace set by a slider. Play
 * takes the first step itself and then starts a 20 ms timer; each Tick either ends the play,
 * waits, or takes the next step through StepOnce. Stop and a close during play only change
 * `state`, and a later beat acts on it, so a step that is drawing is not cut short. Finish returns
 * to Idle, and InspectScreen sets the controls to suit the state. The choices are read from the
 * settings in the constructor and written back on closing.
 */
#include "viewer/ui/media/FormAutoMove.h"

#include "foundation/FDialogs.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "viewer/model/FntUtils.h"
#include "viewer/ui/frames/FramePlacement.h"
#include "viewer/ui/frames/RadioGroup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

const char *const Section = "AutoMove";

}  // namespace

TFormAutoMove::TFormAutoMove(PlayStep stepProc, platform::IniFile *settingsFile, QWidget *owner)
    : QDialog(owner), step(std::move(stepProc)), settings(settingsFile) {
    setObjectName("FormAutoMove");
    setWindowTitle("Play");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Takes the place of missing settings, so the reads below need no null test and get their
    // defaults.
    const platform::IniFile empty;
    const platform::IniFile &ini = settings ? *settings : empty;

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    play = button("SpeedButtonPlay", QString::fromUtf8("▶"), "Play");
    pause = button("SpeedButtonPause", QString::fromUtf8("❚❚"), "Pause");
    pause->setCheckable(true);
    stop = button("SpeedButtonStop", QString::fromUtf8("■"), "Stop play");
    buttons->addStretch(1);
    closeButton = button("SpeedButtonClose", "Close", "Close");

    auto *choices = new QHBoxLayout;
    frames = new RadioGroup(this, "RadioGroupFrames", "Frames to Play", {"All", "Selected"});
    // Stored as a flag for the first choice: true is item 0, "All". The start group works the same
    // way, and WriteSettings has to keep to this.
    frames->SetItemIndex(ini.ReadBool(Section, "AllFrames", true) ? 0 : 1);
    start = new RadioGroup(this, "RadioGroupStart", "Frame to Start From...", {"First", "Current"});
    start->SetItemIndex(ini.ReadBool(Section, "StartFirst", true) ? 0 : 1);
    choices->addWidget(frames->Box());
    choices->addWidget(start->Box());

    auto *nameBox = new QGroupBox("Display Frame Name...", this);
    auto *nameLayout = new QHBoxLayout(nameBox);
    frameName = new QComboBox(nameBox);
    frameName->setObjectName("ComboBoxDisplayFrameName");
    // The index goes to the step function as the position of the name, so the order of these items
    // has a meaning: 2 is the right bottom corner. The clamp below keeps a stored value within 0
    // to 4.
    frameName->addItems({"None", "Left-Bottom corner", "Right-Bottom corner", "Left-Top conrer", "Right-Top corner"});
    frameName->setCurrentIndex(std::clamp(ini.ReadInteger(Section, "DisplayFrameName", 0), 0, 4));
    font = new QPushButton("Font", nameBox);
    font->setObjectName("SpeedButtonFrNamesFont");
    font->setToolTip("Frames Names Font");
    font->setAutoDefault(false);
    nameLayout->addWidget(frameName, 1);
    nameLayout->addWidget(font);
    frameNameFont = ini.ReadString(Section, "DisplayFrameFont", "");
    scaleCurrent = new QCheckBox("Scale by Current Frame", this);
    scaleCurrent->setObjectName("CheckBoxScaleCurrent");
    scaleCurrent->setChecked(ini.ReadBool(Section, "ScaleCurrent", false));

    speed = new QGroupBox(this);
    speed->setObjectName("GroupBoxSpeed");
    auto *speedLayout = new QVBoxLayout(speed);
    delay = new QSlider(Qt::Horizontal, speed);
    delay->setObjectName("TrackBarDelay");
    // Slider units are tenths of a second, so the range is 0 to 1 s.
    delay->setRange(0, 10);
    delay->setTickPosition(QSlider::TicksBelow);
    delay->setValue(std::clamp(ini.ReadInteger(Section, "Delay", 1), 0, 10));
    delayStage = new QProgressBar(speed);
    delayStage->setObjectName("ImageDelayStage");
    delayStage->setRange(0, 8);
    delayStage->setTextVisible(false);
    delayStage->setMaximumHeight(8);
    speedLayout->addWidget(delay);
    speedLayout->addWidget(delayStage);

    total = new QProgressBar(this);
    total->setObjectName("ProgressBarTotal");
    // Progress is shown in thousandths of the whole.
    total->setRange(0, 1000);
    total->setTextVisible(false);
    total->setMaximumHeight(10);
    infoLabel = new QLabel(this);
    infoLabel->setObjectName("LabelInfo");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(choices);
    layout->addWidget(nameBox);
    layout->addWidget(scaleCurrent);
    layout->addWidget(speed);
    layout->addWidget(total);
    layout->addWidget(infoLabel);

    timer = new QTimer(this);
    timer->setObjectName("TimerPlay");
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this] { Tick(); });
    connect(play, &QPushButton::clicked, this, [this] { Play(); });
    connect(stop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(pause, &QPushButton::toggled, this, [this](bool down) {
        // The delay stands still while paused and goes on where it stopped.
        const std::uint32_t now = platform::TickCountMs();
        if (down && state == Playing && !wasPaused) {
            wasPaused = true;
            // Keeps the part of the delay already used. With a step at 1000 and a pause at 1030 it
            // is 30; resuming at 5000 sets stepTick to 4970, so 30 ms count as elapsed and the
            // rest is still waited for.
            pausedElapsed = now - stepTick;
        } else if (!down && wasPaused) {
            wasPaused = false;
            stepTick = now - pausedElapsed;
            // Tick has put "Paused" or an empty text in the label, so the text of the last step is
            // put back.
            infoLabel->setText(info);
        }
        InspectScreen();
    });
    auto showDelay = [this] { speed->setTitle(QString("Delay: %1 s").arg(DelayMs() / 1000.0, 0, 'f', 1)); };
    connect(delay, &QSlider::valueChanged, this, showDelay);
    showDelay();
    connect(font, &QPushButton::clicked, this, [this] {
        FontSpec chosenFont;
        TextToFont(frameNameFont.empty() ? DefaultFontText() : frameNameFont, chosenFont);
        bool chosen = false;
        const QFont picked =
            QFontDialog::getFont(&chosen, chosenFont.font, this, "Frames Names Font",
                                 QFontDialog::DontUseNativeDialog);
        // Cancelling leaves the font text untouched, including an empty one that stands for the
        // default.
        if (chosen) {
            chosenFont.font = picked;
            frameNameFont = FontToText(chosenFont);
        }
    });
    InspectScreen();
}

void TFormAutoMove::showEvent(QShowEvent *event) {
    // Placed once shown, where the platform no longer moves it.
    if (!boundsRestored && settings)
        frames::RestoreWindowBounds(*settings, Section, *this);
    boundsRestored = true;
    QDialog::showEvent(event);
}

int TFormAutoMove::DelayMs() const { return delay->value() * 100; }

// Sets the controls from `state`, so it has to run after a change that should be seen. The delay
// slider and the scale box are left enabled during play: both are read again as it runs, so a
// change takes effect without a restart.
void TFormAutoMove::InspectScreen() {
    const bool idle = state == Idle;
    frames->Box()->setEnabled(idle);
    start->Box()->setEnabled(idle);
    frameName->setEnabled(idle);
    font->setEnabled(idle);
    play->setEnabled(idle);
    pause->setEnabled(state == Playing);
    stop->setEnabled(state == Playing);
    if (idle && pause->isChecked()) {
        // Releases the button without its toggled handler, which would run the resume branch and
        // call this method again. `wasPaused` may stay set here; Play clears it.
        pause->blockSignals(true);
        pause->setChecked(false);
        pause->blockSignals(false);
    }
    delayStage->setVisible(!idle && DelayMs() > 0);
    total->setVisible(state == Playing);
    infoLabel->setVisible(!idle);
}

void TFormAutoMove::StepOnce(bool first) {
    PlayStepRequest request;
    request.first = first;
    request.fromFirstFrame = start->ItemIndex() == 0;
    request.selectedOnly = frames->ItemIndex() == 1;
    request.scaleByCurrentFrame = scaleCurrent->isChecked();
    request.frameNamePosition = frameName->currentIndex();
    request.frameNameFont = frameNameFont;
    // The step lets messages run while it draws: a beat arriving then must not step again.
    stepping = true;
    const PlayStepResult result = step ? step(request) : PlayStepResult{0, true, {}};
    stepping = false;
    // A progress of 0.25 gives 250; values outside 0 to 1 are held at the ends of the bar.
    total->setValue(static_cast<int>(std::lround(std::clamp(result.progress, 0.0, 1.0) * 1000)));
    info = result.info;
    infoLabel->setText(info);
    delayStage->setValue(0);
    // Taken after the step, so the delay runs from the end of the drawing and a slow step does not
    // use it up.
    stepTick = platform::TickCountMs();
    // Stored before Finish can run, because Play looks at it once StepOnce has returned.
    refused = result.refused;
    if (result.finished)
        Finish();
}

void TFormAutoMove::Play() {
    if (state != Idle || !playAllowed)
        return;
    state = Playing;
    wasPaused = false;
    InspectScreen();
    StepOnce(true);
    // Idle here means that the first step already reported the end and Finish has run. A refused
    // step gets no message from here. A Stop during that step leaves StopRequested instead, so the
    // timer still starts and its first beat ends the play.
    if (state == Idle) {
        if (!refused)
            ErrorBox(this, "No frames selected.", "Play");
        return;
    }
    timer->start();
}

void TFormAutoMove::Stop() {
    // Only a request: the next beat sees it and calls Finish. Outside Playing it does nothing, so
    // it cannot replace a pending close.
    if (state == Playing)
        state = StopRequested;
}

void TFormAutoMove::Tick() {
    if (state == Idle || stepping)
        return;
    if (state != Playing) {
        // Remembered before Finish, which resets the state to Idle. In that state closeEvent lets
        // the close() below go through.
        const bool closing = state == CloseRequested;
        Finish();
        if (closing)
            close();
        return;
    }
    const std::uint32_t now = platform::TickCountMs();
    // Tested after the stop and close requests, so these still work while paused.
    if (pause->isChecked()) {
        // "Paused" shows three beats of four (200 ms each).
        infoLabel->setText((now / 200) % 4 == 3 ? QString() : QString("Paused"));
        return;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 it gives
    // 16.
    const std::uint32_t elapsed = now - stepTick;
    // Read at each beat, so moving the slider changes the wait already running. At 0 a step is
    // taken on each beat.
    const int wait = DelayMs();
    if (wait > 0 && elapsed < static_cast<std::uint32_t>(wait)) {
        // With a wait of 500 ms, 250 ms elapsed fills 4 of the 8 parts. The division is guarded by
        // the test for a wait above 0.
        delayStage->setValue(static_cast<int>(std::lround(elapsed * 8.0 / wait)));
        return;
    }
    if (wait > 0)
        delayStage->setValue(8);
    StepOnce(false);
}

void TFormAutoMove::Finish() {
    // The timer runs only during a play, and stopping it is harmless when the first step ends the
    // play before it was started.
    timer->stop();
    state = Idle;
    if (clearFrameName)
        clearFrameName();
    InspectScreen();
}

void TFormAutoMove::closeEvent(QCloseEvent *event) {
    if (state == Playing || state == StopRequested) {
        // The current step ends first; the next beat closes the window.
        state = CloseRequested;
        event->ignore();
        return;
    }
    // Reached only when the close is accepted, so a postponed close writes nothing.
    WriteSettings();
    QDialog::closeEvent(event);
}

void TFormAutoMove::WriteSettings() {
    if (!settings)
        return;
    frames::SaveWindowBounds(*settings, Section, *this);
    // Stores the slider position, not milliseconds: 5 stands for half a second, and the
    // constructor reads it back in the same unit.
    settings->WriteInteger(Section, "Delay", delay->value());
    settings->WriteBool(Section, "AllFrames", frames->ItemIndex() == 0);
    settings->WriteBool(Section, "StartFirst", start->ItemIndex() == 0);
    settings->WriteInteger(Section, "DisplayFrameName", frameName->currentIndex());
    settings->WriteBool(Section, "ScaleCurrent", scaleCurrent->isChecked());
    settings->WriteString(Section, "DisplayFrameFont", frameNameFont);
}

}  // namespace viewer
