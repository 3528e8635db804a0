// The split keeps the shape: every kind of edge split at random points on it, at
// each of its vertices, a few pixels off each vertex and at other objects' corners,
// with every object of the drawing offered to the split as the split tool offers
// those near the mouse. The pieces trace the object they replace within the
// drawing's zero (sampled both ways, measured on geometry computed here from the
// points, not by the model's own walks), corners stay where they were, and an object
// that does not pass through the split point is left exactly as it was.
#include "geometry/model/tests/DocFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Xy {
    double x = 0, y = 0;
};

double Dist(Xy a, Xy b) { return std::hypot(a.x - b.x, a.y - b.y); }

double SegmentDist(Xy p, Xy a, Xy b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return Dist(p, {a.x + t * dx, a.y + t * dy});
}

// One object of the drawing as its points give it: a chain of segments, an arc
// (centre, radius, start angle and signed sweep, in model axes) or a circle.
struct Shape {
    char kind = 'L';  // 'L' line, 'A' arc, 'C' circle, 'P' polyline, 'S' spline
    std::vector<Xy> nodes;
    Xy centre;
    double radius = 0, start = 0, sweep = 0;

    // Points along the object, the ends included.
    std::vector<Xy> Samples(int perPiece = 64) const {
        std::vector<Xy> out;
        if (kind == 'A' || kind == 'C') {
            for (int i = 0; i <= 4 * perPiece; ++i) {
                const double a = start + sweep * i / (4.0 * perPiece);
                out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
            }
            return out;
        }
        if (kind == 'S') return SplineCurve(perPiece);
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
            for (int i = 0; i <= perPiece; ++i) {
                const double t = double(i) / perPiece;
                out.push_back({nodes[k].x + t * (nodes[k + 1].x - nodes[k].x),
                               nodes[k].y + t * (nodes[k + 1].y - nodes[k].y)});
            }
        return out;
    }

    // Uniform Catmull-Rom through the nodes, the end nodes repeated.
    std::vector<Xy> SplineCurve(int perSegment) const {
        std::vector<Xy> e;
        e.push_back(nodes.front());
        e.insert(e.end(), nodes.begin(), nodes.end());
        e.push_back(nodes.back());
        std::vector<Xy> out;
        for (std::size_t k = 1; k + 2 < e.size(); ++k)
            for (int i = 0; i <= perSegment; ++i) {
                const double t = double(i) / perSegment, t2 = t * t, t3 = t2 * t;
                auto c = [&](double p0, double p1, double p2, double p3) {
                    return 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                                  (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
                };
                out.push_back({c(e[k - 1].x, e[k].x, e[k + 1].x, e[k + 2].x), c(e[k - 1].y, e[k].y, e[k + 1].y, e[k + 2].y)});
            }
        return out;
    }

    double Distance(Xy p) const {
        if (kind == 'A' || kind == 'C') {
            double u = std::atan2(p.y - centre.y, p.x - centre.x) - start;
            if (sweep < 0) u = -u;
            u = std::fmod(std::fmod(u, 2 * Pi) + 2 * Pi, 2 * Pi);
            if (kind == 'C' || u <= std::fabs(sweep)) return std::fabs(Dist(p, centre) - radius);
            const Xy a{centre.x + radius * std::cos(start), centre.y + radius * std::sin(start)};
            const Xy b{centre.x + radius * std::cos(start + sweep), centre.y + radius * std::sin(start + sweep)};
            return std::min(Dist(p, a), Dist(p, b));
        }
        const std::vector<Xy> chain = kind == 'S' ? SplineCurve(400) : nodes;
        double best = 1e300;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) best = std::min(best, SegmentDist(p, chain[k], chain[k + 1]));
        return best;
    }

    bool SameAs(const Shape &o) const {
        if (kind != o.kind || nodes.size() != o.nodes.size()) return false;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].x != o.nodes[i].x || nodes[i].y != o.nodes[i].y) return false;
        return true;
    }
};

// The circle through three points.
bool Circumcircle(Xy a, Xy b, Xy c, Xy &centre, double &r) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-300) return false;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    r = Dist(a, centre);
    return true;
}

using Drawing = std::map<std::int32_t, Shape>;

Xy At(const DwgComplete &d, int p) { return {d.Points[p].X, d.Points[p].Y}; }

Drawing Snapshot(const DwgComplete &d) {
    Drawing drawing;
    for (int i = 1; i <= d.LineCount; ++i) {
        Shape s;
        s.nodes = {At(d, d.Lines[i].P1), At(d, d.Lines[i].P2)};
        drawing[d.Lines[i].Id] = s;
    }
    for (int i = 1; i <= d.ArcCount; ++i) {
        const ArcRecType &a = d.Arcs[i];
        Shape s;
        if (a.StartPoint == 0) {
            s.kind = 'C';
            s.centre = At(d, a.MiddlePoint);
            s.radius = Dist(s.centre, At(d, a.EndPoint));
            s.sweep = 2 * Pi;
            s.nodes = {s.centre, At(d, a.EndPoint)};
        } else {
            s.kind = 'A';
            const Xy p0 = At(d, a.StartPoint), pm = At(d, a.MiddlePoint), p1 = At(d, a.EndPoint);
            s.nodes = {p0, pm, p1};
            EXPECT_TRUE(Circumcircle(p0, pm, p1, s.centre, s.radius));
            auto angle = [&](Xy p) { return std::atan2(p.y - s.centre.y, p.x - s.centre.x); };
            auto ccw = [](double from, double to) { return std::fmod(std::fmod(to - from, 2 * Pi) + 2 * Pi, 2 * Pi); };
            s.start = angle(p0);
            const double toEnd = ccw(s.start, angle(p1)), toMiddle = ccw(s.start, angle(pm));
            s.sweep = toMiddle <= toEnd ? toEnd : toEnd - 2 * Pi;
        }
        drawing[a.Id] = s;
    }
    for (int i = 1; i <= d.SplineCount; ++i) {
        Shape s;
        s.kind = d.Splines[i].IsPolyline ? 'P' : 'S';
        for (const SplainNodeRecType &node : d.Splines[i].Points) s.nodes.push_back(At(d, node.PointNo));
        drawing[d.Splines[i].Id] = s;
    }
    return drawing;
}

// The largest distance from a sample of any shape of one list to the nearest shape of the other.
double Farthest(const std::vector<Shape> &from, const std::vector<Shape> &to) {
    double worst = 0;
    for (const Shape &s : from)
        for (const Xy &p : s.Samples()) {
            double best = 1e300;
            for (const Shape &t : to) best = std::min(best, t.Distance(p));
            worst = std::max(worst, best);
        }
    return worst;
}

enum class Kind { Line, Arc, Circle, Spline, OpenPolyline, ClosedPolyline };
const char *Name(Kind k) {
    static const char *names[] = {"line", "arc", "circle", "spline", "open polyline", "closed polyline"};
    return names[int(k)];
}

}  // namespace

class SplitShape : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        Reset();
    }

    void Reset() {
        doc = MakeDoc();
        // 100 px per unit: the split's snap of 8 px is 0.08.
        doc->Scale = 100;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }

    int P(Xy p) { return Point(*doc, float(p.x), float(p.y)); }

    void L(Xy a, Xy b) {
        QString error;
        doc->AddLine(P(a), P(b), error);
        ASSERT_EQ(error, QString());
    }

    void Arc(Xy centre, double r, double a0, double sweep) {
        auto on = [&](double a) { return Xy{centre.x + r * std::cos(a), centre.y + r * std::sin(a)}; };
        const int s = P(on(a0)), m = P(on(a0 + sweep / 2)), e = P(on(a0 + sweep));
        QString error;
        doc->AddArcByPoints(s, m, e, error);
        ASSERT_EQ(error, QString());
    }

    void Curve(const std::vector<Xy> &nodes, bool polyline, bool closed) {
        QString error;
        doc->NewSpline(error);
        ASSERT_EQ(error, QString());
        const int n = doc->SplineCount;
        doc->Splines[n].IsPolyline = polyline;
        int first = 0;
        for (const Xy &p : nodes) {
            const int q = P(p);
            if (!first) first = q;
            doc->AppendPointToSpline(n, q);
        }
        if (closed) doc->AppendPointToSpline(n, first);
        doc->UpdateSplineGeometry(n);
    }

    // The object of the kind, somewhere about (ox, oy) at the size; returns its
    // vertices (for a circle its centre and its point) and points along it.
    void Draw(Kind kind, std::mt19937 &random, Xy o, double size, std::vector<Xy> &vertices, std::vector<Xy> &along) {
        std::uniform_real_distribution<double> unit(0, 1);
        auto around = [&](double r, double a) { return Xy{o.x + r * std::cos(a), o.y + r * std::sin(a)}; };
        switch (kind) {
        case Kind::Line: {
            const double a = 2 * Pi * unit(random);
            vertices = {around(size, a), around(size, a + Pi)};
            ASSERT_NO_FATAL_FAILURE(L(vertices[0], vertices[1]));
            break;
        }
        case Kind::Arc:
        case Kind::Circle: {
            const double a0 = 2 * Pi * unit(random);
            const double sweep = (unit(random) < 0.5 ? -1 : 1) * (0.3 + 1.6 * Pi * unit(random));
            if (kind == Kind::Arc) {
                Arc(o, size, a0, sweep);
                vertices = {around(size, a0), around(size, a0 + sweep / 2), around(size, a0 + sweep)};
            } else {
                QString error;
                doc->AddCircle(error, float(o.x), float(o.y), float(size));
                ASSERT_EQ(error, QString());
                vertices = {o, {double(doc->Points[doc->PointCount].X), double(doc->Points[doc->PointCount].Y)}};
            }
            break;
        }
        default: {
            // Corners round the centre at rising angles, at varied distances.
            const bool closed = kind == Kind::ClosedPolyline;
            const int n = 3 + int(random() % 4);
            const double a0 = 2 * Pi * unit(random), span = closed ? 2 * Pi : 1.5 * Pi;
            for (int i = 0; i < n; ++i)
                vertices.push_back(around(size * (0.6 + 0.4 * unit(random)), a0 + span * (i + 0.2 * unit(random)) / n));
            ASSERT_NO_FATAL_FAILURE(Curve(vertices, kind != Kind::Spline, closed));
            if (closed) vertices.push_back(vertices.front());
        }
        }
        // Points along it, by its own shape, clear of the vertices' snap.
        const Drawing now = Snapshot(*doc);
        const std::vector<Xy> samples = now.rbegin()->second.Samples(16);
        while (along.size() < 6) {
            const Xy p = samples[1 + random() % (samples.size() - 2)];
            bool clear = true;
            for (const Xy &v : vertices) clear &= Dist(p, v) > 10 / doc->Scale;
            if (clear) along.push_back(p);
        }
    }
};

TEST_F(SplitShape, APieceTracesItsObjectAndNothingElseChanges) {
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    const double zero = 0.001;  // the drawing's zero (GeomZero)
    int nCases = 0, nSplit = 0;
    for (Kind kind : {Kind::Line, Kind::Arc, Kind::Circle, Kind::Spline, Kind::OpenPolyline, Kind::ClosedPolyline})
        for (int drawing = 0; drawing < 6; ++drawing) {
            const std::uint32_t seed = random();
            // Near the origin and far from it; small and large.
            const Xy origin = drawing % 2 ? Xy{500 * unit(random), -300 * unit(random)} : Xy{2, 2};
            const double size = drawing % 3 == 0 ? 0.4 : drawing % 3 == 1 ? 2.0 : 12.0;
            // The positions to split at: what each should do.
            enum class Expect { Split, Nothing, Either };
            struct Try {
                std::string what;
                Xy at;
                Expect expect;
                bool onVertex;  // no point made: the split is at an existing one
            };
            std::vector<Try> tries;
            {
                std::vector<Xy> vertices, along;
                std::mt19937 r(seed);
                Reset();
                ASSERT_NO_FATAL_FAILURE(Draw(kind, r, origin, size, vertices, along));
                const bool curve = kind == Kind::Spline || kind == Kind::OpenPolyline || kind == Kind::ClosedPolyline;
                for (std::size_t i = 0; i < vertices.size(); ++i) {
                    // Ends never split; a circle's centre is not on it; all else does.
                    Expect e = Expect::Split;
                    if (kind == Kind::Line || ((kind == Kind::Arc || curve) && (i == 0 || i + 1 == vertices.size())))
                        e = Expect::Nothing;
                    if (kind == Kind::Circle && i == 0) e = Expect::Nothing;
                    tries.push_back({"vertex " + std::to_string(i), vertices[i], e, true});
                    // A click a few pixels off it (within the snap of 8 px).
                    const double a = 2 * Pi * unit(r), off = (1 + 5 * unit(r)) / doc->Scale;
                    const Xy near{vertices[i].x + off * std::cos(a), vertices[i].y + off * std::sin(a)};
                    if (kind != Kind::Circle || i != 0) tries.push_back({"off vertex " + std::to_string(i), near, e, true});
                }
                for (std::size_t i = 2; i < along.size(); ++i) {
                    const Xy p = along[i];
                    bool nearVertex = Dist(p, along[0]) < 10 / doc->Scale || Dist(p, along[1]) < 10 / doc->Scale;
                    for (const Xy &v : vertices) nearVertex |= Dist(p, v) < 10 / doc->Scale;
                    if (!nearVertex) tries.push_back({"along", p, Expect::Split, false});
                }
                // Another object's corner on it, one beside it, and one on its vertex.
                tries.push_back({"a foot on it", along[0], Expect::Split, true});
                tries.push_back({"a foot beside it", along[1], Expect::Nothing, true});
                tries.push_back({"an arc's end on its vertex", vertices.back(),
                                 kind == Kind::Circle ? Expect::Split : Expect::Nothing, true});
                if (vertices.size() > 2 && kind != Kind::Circle)
                    tries.push_back({"an arc's end on its inner vertex", vertices[1], Expect::Split, true});
            }
            for (const Try &t : tries) {
                SCOPED_TRACE(std::string(Name(kind)) + ", drawing " + std::to_string(drawing) + ", " + t.what);
                Reset();
                std::mt19937 r(seed);
                std::vector<Xy> vertices, along;
                ASSERT_NO_FATAL_FAILURE(Draw(kind, r, origin, size, vertices, along));
                const std::int32_t target = Snapshot(*doc).rbegin()->first;
                // A die's side standing on it; a line ending 5 zeros beside it (within
                // the snap, outside the zero); arcs ending on its last and second vertex.
                const Xy foot = along[0];
                ASSERT_NO_FATAL_FAILURE(L(foot, {foot.x + 0.3, foot.y - 0.4}));
                // Of the directions round the sample, the one that leaves the object farthest.
                const Shape targetShape = Snapshot(*doc).at(target);
                Xy beside = along[1];
                for (int k = 0; k < 16; ++k) {
                    const Xy q{along[1].x + 5 * zero * std::cos(k * Pi / 8), along[1].y + 5 * zero * std::sin(k * Pi / 8)};
                    if (targetShape.Distance(q) > targetShape.Distance(beside)) beside = q;
                }
                ASSERT_GT(targetShape.Distance(beside), 4 * zero);
                ASSERT_NO_FATAL_FAILURE(L(beside, {beside.x - 0.2, beside.y + 0.3}));
                Xy at = t.at;
                if (t.what == "a foot beside it") at = beside;
                auto endingArc = [&](Xy v) {
                    const Xy c{v.x + 0.3, v.y + 0.3};
                    Arc(c, 0.3 * std::sqrt(2.0), std::atan2(v.y - c.y, v.x - c.x), 0.5 * Pi);
                };
                ASSERT_NO_FATAL_FAILURE(endingArc(vertices.back()));
                if (vertices.size() > 2 && kind != Kind::Circle) {
                    ASSERT_NO_FATAL_FAILURE(endingArc(vertices[1]));
                }

                const Drawing before = Snapshot(*doc);
                std::vector<Xy> pointsBefore;
                for (int i = 1; i <= doc->PointCount; ++i) pointsBefore.push_back(At(*doc, i));
                // Every edge is offered, as the tool offers those near the mouse.
                for (int i = 1; i <= doc->LineCount; ++i) IncludeMark(doc->Lines[i].Flags, Of::NearMouse);
                for (int i = 1; i <= doc->ArcCount; ++i) IncludeMark(doc->Arcs[i].Flags, Of::NearMouse);
                for (int i = 1; i <= doc->SplineCount; ++i) IncludeMark(doc->Splines[i].Flags, Of::NearMouse);
                QString error;
                doc->SplitAtPoint(Of::NearMouse, error, float(at.x), float(at.y));
                ASSERT_EQ(error, QString());
                const Drawing after = Snapshot(*doc);
                ++nCases;

                // What went and what came.
                std::vector<Shape> gone, came;
                for (const auto &[id, s] : before) {
                    const auto it = after.find(id);
                    if (it == after.end()) {
                        gone.push_back(s);
                    } else {
                        EXPECT_TRUE(it->second.SameAs(s)) << "object " << id << " changed";
                    }
                }
                for (const auto &[id, s] : after)
                    if (!before.count(id)) came.push_back(s);
                const bool targetSplit = !after.count(target);
                if (t.expect != Expect::Either) {
                    EXPECT_EQ(targetSplit, t.expect == Expect::Split);
                }
                nSplit += targetSplit;
                // Each object split in two, where it passes.
                EXPECT_EQ(came.size(), 2 * gone.size());
                if (t.onVertex) {
                    // Nothing moves: the split is at a point that was there.
                    for (int i = 1; i <= doc->PointCount; ++i) {
                        const Xy q = At(*doc, i);
                        if (Dist(q, at) > 8 / doc->Scale) continue;
                        bool old = false;
                        for (const Xy &p : pointsBefore) old |= p.x == q.x && p.y == q.y;
                        for (const Shape &c : came) old |= c.kind == 'A' && c.nodes[1].x == q.x && c.nodes[1].y == q.y;
                        // A node a spline piece takes from its curve, away from the split.
                        for (const Shape &c : came)
                            for (const Xy &w : c.nodes)
                                old |= c.kind == 'S' && w.x == q.x && w.y == q.y && Dist(q, at) > zero &&
                                       before.at(target).Distance(q) <= zero;
                        EXPECT_TRUE(old) << "a new point at (" << q.x << ", " << q.y << ")";
                    }
                }
                if (gone.empty()) continue;
                EXPECT_LE(Farthest(came, gone), zero);
                EXPECT_LE(Farthest(gone, came), zero);
                // Every corner stays: each node of a split object is a node of its pieces.
                for (const Shape &g : gone) {
                    if (g.kind == 'A' || g.kind == 'C') continue;
                    for (const Xy &v : g.nodes) {
                        bool kept = false;
                        for (const Shape &c : came)
                            for (const Xy &w : c.nodes) kept |= Dist(v, w) <= zero;
                        EXPECT_TRUE(kept) << "corner (" << v.x << ", " << v.y << ") lost";
                    }
                }
            }
        }
    EXPECT_GT(nSplit, nCases / 3);
}

// A smooth spline split between its nodes keeps every node and meets at the split
// point; the segments away from the split keep their course within the drawing's zero.
TEST_F(SplitShape, ASplineKeepsItsNodesAndItsFarSegments) {
    ASSERT_NO_FATAL_FAILURE(Curve({{0, 0}, {1, 1}, {2, 0.5}, {3, 1.5}, {4, 0}, {5, 1}}, false, false));
    const Shape whole = Snapshot(*doc).begin()->second;
    const std::vector<Xy> curve = whole.SplineCurve(64);
    const Xy at = curve[2 * 65 + 20];  // in the third segment
    IncludeMark(doc->Splines[1].Flags, Of::NearMouse);
    QString error;
    doc->SplitAtPoint(Of::NearMouse, error, float(at.x), float(at.y));
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->SplineCount, 2);
    const Drawing after = Snapshot(*doc);
    const Shape &first = after.begin()->second, &second = after.rbegin()->second;
    // Nodes of the curve beside the split may come in; none goes.
    EXPECT_GE(first.nodes.size() + second.nodes.size(), whole.nodes.size() + 2);
    for (const Xy &v : whole.nodes) {
        bool kept = false;
        for (const Shape *piece : {&first, &second})
            for (const Xy &w : piece->nodes) kept |= v.x == w.x && v.y == w.y;
        EXPECT_TRUE(kept) << "node (" << v.x << ", " << v.y << ") lost";
    }
    EXPECT_LE(Dist(first.nodes.back(), at), 1e-6);
    EXPECT_LE(Dist(second.nodes.front(), at), 1e-6);
    // The first segment of the first piece and the last of the second.
    for (int i = 0; i <= 64; ++i) {
        EXPECT_LE(std::min(first.Distance(curve[i]), second.Distance(curve[i])), 0.001);
        EXPECT_LE(std::min(first.Distance(curve[4 * 65 + i]), second.Distance(curve[4 * 65 + i])), 0.001);
    }
}

// Generated smooth splines of 3 to 8 nodes at odd angles, sizes and places, split
// at every inner node and between nodes: every sample of each piece lies within
// the drawing's zero of the original curve, and the pieces cover it end to end.
TEST_F(SplitShape, ASplitSplineKeepsItsCurve) {
    std::mt19937 random(81005);
    std::uniform_real_distribution<double> unit(0, 1);
    const double zero = 0.001;
    int nSplits = 0;
    for (int drawing = 0; drawing < 12; ++drawing) {
        const int n = 3 + drawing % 6;
        const double size = drawing % 3 == 0 ? 0.3 : drawing % 3 == 1 ? 1.2 : 3.0;
        const Xy origin = drawing % 4 < 2 ? Xy{1.7, 2.3} : Xy{300 * unit(random), -200 * unit(random)};
        const double turn = 2 * Pi * unit(random);
        // Nodes along a wavy course, turned; some sharply bent, some gently.
        std::vector<Xy> nodes;
        const double wave = drawing % 2 ? 0.9 : 0.25;
        for (int i = 0; i < n; ++i) {
            const double a = i * size / (n - 1), b = size * wave * (unit(random) - 0.5);
            nodes.push_back({origin.x + a * std::cos(turn) - b * std::sin(turn), origin.y + a * std::sin(turn) + b * std::cos(turn)});
        }
        // Zoomed in, so the split's snap of 8 px reaches no node from between.
        auto drawn = [&] {
            Reset();
            doc->Scale = float(8000 / size);
            Curve(nodes, false, false);
        };
        ASSERT_NO_FATAL_FAILURE(drawn());
        const Shape whole = Snapshot(*doc).begin()->second;
        const std::vector<Xy> curve = whole.SplineCurve(64);
        // The inner nodes, and points between nodes in every segment.
        std::vector<Xy> at(whole.nodes.begin() + 1, whole.nodes.end() - 1);
        for (int k = 0; k + 1 < n; ++k) at.push_back(curve[std::size_t(65 * k + 5 + random() % 55)]);
        for (const Xy &p : at) {
            SCOPED_TRACE("drawing " + std::to_string(drawing) + ", split at (" + std::to_string(p.x) + ", " +
                         std::to_string(p.y) + ")");
            ASSERT_NO_FATAL_FAILURE(drawn());
            IncludeMark(doc->Splines[1].Flags, Of::NearMouse);
            QString error;
            doc->SplitAtPoint(Of::NearMouse, error, float(p.x), float(p.y));
            ASSERT_EQ(error, QString());
            ASSERT_EQ(doc->SplineCount, 2);
            ++nSplits;
            const Drawing after = Snapshot(*doc);
            const std::vector<Shape> pieces{after.begin()->second, after.rbegin()->second};
            // Each way, every sample against the other's curve as a fine chain.
            const std::vector<Xy> wholeChain = whole.SplineCurve(100);
            std::vector<std::vector<Xy>> pieceChains;
            for (const Shape &piece : pieces) pieceChains.push_back(piece.SplineCurve(16));
            auto chainDistance = [](Xy q, const std::vector<Xy> &chain) {
                double best = 1e300;
                for (std::size_t k = 0; k + 1 < chain.size(); ++k) best = std::min(best, SegmentDist(q, chain[k], chain[k + 1]));
                return best;
            };
            double worst = 0;
            for (const Shape &piece : pieces)
                for (const Xy &q : piece.SplineCurve(16)) worst = std::max(worst, chainDistance(q, wholeChain));
            EXPECT_LE(worst, zero);
            worst = 0;
            for (const Xy &q : whole.SplineCurve(64))
                worst = std::max(worst, std::min(chainDistance(q, pieceChains[0]), chainDistance(q, pieceChains[1])));
            EXPECT_LE(worst, zero);
            EXPECT_EQ(doc->Splines[1].Points.back().PointNo, doc->Splines[2].Points.front().PointNo);
            EXPECT_LE(Dist(pieces[0].nodes.front(), whole.nodes.front()), 0.0);
            EXPECT_LE(Dist(pieces[1].nodes.back(), whole.nodes.back()), 0.0);
        }
    }
    EXPECT_GT(nSplits, 50);
}

// The normal tool's foot on a large smooth spline lies on the chords the spline is
// drawn and meshed with, which stray from the curve by more than the drawing's
// zero: the spline is split there all the same.
TEST_F(SplitShape, ASplineIsSplitAtTheFootOfANormal) {
    ASSERT_NO_FATAL_FAILURE(Curve({{0, 0}, {1000, 1200}, {2000, 300}, {3000, 1500}}, false, false));
    const Shape curve = Snapshot(*doc).begin()->second;
    doc->SelectSpline('Y', 1);
    // A point above the curve whose foot lies between two walk points, off the curve.
    float fx = 0, fy = 0;
    bool off = false;
    for (int i = 0; i < 400 && !off; ++i) {
        const int from = P({50 + 7.3 * i, 600});
        doc->ProjectOnSelected(from, fx, fy);
        off = curve.Distance({fx, fy}) > 2 * 0.001;
    }
    ASSERT_TRUE(off);
    QString error;
    doc->AddPoint(error, fx, fy);
    ASSERT_EQ(error, QString());
    doc->SplitAtPoint(0, error, fx, fy);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->SplineCount, 2);
    EXPECT_EQ(doc->Splines[1].Points.back().PointNo, doc->Splines[2].Points.front().PointNo);
}
