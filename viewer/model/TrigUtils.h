#pragma once

#include <vector>

namespace viewer {

// Triangle geometry for interpolation and hit tests in model coordinates.

// Three corners with their values and the plane value = a x + b y + c through
// them (valid unless the corners are nearly collinear).
struct TTriangle {
    double x[3] = {}, y[3] = {}, value[3] = {};
    double a = 0, b = 0, c = 0;
    bool planeValid = false;
};

struct TIntPoint {
    int x = 0, y = 0;
};

constexpr int MaxLinePoints = 5000;

// The integer points of the segment by Bresenham's steps, both ends included;
// a longer walk keeps its first 4999 points and the end point.
std::vector<TIntPoint> LinePoints(int x1, int y1, int x2, int y2);
// The same points written into out (room for MaxLinePoints); returns their count.
int LinePointsInto(int x1, int y1, int x2, int y2, TIntPoint *out);
// ±pi/2 (the sign of a) when |b| < 1e-10, else atan2(a, b).
double SafeArcTan2(double a, double b);
// The squared distance of the point from the line through the two points is
// below the tolerance.
bool NearLine(double x1, double y1, double x2, double y2, double px, double py, double tolerance);
// With the edge option a point on (or within a thousandth of the shortest side
// of) a side counts as in.
bool PointInTriangle(bool edgeOption, const double x[3], const double y[3], double px, double py);
double CentroidDistance2(const double x[3], const double y[3], double px, double py);
void TrianglePlane(TTriangle &triangle);
double TriangleInterpolate(const TTriangle &triangle, double x, double y);
double InterpolateInTriangle(TTriangle &triangle, double x, double y);

}  // namespace viewer
