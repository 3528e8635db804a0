#include "geometry/model/tests/DocFixture.h"

#include <cmath>

class DwSpln : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        // 10 px per unit, origin at the top left, a plane drawing.
        doc->Scale = 10;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }

    // A spline (or polyline) through new points at the positions; returns its number.
    int Object(std::initializer_list<std::pair<float, float>> positions, bool polyline = false) {
        QString error;
        doc->NewSpline(error);
        EXPECT_EQ(error, QString());
        const int n = doc->SplineCount;
        doc->Splines[n].IsPolyline = polyline;
        for (const auto &[x, y] : positions) doc->AppendPointToSpline(n, Point(*doc, x, y));
        doc->UpdateSplineGeometry(n);
        return n;
    }

    // An object through existing points.
    int ObjectOn(std::initializer_list<int> points, bool polyline = false) {
        QString error;
        doc->NewSpline(error);
        const int n = doc->SplineCount;
        doc->Splines[n].IsPolyline = polyline;
        for (int p : points) doc->AppendPointToSpline(n, p);
        doc->UpdateSplineGeometry(n);
        return n;
    }
};

// A spline of two points repeats both in its work array, so it runs along the chord
// with P(t) = E1 + (E2 - E1)(-t^3 + 1.5 t^2 + 0.5 t).
TEST_F(DwSpln, TwoPointSplineFollowsItsChord) {
    const int n = Object({{1, 2}, {5, -1}});
    doc->BeginSplineWalk(n);
    for (int i = 0; i <= 10; ++i) {
        const double t = i / 10.0, f = -t * t * t + 1.5 * t * t + 0.5 * t;
        float x, y;
        doc->SplinePointAt(1, t, x, y);
        EXPECT_NEAR(x, 1 + 4 * f, 1e-6);
        EXPECT_NEAR(y, 2 - 3 * f, 1e-6);
    }
    EXPECT_NEAR(doc->Splines[n].Length, 5, 1e-5);
}

TEST_F(DwSpln, StepsRefineOnlyWhereTheCurveBends) {
    // Equally spaced points on a line: the inner segment runs uniformly.
    const int straight = Object({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(doc->Splines[straight].Points[1].Step, 0.25f);
    // A hairpin: the middle segment turns back on itself.
    const int sharp = Object({{0, 0}, {10, 0}, {0, 0.01f}, {-10, 0.01f}});
    EXPECT_EQ(doc->Splines[sharp].Points[1].Step, 0.0078125f);
    // The walk visits t = 0, s, ..., 1 of every segment, joints twice.
    for (int n : {straight, sharp}) {
        int expected = 0;
        for (int k = 0; k < 3; ++k) expected += int(1 / doc->Splines[n].Points[k].Step) + 1;
        doc->BeginSplineWalk(n);
        int points = 0;
        float x, y;
        while (doc->NextSplinePoint(x, y)) ++points;
        EXPECT_EQ(points, expected);
    }
}

TEST_F(DwSpln, PolylineLengthMiddleAndCacheInvalidation) {
    const int n = Object({{0, 0}, {3, 0}, {3, 4}}, true);
    const SplainRecType &s = doc->Splines[n];
    EXPECT_FLOAT_EQ(s.Length, 7);
    // Half of 7 lies 0.5 up the second chord.
    EXPECT_FLOAT_EQ(s.MidX, 3);
    EXPECT_FLOAT_EQ(s.MidY, 0.5f);
    EXPECT_FLOAT_EQ(s.MaxY, 4);
    const std::uint32_t crc = s.PointsCrc;
    // Moving a point or changing the kind is seen at the next use.
    doc->SetPointXY(s.Points[2].PointNo, 3, 8);
    double length = 0;
    doc->GetObjectLength(s.Id, length);
    EXPECT_FLOAT_EQ(float(length), 11);
    EXPECT_NE(s.PointsCrc, crc);
    doc->SetSplineKind(n, false);
    doc->GetObjectLength(s.Id, length);
    EXPECT_GT(length, 11);
    doc->SetSplineKind(n, true);
    doc->GetObjectLength(s.Id, length);
    EXPECT_FLOAT_EQ(float(length), 11);
}

TEST_F(DwSpln, BoxEnclosesTheOvershootOfTheCurve) {
    // Catmull-Rom overshoots the points around a sharp turn.
    const int n = Object({{0, 0}, {4, 0}, {4, 0.5f}, {0, 0.5f}});
    const SplainRecType &s = doc->Splines[n];
    EXPECT_GT(s.MaxX, 4.0f);
    doc->BeginSplineWalk(n);
    float x, y;
    while (doc->NextSplinePoint(x, y)) {
        EXPECT_LE(x, s.MaxX + 1e-5f);
        EXPECT_GE(x, s.MinX - 1e-5f);
        EXPECT_LE(y, s.MaxY + 1e-5f);
        EXPECT_GE(y, s.MinY - 1e-5f);
    }
}

TEST_F(DwSpln, DistanceToTheCurve) {
    const int line = Object({{0, 0}, {10, 0}});
    EXPECT_NEAR(doc->SplineDistSqr(line, 4, 3), 9, 1e-4);
    QString error;
    doc->NewSpline(error);
    EXPECT_EQ(doc->SplineDistSqr(doc->SplineCount, 0, 0), -1);
    doc->AppendPointToSpline(doc->SplineCount, Point(*doc, 50, 50));
    EXPECT_EQ(doc->SplineDistSqr(doc->SplineCount, 0, 0), -1);
}

TEST_F(DwSpln, CleaningThePointList) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0), c = Point(*doc, 1, 1);
    const int a2 = Point(*doc, 0, 0.0001f);
    // Appending a point on the last one drops the earlier of the two.
    const int n = ObjectOn({a, b, c});
    doc->AppendPointToSpline(n, Point(*doc, 1, 1));
    ASSERT_EQ(doc->Splines[n].NPoints(), 3);
    EXPECT_EQ(doc->Splines[n].Points[2].PointNo, doc->PointCount);
    // First = last: closed, and it survives cleaning.
    const int closed = ObjectOn({a, b, c, a});
    EXPECT_TRUE(doc->IsClosedSpline(closed));
    // Two coinciding points make a one-point object, gone at the next clean-up.
    const int two = ObjectOn({a, a2});
    EXPECT_EQ(doc->Splines[two].NPoints(), 1);
    bool changed = false;
    doc->RemoveBadObjects(changed);
    EXPECT_EQ(doc->SplineCount, 2);
    EXPECT_TRUE(doc->IsClosedSpline(2));
}

TEST_F(DwSpln, TableCapacity) {
    QString error;
    for (int i = 1; i <= MaxSplines; ++i) doc->NewSpline(error);
    ASSERT_EQ(error, QString());
    doc->CurrentSpline = 7;
    doc->NewSpline(error);
    EXPECT_EQ(error, QStringLiteral("Too many splines or polylines."));
    EXPECT_EQ(doc->SplineCount, MaxSplines);
    EXPECT_EQ(doc->CurrentSpline, 7);
}

TEST_F(DwSpln, SplittingNearAPoint) {
    // Five points; split at a position near the third one.
    const int n = Object({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}, true);
    doc->Splines[n].BoundKey = 5;
    doc->Splines[n].Coinside = true;
    const std::int32_t oldId = doc->Splines[n].Id;
    const int third = doc->Splines[n].Points[2].PointNo;
    doc->SelectSpline('Y', n);
    QString error;
    doc->SplitAtPoint(0, error, 4.1f, 0);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->SplineCount, 2);
    EXPECT_EQ(doc->FindSplineById(oldId), 0);
    const SplainRecType &first = doc->Splines[1], &second = doc->Splines[2];
    // The split point is the third point (caught within 8 px); the pieces meet there.
    EXPECT_EQ(first.Points.back().PointNo, second.Points.front().PointNo);
    EXPECT_EQ(first.NPoints() + second.NPoints(), 6);
    EXPECT_TRUE(first.IsPolyline && second.IsPolyline);
    EXPECT_EQ(first.BoundKey, 5);
    EXPECT_TRUE(second.Coinside);
    EXPECT_NEAR(doc->Points[first.Points.back().PointNo].X, 4, 1e-6);
    (void)third;

    // A corner a hair from the split point (beyond the snap, within a tenth of the
    // chord) stays: leaving it out would cut the corner off.
    doc->Clear(1);
    doc->Scale = 1000;
    const int m = Object({{0, 0}, {2, 0}, {4, 1}, {6, 0}, {8, 0}}, true);
    doc->SelectSpline('Y', m);
    doc->SplitAtPoint(0, error, 4.1f, 0.95f);
    ASSERT_EQ(doc->SplineCount, 2);
    ASSERT_EQ(doc->Splines[1].NPoints(), 4);  // 0, 2, the corner (4, 1), split
    EXPECT_EQ(doc->Points[doc->Splines[1].Points[2].PointNo].X, 4.0f);
    EXPECT_EQ(doc->Points[doc->Splines[1].Points[2].PointNo].Y, 1.0f);
    EXPECT_EQ(doc->Splines[2].NPoints(), 3);  // split, 6, 8
    EXPECT_NEAR(doc->Points[doc->Splines[2].Points[0].PointNo].X, 4.1, 1e-6);
    EXPECT_EQ(doc->Points[doc->Splines[2].Points[1].PointNo].X, 6.0f);

    // At the object's own end nothing is split and the element goes.
    IncludeMark(doc->Splines[1].Flags, Of::WorkMark);
    doc->DwgSplains::SplitAtPoint(Of::WorkMark, doc->Splines[1].Points[0].PointNo, error);
    EXPECT_EQ(doc->SplineCount, 2);
    EXPECT_FALSE(HasMark(doc->Splines[1].Flags, Of::WorkMark));
}

TEST_F(DwSpln, DeletingASelectedPointKeepsTheRest) {
    const int n = Object({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    const int second = doc->Splines[n].Points[1].PointNo;
    doc->SelectPoint('Y', second);
    doc->DeleteSelected(0);
    ASSERT_EQ(doc->SplineCount, 1);
    EXPECT_EQ(doc->Splines[1].NPoints(), 3);
    EXPECT_EQ(doc->PointCount, 3);
    for (const SplainNodeRecType &node : doc->Splines[1].Points) EXPECT_LE(node.PointNo, 3);
}

TEST_F(DwSpln, CopyKeepsTheKindAndSelectsTheCopy) {
    const int n = Object({{0, 0}, {1, 1}, {2, 0}}, true);
    doc->SelectSpline('Y', n);
    QString error;
    doc->CopySelected('C', error, 0, 0, 0, 5, 0);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->SplineCount, 2);
    EXPECT_TRUE(doc->Splines[2].IsPolyline);
    EXPECT_EQ(doc->Points[doc->Splines[2].Points[2].PointNo].X, 7.0f);
    EXPECT_FALSE(HasMark(doc->Splines[1].Flags, Of::Selected));
    EXPECT_TRUE(HasMark(doc->Splines[2].Flags, Of::Selected));
}

// Changing the kind of the selection unselects it; its points must not stay in use,
// or a later move would drag them.
TEST_F(DwSpln, ChangingTheKindGivesBackThePointUses) {
    const int n = Object({{0, 0}, {1, 1}, {2, 0}});
    doc->SelectSpline('Y', n);
    for (const SplainNodeRecType &node : doc->Splines[n].Points)
        EXPECT_EQ(doc->Points[node.PointNo].UseCount, 1);
    EXPECT_FALSE(doc->GetSelectedSplineKind());
    doc->SetSelectedSplineKind(true);
    EXPECT_TRUE(doc->Splines[n].IsPolyline);
    EXPECT_FALSE(HasMark(doc->Splines[n].Flags, Of::Selected));
    for (const SplainNodeRecType &node : doc->Splines[n].Points)
        EXPECT_EQ(doc->Points[node.PointNo].UseCount, 0);
    doc->MoveSelected(5, 5);
    EXPECT_EQ(doc->Points[doc->Splines[n].Points[0].PointNo].X, 0.0f);
}

TEST_F(DwSpln, SelectingAClosedObjectCountsItsEndTwice) {
    const int a = Point(*doc, 0, 0), b = Point(*doc, 1, 0), c = Point(*doc, 1, 1);
    const int n = ObjectOn({a, b, c, a});
    doc->SelectSpline('Y', n);
    EXPECT_EQ(doc->Points[a].UseCount, 2);
    EXPECT_EQ(doc->Points[b].UseCount, 1);
    doc->SelectSpline('N', n);
    EXPECT_EQ(doc->Points[a].UseCount, 0);
}

TEST_F(DwSpln, PickingTakesTheFirstObjectAndFollowsTheTool) {
    Object({{0, 0}, {10, 0.5f}});            // 0.15 from the mouse, spline
    Object({{0, 0.1f}, {10, 0.1f}}, true);   // nearer, polyline
    int segment = 0, n = 0;
    doc->FindSplineAt(false, 0, segment, n, 5, 0.1f);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(segment, 1);
    doc->SplineKindMode = 2;
    doc->FindSplineAt(false, 0, segment, n, 5, 0.1f);
    EXPECT_EQ(n, 2);
    doc->SplineKindMode = 1;
    doc->FindSplineAt(false, 0, segment, n, 5, 0.1f);
    EXPECT_EQ(n, 1);
    doc->SplineKindMode = 2;
    doc->FindSplineAt(false, 0, segment, n, 5, 0.5f);
    EXPECT_EQ(n, 2);
    doc->FindSplineAt(false, 0, segment, n, 5, 3);
    EXPECT_EQ(n, 0);
}

TEST_F(DwSpln, CoordinateTexts) {
    const int n = Object({{0, 0}, {1, -2}}, true);
    doc->SelectSpline('Y', n);
    char kind = ' ';
    QString text;
    doc->GetSelectedCoordsText(kind, text);
    EXPECT_EQ(kind, 'E');
    EXPECT_EQ(text, QStringLiteral("X1=0.0 Y1=0.0 X2=1.0000 Y2=2.0000 "));

    // Edited to three points: the ends move, the middle is new.
    QString error;
    doc->EditSelectedByText(QStringLiteral("X1=0 Y1=0 X2=2 Y2=1 X3=4 Y3=0"), error);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(doc->Splines[n].NPoints(), 3);
    EXPECT_EQ(doc->PointCount, 3);
    EXPECT_EQ(doc->Points[doc->Splines[n].Points[2].PointNo].X, 4.0f);
    for (const SplainNodeRecType &node : doc->Splines[n].Points)
        EXPECT_EQ(doc->Points[node.PointNo].UseCount, 1);
    // Back to two points: the middle point, used by nothing else, goes.
    doc->EditSelectedByText(QStringLiteral("X1=0 Y1=0 X2=4 Y2=0"), error);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(doc->Splines[n].NPoints(), 2);
    EXPECT_EQ(doc->PointCount, 2);

    struct Case {
        const char *name;
        char kind;
        const char *command;
        const char *error;
    };
    const Case cases[] = {
        {"one point", 'S', "X1=5 Y1=5", "At least two points needed."},
        {"odd signs", 'S', "X1=5 Y1=5 X2=6", "Parameter Y2 not found."},
        {"the same points", 'E', "X1=0 Y1=0 X2=4 Y2=0", "Object based on these points already exists."},
        {"a spline", 'S', "X1=0 Y1=5 X2=4 Y2=5 X3=8 Y3=6", ""},
    };
    doc->UnselectAll(false);
    doc->SplineKindMode = 2;  // the polyline tool is active: 'S' still makes a spline
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc->AddObjectByText(c.kind, QString::fromLatin1(c.command), error);
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
    ASSERT_EQ(doc->SplineCount, 2);
    EXPECT_FALSE(doc->Splines[2].IsPolyline);
    EXPECT_EQ(doc->Splines[2].NPoints(), 3);
}

TEST_F(DwSpln, UndoRestoresTheObjectBeingDrawn) {
    QString error;
    doc->SplineKindMode = 1;
    doc->NewSpline(error);
    doc->SplineDrawing = true;
    doc->AppendPointToCurrent(Point(*doc, 0, 0));
    const int last = Point(*doc, 1, 1);
    doc->AppendPointToCurrent(last);
    EXPECT_EQ(doc->HighlightPoint, last);
    doc->StoreUndo();
    doc->SplineDrawing = false;
    doc->CurrentSpline = 0;
    Point(*doc, 5, 5);
    doc->Undo();
    EXPECT_TRUE(doc->SplineDrawing);
    EXPECT_EQ(doc->CurrentSpline, 1);
    EXPECT_EQ(doc->HighlightPoint, last);
}

TEST_F(DwSpln, FragmentsCarrySplinesAndPolylines) {
    Point(*doc, 9, 9);
    const int n = Object({{0, 0}, {1, 1}, {2, 0}}, true);
    doc->Splines[n].Colour = 4;
    doc->SelectSpline('Y', n);
    const QString path = Path(QStringLiteral("spline.frg"));
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QString(), nullptr);
    doc->WriteFragment(0, 0, 2, 1);
    SerClose();
    EXPECT_TRUE(ReadAll(path).contains("Splain#1=3 4 Y 1 2 3"));
    auto other = MakeDoc();
    Point(*other, 7, 7);
    QString error;
    SerResetStreamSize();
    SerOpen(SerTextRead, path, QString(), nullptr);
    other->ReadFragment(error, 1, 0);
    SerClose();
    ASSERT_EQ(error, QString());
    ASSERT_EQ(other->SplineCount, 1);
    const SplainRecType &s = other->Splines[1];
    EXPECT_TRUE(s.IsPolyline);
    EXPECT_EQ(s.Colour, 4);
    ASSERT_EQ(s.NPoints(), 3);
    EXPECT_EQ(s.Points[0].PointNo, 2);
    EXPECT_EQ(other->Points[s.Points[2].PointNo].X, 3.0f);
    EXPECT_TRUE(HasMark(s.Flags, Of::Selected));
    EXPECT_FLOAT_EQ(s.Length, doc->Splines[n].Length);

    QByteArray bad = ReadAll(path);
    bad.replace("Splain#1=3 4 Y 1 2 3", "Splain#1=3 4 Y 1 7 3");
    WriteAll(Path(QStringLiteral("bad.frg")), bad);
    auto third = MakeDoc();
    SerResetStreamSize();
    SerOpen(SerTextRead, Path(QStringLiteral("bad.frg")), QString(), nullptr);
    third->ReadFragment(error, 0, 0);
    SerClose();
    EXPECT_FALSE(SerOk());
    EXPECT_EQ(third->SplineCount, 0);
    EXPECT_EQ(third->PointCount, 0);
}

TEST_F(DwSpln, ContourServices) {
    // A polyline of three points gives two crossing samples for its first segment and
    // one for its second.
    const int n = Object({{0, 0}, {1, 0}, {1, 1}}, true);
    int count = 0;
    std::vector<std::pair<std::int32_t, ModelPoint>> list;
    doc->CollectBoundarySegments(1, list, count, 1);
    EXPECT_EQ(count, 3);
    list.resize(count);
    count = 0;
    doc->CollectBoundarySegments(2, list, count, 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].first, -doc->Splines[n].Id);
    EXPECT_EQ(list[2].second.Y, 1.0f);

    // Found by its id of either sign; the screen outline backwards is the same
    // points in reverse order. The optimised build once lost the positive id.
    EXPECT_EQ(doc->ObjectKindLetter(doc->Splines[n].Id), 'S');
    PolyPointsType forward, backward;
    int nf = 0, nb = 0;
    doc->AddEdgePolyPoints(doc->Splines[n].Id, forward, nf);
    doc->AddEdgePolyPoints(-doc->Splines[n].Id, backward, nb);
    ASSERT_EQ(nf, nb);
    ASSERT_GE(nf, 3);
    for (int i = 0; i < nf; ++i) EXPECT_EQ(forward[i], backward[nf - 1 - i]);

    // Winding: on only at the two ends, never between them.
    double angle = 0;
    bool on = false;
    doc->EdgeWindingAngle(doc->Splines[n].Id, angle, on, 0, 0);
    EXPECT_TRUE(on);
    doc->EdgeWindingAngle(doc->Splines[n].Id, angle, on, 0.5f, 0);
    EXPECT_FALSE(on);

    // A closed object of three points; its contour step leaves along the first tangent.
    const int a = Point(*doc, 10, 10), b = Point(*doc, 12, 10), c = Point(*doc, 11, 8);
    const int closed = ObjectOn({a, b, c, a}, true);
    doc->ClearContourTags();
    doc->Splines[closed].ContourTag = 3;
    ContourStepState state;
    bool found = false;
    std::int32_t id = 0;
    int next = 0;
    float leaving = 0;
    doc->NextContourEdge(3, a, 0, QString(), 0, 0, state, 1, found, id, next, leaving);
    ASSERT_TRUE(found);
    // Both ends are a: taken backwards.
    EXPECT_EQ(id, -doc->Splines[closed].Id);
    EXPECT_EQ(next, a);
}

// The drawing as straight segments: lines as they are, arcs and splines as chords
// whose total length is within the tolerance of the curve's, y upwards.
TEST_F(DwSpln, SegmentExportOfEveryEdgeKind) {
    Line(*doc, Point(*doc, 0, 0), Point(*doc, 1, 0));
    const double pi = 3.14159265358979323846;
    QString error;
    // A half circle of radius 1: 7 chords are the first within 1 % of its length.
    doc->AddArcByPoints(Point(*doc, 11, 0), Point(*doc, 10, -1), Point(*doc, 9, 0), error);
    Object({{20, 0}, {21, 1}, {22, 0}}, true);
    const int spline = Object({{30, 0}, {31, 1}, {32, 0}, {33, 1}});
    const QString path = Path(QStringLiteral("segments.txt"));
    OutputTextFileType file;
    ASSERT_TRUE(file.Rewrite(path));
    bool ok = true;
    doc->ExportSegments(file, ok, 0.01);
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(ok);
    const QList<QByteArray> rows = ReadAll(path).split('\n');
    std::vector<std::vector<double>> segments;
    for (const QByteArray &row : rows) {
        if (row.trimmed().isEmpty()) continue;
        std::vector<double> v;
        for (const QByteArray &token : row.trimmed().split(' ')) v.push_back(token.toDouble());
        ASSERT_EQ(v.size(), 4u) << row.toStdString();
        segments.push_back(v);
    }
    ASSERT_GE(segments.size(), 1u + 7u + 2u + 3u);
    EXPECT_EQ(rows[0], QByteArray("0.000000 -0.000000 1.000000 -0.000000\r"));
    // The arc: 7 chords from its start to its end, each 2 sin(pi / 14) long.
    for (int i = 1; i <= 7; ++i) {
        const auto &s = segments[i];
        EXPECT_NEAR(std::hypot(s[2] - s[0], s[3] - s[1]), 2 * std::sin(pi / 14), 1e-5);
        EXPECT_GE(s[1], -1e-6);  // above the axis: y upwards
    }
    EXPECT_EQ(segments[1][0], 11);
    EXPECT_EQ(segments[7][2], 9);
    EXPECT_EQ(segments[8], (std::vector<double>{20, 0, 21, -1}));
    EXPECT_EQ(segments[9], (std::vector<double>{21, -1, 22, 0}));
    // The spline: chained chords from its first to its last point, close to its length.
    double chords = 0;
    for (std::size_t i = 10; i < segments.size(); ++i) {
        chords += std::hypot(segments[i][2] - segments[i][0], segments[i][3] - segments[i][1]);
        if (i > 10) {
            EXPECT_EQ(segments[i][0], segments[i - 1][2]);
        }
    }
    EXPECT_EQ(segments[10][0], 30);
    EXPECT_EQ(segments.back()[2], 33);
    EXPECT_LT(std::fabs(chords - doc->Splines[spline].Length) / doc->Splines[spline].Length, 0.01);
}
