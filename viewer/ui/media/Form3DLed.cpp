/*
 * Shows the chosen frames of a result as one scene and rebuilds it when the choice changes. A tick
 * in the list starts a countdown on the apply timer; when it runs out, the ticks are written to
 * `chosenFrames` and Rebuild fills the scene from them. The picture draws whatever that scene
 * holds at its next repaint. `acting` keeps changes made by the code from counting as the user's,
 * and `applying` marks a running rebuild.
 */
#include "viewer/ui/media/Form3DLed.h"

#include "foundation/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/media/LedScene.h"
#include "viewer/ui/media/Scene3dPanel.h"
#include "viewer/ui/media/Scene3dView.h"
#include "viewer/ui/media/SceneDrawing.h"
#include "viewer/ui/media/ScenePlanes.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace viewer {

namespace {
const char *const Section = "3D View Led";
}

TForm3DLed::TForm3DLed(ViewComplete &shown, std::string &chosen, platform::IniFile *settingsFile, QWidget *owner)
    : QDialog(owner), view(shown), chosenFrames(chosen), settings(settingsFile) {
    setObjectName("Form3DLed");
    setWindowTitle("3D View");
    ViewTransform3d &transform = View3dTransform();
    transform.ResetView3d();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("SplitterFrames");
    // The callback needs no window state: it draws the scene from Scene3d(), the same one Rebuild
    // fills.
    picture = new Scene3dView(transform, [](QOpenGLFunctions_1_1 &gl) { DrawScene(gl, Scene3d()); }, splitter);
    auto *side = new QWidget(splitter);
    side->setObjectName("PanelFrames");
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    frames = new QListWidget(side);
    frames->setObjectName("CheckListBoxFrames");
    sideLayout->addWidget(frames, 1);
    auto *selection = new QHBoxLayout;
    auto *all = new QPushButton("All", side);
    all->setObjectName("SpeedButtonAllSel");
    auto *none = new QPushButton("None", side);
    none->setObjectName("SpeedButtonNoneSel");
    selection->addWidget(all);
    selection->addWidget(none);
    sideLayout->addLayout(selection);
    splitter->addWidget(picture);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({480, 160});

    auto *panel = new Scene3dPanel(transform, [this] { RedrawPicture(); }, this);
    drawGrid = new QCheckBox("Draw Grid", panel);
    drawGrid->setObjectName("CheckBoxDrawGrid");
    panel->AddGroup(drawGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(panel);
    resize(Saved3dWindowSize(settings, Section, QSize(760, 540), *this));

    const QString list = QString::fromStdString(chosenFrames);
    // Frames are numbered from 1 in the comma list but from 0 in the vector. With the list "1,3"
    // the first and third rows are ticked, and an empty list ticks all.
    for (int n = 1; n <= int(view.frames.size()) && n <= ViewComplete::MaxFrames; ++n) {
        auto *item = new QListWidgetItem(QString::fromStdString(view.frames[std::size_t(n - 1)].name), frames);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool checked = chosenFrames.empty() || InCommaList(QString::number(n), list);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    applyTimer = new QTimer(this);
    applyTimer->setObjectName("TimerApplyBlocks");
    applyTimer->setInterval(100);
    connect(applyTimer, &QTimer::timeout, this, [this] { TimerApplyBlocksTimer(); });
    connect(frames, &QListWidget::itemChanged, this, [this] { StartApply(); });
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(drawGrid, &QCheckBox::toggled, this, [this](bool on) {
        if (!acting)
            return;
        view.threeDGridLines = on;
        Rebuild(false);
        RedrawPicture();
    });

    // The grid box starts unticked, so the view's flag is set to match before the first build uses
    // it. Only this build normalises; `acting` goes on last, so nothing during construction starts
    // a rebuild.
    view.threeDGridLines = false;
    Rebuild(true);
    acting = true;
}

// The scene is not a member of the window and would otherwise keep its contents after it.
TForm3DLed::~TForm3DLed() { Scene3d().ClearScene(); }

void TForm3DLed::Rebuild(bool normalise) {
    buildError = Build3DLedScene(view, Scene3d(), chosenFrames, normalise);
}

void TForm3DLed::RedrawPicture() { picture->update(); }

void TForm3DLed::StartApply() {
    if (!acting)
        return;
    // Each further tick starts the count again, so a run of quick changes leads to a single
    // rebuild after the last one.
    applyCountdown = 0;
    applyTimer->start();
}

void TForm3DLed::CheckAll(bool checked) {
    // Every setCheckState may emit itemChanged. With `acting` off these are ignored, and one
    // StartApply afterwards covers the whole list.
    acting = false;
    for (int i = 0; i < frames->count(); ++i)
        frames->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    acting = true;
    StartApply();
}

void TForm3DLed::TimerApplyBlocksTimer() {
    if (applyCountdown < 0 || applying)
        return;
    // Counts 1 to 5 return and the sixth goes on, about 600 ms after the last change at 100 ms a
    // beat.
    if (++applyCountdown <= 5)
        return;
    // The countdown is ended before the build, not after it. A change arriving during the build
    // can thus start a new one, whose beats wait until `applying` is off again.
    applyCountdown = -1;
    applyTimer->stop();
    applying = true;
    std::string list;
    for (int i = 0; i < frames->count(); ++i)
        if (frames->item(i)->checkState() == Qt::Checked) {
            if (!list.empty())
                list += ',';
            list += std::to_string(i + 1);
        }
    // An empty string stands for all frames, so having none ticked needs its own mark.
    chosenFrames = list.empty() ? "-" : list;
    // The fit of the first build stays, so the picture does not jump.
    Rebuild(false);
    applying = false;
    RedrawPicture();
}

void TForm3DLed::closeEvent(QCloseEvent *event) {
    // Closing is refused during a rebuild as well as during painting, as both still use the
    // window.
    if (picture->Painting() || applying) {
        event->ignore();
        return;
    }
    Save3dWindowSize(settings, Section, *this);
    QDialog::closeEvent(event);
}

}  // namespace viewer
