/*
 * Keeps the interface alive during long work that runs on the same thread. The work calls Step
 * again and again; now and then Step runs the event loop with an application-wide filter in place,
 * so the user can stop the work but not start something else. The button and Esc both set one
 * flag, which is never reset, and Step returns false from then on.
 */
#include "viewer/ui/tools/StopProgress.h"

#include "viewer/model/Utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace viewer {

namespace {

constexpr int ShowAfterMs = 1000;
constexpr int TurnEveryMs = 100;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// A box opened during a turn (the exit question of a window being closed)
// takes its answer.
bool InModalBox(const QObject *receiver) {
    const QWidget *modal = QApplication::activeModalWidget();
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return modal != nullptr && widget != nullptr && (widget == modal || modal->isAncestorOf(widget));
}

}  // namespace

// lastTurn copies started, which works because started is declared first. The first turn therefore
// comes 100 ms after construction.
StopProgress::StopProgress(QWidget &panel, QProgressBar &bar, QPushButton &stop)
    : panel(panel), bar(bar), stop(stop), started(GetTicks()), lastTurn(started) {
    bar.setRange(0, 1000);
    bar.setValue(0);
    connect(&stop, &QPushButton::clicked, this, [this] { stopped = true; });
}

StopProgress::~StopProgress() { panel.hide(); }

bool StopProgress::Shown() const { return panel.isVisible(); }

bool StopProgress::Step(double fraction) {
    // With calls at 40, 80 and 120 ms, the first two return at once without touching the bar and
    // the third takes a turn.
    if (stopped || !TicksPassed(lastTurn, TurnEveryMs))
        return !stopped;
    lastTurn = GetTicks();
    // Tested during turns alone, so work that ends within a second never flashes the panel.
    if (!panel.isVisible() && TicksPassed(started, ShowAfterMs)) {
        if (showing)
            showing();
        panel.show();
        stop.setFocus();
    }
    // The bar runs to 1000: 0.25 gives 250, and 1.2 is held at 1000.
    bar.setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    // Installed just for this turn; left in place, it would go on dropping the user's input
    // afterwards.
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    return !stopped;
}

bool StopProgress::eventFilter(QObject *receiver, QEvent *event) {
    // The platform's input reaches a window first, which hands it on to the
    // widget under it; only the widget is judged here.
    if (!IsUserInput(event->type()) || receiver->isWindowType() || InModalBox(receiver))
        return false;
    // Tested before the receiver, so Esc stops the work wherever the focus is, even before the
    // panel shows.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        stopped = true;
        return true;
    }
    const bool onStop = receiver == &stop && panel.isVisible();
    return !onStop;
}

}  // namespace viewer
