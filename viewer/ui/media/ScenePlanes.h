#pragma once

#include "viewer/model/ClrUtils.h"

#include <array>
#include <vector>

namespace viewer {

struct SceneVertex {
    double x = 0, y = 0, z = 0;
    double red = 0, green = 0, blue = 0;
};

struct SceneLine {
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};

// Coloured triangles, quadrilaterals and black lines of a three-dimensional
// picture, gathered in two passes: pass 1 counts the items and their bounds
// (and, normalising, fits them into the cube -1..1), pass 2 stores them moved
// by that fit. Pass 2 must add what pass 1 counted; extras are dropped.
class ScenePlanes {
  public:
    void BeginScenePass(int pass, bool normalise);
    void AddSceneTriangleVertex(TColor colour, double x, double y, double z);
    void AddSceneQuadVertex(TColor colour, double x, double y, double z);
    void AddSceneLine(double x1, double y1, double z1, double x2, double y2, double z2);
    void EndScenePass();
    void ClearScene();

    const std::vector<SceneVertex> &Triangles() const { return triangles; }
    const std::vector<SceneVertex> &Quads() const { return quads; }
    const std::vector<SceneLine> &Lines() const { return lines; }
    double Scale() const { return scale; }
    const std::array<double, 3> &Offsets() const { return offset; }

  private:
    void Widen(double x, double y, double z);
    SceneVertex Placed(TColor colour, double x, double y, double z) const;
    bool AddVertex(std::vector<SceneVertex> &list, int &count, TColor colour, double x, double y, double z);

    int pass = 0;
    bool normalise = false;
    int triangleCount = 0, quadCount = 0, lineCount = 0;
    bool firstPoint = true;
    std::array<double, 3> low{}, high{};
    double scale = 1;
    std::array<double, 3> offset{};
    std::vector<SceneVertex> triangles, quads;
    std::vector<SceneLine> lines;
};

// The program's one set of scene lists.
ScenePlanes &Scene3d();

}  // namespace viewer
