/*
 * Gathers a picture from a caller that sends the same items twice, each round between
 * BeginScenePass and EndScenePass. The end of the first round sizes the lists and works out scale
 * and offset from the bounds; the second fills the lists by index. The counters are totals in the
 * first round and the next free slot in the second.
 */
#include "viewer/ui/media/ScenePlanes.h"

#include <cmath>

namespace viewer {

void ScenePlanes::BeginScenePass(int newPass, bool normalising) {
    pass = newPass;
    normalise = normalising;
    triangleCount = quadCount = lineCount = 0;
    // Pass 2 restarts only the counters, since it needs the fit from pass 1. A pass 1 that does
    // not normalise also keeps the scale and offset already held.
    if (pass != 1)
        return;
    firstPoint = true;
    low = high = {0, 0, 0};
    if (normalise) {
        scale = 1;
        offset = {0, 0, 0};
    }
}

// The first point sets both bounds; starting from zero would make a lone point at 5 span 0..5.
void ScenePlanes::Widen(double x, double y, double z) {
    const double point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (firstPoint || point[i] < low[i])
            low[i] = point[i];
        if (firstPoint || point[i] > high[i])
            high[i] = point[i];
    }
    firstPoint = false;
}

SceneVertex ScenePlanes::Placed(TColor colour, double x, double y, double z) const {
    SceneVertex v{x * scale + offset[0], y * scale + offset[1], z * scale + offset[2]};
    ColorToRGBReals(colour, v.red, v.green, v.blue);
    return v;
}

bool ScenePlanes::AddVertex(std::vector<SceneVertex> &list, int &count, TColor colour, double x, double y,
                            double z) {
    if (pass == 1) {
        ++count;
        Widen(x, y, z);
        return true;
    }
    if (pass != 2 || count >= static_cast<int>(list.size()))
        return false;
    list[static_cast<std::size_t>(count++)] = Placed(colour, x, y, z);
    return true;
}

void ScenePlanes::AddSceneTriangleVertex(TColor colour, double x, double y, double z) {
    AddVertex(triangles, triangleCount, colour, x, y, z);
}

void ScenePlanes::AddSceneQuadVertex(TColor colour, double x, double y, double z) {
    AddVertex(quads, quadCount, colour, x, y, z);
}

void ScenePlanes::AddSceneLine(double x1, double y1, double z1, double x2, double y2, double z2) {
    if (pass == 1) {
        ++lineCount;
        Widen(x1, y1, z1);
        Widen(x2, y2, z2);
        return;
    }
    if (pass != 2 || lineCount >= static_cast<int>(lines.size()))
        return;
    const SceneVertex a = Placed(0, x1, y1, z1), b = Placed(0, x2, y2, z2);
    lines[static_cast<std::size_t>(lineCount++)] = {a.x, a.y, a.z, b.x, b.y, b.z};
}

void ScenePlanes::EndScenePass() {
    if (pass != 1)
        return;
    // The slots exist before pass 2, so those it does not fill stay at zero.
    triangles.assign(static_cast<std::size_t>(triangleCount), {});
    quads.assign(static_cast<std::size_t>(quadCount), {});
    lines.assign(static_cast<std::size_t>(lineCount), {});
    if (!normalise)
        return;
    // Negative means no axis has been measured yet. The smallest 2 / extent wins: extents 4, 2 and
    // 0.5 give 0.5 and 1, height is skipped, and the scale is 0.5.
    scale = -1;
    for (int i = 0; i < 3; ++i) {
        const double extent = high[i] - low[i];
        // Height counts only when it is more than a unit: flat layers stay flat.
        if (std::fabs(extent) > (i < 2 ? 1e-20 : 1.0)) {
            const double s = 2 / extent;
            if (s < scale || scale < 0)
                scale = s;
        }
    }
    // Nothing to measure (an empty scene or a single point): unscaled, not mirrored.
    if (scale < 0)
        scale = 1;
    // Moves the middle of the bounds to zero: 0..4 at scale 0.5 gets offset -1 and lands on -1..1.
    for (int i = 0; i < 3; ++i)
        offset[i] = -(high[i] + low[i]) * scale / 2;
}

void ScenePlanes::ClearScene() {
    triangles.clear();
    quads.clear();
    lines.clear();
}

ScenePlanes &Scene3d() {
    static ScenePlanes scene;
    return scene;
}

}  // namespace viewer
