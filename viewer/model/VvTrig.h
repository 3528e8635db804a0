#pragma once

#include "viewer/model/TrigUtils.h"
#include "viewer/model/VvPolyLines.h"

#include <array>
#include <string>
#include <vector>

namespace viewer {

// A triangle corner in pixels: column (offset from the axis, or absolute once
// placed in a half), row, and its value.
struct PixelCornerType {
    std::int32_t x = 0, y = 0;
    double value = 0;
};

// A point of the model plane with a value, for isolines.
struct ValuePointType {
    double x = 0, y = 0, value = 0;
};

// How a triangle is filled.
struct TriangleFillType {
    std::int32_t ownerId = 0;
    bool highlight = false;
    std::string pattern;  // 64 characters, or empty for none
    std::int64_t fixedColor = -1;
    bool active = true;
    bool draw = true;
};

// Layer that turns mesh triangles with a value at each corner into pixels of
// the drawing slot (plane gradient, uniform colour, hatch, or by the nearest
// corners when the corners are collinear) and cuts isolines out of them.
class ViewTrigs : public ViewPolyLines {
  public:
    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level) { ViewPolyLines::Clear(level); }
    void ReadWrite(int kind) { ViewPolyLines::ReadWrite(kind); }

    // Corners as column offsets from the axis; drawn in each asked and shown half.
    void FillTriangle(int pass, int halves, const PixelCornerType corners[3],
                      const TriangleFillType &fill);
    // Corners in absolute pixels.
    void ScanTriangle(int pass, const PixelCornerType corners[3], const TriangleFillType &fill);

    static bool ContourInTriangle(const ValuePointType corners[3], double level,
                                  ValuePointType &end1, ValuePointType &end2);
    static ValuePointType ContourCrossing(const ValuePointType &a, const ValuePointType &b,
                                          double level);
    void DrawContourSegment(int pass, int halves, const ValuePointType corners[3], double level,
                            int width, TColor color, bool contrast);

  private:
    struct EdgeBuffer {
        std::vector<TIntPoint> points;
        int count = 0;
        int cursor = 0;
    };
    std::array<EdgeBuffer, 3> edges;
};

}  // namespace viewer
