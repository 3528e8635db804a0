/*
 * Shows a three-dimensional scene in an OpenGL widget and turns mouse input into changes of a
 * shared ViewTransform3d. paintGL sets projection and view, then leaves the scene to the draw
 * callback. Mouse and wheel handlers only change the transform and request an update; the drawing
 * follows in the next paint.
 */
#include "viewer/ui/media/Scene3dView.h"

#include "platform/Clock.h"
#include "viewer/ui/media/SceneDrawing.h"
#include "viewer/ui/media/ViewTransform3d.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace viewer {

QSurfaceFormat Scene3dFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

Scene3dView::Scene3dView(ViewTransform3d &viewTransform, Draw drawScene, QWidget *parent)
    : QOpenGLWidget(parent), transform(viewTransform), draw(std::move(drawScene)) {
    setObjectName("Scene3d");
    setFormat(Scene3dFormat());
    // Moves without a pressed button are reported too, so Drag also runs with state 0.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(100, 100);
}

void Scene3dView::initializeGL() { initializeOpenGLFunctions(); }

void Scene3dView::resizeGL(int width, int height) {
    // Qt passes logical sizes, while glViewport wants device pixels: 400 at a ratio of 1.5 becomes
    // 600.
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<int>(width * ratio), static_cast<int>(height * ratio));
    SetProjection3d(*this, width, height);
}

void Scene3dView::paintGL() {
    // Raised for the length of the drawing and lowered before firstPaint, which runs once after
    // the first picture.
    ++painting;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetProjection3d(*this, width(), height());
    ApplyView3d(*this, transform);
    if (draw)
        draw(*this);
    --painting;
    if (!painted) {
        painted = true;
        if (firstPaint)
            firstPaint();
    }
}

void Scene3dView::Drag(QMouseEvent *event) {
    // On release buttons() no longer contains the released button, so the transform sees the drag
    // end.
    const Qt::MouseButtons buttons = event->buttons();
    const int state = (buttons & Qt::LeftButton ? DragLeft : 0) | (buttons & Qt::RightButton ? DragRight : 0) |
                      (buttons & Qt::MiddleButton ? DragMiddle : 0);
    const QPoint at = event->position().toPoint();
    if (transform.DragView3d(Painting(), at.x(), at.y(), state))
        update();
}

void Scene3dView::mousePressEvent(QMouseEvent *event) { Drag(event); }
void Scene3dView::mouseMoveEvent(QMouseEvent *event) { Drag(event); }
void Scene3dView::mouseReleaseEvent(QMouseEvent *event) { Drag(event); }

void Scene3dView::wheelEvent(QWheelEvent *event) {
    event->accept();
    const int delta = event->angleDelta().y();
    if (Painting() || delta == 0)
        return;
    // At most one step every 100 ms: a spun wheel does not run away.
    const std::uint32_t now = platform::TickCountMs();
    // wheelStepped lets the first step through, when there is no earlier time to compare with.
    if (wheelStepped && now - lastWheel < 100)
        return;
    wheelStepped = true;
    lastWheel = now;
    // The two factors are nearly reciprocal, so opposite steps cancel almost exactly.
    transform.ZoomView3d(delta < 0 ? 1.2 : 0.8333333);
    update();
}

}  // namespace viewer
