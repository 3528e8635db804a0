#pragma once

#include "mesher/vec3.h"

namespace trimora {

// A tolerance with the number of decimals that points are rounded to.
struct Tolerance {
    double val;
    int digits;
};

// The tolerances, thresholds and switches that every stage reads. One default
// set is built at program start; the mesh and the block each own a plain copy.
struct GParam {
    explicit GParam(int dimension = 2);

    Tolerance eps{1e-12, 11};          // point tolerance; decimals of inserted nodes
    Tolerance contour_eps{1e-7, 6};    // end-node matching; decimals of contour points
    double turn_cos = 0.7071067811865476;  // cosine of the largest turn (45 degrees)
    double flat_eps = 1e-12;           // shortest area vector of a cell that is not flat
    double front_ratio = 1.7;
    double close_ratio = 0.7;
    double growth_ratio = 1.25;
    double front_growth = 1.25;
    int front_passes = 0;              // 0: no limit
    bool merge_midpoint = true;
    bool face_spacing = false;
    bool grow_sizes = false;
    int front = 1;                     // node insertion method: 1 advancing front
};

// Rounds each coordinate to the tolerance's decimals (0 to 15):
// floor(c * 10^d + 0.5) / 10^d, the powers taken from a table of exact values.
Vec3 round_point(const Vec3 &p, const Tolerance &t);

}  // namespace trimora
