#pragma once

#include <QOpenGLFunctions_1_1>
#include <QOpenGLWidget>

#include <cstdint>
#include <functional>

namespace viewer {

class ViewTransform3d;

// The drawing area of the three-dimensional windows: a double-buffered,
// depth-buffered compatibility context, white background, orthographic
// projection, the shared view transform driven by drags and the wheel. What is
// drawn comes from the window.
class Scene3dView : public QOpenGLWidget, protected QOpenGLFunctions_1_1 {
  public:
    using Draw = std::function<void(QOpenGLFunctions_1_1 &)>;
    Scene3dView(ViewTransform3d &transform, Draw draw, QWidget *parent);

    bool Painting() const { return painting > 0; }
    // Called once, after the first picture is on the screen.
    std::function<void()> firstPaint;

  protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    void Drag(QMouseEvent *event);

    ViewTransform3d &transform;
    Draw draw;
    int painting = 0;
    bool painted = false;
    std::uint32_t lastWheel = 0;
    bool wheelStepped = false;
};

// The surface format of the three-dimensional windows.
QSurfaceFormat Scene3dFormat();

}  // namespace viewer
