/*
 * Grows a box point by point, the first point replacing the zero bounds, and measures its farthest
 * corner from the origin.
 */
#include "platform/LampSize.h"

#include <algorithm>
#include <cmath>

namespace platform {

void NodeBox::Add(double x, double y) {
    if (empty) {
        xMin = xMax = x;
        yMin = yMax = y;
        empty = false;
        return;
    }
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

double LampSize(const NodeBox &box) {
    if (box.empty)
        return 0;
    // x from -3 to 2 and y from -1 to 4 give hypot(3, 4) = 5.
    return std::hypot(std::max(std::fabs(box.xMax), std::fabs(box.xMin)),
                      std::max(std::fabs(box.yMax), std::fabs(box.yMin)));
}

}  // namespace platform
