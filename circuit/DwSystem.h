#pragma once

#include "circuit/OLedLinc.h"

#include <string>
#include <vector>

// The outline of the dice geometry as the hub dumps it: points, curves and
// blocks, counted from 1 (curve points and block curves are indexes into the
// arrays), with the bounding box of the outline in model units.
struct DwPoint {
    int id = 0;
    int index = 0;
    double x = 0;
    double y = 0;
};

struct DwLine {
    int id = 0;
    int index = 0;
    int kind = 0;  // 0 line, 1 arc, 2 spline, -1 other
    std::u16string param;  // arcs: xc, yc, r, fi, dfi (radians)
    std::vector<int> points;
};

struct DwBlock {
    int id = 0;
    bool highlight = false;
    std::u16string param;  // ID, MAT, NAME
    std::vector<int> curves;
};

// A vector with its length and its angle in [0, 2 pi).
struct Gpoint {
    double x = 0, y = 0, length = 0, angle = 0;
    void SetPolar();
};
// Signed area of the triangle: its sign gives the orientation of a, b, c.
double TriangleArea(const Gpoint &a, const Gpoint &b, const Gpoint &c);

class DwSystem {
  public:
    // "" when read, else "Error: File not found." or "Error: Section not found.";
    // a failed read keeps the outline as it was.
    std::u16string ReadDiceOutline(const std::u16string &path);
    int FindCurve(int id) const;
    int FindDwBlock(int id) const;
    int NPoints() const { return static_cast<int>(points.size()); }

    int changeCount = -1;  // of the dice geometry when last read
    int nLedBlocks = 0;
    double xMax = 1, xMin = -1, yMax = 1, yMin = -1;
    std::vector<DwPoint> points;
    std::vector<DwLine> curves;
    std::vector<DwBlock> blocks;
};

// Fills an arc's parameter text from its points (empty for three points on a line).
void ComputeArc(DwLine &curve, const std::vector<DwPoint> &points);

// The dice (blocks with a material tag other than "-") of the dump into the die
// blocks; settings and links follow the block ids. False when the file or one of
// its sections is missing (the blocks stay).
bool ReadBlockList(const std::u16string &path, OLedLinc &linc);
