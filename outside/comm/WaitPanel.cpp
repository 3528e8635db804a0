/*
 * Builds a small frame on demand, fills in its text and progress, and centres it over its owner or
 * the primary screen. Show does the building, again when the owner differs, and then calls Place;
 * a filter on the owner calls Place again at each resize. The frame pointer clears itself when the
 * main window deletes the frame, so the other calls test it before they touch the plain label and
 * progress pointers.
 */
#include "outside/comm/WaitPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace comm {

namespace {

// Re-centres the panel when its window is resized.
class OwnerFilter : public QObject {
  public:
    OwnerFilter(QObject *parent, WaitPanel &panel) : QObject(parent), panel(panel) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A resize event arrives after the window has its new size, so Place can read it from the
        // owner.
        if (event->type() == QEvent::Resize)
            panel.Place();
        return QObject::eventFilter(watched, event);
    }

  private:
    WaitPanel &panel;
};

bool HaveWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

}  // namespace

WaitPanel::~WaitPanel() {
    // The widgets belong to the main window (or are top-level); leave them to Qt
    // when the application is already gone.
    if (HaveWidgets()) {
        delete frame.data();
        // With a main window the filter is a child of the frame: deleting the frame has already
        // cleared this pointer, and the delete gets null.
        delete ownerFilter.data();
    }
}

void WaitPanel::Build(QWidget *mainWindow) {
    delete frame.data();
    delete ownerFilter.data();
    ownerFilter = nullptr;
    owner = mainWindow;
    if (mainWindow) {
        frame = new QFrame(mainWindow);
        ownerFilter = new OwnerFilter(frame, *this);
        mainWindow->installEventFilter(ownerFilter);
    } else {
        frame = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    frame->setObjectName("PanelWait");
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    frame->setAutoFillBackground(true);
    // Callers disable the main window while the panel is up: the panel, its
    // child, keeps the colours of an enabled window.
    QPalette palette = frame->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
    }
    frame->setPalette(palette);
    label = new QLabel(frame);
    label->setObjectName("LabelWait");
    label->setAlignment(Qt::AlignCenter);
    progress = new QProgressBar(frame);
    progress->setObjectName("ProgressWait");
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(label);
    layout->addWidget(progress);
}

void WaitPanel::Show(QWidget *mainWindow, const QString &text) {
    if (!HaveWidgets())
        return;
    // A frame without an owner is used again for a null main window, since both sides of the
    // comparison are null.
    if (!frame || owner != mainWindow)
        Build(mainWindow);
    label->setText(text);
    progress->setValue(0);
    Place();
    frame->show();
    frame->raise();
    // Paints at once, because a caller busy with long work may not return to the event loop.
    frame->repaint();
}

void WaitPanel::Hide() {
    if (frame)
        frame->hide();
}

void WaitPanel::SetProgress(int percent) {
    if (!frame)
        return;
    progress->setValue(std::clamp(percent, 0, 100));
    if (frame->isVisible())
        progress->repaint();
}

void WaitPanel::Place() {
    if (!frame)
        return;
    const QFontMetrics metrics(label->font());
    // The wider of the text plus 64 pixels and 36 average characters: a 300 pixel text with 7
    // pixel characters gives max(364, 252) = 364.
    const int width = std::max(metrics.horizontalAdvance(label->text()) + 64,
                               metrics.averageCharWidth() * 36);
    const QSize size(width, frame->sizeHint().height());
    QRect area;
    if (owner)
        area = owner->rect();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // In an 800 x 600 owner the centre is (399, 299), so a 364 x 80 panel starts at (217, 259).
    frame->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

}  // namespace comm
