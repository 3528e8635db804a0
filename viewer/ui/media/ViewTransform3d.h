#pragma once

namespace viewer {

// Mouse-button state of a drag, as bits.
enum : int { DragLeft = 8, DragRight = 16, DragMiddle = 32 };

// Rotation, shift and zoom of the three-dimensional windows, driven by drags,
// buttons and the wheel; shared by both windows.
class ViewTransform3d {
  public:
    ViewTransform3d() { ResetView3d(); }

    void ResetView3d();
    // Left drag turns (0.1 degree a pixel), right drag shifts, both or the
    // middle button zoom. Returns whether the view changed; `ignore` (while
    // painting) only follows the mouse.
    bool DragView3d(bool ignore, int x, int y, int buttons);
    void ZoomView3d(double factor) { scale = static_cast<float>(scale * factor); }
    void ShiftView3d(double dx, double dy, double dz);

    float shift[3] = {};
    float angle[3] = {};  // degrees about x, y and z
    float scale = 1;

  private:
    int startX = 0, startY = 0;
    float baseShift[3] = {}, baseAngle[3] = {};
    int dragButtons = 0;
    int lastX = 0, lastY = 0;
};

// The program's one view transform.
ViewTransform3d &View3dTransform();

}  // namespace viewer
