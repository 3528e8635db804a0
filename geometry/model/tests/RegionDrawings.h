#pragma once

// Drawings made from a seed in families where edges meet at zero angles, graze
// or nearly touch: cusps, a ball on a board, half discs between tangent
// lines, stadiums and bullets, polylines closed and open, near misses and
// grazes, at the scales of micrometres and of 100 mm, near and far from the
// origin. Coordinates are dyadic (exact in float, as the model stores them):
// arc ends lie on quarter turns or on Pythagorean directions (3/5, 4/5), and
// the whole drawing is turned by exact integer matrices, so the three points
// of every arc lie on one exact circle and the reference reads the drawing
// as drawn. Touches within the drawing's zero that are not exact are said in
// the drawing's expectation: those must be refused, not compared.
//
// A drawing is entered into the geometry model as a user types it (lines,
// arcs by three points, circles by centre and radius, polylines point by
// point); the model's blocks are measured from their edges here, apart from
// the model's own areas.

#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/RegionReference.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace region_drawings {

using region_reference::Point;

// The model's zero in the drawing's units (mm).
constexpr double GeomZero = 0.001;

// One object as typed: a line (two points), an arc (start, middle, end), a
// circle (centre, then the point at the radius' left end), or a polyline
// through its points (closed when its first and last point are the same).
struct Item {
    enum Kind { Line, Arc, Circle, Polyline } kind = Line;
    std::vector<Point> p;
    double radius = 0;  // circles
};

enum class Expect {
    Faces,    // exact: refused with a cure, or its blocks are the reference's faces
    Refusal,  // touches within the zero that the reference does not see: refused
    Small,    // features at the zero's size: as Faces, or told they are too small
    // Crossings and grazes within the zero, not exact: refused with a cure that is
    // followed to a pass, or told too small; faces thinner than the zero are the
    // touch itself, not regions.
    WithinZero,
};

struct Drawing {
    std::string family;
    std::string description;  // family, variant, orientation, scale and place
    Expect expect = Expect::Faces;
    std::vector<Item> items;
    double extent = 1;  // largest |coordinate|, for the float rounding of the model
};

// The families, in the order the seeds take them.
const std::vector<std::string> &Families();
// The drawing of a seed; seed % Families().size() picks its family.
Drawing Make(std::uint32_t seed);

// The drawing as a table row of literal inputs, to paste into the regression
// table of the test.
std::string Literal(const Drawing &drawing);

// The reference's input: the drawing's literal coordinates.
std::vector<region_reference::Curve> Curves(const Drawing &drawing);

// The drawing typed into the model, as a user types it; the model's first
// error when one of the objects was refused.
QString Enter(DwgComplete &doc, const Drawing &drawing);

// The model's edges now (after splits too), with their ids.
std::vector<region_reference::Curve> ModelCurves(const DwgComplete &doc, std::vector<std::int32_t> *ids = nullptr);

// The areas of the model's blocks in the current frame, each bounded by its
// own contour and the contours it owns; ascending.
std::vector<double> BlockAreas(const DwgComplete &doc);

}  // namespace region_drawings
