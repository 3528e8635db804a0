#pragma once

#include "mesher/vec3.h"

namespace trimora {

// Geometric predicates in the plane (z is ignored). Both return exact signs:
// a floating-point filter with Shewchuk's error bounds answers almost every call,
// and an exact evaluation in floating-point expansions decides the rest.
// J. R. Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust
// Geometric Predicates", Discrete Comput. Geom. 18 (1997) 305-363.

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 when collinear.
int orient_2d(const Vec3 &a, const Vec3 &b, const Vec3 &c);

// +1 when d lies inside the circle through a, b, c (taken counter-clockwise),
// -1 outside, 0 on it. For clockwise a, b, c the sign is reversed.
int in_circle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d);

// The exact evaluations alone (tests compare them with the filtered forms).
int orient_2d_exact(const Vec3 &a, const Vec3 &b, const Vec3 &c);
int in_circle_exact(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d);

}  // namespace trimora
