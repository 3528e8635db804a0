#pragma once

#include <QWidget>

#include <functional>

class OSettings;

// The circuit canvas on the page: shows the canvas object's screen picture and
// hands the pointer to the form; it keeps the canvas fitted to its own size.
class TPaintBox : public QWidget {
  public:
    explicit TPaintBox(OSettings &canvas, QWidget *parent = nullptr);

    std::function<void(QMouseEvent *)> onPress, onMove, onRelease, onDoubleClick;
    std::function<void()> onResized, onEnter, onLeave;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    OSettings &canvas;
};
