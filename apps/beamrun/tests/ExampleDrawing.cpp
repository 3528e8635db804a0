#include "apps/beamrun/tests/ExampleDrawing.h"

#include "foundation/RWUtils.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/model/DwComplete.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace example_lamp {

namespace {

// The model's services for a drawing made without an editor: no picture, and
// the mesh generator of the program folder for the blocks it meshes.
class Meshing final : public NullEditorServices, public ProjectHubServices, public MeshLaunchHost {
  public:
    void RunMeshGenerator(bool show, const QString &in, const QString &out, bool &ok,
                          const QString &coefficient, bool delaunay) override {
        RunMeshGeneratorEntry(*this, show, in, out, delaunay, coefficient, ok);
    }
    QString PrgCfgGetFeatures() override { return QStringLiteral("slvLED|LED;slvLENS|Lens;"); }
    bool WaitPanelVisible() override { return false; }
    void ShowWaitPanel(const QString &) override {}
    void HideWaitPanel() override {}
    void KeepAlive() override {}
    QWidget *ErrorOwner() override { return nullptr; }
};

// A drawing built as a user draws it: points, edges with their grid intervals,
// then blocks named by their edges. Positions are physical (y up); the model
// keeps y downwards.
class Drawing {
  public:
    Drawing(bool axisymmetric, float pageSize, int digits) : d(&services, &services) {
        d.Clear(1);
        d.AxisSym = axisymmetric;
        d.PageSize = {pageSize, 0.0f, pageSize};
        d.NDigitsXY = std::uint16_t(digits);
        // Positions are given exactly: ends are found within the model's zero.
        d.ExactMode = true;
    }

    int Point(double x, double y) {
        int n = 0;
        if (error.isEmpty()) d.FindOrAddPoint(n, error, float(x), float(-y));
        return n;
    }

    std::int32_t Line(int a, int b, int intervals) {
        if (error.isEmpty()) d.AddLine(a, b, error);
        return Remember(d.Lines[d.LineCount].Id, intervals);
    }

    // An arc from a through the middle position to b.
    std::int32_t Arc(int a, double xm, double ym, int b, int intervals) {
        const PointRecType &p = d.Points[std::size_t(a)], &q = d.Points[std::size_t(b)];
        if (error.isEmpty()) d.AddArcBy3Points(error, p.X, p.Y, float(xm), float(-ym), q.X, q.Y);
        return Remember(d.Arcs[d.ArcCount].Id, intervals);
    }

    // Finds the contours; blocks are then named by their edges.
    void FindBlocks() {
        QString gridMessage;
        int frame = 0;
        if (error.isEmpty()) d.ValidateGeometry(false, error, gridMessage, frame);
        for (int c = 1; c <= d.ContourCount; ++c)
            for (KonturObjectRecType &e : d.Contours[c].Objects)
                e.GridFwd.Intervals = e.GridBack.Intervals = std::uint16_t(intervals[std::abs(e.EdgeId)]);
    }

    // The block bounded by exactly these edges; structured blocks get a grid of
    // quadrilaterals, the others the mesh generator's triangles.
    int Block(const std::set<std::int32_t> &edges, const QString &description, bool structured) {
        for (int c = 1; c <= d.ContourCount; ++c) {
            std::set<std::int32_t> have;
            for (const KonturObjectRecType &e : d.Contours[c].Objects) have.insert(std::abs(e.EdgeId));
            if (have != edges || d.Contours[c].NotABlock) continue;
            d.Contours[c].Description = description;
            d.SetBlockGridOptions(c, structured, true, QStringLiteral("1.25"));
            return c;
        }
        if (error.isEmpty()) error = QStringLiteral("A block was not found.");
        return 0;
    }

    void BlockParameter(int block, const QString &text) {
        d.UnselectBlocksExcept(0);
        d.SelectBlock(block);
        if (error.isEmpty()) d.SetSelectedBlocksParam(text, error);
        d.UnselectBlocksExcept(0);
    }

    void BoundParameter(const std::vector<std::int32_t> &edges, const QString &text) {
        d.UnselectAll(false);
        for (std::int32_t id : edges) d.SelectById('Y', id);
        if (error.isEmpty()) d.SetSelectedBoundsParam(text, error);
        d.UnselectAll(false);
    }

    void MakeGrids() {
        if (error.isEmpty()) d.GenerateGrids(0, error);
    }

    // The drawing's section and the four solver sections; empty after an error.
    std::string Save(const QString &section) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("drawing.kvr"));
        if (!error.isEmpty() || !folder.isValid()) return "";
        SerResetStreamSize();
        SerOpen(SerTextWrite, path, section, nullptr);
        d.ExchangeDocument();
        SerClose();
        if (!SerOk() || !d.OutputTextFile.Append(path)) return "";
        d.WriteGridsSection();
        d.WriteBlocksSection();
        d.WriteBlocksParametersSection();
        d.WriteBoundsParametersSection();
        if (!d.OutputTextFile.Close()) return "";
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    }

    DwgComplete &Document() { return d; }

  private:
    std::int32_t Remember(std::int32_t id, int count) {
        intervals[id] = count;
        return id;
    }

    Meshing services;
    DwgComplete d;
    QString error;
    std::map<std::int32_t, int> intervals;
};

constexpr double Pi = 3.14159265358979323846;

}  // namespace

// The die (radius 0.4, height 0.1) on the floor of a reflector cup whose wall
// widens from 0.9 at the floor to 1.5 at the rim (y = 1), a phosphor layer of
// 0.1 on the die, silicone up to the rim, and a lens: 0.2 of cylinder under an
// elliptic dome 1.2 high, drawn as arcs. Every block but the lens is a grid of
// quadrilaterals; its columns continue from block to block, so the cup is cut
// where the die's and the layer's edges run on.
std::string LampGeometry() {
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

    g.FindBlocks();
    g.Block({dieFloor, dieSide, heterostructure, dieAxisLine}, QStringLiteral("$M=Chip;$N=Die;$P=slvLED;"), true);
    const int layer = g.Block({heterostructure, layerSide, layerSurface, layerAxisLine},
                              QStringLiteral("$M=Silicone;$N=Phosphor;"), true);
    g.Block({cupFloor, wallLow, besideDie, dieSide}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({besideDie, wallLayer, besideLayer, layerSide}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({layerSurface, column, rimInner, cupAxis}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block({besideLayer, wallHigh, rimOuter, column}, QStringLiteral("$M=Silicone;$N=Encapsulant;"), true);
    g.Block(lensEdges, QStringLiteral("$M=PMMA;$N=Lens;$P=slvLENS;"), false);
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
