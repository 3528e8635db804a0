/*
 * Draws a small progress panel over a parent widget while a long operation keeps the GUI thread
 * busy. All its functions but the title one share one static record, whose frame pointer tells
 * whether a panel is up. Changes are repainted at once and followed by a short turn of the event
 * loop, which would otherwise wait for the caller.
 */
#include "viewer/ui/WaitPanel.h"

#include "viewer/model/Utils.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <cmath>

namespace viewer {

namespace {

struct Panel {
    // Becomes null by itself when the parent deletes the frame. Label and bar are its children, so
    // use them only while it is non-null.
    QPointer<QFrame> frame;
    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
    std::int32_t lastUpdate = 0;
};

Panel &Current() {
    static Panel panel;
    return panel;
}

// User input stays queued, so a click cannot start another action in the middle of the operation.
void Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

void ShowWaitPanel(QWidget *parent, const QString &text) {
    HideWaitPanel();
    if (parent == nullptr)
        return;
    Panel &p = Current();
    p.frame = new QFrame(parent);
    p.frame->setObjectName("PanelWait");
    p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p.frame->setLineWidth(2);
    p.frame->setAutoFillBackground(true);
    p.frame->setGeometry((parent->width() - 245) / 2, (parent->height() - 55) / 2, 245, 55);
    p.label = new QLabel(text, p.frame);
    p.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    p.label->setGeometry(2, 14, 241, 24);
    p.bar = new QProgressBar(p.frame);
    p.bar->setTextVisible(false);
    p.bar->setGeometry(2, 43, 241, 10);
    p.bar->hide();
    p.frame->show();
    p.frame->raise();
    p.frame->repaint();
    Pump();
    p.lastUpdate = 0;
}

void HideWaitPanel() {
    Panel &p = Current();
    if (!p.frame)
        return;
    delete p.frame;
    p.frame = nullptr;
    Pump();
}

bool WaitPanelShown() { return !Current().frame.isNull(); }

QString WaitPanelText() { return WaitPanelShown() ? Current().label->text() : QString(); }

void SetWaitProgress(double fraction) {
    Panel &p = Current();
    if (!p.frame)
        return;
    // 0.256 gives 26; QProgressBar ignores values outside its default range of 0 to 100.
    p.bar->setValue(int(std::lround(fraction * 100)));
    p.bar->show();
    p.frame->repaint();
    Pump();
    p.lastUpdate = GetTicks();
}

void UpdateWaitProgress(double fraction) {
    // A value that comes too early is dropped, not kept for later; CompleteWaitProgress bypasses
    // this limit.
    if (TicksPassed(Current().lastUpdate, 100))
        SetWaitProgress(fraction);
}

void CompleteWaitProgress() { SetWaitProgress(1.0); }

void ShowPercentInTitle(int percent) {
    const QString title = QString::number(percent) + "% ";
    if (QApplication::applicationDisplayName() != title)
        QApplication::setApplicationDisplayName(title);
}

}  // namespace viewer
