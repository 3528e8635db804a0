/*
 * Keeps the view's angles, shift and zoom and changes them from mouse positions. A change of
 * buttons stores a starting point and the values held there, and later turns and shifts are worked
 * out from these.
 */
#include "viewer/ui/media/ViewTransform3d.h"

#include <algorithm>
#include <iterator>

namespace viewer {

void ViewTransform3d::ResetView3d() {
    std::fill(std::begin(shift), std::end(shift), 0.0f);
    angle[0] = 45;
    angle[1] = 0;
    angle[2] = -15;
    scale = 1;
    startX = startY = lastX = lastY = 0;
    std::fill(std::begin(baseShift), std::end(baseShift), 0.0f);
    std::fill(std::begin(baseAngle), std::end(baseAngle), 0.0f);
    dragButtons = 0;
}

bool ViewTransform3d::DragView3d(bool ignore, int x, int y, int buttons) {
    bool changed = false;
    if (buttons != dragButtons) {
        startX = x;
        startY = y;
        // Working from the stored values keeps rounding from building up over a long drag.
        std::copy(std::begin(shift), std::end(shift), baseShift);
        std::copy(std::begin(angle), std::end(angle), baseAngle);
        dragButtons = buttons;
    }
    const bool left = buttons & DragLeft, right = buttons & DragRight;
    const bool middle = (buttons & DragMiddle) || (left && right);
    // Tested first, because left and right together would otherwise count as a turn.
    if (middle) {
        // Zoom steps build on each other, so an ignored one is lost. Turns and shifts are still
        // stored when ignored; only the return value withholds them.
        if (!ignore) {
            scale = y - lastY >= 0 ? scale * 1.05f : scale / 1.05f;
            changed = true;
        }
    } else if (left) {
        angle[2] = baseAngle[2] + (x - startX) * 0.1f;
        angle[0] = baseAngle[0] - (y - startY) * 0.1f;
        changed = !ignore;
    } else if (right) {
        shift[0] = baseShift[0] + (x - startX) * 0.01f;
        shift[1] = baseShift[1] - (y - startY) * 0.01f;
        changed = !ignore;
    }
    lastX = x;
    lastY = y;
    return changed;
}

void ViewTransform3d::ShiftView3d(double dx, double dy, double dz) {
    shift[0] = static_cast<float>(shift[0] + dx);
    shift[1] = static_cast<float>(shift[1] + dy);
    shift[2] = static_cast<float>(shift[2] + dz);
}

ViewTransform3d &View3dTransform() {
    static ViewTransform3d transform;
    return transform;
}

}  // namespace viewer
