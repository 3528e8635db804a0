#pragma once

#include <QTimer>
#include <QWidget>

class QGroupBox;
class QSlider;

namespace viewer {

// The translucency window: the opacity of the viewer's tool windows while
// active and while inactive (25..255, 255 opaque), with a live sample on the
// window itself. A bar at position p stands for 280 - p, so the left end is
// opaque. Changes reach the pop-up table 6 ticks of TimerRepaint after the
// last one; closing waits for that.
class TFormBlend : public QWidget {
  public:
    explicit TFormBlend(QWidget *parent = nullptr);

    // One 100 ms step of the countdown (tests call it).
    void TimerRepaintTick();
    bool CountdownRunning() const { return countdown >= 0; }

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void SetBlendSample();
    void BarChanged();

    QSlider *trackBarOnActive = nullptr;
    QSlider *trackBarOnInactive = nullptr;
    QTimer timerRepaint;
    int countdown = -1;
    bool firstShow = true;
    bool accepting = false;
};

// Registers the window under its command.
void RegisterBlendWindow();

}  // namespace viewer
