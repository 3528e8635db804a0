#include "mesher/errors.h"
#include "mesher/surface.h"
#include "mesher/triangle.h"

#include <algorithm>
#include <array>

namespace trimora {

Triangle *walk_to(Triangle *start, const Vec3 &p, Location &loc) {
    Triangle *cell = try_walk_to(start, p, loc);
    TRIMORA_ASSERT(cell != nullptr, "cbuf[c] != cur_cell");
    return cell;
}

Triangle *try_walk_to(Triangle *start, const Vec3 &p, Location &loc) {
    Triangle *cur = start;
    loc = cur->find_relative_loc(p);
    if (!loc.is_outside() || cur->is_fixed_face(loc.i))
        return cur;
    // The last cells passed: meeting one again means the walk runs in a circle.
    // A longer circle shows as more steps than there are cells.
    std::array<Triangle *, 100> passed{};
    std::size_t slot = 0;
    const std::size_t maxSteps = start->get_owner()->cells().size();
    for (std::size_t steps = 0;; ++steps) {
        if (steps > maxSteps || std::find(passed.begin(), passed.end(), cur) != passed.end())
            return nullptr;
        passed[slot] = cur;
        slot = (slot + 1) % passed.size();
        Triangle *next = cur->neighbour(loc.i);
        // A face that is not fixed always has a neighbour.
        if (!next)
            TRIMORA_IMPOSSIBLE();
        cur = next;
        loc = cur->find_relative_loc(p);
        if (!loc.is_outside() || cur->is_fixed_face(loc.i))
            return cur;
    }
}

}  // namespace trimora
