#pragma once

#include "viewer/model/VvMain.h"

#include <vector>

namespace viewer {

struct PolyPointType {
    float x = 0, y = 0;
};

// Layer that walks a list of points as straight pieces or as a Catmull-Rom
// spline, one point at a time; adaptive steps keep neighbouring points of a
// spline within a pixel of each other at the current scale.
class ViewSplains : public ViewMain {
  public:
    enum : int { StepAdaptive = 0, StepFixed = 1 };

    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewMain::Create(modelOnly, settings);
    }
    void Destroy() {
        work.clear();
        ViewMain::Destroy();
    }
    void Clear(int level) {
        ViewMain::Clear(level);
        work.clear();
    }
    void ReadWrite(int kind) { ViewMain::ReadWrite(kind); }

    void BeginCurve(bool spline, int stepMode, const std::vector<PolyPointType> &points);
    bool NextCurvePoint(double &x, double &y);
    void SegmentCoefficients(int segment);

  private:
    bool splineWalk = false;
    int stepMode = StepAdaptive;
    int segment = 0;
    int count = 0;
    int heldSegment = 0;
    double t = 0;
    double dt = 0.5;
    float a[2] = {}, b[2] = {}, c[2] = {}, d[2] = {};
    // The points with the first and last repeated: work[0] = p1, work[n + 1] = pn.
    std::vector<PolyPointType> work;
};

}  // namespace viewer
