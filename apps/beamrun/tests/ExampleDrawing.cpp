#include "apps/beamrun/tests/ExampleDrawing.h"
#include "apps/beamrun/tests/ModelDrawing.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace example_lamp {

namespace {

using Drawing = model_drawing::ModelDrawing;

constexpr double Pi = 3.14159265358979323846;

}  // namespace

// The die (radius 0.4, height 0.1) on the floor of a reflector cup whose wall
// widens from 0.9 at the floor to 1.5 at the rim (y = 1), a phosphor layer of
// 0.1 on the die, silicone up to the rim, and a lens: 0.2 of cylinder under an
// elliptic dome 1.2 high, drawn as arcs. Every block but the lens is a grid of
// quadrilaterals; its columns continue from block to block, so the cup is cut
// where the die's and the layer's edges run on.
std::string LampGeometry(LensSquare square) {
    constexpr double dieRadius = 0.4, dieTop = 0.1, layerTop = 0.2, rim = 1.0, cylinderTop = 1.2, dome = 1.2;
    auto wall = [](double y) { return 0.9 + 0.6 * y; };
    constexpr int dieColumns = 4, cupColumns = 5, layerRows = 2, cupRows = 8, lensRows = 6;
    // The share of the rim's radius at which the die's columns end above the layer.
    const double dieShare = dieRadius / wall(layerTop);
    auto domeAt = [&](double share) {
        const double angle = share * Pi / 2;
        return std::pair{wall(rim) * std::sin(angle), cylinderTop + dome * std::cos(angle)};
    };

    Drawing g(true, 5, 4);
    const int floorAxis = g.Point(0, 0), floorDie = g.Point(dieRadius, 0), floorWall = g.Point(wall(0), 0);
    const int dieAxis = g.Point(0, dieTop), dieEdge = g.Point(dieRadius, dieTop), dieWall = g.Point(wall(dieTop), dieTop);
    const int layerAxis = g.Point(0, layerTop), layerEdge = g.Point(dieRadius, layerTop),
              layerWall = g.Point(wall(layerTop), layerTop);
    const int rimAxis = g.Point(0, rim), rimColumn = g.Point(dieShare * wall(rim), rim), rimWall = g.Point(wall(rim), rim);
    const int cylinderEdge = g.Point(wall(rim), cylinderTop);

    const std::int32_t dieFloor = g.Line(floorAxis, floorDie, dieColumns);
    const std::int32_t cupFloor = g.Line(floorDie, floorWall, cupColumns);
    const std::int32_t dieSide = g.Line(floorDie, dieEdge, layerRows);
    const std::int32_t dieAxisLine = g.Line(floorAxis, dieAxis, layerRows);
    const std::int32_t wallLow = g.Line(floorWall, dieWall, layerRows);
    const std::int32_t heterostructure = g.Line(dieAxis, dieEdge, dieColumns);
    const std::int32_t besideDie = g.Line(dieEdge, dieWall, cupColumns);
    const std::int32_t layerSide = g.Line(dieEdge, layerEdge, layerRows);
    const std::int32_t layerAxisLine = g.Line(dieAxis, layerAxis, layerRows);
    const std::int32_t wallLayer = g.Line(dieWall, layerWall, layerRows);
    const std::int32_t layerSurface = g.Line(layerAxis, layerEdge, dieColumns);
    const std::int32_t besideLayer = g.Line(layerEdge, layerWall, cupColumns);
    const std::int32_t cupAxis = g.Line(layerAxis, rimAxis, cupRows);
    const std::int32_t column = g.Line(layerEdge, rimColumn, cupRows);
    const std::int32_t wallHigh = g.Line(layerWall, rimWall, cupRows);
    const std::int32_t rimInner = g.Line(rimAxis, rimColumn, dieColumns);
    const std::int32_t rimOuter = g.Line(rimColumn, rimWall, cupColumns);
    const std::int32_t cylinder = g.Line(rimWall, cylinderEdge, lensRows);

    // The dome from the cylinder's top to the axis, one arc per column, so that
    // its nodes stay where the columns reach it.
    std::vector<double> shares;
    for (int i = 0; i <= dieColumns; ++i) shares.push_back(dieShare * i / dieColumns);
    for (int i = 1; i <= cupColumns; ++i) shares.push_back(dieShare + (1 - dieShare) * i / cupColumns);
    std::set<std::int32_t> lensEdges{rimInner, rimOuter, cylinder};
    int from = cylinderEdge;
    for (std::size_t i = shares.size() - 1; i > 0; --i) {
        auto [xm, ym] = domeAt((shares[i] + shares[i - 1]) / 2);
        const auto [x, y] = domeAt(shares[i - 1]);
        if (i == 1) {
            // The top arc's centre lies just off the axis: an arc whose highest
            // point fell on the axis itself could reach across it by rounding.
            constexpr double offAxis = 0.01;
            const auto [x1, y1] = domeAt(shares[1]);
            const double cy = (x1 * x1 - 2 * x1 * offAxis + y1 * y1 - y * y) / (2 * (y1 - y));
            const double radius = std::hypot(offAxis, y - cy);
            const double middle = (std::atan2(y - cy, -offAxis) + std::atan2(y1 - cy, x1 - offAxis)) / 2;
            xm = offAxis + radius * std::cos(middle);
            ym = cy + radius * std::sin(middle);
        }
        const int to = g.Point(x, y);
        lensEdges.insert(g.Arc(from, xm, ym, to, 1));
        from = to;
    }
    const std::int32_t lensAxis = g.Line(rimAxis, from, lensRows);
    lensEdges.insert(lensAxis);

    std::set<std::int32_t> squareEdges;
    if (square != LensSquare::None) {
        const int corners[4] = {g.Point(0.4, 1.5), g.Point(0.8, 1.5), g.Point(0.8, 1.9), g.Point(0.4, 1.9)};
        if (square == LensSquare::Lines)
            for (int k = 0; k < 4; ++k) squareEdges.insert(g.Line(corners[k], corners[(k + 1) % 4], 2));
        else if (square == LensSquare::ClosedPolyline)
            squareEdges.insert(g.ClosedPolyline({corners[0], corners[1], corners[2], corners[3]}, 8));
        else
            squareEdges = {g.OpenPolyline({corners[0], corners[1], corners[2], corners[3]}, 6),
                           g.Line(corners[3], corners[0], 2)};
    }

    g.FindBlocks();
    g.Block({dieFloor, dieSide, heterostructure, dieAxisLine}, QStringLiteral("$M=Chip;$N=Die;$P=slvLED;"), true);
    const int layer = g.Block({heterostructure, layerSide, layerSurface, layerAxisLine},
                              QStringLiteral("$M=Silicone;$N=Phosphor;"), true);
    g.Block({cupFloor, wallLow, besideDie, dieSide}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({besideDie, wallLayer, besideLayer, layerSide}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({layerSurface, column, rimInner, cupAxis}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({besideLayer, wallHigh, rimOuter, column}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block(lensEdges, QStringLiteral("$M=PMMA;$N=Lens;$P=slvLENS;"), false);
    if (!squareEdges.empty()) g.Block(squareEdges, QStringLiteral("$M=Silicone;$N=Square;"), true);
    g.Document().AddMaterialsFromList(QStringLiteral("Chip;Silicone;PMMA;"));
    g.MakeGrids();
    g.BlockParameter(layer, QStringLiteral("CM=Y;Conv=Warm white;"));
    g.BoundParameter({heterostructure}, QStringLiteral("OPTIC=Active;"));
    g.BoundParameter({dieFloor, cupFloor, wallLow, wallLayer, wallHigh}, QStringLiteral("OPTIC=Mirror;R=0.92;T=0;D=0;"));
    return g.Save(QStringLiteral("%Geometry"));
}

// The die drawn in micrometres: the square whose corners lie on the
// heterostructure's circle of radius 400 (every outer node of the dice grid must
// lie on that circle), as one cell.
std::string DiceGeometry(const std::string &ledType) {
    const double side = 400 * std::sqrt(2.0);
    Drawing g(false, 1000, 3);
    const int a = g.Point(0, 0), b = g.Point(side, 0), c = g.Point(side, side), d = g.Point(0, side);
    const std::set<std::int32_t> edges{g.Line(a, b, 1), g.Line(b, c, 1), g.Line(c, d, 1), g.Line(d, a, 1)};
    g.FindBlocks();
    const QString type = QString::fromStdString(ledType);
    g.Block(edges, QStringLiteral("$M=") + type + QStringLiteral(";$N=Die 1;$P=slvLED;"), true);
    g.Document().AddMaterialsFromList(type + QLatin1Char(';'));
    g.MakeGrids();
    return g.Save(QStringLiteral("%ActiveGeometry"));
}

}  // namespace example_lamp
