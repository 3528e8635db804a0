#pragma once

#include "viewer/model/VVInteg.h"

#include <string>
#include <vector>

namespace viewer {

struct PrizmaType {
    TColor color = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    double z1 = 0, z2 = 0;
    std::uint8_t sides[3] = {};
};

struct PyramidType {
    TColor color = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, zA = 0;
    double x3 = 0, y3 = 0, x4 = 0, y4 = 0, zB = 0;
};

struct SpacePointType {
    double x = 0, y = 0, z = 0;
    bool lineEnd = false;  // the last point of its polyline
};

// Layer of the three-dimensional picture a results file may carry: prisms and
// frusta ("#3D"), polylines in space ("#TRACE") and points ("#3DPOINT"). They
// belong to no frame and are not written to view files. Drawing comes with the
// three-dimensional windows.
class View3d : public ViewIntegral {
  public:
    void Create(bool modelOnly, platform::IniFile *settings) {
        ViewIntegral::Create(modelOnly, settings);
    }
    void Destroy() { ViewIntegral::Destroy(); }
    void Clear(int level);
    void ReadWrite(int kind) { ViewIntegral::ReadWrite(kind); }

    bool Has3dData() const { return !prisms.empty(); }
    // Reads a "#3D" block with the results tokenizer; the items read before an
    // error stay.
    void Read3dBlock(std::string &error);

    double cx = 0, cy = 0, cz = 0, sceneScale = 1, zFactor = 1;
    std::vector<PrizmaType> prisms;
    std::vector<PyramidType> pyramids;
    std::vector<SpacePointType> tracePoints;
    std::vector<SpacePointType> spacePoints;
};

}  // namespace viewer
