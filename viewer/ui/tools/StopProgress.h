#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QProgressBar;
class QPushButton;
class QWidget;

namespace viewer {

// The progress of a long piece of work that the user can stop. For its first
// second nothing shows; then `panel`, holding the bar and the "Stop" button,
// does. Each Step gives the event loop a turn at most every 100 ms (on the
// platform's tick counter); during a turn only the button takes input, Esc
// stops as well, a box opened meanwhile takes its answer, and other input is
// dropped. The panel hides again when the object goes. The widgets are not
// owned.
class StopProgress : public QObject {
  public:
    StopProgress(QWidget &panel, QProgressBar &bar, QPushButton &stop);
    ~StopProgress() override;

    // Reports the fraction done; false once the user stopped.
    bool Step(double fraction);
    bool Shown() const;

    // Called once, just before the panel shows.
    std::function<void()> showing;

  protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

  private:
    QWidget &panel;
    QProgressBar &bar;
    QPushButton &stop;
    std::int32_t started = 0, lastTurn = 0;
    bool stopped = false;
};

}  // namespace viewer
