// Contours and blocks: the search, nesting, matching, naming, the notifications,
// the table operations, the section block, undo of whole records, validation.

#include "geometry/model/tests/DippingArcLens.h"
#include "geometry/model/tests/DocFixture.h"
#include "geometry/model/tests/TurnedSplineLens.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Fixture for the contour tests. The tables count from 1 and a new object goes to the end, which
// the helpers use to get the id of what they have just drawn. They hand out ids and not table
// numbers because contours list their edges by id, with a minus sign where the contour walks an
// edge against its stored direction.
class DwKont : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        doc->Scale = 20;
    }

    // A closed chain of lines through the points, back to the first.
    std::vector<std::int32_t> Chain(DwgComplete &d, const std::vector<int> &points) {
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The remainder closes the chain: with four points, i = 3 joins points[3] back to
            // points[0].
            Line(d, points[i], points[(i + 1) % points.size()]);
            // The id is read from the last table entry, so the line must really have been added;
            // otherwise an earlier line's id would be returned a second time.
            ids.push_back(d.Lines[d.LineCount].Id);
        }
        return ids;
    }

    std::int32_t LineId(DwgComplete &d, int a, int b) {
        Line(d, a, b);
        return d.Lines[d.LineCount].Id;
    }

    QString Validate(DwgComplete &d, int *frame = nullptr, bool makeGrids = false) {
        QString message, gridMessage;
        int faulty = 0;
        // Raised first so that the drawing counts as unchecked, also where a test changed table
        // fields directly. The frame handed back is 0 when nothing is wrong, and the grid message
        // is dropped, since most callers make no grids.
        d.GeometryChanged = true;
        d.ValidateGeometry(makeGrids, message, gridMessage, faulty);
        if (frame) *frame = faulty;
        return message;
    }

    // The contour whose edges are exactly these (signs ignored); 0 when none.
    static int ContourOf(const DwgComplete &d, std::vector<std::int32_t> ids) {
        // Both sides are compared as sets of absolute ids, so neither the order of the edges, nor
        // the edge a contour starts with, nor its walking direction matters. The first contour
        // that fits is returned. The numbers it gives hold only until the next validation, so
        // tests look contours up again after each one.
        std::set<std::int32_t> want;
        for (std::int32_t id : ids) want.insert(std::abs(id));
        for (int i = 1; i <= d.ContourCount; ++i) {
            std::set<std::int32_t> have;
            for (const KonturObjectRecType &e : d.Contours[i].Objects) have.insert(std::abs(e.EdgeId));
            if (have == want) return i;
        }
        return 0;
    }

    // A 10 x 10 square from (0, 0) split by a vertical line at x = split.
    struct Split {
        std::vector<std::int32_t> left, right, outline;
        std::int32_t middle = 0;
        int top = 0, bottom = 0;
    };
    // Six points and seven lines: the split points p2 and p5 are corners of the outline too, so
    // the middle line shares its ends with the sides and touches nothing between them. Tests rely
    // on the order of the lists: left[0] is the side from (0, 0) to (split, 0), right[0] the one
    // from there to (10, 0), and right[1] the side from (10, 0) to (10, 10). The names top and
    // bottom fit a model whose y grows downwards.
    Split SplitSquare(DwgComplete &d, float split = 5) {
        const int p1 = Point(d, 0, 0), p2 = Point(d, split, 0), p3 = Point(d, 10, 0);
        const int p4 = Point(d, 10, 10), p5 = Point(d, split, 10), p6 = Point(d, 0, 10);
        Split s;
        const std::int32_t a = LineId(d, p1, p2), b = LineId(d, p2, p3), c = LineId(d, p3, p4);
        const std::int32_t e = LineId(d, p4, p5), f = LineId(d, p5, p6), g = LineId(d, p6, p1);
        s.middle = LineId(d, p2, p5);
        s.left = {a, s.middle, f, g};
        s.right = {b, c, e, s.middle};
        s.outline = {a, b, c, e, f, g};
        s.top = p2;
        s.bottom = p5;
        return s;
    }
};

TEST_F(DwKont, ASplitRectangleGivesAnOutlineAndTwoBlocks) {
    const Split s = SplitSquare(*doc);
    // The middle line is the only edge both halves have. The outline of six edges is found as
    // well, but its whole area is divided between the halves, so it is marked as no block and only
    // serves as their owner at level 1.
    EXPECT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 3);
    const int outline = ContourOf(*doc, s.outline), left = ContourOf(*doc, s.left),
              right = ContourOf(*doc, s.right);
    ASSERT_TRUE(outline && left && right);
    EXPECT_TRUE(doc->Contours[outline].NotABlock);
    EXPECT_EQ(doc->Contours[outline].Level, 1);
    EXPECT_EQ(doc->Contours[outline].Owner, 0);
    for (int half : {left, right}) {
        EXPECT_FALSE(doc->Contours[half].NotABlock);
        EXPECT_EQ(doc->Contours[half].Level, 2);
        EXPECT_EQ(doc->Contours[half].Owner, outline);
        // Each half is 5 wide and 10 high.
        EXPECT_NEAR(doc->Contours[half].Area, 50, 1e-3);
    }
    EXPECT_TRUE(doc->Contours[outline].Name.isEmpty());
    EXPECT_EQ(doc->Contours[left].Name.left(6), QStringLiteral("Block "));
    EXPECT_NE(doc->Contours[left].Name, doc->Contours[right].Name);
    // Every edge lies on a contour; ids of contours come from their own counter.
    EXPECT_EQ(doc->LastContourId, 3);
    // The mark is set on all seven lines, the middle one included, since each of them bounds at
    // least one half.
    for (int i = 1; i <= doc->LineCount; ++i) EXPECT_TRUE(HasMark(doc->Lines[i].Flags, Of::InContour));
    // The contour walks with area >= 0: each half's signed shoelace sum is positive.
    for (int half : {left, right}) {
        double sum = 0;
        for (const KonturObjectRecType &e : doc->Contours[half].Objects) {
            double t = 0;
            doc->ObjectShoelaceTerm(e.EdgeId, t);
            // The term is that of the edge in its stored direction. A negative id means the
            // contour walks it the other way round, which turns the sign of the term; without this
            // the terms of the halves would not add up to a walk around them.
            sum += e.EdgeId > 0 ? t : -t;
        }
        EXPECT_GT(sum, 0);
    }
}

TEST_F(DwKont, ACircleInsideARectangleIsANestedBlock) {
    const std::vector<std::int32_t> square =
        Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 10, 0), Point(*doc, 10, 10), Point(*doc, 0, 10)});
    QString error;
    doc->AddCircle(error, 5, 5, 2);
    ASSERT_EQ(error, QString());
    const std::int32_t circle = doc->Arcs[doc->ArcCount].Id;
    // The circle touches nothing, so unlike a dividing line it leaves the rectangle a block and
    // becomes a block one level further in. There is no extra outline here, hence two contours and
    // not three.
    EXPECT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 2);
    const int rect = ContourOf(*doc, square), disc = ContourOf(*doc, {circle});
    ASSERT_TRUE(rect && disc);
    EXPECT_FALSE(doc->Contours[rect].NotABlock);
    EXPECT_FALSE(doc->Contours[disc].NotABlock);
    EXPECT_EQ(doc->Contours[rect].Level, 1);
    EXPECT_EQ(doc->Contours[disc].Level, 2);
    EXPECT_EQ(doc->Contours[disc].Owner, rect);
    // Relation 2 means that the second contour is a hole directly inside the first block. Other
    // tests use it to take holes off a block's area.
    EXPECT_EQ(doc->BlockRelation(rect, disc), 2);
    EXPECT_NEAR(doc->Contours[disc].Area, 3.14159265 * 4, 1e-3);
    // The rectangle block's boundary is its own contour, then the circle.
    const auto edges = doc->BlockEdges(rect);
    // Four sides and one circle. Each entry starts with the number of the contour the edge came
    // from, which tells the hole's edges from the block's own.
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_EQ(edges.back().first, disc);

    // Picking: inside the circle gives the circle's block, between the two the
    // rectangle's; outside nothing.
    doc->ViewOrigin = {0, 0};
    doc->AxisSym = false;
    // At 20 pixels per unit and with the origin at zero, pixel (100, 100) is the place (5, 5), the
    // circle's centre; (20, 20) is (1, 1), outside the circle; and (300, 300) is (15, 15), outside
    // the square.
    EXPECT_EQ(doc->FindBlockAtScreenPoint(100, 100), disc);
    EXPECT_EQ(doc->FindBlockAtScreenPoint(20, 20), rect);
    EXPECT_EQ(doc->FindBlockAtScreenPoint(300, 300), 0);
}

TEST_F(DwKont, TwoRectanglesSharingACornerAreOneGroupUnderAnOutline) {
    // The corner is made once and its number is given to both chains. Joined there, the two
    // squares form one connected group, which gets an outline running around both, with eight
    // edges, and the squares become its blocks.
    const int c = Point(*doc, 10, 10);
    const std::vector<std::int32_t> r1 =
        Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 10, 0), c, Point(*doc, 0, 10)});
    const std::vector<std::int32_t> r2 =
        Chain(*doc, {c, Point(*doc, 20, 10), Point(*doc, 20, 20), Point(*doc, 10, 20)});
    EXPECT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 3);
    std::vector<std::int32_t> both = r1;
    // The outline is looked up by the edges of both squares together, which no single square can
    // match.
    both.insert(both.end(), r2.begin(), r2.end());
    const int outline = ContourOf(*doc, both), a = ContourOf(*doc, r1), b = ContourOf(*doc, r2);
    ASSERT_TRUE(outline && a && b);
    EXPECT_TRUE(doc->Contours[outline].NotABlock);
    EXPECT_EQ(doc->Contours[outline].Level, 1);
    for (int r : {a, b}) {
        EXPECT_FALSE(doc->Contours[r].NotABlock);
        EXPECT_EQ(doc->Contours[r].Owner, outline);
        EXPECT_EQ(doc->Contours[r].Level, 2);
    }
}

TEST_F(DwKont, ARectangleTouchingItsHoleAtACornerLeavesNoOverlap) {
    // The inner square shares the corner (0, 0) with the outer one: the ring
    // between them is a block of its own, not the whole outer square. Its sides
    // leave the corner nearly along the outer ones, their far ends beyond GeomZero
    // of them (within it they would lie on them), at 0.14 degrees: too sharp a
    // corner for the mesh generator, which Check says, the blocks found all the same.
    const int o = Point(*doc, 0, 0);
    const std::vector<std::int32_t> outer =
        Chain(*doc, {o, Point(*doc, 10, 0), Point(*doc, 10, 10), Point(*doc, 0, 10)});
    // The inner corner figure has an area of 15.96, and the ring around it 84.04. The small
    // offsets of 0.01 keep its sides clear of the outer ones while leaving the shared corner very
    // sharp.
    Chain(*doc, {o, Point(*doc, 4, 0.01f), Point(*doc, 4, 4), Point(*doc, 0.01f, 4)});
    EXPECT_EQ(Validate(*doc), QStringLiteral("Objects meeting at too sharp an angle found."));
    ASSERT_FALSE(doc->LastFindings().empty());
    EXPECT_EQ(doc->LastFindings().front().Kind, FindingKind::SharpCorner);
    EXPECT_EQ(doc->LastFindings().front().Ids.size(), 2u);
    EXPECT_TRUE(doc->LastFindings().front().Cure.endsWith(
        QStringLiteral(" meet at too sharp an angle to be meshed: redraw one of them to meet the other at a wider angle.")))
        << doc->LastFindings().front().Cure.toStdString();
    // Not a lens: deleting either side would open the block, so the user redraws.
    EXPECT_TRUE(doc->LastFindings().front().Steps.empty());
    // The outer four lines alone are still found as a contour, but they are only the outline. The
    // ring's own contour runs along the outer lines and then back around the inner ones through
    // the shared corner.
    const int whole = ContourOf(*doc, outer);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(doc->Contours[whole].NotABlock);
    int blocks = 0;
    double area = 0;
    // The areas are added as they stand, without taking holes off: 15.96 + 84.04 = 100. Had the
    // whole outer square been kept as a block beside the inner one, the sum would be about 116.
    for (int i = 1; i <= doc->ContourCount; ++i)
        if (doc->IsBlock(i)) ++blocks, area += doc->Contours[i].Area;
    EXPECT_EQ(blocks, 2);
    EXPECT_NEAR(area, 100, 1e-2);
}

// The same drawing in lines and with its outlines as closed polylines gives the
// same blocks and the same check. A polyline may meet other objects only at its
// ends: drawn from the corner where they touch it is clean; drawn from another
// corner the check refuses it and names both objects.
TEST_F(DwKont, ClosedPolylinesTouchingOthersGiveTheBlocksOfTheirLines) {
    using Ring = std::vector<std::pair<float, float>>;
    // The surrounding block, always in lines, and inside it the rings drawn in
    // lines (start -1) or as one closed polyline starting at that corner.
    const Ring outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The triangle's first corner is the outer square's corner (0, 0); the two squares below share
    // (5, 5). Those are the places where the starting corner of a polyline decides between a clean
    // drawing and a refused one.
    const Ring cornerTriangle = {{0, 0}, {3, 1}, {1, 3}};
    const Ring left = {{5, 5}, {2, 5}, {2, 2}, {5, 2}}, right = {{5, 5}, {8, 5}, {8, 8}, {5, 8}};
    const Ring alone = {{6, 1}, {9, 1}, {9, 3}, {6, 3}};
    struct Drawing {
        const char *name;
        std::vector<std::pair<Ring, int>> rings;
        bool clean;
    };
    // The number beside a ring is the corner its polyline starts and ends at. On the triangle, 0
    // puts the end on the shared corner (0, 0), which is allowed; 1 starts at (3, 1) and makes (0,
    // 0) an inner vertex, which is not.
    const Drawing drawings[] = {
        {"alone, from its first corner", {{alone, 0}}, true},
        {"alone, from its third corner", {{alone, 2}}, true},
        {"on a corner of the surrounding block", {{cornerTriangle, 0}}, true},
        {"on the surrounding block's corner by its second corner", {{cornerTriangle, 1}}, false},
        {"two polylines sharing their end corner", {{left, 0}, {right, 0}}, true},
        {"a polyline and lines sharing its end corner", {{left, 0}, {right, -1}}, true},
        {"lines and a polyline sharing its end corner", {{left, -1}, {right, 0}}, true},
        {"a polyline touched by lines at its second corner", {{left, 1}, {right, -1}}, false},
    };
    // What is compared between the two ways of drawing: areas as a multiset, so that two equal
    // blocks count twice and the order of the contours does not matter, and the block found at
    // fixed places, so that equal areas in the wrong places show.
    struct Blocks {
        std::multiset<long> areas;  // thousandths
        std::vector<long> at;       // the area of the block at each probe
        int outlines = 0;
    };
    // One place in the rest of the outer square, then one each in the corner triangle, the left
    // square, the right square and the ring that stands alone. In a drawing without a given ring,
    // its probe just falls into the surrounding block.
    const std::pair<float, float> probes[] = {{0.5f, 9}, {1.3f, 1.3f}, {3.5f, 3.5f}, {6.5f, 6.5f}, {7.5f, 2}};
    // Draws one table entry in a fresh document, validates it and measures its blocks. With
    // inLines set, a ring's starting corner is ignored and all rings become lines, which gives the
    // result the polylines are held against.
    auto blocksOf = [&](const Drawing &drawing, bool inLines, QString &message, QString &marked) {
        auto d = MakeDoc();
        d->Scale = 20;
        std::map<std::pair<float, float>, int> points;
        // Equal coordinates give the same point number, so rings touch by sharing a point. Two
        // points at one place would test something else.
        auto point = [&](const std::pair<float, float> &xy) {
            auto it = points.find(xy);
            return it != points.end() ? it->second : points[xy] = Point(*d, xy.first, xy.second);
        };
        auto draw = [&](const Ring &ring, int start) {
            if (start < 0) {
                for (std::size_t k = 0; k < ring.size(); ++k) LineId(*d, point(ring[k]), point(ring[(k + 1) % ring.size()]));
                return;
            }
            QString error;
            // Mode 2 makes the new spline a polyline. It is set back at once so that the mode does
            // not reach anything drawn later.
            d->SplineKindMode = 2;
            d->NewSpline(error);
            d->SplineKindMode = 0;
            // One step more than there are corners, so that the first point is appended again and
            // closes the ring. Starting at 1, the triangle gives corners 1, 2, 0 and 1.
            for (std::size_t k = 0; k <= ring.size(); ++k)
                d->AppendPointToSpline(d->CurrentSpline, point(ring[(std::size_t(start) + k) % ring.size()]));
        };
        draw(outer, -1);
        for (const auto &[ring, start] : drawing.rings) draw(ring, inLines ? -1 : start);
        message = Validate(*d);
        marked = d->FaultyObjectsText();
        // A block's area less its holes', in thousandths.
        auto net = [&](int i) {
            double area = d->Contours[i].Area;
            for (int c = 1; c <= d->ContourCount; ++c)
                if (d->BlockRelation(i, c) == 2) area -= d->Contours[c].Area;
            return std::lround(area * 1000);
        };
        Blocks b;
        for (int i = 1; i <= d->ContourCount; ++i) {
            if (d->Contours[i].NotABlock) ++b.outlines;
            else b.areas.insert(net(i));
        }
        for (const auto &[x, y] : probes) {
            long area = -1;
            for (int i = 1; i <= d->ContourCount; ++i) {
                // The result 1 means strictly inside; 0 on the boundary and -1 outside are both
                // passed over.
                if (!d->IsBlock(i) || d->ContourContainsPoint(i, x, y) != 1) continue;
                bool inHole = false;
                for (int c = 1; c <= d->ContourCount; ++c)
                    if (d->BlockRelation(i, c) == 2 && d->ContourContainsPoint(c, x, y) == 1) inHole = true;
                // A place in a hole lies within the surrounding contour too, so it counts only for
                // the block whose holes do not hold it. A second block claiming the place means an
                // overlap; -1 stands for no block yet.
                if (!inHole) {
                    EXPECT_EQ(area, -1) << "two blocks at " << x << ", " << y;
                    area = net(i);
                }
            }
            b.at.push_back(area);
        }
        return b;
    };
    for (const Drawing &drawing : drawings) {
        SCOPED_TRACE(drawing.name);
        QString linesMessage, message, linesMarked, marked;
        const Blocks lines = blocksOf(drawing, true, linesMessage, linesMarked);
        const Blocks polylines = blocksOf(drawing, false, message, marked);
        ASSERT_EQ(linesMessage, QString());
        long total = 0;
        for (long a : lines.areas) total += a;
        // The same figure in lines has already passed, so the refusal comes from the polyline's
        // inner vertex alone. There is nothing to compare in blocks then, hence the early
        // continue.
        if (!drawing.clean) {
            EXPECT_EQ(message, QStringLiteral("Crossing objects found."));
            EXPECT_TRUE(marked.startsWith(QStringLiteral("See the marked objects: line Id="))) << marked.toStdString();
            EXPECT_TRUE(marked.contains(QStringLiteral("polyline Id="))) << marked.toStdString();
            continue;
        }
        EXPECT_EQ(message, QString());
        EXPECT_EQ(marked, QString());
        EXPECT_EQ(polylines.areas, lines.areas);
        EXPECT_EQ(polylines.at, lines.at);
        EXPECT_EQ(polylines.outlines, lines.outlines);
        // The blocks tile the surrounding square once: none overlaps another.
        EXPECT_NEAR(double(total), 100000, 5);
    }
}

TEST_F(DwKont, TagsKeysAndSettingsSurviveAMovedLine) {
    Split s = SplitSquare(*doc);
    ASSERT_EQ(Validate(*doc), QString());
    int left = ContourOf(*doc, s.left), right = ContourOf(*doc, s.right);
    doc->Contours[left].Description = QStringLiteral("$M=Steel;$N=Left;");
    doc->Contours[left].ParamKey = 7;
    doc->Contours[right].Description = QStringLiteral("$M=Air;");
    // Interval counts are kept per edge entry of a contour, not on the line, so they test whether
    // the entries are carried over into the new contours.
    for (KonturObjectRecType &e : doc->Contours[left].Objects) e.GridFwd.Intervals = 6;
    const std::int32_t leftId = doc->Contours[left].Id;
    const QString leftName = doc->Contours[left].Name;

    // The split line moves right: both halves change shape.
    doc->SetPointXY(s.top, 7, 0);
    doc->SetPointXY(s.bottom, 7, 10);
    ASSERT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 3);
    // Looked up again, because a validation may number the contours differently. The id is what
    // stays with a block.
    left = ContourOf(*doc, s.left);
    right = ContourOf(*doc, s.right);
    EXPECT_EQ(doc->Contours[left].Id, leftId);
    EXPECT_EQ(doc->Contours[left].Name, leftName);
    EXPECT_EQ(doc->Contours[left].Description, QStringLiteral("$M=Steel;$N=Left;"));
    EXPECT_EQ(doc->Contours[left].ParamKey, 7);
    EXPECT_NEAR(doc->Contours[left].Area, 70, 1e-3);
    for (const KonturObjectRecType &e : doc->Contours[left].Objects) EXPECT_EQ(e.GridFwd.Intervals, 6);
    EXPECT_EQ(doc->Contours[right].Description, QStringLiteral("$M=Air;"));
}

TEST_F(DwKont, ALineAcrossABlockGivesBothPartsItsTags) {
    const int p1 = Point(*doc, 0, 0), p2 = Point(*doc, 5, 0), p3 = Point(*doc, 10, 0);
    const int p4 = Point(*doc, 10, 10), p5 = Point(*doc, 5, 10), p6 = Point(*doc, 0, 10);
    // The two middle points are corners from the start, so that the line drawn later ends on
    // existing points and not in the middle of a side.
    Chain(*doc, {p1, p2, p3, p4, p5, p6});
    ASSERT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 1);
    doc->Contours[1].Description = QStringLiteral("$M=Glass;");
    doc->Contours[1].ParamKey = 3;
    Line(*doc, p2, p5);
    ASSERT_EQ(Validate(*doc), QString());
    int blocks = 0;
    // The old single contour is now the outline of two halves. It is skipped, and each half must
    // have got both the text and the key, though only one of them can go on as the old block.
    for (int i = 1; i <= doc->ContourCount; ++i) {
        if (!doc->IsBlock(i)) continue;
        ++blocks;
        EXPECT_EQ(doc->Contours[i].Description, QStringLiteral("$M=Glass;"));
        EXPECT_EQ(doc->Contours[i].ParamKey, 3);
    }
    EXPECT_EQ(blocks, 2);
}

// A drawing in the units of a 10 x 10 square at the origin, placed at a scale
// and an offset; points at the same place are one point.
class Sketch {
  public:
    Sketch(DwgComplete &d, double scale, double ox, double oy) : d(d), scale(scale), ox(ox), oy(oy) {}
    float X(double x) const { return float(ox + scale * x); }
    float Y(double y) const { return float(oy + scale * y); }
    // Repeated calls with one place give one point, which is how the lines of a sketch join. The
    // tolerance grows with the scale, so that it stays the same fraction of the drawing: at scale
    // 100 it is 0.001. A new point is last in the table, so the count is its number.
    int P(double x, double y) {
        for (int i = 1; i <= d.PointCount; ++i)
            if (std::hypot(d.Points[i].X - X(x), d.Points[i].Y - Y(y)) < 1e-5 * scale) return i;
        QString error;
        d.AddPoint(error, X(x), Y(y));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return d.PointCount;
    }
    void L(double x1, double y1, double x2, double y2) {
        QString error;
        d.AddLine(P(x1, y1), P(x2, y2), error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // The end points are looked up or made first, so that the arc, which is given by coordinates,
    // ends on points the lines use too. The middle only shapes the arc.
    void Arc(double x1, double y1, double xm, double ym, double x2, double y2) {
        P(x1, y1);
        P(x2, y2);
        QString error;
        d.AddArcBy3Points(error, X(x1), Y(y1), X(xm), Y(ym), X(x2), Y(y2));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // The place is where the point stands now. After a move the old place is empty, and naming it
    // again would make a new point there.
    void Move(double x, double y, double toX, double toY) { d.SetPointXY(P(x, y), X(toX), Y(toY)); }
    void Delete(double x1, double y1, double x2, double y2) {
        const int a = P(x1, y1), b = P(x2, y2);
        // Either direction is accepted, since a line may have been drawn from the other end. The
        // selection is cleared first so that only this line is deleted, and the loop is left at
        // once because the table has changed under it.
        for (int i = 1; i <= d.LineCount; ++i)
            if ((d.Lines[i].P1 == a && d.Lines[i].P2 == b) || (d.Lines[i].P1 == b && d.Lines[i].P2 == a)) {
                d.UnselectAll(false);
                d.SelectById('Y', d.Lines[i].Id);
                d.DeleteSelected(0);
                return;
            }
        ADD_FAILURE() << "no line to delete";
    }
    // The innermost block holding the place; 0 when none.
    int BlockAt(double x, double y) const {
        // An island's place lies within the surrounding block's contour as well. The contour with
        // the highest level is the innermost, so it wins.
        int found = 0;
        for (int i = 1; i <= d.ContourCount; ++i)
            if (d.IsBlock(i) && d.ContourContainsPoint(i, X(x), Y(y)) == 1 &&
                (!found || d.Contours[i].Level > d.Contours[found].Level))
                found = i;
        return found;
    }

  private:
    DwgComplete &d;
    double scale, ox, oy;
};

// Edits next to a tagged square block, at several sizes and places: a block
// takes the square's tags, key and name only where its region overlaps the
// square's; one drawn against a side from outside is new, like an island.
TEST_F(DwKont, ANewBlockTakesTagsOnlyWhereItOverlapsTheOldBlock) {
    const QString tags = QStringLiteral("$M=RoyalBlue;$N=Die 1;$P=slvLED;");
    // The radius of the circle through the four corners of the 10 by 10 square, 7.07. The disc
    // reaches from -2.07 to 12.07 in both directions, so a probe at 11.5 or -1.5 falls in one of
    // the caps outside the square.
    const double r = std::sqrt(50.0);
    struct Probe {
        double x, y;
        bool tagged;
    };
    struct Row {
        const char *name;
        std::function<void(Sketch &)> edit;
        std::vector<Probe> probes;
    };
    const Row rows[] = {
        {"a triangle against a side from outside",
         [](Sketch &s) {
             s.L(10, 0, 15, 5);
             s.L(15, 5, 10, 10);
         },
         {{5, 5, true}, {12, 5, false}}},
        {"a square against a side from outside",
         [](Sketch &s) {
             s.L(10, 0, 20, 0);
             s.L(20, 0, 20, 10);
             s.L(20, 10, 10, 10);
         },
         {{5, 5, true}, {15, 5, false}}},
        {"a triangle inside against a side",
         [](Sketch &s) {
             s.L(10, 0, 5, 5);
             s.L(5, 5, 10, 10);
         },
         {{8, 5, true}, {2, 5, true}}},
        {"a line across", [](Sketch &s) { s.L(0, 0, 10, 10); }, {{7, 3, true}, {3, 7, true}}},
        {"a moved side",
         [](Sketch &s) {
             // The place (12, 5) was outside the old square, but it now belongs to the same block
             // as (2, 5). Tags go to a block as a whole and not to the part that overlapped.
             s.Move(10, 0, 14, 0);
             s.Move(10, 10, 14, 10);
         },
         {{12, 5, true}, {2, 5, true}}},
        {"a side replaced by a wedge outward",
         [](Sketch &s) {
             // Deleting the side opens the old contour for a moment. The new block has edges the
             // old one did not have and is still recognised by its region.
             s.Delete(10, 0, 10, 10);
             s.L(10, 0, 15, 5);
             s.L(15, 5, 10, 10);
         },
         {{5, 5, true}, {12, 5, true}}},
        {"a side replaced by a wedge inward",
         [](Sketch &s) {
             s.Delete(10, 0, 10, 10);
             s.L(10, 0, 5, 5);
             s.L(5, 5, 10, 10);
         },
         {{2, 5, true}}},
        {"a disc of arcs through the corners",
         [r](Sketch &s) {
             s.Arc(10, 0, 5 + r, 5, 10, 10);
             s.Arc(10, 10, 5, 5 + r, 0, 10);
             s.Arc(0, 10, 5 - r, 5, 0, 0);
             s.Arc(0, 0, 5, 5 - r, 10, 0);
         },
         {{5, 5, true}, {11.5, 5, false}, {5, 11.5, false}, {-1.5, 5, false}, {5, -1.5, false}}},
        {"an island inside",
         [](Sketch &s) {
             // The island's area was part of the old square, yet it stands free of its sides and
             // is a new block in a hole. The tags stay with the surrounding one.
             s.L(4, 4, 6, 4);
             s.L(6, 4, 5, 6);
             s.L(5, 6, 4, 4);
         },
         {{5, 4.5, false}, {1, 1, true}}},
        {"a line across and a triangle against a side from outside",
         [](Sketch &s) {
             s.L(0, 0, 10, 10);
             s.L(10, 0, 15, 5);
             s.L(15, 5, 10, 10);
         },
         {{7, 3, true}, {3, 7, true}, {12, 5, false}}},
    };
    // The farthest place stays where floats still step under a quarter of the zero.
    const struct {
        double scale, ox, oy;
    } places[] = {{1, 20, 0}, {7.5, 300, -70}, {100, 2000, 200}};
    for (const auto &place : places) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " at scale " + std::to_string(place.scale));
            auto d = MakeDoc();
            Sketch s(*d, place.scale, place.ox, place.oy);
            s.L(0, 0, 10, 0);
            s.L(10, 0, 10, 10);
            s.L(10, 10, 0, 10);
            s.L(0, 10, 0, 0);
            ASSERT_EQ(Validate(*d), QString());
            ASSERT_EQ(d->ContourCount, 1);
            // With one contour in the drawing its number is known to be 1. The text and the key
            // are set before the edit, so the validation after it has to carry them over.
            d->Contours[1].Description = tags;
            d->Contours[1].ParamKey = 3;
            row.edit(s);
            ASSERT_EQ(Validate(*d), QString());
            for (const Probe &probe : row.probes) {
                SCOPED_TRACE(testing::Message() << "block at " << probe.x << ", " << probe.y);
                const int b = s.BlockAt(probe.x, probe.y);
                ASSERT_NE(b, 0);
                EXPECT_EQ(d->Contours[b].Description, probe.tagged ? tags : QString());
                // The key goes with the text: a new block starts with key 0 and an empty
                // description.
                EXPECT_EQ(d->Contours[b].ParamKey, probe.tagged ? 3 : 0);
            }
        }
    }
}

// Generated drawings: a tagged convex block of three to eight sides at any
// size, place and turn, and a triangle on one of its sides, pointing out of it
// or into it, or a line between two of its corners. A triangle outside is new;
// every part of the cut block keeps its tags.
TEST_F(DwKont, GeneratedBlocksAgainstASideTakeTagsOnlyInside) {
    const QString tags = QStringLiteral("$M=PMMA;$N=Lens;$P=slvLENS;");
    // A fixed seed, so that a failing round comes back with the same drawing when the test is run
    // again. The round's number, sides, radius and kind are in the trace.
    std::mt19937 random(20261214);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    for (int round = 0; round < 60; ++round) {
        const int sides = 3 + int(random() % 6);
        // A triangle has no two corners that a side does not join already.
        const int kind = int(random() % (sides == 3 ? 2 : 3));
        // The radius is spread evenly over the powers of ten from 1 to 1000. The centre is two to
        // five radii to the right of the axis, so the block itself stays at positive x.
        const double radius = std::pow(10.0, uniform(0, 3)), turn = uniform(0, 2 * 3.14159265358979);
        const double cx = radius * uniform(2, 5), cy = radius * uniform(-5, 5);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << sides << " sides, radius " << radius
                                        << (kind == 0 ? ", a triangle outside" : kind == 1 ? ", a triangle inside" : ", a line across"));
        auto d = MakeDoc();
        std::vector<int> corners;
        for (int k = 0; k < sides; ++k) {
            // Each corner is shifted by at most a fifth of the step between corners. Two
            // neighbours stay at least 0.6 of a step apart and in order, so the figure keeps its
            // number of sides and stays convex.
            const double a = turn + 2 * 3.14159265358979 * (k + uniform(-0.2, 0.2)) / sides;
            corners.push_back(Point(*d, float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a))));
        }
        for (int k = 0; k < sides; ++k) Line(*d, corners[std::size_t(k)], corners[std::size_t((k + 1) % sides)]);
        ASSERT_EQ(Validate(*d), QString());
        ASSERT_EQ(d->ContourCount, 1);
        d->Contours[1].Description = tags;
        d->Contours[1].ParamKey = 2;

        const int side = int(random() % unsigned(sides));
        const PointRecType a = d->Points[corners[std::size_t(side)]], b = d->Points[corners[std::size_t((side + 1) % sides)]];
        const double mx = (double(a.X) + b.X) / 2, my = (double(a.Y) + b.Y) / 2;
        // Apex and a place inside the new triangle, beside the side's middle.
        double px = 0, py = 0, inX = 0, inY = 0;
        if (kind == 0) {
            // Out of the block, along the side's outward normal.
            double nx = double(b.Y) - a.Y, ny = -(double(b.X) - a.X);
            if (nx * (mx - cx) + ny * (my - cy) < 0) nx = -nx, ny = -ny;
            // The normal has the length of the side, so h is a fraction of that length: the apex
            // stands from a twentieth of the side to its full length outside.
            const double h = uniform(0.05, 1.0);
            px = mx + h * nx, py = my + h * ny;
        } else if (kind == 1) {
            // The apex lies on the way from the side's middle to the centre, between 20 and 90 per
            // cent along, and thus inside the convex block and off its other corners.
            const double t = uniform(0.2, 0.9);
            px = mx + t * (cx - mx), py = my + t * (cy - my);
        }
        // This is the triangle's centroid, (a + b + p) / 3, with a + b written as twice the middle
        // of the side.
        inX = (mx * 2 + px) / 3, inY = (my * 2 + py) / 3;
        if (kind == 2) {
            // The corner after next is not joined to this one by a side when there are at least
            // four sides, which is why a triangle never gets this kind.
            Line(*d, corners[std::size_t(side)], corners[std::size_t((side + 2) % sides)]);
        } else {
            const int apex = Point(*d, float(px), float(py));
            Line(*d, corners[std::size_t(side)], apex);
            Line(*d, apex, corners[std::size_t((side + 1) % sides)]);
        }
        ASSERT_EQ(Validate(*d), QString());
        int tagged = 0, bare = 0;
        for (int i = 1; i <= d->ContourCount; ++i) {
            if (!d->IsBlock(i)) continue;
            const bool hasTags = d->Contours[i].Description == tags && d->Contours[i].ParamKey == 2;
            (hasTags ? tagged : bare) += 1;
            if (kind == 0 && d->ContourContainsPoint(i, float(inX), float(inY)) == 1) {
                EXPECT_TRUE(d->Contours[i].Description.isEmpty());
                EXPECT_EQ(d->Contours[i].ParamKey, 0);
            }
        }
        // Outside: the old block keeps the tags and the triangle has none. Inside or across: two
        // parts of the old region, both tagged. Counting both groups also shows that no block is
        // left over or missing.
        EXPECT_EQ(tagged, kind == 0 ? 1 : 2);
        EXPECT_EQ(bare, kind == 0 ? 1 : 0);
    }
}

TEST_F(DwKont, NewBlockNamesSkipNamesInUse) {
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 1, 0), Point(*doc, 1, 1), Point(*doc, 0, 1)});
    ASSERT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 1);
    EXPECT_EQ(doc->Contours[1].Name, QStringLiteral("Block 1"));
    // Compared without blanks and case-insensitively.
    doc->Contours[1].Name = QStringLiteral("BLOCK  2");
    Chain(*doc, {Point(*doc, 3, 0), Point(*doc, 4, 0), Point(*doc, 4, 1), Point(*doc, 3, 1)});
    Chain(*doc, {Point(*doc, 6, 0), Point(*doc, 7, 0), Point(*doc, 7, 1), Point(*doc, 6, 1)});
    ASSERT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 3);
    EXPECT_EQ(doc->Contours[1].Name, QStringLiteral("BLOCK  2"));
    EXPECT_EQ(doc->Contours[2].Name, QStringLiteral("Block 1"));
    EXPECT_EQ(doc->Contours[3].Name, QStringLiteral("Block 3"));
    EXPECT_EQ(doc->Contours[3].OrderNo, 3);
}

TEST_F(DwKont, WindingTestOfARectangle) {
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 10, 0), Point(*doc, 10, 10), Point(*doc, 0, 10)});
    ASSERT_EQ(Validate(*doc), QString());
    // The three answers: 1 inside, -1 outside and 0 on the boundary, where a corner counts like
    // the middle of a side. Code that looks for a block therefore compares with 1 and not with
    // nonzero.
    EXPECT_EQ(doc->ContourContainsPoint(1, 5, 5), 1);
    EXPECT_EQ(doc->ContourContainsPoint(1, 15, 5), -1);
    EXPECT_EQ(doc->ContourContainsPoint(1, 10, 5), 0);
    EXPECT_EQ(doc->ContourContainsPoint(1, 0, 0), 0);
}

TEST_F(DwKont, DeletedAndSplitEdgesFollowIntoTheContours) {
    const Split s = SplitSquare(*doc);
    ASSERT_EQ(Validate(*doc), QString());
    int right = ContourOf(*doc, s.right);
    // A recognisable count on all edges, so that new entries with count 0 can be told from the
    // ones that were kept.
    for (KonturObjectRecType &e : doc->Contours[right].Objects) e.GridFwd.Intervals = 4;
    // Split the right side (line c, from (10,0) to (10,10)) at its middle.
    const std::int32_t c = s.right[1];
    doc->UnselectAll(false);
    doc->SelectById('Y', c);
    QString error;
    doc->SplitAtPoint(0, error, 10, 5);
    ASSERT_EQ(error, QString());
    // The split replaces the line by two with new ids; the old id must no longer be found, or
    // contours could go on pointing at it.
    EXPECT_EQ(doc->FindLineById(c), 0);
    right = 0;
    // The lookup by edge set no longer fits, as the ids of the two pieces are not known here. Side
    // right[0] lies on the outline as well, so the outline is left out by its mark.
    for (int i = 1; i <= doc->ContourCount; ++i)
        if (doc->ContourHoldsEdge(i, s.right[0]) && !doc->Contours[i].NotABlock) right = i;
    ASSERT_TRUE(right);
    const auto &list = doc->Contours[right].Objects;
    ASSERT_EQ(list.size(), 5u);
    // The pieces stand where c stood, in walking order, with fresh settings.
    int at = -1;
    // The list is a closed walk that may start anywhere, so positions are taken relative to
    // right[0] and wrap at five.
    for (int k = 0; k < 5; ++k)
        if (list[std::size_t(k)].EdgeId == s.right[0]) at = k;
    ASSERT_GE(at, 0);
    // The walk with positive area runs (5, 0), (10, 0), (10, 10), so the split side comes right
    // after right[0]. The first piece has to start at (10, 0), where right[0] ends, and the second
    // at (10, 5), where the first one ends.
    const KonturObjectRecType &first = list[std::size_t((at + 1) % 5)], &second = list[std::size_t((at + 2) % 5)];
    int a1 = 0, b1 = 0, a2 = 0, b2 = 0, prevA = 0, prevB = 0;
    doc->GetOrientedEnds(list[std::size_t(at)].EdgeId, prevA, prevB);
    doc->GetOrientedEnds(first.EdgeId, a1, b1);
    doc->GetOrientedEnds(second.EdgeId, a2, b2);
    EXPECT_EQ(a1, prevB);
    EXPECT_EQ(b1, a2);
    EXPECT_EQ(first.GridFwd.Intervals, 0);
    EXPECT_EQ(second.GridFwd.Intervals, 0);
    EXPECT_EQ(list[std::size_t(at)].GridFwd.Intervals, 4);

    // Deleting an edge takes it out of every contour at once.
    const std::int32_t bottom = s.right[0];
    doc->UnselectAll(false);
    doc->SelectById('Y', bottom);
    doc->DeleteSelected(0);
    for (int i = 1; i <= doc->ContourCount; ++i) EXPECT_FALSE(doc->ContourHoldsEdge(i, bottom));
    // Deleting takes the edge out of the lists but drops no contour. That is left to the next
    // validation.
    EXPECT_EQ(doc->ContourCount, 3);
}

// A tagged disc split into two arcs, as a refused touch on a circle asks, stays
// the same block; a chord then cuts it into two tagged halves, and a cap drawn
// against it from outside is new. Alone and as an island in a tagged square.
TEST_F(DwKont, ASplitCircleKeepsItsBlock) {
    const QString disc = QStringLiteral("$M=Phosphor;$N=Dot;"), square = QStringLiteral("$M=Silicone;");
    for (const bool island : {false, true}) {
        SCOPED_TRACE(island ? "an island in a square" : "alone");
        auto d = MakeDoc();
        // The disc is centred on the origin and reaches to negative x, which a drawing with a
        // symmetry axis would refuse.
        d->AxisSym = false;
        if (island) Chain(*d, {Point(*d, -40, -40), Point(*d, 40, -40), Point(*d, 40, 40), Point(*d, -40, 40)});
        QString error;
        d->AddCircle(error, 0, 0, 10);
        ASSERT_EQ(error, QString());
        const std::int32_t circle = d->Arcs[d->ArcCount].Id;
        ASSERT_EQ(Validate(*d), QString());
        // The innermost block at a place, by level: with the square around it, the disc's centre
        // lies in both contours.
        auto blockAt = [&](float x, float y) {
            int found = 0;
            for (int i = 1; i <= d->ContourCount; ++i)
                if (d->IsBlock(i) && d->ContourContainsPoint(i, x, y) == 1 &&
                    (!found || d->Contours[i].Level > d->Contours[found].Level))
                    found = i;
            return found;
        };
        // Text and key are joined into one string so that one comparison checks both; a new block
        // reads as "|0". A place without a block fails here and gives an empty string, so a
        // missing block is not taken for an untagged one.
        auto tagsAt = [&](float x, float y) {
            const int b = blockAt(x, y);
            EXPECT_NE(b, 0) << x << ", " << y;
            return b ? d->Contours[b].Description + QStringLiteral("|") + QString::number(d->Contours[b].ParamKey)
                     : QString();
        };
        d->Contours[blockAt(0, 0)].Description = disc;
        d->Contours[blockAt(0, 0)].ParamKey = 4;
        if (island) d->Contours[blockAt(30, 30)].Description = square;
        const QString discTags = disc + QStringLiteral("|4"), squareTags = square + QStringLiteral("|0");

        d->UnselectAll(false);
        d->SelectById('A', circle);
        // The circle is one edge with one id. After the split none of its edges is left, so the
        // block can only be recognised by its region.
        d->SplitAtPoint(0, error, 10, 0);
        ASSERT_EQ(error, QString());
        ASSERT_EQ(d->FindArcById(circle), 0);
        ASSERT_EQ(Validate(*d), QString());
        EXPECT_EQ(tagsAt(0, 5), discTags);
        EXPECT_EQ(tagsAt(0, -5), discTags);
        if (island) {
            EXPECT_EQ(tagsAt(30, 30), squareTags);
        }

        // The split gives the arcs a point at (10, 0) and one opposite at (-10, 0). Both are
        // looked up by place, since the test did not make them itself.
        int right = 0, left = 0;
        d->FindNearestPoint(right, 0.01f, 10, 0);
        d->FindNearestPoint(left, 0.01f, -10, 0);
        ASSERT_TRUE(right && left);
        // The three lines run from (10, 0) by (15, -15) and (-15, -15) to (-10, 0) and close a new
        // region against the arc on that side. The fourth line is the chord through the disc. So
        // (0, 5) and (0, -5) are in the two halves and (0, -12) is outside the disc.
        const int c = Point(*d, 15, -15), e = Point(*d, -15, -15);
        Line(*d, right, c);
        Line(*d, c, e);
        Line(*d, e, left);
        Line(*d, right, left);
        ASSERT_EQ(Validate(*d), QString());
        EXPECT_EQ(tagsAt(0, 5), discTags);
        EXPECT_EQ(tagsAt(0, -5), discTags);
        EXPECT_EQ(tagsAt(0, -12), QStringLiteral("|0"));
        if (island) {
            EXPECT_EQ(tagsAt(30, 30), squareTags);
        }
    }
}

TEST_F(DwKont, DeletingAContourRenumbersLaterOwners) {
    doc->ContourCount = 5;
    // Made-up owners, some pointing at the contour itself, that no drawing would give: the point
    // is only how numbers shift. Entry 0 is unused, as the table counts from 1.
    const int owners[6] = {0, 0, 1, 1, 4, 5};
    for (int i = 1; i <= 5; ++i) {
        doc->InitContour(i);
        doc->Contours[i].Id = 10 + i;
        doc->Contours[i].Owner = owners[i];
        doc->Contours[i].Objects.push_back({});
    }
    doc->Contours[2].Owner = 2;
    // Contours after the deleted one move down by a place, and owner numbers above 3 go down by
    // one with them: 4 becomes 3 and 5 becomes 4. Owners below 3 stay as they are.
    doc->DeleteContour(3);
    ASSERT_EQ(doc->ContourCount, 4);
    EXPECT_EQ(doc->Contours[1].Owner, 0);
    EXPECT_EQ(doc->Contours[2].Owner, 2);
    EXPECT_EQ(doc->Contours[3].Owner, 3);  // was contour 4, owned by 4
    EXPECT_EQ(doc->Contours[4].Owner, 4);  // was contour 5, owned by 5
    EXPECT_EQ(doc->Contours[3].Id, 14);
}

TEST_F(DwKont, SectionRoundTripAndOlderVersions) {
    const Split s = SplitSquare(*doc);
    ASSERT_EQ(Validate(*doc), QString());
    doc->Contours[1].Description = QStringLiteral("$M=Steel;$N=It's;");
    // Both directions of one edge get different values, so that a mix-up of the two on reading
    // would show.
    doc->Contours[1].Objects[0].GridFwd = {3, 1.5f, 1};
    doc->Contours[1].Objects[0].GridBack = {2, 1.0f, 0};
    doc->GridOptions = QStringLiteral("GridDelone=Y;GridCoeff=1.3;");
    const QByteArray first = Save(*doc);
    EXPECT_TRUE(first.contains("Contour#1="));
    EXPECT_TRUE(first.contains("Objects="));
    auto loaded = MakeDoc();
    ASSERT_EQ(Load(*loaded, Path(QStringLiteral("doc.kvr"))), QString());
    EXPECT_EQ(loaded->ContourCount, 3);
    EXPECT_EQ(loaded->GridOptions, doc->GridOptions);
    EXPECT_EQ(loaded->Contours[1].Objects[0].GridFwd, (EdgeGridRecType{3, 1.5f, 1}));
    EXPECT_EQ(loaded->Contours[1].Objects[0].GridBack, (EdgeGridRecType{2, 1.0f, 0}));
    // An apostrophe is written as a double quote, so the record stays readable.
    EXPECT_EQ(loaded->Contours[1].Description, QStringLiteral("$M=Steel;$N=It\"s;"));
    EXPECT_EQ(loaded->LastContourId, 3);
    // Saving what was loaded gives the same bytes. The apostrophe was already a double quote in
    // the first file, so it does not change a second time.
    EXPECT_EQ(Save(*loaded, QStringLiteral("again.kvr")), first);
    (void)s;

    // Version 10 has one more string per contour, version 8 one more boolean;
    // neither has a key, which reads as 0.
    QByteArray v10 = first;
    v10.replace("Version=14", "Version=10");
    // Copied before the contour lines are rewritten below, because version 8 needs a different
    // change to the same lines.
    QByteArray v8 = v10;
    QByteArray keyed;
    for (QByteArray line : first.split('\n')) {
        if (line.startsWith("Contour#")) {
            // Id Frame Spare Owner Level 'Description' Key OrderNo ...
            QList<QByteArray> t = line.split(' ');
            // The description is the first field that ends with an apostrophe. This works because
            // no description in this drawing holds a blank, so each is a single piece after
            // splitting. The key is the field right after it.
            const int desc = int(std::find_if(t.begin(), t.end(), [](const QByteArray &x) {
                                     return x.endsWith('\'');
                                 }) - t.begin());
            QList<QByteArray> t10 = t, t8 = t;
            // Version 10 has a string in the key's place; version 8 has neither, so the field is
            // removed there and a boolean is put in before the last field.
            t10[desc + 1] = "'dropped'";
            t8.removeAt(desc + 1);
            const QByteArray keyLine = t.join(' ');
            v10.replace(keyLine, t10.join(' '));
            QByteArray line8 = t8.join(' ');
            // One more boolean before the checksum.
            QList<QByteArray> parts = line8.split(' ');
            parts.insert(parts.size() - 1, "N");
            v8.replace(keyLine, parts.join(' '));
        }
    }
    v8.replace("Version=10", "Version=8");
    // The tolerance is in the header from version 14 on; the lines of older
    // versions have fields of their own, so these files keep the contours alone.
    for (QByteArray *text : {&v10, &v8}) {
        const int at = int(text->indexOf("GeomZero="));
        // The line goes with its line end, since an empty line left in the header would be read as
        // a record.
        text->remove(at, text->indexOf('\n', at) - at + 1);
        const int from = int(text->indexOf("Number of lines=")), to = int(text->indexOf("Number of arcs="));
        text->replace(from, to - from, "Number of lines=0\r\n");
    }
    v8.replace("NBlocksParam=0\r\nNBoundsParam=0 \r\n", "");
    v10.replace("NBlocksParam=0\r\nNBoundsParam=0 \r\n", "");
    for (const QByteArray &text : {v10, v8}) {
        auto old = MakeDoc();
        ASSERT_EQ(LoadText(*old, text), QString());
        ASSERT_EQ(old->ContourCount, 3);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(old->Contours[i].ParamKey, 0);
        // The contour's edge list is still read in full although the drawing has no lines in these
        // files, so the grid settings can be compared.
        EXPECT_EQ(old->Contours[1].Objects[0].GridFwd, (EdgeGridRecType{3, 1.5f, 1}));
    }
}

TEST_F(DwKont, DamagedContourBlocksAreRefused) {
    const Split s = SplitSquare(*doc);
    (void)s;
    ASSERT_EQ(Validate(*doc), QString());
    const QByteArray good = Save(*doc);
    QByteArray tooMany = good;
    // The count is refused before it can set the size of the table; no contour is kept.
    tooMany.replace("Number of contours=3", "Number of contours=1001");
    auto d = MakeDoc();
    EXPECT_NE(LoadText(*d, tooMany), QString());
    EXPECT_EQ(d->ContourCount, 0);
    // The text ends inside the second contour, in front of its edge list. The first contour has
    // been given completely by then, and it must not stay in the document either.
    QByteArray cut = good.left(good.indexOf("Objects=", good.indexOf("Contour#2=")));
    EXPECT_NE(LoadText(*d, cut), QString());
    EXPECT_EQ(d->ContourCount, 0);
}

TEST_F(DwKont, UndoRestoresWholeContourRecordsAndParameterTables) {
    const Split s = SplitSquare(*doc);
    ASSERT_EQ(Validate(*doc), QString());
    const int left = ContourOf(*doc, s.left), right = ContourOf(*doc, s.right);
    doc->Contours[left].Description = QStringLiteral("$M=Steel;$N=L;");
    doc->Contours[right].Description = QStringLiteral("$M=Air;$N=R;");
    QString message;
    // Parameters go to the selected blocks. The selection is emptied between the two calls, or the
    // second text would reach the left half as well.
    doc->UnselectBlocksExcept(0);
    doc->SelectBlock(left);
    doc->SetSelectedBlocksParam(QStringLiteral("HEAT=1;"), message);
    doc->UnselectBlocksExcept(0);
    doc->SelectBlock(right);
    doc->SetSelectedBlocksParam(QStringLiteral("HEAT=2;"), message);
    doc->UnselectBlocksExcept(0);
    // A bound parameter on the bottom edge of the left half.
    doc->UnselectAll(false);
    doc->SelectById('Y', s.left[0]);
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Mirror;"), message);
    // The key is kept as a number to find the text after undo, when the line must have the same
    // key and the key the same text.
    const std::uint16_t boundKey = doc->Lines[doc->FindLineById(s.left[0])].BoundKey;
    ASSERT_NE(boundKey, 0);
    doc->UnselectAll(false);
    const std::int32_t leftId = doc->Contours[left].Id, rightId = doc->Contours[right].Id;
    doc->UndoPending = true;
    doc->StoreUndo();

    // A new bound text drops the old entry; deleting the split line merges the
    // halves into one block with the left half's tags.
    doc->SelectById('Y', s.left[0]);
    doc->SetSelectedBoundsParam(QStringLiteral("OPTIC=Black;"), message);
    // Either outcome is right: the entry may be gone because nothing uses it, or the key may have
    // been given to another text. It must just not read as the old one.
    EXPECT_EQ(doc->FindBoundParam(boundKey) == 0 ||
                  doc->GetBoundsParamText(boundKey) != QStringLiteral("OPTIC=Mirror;"),
              true);
    doc->UnselectAll(false);
    doc->SelectById('Y', s.middle);
    doc->DeleteSelected(0);
    ASSERT_EQ(Validate(*doc), QString());
    ASSERT_EQ(doc->ContourCount, 1);

    doc->Undo();
    ASSERT_EQ(doc->ContourCount, 3);
    // Found by id, since the contours were merged to one and restored in between, and their
    // numbers are not promised to be the same.
    const int l = doc->FindContourById(leftId), r = doc->FindContourById(rightId);
    ASSERT_TRUE(l && r);
    EXPECT_EQ(doc->Contours[l].Description, QStringLiteral("$M=Steel;$N=L;"));
    EXPECT_EQ(doc->Contours[r].Description, QStringLiteral("$M=Air;$N=R;"));
    // The keys in the contours are of use only together with the parameter table, so both have to
    // come back from the same state.
    EXPECT_EQ(doc->GetBlocksParamText(doc->Contours[l].ParamKey), QStringLiteral("HEAT=1;"));
    EXPECT_EQ(doc->GetBlocksParamText(doc->Contours[r].ParamKey), QStringLiteral("HEAT=2;"));
    EXPECT_EQ(doc->Lines[doc->FindLineById(s.left[0])].BoundKey, boundKey);
    EXPECT_EQ(doc->GetBoundsParamText(boundKey), QStringLiteral("OPTIC=Mirror;"));
}

// ---------------------------------------------------------------------------
// Validation

TEST_F(DwKont, ValidationGivesEachOfItsMessages) {
    // One drawing for each message. Build gets the fixture to reach its helpers and the document
    // to draw in; an empty message stands for a clean drawing.
    struct Case {
        const char *name;
        std::function<void(DwKont &, DwgComplete &)> build;
        const char *message;
    };
    auto square = [](DwKont &t, DwgComplete &d, float x) {
        t.Chain(d, {Point(d, x, 0), Point(d, x + 10, 0), Point(d, x + 10, 10), Point(d, x, 10)});
    };
    const Case cases[] = {
        {"clean", [&](DwKont &t, DwgComplete &d) { square(t, d, 0); }, ""},
        {"overlapping lines",
         [&](DwKont &t, DwgComplete &d) {
             square(t, d, 0);
             // The line from 2 to 6 lies on the square's side from 0 to 10 without sharing a point
             // with it.
             t.LineId(d, Point(d, 2, 0), Point(d, 6, 0));
         },
         "Overlapping lines found."},
        {"overlapping circles",
         [](DwKont &, DwgComplete &d) {
             QString e;
             // Switched off while drawing, so that the second circle, only 0.01 beside the first,
             // gets into the drawing and is left for the validation to find.
             d.DuplicateCheck = false;
             d.AddCircle(e, 5, 5, 2);
             d.AddCircle(e, 5.01f, 5, 2);
             d.DuplicateCheck = true;
         },
         "Overlapping circles found."},
        {"left of the axis",
         [](DwKont &t, DwgComplete &d) {
             t.Chain(d, {Point(d, -1, 0), Point(d, 5, 0), Point(d, 5, 5), Point(d, -1, 5)});
         },
         "Objects crossing symmetry axis found."},
        {"crossing",
         [&](DwKont &t, DwgComplete &d) {
             square(t, d, 0);
             // Cuts the side at y = 0 in the point (2, 0), with 3 units on either side.
             t.LineId(d, Point(d, 2, -3), Point(d, 2, 3));
         },
         "Crossing objects found."},
        {"self-crossing polyline",
         [](DwKont &, DwgComplete &d) {
             QString e;
             d.SplineKindMode = 2;
             d.NewSpline(e);
             // The fourth segment, from (5, 5) to (5, -2), cuts the first, from (0, 0) to (10, 0),
             // in (5, 0).
             const float xy[][2] = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -2}, {2, -2}};
             for (const auto &p : xy) d.AppendPointToCurrent(Point(d, p[0], p[1]));
             d.SetSplineKind(d.SplineCount, true);
         },
         "Self-crossing objects found."},
        {"dangling line",
         [&](DwKont &t, DwgComplete &d) {
             square(t, d, 0);
             // Point 2 is the square's corner (10, 0): a braced list is evaluated from left to
             // right, so the corners are numbered in the order they are written.
             t.LineId(d, 2, Point(d, 15, -5));
         },
         "Objects out of contours found."},
        {"overlap and crossing: the first kind only",
         [&](DwKont &t, DwgComplete &d) {
             square(t, d, 0);
             t.LineId(d, Point(d, 2, 0), Point(d, 6, 0));
             t.LineId(d, Point(d, 3, -3), Point(d, 3, 3));
         },
         "Overlapping lines found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeDoc();
        d->Scale = 20;
        c.build(*this, *d);
        int frame = -1;
        EXPECT_EQ(Validate(*d, &frame), QString::fromLatin1(c.message));
        // The faulty frame is 1, the frame drawn in, or 0 for a clean drawing.
        EXPECT_EQ(frame, *c.message ? 1 : 0);
        EXPECT_EQ(d->ErrorsShown, *c.message != 0);
        // A failed validation leaves the geometry to be checked again.
        if (*c.message) {
            EXPECT_TRUE(d->GeometryChanged);
        }
    }
}

TEST_F(DwKont, DanglingLineAndCrossingMarksAreFaulty) {
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 10, 0), Point(*doc, 10, 10), Point(*doc, 0, 10)});
    // The line starts at point 3, the corner (10, 10), and ends loose outside. Only this line may
    // be marked, not the sides it meets.
    const std::int32_t dangling = LineId(*doc, 3, Point(*doc, 15, 15));
    EXPECT_EQ(Validate(*doc), QStringLiteral("Objects out of contours found."));
    for (int i = 1; i <= doc->LineCount; ++i)
        EXPECT_EQ(HasMark(doc->Lines[i].Flags, Of::Faulty), doc->Lines[i].Id == dangling);
    // Two lines meeting at an end are no crossing.
    auto d = MakeDoc();
    // Entries with the same id in a row are the vertices of one object. The result is a kind and
    // not a count: 0 for none, 1 where two objects cross, 2 where one crosses itself. Here the two
    // lines only share (1, 0).
    LinesCrossType list = {{1, {0, 0}}, {1, {1, 0}}, {2, {1, 0}}, {2, {1, 1}}};
    EXPECT_EQ(d->CheckCrossings(4, list), 0);
    // The diagonals of a 2 by 2 square, which cross in (1, 1).
    list = {{1, {0, 0}}, {1, {2, 2}}, {2, {0, 2}}, {2, {2, 0}}};
    EXPECT_EQ(d->CheckCrossings(4, list), 1);
    // A line ending on a middle vertex of a spline crosses it; at its end it does not.
    list = {{-9, {0, 0}}, {-9, {1, 0}}, {-9, {2, 0}}, {-9, {3, 0}}, {3, {1.0001f, 0}}, {3, {1, 3}}};
    EXPECT_EQ(d->CheckCrossings(6, list), 1);
    list = {{-9, {0, 0}}, {-9, {1, 0}}, {-9, {2, 0}}, {-9, {3, 0}}, {3, {2.9999f, 0}}, {3, {3, 3}}};
    EXPECT_EQ(d->CheckCrossings(6, list), 0);
    // Consecutive segments of one polyline are never compared; others are.
    list = {{-9, {0, 0}}, {-9, {4, 0}}, {-9, {4, 2}}, {-9, {2, 2}}, {-9, {2, -2}}};
    EXPECT_EQ(d->CheckCrossings(5, list), 2);
}

// A chain meets others only at its ends. An end or an inner vertex of a polyline,
// or the ends of lines, lying on the middle of a line, an arc or another
// polyline's segment are refused, naming both objects; on their ends they are clean.
TEST_F(DwKont, AChainTouchingAnotherObjectsMiddleIsRefused) {
    using Pts = std::vector<std::pair<float, float>>;
    enum Splitter { ByLine, ByArc, ByPolyline };
    enum Kind { InLines, Polyline };
    // The 10 x 10 square is split from (5, 0) to (5, 10); P lies on the middle of
    // the splitter: the line's, the arc's between two of its vertices, and the
    // middle of the polyline's second segment.
    const float r = std::sqrt(50.0f), a = 5 * 3.14159265f / 180;
    const std::pair<float, float> onArc = {r * std::cos(a), 5 + r * std::sin(a)};
    // The figure that touches the splitter in P. Its other corners are two units to the right, or
    // are corners of the outer rectangle, so it stays in the right part and P is the only contact
    // with the splitter.
    auto figure = [](std::pair<float, float> p, const char *shape) {
        const std::pair<float, float> up = {p.first + 2, p.second + 1}, down = {p.first + 2, p.second - 1};
        const std::string s = shape;
        if (s == "closed from P") return Pts{p, up, down, p};
        if (s == "closed, P a middle vertex") return Pts{up, down, p, up};
        if (s == "open from P") return Pts{p, up, {10, 10}};
        if (s == "open to P") return Pts{{10, 10}, up, p};
        if (s == "open, P a middle vertex") return Pts{{10, 10}, p, {10, 0}};
        return Pts{{5, 10}, {6.5f, 9.8f}, {7.5f, 9.5f}, {5, 10}};  // on the splitter's end
    };
    const char *shapes[] = {"closed from P", "closed, P a middle vertex", "open from P", "open to P",
                            "open, P a middle vertex", "closed from the splitter's end"};
    for (Splitter split : {ByLine, ByArc, ByPolyline})
        for (const char *shape : shapes)
            for (Kind kind : {InLines, Polyline}) {
                const char *by = split == ByLine ? "line" : split == ByArc ? "arc" : "polyline";
                const std::string name =
                    std::string(by) + ", " + shape + (kind == InLines ? ", in lines" : ", as a polyline");
                SCOPED_TRACE(name);
                auto d = MakeDoc();
                d->Scale = 20;
                std::map<std::pair<float, float>, int> points;
                // Points are shared by coordinates, so a chain given the place (5, 10) or (10, 10)
                // joins the existing corner. P is no such corner and becomes a point of its own on
                // the splitter.
                auto point = [&](const std::pair<float, float> &xy) {
                    auto it = points.find(xy);
                    return it != points.end() ? it->second : points[xy] = Point(*d, xy.first, xy.second);
                };
                auto polyline = [&](const Pts &pts) {
                    QString error;
                    d->SplineKindMode = 2;
                    d->NewSpline(error);
                    d->SplineKindMode = 0;
                    for (const auto &xy : pts) d->AppendPointToSpline(d->CurrentSpline, point(xy));
                    return d->Splines[d->SplineCount].Id;
                };
                // The places (5, 0) and (5, 10) are corners of the outline, so that the splitter
                // meets it only at shared points and is not refused itself.
                const Pts outer = {{5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 0}};
                for (std::size_t k = 0; k < outer.size(); ++k)
                    LineId(*d, point(outer[k]), point(outer[(k + 1) % outer.size()]));
                QString splitter;
                if (split == ByLine) {
                    const std::int32_t id = LineId(*d, point({5, 0}), point({5, 10}));
                    splitter = QStringLiteral("line Id=") + QString::number(id);
                } else if (split == ByArc) {
                    QString error;
                    d->AddArcBy3Points(error, 5, 0, r, 5, 5, 10);
                    ASSERT_EQ(error, QString());
                    splitter = QStringLiteral("arc Id=") + QString::number(d->Arcs[d->ArcCount].Id);
                } else {
                    // The vertices are at y = 3 and y = 8, so P at y = 5 lies on the second
                    // segment, away from both.
                    const std::int32_t id = polyline({{5, 0}, {5, 3}, {5, 8}, {5, 10}});
                    splitter = QStringLiteral("polyline Id=") + QString::number(id);
                }
                const Pts pts = figure(split == ByArc ? onArc : std::pair<float, float>{5, 5}, shape);
                QString own;
                if (kind == Polyline) {
                    own = QStringLiteral("polyline Id=") + QString::number(polyline(pts));
                } else {
                    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
                        own = QStringLiteral("line Id=") +
                              QString::number(LineId(*d, point(pts[k]), point(pts[k + 1])));
                }
                const QString message = Validate(*d), marked = d->FaultyObjectsText();
                if (std::string(shape) == "closed from the splitter's end") {
                    EXPECT_EQ(message, QString());
                    EXPECT_EQ(marked, QString());
                    continue;
                }
                // Lines ending on a line's middle touch it: the same refusal as for any other object.
                EXPECT_EQ(message, QStringLiteral("Crossing objects found."));
                // The character after the number is part of the search; without it "Id=1" would
                // also be found in "Id=12".
                EXPECT_TRUE(marked.contains(splitter + QLatin1Char(',')) || marked.contains(splitter + QLatin1Char('.')))
                    << marked.toStdString();
                // Asked only of polylines, which are one object with one id. Drawn in lines, the
                // figure has several, and the id kept last may be that of a line that does not
                // reach P.
                if (kind == Polyline) {
                    EXPECT_TRUE(marked.contains(own)) << marked.toStdString();
                }
            }
}

// Touching is decided by distance on the objects' true shapes. Each drawing of the
// table, exactly touching, within GeomZero and just beyond it, gets one verdict and
// one cure at every angle (level, upright and sloped, a circle's touching point on a
// sampling vertex and between two), at every size, and drawn in either order and
// direction.
TEST_F(DwKont, ATouchGetsOneVerdictAtEveryAngleSizeAndOrder) {
    using XY = std::pair<double, double>;
    struct Shape {
        char kind;  // 'L' line, 'P' polyline, 'A' arc (start, middle, end), 'C' circle (centre)
        std::vector<XY> at;
        double r = 0;
    };
    // Names of the drawn objects ("line Id=4") in table order, and their ids.
    struct Drawn {
        std::vector<QString> names;
        // The cure names the object with the lower id first, and the ids depend on the drawing
        // order. The rows are therefore written with table positions, and the names are put in
        // order here.
        std::vector<std::int32_t> ids;
        // The two objects, the lower id first.
        std::pair<QString, QString> Low(int a, int b) const {
            return ids[a] < ids[b] ? std::pair{names[a], names[b]} : std::pair{names[b], names[a]};
        }
    };
    auto capital = [](QString s) {
        s[0] = s[0].toUpper();
        return s;
    };
    struct Row {
        const char *name;
        std::function<std::vector<Shape>(double s, double gap)> shapes;
        const char *touching;  // the message when exactly on or within GeomZero
        const char *beyond;    // and just beyond it
        std::function<QString(const Drawn &)> cure;
    };
    // A rectangle of four lines under y = 0, its top (the first line) level.
    auto box = [](double s) {
        // The sides share their corner coordinates exactly, so they become shared points. The top
        // is entry 0, and anything a row adds starts at entry 4, the numbers the cures use.
        return std::vector<Shape>{{'L', {{0, 0}, {4 * s, 0}}},
                                  {'L', {{4 * s, 0}, {4 * s, -s}}},
                                  {'L', {{4 * s, -s}, {0, -s}}},
                                  {'L', {{0, -s}, {0, 0}}}};
    };
    auto with = [](std::vector<Shape> shapes, std::initializer_list<Shape> more) {
        shapes.insert(shapes.end(), more);
        return shapes;
    };
    const Row rows[] = {
        {"a circle resting on the rectangle's top",
         [&](double s, double gap) { return with(box(s), {{'C', {{2 * s, 0.5 * s + gap}}, 0.5 * s}}); },
         "Crossing objects found.", "",
         [&](const Drawn &d) {
             return capital(d.names[4]) + " is touched by " + d.names[0] +
                    ": split the circle into arcs at the touching point, and split " + d.names[0] + " there.";
         }},
        {"two circles side by side, touching on the first one's sampling vertex",
         [](double s, double gap) {
             // The radii add up to 0.75 s and the centres are that far apart plus the gap.
             return std::vector<Shape>{{'C', {{0, 0}}, 0.5 * s}, {'C', {{0.75 * s + gap, 0}}, 0.25 * s}};
         },
         "Crossing objects found.", "",
         [&](const Drawn &d) {
             const auto [low, high] = d.Low(0, 1);
             return capital(low) + " is touched by " + high + ": split the circles into arcs at the touching point.";
         }},
        {"a circle inside a circle, touching it",
         [](double s, double gap) {
             // The inner circle reaches to 0.6 s - gap + 0.4 s = s - gap, so the gap is measured
             // inwards from the outer circle.
             return std::vector<Shape>{{'C', {{0, 0}}, s}, {'C', {{0.6 * s - gap, 0}}, 0.4 * s}};
         },
         "Crossing objects found.", "",
         [&](const Drawn &d) {
             const auto [low, high] = d.Low(0, 1);
             return capital(low) + " is touched by " + high + ": split the circles into arcs at the touching point.";
         }},
        {"a line from the split bottom ending on the middle of the top",
         [&](double s, double gap) {
             // The bottom is split at 1.5 s so that the added line starts on a shared point. Its
             // other end stops the gap short of the top: within the zero that is a touch, and
             // beyond it the line simply ends loose, hence the second message.
             return std::vector<Shape>{{'L', {{0, 0}, {4 * s, 0}}},
                                       {'L', {{4 * s, 0}, {4 * s, -2 * s}}},
                                       {'L', {{4 * s, -2 * s}, {1.5 * s, -2 * s}}},
                                       {'L', {{1.5 * s, -2 * s}, {0, -2 * s}}},
                                       {'L', {{0, -2 * s}, {0, 0}}},
                                       {'L', {{1.5 * s, -2 * s}, {1.5 * s, -gap}}}};
         },
         "Crossing objects found.", "Objects out of contours found.",
         [](const Drawn &d) { return "Split " + d.names[0] + " where " + d.names[5] + " ends on it."; }},
        {"a closed polyline's corner on the rectangle's top",
         [&](double s, double gap) {
             return with(box(s), {{'P', {{s, s}, {2 * s, gap}, {3 * s, 1.5 * s}, {s, s}}}});
         },
         "Crossing objects found.", "",
         [](const Drawn &d) {
             const auto [low, high] = d.Low(0, 4);
             return "Split " + low + " and " + high + " where they meet.";
         }},
        {"an arc's middle on the rectangle's top",
         [&](double s, double gap) {
             // With no gap this is the lower half circle of radius s around (2 s, s), closed by a
             // line between its ends, so that nothing in the drawing ends loose.
             return with(box(s), {{'A', {{s, s}, {2 * s, gap}, {3 * s, s}}}, {'L', {{3 * s, s}, {s, s}}}});
         },
         "Crossing objects found.", "",
         [](const Drawn &d) {
             const auto [low, high] = d.Low(0, 4);
             return "Split " + low + " and " + high + " where they meet.";
         }},
        // Shapes that meet only at shared ends, tangent there, pass at every angle.
        {"a rounded corner: lines tangent to an arc at its ends",
         [](double s, double) {
             // The arc of radius s around (3 s, s). Its middle is at 45 degrees, s times 0.7071 to
             // the right of the centre and 0.2929 s above y = 0. Close to the shared ends the line
             // and the arc are nearer than the zero for a stretch, which must not count as a
             // touch.
             const double c = 1 - std::sqrt(0.5);
             return std::vector<Shape>{{'L', {{0, 0}, {3 * s, 0}}},
                                       {'A', {{3 * s, 0}, {3 * s + s * std::sqrt(0.5), c * s}, {4 * s, s}}},
                                       {'L', {{4 * s, s}, {4 * s, 3 * s}}},
                                       {'L', {{4 * s, 3 * s}, {0, 3 * s}}},
                                       {'L', {{0, 3 * s}, {0, 0}}}};
         },
         "", "", nullptr},
        {"the circle on the top split into arcs, the top split there",
         [](double s, double) {
             return std::vector<Shape>{{'L', {{0, 0}, {2 * s, 0}}},
                                       {'L', {{2 * s, 0}, {4 * s, 0}}},
                                       {'L', {{4 * s, 0}, {4 * s, -s}}},
                                       {'L', {{4 * s, -s}, {0, -s}}},
                                       {'L', {{0, -s}, {0, 0}}},
                                       {'A', {{2 * s, 0}, {1.5 * s, 0.5 * s}, {2 * s, s}}},
                                       {'A', {{2 * s, s}, {2.5 * s, 0.5 * s}, {2 * s, 0}}}};
         },
         "", "", nullptr},
    };
    const double zero = doc->GeomZero;
    // Exactly touching, within the zero at half of it, and beyond it at twice its size. Only the
    // last one must be taken as apart.
    const double gaps[] = {0, 0.5 * zero, 2 * zero};
    // A sampling step of a circle is 360/35 degrees: quarter steps put a touching point
    // on a vertex and between two.
    const double step = 360.0 / 35;
    const double angles[] = {0, 0.25 * step, 0.5 * step, 0.75 * step, 30, 45, 90, 135, 180, 217, 270, 333.3};
    const double sizes[] = {0.2, 1, 2, 100};
    // Eight rows, three gaps, four sizes, twelve angles and two drawing orders make 2304
    // documents.
    for (const Row &row : rows)
        for (double gap : gaps)
            for (double s : sizes)
                for (double angle : angles)
                    for (bool reversed : {false, true}) {
                        std::ostringstream trace;
                        trace << row.name << ", gap " << gap << ", size " << s << ", angle " << angle
                              << (reversed ? ", drawn backwards" : "");
                        SCOPED_TRACE(trace.str());
                        auto d = MakeDoc();
                        d->AxisSym = false;
                        const double a = angle * 3.14159265358979323846 / 180;
                        // Keyed by the coordinates before turning. A corner that two shapes share
                        // is turned and rounded only once and stays one point at every angle.
                        std::map<XY, int> points;
                        auto point = [&](XY p) {
                            auto it = points.find(p);
                            if (it != points.end()) return it->second;
                            const double x = p.first * std::cos(a) - p.second * std::sin(a);
                            const double y = p.first * std::sin(a) + p.second * std::cos(a);
                            return points[p] = Point(*d, float(x), float(y));
                        };
                        std::vector<Shape> shapes = row.shapes(s, gap);
                        Drawn drawn;
                        drawn.names.resize(shapes.size());
                        drawn.ids.resize(shapes.size());
                        std::vector<std::size_t> order(shapes.size());
                        // Drawn backwards, the last shape comes first, and the points of each
                        // shape are reversed as well. Names and ids are still stored at the
                        // shape's place in the table, so a row's cure fits both orders.
                        for (std::size_t k = 0; k < order.size(); ++k) order[k] = reversed ? order.size() - 1 - k : k;
                        for (std::size_t k : order) {
                            Shape shape = shapes[k];
                            if (reversed) std::reverse(shape.at.begin(), shape.at.end());
                            QString error, kind;
                            if (shape.kind == 'L') {
                                Line(*d, point(shape.at[0]), point(shape.at[1]));
                                drawn.ids[k] = d->Lines[d->LineCount].Id;
                                kind = QStringLiteral("line");
                            } else if (shape.kind == 'P') {
                                d->SplineKindMode = 2;
                                d->NewSpline(error);
                                d->SplineKindMode = 0;
                                for (const XY &p : shape.at) d->AppendPointToSpline(d->CurrentSpline, point(p));
                                drawn.ids[k] = d->Splines[d->SplineCount].Id;
                                kind = QStringLiteral("polyline");
                            } else if (shape.kind == 'A') {
                                d->AddArcByPoints(point(shape.at[0]), point(shape.at[1]), point(shape.at[2]), error);
                                drawn.ids[k] = d->Arcs[d->ArcCount].Id;
                                kind = QStringLiteral("arc");
                            } else {
                                const double x = shape.at[0].first * std::cos(a) - shape.at[0].second * std::sin(a);
                                const double y = shape.at[0].first * std::sin(a) + shape.at[0].second * std::cos(a);
                                d->AddCircle(error, float(x), float(y), float(shape.r));
                                drawn.ids[k] = d->Arcs[d->ArcCount].Id;
                                kind = QStringLiteral("circle");
                            }
                            ASSERT_EQ(error, QString());
                            drawn.names[k] = kind + QStringLiteral(" Id=") + QString::number(drawn.ids[k]);
                        }
                        const bool touching = gap < zero;
                        const QString message = Validate(*d), marked = d->FaultyObjectsText();
                        EXPECT_EQ(message, QString::fromLatin1(touching ? row.touching : row.beyond));
                        if (touching && row.cure) {
                            // The first line of the text lists the marked objects, which depends
                            // on the drawing order; the cure follows after the first line break.
                            EXPECT_EQ(marked.section(QLatin1Char('\n'), 1), row.cure(drawn)) << marked.toStdString();
                        } else if (message.isEmpty()) {
                            EXPECT_EQ(marked, QString());
                        }
                        // Leaves at the first failing drawing, since one broken rule would
                        // otherwise be reported for hundreds of them.
                        if (::testing::Test::HasFailure()) return;
                    }
}

// Two straight edges from one end to the other lie on each other though no end of
// one lies on the other's middle: a line and a polyline of one segment, or two such
// polylines, under an arc that closes them.
TEST_F(DwKont, StraightEdgesSharingBothEndsAreRefused) {
    enum Kind { AsLine, AsPolyline };
    const std::pair<Kind, Kind> pairs[] = {{AsLine, AsPolyline}, {AsPolyline, AsLine}, {AsPolyline, AsPolyline}};
    for (const auto &[first, second] : pairs)
        for (double angle : {0.0, 30.0, 90.0, 200.0})
            for (double size : {1.0, 100.0}) {
                SCOPED_TRACE(std::to_string(int(first)) + std::to_string(int(second)) + " at " + std::to_string(angle) +
                             ", size " + std::to_string(size));
                auto d = MakeDoc();
                d->AxisSym = false;
                const double a = angle * 3.14159265358979323846 / 180;
                auto at = [&](double x, double y) {
                    return Point(*d, float(size * (x * std::cos(a) - y * std::sin(a))),
                                 float(size * (x * std::sin(a) + y * std::cos(a))));
                };
                // The two straight edges join (0, 0) and (2, 0), and the arc over them through (1,
                // 1) is a half circle that closes a contour. So no edge ends loose, and the
                // overlap is the only fault.
                const int p = at(0, 0), q = at(2, 0), top = at(1, 1);
                QString error;
                std::int32_t ids[2] = {};
                int k = 0;
                for (Kind kind : {first, second}) {
                    if (kind == AsLine) {
                        // As the second of a pair the line runs from q to p, against the polyline,
                        // so the overlap must be found whatever the directions.
                        Line(*d, k ? q : p, k ? p : q);
                        ids[k++] = d->Lines[d->LineCount].Id;
                        continue;
                    }
                    d->SplineKindMode = 2;
                    d->NewSpline(error);
                    d->SplineKindMode = 0;
                    d->AppendPointToSpline(d->CurrentSpline, p);
                    d->AppendPointToSpline(d->CurrentSpline, q);
                    ids[k++] = d->Splines[d->SplineCount].Id;
                }
                d->AddArcByPoints(p, top, q, error);
                ASSERT_EQ(error, QString());
                EXPECT_EQ(Validate(*d), QStringLiteral("Crossing objects found."));
                const QString marked = d->FaultyObjectsText();
                for (std::int32_t id : ids)
                    EXPECT_TRUE(marked.contains(QStringLiteral("Id=") + QString::number(std::abs(id)) + QLatin1Char(',')) ||
                                marked.contains(QStringLiteral("Id=") + QString::number(std::abs(id)) + QLatin1Char('.')))
                        << marked.toStdString();
            }
}

// Far from the origin an arc's sampling ends beside its end points, further than
// GeomZero: a circle split into two arcs on a split line, and a rounded corner, still
// meet only at their points and pass. Their 20 m are too large for a zero of 1 um
// in stored floats, which Check says; with a zero of 10 um they pass.
TEST_F(DwKont, ArcsFarFromTheOriginMeetAtTheirPoints) {
    // The farthest point is 4 * 5000 = 20000 units from the origin. Floats step there by about
    // 0.002 along an axis.
    const double s = 5000, h = std::sqrt(0.5);
    for (double angle : {0.0, 45.0, 135.0, 217.0})
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(angle) + (reversed ? ", drawn backwards" : ""));
            auto d = MakeDoc();
            d->AxisSym = false;
            // A quarter of this zero is 0.0025, just above the step of 0.002 at 20000, so the
            // drawing can still be judged. A quarter of 0.001 is 0.00025, which the step exceeds.
            d->GeomZero = 0.01f;
            const double a = angle * 3.14159265358979323846 / 180;
            auto at = [&](double x, double y) {
                return Point(*d, float(s * (x * std::cos(a) - y * std::sin(a))),
                             float(s * (x * std::sin(a) + y * std::cos(a))));
            };
            // A block under y = 0, its top split at (2, 0) under a split circle, its right
            // bottom corner rounded (the bottom tangent to the arc).
            const int p0 = at(0, 0), p2 = at(2, 0), p4 = at(4, 0), b3 = at(3, -1), b0 = at(0, -1);
            // The middles of the arcs: the split circle has radius 0.5 around (2, 0.5), and the
            // rounded corner radius 1 around (3, 0), with its middle at 45 degrees.
            const int top = at(2, 1), left = at(1.5, 0.5), right = at(2.5, 0.5), round = at(3 + h, -h);
            QString error;
            // All arcs and lines are given by point number, so they share their end points
            // exactly. Held as a list of steps, the same drawing can be made in either order.
            std::vector<std::function<void()>> draw = {
                [&] { Line(*d, p0, p2); },
                [&] { Line(*d, p2, p4); },
                [&] { d->AddArcByPoints(p4, round, b3, error); },
                [&] { Line(*d, b3, b0); },
                [&] { Line(*d, b0, p0); },
                [&] { d->AddArcByPoints(p2, left, top, error); },
                [&] { d->AddArcByPoints(top, right, p2, error); },
            };
            if (reversed) std::reverse(draw.begin(), draw.end());
            for (const auto &step : draw) step();
            ASSERT_EQ(error, QString());
            EXPECT_EQ(Validate(*d), QString()) << d->FaultyObjectsText().toStdString();
            // Nothing in the drawing has changed but the zero, so the new message is about the
            // distance alone.
            d->GeomZero = 0.001f;
            EXPECT_EQ(Validate(*d), QStringLiteral("Objects too far from the origin for the drawing's zero found."));
        }
}

TEST_F(DwKont, EveryFrameIsCheckedAgainstItsOwnContours) {
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 10, 0), Point(*doc, 10, 10), Point(*doc, 0, 10)});
    // New objects go to the current frame, so this second square belongs to frame 2 and must get a
    // contour of its own there.
    doc->CurrentFrame = 2;
    Chain(*doc, {Point(*doc, 20, 0), Point(*doc, 30, 0), Point(*doc, 30, 10), Point(*doc, 20, 10)});
    doc->CurrentFrame = 1;
    int frame = -1;
    EXPECT_EQ(Validate(*doc, &frame), QString());
    EXPECT_EQ(frame, 0);
    ASSERT_EQ(doc->ContourCount, 2);
    // One contour in each frame, whichever is listed first: 1 + 2 = 3.
    EXPECT_EQ(doc->Contours[1].Frame + doc->Contours[2].Frame, 3);
    EXPECT_EQ(doc->CurrentFrame, 1);

    // A fault in frame 2 is reported with its frame.
    doc->CurrentFrame = 2;
    // The last point made is the corner (20, 10) of the square in frame 2. The line from it ends
    // loose at (35, 15).
    const int corner = doc->PointCount;
    LineId(*doc, corner, Point(*doc, 35, 15));
    doc->CurrentFrame = 1;
    EXPECT_EQ(Validate(*doc, &frame), QStringLiteral("Objects out of contours found."));
    EXPECT_EQ(frame, 2);
}

TEST_F(DwKont, OtherFramesShownDimmedDoNotJoinTheSearch) {
    // A closed polyline in frame 1, a rectangle in frame 2, other frames shown.
    QString e;
    doc->SplineKindMode = 2;
    doc->NewSpline(e);
    const int first = Point(*doc, 0, 0);
    // The first point is appended again at the end, which closes the triangle.
    for (int p : {first, Point(*doc, 5, 0), Point(*doc, 5, -5), first}) doc->AppendPointToCurrent(p);
    doc->SetSplineKind(doc->SplineCount, true);
    doc->CurrentFrame = 2;
    Chain(*doc, {Point(*doc, 20, 0), Point(*doc, 30, 0), Point(*doc, 30, -10), Point(*doc, 20, -10)});
    doc->CurrentFrame = 1;
    // The setting makes the objects of frame 2 visible while frame 1 is current. The search must
    // go by the frame alone, find one contour in each, and leave the setting as the user had it.
    doc->ShowOtherFrames = true;
    EXPECT_EQ(Validate(*doc), QString());
    EXPECT_EQ(doc->ContourCount, 2);
    EXPECT_TRUE(doc->ShowOtherFrames);
}

TEST_F(DwKont, SharedEdgesListAtMostNineIds) {
    auto d = MakeDoc();
    d->ContourCount = 3;
    // Three blocks made by hand that all claim the same ten edges, one of them walking them
    // backwards. An edge has two sides and can border two blocks at most, so with three blocks
    // each of the ten is a fault, and the list stops after nine.
    for (int i = 1; i <= 3; ++i) {
        d->InitContour(i);
        d->Contours[i].Frame = 1;
        for (int id = 1; id <= 10; ++id) d->Contours[i].Objects.push_back({(i == 2 ? -1 : 1) * id, 0, {}, {}});
    }
    EXPECT_EQ(d->CheckSharedEdges(), QStringLiteral("Invalid geometry : see objects\nId=1,2,3,4,5,6,7,8,9"));
    d->ContourCount = 2;
    EXPECT_EQ(d->CheckSharedEdges(), QString());
    // An outline is no block and does not count.
    d->ContourCount = 3;
    d->Contours[3].NotABlock = true;
    EXPECT_EQ(d->CheckSharedEdges(), QString());
}

TEST_F(DwKont, TextExportListsContoursOuterFirst) {
    const Split s = SplitSquare(*doc);
    ASSERT_EQ(Validate(*doc), QString());
    const QString path = Path(QStringLiteral("export.txt"));
    ASSERT_EQ(doc->ExportToTextFile(path, 1), QString());
    const QByteArray text = ReadAll(path);
    const int outline = ContourOf(*doc, s.outline);
    // A line starts with the contour's id, its parent's id and the number of its edges: the
    // outline has no parent and six edges, each half has the outline as parent and four edges.
    const QByteArray head = "* Konturs (Id, IdParent, NObjects, ID_Object1,ID_Object2,...)\r\n" +
                            QByteArray::number(doc->Contours[outline].Id) + " 0 6 ";
    EXPECT_TRUE(text.contains("* Number of Konturs\r\n3\r\n"));
    EXPECT_TRUE(text.contains(head)) << text.toStdString();
    EXPECT_TRUE(text.contains(" " + QByteArray::number(doc->Contours[outline].Id) + " 4 "));
}

}  // namespace

// ---------------------------------------------------------------------------
// Grids and the solver sections

#include "geometry/model/tests/LampFixture.h"

#include <cmath>

namespace {

class DwKontGrids : public LampTest {
  public:
    // Runs one section writer alone. The writers put their text into the document's output file,
    // so it has to be opened before and closed before the bytes are read back.
    QByteArray Sections(DwgComplete &d, void (DwgComplete::*writer)()) {
        const QString path = Path(QStringLiteral("sections.txt"));
        EXPECT_TRUE(d.OutputTextFile.Rewrite(path));
        (d.*writer)();
        EXPECT_TRUE(d.OutputTextFile.Close());
        return ReadAll(path);
    }
    static QString Exchange(const QString &name) { return QDir(DwgKontur::MeshExchangeFolder()).filePath(name); }
};

TEST_F(DwKontGrids, AStructuredBlockWritesTheGrid) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    QString message;
    doc->GenerateGrids(0, message);
    EXPECT_EQ(message, QString());
    const KonturRecType &low = doc->Contours[lamp.lower];
    EXPECT_EQ(low.GridKind, 1);
    EXPECT_TRUE(low.GridValid);
    EXPECT_TRUE(doc->BlockHasGrid(lamp.lower));
    // The lower block has four sides with matching counts and gets its grid without the generator,
    // so only the upper one causes a run.
    EXPECT_EQ(editor.meshRuns, 1);  // the upper block only
    ExpectGolden(Sections(*doc, &DwgComplete::WriteGridsSection), QStringLiteral("lamp_grids.txt"));
    const QByteArray grids = Sections(*doc, &DwgComplete::WriteGridsSection);
    // P = 3, Q = 2: the two cells and the stretches of the four edges.
    EXPECT_TRUE(grids.contains("points=6\r\ncells=2\r\ntype=rectangle\r\n"));
    // A cell has four nodes and then what lies across its four sides: a positive number is a cell,
    // a negative one an edge of the block. Cell 1, nodes 1 2 5 4, has edge 1, cell 2, edge 3 and
    // edge 4 around it. Then, for four edges, the number of cells along each and their numbers:
    // cells 1 and 2 on edge 1, cell 2 on edge 2, 2 and 1 on edge 3, and 1 on edge 4.
    EXPECT_TRUE(grids.contains("%\r\n1 2 5 4 -1 2 -3 -4 2 3 6 5 -1 -2 -3 1 \r\n%\r\n4\r\n2\r\n 1 2\r\n1\r\n 2\r\n2\r\n"
                               " 2 1\r\n1\r\n 1\r\n0\r\n"));
}

TEST_F(DwKontGrids, AStaleGridLeavesGridsButNotBlocks) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    QString message;
    doc->GenerateGrids(0, message);
    ASSERT_EQ(message, QString());
    const QByteArray gr = "%GRID" + QByteArray::number(lamp.lower) + "\r\n";
    ASSERT_TRUE(Sections(*doc, &DwgComplete::WriteGridsSection).contains(gr));
    // A changed interval count makes the stored checksum differ from the block's present one,
    // which is how a grid is known to be out of date. The blocks section still names the grid, as
    // it describes the block and not the state of its grid.
    doc->Contours[lamp.lower].Objects[1].GridFwd.Intervals = 3;
    EXPECT_FALSE(Sections(*doc, &DwgComplete::WriteGridsSection).contains(gr));
    const QByteArray blocks = Sections(*doc, &DwgComplete::WriteBlocksSection);
    EXPECT_TRUE(blocks.contains("#BLOCK_" + QByteArray::number(lamp.lower) + "\r\n"));
    EXPECT_TRUE(blocks.contains("#GRID #GR" + QByteArray::number(lamp.lower) + "\r\n"));
}

TEST_F(DwKontGrids, BlocksSectionLinesAndTags) {
    const LampBlocks lamp = BuildLamp(*doc);
    // An empty description, for which each of the three tags is written as a dash.
    doc->Contours[lamp.upper].Description.clear();
    // A name read from bytes that are not UTF-8 ("R" 0xF6 "yalBlue") is written back as those bytes.
    doc->Contours[lamp.lower].Description.replace(QStringLiteral("Copper"), QStringLiteral("R\xDCF6yalBlue"));
    const QByteArray text = Sections(*doc, &DwgComplete::WriteBlocksSection);
    QByteArray lines = "#LINES ";
    // Edges are written with their sign, as the contour walks them. Two blanks follow the keyword:
    // one from the start of the text and one in front of the first number.
    for (const KonturObjectRecType &e : doc->Contours[lamp.lower].Objects) lines += " " + QByteArray::number(e.EdgeId);
    const QByteArray lower = "#BLOCK_" + QByteArray::number(lamp.lower) + "\r\n" + lines +
                             "\r\n#WHAT R\xF6yalBlue\r\n#NAME Base\r\n#FEATURES -\r\n#GRID #GR" +
                             QByteArray::number(lamp.lower) + "\r\n";
    EXPECT_TRUE(text.contains(lower)) << text.toStdString();
    EXPECT_TRUE(text.contains("#WHAT -\r\n#NAME -\r\n#FEATURES -\r\n"));
    // The divided outline is no block and has no number in the section.
    EXPECT_FALSE(text.contains("#BLOCK_" + QByteArray::number(lamp.outline) + "\r\n"));
    EXPECT_TRUE(text.startsWith("%BLOCKS\r\n"));
    EXPECT_TRUE(text.endsWith("%END\r\n"));

    auto empty = MakeDoc();
    EXPECT_EQ(Sections(*empty, &DwgComplete::WriteGridsSection), QByteArray("%GRIDS\r\n%END\r\n"));
    EXPECT_EQ(Sections(*empty, &DwgComplete::WriteBlocksSection), QByteArray("%BLOCKS\r\n%END\r\n"));
}

TEST_F(DwKontGrids, ATriangleBlockIsMeshedThroughTheExchangeFiles) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    bool ok = false;
    doc->GenerateBlockGrid(false, lamp.upper, ok);
    EXPECT_TRUE(ok);
    const KonturRecType &up = doc->Contours[lamp.upper];
    EXPECT_EQ(up.GridKind, 2);
    EXPECT_TRUE(up.GridValid);
    ASSERT_EQ(up.Grid.Nodes.size(), 4u);
    // The file's y is upwards; the model keeps it negated.
    EXPECT_EQ(up.Grid.Nodes[2].X, 2.0);
    EXPECT_EQ(up.Grid.Nodes[2].Y, -2.0);
    ASSERT_EQ(up.Grid.Cells.size(), 2u);
    EXPECT_EQ(up.Grid.Cells[1].Node3, 4);
    // A cell's neighbours are stored by the opposite node: the first lies across the side between
    // nodes 2 and 3. Cell 2 has nodes 1 3 4, so this is the side 3-4, on edge 3 of the block.
    EXPECT_EQ(up.Grid.Cells[1].Nbr1, -3);
    // The same layout as for a structured grid: four edges, then for each the number of its cells
    // and the cells. Edges 1 and 4 border cell 1, and edges 2 and 3 border cell 2.
    EXPECT_EQ(up.Grid.BoundaryText, QStringLiteral("4\n1\n1 \n1\n2 \n1\n2 \n1\n1 \n0"));
    // One input line per interval: the block's four edges, numbered 1 to 4.
    const QList<QByteArray> lines = meshInput.split('\n');
    // Four segments and the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 5);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(lines[k].endsWith(" 0 1 " + QByteArray::number(k + 1) + " 1\r"));
    EXPECT_FALSE(QFile::exists(Exchange(QStringLiteral("Grid_In.$$$"))));
    EXPECT_FALSE(QFile::exists(Exchange(QStringLiteral("Grid_Out.$$$"))));
    // The triangle body: neighbours across the sides 1-2, 2-3 and 3-1.
    const QByteArray grids = Sections(*doc, &DwgComplete::WriteGridsSection);
    // Only a grid whose checksum matches its block is written, so the checksum is brought up to
    // date by hand before the section is written again.
    doc->Contours[lamp.upper].Checksum = doc->GridChecksum(lamp.upper);
    const QByteArray again = Sections(*doc, &DwgComplete::WriteGridsSection);
    // The section lists neighbours by side, in the order 1-2, 2-3, 3-1, and not by opposite node.
    // Cell 1 with nodes 1 2 3 has edge 1, edge 4 and cell 2. The y values are turned back upwards.
    EXPECT_TRUE(again.contains("type=triangle\r\n0.000000 1.000000 2.000000 1.000000 2.000000 2.000000 "
                               "0.000000 2.000000 \r\n%\r\n1 2 3 -1 -4 2 1 3 4 1 -3 -2 \r\n%\r\n"
                               "4\r\n1\r\n1 \r\n1\r\n2 \r\n1\r\n2 \r\n1\r\n1 \r\n0\r\n"))
        << again.toStdString();
    (void)grids;
}

TEST_F(DwKontGrids, AFailedMeshKeepsTheInputAndCountsTheBlock) {
    UseFakeMesher(QByteArray());
    qunsetenv("FAKE_MESHER_OUTPUT");
    const LampBlocks lamp = BuildLamp(*doc);
    QString message;
    doc->GenerateGrids(0, message);
    // Named as Check and the solver name it, by the id of the blocks section.
    const QString failed = QStringLiteral("1 block grid creation failed.\n\"No Name\" (ID=") +
                           QString::number(lamp.upper) + QStringLiteral("): the grid generator gave no grid it could use.");
    EXPECT_EQ(message, failed);
    // One failed block does not hold back the other: the lower grid was made in the same call and
    // stays valid.
    EXPECT_FALSE(doc->Contours[lamp.upper].GridValid);
    EXPECT_TRUE(doc->Contours[lamp.lower].GridValid);
    // The input is kept after a failure, so that it can be looked at or run again, while a
    // successful run removes both files. The test removes it itself, so that the next case starts
    // without it.
    EXPECT_TRUE(QFile::exists(Exchange(QStringLiteral("Grid_In.$$$"))));
    EXPECT_FALSE(QFile::exists(Exchange(QStringLiteral("Grid_Out.$$$"))));
    EXPECT_FALSE(editor.waitPanel);
    EXPECT_EQ(editor.waitPanelText, QStringLiteral("Creating grids..."));
    QFile::remove(Exchange(QStringLiteral("Grid_In.$$$")));

    // A malformed mesh file is no grid either.
    UseFakeMesher("4\n0 1\n2 1\n");
    // The checksum no longer fits, so the block counts as needing a grid and is tried again. The
    // answer announces four nodes and gives only two.
    doc->Contours[lamp.upper].Checksum = 0;
    doc->GenerateGrids(0, message);
    EXPECT_EQ(message, failed);
    EXPECT_TRUE(doc->Contours[lamp.upper].Grid.Nodes.empty());
    QFile::remove(Exchange(QStringLiteral("Grid_In.$$$")));
}

// The Dice page's die: an 886 um square (model y down) drawn as one closed
// polyline or as four lines, made a block with the LED type and the feature LED,
// every edge with the same intervals; the block's number.
int DrawDie(DwgComplete &d, bool polyline, int intervals) {
    const float side = 886;
    // The y values run to -886, as the model's y grows downwards; in the generator's input the
    // same corners have positive y.
    const int corners[4] = {DocTest::Point(d, 0, 0), DocTest::Point(d, side, 0), DocTest::Point(d, side, -side),
                            DocTest::Point(d, 0, -side)};
    QString error;
    if (polyline) {
        d.SplineKindMode = 2;
        d.NewSpline(error);
        d.SplineKindMode = 0;
        // Five steps over four corners: the first is appended again to close the outline.
        for (int k = 0; k <= 4; ++k) d.AppendPointToSpline(d.CurrentSpline, corners[k % 4]);
    } else {
        for (int k = 0; k < 4; ++k) DocTest::Line(d, corners[k], corners[(k + 1) % 4]);
    }
    QString message, gridMessage;
    int frame = 0;
    d.GeometryChanged = true;
    d.ValidateGeometry(false, message, gridMessage, frame);
    EXPECT_EQ(message, QString());
    for (int c = 1; c <= d.ContourCount; ++c) {
        if (d.Contours[c].NotABlock) continue;
        // A polyline is one edge, so its count covers the whole outline; drawn in lines, each side
        // gets the count. Callers that want the same nodes pass four times as many for the
        // polyline.
        for (KonturObjectRecType &e : d.Contours[c].Objects) e.GridFwd.Intervals = std::uint16_t(intervals);
        d.Contours[c].Description = QStringLiteral("$M=Blue450;$N=Die 1;$P=slvLED;");
        // No structured grid is allowed, so the die goes to the generator even though its four
        // sides would suit one.
        d.SetBlockGridOptions(c, false, true, QStringLiteral("1.25"));
        return c;
    }
    ADD_FAILURE() << "no block";
    return 0;
}

// The boundary the mesh generator is given: its segments, each as its two ends
// (in either direction: a contour may run either way round).
std::multiset<std::pair<QByteArray, QByteArray>> MeshInputSegments(const QByteArray &input) {
    std::multiset<std::pair<QByteArray, QByteArray>> segments;
    for (const QByteArray &line : input.split('\n')) {
        const QList<QByteArray> t = line.trimmed().split(' ');
        // A segment line has eight fields, the first four being the two ends; anything else is
        // skipped. The smaller end goes first, so direction does not matter. The pair from minmax
        // refers to temporary strings, so it has to be inserted within the same statement.
        if (t.size() == 8) segments.insert(std::minmax(t[0] + ' ' + t[1], t[2] + ' ' + t[3]));
    }
    return segments;
}

// A closed polyline outline is meshed as the same outline drawn in lines: its
// corners are nodes whatever the count, so no interval cuts a corner off.
TEST_F(DwKontGrids, AClosedPolylineBlockIsMeshedAsTheSameOutlineInLines) {
    UseFakeMesher(UpperBlockMesh());
    // One interval around the whole outline would give a single segment, but the four corners are
    // kept as nodes and so it gives four, as lines of one interval do. Eight intervals put a node
    // on each corner and one in the middle of each side, like two on each line.
    const struct {
        int polylineIntervals, lineIntervals;
    } cases[] = {{1, 1}, {4, 1}, {8, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.polylineIntervals);
        auto lines = MakeDoc();
        const int lineBlock = DrawDie(*lines, false, c.lineIntervals);
        bool ok = false;
        lines->GenerateBlockGrid(false, lineBlock, ok);
        // Taken before the next run, which overwrites the recorded input.
        const auto fromLines = MeshInputSegments(meshInput);
        auto polyline = MakeDoc();
        const int polylineBlock = DrawDie(*polyline, true, c.polylineIntervals);
        polyline->GenerateBlockGrid(false, polylineBlock, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(MeshInputSegments(meshInput), fromLines) << meshInput.toStdString();
        EXPECT_EQ(fromLines.size(), std::size_t(4 * c.lineIntervals));
    }
    // A count that does not fall on the corners keeps them and adds its own nodes.
    auto polyline = MakeDoc();
    // The outline is 3544 long, so three intervals put nodes at 0, 1181.3 and 2362.7. None of the
    // corners at 886, 1772 and 2658 is among them; they are added, which makes six nodes and six
    // segments.
    const int block = DrawDie(*polyline, true, 3);
    bool ok = false;
    polyline->GenerateBlockGrid(false, block, ok);
    const auto segments = MeshInputSegments(meshInput);
    EXPECT_EQ(segments.size(), 6u);
    std::multiset<QByteArray> ends;
    // In a closed boundary each node is the end of exactly two segments. A corner cut off would
    // not appear at all, and one given twice would appear more often.
    for (const auto &[from, to] : segments) ends.insert({from, to});
    for (const char *corner : {"0.000000 0.000000", "886.000000 0.000000", "886.000000 886.000000", "0.000000 886.000000"})
        EXPECT_EQ(ends.count(corner), 2u) << corner;
}

// Where a block gets no mesh, the message names the block and says why.
TEST_F(DwKontGrids, AFailedMeshNamesTheBlockAndWhy) {
    // The runs column tells a block refused before the generator was started, with 0, from one the
    // generator failed on.
    const struct {
        const char *name;
        bool polyline;
        int intervals;
        const char *log;  // the generator's error log, nullptr: none
        const char *why;
        int runs;
    } cases[] = {
        {"the generator's own words", false, 1, "\nBoundary recovery failed:\n segment 3 crosses segment 1.\n",
         "the grid generator says: Boundary recovery failed: segment 3 crosses segment 1.", 1},
        {"no log", false, 1, nullptr, "the grid generator gave no grid it could use.", 1},
        // A check inside the generator is no reason the user can act on.
        {"the generator's internal check", false, 1, "\nassertion failed\nc != 0\nfile: block_rb.cpp, line: 187\n",
         "the grid generator could not mesh its boundary. See that the block's outline and holes meet themselves and "
         "each other only at shared corners, then give its edges other intervals or the block another grid "
         "coefficient.",
         1},
        {"a closed spline of two intervals", true, 2, nullptr,
         "its boundary gives only 2 segments; a region needs at least 3: give its edges more intervals.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseFakeMesher(QByteArray());
        qunsetenv("FAKE_MESHER_OUTPUT");
        if (c.log) qputenv("FAKE_MESHER_LOG", c.log);
        auto d = MakeDoc();
        const int die = DrawDie(*d, c.polyline, c.intervals);
        // As a smooth spline the outline has no corners to keep, so two intervals remain two
        // segments, and that is too few to enclose a region.
        if (c.polyline) d->SetSplineKind(d->SplineCount, false);
        editor.meshRuns = 0;
        QString message;
        d->GenerateGrids(0, message);
        qunsetenv("FAKE_MESHER_LOG");
        EXPECT_EQ(message, QStringLiteral("1 block grid creation failed.\n\"Die 1\" (ID=") + QString::number(die) +
                               QStringLiteral("): ") + QString::fromUtf8(c.why));
        EXPECT_EQ(editor.meshRuns, c.runs);
        EXPECT_FALSE(d->Contours[die].GridValid);
        QFile::remove(Exchange(QStringLiteral("Grid_In.$$$")));
    }
}

#ifdef GEOMETRY_HAVE_TRIMORAW
// The die of a closed polyline meshed by the real program, as four lines are:
// on its four corners (the triangles at the corners split, so that none has two
// sides on the one edge).
TEST_F(DwKontGrids, TheMeshGeneratorMeshesAClosedPolylineDie) {
    SetMeshGeneratorPath(QString());
    for (int intervals : {1, 4, 12}) {
        for (bool polyline : {true, false}) {
            SCOPED_TRACE(std::string(polyline ? "polyline, " : "lines, ") + std::to_string(intervals));
            auto d = MakeDoc();
            // The count for a line is a quarter of the polyline's, but at least 1: the totals 1, 4
            // and 12 become 1, 1 and 3 on each side.
            const int die = DrawDie(*d, polyline, polyline ? intervals : std::max(1, intervals / 4));
            QString message;
            d->GenerateGrids(0, message);
            EXPECT_EQ(message, QString());
            EXPECT_EQ(d->Contours[die].GridKind, 2);
            const UnstrGridType &grid = d->Contours[die].Grid;
            // The nodes are stored as doubles and the corners as floats. They are brought to one
            // type so that a corner can be looked up exactly.
            std::set<std::pair<float, float>> nodes;
            for (const UnstrGridNodeRecType &node : grid.Nodes) nodes.insert({float(node.X), float(node.Y)});
            for (const auto &corner : {std::pair{0.f, 0.f}, {886.f, 0.f}, {886.f, -886.f}, {0.f, -886.f}})
                EXPECT_EQ(nodes.count(corner), 1u);
        }
    }
}
#endif

TEST_F(DwKontGrids, AnEdgeWithoutIntervalsMakesNoGrid) {
    const LampBlocks lamp = BuildLamp(*doc);
    doc->Contours[lamp.upper].Objects[2].GridFwd.Intervals = 0;
    // Set by hand so that the test sees it cleared. A block with an edge that has no intervals is
    // simply not ready for a grid: it is passed over without a message and without a run.
    doc->Contours[lamp.upper].GridValid = true;
    QString message;
    doc->GenerateGrids(0, message);
    EXPECT_EQ(message, QString());
    EXPECT_FALSE(doc->Contours[lamp.upper].GridValid);
    EXPECT_EQ(editor.meshRuns, 0);
    EXPECT_FALSE(doc->AllEdgesHaveIntervals(lamp.upper));
}

TEST_F(DwKontGrids, OppositeSidesAreMatchedByTheSelectedOne) {
    for (bool select : {true, false}) {
        SCOPED_TRACE(select ? "longer side selected" : "nothing selected");
        auto d = MakeDoc();
        d->Scale = 20;
        d->CurrentFrame = 1;
        const LampBlocks lamp = BuildLamp(*d);
        auto &low = d->Contours[lamp.lower].Objects;
        // Sides 0 and 2 are opposite each other, and a structured grid needs the same count on
        // both. The selected side sets the count for the other, 6 for 4. With nothing selected no
        // side is changed, and the block goes to the generator instead.
        low[0].GridFwd.Intervals = 4;
        low[2].GridFwd.Intervals = 6;
        d->UnselectAll(false);
        if (select) d->SelectById('Y', low[2].EdgeId);
        editor.meshRuns = 0;
        QString message;
        d->Contours[lamp.upper].Objects[0].GridFwd.Intervals = 0;  // keep the other block out
        d->GenerateGrids(0, message);
        if (select) {
            EXPECT_EQ(d->Contours[lamp.lower].GridKind, 1);
            EXPECT_EQ(low[0].GridFwd.Intervals, 6);
            EXPECT_EQ(editor.meshRuns, 0);
        } else {
            EXPECT_EQ(low[0].GridFwd.Intervals, 4);
            EXPECT_EQ(editor.meshRuns, 1);
        }
    }
}

TEST_F(DwKontGrids, CoincideEdgesAreFixedLinesOfTheMesherInput) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    auto &up = doc->Contours[lamp.upper].Objects;
    // Three intervals on the shared edge and one on each of the other three sides, which makes six
    // input lines, three of either sort.
    for (KonturObjectRecType &e : up) e.GridFwd.Intervals = std::abs(e.EdgeId) == lamp.shared ? 3 : 1;
    doc->SetCoinside(lamp.shared, true);
    bool ok = false;
    doc->GenerateBlockGrid(false, lamp.upper, ok);
    int fixed = 0, plain = 0;
    for (const QByteArray &line : meshInput.split('\n')) {
        // The last field tells a fixed line, 10, from a plain one, 1. The blank in front and the
        // line end behind keep the two apart.
        if (line.endsWith(" 10\r")) ++fixed;
        if (line.endsWith(" 1\r")) ++plain;
    }
    EXPECT_EQ(fixed, 3);
    EXPECT_EQ(plain, 3);
    // A coincide mark spreads a setting to every occurrence of the edge.
    EdgeGridRecType s{5, 1.2f, 1};
    doc->CopyEdgeSettingToCoinciding(lamp.shared, s);
    EdgeGridRecType got;
    doc->GetEdgeGridParam(lamp.lower, lamp.shared, got);
    EXPECT_EQ(got, s);
}

TEST_F(DwKontGrids, AHolesEdgesFollowTheOuterOnes) {
    UseFakeMesher(UpperBlockMesh());
    std::vector<std::int32_t> square;
    const int p[4] = {Point(*doc, 0, 0), Point(*doc, 10, 0), Point(*doc, 10, -10), Point(*doc, 0, -10)};
    for (int k = 0; k < 4; ++k) square.push_back(AddLine(*doc, p[k], p[(k + 1) % 4]));
    QString error;
    doc->AddCircle(error, 5, -5, 2);
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    const int rect = ContourWith(*doc, {square[0], square[1], square[2], square[3]});
    ASSERT_TRUE(rect);
    // Both directions get the count, because which one is used depends on the way the contour
    // walks the edge.
    for (int c = 1; c <= doc->ContourCount; ++c)
        for (KonturObjectRecType &e : doc->Contours[c].Objects) e.GridFwd.Intervals = e.GridBack.Intervals = 4;
    bool ok = false;
    doc->GenerateBlockGrid(false, rect, ok);
    std::vector<int> numbers;
    for (const QByteArray &line : meshInput.split('\n')) {
        const QList<QByteArray> t = line.trimmed().split(' ');
        if (t.size() == 8) numbers.push_back(t[6].toInt());
    }
    // Four sides of four intervals and then the circle's four: 16 + 4 = 20. The seventh field is
    // the edge's number, so entry 15 is the last of side 4 and the circle goes on with 5.
    ASSERT_EQ(numbers.size(), 20u);
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers[15], 4);
    EXPECT_EQ(numbers.back(), 5);
}

// A point at y = 0 made as +0 (as the import makes it) comes back from the file
// as -0 (the file holds the user's y, the model's negated): the grid read back
// is still current, so it is saved again.
TEST_F(DwKontGrids, AZeroYKeepsTheGridCurrentThroughTheFile) {
    const int a = Point(*doc, 0, 0.0f), b = Point(*doc, 2, 0.0f), c = Point(*doc, 2, -1), d = Point(*doc, 0, -1);
    Line(*doc, a, b);
    Line(*doc, b, c);
    Line(*doc, c, d);
    Line(*doc, d, a);
    // Makes sure that the test starts from plus zero, or the change of sign in the file would not
    // be tested.
    ASSERT_FALSE(std::signbit(doc->Points[a].Y));
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    int block = 0;
    for (int k = 1; k <= doc->ContourCount; ++k)
        if (!doc->Contours[k].NotABlock) block = k;
    ASSERT_NE(block, 0);
    for (KonturObjectRecType &e : doc->Contours[block].Objects) e.GridFwd.Intervals = e.GridBack.Intervals = 2;
    doc->SetBlockGridOptions(block, true, true, QStringLiteral("1.25"));
    doc->GenerateGrids(0, message);
    ASSERT_TRUE(doc->BlockHasGrid(block));
    Save(*doc);
    auto loaded = MakeDoc();
    ASSERT_EQ(Load(*loaded, Path(QStringLiteral("doc.kvr"))), QString());
    // The two zeros compare equal but differ in their bits. The checksum must give the same value
    // for both, or each grid on the axis y = 0 would count as out of date after loading.
    EXPECT_EQ(loaded->GridChecksum(block), loaded->Contours[block].Checksum);
    loaded->OutputTextFile.Rewrite(Path(QStringLiteral("grids.txt")));
    loaded->WriteGridsSection();
    loaded->OutputTextFile.Close();
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("grids.txt"))).contains("%GRID" + QByteArray::number(block)));
}

TEST_F(DwKontGrids, TriangleGridsGoThroughTheSection) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    QString message;
    doc->GenerateGrids(0, message);
    const QByteArray text = Save(*doc);
    EXPECT_TRUE(text.contains("Grid=\r\nUG1=4\r\nUG2="));
    // A cell in the file is its three nodes and then the neighbours by opposite node: for cell 1,
    // edge 4 across the side 2-3, cell 2 across 3-1, and edge 1 across 1-2.
    EXPECT_TRUE(text.contains("U7=1 2 3 -4 2 -1"));
    // The boundary text is stored line by line as strings, ten of them here, including the closing
    // 0.
    EXPECT_TRUE(text.contains("UNSTRGRIDBOUNDS=10 '4' '1' '1 '"));
    auto loaded = MakeDoc();
    ASSERT_EQ(Load(*loaded, Path(QStringLiteral("doc.kvr"))), QString());
    const KonturRecType &up = loaded->Contours[lamp.upper];
    EXPECT_EQ(up.GridKind, 2);
    EXPECT_EQ(up.Grid.Nodes.size(), 4u);
    EXPECT_EQ(up.Grid.BoundaryText, doc->Contours[lamp.upper].Grid.BoundaryText);
    EXPECT_EQ(Save(*loaded, QStringLiteral("again.kvr")), text);
    // A loaded grid is current: the checksum of the file matches.
    EXPECT_EQ(loaded->GridChecksum(lamp.upper), up.Checksum);

    // Version 2 files have no boundary text.
    UnstrGridType grid = doc->Contours[lamp.upper].Grid;
    const QString v2 = Path(QStringLiteral("v2.txt"));
    // Written and read by the same routine, which goes by the document's version. It is set back
    // to the current one once both passes are done.
    doc->Version = 2;
    SerOpen(SerTextWrite, v2, QStringLiteral("%G"), nullptr);
    doc->ExchangeUnstrGrid(grid);
    SerClose();
    ASSERT_TRUE(SerOk());
    EXPECT_FALSE(ReadAll(v2).contains("UNSTRGRIDBOUNDS"));
    UnstrGridType back;
    // Filled beforehand, so that an untouched field would show: reading an old file has to empty
    // the text.
    back.BoundaryText = QStringLiteral("old");
    SerOpen(SerTextRead, v2, QStringLiteral("%G"), nullptr);
    doc->ExchangeUnstrGrid(back);
    SerClose();
    ASSERT_TRUE(SerOk());
    doc->Version = GeometryVersion;
    EXPECT_EQ(back.Cells.size(), 2u);
    EXPECT_TRUE(back.BoundaryText.isEmpty());
    // A node number out of range is damage.
    auto old = MakeDoc();
    QByteArray bad = text;
    // The grid has four nodes, so a cell cannot refer to a ninth.
    bad.replace("U7=1 2 3", "U7=1 2 9");
    EXPECT_EQ(LoadText(*old, bad).left(19), QStringLiteral("Invalid file format"));
    // So is an edge that cannot be an object's id with a direction.
    for (const char *edge : {"0", "-2147483648"}) {
        SCOPED_TRACE(edge);
        QByteArray damaged = text;
        // The keyword with the line end before it is nine characters long. If it were not found,
        // the position would come out as 8 and the next check would stop the test.
        const int at = damaged.indexOf("\nObjects=") + 9;
        ASSERT_GT(at, 9);
        damaged.replace(at, damaged.indexOf(' ', at) - at, edge);
        auto reader = MakeDoc();
        EXPECT_EQ(LoadText(*reader, damaged).left(19), QStringLiteral("Invalid file format"));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Block tags, selection and display; edge grid settings and copying

namespace {

// Fixture for block tags, selection and edge settings. Its chain helper draws only, as these tests
// find their blocks by number or place and do not need the line ids.
class DwKontBlocks : public LampTest {
  public:
    void Chain(DwgComplete &d, const std::vector<int> &points) {
        for (std::size_t i = 0; i < points.size(); ++i) Line(d, points[i], points[(i + 1) % points.size()]);
    }
};

TEST_F(DwKontBlocks, ActiveMaterialAndFeatureTags) {
    const LampBlocks lamp = BuildLamp(*doc);
    const int b = lamp.lower;
    doc->Contours[b].Description.clear();
    doc->SetActiveMaterial(QStringLiteral("Steel"));
    doc->MultiBlock = false;
    doc->ApplyActiveMaterial(b);
    EXPECT_EQ(GetParamStr(QStringLiteral("$M"), QString(), doc->Contours[b].Description), QStringLiteral("Steel"));
    // Applying the material a block already has takes it away again, so a second click undoes the
    // first.
    doc->ApplyActiveMaterial(b);
    EXPECT_EQ(GetParamStr(QStringLiteral("$M"), QString(), doc->Contours[b].Description), QString());

    // With several materials to a block, applying adds to a list separated by commas, and applying
    // one that is listed takes just that one out: A,B becomes B.
    doc->MultiBlock = true;
    doc->SetActiveMaterial(QStringLiteral("A"));
    doc->ApplyActiveMaterial(b);
    doc->SetActiveMaterial(QStringLiteral("B"));
    doc->ApplyActiveMaterial(b);
    EXPECT_EQ(GetParamStr(QStringLiteral("$M"), QString(), doc->Contours[b].Description), QStringLiteral("A,B"));
    doc->SetActiveMaterial(QStringLiteral("A"));
    doc->ApplyActiveMaterial(b);
    EXPECT_EQ(GetParamStr(QStringLiteral("$M"), QString(), doc->Contours[b].Description), QStringLiteral("B"));

    // Renaming touches a whole tag only.
    doc->Contours[lamp.lower].Description = QStringLiteral("$M=A;");
    doc->Contours[lamp.upper].Description = QStringLiteral("$M=A,B;");
    // The upper block's tag is the list A,B and not A, so it is left alone. The search for used
    // materials does look inside such lists, so B is found there.
    doc->RenameMaterial(QStringLiteral("A"), QStringLiteral("C"));
    EXPECT_EQ(doc->Contours[lamp.lower].Description, QStringLiteral("$M=C;"));
    EXPECT_EQ(doc->Contours[lamp.upper].Description, QStringLiteral("$M=A,B;"));
    EXPECT_TRUE(doc->IsMaterialUsed(QStringLiteral("B")));
    EXPECT_FALSE(doc->IsMaterialUsed(QStringLiteral("D")));

    doc->SetActiveFeature(QStringLiteral("slvLED"));
    doc->ToggleActiveFeature(b);
    // Toggled twice, so the upper block ends without the feature.
    doc->ToggleActiveFeature(lamp.upper);
    doc->ToggleActiveFeature(lamp.upper);
    EXPECT_EQ(GetParamStr(QStringLiteral("$P"), QString(), doc->Contours[b].Description), QStringLiteral("slvLED"));
    EXPECT_EQ(GetParamStr(QStringLiteral("$P"), QString(), doc->Contours[lamp.upper].Description), QString());

    // The Blocks page's cancel puts the kept descriptions back.
    doc->SaveBlockDescriptions();
    doc->Contours[b].Description = QStringLiteral("changed");
    doc->RestoreBlockDescriptions();
    EXPECT_EQ(GetParamStr(QStringLiteral("$P"), QString(), doc->Contours[b].Description), QStringLiteral("slvLED"));
}

TEST_F(DwKontBlocks, NamesAndSelections) {
    // Three squares in a row: Left, Left and one without a name.
    int p[8];
    for (int k = 0; k < 4; ++k) {
        // Points 0 to 3 are along y = 0 and 4 to 7 along y = -10, so each square has the corners
        // k, k + 1, k + 5 and k + 4, and neighbours share an upright line.
        p[k] = Point(*doc, float(k * 10), 0);
        p[k + 4] = Point(*doc, float(k * 10), -10);
    }
    for (int k = 0; k < 3; ++k) {
        Line(*doc, p[k], p[k + 1]);
        Line(*doc, p[k + 4], p[k + 5]);
    }
    for (int k = 0; k < 4; ++k) Line(*doc, p[k], p[k + 4]);
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    std::vector<int> blocks;
    for (int i = 1; i <= doc->ContourCount; ++i)
        if (doc->IsBlock(i)) blocks.push_back(i);
    ASSERT_EQ(blocks.size(), 3u);
    // Put in order from left to right, since the order of the contours need not follow their
    // places.
    std::sort(blocks.begin(), blocks.end(), [&](int a, int b) {
        return doc->Contours[a].Bounds.minX < doc->Contours[b].Bounds.minX;
    });
    doc->Contours[blocks[0]].Description = QStringLiteral("$N=Left;$M=Steel;");
    doc->Contours[blocks[1]].Description = QStringLiteral("$N=Left;$M=Glass;");
    doc->Contours[blocks[2]].Description = QStringLiteral("$M=Steel;");
    // A name used twice is listed once. The character 5 stands for blocks without a name, and the
    // same character selects them below.
    EXPECT_EQ(doc->GetBlockNamesList(), QStringLiteral("Left\n") + QChar(5));

    // Selecting connected steel stops at the glass block.
    doc->ToggleBlockSelection(blocks[0]);
    doc->SelectConnectedSameMaterial(blocks[0]);
    EXPECT_EQ(doc->CountSelectedBlocks(), 1);
    // Selection marks the edges of the selected blocks.
    for (const KonturObjectRecType &e : doc->Contours[blocks[0]].Objects) EXPECT_TRUE(doc->IsSelectedById(e.EdgeId));
    // The line between the second and third squares is not held against the third: the check is
    // about an edge that the middle square does not have.
    EXPECT_FALSE(doc->IsSelectedById(doc->Contours[blocks[2]].Objects[0].EdgeId) &&
                 !doc->ContourHoldsEdge(blocks[1], doc->Contours[blocks[2]].Objects[0].EdgeId));

    // Choosing by name replaces the earlier selection; otherwise the first square would still be
    // counted.
    doc->SelectBlocksByName(QString(QChar(5)));
    EXPECT_EQ(doc->CountSelectedBlocks(), 1);
    EXPECT_TRUE(doc->Contours[blocks[2]].Selected);
    doc->ToggleBlockSelection(blocks[1]);
    EXPECT_EQ(doc->GetLastSelectedBlockName(), QStringLiteral("Left"));
    const QStringList names = doc->GetSelectedBlockNames().split(QLatin1Char('\n'));
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(QString(QChar(5))));
    EXPECT_TRUE(names.contains(QStringLiteral("Left")));
    // The new name goes to all selected blocks, also to the one that had none.
    doc->SetSelectedBlocksName(QStringLiteral("Right"));
    EXPECT_EQ(GetParamStr(QStringLiteral("$N"), QString(), doc->Contours[blocks[2]].Description),
              QStringLiteral("Right"));
    EXPECT_FALSE(doc->GetSelectedBlocksInfo().isEmpty());
    EXPECT_EQ(doc->FindSelectedBlockWithEdge(doc->Contours[blocks[1]].Objects[0].EdgeId) != 0, true);
    doc->UnselectBlocksExcept(0);
    EXPECT_EQ(doc->CountSelectedBlocks(), 0);
    EXPECT_EQ(doc->GetSelectedBlocksInfo(), QString());
}

TEST_F(DwKontBlocks, BlocksAreFilledInMaterialColoursAndPatterns) {
    doc->AxisSym = false;
    doc->ViewOrigin = {0, 0};
    doc->Scale = 20;
    Chain(*doc, {Point(*doc, 1, 1), Point(*doc, 5, 1), Point(*doc, 5, 5), Point(*doc, 1, 5)});
    for (const char *m : {"Steel", "Glass", "Air"})
        doc->AddMaterial(QLatin1String(m), QLatin1String(m), QString(), QString());
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    doc->Contours[1].Description = QStringLiteral("$M=Steel;");
    doc->ViewMode = 1;
    doc->Redraw();
    // Pixel (60, 60) is the place (3, 3) in the middle of the block, which covers the pixels 20 to
    // 100. The masks drop the opacity and leave the colour alone.
    EXPECT_EQ(editor.bitmap.pixel(60, 60) & 0xFFFFFF, ToQRgb(doc->Materials[1].Colour) & 0xFFFFFF);

    doc->MultiBlock = true;
    doc->MaterialPattern = true;
    doc->Contours[1].Description = QStringLiteral("$M=Steel,Glass,Air;");
    doc->Redraw();
    // The steps of 7 and 5 move across the tiles of 8 pixels, so that both the lines between them
    // and all three colours are met.
    for (int x = 41; x < 90; x += 7) {
        for (int y = 41; y < 90; y += 5) {
            const QRgb got = editor.bitmap.pixel(x, y) & 0xFFFFFF;
            if (x % 8 == 0 || y % 8 == 0) {
                EXPECT_EQ(got, 0u);
            } else {
                // The colour goes on by one with each tile to the right or down. At (41, 41) the
                // tile is 5, 5, and 10 leaves 1 when divided by 3, so it shows material 2, glass.
                const int m = ((x / 8) + (y / 8)) % 3 + 1;
                EXPECT_EQ(got, ToQRgb(doc->Materials[std::size_t(m)].Colour) & 0xFFFFFF) << x << "," << y;
            }
        }
    }
}

TEST_F(DwKontBlocks, EdgeSettingsScaleWithTheBaseEdge) {
    doc->Scale = 1000;
    // A 12 x 5 rectangle and, apart, a half disc of radius 0.159 closed by a line.
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 12, 0), Point(*doc, 12, -5), Point(*doc, 0, -5)});
    const std::int32_t base = doc->Lines[4].Id;  // the side of length 5
    QString error;
    // A half circle of this radius is 0.5 long.
    const float r = 0.5f / 3.14159265f;
    const int a = Point(*doc, 20, 0), m = Point(*doc, 20 + r, -r), b = Point(*doc, 20 + 2 * r, 0);
    doc->AddArcByPoints(a, m, b, error);
    ASSERT_EQ(error, QString());
    const std::int32_t arc = doc->Arcs[doc->ArcCount].Id;
    Line(*doc, b, a);
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    bool applied = false;
    QString message2;
    // Ten intervals on the side of length 5 are two for each unit of length: 24 for a side of 12.
    // The arc of 0.5 would come to just one, and gets three.
    doc->ApplyEdgeGridParam(2, base, applied, EdgeGridRecType{10, 1, 3}, message2);
    EXPECT_TRUE(applied);
    EXPECT_EQ(message2, QString());
    EdgeGridRecType s;
    doc->GetEdgeGridParam(0, doc->Lines[1].Id, s);
    EXPECT_EQ(s.Intervals, 24);
    doc->GetEdgeGridParam(0, base, s);
    EXPECT_EQ(s.Intervals, 10);
    doc->GetEdgeGridParam(0, arc, s);
    EXPECT_EQ(s.Intervals, 3);

    // Mode 1 fills only edges without intervals, and selects them.
    for (int c = 1; c <= doc->ContourCount; ++c)
        for (KonturObjectRecType &e : doc->Contours[c].Objects)
            if (e.EdgeId == arc || -e.EdgeId == arc) e.GridFwd.Intervals = 0;
    doc->UnselectAll(false);
    doc->ApplyEdgeGridParam(1, 0, applied, EdgeGridRecType{7, 1, 3}, message2);
    doc->GetEdgeGridParam(0, arc, s);
    EXPECT_EQ(s.Intervals, 7);
    doc->GetEdgeGridParam(0, base, s);
    EXPECT_EQ(s.Intervals, 10);
    EXPECT_TRUE(doc->IsSelectedById(arc));
    EXPECT_FALSE(doc->IsSelectedById(base));

    // A scaled count beyond the 16-bit field wrapped round; now the change is refused.
    doc->ApplyEdgeGridParam(2, base, applied, EdgeGridRecType{30000, 1, 3}, message2);
    EXPECT_EQ(message2, QStringLiteral("Invalid number of intervals."));
    EXPECT_FALSE(applied);
    doc->GetEdgeGridParam(0, base, s);
    EXPECT_EQ(s.Intervals, 10);
    doc->UnselectAll(false);
    doc->SelectById('Y', base);
    // The block is taken from the selection if one with this edge is selected, otherwise it is the
    // first contour that has the edge.
    const int rect = doc->FindSelectedBlockWithEdge(base) ? doc->FindSelectedBlockWithEdge(base) : [&] {
        for (int i = 1; i <= doc->ContourCount; ++i)
            if (doc->ContourHoldsEdge(i, base)) return i;
        return 0;
    }();
    doc->ApplyBlockGridParam(rect, true, EdgeGridRecType{30000, 1, 3}, message2);
    EXPECT_EQ(message2, QStringLiteral("Invalid number of intervals."));
    doc->GetEdgeGridParam(0, doc->Lines[1].Id, s);
    EXPECT_EQ(s.Intervals, 24);
    // The selected edge is the one the count is meant for: it gets 5, and the side of 12 gets 5 *
    // 12 / 5 = 12.
    doc->ApplyBlockGridParam(rect, true, EdgeGridRecType{5, 1, 3}, message2);
    EXPECT_EQ(message2, QString());
    doc->GetEdgeGridParam(0, doc->Lines[1].Id, s);
    EXPECT_EQ(s.Intervals, 12);
    doc->GetEdgeGridParam(0, base, s);
    EXPECT_EQ(s.Intervals, 5);
}

TEST_F(DwKontBlocks, CoincideEdgesTakeTheRichestSettingEverywhere) {
    const LampBlocks lamp = BuildLamp(*doc);
    // Gives the block's own entry for the shared edge by reference, so that the test can set it as
    // well as read it. The sign is ignored because the two blocks walk the edge in opposite
    // directions.
    auto entry = [&](int c) -> KonturObjectRecType & {
        for (KonturObjectRecType &e : doc->Contours[c].Objects)
            if (std::abs(e.EdgeId) == lamp.shared) return e;
        return doc->Contours[c].Objects[0];
    };
    entry(lamp.lower).GridFwd.Intervals = 4;
    entry(lamp.upper).GridFwd.Intervals = 6;
    // Without a mark each block keeps its own setting.
    doc->MatchCoinsideEdgeGrids();
    EXPECT_EQ(entry(lamp.lower).GridFwd.Intervals, 4);
    doc->SetCoinside(lamp.shared, true);
    // The larger of 4 and 6 wins. It is put into both blocks and both directions, so that nodes on
    // the shared edge coincide whichever way it is walked.
    doc->MatchCoinsideEdgeGrids();
    for (int c : {lamp.lower, lamp.upper}) {
        EXPECT_EQ(entry(c).GridFwd.Intervals, 6);
        EXPECT_EQ(entry(c).GridBack.Intervals, 6);
    }
}

TEST_F(DwKontBlocks, AutomaticCoincideMarksFollowCategoryPairs) {
    const LampBlocks lamp = BuildLamp(*doc);
    doc->AddMaterial(QStringLiteral("Copper"), QStringLiteral("Copper"), QStringLiteral("Metal"), QString());
    doc->AddMaterial(QStringLiteral("Silicone Gel"), QStringLiteral("Gel"), QStringLiteral("Gel"), QString());
    auto marked = [&](std::int32_t id) { return HasMark(doc->Lines[doc->FindLineById(id)].Flags, Of::AutoCoinside); };
    doc->MarkAutoCoinsideEdges();
    EXPECT_FALSE(marked(lamp.shared));
    // A pair of categories separated by a comma. The shared edge has metal on one side and gel on
    // the other, so it is marked although the order is the other way round; the bottom edge has a
    // block on one side only.
    doc->AddCoinsideCategories(QStringLiteral("Gel,Metal"));
    doc->MarkAutoCoinsideEdges();
    EXPECT_TRUE(marked(lamp.shared));
    EXPECT_FALSE(marked(lamp.bottom));
    EXPECT_TRUE(doc->EdgeHasCoinsideMark(lamp.shared));
    // One material whose category is listed with itself.
    doc->Contours[lamp.upper].Description = QStringLiteral("$M=Copper;");
    // The marks are worked out anew on each call: with copper on both sides the pair of gel and
    // metal no longer applies, and the old mark must go.
    doc->MarkAutoCoinsideEdges();
    EXPECT_FALSE(marked(lamp.shared));
    doc->AddCoinsideCategories(QStringLiteral("Metal,Metal"));
    doc->MarkAutoCoinsideEdges();
    EXPECT_TRUE(marked(lamp.shared));
}

TEST_F(DwKontBlocks, GridSettingsAreCopiedBetweenMatchingBlocks) {
    // Two rectangles apart, the second twice as large.
    Chain(*doc, {Point(*doc, 0, 0), Point(*doc, 5, 0), Point(*doc, 5, -5), Point(*doc, 0, -5)});
    Chain(*doc, {Point(*doc, 10, 0), Point(*doc, 20, 0), Point(*doc, 20, -10), Point(*doc, 10, -10)});
    QString message, gridMessage;
    int frame = 0;
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    ASSERT_EQ(doc->ContourCount, 2);
    // The contours may come in either order, so the first rectangle is told by its left edge at 0.
    // The numbers are 1 and 2, which makes the other one 3 - a.
    const int a = doc->Contours[1].Bounds.minX < 1 ? 1 : 2, b = 3 - a;
    for (KonturObjectRecType &e : doc->Contours[a].Objects) e.GridFwd = {5, 1, 3};
    doc->SetBlockGridOptions(a, true, false, QStringLiteral("1.4"));
    doc->GenerateGrids(0, message);
    ASSERT_EQ(doc->Contours[a].GridKind, 1);
    doc->ScaleIntervalsOnCopy = true;
    // With scaling switched on the counts grow with the edges: sides twice as long get 10 in place
    // of 5. The grid options go along, and the grid is made at once.
    doc->CopyBlockGrid(a, b, message);
    EXPECT_EQ(message, QString());
    for (const KonturObjectRecType &e : doc->Contours[b].Objects) EXPECT_EQ(e.GridFwd.Intervals, 10);
    EXPECT_EQ(doc->Contours[b].GridKind, 1);
    EXPECT_FALSE(doc->Contours[b].Delaunay);
    EXPECT_EQ(doc->Contours[b].Coefficient, QStringLiteral("1.4"));
    EXPECT_EQ(doc->CopySource, 0);
    EXPECT_EQ(doc->CopyTarget, 0);

    // From a triangle grid the target is meshed by the generator, structured or not.
    doc->Contours[a].GridKind = 2;
    doc->Contours[b].StructuredAllowed = true;
    for (KonturObjectRecType &e : doc->Contours[a].Objects) e.GridFwd.Intervals = 2;
    editor.meshRuns = 0;
    UseFakeMesher(UpperBlockMesh());
    doc->CopyBlockGrid(a, b, message);
    EXPECT_EQ(editor.meshRuns, 1);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(doc->Contours[b].GridKind, 2);

    // Blocks of different edge counts do not match; nothing changes.
    Chain(*doc, {Point(*doc, 30, 0), Point(*doc, 35, 0), Point(*doc, 30, -5)});
    doc->GeometryChanged = true;
    doc->ValidateGeometry(false, message, gridMessage, frame);
    ASSERT_EQ(message, QString());
    int triangle = 0;
    for (int i = 1; i <= doc->ContourCount; ++i)
        if (doc->Contours[i].NObjects() == 3) triangle = i;
    ASSERT_TRUE(triangle);
    // A copy and not a reference, so that it keeps the entries as they were before the refused
    // copy.
    const auto before = doc->Contours[triangle].Objects;
    doc->CopyBlockGrid(a, triangle, message);
    EXPECT_EQ(message, QStringLiteral("Can't copy - blocks do not match."));
    EXPECT_EQ(doc->Contours[triangle].Objects.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(doc->Contours[triangle].Objects[k].GridFwd, before[k].GridFwd);
}

TEST_F(DwKontBlocks, AnalyzingACleanLampMakesItsGrids) {
    UseFakeMesher(UpperBlockMesh());
    const LampBlocks lamp = BuildLamp(*doc);
    doc->Contours[lamp.lower].GridKind = 1;  // keeps its kind in mode 1
    doc->GeometryChanged = true;
    QString message, gridMessage;
    int frame = -1;
    doc->AnalyzeGeometry(1, message, gridMessage, frame);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(gridMessage, QString());
    EXPECT_EQ(frame, 0);
    // Cleared only because everything passed. The second call below sees it and leaves both the
    // check and the grids alone.
    EXPECT_FALSE(doc->GeometryChanged);
    EXPECT_TRUE(doc->BlockHasGrid(lamp.lower));
    EXPECT_TRUE(doc->BlockHasGrid(lamp.upper));
    EXPECT_EQ(doc->Contours[lamp.upper].GridKind, 2);
    // Nothing runs again while the geometry is unchanged.
    editor.meshRuns = 0;
    doc->AnalyzeGeometry(1, message, gridMessage, frame);
    EXPECT_EQ(editor.meshRuns, 0);
    // Grids are drawn in the grids view.
    doc->ViewMode = 2;
    doc->Redraw();
    // Two cells of the structured lower block and two triangles of the upper one.
    EXPECT_EQ(doc->DrawnGridCells, 4);
}

}  // namespace

namespace {

class DwKontNodes : public DocTest {};

TEST_F(DwKontNodes, EdgeNodesAlongLinesArcsAndPolylines) {
    doc->Scale = 100;
    // Collects the nodes of one edge as plain places and checks their marks on the way. The list
    // counts from 1. End nodes are flagged 2, or 1 when the edge has a single interval, and nodes
    // between them 0. The direction character follows the sign of the edge's id.
    auto nodes = [&](std::int32_t edge, EdgeGridRecType s) {
        GridPointsType list;
        int count = 0;
        doc->AppendEdgeNodes(edge, 3, list, count, s);
        std::vector<ModelPoint> out;
        for (int i = 1; i <= count; ++i) out.push_back({list[std::size_t(i)].X, list[std::size_t(i)].Y});
        if (count > 0) {
            EXPECT_EQ(list[1].EdgeNo, 3);
            EXPECT_EQ(list[1].Dir, edge < 0 ? '-' : '+');
            EXPECT_EQ(list[1].EndFlag, s.Intervals == 1 ? 1 : 2);
            EXPECT_EQ(list[std::size_t(count)].EndFlag, s.Intervals == 1 ? 1 : 2);
            if (count > 2) {
                EXPECT_EQ(list[2].EndFlag, 0);
            }
        }
        return out;
    };
    // A line drawn towards smaller x: "F" condenses towards the same side of the
    // drawing as on a line drawn the other way.
    const int a = Point(*doc, 0, 0), b = Point(*doc, 4, 0);
    Line(*doc, b, a);
    const std::int32_t back = doc->Lines[doc->LineCount].Id;
    Line(*doc, Point(*doc, 0, -1), Point(*doc, 4, -1));
    const std::int32_t fwd = doc->Lines[doc->LineCount].Id;
    const EdgeGridRecType f{4, 2, 1};
    const auto nb = nodes(back, f), nf = nodes(fwd, f);
    ASSERT_EQ(nb.size(), 5u);
    ASSERT_EQ(nf.size(), 5u);
    EXPECT_FLOAT_EQ(nb[0].X, 4);  // the stored direction, from P1
    EXPECT_FLOAT_EQ(nb[4].X, 0);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(nb[std::size_t(k)].X, nf[std::size_t(4 - k)].X, 1e-5);
    // The node after one of four intervals is at 1 - (3/4)^2 = 0.4375 of the length, so the nodes
    // move closer together towards larger x.
    EXPECT_NEAR(nf[1].X, 4 * 0.4375, 1e-5);
    // A negative id reverses the nodes into the contour's direction.
    const auto nr = nodes(-fwd, EdgeGridRecType{2, 1, 3});
    ASSERT_EQ(nr.size(), 3u);
    EXPECT_FLOAT_EQ(nr[0].X, 4);
    EXPECT_FLOAT_EQ(nr[1].X, 2);
    EXPECT_TRUE(nodes(fwd, EdgeGridRecType{0, 1, 3}).empty());

    // An arc: exact end points, the middle on the circle.
    QString error;
    const int s = Point(*doc, 10, 0), m = Point(*doc, 11, -1), e = Point(*doc, 12, 0);
    doc->AddArcByPoints(s, m, e, error);
    ASSERT_EQ(error, QString());
    const auto na = nodes(doc->Arcs[doc->ArcCount].Id, EdgeGridRecType{2, 1, 3});
    ASSERT_EQ(na.size(), 3u);
    // The ends are compared exactly: they must be the drawing's own points, not ones worked out
    // from the angle, or neighbouring edges would not meet in one node.
    EXPECT_EQ(na[0].X, 10.0f);
    EXPECT_EQ(na[2].X, 12.0f);
    EXPECT_NEAR(na[1].X, 11, 1e-4);
    EXPECT_NEAR(na[1].Y, -1, 1e-4);

    // A polyline: nodes at equal arc lengths; a closed one repeats its first point.
    doc->SplineKindMode = 2;
    doc->NewSpline(error);
    // The length is 1 + 3 = 4, so four intervals put nodes at each unit. Counting by segments and
    // not by length would place them unevenly.
    for (int p : {Point(*doc, 20, 0), Point(*doc, 21, 0), Point(*doc, 24, 0)}) doc->AppendPointToCurrent(p);
    doc->SetSplineKind(doc->SplineCount, true);
    const auto np = nodes(doc->Splines[doc->SplineCount].Id, EdgeGridRecType{4, 1, 3});
    ASSERT_EQ(np.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(np[std::size_t(k)].X, 20 + k, 1e-4);
    doc->NewSpline(error);
    const int c0 = Point(*doc, 30, 0);
    for (int p : {c0, Point(*doc, 32, 0), Point(*doc, 32, -2), Point(*doc, 30, -2), c0}) doc->AppendPointToCurrent(p);
    doc->SetSplineKind(doc->SplineCount, true);
    const auto nc = nodes(doc->Splines[doc->SplineCount].Id, EdgeGridRecType{4, 1, 3});
    // Four intervals on a perimeter of 8 fall on the corners: four corners, the closing node, and
    // the first point once more make six.
    ASSERT_EQ(nc.size(), 6u);
    const float corners[6][2] = {{30, 0}, {32, 0}, {32, -2}, {30, -2}, {30, 0}, {30, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(nc[std::size_t(k)].X, corners[k][0], 1e-4);
        EXPECT_NEAR(nc[std::size_t(k)].Y, corners[k][1], 1e-4);
    }
}

}  // namespace


// A spline lens resting with its node on a box's floor, a line's or an arc's,
// typed turned upright (and mirrored) far out. Where stored points step by no
// more than a quarter of the zero, Check asks for the split at the node, and
// the split tool's search takes the node from any click within a few pixels of
// it at the zoom limit, never two places; beyond, the tool is told what Check
// tells, and neither asks for the split.
TEST_F(DwKont, AFarSplineLensIsFoundAtItsNodeAtTheZoomLimitOrToldTooFar) {
    const double pixel = 1 / double(MaxScale);
    for (const double out : {500.0, 2000.0, 4000.0, 5000.0})
        for (const bool arc : {false, true})
            for (const bool mirrored : {false, true})
                for (const double turn : {75.0, 82.5, 90.0, 97.3, 105.0}) {
                    SCOPED_TRACE(testing::Message() << (arc ? "arc" : "line") << " floor turned " << turn
                                                    << (mirrored ? " mirrored" : "") << " at " << out << " mm");
                    auto d = MakeDoc();
                    const double nodeX = out + 6;
                    QString error;
                    // The helper gives the objects as typed text, each with the letter of its
                    // kind, so they go through the same reading and rounding as a user's input.
                    for (const auto &[kind, typed] : lens_testing::TurnedSplineLens{arc, turn, mirrored}.Objects(nodeX))
                        d->AddObjectByText(kind, QString::fromStdString(typed), error);
                    ASSERT_EQ(error, QString());
                    const QString message = Validate(*d);
                    ASSERT_FALSE(d->LastFindings().empty()) << message.toStdString();
                    const QString checked = d->LastFindings().front().Cure;
                    // Every object near the click, as the tool marks them.
                    for (int i = 1; i <= d->LineCount; ++i) IncludeMark(d->Lines[i].Flags, Of::NearMouse);
                    for (int i = 1; i <= d->ArcCount; ++i) IncludeMark(d->Arcs[i].Flags, Of::NearMouse);
                    for (int i = 1; i <= d->SplineCount; ++i) IncludeMark(d->Splines[i].Flags, Of::NearMouse);
                    QString far;
                    const bool tooFar = d->TooFarToSplit(Of::NearMouse, far);
                    // With a zero of 0.001 the limit is a step of 0.00025. At 4007 floats step by
                    // 0.00024, which is still allowed; at 5007 the step is 0.00049, so only the
                    // farthest of the four places is refused.
                    EXPECT_EQ(tooFar, DwgKontur::StoredStep(out + 7) > d->CoarsestStoredStep());
                    if (tooFar) {
                        // The tool and Check must give the same words, so that the user is not
                        // told two different things about one drawing.
                        EXPECT_EQ(far, checked);
                        EXPECT_TRUE(far.contains(QStringLiteral("lies so far from the origin"))) << far.toStdString();
                        continue;
                    }
                    const QString cure = arc ? QStringLiteral("Split arc Id=") : QStringLiteral("Split line Id=");
                    EXPECT_TRUE(checked.startsWith(cure)) << checked.toStdString();
                    // The model's y grows downwards.
                    const float nx = float(nodeX), ny = -1.5f;
                    for (int i = -6; i <= 6; i += 2)
                        for (int j = -6; j <= 6; j += 2) {
                            // Offsets go in steps of two pixels, and those further than 6 pixels
                            // from the node are left out, so that each click is well inside the
                            // reach.
                            if (i * i + j * j > 6 * 6) continue;  // beyond the tool's reach of 8 pixels
                            float x = float(nodeX + i * pixel), y = float(-1.5 + j * pixel);
                            DwgKontur::TouchPick pick;
                            // The position goes in as the click and comes back as the point found.
                            // It must be the node as stored, to the last bit, wherever the click
                            // was.
                            ASSERT_TRUE(d->FindTouchPoint(8 * pixel, 2 * pixel, x, y, &pick)) << i << ", " << j;
                            EXPECT_FALSE(pick.Ambiguous) << i << ", " << j;
                            EXPECT_EQ(x, nx) << i << ", " << j;
                            EXPECT_EQ(y, ny) << i << ", " << j;
                        }
                }
}

// A lens on a split floor whose return arc dips within the zero under the floor
// and crosses it again beyond: Check's cure splits both where they cross, not
// where they come nearest, and the split tool, clicked on that crossing or a few
// pixels off at any zoom, takes Check's own point. Followed, the cure leaves only
// the sliver to delete, and then the drawing passes. As typed, mirrored, far out
// and turned.
TEST_F(DwKont, ACrossingWithinTheZeroIsSplitWhereChecksCureNamesIt) {
    for (const lens_testing::DippingArcLens lens : {lens_testing::DippingArcLens{2.55, 0.3, 0, false},
                                                   lens_testing::DippingArcLens{2.55, 0.3, 0, true},
                                                   lens_testing::DippingArcLens{100.05, 0.3, 0, false},
                                                   lens_testing::DippingArcLens{2.55, 0.3, 23.7, false},
                                                   lens_testing::DippingArcLens{2.55, 0.3, -156.3, true}}) {
        SCOPED_TRACE(testing::Message() << "at " << lens.x << (lens.mirrored ? " mirrored" : "") << " turned "
                                        << lens.turn);
        auto d = MakeDoc();
        QString error;
        for (const auto &[kind, typed] : lens.Objects()) {
            d->AddObjectByText(kind, QString::fromStdString(typed), error);
            ASSERT_EQ(error, QString()) << typed;
        }
        Validate(*d);
        ASSERT_FALSE(d->LastFindings().empty());
        const DrawingFinding crossing = d->LastFindings().front();
        EXPECT_TRUE(crossing.Cure.endsWith(QStringLiteral(" where they meet."))) << crossing.Cure.toStdString();
        // One step for each of the two objects, both at the same place; splitting only one of them
        // would leave its new end on the other's middle.
        ASSERT_EQ(crossing.Steps.size(), 2u);
        // The model's y grows downwards.
        const auto [cx, cy] = lens.Crossing();
        for (const CureStep &step : crossing.Steps) {
            EXPECT_EQ(step.Action, CureAction::Split);
            // The crossing is worked out by the helper with y upwards, hence the plus sign in
            // front of its y.
            EXPECT_LT(std::hypot(step.X - cx, step.Y + cy), 1e-5) << step.X << ", " << step.Y;
        }
        const float sx = float(crossing.Steps[0].X), sy = float(crossing.Steps[0].Y);
        auto markAll = [&] {
            for (int i = 1; i <= d->LineCount; ++i) IncludeMark(d->Lines[i].Flags, Of::NearMouse);
            for (int i = 1; i <= d->ArcCount; ++i) IncludeMark(d->Arcs[i].Flags, Of::NearMouse);
        };
        // Three zoom levels, each with a click on the crossing and one 3 pixels right and 2 pixels
        // up, which is 3.6 pixels away and within the reach of 8.
        for (const double pixel : {0.02, 0.002, 1 / double(MaxScale)})
            for (const int off : {0, 3}) {
                markAll();
                float x = float(cx + off * pixel), y = float(-cy - 2 * off * pixel / 3);
                DwgKontur::TouchPick pick;
                ASSERT_TRUE(d->FindTouchPoint(8 * pixel, 2 * pixel, x, y, &pick)) << pixel << ", " << off;
                EXPECT_FALSE(pick.Ambiguous) << pixel << ", " << off;
                EXPECT_EQ(x, sx) << pixel << ", " << off;
                EXPECT_EQ(y, sy) << pixel << ", " << off;
            }
        markAll();
        // The result is the number of objects that were split.
        EXPECT_EQ(d->SplitAtPoint(Of::NearMouse, error, sx, sy), 2);
        ASSERT_EQ(error, QString());
        // The sliver between the crossing and the split point is all that is left.
        Validate(*d);
        ASSERT_EQ(d->LastFindings().size(), 1u);
        const DrawingFinding graze = d->LastFindings().front();
        EXPECT_TRUE(graze.Cure.contains(QStringLiteral("stays within the drawing's zero of"))) << graze.Cure.toStdString();
        ASSERT_EQ(graze.Steps.size(), 1u);
        ASSERT_EQ(graze.Steps[0].Action, CureAction::Delete);
        d->UnselectAll(false);
        // The finding gives an id, while selecting needs the table number; 0 would mean that the
        // id is none of the arcs.
        const int arc = d->FindArcById(graze.Steps[0].Id);
        ASSERT_NE(arc, 0);
        d->SelectArc('Y', arc);
        d->DeleteSelected(0);
        EXPECT_EQ(Validate(*d), QString());
        EXPECT_EQ(d->LastFindings().size(), 0u);
    }
}

// Two objects cutting across each other within the zero, whatever their kinds
// and whether they share an end: a lens's return arc under an arc floor sagging
// less than its dip, and an arc dipping under an unsplit floor. Every split Check's
// cure names is one of their true crossings, the split tool clicked there or a few
// pixels off takes that point and splits both, and the cures followed end in a pass.
TEST_F(DwKont, ObjectsCrossingWithinTheZeroAreSplitWhereTheyCross) {
    const struct {
        const char *name;
        lens_testing::CrossingWithinZero drawing;
        std::string done;  // the cures followed, in order, and the objects each split split
    } cases[] = {{"arc floor sagging 10 um", {0, 0.01, 0.0095}, "split 2 "},
                 {"arc floor sagging 0.2 um", {0, 0.0002}, "split 2 "},
                 {"arc floor sagging 0.05 um", {0, 0.00005}, "split 2 "},
                 {"arc floor sagging 10 um turned", {23.7, 0.01, 0.0095}, "split 2 "},
                 {"arc floor sagging 0.2 um turned", {23.7, 0.0002}, "split 2 "},
                 {"arc floor sagging 0.05 um turned", {23.7, 0.00005}, "split 2 "},
                 {"no common end", {0, 0}, "split 2 split 2 delete "},
                 {"no common end turned", {33.7, 0}, "split 2 split 2 delete "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<char, std::string>> objects = c.drawing.Objects();
        const std::vector<std::pair<double, double>> crossings = c.drawing.Crossings();
        auto d = MakeDoc();
        QString error;
        for (const auto &[kind, typed] : objects) {
            d->AddObjectByText(kind, QString::fromStdString(typed), error);
            ASSERT_EQ(error, QString()) << typed;
        }
        // The model's y grows downwards.
        auto atCrossing = [&](double x, double y) {
            for (const auto &[cx, cy] : crossings)
                if (std::hypot(x - cx, y + cy) < 1e-5) return true;
            return false;
        };
        auto markAll = [&] {
            for (int i = 1; i <= d->LineCount; ++i) IncludeMark(d->Lines[i].Flags, Of::NearMouse);
            for (int i = 1; i <= d->ArcCount; ++i) IncludeMark(d->Arcs[i].Flags, Of::NearMouse);
        };
        std::string done;
        // The limit ends the loop if the cures should lead in a circle; the record of what was
        // done then differs from the expected one and the test fails.
        for (int actions = 0; actions < 6; ++actions) {
            // Checked anew after each action, since a split or a deletion gives new ids and may
            // leave a different fault first.
            Validate(*d);
            if (d->LastFindings().empty()) break;
            const DrawingFinding f = d->LastFindings().front();
            ASSERT_FALSE(f.Steps.empty()) << f.Cure.toStdString();
            if (f.Steps[0].Action == CureAction::Delete) {
                d->UnselectAll(false);
                const int k = d->FindArcById(f.Steps[0].Id);
                ASSERT_NE(k, 0) << f.Cure.toStdString();
                d->SelectArc('Y', k);
                d->DeleteSelected(0);
                done += "delete ";
                continue;
            }
            // An entry with steps other than a deletion is a split of both objects at one place,
            // so the coordinates of the first step serve for both.
            ASSERT_EQ(f.Steps.size(), 2u) << f.Cure.toStdString();
            for (const CureStep &step : f.Steps) {
                EXPECT_EQ(step.Action, CureAction::Split) << f.Cure.toStdString();
                EXPECT_TRUE(atCrossing(step.X, step.Y)) << f.Cure.toStdString() << " " << step.X << ", " << step.Y;
            }
            const float sx = float(f.Steps[0].X), sy = float(f.Steps[0].Y);
            const double pixel = 1 / 2000.0;
            for (const int off : {0, 3}) {
                markAll();
                float x = float(sx + off * pixel), y = float(sy - 2 * off * pixel / 3);
                DwgKontur::TouchPick pick;
                ASSERT_TRUE(d->FindTouchPoint(8 * pixel, 2 * pixel, x, y, &pick)) << off;
                EXPECT_EQ(x, sx) << off;
                EXPECT_EQ(y, sy) << off;
            }
            markAll();
            done += "split " + std::to_string(d->SplitAtPoint(Of::NearMouse, error, sx, sy)) + " ";
            ASSERT_EQ(error, QString());
        }
        // Where the objects share an end, one split is enough. Without a common end there are two
        // crossings, so two splits are needed, and the sliver between them is deleted.
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(Validate(*d), QString());
    }
}

// An arc cutting 0.5 um into a circle from outside, turned an odd angle: Check
// names one of the two points where they cross, not the point where they come
// nearest; a cut a hundred times shallower, as ends drawn as one beside a touch
// make, is the touch itself. Each cure followed, and the arc's loose pieces
// deleted, the drawing passes.
TEST_F(DwKont, AnArcCuttingACircleWithinTheZeroIsNamedWhereItCrosses) {
    const double turn = 23.7 * M_PI / 180, c = std::cos(turn), s = std::sin(turn);
    // The cures followed: a split at each crossing, or one at the touch.
    for (const auto &[cut, cured] : {std::pair{0.0005, "split 2 split 2 delete loose delete loose "},
                                     std::pair{0.000005, "split 2 delete loose delete loose "}}) {
        SCOPED_TRACE(cut);
        auto d = MakeDoc();
        QString error;
        d->AddObjectByText('C', QStringLiteral("Xc=1 Yc=1 R=0.5"), error);
        // Both radii are 0.5, so the circles would touch with their centres 1 apart. At 1 - cut
        // they overlap by the cut, 0.0005 or 0.5 um in the first case.
        ASSERT_EQ(error, QString());
        // The arc's centre on the far side of the touch at (1 + 0.5 c, 1 + 0.5 s).
        const double k = 1 - cut;
        // The arc reaches 30 degrees to either side of the direction back to the circle, so the
        // touching place is in its middle and both ends are outside the circle. Nine decimals keep
        // the typed centre much finer than the smaller cut.
        const QString arc = QStringLiteral("Xc=%1 Yc=%2 R=0.5 A1=%3 A2=%4")
                                .arg(1 + k * c, 0, 'f', 9)
                                .arg(1 + k * s, 0, 'f', 9)
                                .arg(180 + 23.7 - 30)
                                .arg(180 + 23.7 + 30);
        d->AddObjectByText('A', arc, error);
        ASSERT_EQ(error, QString());
        Validate(*d);
        ASSERT_FALSE(d->LastFindings().empty());
        const DrawingFinding f = d->LastFindings().front();
        ASSERT_FALSE(f.Steps.empty()) << f.Cure.toStdString();
        // Equal circles: they cross where the two halfway between their centres, h either side.
        const double h = std::sqrt(0.25 - 0.25 * k * k);
        const double tx = 1 + 0.5 * c, ty = 1 + 0.5 * s;
        for (const CureStep &step : f.Steps) {
            EXPECT_EQ(step.Action, CureAction::Split) << f.Cure.toStdString();
            // The model's y grows downwards.
            const double along = (step.X - tx) * -s + (-step.Y - ty) * c;
            const double off = (step.X - tx) * c + (-step.Y - ty) * s;
            EXPECT_NEAR(off, -cut / 2, 1e-5) << f.Cure.toStdString();
            EXPECT_NEAR(std::fabs(along), cut > 1e-5 ? h : 0, 2e-5) << f.Cure.toStdString();
        }
        // Each cure followed as the split tool and Delete would: a pass.
        std::string done;
        for (int actions = 0; actions < 8; ++actions) {
            Validate(*d);
            if (d->LastFindings().empty()) break;
            const DrawingFinding g = d->LastFindings().front();
            d->UnselectAll(false);
            // The arc's pieces outside the circle end loose: the user deletes them.
            const bool loose = g.Steps.empty() && g.Cure.contains(QStringLiteral("closes no contour"));
            ASSERT_TRUE(loose || !g.Steps.empty()) << g.Cure.toStdString();
            if (loose || g.Steps[0].Action == CureAction::Delete) {
                ASSERT_FALSE(g.Ids.empty()) << g.Cure.toStdString();
                // Circles are kept in the table of arcs, so the same lookup serves for both; the
                // pieces to delete here are all arcs.
                const int k = d->FindArcById(loose ? g.Ids[0] : g.Steps[0].Id);
                ASSERT_NE(k, 0) << g.Cure.toStdString();
                d->SelectArc('Y', k);
                d->DeleteSelected(0);
                done += loose ? "delete loose " : "delete ";
                continue;
            }
            ASSERT_EQ(g.Steps[0].Action, CureAction::Split) << g.Cure.toStdString();
            for (int i = 1; i <= d->LineCount; ++i) IncludeMark(d->Lines[i].Flags, Of::NearMouse);
            for (int i = 1; i <= d->ArcCount; ++i) IncludeMark(d->Arcs[i].Flags, Of::NearMouse);
            done += "split " +
                    std::to_string(d->SplitAtPoint(Of::NearMouse, error, float(g.Steps[0].X), float(g.Steps[0].Y))) +
                    " ";
            ASSERT_EQ(error, QString());
        }
        // Two crossings take two splits and a touch takes one. Either way the two pieces of the
        // arc that reach outside the circle are left with a free end and are deleted.
        EXPECT_EQ(done, cured);
        EXPECT_EQ(Validate(*d), QString()) << done;
    }
}
