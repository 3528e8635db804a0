/*
 * Turns the cells of one or more frames into scene faces and lines. Build3DScene adds the cells
 * now loaded in the view; Build3DLedScene calls it for each chosen frame, in two passes over the
 * same frames, and loads the earlier frame again at the end. Since it reads whatever the view
 * holds, each load must come directly before its build.
 */
#include "viewer/ui/media/LedScene.h"

#include "foundation/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/media/ScenePlanes.h"

#include <array>

namespace viewer {

void Build3DScene(ViewBlocks &blocks, ScenePlanes &scene) {
    std::array<TrigCornerType, 3> triangles[ViewBlocks::MaxCellVertices];
    for (std::int32_t cell = 1; cell <= blocks.NCells(); ++cell) {
        const CellItemType &c = blocks.cells[std::size_t(cell - 1)];
        TColor material = 0xC0C0C0;
        std::string hatch;
        blocks.MaterialColor(blocks.GetBlockMaterialName(c.block), material, hatch);
        blocks.TriangulateCell(cell, material, true, triangles);
        // Point and corner numbers count from 1 while the vectors count from 0, hence the
        // subtraction: point 7 is points[6].
        auto point = [&](int k) -> const PointItemType & {
            return blocks.points[std::size_t(blocks.CellVertex(cell, k) - 1)];
        };
        auto line = [&](int a, int b) {
            const PointItemType &p = point(a), &q = point(b);
            scene.AddSceneLine(p.X, p.Y, p.Z, q.X, q.Y, q.Z);
        };
        if (c.n == 3) {
            for (int k = 1; k <= 3; ++k)
                scene.AddSceneTriangleVertex(point(k).colorCache, point(k).X, point(k).Y, point(k).Z);
            if (blocks.threeDGridLines) {
                line(1, 2);
                line(2, 3);
                line(3, 1);
            }
        } else if (c.n == 4) {
            for (int k = 1; k <= 4; ++k)
                scene.AddSceneQuadVertex(point(k).colorCache, point(k).X, point(k).Y, point(k).Z);
            // The first three lines close triangle 1-2-3 and the last two add 1-4 and 4-3, so the
            // diagonal 3-1 is drawn once for both triangles.
            if (blocks.threeDGridLines) {
                line(1, 2);
                line(2, 3);
                line(3, 1);
                line(1, 4);
                line(4, 3);
            }
        }
        if (!blocks.threeDGridLines && c.border[0] > 0 && c.border[1] > 0) {
            const PointItemType &p = blocks.points[std::size_t(c.border[0] - 1)];
            const PointItemType &q = blocks.points[std::size_t(c.border[1] - 1)];
            scene.AddSceneLine(p.X, p.Y, p.Z, q.X, q.Y, q.Z);
        }
    }
}

std::string Build3DLedScene(ViewComplete &view, ScenePlanes &scene, const std::string &chosen, bool normalise) {
    // One colour scale for every frame: a range per frame becomes the range of all.
    ParamItemType item = view.GetActiveParamItem();
    const bool perFrame = item.rangeMode == 1;
    if (perFrame) {
        item.rangeMode = 0;
        view.PutActiveParamItem(item);
    }
    const int shown = view.currentFrame;
    const QString list = QString::fromStdString(chosen);
    std::string error;
    // With "1,3" chosen, the loads run 1, 3, 1, 3 and then the shown frame. The first failure ends
    // both loops, yet EndScenePass and the return to the range per frame still run.
    for (int pass = 1; pass <= 2 && error.empty(); ++pass) {
        scene.BeginScenePass(pass, normalise);
        for (int n = 1; n <= int(view.frames.size()) && error.empty(); ++n) {
            if (!chosen.empty() && !InCommaList(QString::number(n), list))
                continue;
            error = view.LoadFrame(n);
            if (error.empty())
                Build3DScene(view, scene);
        }
        scene.EndScenePass();
    }
    if (perFrame) {
        item.rangeMode = 1;
        view.PutActiveParamItem(item);
    }
    // After a failure the shown frame is not loaded again, so the caller gets the first error.
    if (error.empty() && shown >= 1)
        error = view.LoadFrame(shown);
    return error;
}

}  // namespace viewer
