/*
 * Plays frames step by step and wires the player, the recorder and their controls into the main
 * window. RegisterAnimationWindows hands the registry the functions that create the two tool
 * windows; AddAnimationCommands builds the menu entry and buttons that open them. The player calls
 * MoveFramesStep for its steps, which share the static PlayMemory that the step marked as first
 * fills. "All" and "None" set the frame flags that MoveFramesStep reads when only selected frames
 * are played.
 */
#include "viewer/ui/media/MainAnimation.h"

#include "foundation/FDialogs.h"
#include "viewer/model/FntUtils.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/MainPictures.h"
#include "viewer/ui/media/MainRecorder.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace viewer {

namespace {

// What a play keeps between its steps.
struct PlayMemory {
    // Row in the frames list to go back to, counted from 0; a negative list row is stored as 0.
    int restoreRow = 0;
    float scale = 0, offsetX = 0, offsetY = 0;
};

// One memory for the whole program: it outlives a single step, and the first step of a new play
// overwrites it.
PlayMemory &Memory() {
    static PlayMemory memory;
    return memory;
}

QToolButton *FramesButton(QWidget *parent, const char *name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// The flags are changed in the view's frames, not through the list widget, so its viewport is told
// to repaint.
void MarkAllFrames(TFormFieldscopeDraw &main, bool marked) {
    for (FrameItemType &frame : main.View().frames)
        frame.flag = marked ? 1 : 0;
    if (auto *list = main.findChild<QListWidget *>("ListBoxFrames"))
        list->viewport()->update();
}

// Null when the cast finds no TFormAutoMove, so callers test it before use.
TFormAutoMove *Player() { return dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer)); }

}  // namespace

PlayStepResult MoveFramesStep(TFormFieldscopeDraw &main, const PlayStepRequest &request) {
    ViewComplete &view = main.View();
    PlayMemory &memory = Memory();
    // The smaller count keeps both the list row and the index into view.frames in range.
    const int count = std::min(main.ListFrameCount(), int(view.frames.size()));
    // ListFrame counts from 0 and position from 1: row 4 is position 5, so the next one is 4 + 2 =
    // 6.
    int position = main.ListFrame() + 2;
    // The first step begins on the first or the current frame rather than the next, and stores the
    // row, scale and offsets for later steps.
    if (request.first) {
        memory.restoreRow = std::max(main.ListFrame(), 0);
        memory.scale = view.scale;
        memory.offsetX = view.xOffset;
        memory.offsetY = view.yOffset;
        position = request.fromFirstFrame ? 1 : memory.restoreRow + 1;
    }
    auto counts = [&](int n) { return !request.selectedOnly || view.frames[std::size_t(n - 1)].flag != 0; };
    // With only frames 2 and 5 of 6 marked, position 3 moves on to 5, and position 6 to 7, past
    // the count.
    while (position <= count && !counts(position))
        ++position;
    PlayStepResult result;
    // Nothing is left to show, so the list goes back to the row stored by the first step.
    if (position > count) {
        main.ShowListFrame(memory.restoreRow, true);
        result.progress = 1;
        result.finished = true;
        return result;
    }
    result.info = "Frame " + QString::number(position);
    view.frameNameCorner = request.frameNamePosition;
    view.frameNameFont = request.frameNameFont.empty() ? DefaultFontText() : request.frameNameFont;
    // A frame the work folder refuses to swap in ends the play on the frame
    // shown, rather than asking for it again at every step.
    if (!main.ShowListFrame(position - 1, !request.scaleByCurrentFrame)) {
        result.progress = 1;
        result.finished = result.refused = true;
        return result;
    }
    // The scale and offsets stored by the first step are put back over whatever the frame change
    // left.
    if (request.scaleByCurrentFrame) {
        view.scale = memory.scale;
        view.xOffset = memory.offsetX;
        view.yOffset = memory.offsetY;
        view.Redraw();
    }
    int considered = 0, after = 0;
    for (int n = 1; n <= count; ++n)
        if (counts(n)) {
            ++considered;
            after += n > position ? 1 : 0;
        }
    // With 5 counted frames and 2 of them after this one, progress is 1 - 2/5 = 0.6.
    result.progress = 1.0 - double(after) / double(std::max(considered, 1));
    // The last frame stays on view when the play ends.
    result.finished = after == 0;
    return result;
}

void RegisterAnimationWindows() {
    ToolWindowEntry player;
    player.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *window = new TFormAutoMove([&main](const PlayStepRequest &r) { return MoveFramesStep(main, r); },
                                         &FieldscopeIni(), &main);
        window->setWindowFlag(Qt::Tool);
        window->SetPlayAllowed(TRecorderPanel::PlayAllowed());
        window->clearFrameName = [&main] {
            if (main.View().frameNameCorner == 0)
                return;
            main.View().frameNameCorner = 0;
            main.View().Redraw();
        };
        return window;
    };
    RegisterToolWindow(ViewerTool::FramePlayer, player);

    ToolWindowEntry recorder;
    recorder.translucent = false;
    recorder.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *top = main.findChild<QWidget *>("PanelTop");
        auto *row = top != nullptr ? qobject_cast<QBoxLayout *>(top->layout()) : nullptr;
        auto *polylines = main.findChild<QWidget *>("ComboBoxPolylines");
        // The panel goes directly behind the polylines box in the top row. Without that row or box
        // it has no place and none is created; the "Record" handler checks for a null window.
        if (row == nullptr || polylines == nullptr)
            return nullptr;
        auto *panel = new TRecorderPanel(main, top);
        row->insertWidget(row->indexOf(polylines) + 1, panel);
        return panel;
    };
    RegisterToolWindow(ViewerTool::Recorder, recorder);
}

void AddAnimationCommands(TFormFieldscopeDraw &main) {
    AddPictureCommands(main);
    // The player is looked up at each call because its window can open and close in the meantime.
    main.framesPlaying = [] { return Player() != nullptr && Player()->IsPlaying(); };

    QMenu *animation = main.menuBar()->addMenu("Animation");
    animation->menuAction()->setObjectName("MenuItemAnimation");
    QAction *record = animation->addAction("Record");
    record->setObjectName("MenuItemRecordAnimation");
    QObject::connect(record, &QAction::triggered, &main, [&main] {
        if (!main.HasData() || main.View().contentKind == ViewMain::ContentPolylines)
            return;
        if (main.View().frames.size() < 2) {
            ErrorBox(&main, "Multi-frame file should be loaded.", "Glimra VIEW");
            return;
        }
        main.MakeToolsVisible(false);
        CloseToolWindow(ViewerTool::BoundaryValues);
        CloseToolWindow(ViewerTool::Watch);
        if (auto *values = main.findChild<QToolButton *>("SpeedButtonArrowValues"))
            values->setChecked(false);
        if (ShowToolWindow(ViewerTool::Recorder, main) == nullptr)
            return;
        main.InspectScreen(2);
        main.View().Redraw();
    });

    main.InspectScreenCallback();

    if (auto *status = main.findChild<QWidget *>("PanelStatus"))
        if (auto *row = qobject_cast<QBoxLayout *>(status->layout()))
            row->insertWidget(row->count() - 1, BuildPanelRecording(status));

    auto *frames = main.findChild<QWidget *>("PanelFrames");
    auto *column = frames != nullptr ? qobject_cast<QBoxLayout *>(frames->layout()) : nullptr;
    // What was added above stays even so; without a frames column only the play and select buttons
    // are left out.
    if (column == nullptr)
        return;
    auto *playFrames = new QWidget(frames);
    playFrames->setObjectName("PanelPlayFrames");
    auto *row = new QHBoxLayout(playFrames);
    row->setContentsMargins(0, 0, 0, 0);
    auto *play = FramesButton(playFrames, "SpeedButtonAutoMove", "Play", "Play");
    play->setCheckable(true);
    auto *select = new QGroupBox("Select", playFrames);
    auto *selectRow = new QHBoxLayout(select);
    selectRow->setContentsMargins(2, 0, 2, 0);
    auto *all = FramesButton(select, "SpeedButtonFramesSelectAll", "All", "Select all");
    auto *none = FramesButton(select, "SpeedButtonFramesUnselectAll", "None", "Unselect all");
    selectRow->addWidget(all);
    selectRow->addWidget(none);
    row->addWidget(play);
    row->addWidget(select, 1);
    column->addWidget(playFrames);
    QObject::connect(all, &QToolButton::clicked, &main, [&main] { MarkAllFrames(main, true); });
    QObject::connect(none, &QToolButton::clicked, &main, [&main] { MarkAllFrames(main, false); });
    // In Qt, setChecked does not emit clicked, so the corrections below do not run this handler
    // again.
    QObject::connect(play, &QToolButton::clicked, &main, [&main, play](bool down) {
        if (down) {
            QWidget *player = ShowToolWindow(ViewerTool::FramePlayer, main);
            if (player == nullptr) {
                play->setChecked(false);
                return;
            }
            // Closing the player raises the button.
            QPointer<QToolButton> button(play);
            QObject::connect(player, &QObject::destroyed, play, [button] {
                if (button)
                    button->setChecked(false);
            });
        } else if (Player() != nullptr && Player()->IsPlaying()) {
            // The click has already raised the button; it is pressed again, as a running play is
            // not closed from here.
            play->setChecked(true);
        } else {
            CloseToolWindow(ViewerTool::FramePlayer);
        }
    });
}

}  // namespace viewer
