// One reading of a drawing: what Check passes, the contour search gives one block
// per region a user sees, also where edges leave a point along one tangent (a half
// disc between tangent lines, a ball on a board split at its touch, a stadium, a
// bullet, balls touching), in every orientation, mirrored, at every size, far from
// the origin; and what Check refuses carries findings whose steps, followed with the
// editor's own split, move and delete, end in a drawing that passes.

#include "geometry/model/tests/DocFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

using XY = std::pair<double, double>;

// One object of a drawing in its own frame: 'L' a line (two points), 'A' an arc
// (start, middle, end), 'C' a circle (centre, {radius, 0}), 'P' a polyline (its points; closed when the last is the first).
struct Shape {
    char kind;
    std::vector<XY> at;
};

struct Placement {
    double angle = 0;  // degrees
    bool mirrored = false;
    double size = 1;
    XY offset{0, 0};
    bool reversed = false;  // objects drawn in the reverse order and direction
};

// Draws the shapes placed; returns the ids of the objects in shape order.
std::vector<std::int32_t> Draw(DwgComplete &d, const std::vector<Shape> &shapes, const Placement &at) {
    const double a = at.angle * Pi / 180;
    std::map<XY, int> points;
    auto point = [&](XY p) {
        auto it = points.find(p);
        if (it != points.end()) return it->second;
        const double x0 = (at.mirrored ? -p.first : p.first) * at.size, y0 = p.second * at.size;
        const double x = x0 * std::cos(a) - y0 * std::sin(a) + at.offset.first;
        const double y = x0 * std::sin(a) + y0 * std::cos(a) + at.offset.second;
        return points[p] = DocTest::Point(d, float(x), float(y));
    };
    std::vector<std::int32_t> ids(shapes.size());
    std::vector<std::size_t> order(shapes.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = at.reversed ? order.size() - 1 - k : k;
    for (std::size_t k : order) {
        Shape s = shapes[k];
        if (at.reversed) std::reverse(s.at.begin(), s.at.end());
        QString error;
        if (s.kind == 'L') {
            DocTest::Line(d, point(s.at[0]), point(s.at[1]));
            ids[k] = d.Lines[d.LineCount].Id;
        } else if (s.kind == 'C') {
            // A circle: its centre, and its radius as the second pair's first number.
            const double x0 = (at.mirrored ? -s.at[0].first : s.at[0].first) * at.size, y0 = s.at[0].second * at.size;
            d.AddCircle(error, float(x0 * std::cos(a) - y0 * std::sin(a) + at.offset.first),
                        float(x0 * std::sin(a) + y0 * std::cos(a) + at.offset.second), float(s.at[1].first * at.size));
            ids[k] = d.Arcs[d.ArcCount].Id;
        } else if (s.kind == 'A') {
            d.AddArcByPoints(point(s.at[0]), point(s.at[1]), point(s.at[2]), error);
            ids[k] = d.Arcs[d.ArcCount].Id;
        } else {
            d.SplineKindMode = 2;
            d.NewSpline(error);
            d.SplineKindMode = 0;
            for (const XY &p : s.at) d.AppendPointToSpline(d.CurrentSpline, point(p));
            ids[k] = d.Splines[d.SplineCount].Id;
        }
        EXPECT_EQ(error, QString());
    }
    return ids;
}

// A closed chain of lines through the points.
std::vector<Shape> Lines(const std::vector<XY> &pts, bool closed = true) {
    std::vector<Shape> shapes;
    for (std::size_t k = 0; k + 1 < pts.size() + (closed ? 1 : 0); ++k)
        shapes.push_back({'L', {pts[k], pts[(k + 1) % pts.size()]}});
    return shapes;
}

std::vector<Shape> Join(std::vector<Shape> a, const std::vector<Shape> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The areas of the blocks (less their holes), sorted.
std::vector<double> BlockAreas(const DwgComplete &d) {
    std::vector<double> areas;
    for (int i = 1; i <= d.ContourCount; ++i) {
        if (d.Contours[i].NotABlock) continue;
        double area = d.Contours[i].Area;
        for (int j = 1; j <= d.ContourCount; ++j)
            if (j != i && d.Contours[j].Owner == i) area -= d.Contours[j].Area;
        areas.push_back(area);
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

QString Validate(DwgComplete &d) {
    QString message;
    d.CheckDrawing(&message);
    return message;
}

// Does the steps of the first finding with the editor's own tools: the split at a
// point, the move of an end, the delete of an object.
void FollowCure(DwgComplete &d, const DrawingFinding &f) {
    for (const CureStep &step : f.Steps) {
        d.UnselectAll(false);
        auto select = [&](std::int32_t id) {
            if (const int n = d.FindLineById(id)) return d.SelectLine('Y', n), true;
            if (const int n = d.FindArcById(id)) return d.SelectArc('Y', n), true;
            if (const int n = d.FindSplineById(id)) return d.SelectSpline('Y', n), true;
            return false;
        };
        QString error;
        switch (step.Action) {
        case CureAction::Split:
            ASSERT_TRUE(select(step.Id)) << step.Id;
            d.SplitAtPoint(0, error, float(step.X), float(step.Y));
            break;
        case CureAction::Delete:
            ASSERT_TRUE(select(step.Id)) << step.Id;
            d.DeleteSelected(0);
            break;
        case CureAction::MoveEnd: {
            int n = 0;
            d.FindNearestPoint(n, d.GeomZero, float(step.X), float(step.Y));
            ASSERT_NE(n, 0);
            int onto = 0;
            for (int i = 1; i <= d.PointCount && onto == 0; ++i)
                if (i != n && d.Points[i].X == float(step.ToX) && d.Points[i].Y == float(step.ToY)) onto = i;
            if (onto == 0) {
                d.Points[n].X = float(step.ToX);
                d.Points[n].Y = float(step.ToY);
                break;
            }
            // Onto another end: merged, as "Merge All Points in the Rectangle"
            // clicked there keeps the point nearest the click.
            IncludeMark(d.Points[onto].Flags, Of::Selected);
            IncludeMark(d.Points[n].Flags, Of::Selected);
            d.SelectedPoints = QString::number(onto);
            d.MergeSelectedPoints();
            break;
        }
        case CureAction::Move:
            for (int i = 1; i <= d.LineCount; ++i) d.SelectLine('Y', i);
            for (int i = 1; i <= d.ArcCount; ++i) d.SelectArc('Y', i);
            for (int i = 1; i <= d.SplineCount; ++i) d.SelectSpline('Y', i);
            d.MoveSelected(float(step.ToX - step.X), float(step.ToY - step.Y));
            break;
        }
        ASSERT_EQ(error, QString());
    }
}

class DrawingFindingTest : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        doc->Scale = 20;
    }
};

// The regions of each drawing, in its own frame at size 1, by area.
struct Region {
    const char *name;
    std::vector<Shape> shapes;
    std::vector<double> areas;  // sorted
};

std::vector<Region> ZeroAngleDrawings() {
    const double h = std::sqrt(0.5);
    std::vector<Region> rows;
    // Item of the lamp: a half disc on the top side of a rectangle, bulging into it;
    // the arc leaves each top corner along the upright side.
    rows.push_back({"a half disc between tangent lines",
                    Join(Lines({{0, 0}, {2, 0}, {2, 3}, {0, 3}}), {{'A', {{2, 0}, {1, 1}, {0, 0}}}}),
                    {Pi / 2, 6 - Pi / 2}});
    // A ball on a board, the board's top and the ball split at the touching point,
    // in a box of air.
    rows.push_back({"a ball on a board split at its touch",
                    Join(Lines({{-3, -1}, {3, -1}, {3, 0}, {3, 3}, {-3, 3}, {-3, 0}}),
                         {{'L', {{3, 0}, {0, 0}}},
                          {'L', {{0, 0}, {-3, 0}}},
                          {'A', {{0, 0}, {h, 1 - h}, {0, 2}}},
                          {'A', {{0, 2}, {-h, 1 + h}, {0, 0}}}}),
                    {Pi, 6, 18 - Pi}});
    // A stadium whose flat sides are the middles of a frame's top and bottom.
    rows.push_back({"a stadium between tangent lines",
                    Join(Lines({{-1, 0}, {1, 0}, {5, 0}, {7, 0}, {7, 2}, {5, 2}, {1, 2}, {-1, 2}}),
                         {{'A', {{1, 0}, {0, 1}, {1, 2}}}, {'A', {{5, 2}, {6, 1}, {5, 0}}}}),
                    {4 - Pi / 2, 4 - Pi / 2, 8 + Pi}});
    // A bullet: flat at the frame's left side, its round nose inside the frame.
    rows.push_back({"a bullet between tangent lines",
                    Join(Lines({{0, 0}, {5, 0}, {7, 0}, {7, 2}, {5, 2}, {0, 2}}),
                         {{'A', {{5, 2}, {6, 1}, {5, 0}}}}),
                    {4 - Pi / 2, 10 + Pi / 2}});
    // Two balls side by side, each split where they touch and opposite, in a box.
    rows.push_back({"two balls split where they touch",
                    Join(Lines({{-2, -2}, {4, -2}, {4, 2}, {-2, 2}}),
                         {{'A', {{1, 0}, {0, 1}, {-1, 0}}},
                          {'A', {{-1, 0}, {0, -1}, {1, 0}}},
                          {'A', {{1, 0}, {2, -1}, {3, 0}}},
                          {'A', {{3, 0}, {2, 1}, {1, 0}}}}),
                    {Pi, Pi, 24 - 2 * Pi}});
    // A ball inside a ball, touching it; both split at the touch and opposite it,
    // then the outer one again as Check's cure for each horn of the crescent says.
    rows.push_back({"a ball inside a ball split where they touch",
                    {{'A', {{2, 0}, {0, 2}, {-2, 0}}},
                     {'A', {{-2, 0}, {0, -2}, {2, 0}}},
                     {'A', {{2, 0}, {1, 1}, {0, 0}}},
                     {'A', {{0, 0}, {1, -1}, {2, 0}}}},
                    {Pi, 3 * Pi}});
    return rows;
}

TEST_F(DrawingFindingTest, ZeroAngleCornersGiveEveryRegionAsABlock) {
    const double angles[] = {0, 17, 90, 135, 180, 217, 270, 333.3};
    const double sizes[] = {0.02, 1, 100};
    const XY offsets[] = {{0, 0}, {1000, -700}};
    for (const Region &row : ZeroAngleDrawings())
        for (double size : sizes)
            for (const XY &offset : offsets)
                for (double angle : angles)
                    for (bool mirrored : {false, true})
                        for (bool reversed : {false, true}) {
                            std::ostringstream trace;
                            trace << row.name << ", size " << size << ", at (" << offset.first << ", "
                                  << offset.second << "), angle " << angle << (mirrored ? ", mirrored" : "")
                                  << (reversed ? ", drawn backwards" : "");
                            SCOPED_TRACE(trace.str());
                            auto d = MakeDoc();
                            d->AxisSym = false;
                            Draw(*d, row.shapes, {angle, mirrored, size, offset, reversed});
                            // The horns of a crescent are split as Check's cure says.
                            QString message = Validate(*d);
                            for (int cure = 0; cure < 2 && !message.isEmpty() && !d->LastFindings().empty() &&
                                               d->LastFindings().front().Kind == FindingKind::SharpCorner;
                                 ++cure) {
                                ASSERT_NO_FATAL_FAILURE(FollowCure(*d, d->LastFindings().front()));
                                message = Validate(*d);
                            }
                            ASSERT_EQ(message, QString()) << d->FaultyObjectsText().toStdString();
                            const std::vector<double> areas = BlockAreas(*d);
                            ASSERT_EQ(areas.size(), row.areas.size());
                            // Far from the origin a float coordinate is good to 6e-5.
                            const double rounding = offset.first != 0 ? 6e-4 * size : 0;
                            for (std::size_t k = 0; k < areas.size(); ++k)
                                EXPECT_NEAR(areas[k], row.areas[k] * size * size,
                                            2e-3 * row.areas[k] * size * size + rounding)
                                    << k;
                            if (::testing::Test::HasFailure()) return;
                        }
}

// The old fault of the walk: at the touch of a ball split on its board, the two
// arcs leave the touching point along the board's top, and a walk that orders
// edges by their chords lost the air round the ball and made one block of the
// whole outline.
TEST_F(DrawingFindingTest, ABallSplitAtItsTouchKeepsTheAirRoundIt) {
    const Region row = ZeroAngleDrawings()[1];
    doc->AxisSym = false;
    Draw(*doc, row.shapes, {});
    ASSERT_EQ(Validate(*doc), QString());
    const std::vector<double> areas = BlockAreas(*doc);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[2], 18 - Pi, 1e-3);
    // No block is bounded by the whole outline.
    for (int i = 1; i <= doc->ContourCount; ++i) {
        if (doc->Contours[i].NotABlock) continue;
        EXPECT_LT(doc->Contours[i].Area, 23.9);
    }
}

struct Refusal {
    const char *name;
    std::function<std::vector<Shape>(double zero)> shapes;
    const char *message;
    FindingKind kind;
    // The cure line from the drawn ids (shape order).
    std::function<QString(const std::vector<QString> &names)> cure;
    std::vector<double> mended;  // the block areas once every cure is followed
};

TEST_F(DrawingFindingTest, EachRefusalNamesACureThatEndsInAPassingDrawing) {
    const Refusal rows[] = {
        // An arc half a zero deep between two points of a board's top.
        {"an arc within the zero of a line between two of its points",
         [](double zero) {
             const double depth = 0.5 * zero;
             return Join(Lines({{0, 0}, {0.5, 0}, {0.8, 0}, {2, 0}, {2, -1}, {0, -1}}),
                         {{'A', {{0.5, 0}, {0.65, depth}, {0.8, 0}}}});
         },
         "Crossing objects found.", FindingKind::Graze,
         [](const std::vector<QString> &n) {
             QString arc = n[6];
             arc[0] = arc[0].toUpper();
             return arc + " stays within the drawing's zero of " + n[1] + " beyond their common end: delete " + n[6] +
                    ".";
         },
         {2}},
        // A closed polyline whose side lies on the board's top from end to end: the
        // line under it goes, then the polyline is split where the board's side ends
        // on its corner.
        {"a closed polyline's side on a line from end to end",
         [](double) {
             return Join(Lines({{0, 0}, {2, 0}, {2, -1}, {0, -1}}), {{'P', {{0, 0}, {2, 0}, {1, 1}, {0, 0}}}});
         },
         "Crossing objects found.", FindingKind::CoincidingEdges,
         [](const std::vector<QString> &n) {
             QString line = n[0];
             line[0] = line[0].toUpper();
             return line + " and " + n[4] + " lie on each other: delete " + n[0] + ".";
         },
         {1, 2}},
        // A one-segment polyline lying on a line from end to end, an arc over both.
        {"a polyline of one segment on a line from end to end",
         [](double) {
             return std::vector<Shape>{{'L', {{0, 0}, {2, 0}}}, {'P', {{0, 0}, {2, 0}}}, {'A', {{0, 0}, {1, 1}, {2, 0}}}};
         },
         "Crossing objects found.", FindingKind::CoincidingEdges,
         [](const std::vector<QString> &n) {
             QString line = n[0];
             line[0] = line[0].toUpper();
             return line + " and " + n[1] + " lie on each other: delete " + n[0] + ".";
         },
         {Pi / 2}},
        // Two arcs of one circle from end to end, a line under both: the later goes.
        {"two arcs of one circle from end to end",
         [](double) {
             return std::vector<Shape>{
                 {'L', {{0, 0}, {2, 0}}}, {'A', {{0, 0}, {1, 1}, {2, 0}}}, {'A', {{2, 0}, {1, 1}, {0, 0}}}};
         },
         "Crossing objects found.", FindingKind::CoincidingEdges,
         [](const std::vector<QString> &n) {
             QString arc = n[2];
             arc[0] = arc[0].toUpper();
             return arc + " and " + n[1] + " lie on each other: delete " + n[2] + ".";
         },
         {Pi / 2}},
        // A ball resting on a board in a box of air: split where it touches, it is
        // the ball, the board and the air round it.
        {"a ball resting on a board",
         [](double) {
             return Join(Lines({{-3, -1}, {3, -1}, {3, 0}, {3, 3}, {-3, 3}, {-3, 0}}),
                         {{'L', {{3, 0}, {-3, 0}}}, {'C', {{0, 1}, {1, 0}}}});
         },
         "Crossing objects found.", FindingKind::CircleTouched,
         [](const std::vector<QString> &n) {
             QString circle = n[7];
             circle[0] = circle[0].toUpper();
             return circle + " is touched by " + n[6] + ": split the circle into arcs at the touching point, and split " +
                    n[6] + " there.";
         },
         {Pi, 6, 18 - Pi}},
        // A line whose end stops two zeros short of another line's middle.
        {"a line ending just beside another",
         [](double zero) {
             return Join(Lines({{0, 0}, {2, 0}, {2, -1}, {1, -1}, {0, -1}}), {{'L', {{1, -1}, {1, -2 * zero}}}});
         },
         "Objects out of contours found.", FindingKind::NearMiss,
         [](const std::vector<QString> &n) {
             QString stem = n[5];
             stem[0] = stem[0].toUpper();
             return stem + " ends beside " + n[0] + ": move its end onto " + n[0] + ".";
         },
         {1, 1}},
        // A square smaller than the drawing's zero: told so, and no step to follow.
        {"a square within the drawing's zero",
         [](double zero) {
             const double side = 0.8 * zero;
             return Lines({{0, 0}, {side, 0}, {side, side}, {0, side}});
         },
         "Objects smaller than the drawing's zero found.", FindingKind::BelowTolerance,
         [](const std::vector<QString> &n) {
             QString line = n[0];
             line[0] = line[0].toUpper();
             return line + " is no larger than twice the drawing's zero (0.001): draw it larger or delete it.";
         },
         {}},
        // A lens on a board's top whose arc or polyline ends on a point of its own
        // a third of a zero beside the top's split point: the two are joined first.
        {"an arc ending beside a line's end",
         [](double zero) {
             return Join(Lines({{0, 0}, {0.5, 0}, {0.8, 0}, {2, 0}, {2, -1}, {0, -1}}),
                         {{'A', {{0.5 + zero / 3, 0}, {0.65, 0.05}, {0.8, 0}}}});
         },
         "Objects out of contours found.", FindingKind::Crossing,
         [](const std::vector<QString> &n) {
             QString first = n[0];
             first[0] = first[0].toUpper();
             return first + " and " + n[6] + " end beside each other: join the ends of " + n[0] + " and " + n[6] +
                    " there into one point with \"Merge All Points in the Rectangle\", then check again.";
         },
         {0.0102, 2}},
        {"a polyline ending beside a line's end",
         [](double zero) {
             return Join(Lines({{0, 0}, {0.5, 0}, {0.8, 0}, {2, 0}, {2, -1}, {0, -1}}),
                         {{'S', {{0.5 + zero / 3, 0}, {0.65, 0.05}, {0.8, 0}}}});
         },
         "Objects out of contours found.", FindingKind::Crossing,
         [](const std::vector<QString> &n) {
             QString first = n[0];
             first[0] = first[0].toUpper();
             return first + " and " + n[6] + " end beside each other: join the ends of " + n[0] + " and " + n[6] +
                    " there into one point with \"Merge All Points in the Rectangle\", then check again.";
         },
         {0.0075, 2}},
    };
    for (const Refusal &row : rows)
        for (double angle : {0.0, 30.0, 90.0, 200.0})
            for (bool mirrored : {false, true}) {
                std::ostringstream trace;
                trace << row.name << ", angle " << angle << (mirrored ? ", mirrored" : "");
                SCOPED_TRACE(trace.str());
                auto d = MakeDoc();
                d->AxisSym = false;
                d->Scale = 1e5;  // the split tool's snap well within the drawing's zero
                const std::vector<std::int32_t> ids = Draw(*d, row.shapes(d->GeomZero), {angle, mirrored});
                std::vector<QString> names;
                for (std::int32_t id : ids) names.push_back(d->ObjectName(id));
                QString message;
                DrawingFindings found = d->CheckDrawing(&message);
                EXPECT_EQ(message, QString::fromLatin1(row.message));
                ASSERT_FALSE(found.empty());
                EXPECT_EQ(int(found.front().Kind), int(row.kind));
                EXPECT_EQ(found.front().Cure, row.cure(names));
                // Check's box says the same cure.
                EXPECT_EQ(d->FaultyObjectsText().section(QLatin1Char('\n'), 1), found.front().Cure);
                if (row.kind == FindingKind::BelowTolerance) {
                    EXPECT_TRUE(found.front().Steps.empty());
                    continue;
                }
                for (int step = 0; step < 5 && !found.empty(); ++step) {
                    ASSERT_FALSE(found.front().Steps.empty()) << found.front().Cure.toStdString();
                    ASSERT_NO_FATAL_FAILURE(FollowCure(*d, found.front()));
                    found = d->CheckDrawing(&message);
                }
                EXPECT_EQ(message, QString());
                if (message.isEmpty()) {
                    std::vector<double> areas = BlockAreas(*d), want = row.mended;
                    std::sort(want.begin(), want.end());
                    ASSERT_EQ(areas.size(), want.size());
                    for (std::size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], want[k], 1e-3);
                }
                if (::testing::Test::HasFailure()) return;
            }
}

// The walk alone: edges leaving one point along one tangent are ordered by how
// they bend, whichever way the walk came in.
TEST_F(DrawingFindingTest, EdgesLeavingAlongOneTangentAreOrderedByTheirBend) {
    const double h = std::sqrt(0.5);
    Draw(*doc,
         {{'L', {{0, 0}, {3, 0}}}, {'A', {{0, 0}, {h, 1 - h}, {1, 1}}}, {'A', {{0, 0}, {2 * h, 2 - 2 * h}, {2, 2}}}},
         {});
    const auto line = doc->LeaveDirection(doc->Lines[1].Id);
    const auto small = doc->LeaveDirection(doc->Arcs[1].Id), large = doc->LeaveDirection(doc->Arcs[2].Id);
    ASSERT_TRUE(line.Valid && small.Valid && large.Valid);
    // All three leave (0, 0) along x; in the model y grows downwards, so the arcs
    // bending towards +y turn right (clockwise) seen with y upwards.
    EXPECT_NEAR(std::remainder(small.Angle - line.Angle, 2 * Pi), 0, 1e-6);
    EXPECT_NEAR(std::remainder(large.Angle - line.Angle, 2 * Pi), 0, 1e-6);
    EXPECT_NEAR(small.Bend, -1, 1e-4);
    EXPECT_NEAR(large.Bend, -0.5, 1e-4);
    const auto back = doc->LeaveDirection(-doc->Arcs[1].Id);
    EXPECT_NEAR(back.Bend, 1, 1e-4);
}

}  // namespace
