#pragma once

// A drawing made with the geometry model alone, as a user draws it on a
// drawing page, for tests that need a project's geometry sections.

#include "foundation/RWUtils.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/model/DwComplete.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace model_drawing {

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
class ModelDrawing {
  public:
    ModelDrawing(bool axisymmetric, float pageSize, int digits) : d(&services, &services) {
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

    // A circle round the centre, as its coordinates are typed.
    std::int32_t Circle(double cx, double cy, double r, int intervals) {
        if (error.isEmpty()) d.AddCircle(error, float(cx), float(-cy), float(r));
        return Remember(d.Arcs[d.ArcCount].Id, intervals);
    }

    // A closed polyline through the points, drawn with the polyline tool.
    std::int32_t ClosedPolyline(const std::vector<int> &points, int intervals) {
        d.SplineKindMode = 2;
        if (error.isEmpty()) d.NewSpline(error);
        d.SplineKindMode = 0;
        for (int p : points) d.AppendPointToSpline(d.CurrentSpline, p);
        d.AppendPointToSpline(d.CurrentSpline, points.front());
        return Remember(d.Splines[d.SplineCount].Id, intervals);
    }

    // An open polyline through the points, drawn with the polyline tool.
    std::int32_t OpenPolyline(const std::vector<int> &points, int intervals) {
        d.SplineKindMode = 2;
        if (error.isEmpty()) d.NewSpline(error);
        d.SplineKindMode = 0;
        for (int p : points) d.AppendPointToSpline(d.CurrentSpline, p);
        return Remember(d.Splines[d.SplineCount].Id, intervals);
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
    const QString &Error() const { return error; }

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

}  // namespace model_drawing
