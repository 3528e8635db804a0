/*
 * Checks arcs and circles of a drawing document through their whole life: computing centre, radius
 * and angles from points, bounds, picking, splitting, text entry, copying through files and
 * buffers, and interactive drawing. An arc record holds numbers of points, not coordinates, so the
 * tests build points first, add the arc, and then read the computed fields after
 * ComputeArcGeometry. Records are numbered from 1, so ArcCount is also the number of the newest
 * one. Model y grows downwards while angles are counted upwards, which is why sines are subtracted
 * in the expected values. Ids carry a sign: a negative id names the same edge run backwards.
 */
#include "geometry/model/tests/DocFixture.h"

#include <cmath>
#include <random>

namespace {

constexpr double Pi = 3.14159265358979323846;

}  // namespace

class DwArcs : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        // 10 px per unit, origin at the top left, a plane drawing.
        doc->Scale = 10;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }

    // The point at an angle (y taken upwards) of a circle, as a new point.
    int PointAt(double cx, double cy, double r, double a) {
        // Subtracting the sine turns an upward angle into downward model y: centre (0, 0), r 1 and
        // angle pi/2 give (0, -1). The result is rounded to float, so the tests compare computed
        // geometry with tolerances.
        return Point(*doc, float(cx + r * std::cos(a)), float(cy - r * std::sin(a)));
    }

    // An arc from angle a1 to a2 through their mean; returns its number.
    int ArcByAngles(double cx, double cy, double r, double a1, double a2) {
        // The order of a1 and a2 sets the direction, and the mean angle picks the side: 1.0 to
        // -4.3 has its middle at -1.65 and so runs clockwise through 5.3 radian. The sweep has to
        // stay below a full turn, or the two ends would meet.
        const int s = PointAt(cx, cy, r, a1), m = PointAt(cx, cy, r, (a1 + a2) / 2);
        const int e = PointAt(cx, cy, r, a2);
        QString error;
        doc->AddArcByPoints(s, m, e, error);
        EXPECT_EQ(error, QString());
        // This is the number of the new arc only if the add succeeded. After a refusal the
        // expectation above has already failed the test, and the number belongs to an older
        // record.
        return doc->ArcCount;
    }

    int Circle(float cx, float cy, float r) {
        QString error;
        doc->AddCircle(error, cx, cy, r);
        EXPECT_EQ(error, QString());
        return doc->ArcCount;
    }
};

TEST_F(DwArcs, CacheFollowsThePointsInTheUpwardAngleConvention) {
    // From (1, 0) over the top (model y -1) to (-1, 0): counterclockwise, angles rising.
    const int up = ArcByAngles(0, 0, 1, 0, Pi);
    ASSERT_TRUE(doc->ComputeArcGeometry(up));
    // The reference stays in use after another arc has been added, so the test relies on the Arcs
    // table not moving its records when it grows.
    const ArcRecType &a = doc->Arcs[up];
    EXPECT_NEAR(a.CentreX, 0, 1e-6);
    EXPECT_NEAR(a.Radius, 1, 1e-6);
    // Rising angles mean counterclockwise; the direction is kept in the order of the two angles,
    // with no separate flag read here.
    EXPECT_LT(a.StartAngle, a.EndAngle);
    EXPECT_NEAR(a.EndAngle - a.StartAngle, Pi, 1e-6);
    float x, y;
    doc->GetArcMidPoint(up, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
    // The same half taken the other way runs clockwise.
    const int down = ArcByAngles(0, 0, 1, Pi, 0);
    ASSERT_TRUE(doc->ComputeArcGeometry(down));
    EXPECT_GT(doc->Arcs[down].StartAngle, doc->Arcs[down].EndAngle);
    // Position 0 is the arc's own start, here (-1, 0), because this arc was given from pi to 0.
    doc->GetArcPointAt(down, 0, x, y);
    EXPECT_NEAR(x, -1, 1e-6);

    // The walk starts and ends on the exact points, every step on the circle.
    ASSERT_TRUE(doc->BeginArcWalk(up, 1));
    std::vector<ModelPoint> walk;
    while (doc->NextArcPoint(x, y)) walk.push_back({x, y});
    EXPECT_GE(walk.size(), 101u);
    // Exact equality is intended: the ends have to be the stored points themselves, as values
    // recomputed from centre, radius and angle could differ in the last bits and leave gaps
    // between joined edges.
    EXPECT_EQ(walk.front().X, doc->Points[a.StartPoint].X);
    EXPECT_EQ(walk.back().X, doc->Points[a.EndPoint].X);
    for (const ModelPoint &p : walk) EXPECT_NEAR(std::hypot(p.X, p.Y), 1, 1e-5);
    // The loop above ended on a false result, so this is a second call past the end; it has to go
    // on returning false.
    EXPECT_FALSE(doc->NextArcPoint(x, y));

    // Moving a point is seen at the next use, without any invalidation.
    doc->SetPointXY(a.MiddlePoint, 0, -3);
    doc->SetPointXY(a.StartPoint, 3, 0);
    doc->SetPointXY(a.EndPoint, -3, 0);
    // The points now lie at (3, 0), (0, -3) and (-3, 0), a circle of radius 3 about the origin. A
    // stale cache would still give 1.
    ASSERT_TRUE(doc->ComputeArcGeometry(up));
    EXPECT_NEAR(doc->Arcs[up].Radius, 3, 1e-5);

    // Collinear points: degenerate, drawn as nothing, removed as bad.
    const int p = Point(*doc, 5, 5), q = Point(*doc, 6, 5), r = Point(*doc, 7, 5);
    QString error;
    doc->AddArcByPoints(p, q, r, error);
    EXPECT_FALSE(doc->ComputeArcGeometry(doc->ArcCount));
    EXPECT_EQ(doc->Arcs[doc->ArcCount].GeomState, AgsDegenerate);
    EXPECT_FALSE(doc->BeginArcWalk(doc->ArcCount, 2));
    // Preset to a wrong value, so the 0 expected below proves that the call writes a length for a
    // degenerate arc too.
    double length = 1;
    doc->GetObjectLength(doc->Arcs[doc->ArcCount].Id, length);
    EXPECT_EQ(length, 0);
    bool changed = false;
    doc->RemoveBadObjects(changed);
    EXPECT_TRUE(changed);
    // Three arcs went in and only the collinear one goes. The first two are no longer the same
    // half circle, since the first was moved out to radius 3 while the second kept radius 1.
    EXPECT_EQ(doc->ArcCount, 2);
}

TEST_F(DwArcs, FindByIdIgnoresTheSignAndZero) {
    const int n = ArcByAngles(0, 0, 1, 0, 1);
    const std::int32_t id = doc->Arcs[n].Id;
    EXPECT_EQ(doc->FindArcById(-id), n);
    // Id 0 belongs to no arc, and the answer 0 is no valid number either, so callers can test the
    // result directly.
    EXPECT_EQ(doc->FindArcById(0), 0);
    EXPECT_EQ(doc->ObjectKindLetter(id), 'A');
    // The circle is made inside the index expression, which works because the helper returns its
    // number. Circles share the table with arcs and differ only in the letter reported.
    EXPECT_EQ(doc->ObjectKindLetter(doc->Arcs[Circle(5, 5, 1)].Id), 'C');
}

// The box is that of the three points and of every circle extreme k*pi/2 the arc
// passes; the old quadrant table missed extremes of arcs over 270 degrees.
TEST_F(DwArcs, BoundsAddTheExtremesTheArcPasses) {
    // The four flags say which extremes the arc passes: right is angle 0, top pi/2, left pi and
    // bottom 3 pi/2, each up to whole turns.
    struct Case {
        const char *name;
        double a1, a2;
        bool right, top, left, bottom;
    };
    // Worked example: -4 to 0.5 passes -pi (left), -pi/2 (bottom) and 0 (right), but neither -3
    // pi/2 = -4.71 nor pi/2 = 1.57, so top is false. The clockwise case from 1.0 to -4.3 passes
    // the same three from the other side.
    const Case cases[] = {
        {"-3 to 0.5", -3, 0.5, true, false, false, true},
        {"-4 to 0.5", -4, 0.5, true, false, true, true},
        {"within one quadrant", 0.2, 1.2, false, false, false, false},
        {"half round over the top", 0.1, Pi - 0.1, false, true, false, false},
        {"all four directions, 350 degrees", -0.1, 6.0, true, true, true, true},
        {"clockwise over 300 degrees", 1.0, -4.3, true, false, true, true},
    };
    const double cx = 3, cy = -2, r = 1.5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = ArcByAngles(cx, cy, r, c.a1, c.a2);
        const BoundsType box = doc->GetArcBounds(n);
        ModelBox expected;
        std::uint16_t refs[3] = {doc->Arcs[n].StartPoint, doc->Arcs[n].MiddlePoint,
                                 doc->Arcs[n].EndPoint};
        // The expected box starts from the three points, because an arc may end between two
        // extremes; the flagged extremes can then only enlarge it.
        doc->ExtendBoundsByPoints(refs, expected);
        if (c.right) expected.Extend(cx + r, cy);
        // The top is the smallest y: cy - r = -3.5 here, and the bottom is cy + r = -0.5.
        if (c.top) expected.Extend(cx, cy - r);
        if (c.left) expected.Extend(cx - r, cy);
        if (c.bottom) expected.Extend(cx, cy + r);
        EXPECT_NEAR(box.minX, expected.minX, 1e-5);
        EXPECT_NEAR(box.maxX, expected.maxX, 1e-5);
        EXPECT_NEAR(box.minY, expected.minY, 1e-5);
        EXPECT_NEAR(box.maxY, expected.maxY, 1e-5);
    }
}

// Property: for random arcs the box holds densely sampled arc points and touches
// them on every side.
TEST_F(DwArcs, BoundsHoldAndTouchSampledArcs) {
    // The fixed seed repeats the same sequence on each run, so a failure can be traced by the arc
    // number k in the message.
    std::mt19937 rng(20240611);
    // The sweep keeps 0.05 radian away from zero and from a full turn, where the ends would fall
    // almost together and float points would hardly determine a circle.
    std::uniform_real_distribution<double> centre(-20, 20), radius(0.5, 15), angle(-2 * Pi, 2 * Pi),
        sweep(0.05, 2 * Pi - 0.05), sign(-1, 1);
    int checked = 0;
    for (int k = 0; k < 400; ++k) {
        // Drops the points and arc of the previous round, so that 400 rounds don't pile up in one
        // document.
        doc->Clear(1);
        const double cx = centre(rng), cy = centre(rng), r = radius(rng), a1 = angle(rng);
        const double a2 = a1 + (sign(rng) < 0 ? -1 : 1) * sweep(rng);
        const int n = ArcByAngles(cx, cy, r, a1, a2);
        // An arc whose rounded points give no circle is skipped. The count checked at the end
        // allows at most 9 of the 400 to drop out, so the test can't pass by skipping.
        if (!doc->ComputeArcGeometry(n)) continue;
        ++checked;
        const ArcRecType &a = doc->Arcs[n];
        const BoundsType box = doc->GetArcBounds(n);
        // Grows with the coordinates, since the points are floats with a relative rounding error:
        // centre (20, 20) and r 15 give 2e-6 * 55 + 1e-6 = 1.11e-4.
        const double tol = 2e-6 * (std::fabs(cx) + std::fabs(cy) + r) + 1e-6;
        double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
        const int samples = 20000;
        for (int i = 0; i <= samples; ++i) {
            // For a clockwise arc the difference is negative and t runs downwards, so one formula
            // serves both directions. Both i = 0 and i = samples are included, which puts the ends
            // among the samples.
            const double t = a.StartAngle + (double(a.EndAngle) - a.StartAngle) * i / samples;
            const double x = a.CentreX + a.Radius * std::cos(t), y = a.CentreY - a.Radius * std::sin(t);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        SCOPED_TRACE(testing::Message() << "arc " << k << ": centre " << cx << ", " << cy << " r "
                                        << r << " from " << a1 << " to " << a2);
        // First half of the property: no sample may lie outside the box. The second half below
        // asks that the box is not larger than needed.
        EXPECT_LE(box.minX, minX + tol);
        EXPECT_GE(box.maxX, maxX - tol);
        EXPECT_LE(box.minY, minY + tol);
        EXPECT_GE(box.maxY, maxY - tol);
        // The sampling step leaves at most r (1 - cos(step / 2)) between samples and extremes.
        const double gap = r * (1 - std::cos(2 * Pi / samples)) + tol;
        EXPECT_NEAR(box.minX, minX, gap);
        EXPECT_NEAR(box.maxX, maxX, gap);
        EXPECT_NEAR(box.minY, minY, gap);
        EXPECT_NEAR(box.maxY, maxY, gap);
    }
    EXPECT_GT(checked, 390);
}

// A long arc whose points all lie inside a rectangle but whose curve leaves it is
// not selected by that rectangle.
TEST_F(DwArcs, RectangleSelectionTakesTheWholeArc) {
    // The middle angle is 2.75, which puts the middle point near (3.15, -5.76). It is the curve
    // between the points, not the points, that leaves the first rectangle.
    const int n = ArcByAngles(5, -5, 2, -0.3, 5.8);
    BoundsType rect;
    // Round the circle of radius 2 about (5, -5) from -0.3 to 5.8 radian: its points
    // lie within x 3.1..7.1, y -5.9..-3.9, its curve reaches x 3 and y -7 and -3.
    rect.minX = 3.1f;
    rect.maxX = 7.1f;
    rect.minY = -5.9f;
    rect.maxY = -3.9f;
    doc->SelectInRect(QStringLiteral("*"), 'Y', rect);
    EXPECT_FALSE(HasMark(doc->Arcs[n].Flags, Of::Selected));
    // Three sides are moved out past the extremes 3, -7 and -3. The right side can stay, as 7.1 is
    // already beyond the curve's 7.
    rect.minX = 2.9f;
    rect.minY = -7.1f;
    rect.maxY = -2.9f;
    doc->SelectInRect(QStringLiteral("*"), 'Y', rect);
    EXPECT_TRUE(HasMark(doc->Arcs[n].Flags, Of::Selected));
    // Selecting gives every point of the arc a use, so a move drags them all.
    for (std::uint16_t p : {doc->Arcs[n].StartPoint, doc->Arcs[n].MiddlePoint, doc->Arcs[n].EndPoint})
        EXPECT_EQ(doc->Points[p].UseCount, 1);
}

TEST_F(DwArcs, HitTestOnTheSpanOrNearAPoint) {
    const int n = ArcByAngles(0, 0, 2, 0, Pi / 2);  // right to top
    struct Case {
        const char *name;
        double x, y;
        bool hit;
    };
    // A hit needs more than the right distance from the centre: (-2, 0) lies exactly on the circle
    // but outside the span from 0 to pi/2. The point (1, -1) lies within the span, yet its
    // distance 1.414 is 0.586 short of the radius, far over the tolerance 0.1.
    const Case cases[] = {
        {"middle of the span", 2 * std::cos(0.5), -2 * std::sin(0.5), true},
        {"on the circle, opposite", -2, 0, false},
        {"on the circle, below", 0, 2, false},
        {"past the end, within the tolerance of it", 0.05, -2, true},
        {"off the circle", 1, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double measure = 0;
        EXPECT_EQ(doc->HitTestArc(n, float(c.x), float(c.y), 0.1f, measure), c.hit);
    }
    const int circle = Circle(10, 0, 1);
    double measure = 0;
    EXPECT_TRUE(doc->HitTestArc(circle, 10, 1, 0.1f, measure));
    // The centre of a circle is no hit, although it is the stored MiddlePoint of the record; for a
    // circle the rim counts.
    EXPECT_FALSE(doc->HitTestArc(circle, 10, 0, 0.1f, measure));
}

TEST_F(DwArcs, CircleProbesAndOverlaps) {
    const int c = Circle(0, 0, 2);
    const std::int32_t id = doc->Arcs[c].Id;
    ModelPoint p[4];
    doc->GetCircleExtremePoints(id, p);
    // The order is left, right, top, bottom, and callers that index the array depend on it.
    const float expected[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p[i].X, expected[i][0]);
        EXPECT_FLOAT_EQ(p[i].Y, expected[i][1]);
    }
    EXPECT_TRUE(doc->IsPointInsideCircle(id, 1.9f, 0));
    // The test is strict: a point on the rim is not inside. An id that names no circle also
    // answers false, even for a point that would be inside this one.
    EXPECT_FALSE(doc->IsPointInsideCircle(id, 2, 0));
    EXPECT_FALSE(doc->IsPointInsideCircle(id + 100, 0, 0));

    // Circles of radius 10 overlap 0.4 apart, not 0.6 apart (5 % of the radius).
    for (const auto &[gap, overlap] : {std::pair{0.4f, true}, std::pair{0.6f, false}}) {
        SCOPED_TRACE(gap);
        doc->Clear(1);
        // Set again after Clear, so that each round runs at the same scale whatever Clear leaves
        // behind.
        doc->Scale = 10;
        const int a = Circle(50, 50, 10), b = Circle(50 + gap, 50, 10);
        EXPECT_EQ(doc->MarkOverlappingCircles(1), overlap);
        // Both circles of the pair are marked, not just the later one.
        EXPECT_EQ(HasMark(doc->Arcs[a].Flags, Of::Faulty), overlap);
        EXPECT_EQ(HasMark(doc->Arcs[b].Flags, Of::Faulty), overlap);
    }
}

TEST_F(DwArcs, WindingAngleAndOutline) {
    const int n = ArcByAngles(0, 0, 1, 0, Pi);
    const std::int32_t id = doc->Arcs[n].Id;
    double angle = 0;
    // Preset to true, so that the false expected below has to come from the call.
    bool on = true;
    doc->EdgeWindingAngle(id, angle, on, 0, 0);
    // Seen from the centre, the half circle covers pi. The sign depends on the direction, which is
    // not what is checked here.
    EXPECT_NEAR(std::fabs(angle), Pi, 1e-5);
    EXPECT_FALSE(on);
    doc->EdgeWindingAngle(id, angle, on, 100, 100);
    // From (100, 100) the ends, 2 apart, are seen from about 141 away at a slant of 45 degrees:
    // roughly 1.41 / 141 = 0.01 radian, within the 0.02 allowed.
    EXPECT_NEAR(angle, 0, 0.02);
    doc->EdgeWindingAngle(id, angle, on, 1, 0);
    // The point asked about is the arc's own start, so the edge reports that the point lies on it.
    EXPECT_TRUE(on);

    // The screen outline backwards is the same points in reverse order.
    doc->Scale = 50;
    PolyPointsType forward, backward;
    int nf = 0, nb = 0;
    doc->AddEdgePolyPoints(id, forward, nf);
    doc->AddEdgePolyPoints(-id, backward, nb);
    ASSERT_EQ(nf, nb);
    // Guards the comparison below, which would hold trivially for an empty outline. At 50 px per
    // unit the half circle is about 157 px long, enough for more than 10 points.
    ASSERT_GT(nf, 10);
    for (int i = 0; i < nf; ++i) EXPECT_EQ(forward[i], backward[nf - 1 - i]);
}

TEST_F(DwArcs, TableCapacityCreatesNoPoint) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 1), c = Point(*doc, 2, 0);
    QString error;
    // AddArcByPoints accepts the same three points again and again, so three points are enough to
    // fill the table.
    for (int i = 1; i <= MaxArcs; ++i) doc->AddArcByPoints(a, b, c, error);
    ASSERT_EQ(error, QString());
    doc->AddArcByPoints(a, b, c, error);
    EXPECT_EQ(error, QStringLiteral("Too many arcs."));
    // Taken just before the calls that would make their own points. The capacity has to be tested
    // before any point is created, or each refusal would leave stray points in the drawing.
    const int points = doc->PointCount;
    doc->AddArcBy3Points(error, 10, 10, 11, 11, 12, 10);
    EXPECT_EQ(error, QStringLiteral("Too many arcs."));
    doc->AddCircle(error, 20, 20, 1);
    EXPECT_EQ(error, QStringLiteral("Too many arcs."));
    EXPECT_EQ(doc->PointCount, points);
    EXPECT_EQ(doc->ArcCount, MaxArcs);
}

// The new middle point always differs from the old one's number, so only positions
// can show that an arc is drawn twice.
TEST_F(DwArcs, ThreePointArcRefusesTheSameArcByPosition) {
    QString error;
    doc->AddArcBy3Points(error, 0, 0, 1, -1, 2, 0);
    ASSERT_EQ(error, QString());
    struct Case {
        const char *name;
        float x1, y1, xm, ym, x2, y2;
        const char *error;
    };
    // The arc lies on the circle about (1, 0) with radius 1, so (1 + s, -s) = (1.707, -0.707) is
    // its point at 45 degrees: another middle point for the same curve.
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {"the same clicks", 0, 0, 1, -1, 2, 0, "This arc already exists."},
        {"another point of the same arc", 0, 0, float(1 + s), float(-s), 2, 0,
         "This arc already exists."},
        {"taken the other way", 2, 0, 1, -1, 0, 0, "This arc already exists."},
        {"the other half of the circle", 0, 0, 1, 1, 2, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int arcs = doc->ArcCount;
        doc->AddArcBy3Points(error, c.x1, c.y1, c.xm, c.ym, c.x2, c.y2);
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        // An empty expected error means the arc was added. All cases run on one document, so the
        // one that adds an arc stands last.
        EXPECT_EQ(doc->ArcCount, arcs + (*c.error ? 0 : 1));
    }
    doc->AddCircle(error, 5, 5, 1);
    doc->AddCircle(error, 5, 5, 1);
    EXPECT_EQ(error, QStringLiteral("This circle already exists."));
    doc->DuplicateCheck = false;
    doc->AddArcBy3Points(error, 0, 0, 1, -1, 2, 0);
    // The error still held the circle message before this call, so a successful add also clears
    // the text.
    EXPECT_EQ(error, QString());
}

TEST_F(DwArcs, DraggingACircleByItsCentreKeepsItsRadius) {
    const int c = Circle(2, 2, 1);
    // In a circle's record MiddlePoint is the centre and EndPoint a point on the rim, here (1, 2).
    const int centre = doc->Arcs[c].MiddlePoint, rim = doc->Arcs[c].EndPoint;
    EXPECT_EQ(doc->Points[rim].X, 1.0f);  // made left of the centre
    // Only the centre is selected, yet the rim point has to travel with it: (1, 2) moved by (3, 1)
    // is (4, 3). Left behind, it would change the radius.
    doc->SelectPoint('Y', centre);
    doc->MoveSelected(3, 1);
    EXPECT_EQ(doc->Points[centre].X, 5.0f);
    EXPECT_EQ(doc->Points[centre].Y, 3.0f);
    EXPECT_FLOAT_EQ(doc->Points[rim].X, 4.0f);  // still left of it
    EXPECT_FLOAT_EQ(doc->Points[rim].Y, 3.0f);
    float cx, cy, r;
    doc->GetCircleGeometry(c, cx, cy, r);
    EXPECT_FLOAT_EQ(r, 1);
}

TEST_F(DwArcs, ReversedDuplicatesAreRemoved) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, -1), c = Point(*doc, 2, 0);
    QString error;
    doc->AddArcByPoints(a, b, c, error);
    doc->AddArcByPoints(c, b, a, error);
    // Other points on the same places count too.
    const int a2 = Point(*doc, 0, 0), b2 = Point(*doc, 1, -1), c2 = Point(*doc, 2, 0);
    doc->AddArcByPoints(c2, b2, a2, error);
    const std::int32_t first = doc->Arcs[1].Id;
    bool changed = false;
    doc->RemoveBadObjects(changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(doc->ArcCount, 1);
    // The earliest record survives and keeps its id, so references to it stay valid when its
    // copies go.
    EXPECT_EQ(doc->Arcs[1].Id, first);
}

TEST_F(DwArcs, SplittingArcsAndCirclesAtAPoint) {
    // An arc from 0 to pi, split at pi/3.
    const int n = ArcByAngles(0, 0, 5, 0, Pi);
    // These two are set to unusual values so that the loop below can see them carried over to both
    // parts.
    doc->Arcs[n].Coinside = true;
    doc->Arcs[n].BoundKey = 9;
    const std::int32_t oldId = doc->Arcs[n].Id;
    const float px = float(5 * std::cos(Pi / 3)), py = float(-5 * std::sin(Pi / 3));
    // The split works on selected arcs, so the selection comes before it.
    doc->SelectArc('Y', n);
    QString error;
    doc->SplitAtPoint(0, error, px, py);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->ArcCount, 2);
    // Both parts get new ids; the old id must not go on naming just one of them.
    EXPECT_EQ(doc->FindArcById(oldId), 0);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const ArcRecType &a = doc->Arcs[i];
        EXPECT_TRUE(a.Coinside);
        EXPECT_EQ(a.BoundKey, 9);
        ASSERT_TRUE(doc->ComputeArcGeometry(i));
        EXPECT_NEAR(a.Radius, 5, 1e-4);
        // Both parts end at the split point (2.5, -4.33). The second therefore runs from the old
        // end back to the split, against the direction of the original arc.
        EXPECT_NEAR(doc->Points[a.EndPoint].X, px, 1e-5);
        EXPECT_NEAR(doc->Points[a.EndPoint].Y, py, 1e-5);
    }
    double l1 = 0, l2 = 0;
    doc->GetObjectLength(doc->Arcs[1].Id, l1);
    doc->GetObjectLength(doc->Arcs[2].Id, l2);
    EXPECT_NEAR(l1, 5 * Pi / 3, 1e-4);
    // The parts cover pi/3 and 2 pi/3 at radius 5, that is 5.236 and 10.472, together the 5 pi of
    // the whole arc.
    EXPECT_NEAR(l2, 10 * Pi / 3, 1e-4);

    // A circle is split wherever the point lies: into two halves.
    doc->Clear(1);
    doc->Scale = 10;
    const int c = Circle(0, 0, 4);
    doc->SelectArc('Y', c);
    doc->SplitAtPoint(0, error, 4, 0);
    ASSERT_EQ(doc->ArcCount, 2);
    for (int i = 1; i <= 2; ++i) {
        double length = 0;
        doc->GetObjectLength(doc->Arcs[i].Id, length);
        // Half of the circumference 8 pi. Both halves have to be this long, so the second cut
        // falls opposite the first.
        EXPECT_NEAR(length, 4 * Pi, 1e-3);
    }
}

TEST_F(DwArcs, CoordinateTextsShowEditAndAdd) {
    QString error;
    doc->AddObjectByText('A', QStringLiteral("Xc=0 Yc=0 R=0 A1=0 A2=90"), error);
    EXPECT_EQ(error, QStringLiteral("Invalid radius."));
    EXPECT_EQ(doc->ArcCount, 0);
    // The radius is refused before any point is made, so nothing is left behind.
    EXPECT_EQ(doc->PointCount, 0);

    // 0 to 270 degrees passes 135 degrees; 270 to 0 is the same arc.
    doc->AddObjectByText('A', QStringLiteral("Xc=0 Yc=0 R=1 A1=0 A2=270"), error);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->ArcCount, 1);
    const PointRecType &m = doc->Points[doc->Arcs[1].MiddlePoint];
    EXPECT_NEAR(m.X, std::cos(0.75 * Pi), 1e-6);
    EXPECT_NEAR(m.Y, -std::sin(0.75 * Pi), 1e-6);
    doc->AddObjectByText('A', QStringLiteral("Xc=0 Yc=0 R=1 A1=270 A2=0"), error);
    // The mean of 270 and 0 is again 135 degrees, so this is the same three points with the ends
    // swapped, and the order of the ends does not make it a new arc.
    EXPECT_EQ(error, QStringLiteral("Object based on these points already exists."));

    doc->SelectArc('Y', 1);
    char kind = ' ';
    QString text;
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(kind, 'A');
    // A centre coordinate of zero is written as 0.0, other lengths with four decimals, as the
    // second text below shows.
    EXPECT_EQ(text, QStringLiteral("Xc=0.0 Yc=0.0 R=1.0000 A1=0 A2=270"));

    // Editing puts the points at A1, (A1 + A2) / 2 and A2 on the given circle.
    doc->EditSelectedByText(QStringLiteral("Xc=1 Yc=2 R=2 A1=90 A2=360"), error);
    ASSERT_EQ(error, QString());
    const PointRecType &middle = doc->Points[doc->Arcs[1].MiddlePoint];
    EXPECT_NEAR(middle.X, 1 - std::sqrt(2.0), 1e-6);
    // Y in the text counts upwards, so Yc=2 is model y -2. The middle angle is (90 + 360) / 2 =
    // 225 degrees, which gives y = -2 - 2 sin 225 = -0.586.
    EXPECT_NEAR(middle.Y, -2 + std::sqrt(2.0), 1e-6);
    // An end angle of a whole turn reads 0.
    ASSERT_TRUE(doc->ComputeArcGeometry(1));
    // Written straight into the cache after it has been brought up to date, so that the text is
    // made from an end angle of exactly one full turn, free of rounding.
    doc->Arcs[1].StartAngle = float(Pi / 2);
    doc->Arcs[1].EndAngle = FullTurn;
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(text, QStringLiteral("Xc=1.0000 Yc=2.0000 R=2.0000 A1=90 A2=0"));
    doc->EditSelectedByText(QStringLiteral("Xc=1 Yc=2 R=-1 A1=180 A2=360"), error);
    EXPECT_EQ(error, QStringLiteral("Invalid radius."));

    // The texts are read from and applied to the selection, so the arc has to leave it before the
    // circle is tried.
    doc->UnselectAll(false);
    doc->AddObjectByText('C', QStringLiteral("Xc=5 Yc=5 R=2"), error);
    ASSERT_EQ(error, QString());
    doc->SelectArc('Y', doc->ArcCount);
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(kind, 'C');
    // The text of a circle ends in a blank and has no angles.
    EXPECT_EQ(text, QStringLiteral("Xc=5.0000 Yc=5.0000 R=2.0000 "));
    doc->EditSelectedByText(QStringLiteral("Xc=5 Yc=5 R=3"), error);
    float cx, cy, r;
    doc->GetCircleGeometry(doc->ArcCount, cx, cy, r);
    EXPECT_FLOAT_EQ(r, 3);
}

// A circle has no start point, and keeps none through every copy of it.
TEST_F(DwArcs, CircleStartPointZeroSurvivesFileUndoFragmentAndPaste) {
    // A point before the circle keeps the circle's points from being numbers 1 and 2, so the
    // renumbering in the fragment below can be seen.
    Point(*doc, 9, 9);
    const int c = Circle(2, 2, 1);
    ASSERT_EQ(doc->Arcs[c].StartPoint, 0);

    const QByteArray text = Save(*doc);
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, text), QString());
    EXPECT_EQ(copy->Arcs[1].StartPoint, 0);
    EXPECT_TRUE(copy->Arcs[1].IsCircle());

    doc->StoreUndo();
    doc->SelectArc('Y', c);
    doc->DeleteSelected(0);
    ASSERT_EQ(doc->ArcCount, 0);
    doc->Undo();
    ASSERT_EQ(doc->ArcCount, 1);
    EXPECT_EQ(doc->Arcs[1].StartPoint, 0);

    // Read into a document that already has points: the fragment base is not 0.
    doc->SelectArc('Y', 1);
    const QString path = Path(QStringLiteral("circle.frg"));
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QString(), nullptr);
    doc->WriteFragment(1, 1, 3, 3);
    SerClose();
    // The fragment numbers its own points from 1: the centre becomes 1 and the rim 2, while the
    // missing start stays 0.
    EXPECT_TRUE(ReadAll(path).contains("Arc#1=0 1 2 "));
    auto other = MakeDoc();
    Point(*other, 7, 7);
    Point(*other, 8, 8);
    QString error;
    SerResetStreamSize();
    SerOpen(SerTextRead, path, QString(), nullptr);
    other->ReadFragment(error, 0, 0);
    SerClose();
    ASSERT_EQ(error, QString());
    ASSERT_EQ(other->ArcCount, 1);
    // The two points already there shift the fragment's numbers by 2, so the centre 1 becomes 3.
    // Shifting the 0 as well would give a start point 2 and turn the circle into an arc.
    EXPECT_EQ(other->Arcs[1].StartPoint, 0);
    EXPECT_EQ(other->Arcs[1].MiddlePoint, 3);
    EXPECT_TRUE(HasMark(other->Arcs[1].Flags, Of::Selected));

    doc->CopyToPasteBuffer();
    doc->PasteFromBuffer(error, 10, 10);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->ArcCount, 2);
    EXPECT_EQ(doc->Arcs[2].StartPoint, 0);
    float cx, cy, r;
    doc->GetCircleGeometry(2, cx, cy, r);
    EXPECT_FLOAT_EQ(cx, 11);  // the box corner (1, 1) goes to (10, 10)
    EXPECT_FLOAT_EQ(r, 1);
}

TEST_F(DwArcs, MalformedArcFragmentsAppendNothing) {
    ArcByAngles(0, 0, 1, 0, 2);
    doc->SelectArc('Y', 1);
    const QString path = Path(QStringLiteral("arc.frg"));
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QString(), nullptr);
    doc->WriteFragment(0, 0, 1, 1);
    SerClose();
    const QByteArray good = ReadAll(path);
    // Makes sure the text to be replaced is really there; otherwise the loop would read the good
    // fragment three times.
    ASSERT_TRUE(good.contains("Arc#1=1 2 3 "));
    // The fragment has three points, so 9 is out of range, and 0 is refused as middle or end. A 0
    // as the start is not among the bad cases, since that is how a circle is written.
    for (const char *bad : {"Arc#1=1 2 9 ", "Arc#1=1 0 3 ", "Arc#1=1 2 0 "}) {
        SCOPED_TRACE(bad);
        QByteArray text = good;
        text.replace("Arc#1=1 2 3 ", bad);
        WriteAll(Path(QStringLiteral("bad.frg")), text);
        auto other = MakeDoc();
        QString error;
        SerResetStreamSize();
        SerOpen(SerTextRead, Path(QStringLiteral("bad.frg")), QString(), nullptr);
        other->ReadFragment(error, 0, 0);
        SerClose();
        // The failure shows in the state of the stream, which is still readable after closing.
        EXPECT_FALSE(SerOk());
        EXPECT_EQ(other->ArcCount, 0);
        // The points in this fragment are sound, yet they must not be kept when the arc that uses
        // them is refused.
        EXPECT_EQ(other->PointCount, 0);
    }
}

TEST_F(DwArcs, PickingPrefersLinesAndTakesTheNearestArc) {
    // A line 5 px from the mouse and an arc through the mouse: the line is taken.
    doc->PointsPickable = false;
    const int a = Point(*doc, 0, 0.5f), b = Point(*doc, 10, 0.5f);
    Line(*doc, a, b);
    ArcByAngles(5, 3, 3, Pi / 4, 3 * Pi / 4);  // its top at (5, 0)
    bool found = false;
    doc->SelectNear(QStringLiteral("*"), 0, found, 5, 0);
    EXPECT_TRUE(found);
    EXPECT_TRUE(HasMark(doc->Lines[1].Flags, Of::Selected));
    EXPECT_FALSE(HasMark(doc->Arcs[1].Flags, Of::Selected));
    // Arcs only: the arc is taken; a second arc farther away is not.
    ArcByAngles(5, 3.5f, 3, Pi / 4, 3 * Pi / 4);
    doc->UnselectAll(false);
    found = false;
    // The tops of the arcs are at y 0 and 0.5, so from y 0.05 they are 0.5 px and 4.5 px away:
    // both are close, and the nearer one has to win.
    doc->SelectNear(QStringLiteral("A"), 0, found, 5, 0.05f);
    EXPECT_TRUE(found);
    EXPECT_TRUE(HasMark(doc->Arcs[1].Flags, Of::Selected));
    EXPECT_FALSE(HasMark(doc->Arcs[2].Flags, Of::Selected));
    // Picking the base edge again leaves none.
    found = false;
    doc->SelectNear(QStringLiteral("A"), 5, found, 5, 0.05f);
    std::int32_t id = 0;
    doc->FindBaseEdge(id);
    EXPECT_EQ(id, doc->Arcs[1].Id);
    found = false;
    doc->SelectNear(QStringLiteral("A"), 5, found, 5, 0.05f);
    doc->FindBaseEdge(id);
    // The variable still held the arc's id, so the 0 shows both that the second pick cleared the
    // base edge and that the lookup reports this.
    EXPECT_EQ(id, 0);
}

TEST_F(DwArcs, BreakPointOnASingleArcLiesOnItsCircle) {
    Circle(20, 15, 5);
    bool found = false;
    float x, y;
    // 3 px outside the rim, at 45 degrees.
    const double d = 5.3;
    // Model units times 10 give the mouse pixel (237, 113), that is 3.7 right of and 3.7 above the
    // centre, so the rounding leaves the direction at 45 degrees.
    doc->BreakObjectsAt(int(std::lround((20 + d * std::cos(Pi / 4)) * 10)),
                        int(std::lround((15 - d * std::sin(Pi / 4)) * 10)), found, x, y);
    ASSERT_TRUE(found);
    // The point found has to be moved onto the circle, not left where the mouse was, about 5.23
    // from the centre.
    EXPECT_NEAR(std::hypot(x - 20, y - 15), 5, 1e-4);
    EXPECT_NEAR(std::atan2(15 - y, x - 20), Pi / 4, 0.01);
}

TEST_F(DwArcs, ContourStepLeavesAlongTheTangent) {
    // From (1, 0) counterclockwise over the top to (-1, 0).
    const int n = ArcByAngles(0, 0, 1, 0, Pi);
    const ArcRecType &a = doc->Arcs[n];
    doc->ClearContourTags();
    bool found = false;
    doc->TagContourGroup(true, 5, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(a.ContourTag, 5);
    ContourStepState state;
    std::int32_t id = 0;
    int next = 0;
    float angle = 0;
    found = false;
    doc->NextContourEdge(5, a.StartPoint, 0, QString(), 0, 0, state, 1, found, id, next, angle);
    ASSERT_TRUE(found);
    // Leaving from the start point runs the arc in its own direction, so the id comes back
    // positive; from the end point below it comes back negative.
    EXPECT_EQ(id, a.Id);
    EXPECT_EQ(next, a.EndPoint);
    // Arriving at (-1, 0) heading down; the angle points back up along the arc.
    EXPECT_NEAR(angle, Pi / 2, 1e-4);
    // A fresh state makes this a first step of its own and not a continuation of the step above.
    state = ContourStepState();
    found = false;
    doc->NextContourEdge(5, a.EndPoint, 0, QString(), 0, 0, state, 1, found, id, next, angle);
    ASSERT_TRUE(found);
    EXPECT_EQ(id, -a.Id);
    EXPECT_EQ(next, a.StartPoint);
    EXPECT_NEAR(angle, Pi / 2, 1e-4);
}

TEST_F(DwArcs, ArcsAndCirclesAreDrawnOnTheBitmap) {
    SetColorScheme(1);
    doc->CurrentColour = 3;
    const int c = Circle(20, 15, 5);  // 200, 150 on the screen, 50 px radius
    const int p = Point(*doc, 25, 2), q = Point(*doc, 30, 2), r = Point(*doc, 35, 2);
    QString error;
    doc->AddArcByPoints(p, q, r, error);  // degenerate
    doc->Redraw();
    const QImage &image = editor.bitmap;
    // Taken from a corner where nothing is drawn; each later check compares with this colour.
    const QRgb background = image.pixel(5, 5);
    // Looks at a 3 by 3 block, since rounding may put the line one pixel beside the computed
    // place.
    auto drawnNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(x + dx, y + dy) != background) return true;
        return false;
    };
    EXPECT_TRUE(drawnNear(200, 100));
    EXPECT_TRUE(drawnNear(250, 150));
    // The rim at 45 degrees: 50 * 0.707 = 35 px right of and above the centre (200, 150).
    EXPECT_TRUE(drawnNear(235, 115));
    // Inside the circle, 15 px from the centre: the disc is not filled.
    EXPECT_FALSE(drawnNear(215, 150));
    // The degenerate arc between its points: nothing.
    EXPECT_FALSE(drawnNear(275, 20));
    EXPECT_NE(doc->Arcs[c].GeomState, AgsDegenerate);
}

// ---------------------------------------------------------------------------
// Drawing tools

TEST_F(DwArcs, ArcByCentreSwingsWhenTheMousePassesRightOfTheCentre) {
    doc->Scale = 1;
    // The quarter pixel keeps the centre off whole mouse rows: y 150 is 0.25 away from the
    // horizontal through it and y 151 is 0.75 away, both inside the 0.9 px band.
    doc->SetMarker(1, 200, 150.25f);  // centre
    doc->SetMarker(2, 200, 50.25f);   // start, straight above
    doc->ResetArcTracking();
    QString error;
    struct Move {
        int x, y, flip;
        const char *what;
    };
    // Each move is judged against the one before, so the order matters. Crossing the horizontal
    // right of the centre turns the flip over, and crossing it on the left leaves it alone. Inside
    // the band small movements change nothing, so the preview does not flicker between its two
    // sides.
    const Move moves[] = {
        {300, 160, 0, "first move, below the horizontal"},
        {300, 140, 1, "up across it, right of the centre"},
        {300, 160, 0, "back down across it"},
        {100, 140, 0, "up across it, left of the centre"},
        {100, 160, 0, "down across it, left of the centre"},
        {300, 150, 1, "into the band from below counts as a crossing"},
        {300, 151, 1, "within 0.9 px of the horizontal"},
        {300, 150, 1, "again within 0.9 px"},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.what);
        // The last argument tells a mouse move (false) from the click that makes the arc (true).
        doc->TrackArcByCentre(m.x, m.y, error, false);
        EXPECT_EQ(doc->TrackFlip, m.flip);
        EXPECT_EQ(doc->ArcPreviewState, 1);
    }
    // Flipped: the arc goes round the left of the centre.
    doc->TrackArcByCentre(300, 140, error, false);
    doc->TrackArcByCentre(300, 160, error, false);
    doc->TrackArcByCentre(300, 140, error, false);
    ASSERT_EQ(doc->TrackFlip, 1);
    doc->TrackArcByCentre(300, 140, error, true);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->ArcCount, 1);
    // From straight above the centre to its right, the short way would have its middle at x over
    // 200; only the long way round has it on the left.
    EXPECT_LT(doc->Points[doc->Arcs[1].MiddlePoint].X, 200);
    EXPECT_EQ(doc->ArcPreviewState, 0);
    // The click ends the tracking, so the next arc starts without the flip of this one.
    EXPECT_EQ(doc->TrackFlip, 0);

    // Ends less than 16 px apart: no preview, and a click makes nothing.
    doc->TrackArcByCentre(205, 40, error, false);
    // The mouse at (205, 40) is about 11.4 px from the start marker.
    EXPECT_EQ(doc->ArcPreviewState, 0);
    doc->TrackArcByCentre(205, 40, error, true);
    EXPECT_EQ(doc->ArcCount, 1);
}

TEST_F(DwArcs, RadiusConcentricAndSlidingEdits) {
    doc->Scale = 10;
    const int n = ArcByAngles(10, 10, 5, 0, Pi / 2);
    // Dragging inwards by more than the radius stops at 5 px.
    doc->ChangeArcRadius(n, 150, 100, 101, 100);
    ASSERT_TRUE(doc->ComputeArcGeometry(n));
    // Dragging from 150 to 101 takes 49 px off a radius of 50 px. The 1 px left is raised to the
    // limit of 5 px, which is 0.5 units, and so the arc can't collapse into its centre.
    EXPECT_NEAR(doc->Arcs[n].Radius, 0.5, 1e-5);
    EXPECT_NEAR(doc->Arcs[n].CentreX, 10, 1e-4);
    doc->ChangeArcRadius(n, 105, 100, 135, 100);
    ASSERT_TRUE(doc->ComputeArcGeometry(n));
    // 30 px outwards from the 5 px above make 35 px.
    EXPECT_NEAR(doc->Arcs[n].Radius, 3.5, 1e-4);

    // Sliding a point changes the extent, never the circle.
    const int end = doc->Arcs[n].EndPoint;
    doc->MovePointAlongArc(n, end, -20, 5);
    ASSERT_TRUE(doc->ComputeArcGeometry(n));
    EXPECT_NEAR(doc->Arcs[n].Radius, 3.5, 1e-4);
    // The position asked for is not on the circle, so the point has to be brought back to radius
    // 3.5 about (10, 10).
    EXPECT_NEAR(std::hypot(doc->Points[end].X - 10, doc->Points[end].Y - 10), 3.5, 1e-4);
    EXPECT_LT(doc->Points[end].X, 10);

    const int c = Circle(30, 30, 2);
    // The first arc gives the centre and the second is moved to it, keeping its radius.
    doc->MakeConcentric(n, c);
    float cx, cy, r;
    doc->GetCircleGeometry(c, cx, cy, r);
    EXPECT_NEAR(cx, 10, 1e-4);
    EXPECT_NEAR(cy, 10, 1e-4);
    EXPECT_NEAR(r, 2, 1e-5);
}

TEST_F(DwArcs, ErasingAPreviewRestoresTheScreen) {
    doc->Redraw();
    const QImage before = editor.bitmap.copy();
    doc->SetMarker(1, 5, 5);
    doc->SetMarker(2, 15, 5);
    // The markers stay on the screen while previews come and go, so this picture, and not the one
    // before them, is what erasing has to restore.
    const QImage marked = editor.bitmap.copy();
    doc->DrawArcPreview(10, 2);
    EXPECT_EQ(doc->ArcPreviewState, 1);
    EXPECT_NE(editor.bitmap, marked);
    doc->DrawArcPreview(10, 1);  // the next preview replaces the last one
    doc->ErasePreview();
    // The second call has no preview left to take away and must leave the picture as it is.
    doc->ErasePreview();
    EXPECT_EQ(editor.bitmap, marked);
    doc->DrawCirclePreview(8, 5);
    // State 1 is an arc preview, 2 a circle preview and 0 none.
    EXPECT_EQ(doc->ArcPreviewState, 2);
    doc->DrawCirclePreview(9, 5);
    doc->ErasePreview();
    EXPECT_EQ(editor.bitmap, marked);
    // Collinear positions show nothing.
    doc->DrawArcPreview(10, 5);
    // Both markers and the position lie on y = 5, so there is no circle through them.
    EXPECT_EQ(doc->ArcPreviewState, 0);
    EXPECT_EQ(editor.bitmap, marked);
    // Proves that the markers are drawn at all, so the comparisons above were not made between
    // blank pictures.
    EXPECT_NE(before, marked);
}

// A dome typed to meet the axis ends on it (x = 0) and passes the check: the
// end at 90 degrees must not land a hair left of the axis. The same for ends
// typed within the drawing's zero of the axis, lines included.
TEST_F(DwArcs, EndsTypedOntoTheAxisLieOnIt) {
    // The lines close the outline of each dome. In the last case the arc ends at x = 0.0004 + cos
    // 90.01 = 0.0002, and one line starts at -0.0003; both are under the limit of 0.001 and have
    // to become exactly 0.
    const struct {
        const char *name;
        const char *arc;
        std::vector<const char *> lines;
    } cases[] = {
        {"quarter dome", "Xc=0 Yc=0 R=1.5 A1=0 A2=90", {"X1=0 Y1=0 X2=1.5 Y2=0", "X1=0 Y1=0 X2=0 Y2=1.5"}},
        {"reversed", "Xc=0 Yc=0 R=1.5 A1=90 A2=0", {"X1=0 Y1=0 X2=1.5 Y2=0", "X1=0 Y1=0 X2=0 Y2=1.5"}},
        {"half dome", "Xc=0 Yc=2 R=0.7 A1=-90 A2=90", {"X1=0 Y1=1.3 X2=0 Y2=2.7"}},
        {"end within the zero", "Xc=0.0004 Yc=0 R=1 A1=0 A2=90.01",
         {"X1=0 Y1=0 X2=1.0004 Y2=0", "X1=-0.0003 Y1=0 X2=0 Y2=1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc->Clear(1);
        // Set after Clear and before anything is added, because the ends are to be placed on the
        // axis while they are being entered.
        doc->AxisSym = true;
        QString error;
        doc->AddObjectByText('A', QString::fromLatin1(c.arc), error);
        ASSERT_EQ(error, QString());
        for (const char *line : c.lines) {
            doc->AddObjectByText('L', QString::fromLatin1(line), error);
            ASSERT_EQ(error, QString()) << line;
        }
        for (int p = 1; p <= doc->PointCount; ++p) {
            const float x = doc->Points[p].X;
            // A point lies exactly on the axis or at least 0.001 from it; anything between would
            // leave a sliver beside the axis.
            EXPECT_TRUE(x == 0.0f || std::fabs(x) >= 0.001f) << "point " << p << " at x = " << x;
        }
        // Raised by hand, so that the check below sees the geometry as changed.
        doc->GeometryChanged = true;
        QString message, gridMessage;
        int frame = 0;
        doc->ValidateGeometry(false, message, gridMessage, frame);
        EXPECT_EQ(message, QString());
    }
}
