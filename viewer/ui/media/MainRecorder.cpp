/*
 * Records the marked frames of the main window's list into an AVI file, cut to a rectangle chosen
 * on the picture. SelectArea hands the mouse to the area tool, AreaFixed takes the rectangle and
 * locks navigation, and StartRecord checks it and runs RecordAnimation, which gets its pictures
 * from RecordFrame. InspectAnimation sets the state letter together with the buttons that depend
 * on it and tells an open frame player whether it may play. During a recording escPressed and
 * frameFailed carry the reasons to stop from RecordFrame to the cancel callback.
 */
#include "viewer/ui/media/MainRecorder.h"

#include "foundation/FDialogs.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/media/FormAutoMove.h"
#include "viewer/ui/media/FormAviSpeed.h"
#include "viewer/ui/media/SaveNameAsk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

namespace viewer {

namespace {

const char *const BoxTitle = "Glimra VIEW";

QToolButton *PanelButton(QWidget *parent, const char *name, const QString &text, bool checkable = false) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(checkable);
    return button;
}

}  // namespace

// The fixed area stays marked on the picture while the panel is open.
class TRecorderPanel::AreaMark : public QWidget {
  public:
    explicit AreaMark(QWidget *picture) : QWidget(picture) {
        setObjectName("AnimationAreaMark");
        // Mouse events pass through to the picture below, which the mark covers completely.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    void Show(QRect rect) {
        area = rect;
        // The mark covers the whole picture, so the area can be drawn in picture coordinates
        // without shifting. An empty area hides it.
        setGeometry(parentWidget()->rect());
        setVisible(!rect.isEmpty());
        raise();
        update();
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        // drawRect paints its right and bottom lines one pixel beyond the given size; the
        // adjustment keeps the dashes on the area's own last pixels.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }

  private:
    QRect area;
};

// Esc anywhere in the program while the recording runs.
class TRecorderPanel::EscFilter : public QObject {
  public:
    // Installed on the application, so it sees keys for every widget. It writes through the
    // reference, so the flag must outlive the filter.
    explicit EscFilter(bool &pressed) : pressed(pressed) { qApp->installEventFilter(this); }
    ~EscFilter() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            pressed = true;
            // Esc is swallowed here; otherwise the focused widget would act on it too.
            return true;
        }
        return false;
    }

  private:
    bool &pressed;
};

// RecordFrame calls the hook with k once the picture is fully drawn, just before returning it. An
// empty hook is skipped.
std::function<void(int)> &TRecorderPanel::FrameRecorded() {
    static std::function<void(int)> hook;
    return hook;
}

// A function-local static, so the options survive closing the panel and the next one starts with
// them.
AviOptions &TRecorderPanel::Options() {
    static AviOptions options;
    return options;
}

bool TRecorderPanel::PlayAllowed() {
    const auto *panel = dynamic_cast<TRecorderPanel *>(OpenedToolWindow(ViewerTool::Recorder));
    // Without an open recorder playing is allowed; with one, only the states 'S' and 'R' forbid
    // it.
    return panel == nullptr || (panel->state != 'S' && panel->state != 'R');
}

TRecorderPanel::TRecorderPanel(TFormFieldscopeDraw &owner, QWidget *parent)
    : QGroupBox("Record animation", parent), main(owner) {
    setObjectName("GroupBoxRecAni");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    selectArea = PanelButton(this, "SpeedButtonSelAniRect", "Select area", true);
    options = PanelButton(this, "SpeedButtonAviParam", "Options");
    startRecord = PanelButton(this, "SpeedButtonStartRecord", "Start record");
    closeRecording = PanelButton(this, "SpeedButtonCloseAni", "Close recording");
    for (QToolButton *b : {selectArea, options, startRecord, closeRecording})
        layout->addWidget(b);
    connect(selectArea, &QToolButton::clicked, this, [this](bool on) { SelectArea(on); });
    connect(options, &QToolButton::clicked, this, [this] { ShowAviOptions(&main, Options()); });
    connect(startRecord, &QToolButton::clicked, this, [this] { StartRecord(); });
    connect(closeRecording, &QToolButton::clicked, this, &QWidget::close);
    // The mark is a child of the picture, not of the panel. The QPointer becomes null if the
    // picture deletes it first, and deleting null in the destructor does nothing.
    areaMark = new AreaMark(&main.PaintBoxMain());
    // The hook holds a bare pointer to the panel; closeEvent removes it.
    main.Tools().areaFixed = [this](QRect fixed) { AreaFixed(fixed); };
    InspectAnimation('N');
}

// The main window may already be going: only the mark over its picture is ours.
TRecorderPanel::~TRecorderPanel() { delete areaMark.data(); }

void TRecorderPanel::InspectAnimation(char newState, bool prompt) {
    state = newState;
    // Until an area is being chosen a drag on the picture pans it away; while
    // it is chosen the area tool has its own prompt.
    if (state == 'N') {
        if (prompt) {
            main.Tools().SetPrompt(1, "Press \"Select area\" first, then size the area on the picture; until then "
                                      "a drag moves the picture.");
            main.Tools().ShowPrompt(1);
        }
    } else if (state != 'S') {
        main.Tools().ShowPrompt(0);
    }
    // setChecked does not emit clicked, so this cannot call SelectArea again.
    selectArea->setChecked(state == 'S');
    selectArea->setEnabled(state != 'R');
    // Recording needs an area: 'F' has just got one, and 'C' and 'A' still have theirs, so the
    // same area can be recorded again.
    startRecord->setEnabled(state == 'A' || state == 'C' || state == 'F');
    options->setEnabled(state != 'R');
    closeRecording->setEnabled(state != 'R');
    if (auto *player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer)))
        player->SetPlayAllowed(PlayAllowed());
}

void TRecorderPanel::SelectArea(bool on) {
    MouseTools &tools = main.Tools();
    // The old area is dropped in both directions; a new choice starts without one.
    area = QRect();
    areaMark->Show(area);
    if (on) {
        // The tool may call back after the panel is gone, so the callback checks a guarded pointer
        // instead of using this directly.
        QPointer<TRecorderPanel> self(this);
        tools.Switch(MouseTools::Mode::AnimationArea, [self] {
            if (self)
                self->MouseLost();
        });
        InspectAnimation('S');
    } else {
        if (state == 'S')
            tools.Release();
        main.SetNavigationAllowed(true);
        InspectAnimation('N');
    }
}

void TRecorderPanel::MouseLost() {
    // The mouse already belongs to another mode, so nothing is released here, and the false below
    // leaves that mode's prompt alone.
    area = QRect();
    areaMark->Show(area);
    main.SetNavigationAllowed(true);
    InspectAnimation('N', false);
}

void TRecorderPanel::AreaFixed(QRect fixed) {
    area = fixed;
    // No zoom, pan or resize while the area stays fixed.
    main.SetNavigationAllowed(false);
    areaMark->Show(area);
    main.Tools().Release();
    InspectAnimation('F');
}

void TRecorderPanel::closeEvent(QCloseEvent *event) {
    // A running recording still uses the panel's members through its callbacks, so closing is
    // refused until it ends.
    if (state == 'R') {
        event->ignore();
        return;
    }
    MouseTools &tools = main.Tools();
    // Only a mouse the panel holds is let go: another mode that took it stays.
    if (state == 'S')
        tools.Release();
    if (tools.Current() == MouseTools::Mode::Idle) {
        tools.ShowPrompt(0);
        main.pictureDragAllowed = true;
    }
    tools.areaFixed = nullptr;
    main.SetNavigationAllowed(true);
    areaMark->Show(QRect());
    main.View().Redraw();
    // Set directly, because InspectAnimation('N') would bring up the "Select area" prompt for a
    // panel that is closing.
    state = 'N';
    if (auto *player = dynamic_cast<TFormAutoMove *>(OpenedToolWindow(ViewerTool::FramePlayer)))
        player->SetPlayAllowed(true);
    QGroupBox::closeEvent(event);
    main.InspectScreen(1);
}

bool TRecorderPanel::EscPressed() {
    // The recording keeps control between frames; without handling events here the Esc key would
    // never reach EscFilter.
    QApplication::processEvents();
    return escPressed;
}

// Returns the picture of the k-th marked frame, counted from 0, or an empty image on Esc, past the
// last marked frame, or when the picture could not be taken. In the last case frameFailed is set
// as well.
QImage TRecorderPanel::RecordFrame(int k) {
    if (EscPressed())
        return {};
    ViewComplete &view = main.View();
    int n = 0;
    // Finds the list index n of the k-th marked frame. With flags 1, 0, 1 and k = 1, marked goes
    // from -1 to 0 at n = 0, stays there at n = 1 and reaches 1 at n = 2.
    for (int marked = -1; n < int(view.frames.size()); ++n)
        if (view.frames[std::size_t(n)].flag != 0 && ++marked == k)
            break;
    if (n >= int(view.frames.size()))
        return {};
    // Progress follows the position in the whole list, not among the marked frames: n = 2 of 4
    // frames gives 75.
    const int percent = int(std::lround((n + 1) * 100.0 / double(view.frames.size())));
    if (auto *progress = main.findChild<QProgressBar *>("ProgressBarRecording")) {
        progress->setValue(percent);
        progress->repaint();
    }
    ShowPercentInTitle(percent);
    // LoadFrame counts from 1, n from 0.
    view.LoadFrame(n + 1);
    // With this option each frame is drawn with the scale and offsets that held when the recording
    // started. They are put back after LoadFrame and before Redraw, so that the drawing uses them.
    if (Options().scaleByCurrentFrame) {
        view.scale = keptScale;
        view.xOffset = keptOffsetX;
        view.yOffset = keptOffsetY;
    }
    view.Redraw();
    QApplication::processEvents();
    const QImage &slot = view.Slot()->SlotBitmap();
    QImage picture = slot.copy(recordRect).convertToFormat(QImage::Format_RGB32);
    // Copying from an empty bitmap gives an empty image, so a differing size means there is no
    // usable picture.
    if (picture.size() != recordRect.size()) {
        frameFailed = true;
        return {};
    }
    DrawFrameName(picture, QString::fromStdString(view.frames[std::size_t(n)].name), Options().frameNamePosition,
                  Options().frameNameFont);
    QPainter painter(&picture);
    // The offsets turn picture coordinates into those of the cut: with recordRect starting at x =
    // 11, a legend at x = 50 lands at 39.
    main.Legend().DrawLegendOnPicture(painter, -recordRect.left(), -recordRect.top());
    main.RefVect().DrawRefVectOnPicture(painter, -recordRect.left(), -recordRect.top());
    // The return value is formed before the painter's destructor runs, so painting must be
    // finished explicitly.
    painter.end();
    if (FrameRecorded())
        FrameRecorded()(k);
    return picture;
}

// Checks everything first, so that up to the name dialog a return leaves the view and the window
// state unchanged. From there on the changed states are put back after RecordAnimation, whether it
// completed or not.
void TRecorderPanel::StartRecord() {
    if (!main.CheckBusy())
        return;
    const QSize box = main.PaintBoxMain().size();
    // One pixel inside the selected area; every edge must lie on the picture.
    const int left = area.left() + 1, top = area.top() + 1;
    const int right = area.left() + area.width() - 1, bottom = area.top() + area.height() - 1;
    if (area.isEmpty() || left < 0 || right > box.width() || top < 0 || bottom > box.height() || right <= left ||
        bottom <= top) {
        ErrorBox(&main, "Seleced area is out of screen.", BoxTitle);
        return;
    }
    ViewComplete &view = main.View();
    int marked = 0;
    for (const FrameItemType &frame : view.frames)
        marked += frame.flag != 0 ? 1 : 0;
    if (marked < 2) {
        ErrorBox(&main, "At least 2 frames should be selected.", BoxTitle);
        return;
    }
    const QString proposed = QFileInfo(QString::fromStdString(main.CurrentFile())).completeBaseName();
    QString chosen = AskSaveName(&main, "Save animation file", proposed, "Avi files (*.avi)");
    if (chosen.isEmpty())
        return;
    // Only a name without a suffix gets one: "run" becomes "run.avi".
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += ".avi";

    recordRect = QRect(left, top, right - left, bottom - top);
    keptScale = view.scale;
    keptOffsetX = view.xOffset;
    keptOffsetY = view.yOffset;
    view.ownersWanted = false;
    view.Slot()->FreeSlotOwners();
    // The flag's earlier value comes back at the very end; it is false only while the list frame
    // is shown again.
    const bool wasRecording = main.RecordingActive();
    main.SetRecordingActive(true);
    main.InspectScreen(0);
    InspectAnimation('R');
    QWidget *panel = main.findChild<QWidget *>("PanelRecording");
    if (auto *progress = main.findChild<QProgressBar *>("ProgressBarRecording"))
        progress->setValue(0);
    if (panel != nullptr)
        panel->show();
    // Both flags may still be set from an earlier recording and would stop this one at once.
    escPressed = false;
    frameFailed = false;
    const QString title = QApplication::applicationDisplayName();
    RecordingResult result;
    {
        // The block removes the filter as soon as the recording ends, so Esc works normally in the
        // message boxes below.
        const EscFilter esc(escPressed);
        result = RecordAnimation(chosen.toStdString(), Options(), GetDataDir(),
                                 [this](int k) { return RecordFrame(k); },
                                 // A frame that could not be taken must not pass for the end of the recording.
                                 [this] { return EscPressed() || frameFailed; });
    }
    // Puts back the name saved before the recording, since the percentage is shown in the title
    // meanwhile.
    QApplication::setApplicationDisplayName(title);
    if (panel != nullptr)
        panel->hide();
    view.ownersWanted = true;
    main.SetRecordingActive(false);
    main.ShowListFrame(main.ListFrame(), true);
    main.InspectScreen(2);
    if (result.completed) {
        InspectAnimation('C');
        InfoBox(&main, RecordingCompletedText, BoxTitle);
    } else {
        InspectAnimation('A');
        ErrorBox(&main, QString::fromStdString(result.message), BoxTitle);
    }
    main.SetRecordingActive(wasRecording);
    EnablePopUps(true);
}

QWidget *BuildPanelRecording(QWidget *parent) {
    auto *panel = new QWidget(parent);
    // StartRecord and RecordFrame find the panel and its bar by these object names and do without
    // them if they are absent. The panel stays hidden until a recording starts.
    panel->setObjectName("PanelRecording");
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel("Recording... Esc to cancel.", panel);
    title->setStyleSheet("background: yellow; padding: 2px 6px;");
    auto *progress = new QProgressBar(panel);
    progress->setObjectName("ProgressBarRecording");
    progress->setRange(0, 100);
    progress->setMaximumWidth(200);
    layout->addWidget(title);
    layout->addWidget(progress, 1);
    panel->hide();
    return panel;
}

}  // namespace viewer
