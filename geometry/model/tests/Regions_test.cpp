// One reading of a drawing: what passes Check is the lamp that was drawn.
// Drawings generated in families (zero-angle corners, grazes, near misses,
// polylines, at several scales, orientations and places) are each refused by
// Check with a cure, or their blocks are the bounded faces of the same drawing
// in an exact arrangement of an independent computational-geometry library,
// in count and area, and every block meshes. A refused drawing's cures are
// followed with the editor's own tools, step by step as Check's first finding
// gives them, until Check passes: within a few steps, and to the reference's
// faces.

#include "geometry/editor/GenGrid.h"
#include "geometry/model/tests/RegionDrawings.h"
#include "geometry/model/tests/RegionReference.h"

#include "geometry/model/DrawingFinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using region_drawings::Drawing;
using region_drawings::Expect;
using region_drawings::Item;
using region_reference::Point;

// The model's services without an editor: no picture, and the mesh generator
// of the program folder for the blocks.
class Meshing final : public NullEditorServices, public ProjectHubServices, public MeshLaunchHost {
  public:
    void RunMeshGenerator(bool show, const QString &in, const QString &out, bool &ok, const QString &coefficient,
                          bool delaunay) override {
        RunMeshGeneratorEntry(*this, show, in, out, delaunay, coefficient, ok);
    }
    QString PrgCfgGetFeatures() override { return QStringLiteral("slvLED|LED;slvLENS|Lens;"); }
    bool WaitPanelVisible() override { return false; }
    void ShowWaitPanel(const QString &) override {}
    void HideWaitPanel() override {}
    void KeepAlive() override {}
    QWidget *ErrorOwner() override { return nullptr; }
};

// Steps of cures a drawing may take before it must pass.
constexpr int MaxCureSteps = 6;

// What happened to one drawing; why is empty when it holds.
struct Verdict {
    std::string why;
    std::string refusal;  // Check's first refusal, with its cure
    int cureSteps = 0;
    bool passed = false;
    bool meshed = false;
};

std::string Text(const QString &text) { return text.toStdString(); }

// The model's blocks against the reference's faces: the same count, and areas
// the same within what the model's float coordinates allow: a shape moved by
// a few units of the last place of its largest coordinate changes a face's
// area by that much times its perimeter.
// A face's width: twice its area over its perimeter (a strip's width).
double Width(const region_reference::Face &f) { return 2 * f.area / f.perimeter; }

// A face a thousand times thinner than the drawing's zero is the rounding of
// typed decimals to float (an arc typed tangent to a line crosses it by a
// hair): no region a user sees, so it is left out of the reference. A face
// thinner than the zero but wider than that is drawn below the tolerance:
// such a drawing is to be refused.
constexpr double RoundingWidth = 1e-3 * region_drawings::GeomZero;

// Faces thinner than thinnest are left out; where that is the zero, what they
// hold may have gone to a neighbour.
std::string CompareFaces(const std::vector<double> &blocks, region_reference::Faces reference, double extent,
                         double thinnest = RoundingWidth) {
    double left = 0;
    for (const region_reference::Face &f : reference.faces)
        if (Width(f) < thinnest && thinnest > RoundingWidth) left += f.area;
    std::erase_if(reference.faces, [&](const region_reference::Face &f) { return Width(f) < thinnest; });
    std::ostringstream said;
    said.precision(12);
    const float e = float(extent);
    const double ulp = double(std::nextafter(e, std::numeric_limits<float>::infinity())) - e;
    bool same = blocks.size() == reference.faces.size();
    for (std::size_t k = 0; same && k < blocks.size(); ++k) {
        const region_reference::Face &f = reference.faces[k];
        same = std::fabs(blocks[k] - f.area) <= 1e-9 * f.area + 4 * ulp * f.perimeter + left;
    }
    if (same) return "";
    said << "blocks " << blocks.size() << " (areas";
    for (double a : blocks) said << " " << a;
    said << "), the reference's faces " << reference.faces.size() << " (areas";
    for (const region_reference::Face &f : reference.faces) said << " " << f.area;
    said << ")";
    return said.str();
}

class RegionCheck {
  public:
    explicit RegionCheck(const Drawing &drawing) : drawing(drawing), doc(&services, &services) {
        doc.Clear(1);
        doc.AxisSym = false;
        doc.ExactMode = true;
        // Zoomed as a user would to see the whole drawing, which sets the
        // split tool's snap.
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const Item &item : drawing.items)
            for (const Point &p : item.p) {
                lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
                hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
            }
        const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
        doc.Scale = float(std::clamp(800 / size, double(MinScale), double(MaxScale)));
    }

    Verdict Run(bool mesh) {
        Verdict v;
        const QString entered = region_drawings::Enter(doc, drawing);
        if (entered.isEmpty() && handEdit) handEdit(doc);
        // Beyond the precision of stored points, a shape may be refused as typed.
        const bool coarse = DwgKontur::StoredStep(drawing.extent) > doc.CoarsestStoredStep();
        if (!entered.isEmpty()) {
            v.refusal = "not entered: " + Text(entered);
            if (drawing.expect == Expect::Faces && !coarse)
                v.why = "the drawing could not be entered: " + Text(entered);
            return v;
        }
        // The drawing as the model stores it (its points in float) is the one
        // the reference reads: the generated drawings are exact in float, and a
        // literal drawing is read as it was typed.
        region_reference::Faces reference = region_reference::BoundedFaces(region_drawings::ModelCurves(doc));
        QString message = Check();
        Expect expect = drawing.expect;
        for (const region_reference::Face &f : reference.faces)
            if (Width(f) >= RoundingWidth && Width(f) < region_drawings::GeomZero && expect == Expect::Faces)
                expect = Expect::Refusal;
        if (expect == Expect::Refusal) {
            v.refusal = Text(message);
            if (message.isEmpty())
                v.why = "Check passed a drawing whose touches lie within the zero and are not exact; blocks " +
                        std::to_string(region_drawings::BlockAreas(doc).size()) + ", the reference's faces " +
                        std::to_string(reference.faces.size());
            else if (Cure().isEmpty() && !Below(message))
                v.why = "refused without a cure: " + Text(message);
            return v;
        }
        if (!message.isEmpty()) v.refusal = Text(message) + " | " + Text(doc.FaultyObjectsText());
        // Follow the cures.
        QString lastCure;
        while (!message.isEmpty()) {
            // Features at the zero's size may be told so, at any step; so may a
            // drawing too large for its zero wherever it lies.
            if (!doc.LastFindings().empty()) {
                const DrawingFinding &first = doc.LastFindings().front();
                if ((expect == Expect::Small || expect == Expect::WithinZero) &&
                    first.Kind == FindingKind::BelowTolerance)
                    return v;
                if (first.Kind == FindingKind::FarFromOrigin && first.Steps.empty()) {
                    if (!coarse) v.why = "told too far from the origin, yet it is not: " + Text(first.Cure);
                    return v;
                }
            }
            if (v.cureSteps == MaxCureSteps) {
                v.why = "still refused after " + std::to_string(MaxCureSteps) + " cures: " + Text(message) + " | " +
                        Text(doc.FaultyObjectsText());
                return v;
            }
            const QString cure = Cure();
            // A cure followed that comes back word for word would be followed forever.
            if (!cure.isEmpty() && cure == lastCure) {
                v.why = "after " + std::to_string(v.cureSteps) + " cure(s), the cure repeats: " + Text(cure);
                return v;
            }
            lastCure = cure;
            if (cure.isEmpty()) {
                v.why = (v.cureSteps ? "after " + std::to_string(v.cureSteps) + " cure(s), " : std::string()) +
                        "refused without a cure: " + Text(message) + " | " + Text(doc.FaultyObjectsText());
                return v;
            }
            bool edited = false;
            const std::string followed = Follow(edited);
            if (!followed.empty()) {
                v.why = (v.cureSteps ? "after " + std::to_string(v.cureSteps) + " cure(s), " : std::string()) +
                        "the cure \"" + Text(cure) + "\" cannot be followed: " + followed;
                return v;
            }
            ++v.cureSteps;
            message = Check();
            // A cure that moves or deletes changes what was drawn: the regions
            // are then those of the mended drawing.
            if (edited) reference = region_reference::BoundedFaces(region_drawings::ModelCurves(doc));
        }
        v.passed = true;
        const std::vector<double> blocks = region_drawings::BlockAreas(doc);
        std::string faces = CompareFaces(blocks, reference, drawing.extent);
        // Faces thinner than the zero may be read as the touch they are.
        if (!faces.empty() && expect == Expect::WithinZero &&
            CompareFaces(blocks, reference, drawing.extent, region_drawings::GeomZero).empty())
            faces.clear();
        if (!faces.empty()) {
            v.why = std::string(v.cureSteps ? "after " + std::to_string(v.cureSteps) + " cure(s), " : "") +
                    "Check passed but the blocks are not the drawing's regions: " + faces;
            return v;
        }
        if (mesh) {
            const std::string meshed = Mesh();
            v.meshed = meshed.empty();
            if (!meshed.empty()) v.why = "a block does not mesh: " + meshed;
        }
        return v;
    }

    // Check's verdict on a sharp corner, and the real generator's on the drawing
    // as drawn (empty when every block meshes), the cure not followed.
    std::pair<bool, std::string> SharpCornerAndMesh() {
        region_drawings::Enter(doc, drawing);
        Check();
        bool sharp = false;
        for (const DrawingFinding &f : doc.LastFindings()) sharp = sharp || f.Kind == FindingKind::SharpCorner;
        return {sharp, Mesh()};
    }

    // Check's message on the drawing as entered (and edited by hand), its cures
    // followed while they give steps; when it passes, the real generator's
    // first failure (empty when every block meshes). Empty message: passed.
    struct CuredVerdict {
        QString message;
        int cureSteps = 0;
        std::string meshed;
    };
    CuredVerdict VerdictAndMesh() {
        region_drawings::Enter(doc, drawing);
        if (handEdit) handEdit(doc);
        CuredVerdict v;
        for (;;) {
            v.message = Check();
            if (v.message.isEmpty()) {
                v.meshed = Mesh();
                return v;
            }
            bool edited = false;
            if (v.cureSteps == MaxCureSteps || !Follow(edited).empty()) break;
            ++v.cureSteps;
        }
        v.message += QStringLiteral(" | ") + doc.FaultyObjectsText();
        return v;
    }

    // Check's verdict on a cusp and the generator's, every edge carrying the
    // given intervals: whether Check names a sharp corner (its cure), and the
    // grid's message.
    std::tuple<bool, QString, std::string> CuspVerdictAt(int intervals) {
        region_drawings::Enter(doc, drawing);
        Check();
        SetIntervals(intervals);
        Check();
        QString cure;
        for (const DrawingFinding &f : doc.LastFindings())
            if (f.Kind == FindingKind::SharpCorner && cure.isEmpty()) cure = f.Cure;
        QString message;
        doc.GenerateGrids(0, message);
        return {!cure.isEmpty(), cure, Text(message)};
    }

    // As a user gives the smallest arc its intervals and then "Empty edges"
    // theirs by length.
    void SetIntervals(int intervals) {
        std::int32_t base = 0;
        float radius = std::numeric_limits<float>::max();
        for (int i = 1; i <= doc.ArcCount; ++i)
            if (doc.ComputeArcGeometry(i) && doc.Arcs[std::size_t(i)].Radius < radius)
                radius = doc.Arcs[std::size_t(i)].Radius, base = doc.Arcs[std::size_t(i)].Id;
        for (int c = 1; c <= doc.ContourCount; ++c)
            for (KonturObjectRecType &e : doc.Contours[std::size_t(c)].Objects)
                e.GridFwd.Intervals = e.GridBack.Intervals = 0;
        EdgeGridRecType setting;
        setting.Intervals = std::uint16_t(intervals);
        bool applied = false;
        QString message;
        doc.ApplyEdgeGridParam(1, base, applied, setting, message);
    }

    // Check's first finding as drawn; when it tells the drawing too far out,
    // its cure followed and Check's first finding then. Empty cure: it passes.
    std::pair<DrawingFinding, DrawingFinding> FarVerdict() {
        region_drawings::Enter(doc, drawing);
        Check();
        const DrawingFinding none;
        const DrawingFinding first = doc.LastFindings().empty() ? none : doc.LastFindings().front();
        if (first.Kind != FindingKind::FarFromOrigin) return {first, first};
        bool edited = false;
        const std::string refused = Follow(edited);
        EXPECT_TRUE(refused.empty() && edited) << refused;
        Check();
        return {first, doc.LastFindings().empty() ? none : doc.LastFindings().front()};
    }

  private:
    QString Check() {
        QString message, gridMessage;
        int frame = 0;
        doc.GeometryChanged = true;
        doc.ValidateGeometry(false, message, gridMessage, frame);
        if (misread.empty()) misread = LooseEndRule();
        return message;
    }

    // "Closes no contour" is said only of an object on no closed path of the
    // drawing: one whose two ends no other way of objects joins.
    std::string LooseEndRule() const {
        for (const DrawingFinding &f : doc.LastFindings()) {
            if (f.Kind != FindingKind::OutOfContours || f.Ids.empty()) continue;
            std::multimap<int, std::pair<int, std::int32_t>> joins;  // point: the other end, by which object
            int a = 0, b = 0, fa = 0, fb = 0;
            for (const std::int32_t id : ObjectIds()) {
                doc.GetOrientedEnds(id, a, b);
                if (a == 0 || a == b) continue;  // a circle or a closed outline
                joins.insert({a, {b, id}});
                joins.insert({b, {a, id}});
                if (id == f.Ids.front()) fa = a, fb = b;
            }
            if (fa == 0) return "Check says \"" + Text(f.Cure) + "\" of a closed object";
            std::vector<int> todo{fa};
            std::set<int> seen{fa};
            while (!todo.empty()) {
                const int p = todo.back();
                todo.pop_back();
                for (auto [it, end] = joins.equal_range(p); it != end; ++it)
                    if (it->second.second != f.Ids.front() && seen.insert(it->second.first).second)
                        todo.push_back(it->second.first);
            }
            if (seen.count(fb))
                return "Check says \"" + Text(f.Cure) + "\" of an object on a closed path of the drawing";
        }
        return "";
    }

    // The cure Check named for its refusal: that of its first finding.
    QString Cure() const { return doc.LastFindings().empty() ? QString() : doc.LastFindings().front().Cure; }

    // A drawing below the tolerance is told so.
    static bool Below(const QString &message) {
        return message.contains(QStringLiteral("toleran"), Qt::CaseInsensitive);
    }

    // Follows the cure with the editor's tools: the steps of Check's first
    // finding. A text saying why when it cannot; edited when a step moved or
    // deleted something.
    std::string Follow(bool &edited) {
        edited = false;
        if (doc.LastFindings().empty()) return "Check gave no finding";
        const DrawingFinding finding = doc.LastFindings().front();
        if (finding.Steps.empty()) return "it gives no step the editor can do";
        for (std::size_t k = 0; k < finding.Steps.size(); ++k) {
            const CureStep &step = finding.Steps[k];
            if (std::getenv("LUCIDRA_REGION_TRACE"))
                std::printf("  cure \"%s\": step %d on Id=%d at (%.9g, %.9g) to (%.9g, %.9g)\n",
                            Text(finding.Cure).c_str(), int(step.Action), int(step.Id), step.X, step.Y,
                            step.ToX, step.ToY);
            QString error;
            doc.UnselectAll(false);
            switch (step.Action) {
            case CureAction::Split:
                // One click of the split tool cuts every object through the point
                // there: the objects the next steps split at that point too.
                doc.SelectById('Y', step.Id);
                while (k + 1 < finding.Steps.size() && finding.Steps[k + 1].Action == CureAction::Split &&
                       finding.Steps[k + 1].X == step.X && finding.Steps[k + 1].Y == step.Y)
                    doc.SelectById('Y', finding.Steps[++k].Id);
                doc.SplitAtPoint(0, error, float(step.X), float(step.Y));
                break;
            case CureAction::MoveEnd: {
                // The object's own end at the step's point.
                int n = 0, a = 0, b = 0;
                doc.GetOrientedEnds(step.Id, a, b);
                for (const int end : {a, b})
                    if (end != 0 && doc.Points[std::size_t(end)].X == float(step.X) &&
                        doc.Points[std::size_t(end)].Y == float(step.Y))
                        n = end;
                if (n == 0) doc.FindNearestPoint(n, doc.GeomZero, float(step.X), float(step.Y));
                if (n == 0) return "no end of Id=" + std::to_string(step.Id) + " at the step's point";
                int onto = 0;
                for (int i = 1; i <= doc.PointCount && onto == 0; ++i)
                    if (i != n && doc.Points[std::size_t(i)].X == float(step.ToX) &&
                        doc.Points[std::size_t(i)].Y == float(step.ToY))
                        onto = i;
                if (onto != 0) {
                    // Onto another end: the two are merged, as "Merge All Points in
                    // the Rectangle" does where the user clicks at that end.
                    IncludeMark(doc.Points[std::size_t(onto)].Flags, Of::Selected);
                    IncludeMark(doc.Points[std::size_t(n)].Flags, Of::Selected);
                    doc.SelectedPoints = QString::number(onto);
                    doc.MergeSelectedPoints();
                } else {
                    doc.Points[std::size_t(n)].X = float(step.ToX);
                    doc.Points[std::size_t(n)].Y = float(step.ToY);
                }
                edited = true;
                break;
            }
            case CureAction::Delete:
                doc.SelectById('Y', step.Id);
                doc.DeleteSelected(0);
                edited = true;
                break;
            case CureAction::Move:
                // The whole drawing, as the user selects it all and moves it.
                for (const std::int32_t id : ObjectIds()) doc.SelectById('Y', id);
                doc.MoveSelected(float(step.ToX - step.X), float(step.ToY - step.Y));
                edited = true;
                break;
            }
            doc.UnselectAll(false);
            if (!error.isEmpty()) return "a step was refused: " + Text(error);
        }
        return "";
    }

    std::vector<std::int32_t> ObjectIds() const {
        std::vector<std::int32_t> ids;
        region_drawings::ModelCurves(doc, &ids);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    // Meshes every block with the mesh generator; the first failure. Where the
    // message asks for more intervals on curved edges, they get them, as a
    // user would give them, up to 48.
    std::string Mesh() {
        for (int c = 1; c <= doc.ContourCount; ++c)
            for (KonturObjectRecType &e : doc.Contours[std::size_t(c)].Objects)
                e.GridFwd.Intervals = e.GridBack.Intervals = 6;
        for (int c = 1; c <= doc.ContourCount; ++c)
            if (doc.IsBlock(c)) doc.SetBlockGridOptions(c, false, true, QStringLiteral("1.25"));
        QString message;
        for (int intervals = 6;; intervals *= 2) {
            doc.GenerateGrids(0, message);
            if (message.isEmpty() || !message.contains(QStringLiteral("more intervals")) || intervals >= 48) break;
            for (int c = 1; c <= doc.ContourCount; ++c)
                for (KonturObjectRecType &e : doc.Contours[std::size_t(c)].Objects)
                    if (doc.FindArcById(std::abs(e.EdgeId)))
                        e.GridFwd.Intervals = e.GridBack.Intervals = std::uint16_t(2 * intervals);
        }
        if (!message.isEmpty()) return Text(message);
        for (int c = 1; c <= doc.ContourCount; ++c)
            if (doc.IsBlock(c) && !doc.Contours[std::size_t(c)].GridValid)
                return "block " + std::to_string(c) + " has no grid";
        return "";
    }

    const Drawing &drawing;
    Meshing services;
    DwgComplete doc;

  public:
    std::string misread;  // the first breach of the loose-end rule
    // Applied to the drawing once entered, as a hand edit of the saved file's
    // coordinates changes it before it is read back.
    std::function<void(DwgComplete &)> handEdit;
};

// Known failures are written beside the test's output for the engineers who
// mend them (LUCIDRA_REGION_FAILURES names the file).
void Note(const Drawing &drawing, const Verdict &v) {
    const char *path = std::getenv("LUCIDRA_REGION_FAILURES");
    if (!path || v.why.empty()) return;
    std::ofstream out(path, std::ios::app);
    out << "- " << drawing.description << "\n  - " << v.why << "\n  - " << region_drawings::Literal(drawing)
        << "\n";
}

// Drawings per family; a longer run sets LUCIDRA_REGION_DRAWINGS.
int DrawingsPerFamily() {
    const char *n = std::getenv("LUCIDRA_REGION_DRAWINGS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 24;
}

// The mesh generator runs at idle priority, so on a busy machine meshing is
// most of a family's time: every third drawing is meshed (all of them when
// LUCIDRA_REGION_MESH_ALL is set), which still meshes each variant at several
// orientations and scales.
bool Meshed(int k) { return std::getenv("LUCIDRA_REGION_MESH_ALL") || k % 3 == 0; }

class RegionFamilies : public ::testing::TestWithParam<std::string> {};

}  // namespace

// Families whose drawings the model does not read as drawn yet, each with a
// drawing that fails and why. Such a family is skipped while it still fails
// (never when it passes): the failures are listed, and the test says so.
const std::map<std::string, std::string> &KnownFailing() {
    static const std::map<std::string, std::string> known = {};
    return known;
}

// The failures of one test: reported, or listed and skipped when known.
class Failures {
  public:
    void Add(const Drawing &drawing, const Verdict &v) {
        Note(drawing, v);
        if (v.why.empty()) return;
        list.push_back(drawing.description + ": " + v.why +
                       (v.refusal.empty() ? std::string() : "\nCheck first said: " + v.refusal) + "\n" +
                       region_drawings::Literal(drawing));
        if (firstLiteral.empty()) firstLiteral = region_drawings::Literal(drawing);
    }
    void Report(const std::string &name) {
        const auto known = KnownFailing().find(name);
        if (known != KnownFailing().end() && !list.empty()) {
            for (const std::string &f : list) std::printf("known failure: %s\n", f.c_str());
            GTEST_SKIP() << list.size() << " known failure(s): " << known->second << "; first: " << firstLiteral;
        }
        for (const std::string &f : list) ADD_FAILURE() << f;
    }

  private:
    std::vector<std::string> list;
    std::string firstLiteral;
};

TEST_P(RegionFamilies, EachIsRefusedWithACureOrItsBlocksAreTheRegions) {
    const std::vector<std::string> &families = region_drawings::Families();
    const auto family = std::uint32_t(std::find(families.begin(), families.end(), GetParam()) - families.begin());
    int passed = 0, cured = 0, refused = 0;
    Failures failures;
    // LUCIDRA_REGION_SEED runs one seed alone, for a failure's trace.
    const char *only = std::getenv("LUCIDRA_REGION_SEED");
    for (int k = 0; k < DrawingsPerFamily(); ++k) {
        const std::uint32_t seed = family + std::uint32_t(k * families.size());
        if (only && std::uint32_t(std::atoi(only)) != seed) continue;
        const Drawing drawing = region_drawings::Make(seed);
        RegionCheck check(drawing);
        Verdict v = check.Run(Meshed(k));
        if (v.why.empty()) v.why = check.misread;
        failures.Add(drawing, v);
        passed += v.passed && v.cureSteps == 0;
        cured += v.passed && v.cureSteps > 0;
        refused += !v.passed;
    }
    std::printf("%s: %d passed Check, %d passed after their cures, %d refused\n", GetParam().c_str(), passed, cured,
                refused);
    failures.Report(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Families, RegionFamilies, ::testing::ValuesIn(region_drawings::Families()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// The reference itself, on shapes whose areas are known in closed form.
TEST(RegionReference, KnowsTheAreasOfSimpleShapes) {
    using region_reference::Curve;
    const double pi = 3.14159265358979323846, r = 0.15625;
    // A half disc below a square on its chord, and a disc apart.
    const std::vector<Curve> curves = {
        {Curve::Segment, {0, 0}, {}, {2 * r, 0}},          {Curve::Segment, {2 * r, 0}, {}, {2 * r, 2 * r}},
        {Curve::Segment, {2 * r, 2 * r}, {}, {0, 2 * r}},  {Curve::Segment, {0, 2 * r}, {}, {0, 0}},
        {Curve::Arc, {2 * r, 0}, {r, -r}, {0, 0}},         {Curve::Circle, {3 - r, 3}, {3, 3}, {}},
    };
    const region_reference::Faces faces = region_reference::BoundedFaces(curves);
    ASSERT_EQ(faces.faces.size(), 3u);
    EXPECT_NEAR(faces.faces[0].area, pi * r * r / 2, 1e-15);
    EXPECT_NEAR(faces.faces[1].area, pi * r * r, 1e-15);
    EXPECT_NEAR(faces.faces[2].area, 4 * r * r, 1e-15);
    EXPECT_TRUE(faces.meetings.empty());
    // A ring: the hole is taken out of the outer face.
    const region_reference::Faces ring = region_reference::BoundedFaces(
        {{Curve::Circle, {-1, 0}, {0, 0}, {}}, {Curve::Circle, {-0.5, 0}, {0, 0}, {}}});
    ASSERT_EQ(ring.faces.size(), 2u);
    EXPECT_NEAR(ring.faces[0].area, pi / 4, 1e-15);
    EXPECT_NEAR(ring.faces[1].area, pi * 3 / 4, 1e-15);
    // A ball on a line touches it inside both.
    const region_reference::Faces ball = region_reference::BoundedFaces(
        {{Curve::Segment, {-1, 0}, {}, {1, 0}}, {Curve::Circle, {-0.5, 0.5}, {0, 0.5}, {}}});
    ASSERT_EQ(ball.meetings.size(), 1u);
    EXPECT_EQ(ball.meetings[0].through.size(), 2u);
    EXPECT_EQ(ball.meetings[0].at.x, 0);
    EXPECT_EQ(ball.meetings[0].at.y, 0);
}

namespace {

// Drawings that users met, and generated drawings that failed once, as they
// were typed: name, expectation, objects.
struct Regression {
    const char *key;  // the test's name
    const char *name;
    Expect expect;
    std::vector<Item> items;
};

Item L(double x1, double y1, double x2, double y2) { return {Item::Line, {{x1, y1}, {x2, y2}}, 0}; }
Item A(double x1, double y1, double xm, double ym, double x2, double y2) {
    return {Item::Arc, {{x1, y1}, {xm, ym}, {x2, y2}}, 0};
}
Item C(double cx, double cy, double r) { return {Item::Circle, {{cx, cy}, {cx - r, cy}}, r}; }
Item P(std::vector<Point> points) { return {Item::Polyline, std::move(points), 0}; }

// Items turned by degrees round the origin, then moved by (dx, dy).
std::vector<Item> Placed(std::vector<Item> items, double degrees, double dx, double dy) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    for (Item &item : items)
        for (Point &p : item.p) p = {p.x * c - p.y * s + dx, p.x * s + p.y * c + dy};
    return items;
}

const std::vector<Regression> &Regressions() {
    static const std::vector<Regression> table = {
        {"HalfDiscOnABoxBottom", "half disc on the bottom of a box, tangent to its upright sides", Expect::Faces,
         {L(0.5, 1.5, 0.7, 1.5), A(0.7, 1.5, 0.6, 1.6, 0.5, 1.5), L(0.7, 1.5, 0.7, 1.8), L(0.7, 1.8, 0.5, 1.8),
          L(0.5, 1.8, 0.5, 1.5)}},
        {"HalfDiscOnAnUprightChord", "half disc on an upright chord in a box tangent to it", Expect::Faces,
         {L(0.5, 1.5, 0.5, 1.7), A(0.5, 1.5, 0.6, 1.6, 0.5, 1.7), L(0.5, 1.5, 0.8, 1.5), L(0.8, 1.5, 0.8, 1.7),
          L(0.8, 1.7, 0.5, 1.7)}},
        {"BallOnABoard", "ball resting on a board in a cup", Expect::Faces,
         {L(0, -1, 5, -1), L(5, -1, 5, 0), L(5, 0, 0, 0), L(0, 0, 0, -1), L(5, 0, 5, 2), L(5, 2, 0, 2),
          L(0, 2, 0, 0), C(2.8, 0.4, 0.4)}},
        {"ArcHalfAMicrometreDeep", "arc 0.5 um deep between two points of a board's top", Expect::Refusal,
         {L(0, 1, 2, 1), L(2, 1, 2, 1.6), L(2, 1.6, 0.8, 1.6), L(0.8, 1.6, 0.5, 1.6), L(0.5, 1.6, 0, 1.6),
          L(0, 1.6, 0, 1), L(2, 1.6, 2, 2.5), L(2, 2.5, 0, 2.5), L(0, 2.5, 0, 1.6),
          A(0.5, 1.6, 0.65, 1.5995, 0.8, 1.6)}},
        {"PolylineBoardWithADie", "closed polyline board with a die of three lines standing on its top", Expect::Faces,
         {P({{0, -1}, {5, -1}, {5, 0}, {0, 0}, {0, -1}}), L(1, 0, 1, 0.5), L(1, 0.5, 2, 0.5), L(2, 0.5, 2, 0)}},
        {"ReflectorSideOnTheBoard", "closed polyline reflector whose side is a piece of the board's top, end to end", Expect::Faces,
         {L(0, -1, 5, -1), L(5, -1, 5, 0), L(5, 0, 2, 0), L(2, 0, 1, 0), L(1, 0, 0, 0), L(0, 0, 0, -1),
          P({{1, 0}, {2, 0}, {2, 1}, {1, 0}})}},
        {"LineEndsAbove", "line ends 0.002 mm above a board's top", Expect::Faces,
         {L(0, -1, 5, -1), L(5, -1, 5, 0), L(5, 0, 0, 0), L(0, 0, 0, -1), L(1, 0.002, 1, 0.5), L(1, 0.5, 2, 0.5),
          L(2, 0.5, 2, 0.002)}},
        {"BallInABall", "a ball in a ball in a box, touching inside", Expect::Faces,
         {L(2.4, 0.3, 4, 0.3), L(4, 0.3, 4, 1.7), L(4, 1.7, 2.4, 1.7), L(2.4, 1.7, 2.4, 0.3), C(3.2, 1, 0.6),
          C(3.5, 1, 0.3)}},
        {"ArcDippingBelowItsSplitFloor",
         "an arc leaving a box's floor at its split 16.9 degrees below it, 0.86 um deep, crossing it 0.012 mm on",
         Expect::Faces,
         {L(0, 0, 0.05, 0), L(0.05, 0, 0.1, 0), L(0.1, 0, 0.1, 0.075), L(0.1, 0.075, 0, 0.075), L(0, 0.075, 0, 0),
          A(0.05, 0, 0.055, 0.02, 0.075, 0.025), A(0.075, 0.025, 0.07, 0.005, 0.05, 0)}},
        // Its split at the first crossing leaves the arc cutting the floor by less
        // than float rounding there: no contour closed, and every object was told
        // to join its ends.
        {"ArcDippingBelowItsSplitFloorAt100mm", "the same at (100, 30)", Expect::WithinZero,
         Placed({L(0, 0, 0.05, 0), L(0.05, 0, 0.1, 0), L(0.1, 0, 0.1, 0.075), L(0.1, 0.075, 0, 0.075),
                 L(0, 0.075, 0, 0), A(0.05, 0, 0.055, 0.02, 0.075, 0.025), A(0.075, 0.025, 0.07, 0.005, 0.05, 0)},
                0, 100, 30)},
        {"ArcDippingBelowItsSplitFloorLarger", "the same 1.2 times larger, 1.04 um deep", Expect::Faces,
         {L(0, 0, 0.06, 0), L(0.06, 0, 0.12, 0), L(0.12, 0, 0.12, 0.09), L(0.12, 0.09, 0, 0.09), L(0, 0.09, 0, 0),
          A(0.06, 0, 0.066, 0.024, 0.09, 0.03), A(0.09, 0.03, 0.084, 0.006, 0.06, 0)}},
        {"TenMetresFromTheOrigin", "a 4 mm box with an arc kissing its top, turned 17.3 degrees, at (10 000, 0)",
         Expect::Faces,
         Placed({L(0, 0, 4, 0), L(4, 0, 4, 4), L(4, 4, 0, 4), L(0, 4, 0, 0), A(1, 5, 2, 4, 3, 5), L(3, 5, 1, 5)},
                17.3, 10000, 0)},
        // Generated drawings that failed.
        {"CuspFarFromTheOrigin",
         "seed 96: cusp 0 (corner between a line and an arc leaving it), r 0.625, orientation 3, turn 2, scale 0.015625, far from the origin",
         Expect::Faces,
         {{Item::Line, {{2048, -1024}, {2048.0390625, -1024.029296875}}, 0},
          {Item::Line, {{2048.0390625, -1024.029296875}, {2048.068359375, -1023.990234375}}, 0},
          {Item::Arc, {{2048.068359375, -1023.990234375}, {2048.04296875, -1024.0078125}, {2048, -1024}}, 0}}},
        {"BallTouchingAtItsTypedPoint",
         "seed 297: ball 2 (a ball resting on a board, no cup), r 0.625, orientation 3, turn 0, scale 1",
         Expect::Faces,
         {{Item::Line, {{-0.625, 2.5}, {-0.625, -2.5}}, 0},
          {Item::Line, {{-0.625, -2.5}, {0, -2.5}}, 0},
          {Item::Line, {{0, -2.5}, {0, 2.5}}, 0},
          {Item::Line, {{0, 2.5}, {-0.625, 2.5}}, 0},
          {Item::Circle, {{0.625, -0}, {0.625, 0.625}}, 0.625}}},
        // Its lines of 1.5 um are features of the zero's size: told so.
        {"BulletOnABoardAtOnePointFiveMicrometres",
         "seed 316: bullet 1 (a bullet lying on a board, its flat side a piece of the board's top, in a cup), r 0.3125, orientation 7, turn 2, scale 0.000976562",
         Expect::Small,
         {{Item::Line, {{0.00396728515625, -0.0048828125}, {-0.00579833984375, 0.00244140625}}, 0},
          {Item::Line, {{-0.00579833984375, 0.00244140625}, {-0.0048828125, 0.003662109375}}, 0},
          {Item::Line, {{-0.0048828125, 0.003662109375}, {-0.00244140625, 0.0018310546875}}, 0},
          {Item::Line, {{-0.00244140625, 0.0018310546875}, {0, 0}}, 0},
          {Item::Line, {{0, 0}, {0.0048828125, -0.003662109375}}, 0},
          {Item::Line, {{0.0048828125, -0.003662109375}, {0.00396728515625, -0.0048828125}}, 0},
          {Item::Line, {{-0.0048828125, 0.003662109375}, {-0.00213623046875, 0.00732421875}}, 0},
          {Item::Line, {{-0.00213623046875, 0.00732421875}, {0.00762939453125, 0}}, 0},
          {Item::Line, {{0.00762939453125, 0}, {0.0048828125, -0.003662109375}}, 0},
          {Item::Arc, {{-0.00244140625, 0.0018310546875}, {-0.00274658203125, 0.00396728515625}, {-0.0006103515625, 0.0042724609375}}, 0},
          {Item::Line, {{-0.0006103515625, 0.0042724609375}, {0.0018310546875, 0.00244140625}}, 0},
          {Item::Line, {{0.0018310546875, 0.00244140625}, {0, 0}}, 0}}},
        {"ArcTwoMicrometresDeep",
         "seed 31: graze 1 (an arc 0.001953125 mm deep over a chord of 0.99609375 mm on a board's top), r 0.625, orientation 0, turn 0, scale 1",
         Expect::Faces,
         {{Item::Line, {{-1, -0.25}, {1, -0.25}}, 0},
          {Item::Line, {{1, -0.25}, {1, 0}}, 0},
          {Item::Line, {{1, 0}, {0.498046875, 0}}, 0},
          {Item::Line, {{0.498046875, 0}, {-0.498046875, 0}}, 0},
          {Item::Line, {{-0.498046875, 0}, {-1, 0}}, 0},
          {Item::Line, {{-1, 0}, {-1, -0.25}}, 0},
          {Item::Line, {{1, 0}, {1, 0.5}}, 0},
          {Item::Line, {{1, 0.5}, {-1, 0.5}}, 0},
          {Item::Line, {{-1, 0.5}, {-1, 0}}, 0},
          {Item::Arc, {{-0.498046875, 0}, {0, 0.001953125}, {0.498046875, 0}}, 0}}},
        {"BallOfTheZerosSizeDippingUnderAFloor",
         "a ball 1.5 um in radius, its centre 1 um above a box's floor (as typed in the lamp)", Expect::Small,
         {L(1.7, 1.2, 1.8, 1.2), L(1.8, 1.2, 1.8, 1.3), L(1.8, 1.3, 1.7, 1.3), L(1.7, 1.3, 1.7, 1.2),
          C(1.75, 1.201, 0.0015)}},
    };
    return table;
}

}  // namespace

class RegionRegressions : public ::testing::TestWithParam<int> {};

TEST_P(RegionRegressions, IsRefusedWithACureOrItsBlocksAreTheRegions) {
    const Regression &r = Regressions()[std::size_t(GetParam())];
    Drawing drawing;
    drawing.family = "regression";
    drawing.description = r.name;
    drawing.expect = r.expect;
    drawing.items = r.items;
    for (const Item &item : r.items)
        for (const Point &p : item.p) drawing.extent = std::max({drawing.extent, std::fabs(p.x), std::fabs(p.y)});
    RegionCheck check(drawing);
    Failures failures;
    Verdict v = check.Run(true);
    if (v.why.empty()) v.why = check.misread;
    failures.Add(drawing, v);
    failures.Report(r.key);
}

INSTANTIATE_TEST_SUITE_P(Drawings, RegionRegressions, ::testing::Range(0, int(Regressions().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(Regressions()[std::size_t(info.param)].key);
                         });

// Lenses of an arc over its chord on a board's top, at depths either side of
// where the generator stops taking the corner: Check refuses exactly those the
// real generator refuses as crossing contours.
TEST(RegionSharpCorners, AreRefusedExactlyWhenTheGeneratorRefusesThem) {
    struct Wedge {
        double chord, depth;
        bool meshes;
    };
    const Wedge wedges[] = {{0.99609375, 0.001953125, false}, {1, 0.0045, false}, {1, 0.01, true},
                            {4, 0.018, false},                 {4, 0.04, true}, {0.25, 0.0025, true}};
    for (const Wedge &w : wedges) {
        const double c = w.chord / 2, side = c + 0.5;
        Drawing drawing;
        drawing.family = "wedge";
        drawing.description = "lens " + std::to_string(w.depth) + " deep over " + std::to_string(w.chord);
        drawing.expect = Expect::Faces;
        drawing.items = {L(-side, -0.25, side, -0.25), L(side, -0.25, side, 0), L(side, 0, c, 0), L(c, 0, -c, 0),
                         L(-c, 0, -side, 0),           L(-side, 0, -side, -0.25), L(side, 0, side, 0.5),
                         L(side, 0.5, -side, 0.5),     L(-side, 0.5, -side, 0), A(-c, 0, 0, w.depth, c, 0)};
        drawing.extent = side;
        RegionCheck check(drawing);
        const auto [sharp, meshed] = check.SharpCornerAndMesh();
        SCOPED_TRACE(drawing.description);
        EXPECT_EQ(sharp, !meshed.empty()) << meshed;
        EXPECT_EQ(sharp, !w.meshes);
        if (!meshed.empty()) {
            EXPECT_NE(meshed.find("crossing contours"), std::string::npos) << meshed;
        }
    }
}

// The thin lens of a wedge, its arc ending on its own point beside the line's
// end, 0.3 or 0.8 zeros off along the line or across it (a hand edit): the
// first cure joins the two ends into one point, and the cures followed end in
// a pass whose blocks mesh, never in "closes no contour".
TEST(RegionSharpCorners, AnArcEndingBesideTheLinesEndIsJoinedFirst) {
    const double zero = region_drawings::GeomZero, c = 0.5, side = c + 0.5;
    struct Offset {
        double along, across;  // zeros
    };
    for (const Offset o : {Offset{0.3, 0}, Offset{-0.8, 0}, Offset{0, 0.3}, Offset{0.5, -0.6}})
        for (const bool start : {true, false}) {
            Drawing drawing;
            drawing.family = "wedge with two ends";
            drawing.items = {L(-side, -0.25, side, -0.25), L(side, -0.25, side, 0), L(side, 0, c, 0), L(c, 0, -c, 0),
                             L(-c, 0, -side, 0),           L(-side, 0, -side, -0.25), L(side, 0, side, 0.5),
                             L(side, 0.5, -side, 0.5),     L(-side, 0.5, -side, 0), A(-c, 0, 0, 0.0045, c, 0)};
            drawing.extent = side;
            RegionCheck check(drawing);
            QString first;
            check.handEdit = [&](DwgComplete &doc) {
                // The arc gets a point of its own there.
                const double x = (start ? -c : c) + o.along * zero, y = o.across * zero;
                QString error;
                doc.AddPoint(error, float(x), float(-y));
                ASSERT_TRUE(error.isEmpty()) << Text(error);
                ArcRecType &arc = doc.Arcs[std::size_t(doc.ArcCount)];
                (start ? arc.StartPoint : arc.EndPoint) = std::uint16_t(doc.PointCount);
                doc.CountPointUse();
                const DrawingFindings found = doc.CheckDrawing();
                first = found.empty() ? QString() : found.front().Cure;
            };
            const auto v = check.VerdictAndMesh();
            SCOPED_TRACE(testing::Message() << "the arc's " << (start ? "start" : "end") << " " << o.along
                                            << " zeros along, " << o.across << " across: " << Text(first));
            EXPECT_TRUE(first.contains(QStringLiteral("into one point with \"Merge All Points in the Rectangle\"")));
            EXPECT_TRUE(v.message.isEmpty()) << Text(v.message);
            EXPECT_EQ(v.meshed, "");
        }
}

// Crescents between a ball and a ball inside it touching at P, both split at P
// and at points on either side of it, so that the inner arcs leaving P sweep
// beta and the outer ones alpha: with even nodes the generator meshes the
// horns only when the inner arcs' nodes turn faster than the outer ones'.
// Check refuses exactly the cusps the real generator refuses.
TEST(RegionCusps, AreRefusedExactlyWhenTheGeneratorRefusesThem) {
    struct Crescent {
        double alpha, beta;  // degrees
        bool meshes;
    };
    const Crescent crescents[] = {{90, 72, false}, {90, 90, false}, {72, 90, true}, {60, 90, true}, {45, 120, true}};
    const double pi = 3.14159265358979323846;
    for (const Crescent &c : crescents) {
        // Round (-R, 0) through P = (0, 0), split at P and at +-angle from it.
        auto split = [&](double radius, double degrees) {
            const double a = degrees * pi / 180;
            auto at = [&](double t) { return Point{-radius + radius * std::cos(t), radius * std::sin(t)}; };
            const Point p{0, 0}, up = at(a), down = at(-a);
            return std::vector<Item>{A(p.x, p.y, at(a / 2).x, at(a / 2).y, up.x, up.y),
                                     A(up.x, up.y, at(pi).x, at(pi).y, down.x, down.y),
                                     A(down.x, down.y, at(-a / 2).x, at(-a / 2).y, p.x, p.y)};
        };
        Drawing drawing;
        drawing.family = "crescent";
        drawing.description = "crescent, outer arcs " + std::to_string(c.alpha) + ", inner " + std::to_string(c.beta);
        drawing.expect = Expect::Faces;
        drawing.items = split(1, c.alpha);
        for (const Item &item : split(0.5, c.beta)) drawing.items.push_back(item);
        drawing.extent = 2;
        RegionCheck check(drawing);
        const auto [sharp, meshed] = check.SharpCornerAndMesh();
        SCOPED_TRACE(drawing.description);
        EXPECT_EQ(sharp, !meshed.empty()) << meshed;
        EXPECT_EQ(sharp, !c.meshes);
    }
}

// A crescent between a ball and a ball inside it, the outer one split 60
// degrees either side of their touch (Check's own cure for its horns), as
// drawn, mirrored, turned 37 degrees and with the split points typed to four
// places: at every number of intervals the edges carry (the smallest arc's,
// the others' by length), Check refuses the horns exactly when the grid does,
// and then says to split further or to give fewer intervals.
// One placing a test of its own: each meshes about a hundred drawings.
class CrescentPlacing : public testing::TestWithParam<int> {};

TEST_P(CrescentPlacing, CheckAgreesWithTheGeneratorAtTheIntervalsTheEdgesCarry) {
    const std::vector<Item> crescent = {
        L(2.4, 0.3, 4, 0.3), L(4, 0.3, 4, 1.7), L(4, 1.7, 2.4, 1.7), L(2.4, 1.7, 2.4, 0.3),
        A(3.8, 1, 3.2 + 0.6 * 0.8660254037844386, 1.3, 3.5, 1.5196152422706632),
        A(3.5, 1.5196152422706632, 2.6, 1, 3.5, 0.4803847577293368),
        A(3.5, 0.4803847577293368, 3.2 + 0.6 * 0.8660254037844386, 0.7, 3.8, 1),
        A(3.8, 1, 3.5, 1.3, 3.2, 1), A(3.2, 1, 3.5, 0.7, 3.8, 1)};
    // The outer ball split where the cure's points are typed to four places.
    const std::vector<Item> typed = {
        L(2.4, 0.3, 4, 0.3), L(4, 0.3, 4, 1.7), L(4, 1.7, 2.4, 1.7), L(2.4, 1.7, 2.4, 0.3),
        A(3.8, 1, 3.2 + 0.6 * 0.8660254037844386, 1.3, 3.5, 1.5196), A(3.5, 1.5196, 2.6, 1, 3.5, 0.4804),
        A(3.5, 0.4804, 3.2 + 0.6 * 0.8660254037844386, 0.7, 3.8, 1), A(3.8, 1, 3.5, 1.3, 3.2, 1),
        A(3.2, 1, 3.5, 0.7, 3.8, 1)};
    std::vector<Item> mirrored = crescent;
    for (Item &item : mirrored)
        for (Point &p : item.p) p.x = 6.4 - p.x;
    const struct {
        const char *name;
        std::vector<Item> items;
    } placings[] = {{"as drawn", crescent}, {"mirrored", mirrored}, {"turned 37 degrees", Placed(crescent, 37, 1, 0)},
                    {"split as typed", typed}};
    {
        const auto &placing = placings[GetParam()];
        // Every count as drawn; about the counts the grid was seen to refuse otherwise.
        std::vector<int> counts{2, 5, 20, 25, 27, 28, 30, 35, 40};
        if (placing.name == std::string("as drawn"))
            for (int n = 3; n <= 39; ++n)
                if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
        for (const int intervals : counts) {
            Drawing drawing;
            drawing.family = "crescent";
            drawing.description = std::string("crescent ") + placing.name + ", " + std::to_string(intervals) + " intervals";
            drawing.expect = Expect::Faces;
            drawing.items = placing.items;
            for (const Item &item : drawing.items)
                for (const Point &p : item.p) drawing.extent = std::max({drawing.extent, std::fabs(p.x), std::fabs(p.y)});
            RegionCheck check(drawing);
            const auto [sharp, cure, meshed] = check.CuspVerdictAt(intervals);
            SCOPED_TRACE(drawing.description);
            EXPECT_EQ(sharp, !meshed.empty()) << "Check: " << Text(cure) << " | grid: " << meshed;
            if (sharp) {
                EXPECT_TRUE(cure.contains(QStringLiteral("fewer grid intervals"))) << Text(cure);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RegionCusps, CrescentPlacing, testing::Range(0, 4));

// A ball in a ball touching inside at T, each circle split at a point of its
// own (two arcs each, the second point opposite), 0.1 to 10 zeros from T on
// either side, the two points apart or within the zero of each other: typed,
// and moved there by a hand edit of the saved file's coordinates, which keeps
// two points however near they lie. Check's cures are followed while they
// give steps: Check passes only drawings whose every block meshes.
// One place of the outer split a test of its own (zeros from T, signed): each
// follows the cures of a dozen drawings and meshes them.
class OuterSplit : public testing::TestWithParam<double> {};

TEST_P(OuterSplit, ABallInABallSplitAtAPointOfEachCircleMeshesWhereverCheckPassesIt) {
    const double pi = 3.14159265358979323846, zero = region_drawings::GeomZero;
    struct Ball {
        double cx, cy, r;
        // The point at an arc's distance from T, going anticlockwise, and quarter turns on.
        Point At(double along, double quarters = 0) const {
            const double t = along / r + quarters * 1.5707963267948966;
            return {cx + r * std::cos(t), cy + r * std::sin(t)};
        }
    };
    const Ball outer{3.2, 1, 0.6}, inner{3.5, 1, 0.3};
    // A circle as two arcs from its split point round to the opposite one and back.
    auto halves = [](const Ball &b, double along) {
        const Point p = b.At(along), q1 = b.At(along, 1), o = b.At(along, 2), q2 = b.At(along, 3);
        return std::vector<Item>{A(p.x, p.y, q1.x, q1.y, o.x, o.y), A(o.x, o.y, q2.x, q2.y, p.x, p.y)};
    };
    const std::vector<Item> box = {L(2.4, 0.3, 4, 0.3), L(4, 0.3, 4, 1.7), L(4, 1.7, 2.4, 1.7), L(2.4, 1.7, 2.4, 0.3)};
    // The inner ball as entered before the hand edit: split well away from T.
    const double entered = 0.3 * pi / 4;
    int passed = 0, refused = 0;
    {
        const double d1 = std::fabs(GetParam()), side1 = GetParam() < 0 ? -1.0 : 1.0;
            // The inner point beside the outer one, opposite it, on T, or further on.
            // With the outer point on T, the inner one beside it within the zero too.
            std::vector<double> inners = {side1 * d1, -side1 * d1, 0.0, side1 * (d1 + 0.5)};
            if (d1 == 0) inners.insert(inners.end(), {0.26, -0.26, 0.79, -0.79});
            for (const double d2 : inners)
                for (const bool byHand : {false, true}) {
                    const double a1 = side1 * d1 * zero, a2 = d2 * zero;
                    Drawing drawing;
                    drawing.family = "ball in a ball split apart";
                    drawing.items = box;
                    for (const Item &item : halves(outer, a1)) drawing.items.push_back(item);
                    for (const Item &item : halves(inner, byHand ? entered : a2)) drawing.items.push_back(item);
                    drawing.extent = 4;
                    RegionCheck check(drawing);
                    if (byHand)
                        check.handEdit = [&](DwgComplete &doc) {
                            for (int quarter = 0; quarter < 4; ++quarter) {
                                const Point from = inner.At(entered, quarter), to = inner.At(a2, quarter);
                                int n = 0;
                                doc.FindNearestPoint(n, float(zero / 100), float(from.x), float(-from.y));
                                ASSERT_NE(n, 0) << quarter;
                                doc.Points[std::size_t(n)].X = float(to.x);
                                doc.Points[std::size_t(n)].Y = float(-to.y);
                            }
                        };
                    const auto v = check.VerdictAndMesh();
                    SCOPED_TRACE(testing::Message() << "outer split " << side1 * d1 << " zeros from the touch, inner "
                                                    << d2 << (byHand ? ", moved by hand" : ", typed") << ", "
                                                    << v.cureSteps << " cure(s) followed");
                    EXPECT_EQ(v.meshed, "") << "Check passed it";
                    // The cures lead somewhere: a pass, or the drawing told too small.
                    EXPECT_TRUE(v.message.isEmpty() ||
                                v.message.startsWith(QStringLiteral("Objects smaller than the drawing's zero found.")))
                        << Text(v.message);
                    if (std::getenv("LUCIDRA_REGION_TRACE"))
                        std::printf("%d cures: %s\n", v.cureSteps, Text(v.message).c_str());
                    passed += v.message.isEmpty();
                    refused += !v.message.isEmpty();
                }
        }
    std::printf("ball in a ball split apart: %d passed Check after their cures, %d refused\n", passed, refused);
}

INSTANTIATE_TEST_SUITE_P(RegionCusps, OuterSplit,
                         testing::Values(0.0, 0.1, -0.1, 0.26, -0.26, 0.79, -0.79, 1.5, -1.5, 10.0, -10.0));

// A ball in a ball with the inner one's centre moved inward by less than the
// zero, turned by odd angles and moved 2 000 to 12 000 mm out along odd
// directions: wherever Check does not tell it too far out it gives the verdict
// it gives turned at the origin, and where it does, it names the shift and the
// tool that takes it, which bring the drawing near.
TEST(RegionFarDrawings, KeepOneVerdictOrAreToldHowFarToMove) {
    const double pi = 3.14159265358979323846;
    for (const double inward : {0.4e-3, 0.8e-3})
        for (const double turn : {0.0, 17.3, 123.7, 251.1}) {
            const std::vector<Item> ball = {L(2.4, 0.3, 4, 0.3), L(4, 0.3, 4, 1.7),   L(4, 1.7, 2.4, 1.7),
                                            L(2.4, 1.7, 2.4, 0.3), C(3.2, 1, 0.6), C(3.5 - inward, 1, 0.3)};
            QString atOrigin;
            for (const double distance : {0.0, 2000.0, 4000.0, 6000.0, 7000.0, 8000.0, 12000.0}) {
                const double way = (turn + 41.3) * pi / 180;
                const double dx = distance * std::cos(way), dy = distance * std::sin(way);
                Drawing drawing;
                drawing.family = "far ball in a ball";
                drawing.description = "ball in a ball, inner centre " + std::to_string(inward) + " mm inward, turned " +
                                      std::to_string(turn) + ", at " + std::to_string(distance) + " mm";
                drawing.expect = Expect::Faces;
                drawing.items = Placed(ball, turn, dx, dy);
                for (const Item &item : drawing.items)
                    for (const Point &p : item.p)
                        drawing.extent = std::max({drawing.extent, std::fabs(p.x), std::fabs(p.y)});
                RegionCheck check(drawing);
                const auto [first, after] = check.FarVerdict();
                SCOPED_TRACE(drawing.description + ": " + Text(first.Cure));
                // The cure names the objects by their ids, which stay.
                if (distance == 0) {
                    atOrigin = after.Cure;
                    EXPECT_FALSE(atOrigin.isEmpty());
                    continue;
                }
                // Floats step by more than a quarter of the zero from 4 096 mm on.
                const bool far = DwgKontur::StoredStep(drawing.extent) > 0.25e-3;
                EXPECT_EQ(first.Kind == FindingKind::FarFromOrigin, far);
                if (first.Kind != FindingKind::FarFromOrigin) {
                    EXPECT_EQ(Text(first.Cure), Text(atOrigin));
                } else {
                    // Moved, it is near enough (what float storage dropped out there
                    // stays dropped: its verdict is that of the stored drawing).
                    EXPECT_NE(after.Kind, FindingKind::FarFromOrigin) << Text(after.Cure);
                    ASSERT_FALSE(first.Steps.empty());
                    EXPECT_TRUE(first.Cure.contains(QStringLiteral("\"Move Selected Objects by Explicit Shift\"")));
                    EXPECT_TRUE(first.Cure.contains(QStringLiteral("dX=") + QString::number(-first.Steps.front().X)))
                        << Text(first.Cure);
                }
            }
        }
}

// The lens of a user's drawing: a box's floor split at S, an arc from S up to E
// and one back from E to S whose circle meets the floor's line again at X. With
// X beyond S the return arc dips below the floor and crosses it at X (a crossing
// within the zero when shallow); with X before S it comes down onto the floor
// at S and stays near it (a graze). The circle cuts the line depth deep, from a
// tenth of the zero to ten zeros; the drawing is turned by odd angles, mirrored
// and placed 1 and 100 mm from the origin, its points rounded as typed. No
// object whose ends are joined is told it closes no contour; each drawing is
// refused with a cure that the split tool follows to a pass whose blocks are the
// reference's faces, or is told its feature is too small.
TEST(RegionCrossingsWithinTheZero, AreNamedAndCuredToTheRegions) {
    const double pi = 3.14159265358979323846, zero = region_drawings::GeomZero;
    const Point s{0.05, 0}, e{0.075, 0.025};
    // The circle through S, E and X = (x, 0): its centre and how deep it cuts the line.
    auto circle = [&](double x) {
        const double m = (s.x + x) / 2;
        const double k = ((e.x - m) * (e.x - m) - (s.x - m) * (s.x - m) + e.y * e.y) / (2 * e.y);
        const double r = std::hypot(s.x - m, k);
        return std::tuple<double, double, double>{m, k, r - k};
    };
    // X for a depth, on the given side of S (depth grows with |X - S|).
    auto meeting = [&](double depth, double side) {
        double lo = 0, hi = 0.04;
        for (int k = 0; k < 200; ++k) {
            const double mid = (lo + hi) / 2;
            (std::get<2>(circle(s.x + side * mid)) < depth ? lo : hi) = mid;
        }
        return s.x + side * (lo + hi) / 2;
    };
    Failures failures;
    int passed = 0, cured = 0, small = 0;
    const double depths[] = {0.1, 0.25, 0.5, 0.86, 1, 1.5, 2, 3, 5, 10};
    for (const double side : {1.0, -1.0})
        for (const double depth : depths)
            for (const double turn : {17.3, 41.7, 128.3, 251.1})
                for (const bool mirror : {false, true})
                    for (const double distance : {1.0, 100.0}) {
                        const auto [m, k, cut] = circle(meeting(depth * zero, side));
                        // The return arc's middle: halfway round its short way from E to S.
                        const double ae = std::atan2(e.y - k, e.x - m), as = std::atan2(s.y - k, s.x - m);
                        const double half = ae + std::remainder(as - ae, 2 * pi) / 2;
                        const Point mid{m + std::hypot(s.x - m, k) * std::cos(half),
                                        k + std::hypot(s.x - m, k) * std::sin(half)};
                        std::vector<Item> items = {L(0, 0, s.x, 0), L(s.x, 0, 0.1, 0), L(0.1, 0, 0.1, 0.075),
                                                   L(0.1, 0.075, 0, 0.075), L(0, 0.075, 0, 0),
                                                   A(s.x, s.y, 0.055, 0.02, e.x, e.y),
                                                   A(e.x, e.y, mid.x, mid.y, s.x, s.y)};
                        if (mirror)
                            for (Item &item : items)
                                for (Point &p : item.p) p.x = -p.x;
                        const double way = (turn + 23.9) * pi / 180;
                        items = Placed(items, turn, distance * std::cos(way), distance * std::sin(way));
                        char said[200];
                        std::snprintf(said, sizeof said, "%s %.2f zeros deep, turned %.1f%s, at %.0f mm",
                                      side > 0 ? "a crossing" : "a graze", depth, turn, mirror ? ", mirrored" : "",
                                      distance);
                        Drawing drawing;
                        drawing.family = "lens on a split floor";
                        drawing.description = said;
                        drawing.expect = Expect::WithinZero;
                        drawing.items = items;
                        for (const Item &item : items)
                            for (const Point &p : item.p)
                                drawing.extent = std::max({drawing.extent, std::fabs(p.x), std::fabs(p.y)});
                        RegionCheck check(drawing);
                        Verdict v = check.Run(false);
                        if (v.why.empty()) v.why = check.misread;
                        failures.Add(drawing, v);
                        passed += v.passed && v.cureSteps == 0;
                        cured += v.passed && v.cureSteps > 0;
                        small += !v.passed;
                    }
    std::printf("lens on a split floor: %d passed Check, %d passed after their cures, %d told too small\n", passed,
                cured, small);
    failures.Report("RegionCrossingsWithinTheZero");
}
