#pragma once

namespace viewer {

// Point and segment geometry for picking lines and probes (singles, as stored).
struct PointF {
    float x = 0, y = 0;
};

// Squared distance from p to the segment ab (to a when ab has no length).
float PointSegDistSqr(PointF a, PointF b, PointF p);
// p within tol of ab: near an end in both coordinates, or inside the widened
// box of ab and nearer than tol.
bool NearSegmentTest(PointF a, PointF b, PointF p, float tol);

}  // namespace viewer
