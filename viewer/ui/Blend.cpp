/*
 * Lets the user set two window opacities with sliders and previews the choice on the window
 * itself. A slider change updates the preview at once and restarts a countdown; once enough timer
 * ticks pass without another change, both values are handed to SetBlendValues together. Closing is
 * refused while that countdown runs. Slider changes are ignored until the window has been shown
 * for the first time.
 */
#include "viewer/ui/Blend.h"

#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WndPos.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace viewer {

namespace {

constexpr int Mirror = 280;  // a bar at p stands for 280 - p
constexpr int QuietTicks = 6;

}  // namespace

TFormBlend::TFormBlend(QWidget *parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FormBlend");
    setWindowTitle("Translucency");
    auto *layout = new QVBoxLayout(this);
    int active = 255, inactive = 255;
    GetBlendValues(active, inactive);
    auto makeBar = [this, layout](const char *group, const char *name, int value) {
        auto *box = new QGroupBox(group, this);
        box->setObjectName(QString("GroupBox") + name);
        auto *row = new QHBoxLayout(box);
        row->addWidget(new QLabel("Opaque", box));
        auto *bar = new QSlider(Qt::Horizontal, box);
        bar->setObjectName(QString("TrackBar") + name);
        // The mirror maps this range onto itself: position 25 stands for 280 - 25 = 255 and
        // position 255 for 25, so even the clearest setting leaves the window faintly visible.
        bar->setRange(25, 255);
        bar->setValue(Mirror - value);
        bar->setMinimumWidth(220);
        row->addWidget(bar, 1);
        row->addWidget(new QLabel("Clear", box));
        // Both the box and its bar are watched: a press on the box moves the focus to its bar, and
        // focus on a bar switches the sample.
        box->installEventFilter(this);
        bar->installEventFilter(this);
        connect(bar, &QSlider::valueChanged, this, [this] { BarChanged(); });
        layout->addWidget(box);
        return bar;
    };
    trackBarOnActive = makeBar("Active Window", "OnActive", active);
    trackBarOnInactive = makeBar("Inactive Window", "OnInactive", inactive);
    auto *close = new QPushButton("Close", this);
    close->setObjectName("ButtonClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    timerRepaint.setInterval(100);
    connect(&timerRepaint, &QTimer::timeout, this, [this] { TimerRepaintTick(); });
}

void TFormBlend::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again after each hide, but position, focus and sample are set up only once.
    if (!firstShow)
        return;
    firstShow = false;
    RestoreWindowPos(this, "Blend");
    trackBarOnActive->setFocus();
    SetBlendSample();
    // Set last, so that nothing done while the window is being set up can start the countdown.
    accepting = true;
}

void TFormBlend::SetBlendSample() {
    // When neither bar has the focus, for instance while it is on the Close button, the sample
    // shows the active value.
    const bool inactive = trackBarOnInactive->hasFocus();
    const QSlider *bar = inactive ? trackBarOnInactive : trackBarOnActive;
    setWindowOpacity((Mirror - bar->value()) / 255.0);
    setWindowTitle(inactive ? "Translucency (as Inactive Window)"
                            : "Translucency (as Active Window)");
}

void TFormBlend::BarChanged() {
    if (!accepting)
        return;
    // Every change starts the count again from zero, so dragging a bar leads to one write after it
    // comes to rest, not one per step.
    countdown = 0;
    timerRepaint.start();
    SetBlendSample();
}

void TFormBlend::TimerRepaintTick() {
    if (countdown < 0)
        return;
    // The sixth tick gets past this test, about 600 ms after the last change at the 100 ms
    // interval.
    if (++countdown < QuietTicks)
        return;
    // Minus one means idle; from here on closeEvent lets the window close.
    countdown = -1;
    timerRepaint.stop();
    SetBlendSample();
    SetBlendValues(Mirror - trackBarOnActive->value(), Mirror - trackBarOnInactive->value());
}

bool TFormBlend::eventFilter(QObject *watched, QEvent *event) {
    auto *box = qobject_cast<QGroupBox *>(watched);
    if (event->type() == QEvent::FocusIn && (watched == trackBarOnActive || watched == trackBarOnInactive))
        SetBlendSample();
    else if (box != nullptr && event->type() == QEvent::MouseButtonPress)
        (box->objectName().endsWith("OnActive") ? trackBarOnActive : trackBarOnInactive)->setFocus();
    // The events are only observed; returning false lets the watched widget handle them as usual.
    return false;
}

void TFormBlend::closeEvent(QCloseEvent *event) {
    // A change still counting down would be lost.
    if (CountdownRunning()) {
        event->ignore();
        return;
    }
    SaveWindowPos(this, "Blend");
    event->accept();
}

void RegisterBlendWindow() {
    ToolWindowEntry entry;
    entry.create = [](TFormFieldscopeDraw &) { return new TFormBlend; };
    // It shows its own sample instead of the table's values.
    entry.translucent = false;
    RegisterToolWindow(ToolWindow::Translucency, entry);
}

}  // namespace viewer
