/*
 * Checks the point table of a drawing: how points are added, found, deleted, unlinked, selected,
 * saved and drawn. Points are addressed by their number from 1, and deleting one shifts the later
 * numbers, so the selection list has to follow. Frame and flags decide which points a search or
 * tool sees, and the rules differ between the calls. Tests that use screen distances set the
 * scale, the origin and the symmetry switch first, because pixels are converted with them.
 */
#include "geometry/model/tests/DocFixture.h"

#include <cmath>

using DwPoints = DocTest;

TEST_F(DwPoints, DeletePointRenumbersTheSelectionList) {
    for (int i = 1; i <= 6; ++i) Point(*doc, float(i), 0);
    doc->SelectPoint('Y', 5);
    doc->SelectPoint('Y', 3);
    doc->SelectPoint('Y', 1);
    // The list keeps the order in which the points were selected, not the order of their numbers.
    EXPECT_EQ(doc->SelectedPoints, QStringLiteral("5,3,1"));
    doc->DeletePoint(3);
    // Point 3 leaves the list, 5 becomes 4 and 1 stays. The first selected point is then 4, the
    // earliest selected and not the lowest.
    EXPECT_EQ(doc->SelectedPoints, QStringLiteral("4,1"));
    EXPECT_EQ(doc->PointCount, 5);
    EXPECT_EQ(doc->Points[3].X, 4.0f);
    EXPECT_TRUE(doc->IdsReleased);
    int first = 0;
    doc->FirstSelectedPoint(first);
    EXPECT_EQ(first, 4);
}

TEST_F(DwPoints, SearchesByPositionAndId) {
    Point(*doc, 0, 0);
    Point(*doc, 2, 0);
    Point(*doc, 1, 0);  // id 3
    int n = -1;
    // Points 1 and 2 are equally far from (1, 1); the lower number wins.
    doc->Points[3].Frame = 9;
    doc->FindNearestPoint(n, 5, 1, 1);
    EXPECT_EQ(n, 1);
    // A radius of 0.5 reaches no point, and the result is 0.
    doc->FindNearestPoint(n, 0.5f, 1, 1);
    EXPECT_EQ(n, 0);
    doc->Points[3].Frame = 1;
    // Back in its frame, the point is now passed over for its mark, although the search starts
    // exactly on it.
    IncludeMark(doc->Points[3].Flags, Of::InnerPoint);
    doc->FindNearestPoint(n, 5, 1, 0);
    EXPECT_NE(n, 3);
    // The sign of an id is ignored here, while the exact search takes it as it is and finds
    // nothing.
    EXPECT_EQ(doc->FindPointById(-3), 3);
    EXPECT_EQ(doc->FindPointById(0), 0);
    EXPECT_EQ(doc->FindPointByIdExact(-3), 0);
}

TEST_F(DwPoints, TableCapacity) {
    for (int i = 1; i <= MaxPoints; ++i) doc->AppendPoint(float(i), 0);
    QString error;
    doc->AddPoint(error, -5, -5);
    EXPECT_EQ(error, QStringLiteral("Too many points."));
    EXPECT_EQ(doc->PointCount, MaxPoints);
    // An existing point is still found.
    int n = 0;
    doc->FindOrAddPoint(n, error, 10.001f, 0);
    // The variable still held the refusal from above, so a successful call has to clear it.
    EXPECT_EQ(error, QString());
    EXPECT_EQ(n, 10);
    doc->FindOrAddPoint(n, error, 0, -50);
    EXPECT_EQ(error, QStringLiteral("Too many points."));
}

TEST_F(DwPoints, PointToolRefusesOnlyPointsOfTheCurrentFrame) {
    doc->Scale = 10;
    doc->ViewOrigin = {100, 100};
    doc->AxisSym = false;
    Point(*doc, 0, 0);
    QString error;
    // With 10 pixels per unit and the origin at (100, 100), the point lies at (100, 100) on the
    // screen and the click is 5 pixels away.
    doc->AddPointAtScreen(105, 100, error);
    EXPECT_EQ(error, QStringLiteral("Too close to another point."));
    doc->Points[1].Frame = 2;
    doc->AddPointAtScreen(105, 100, error);
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(doc->Points[2].StandAlone);
    // The next click is about 2.2 pixels from this point, yet it is accepted because of the mark.
    IncludeMark(doc->Points[2].Flags, Of::InnerPoint);
    doc->AddPointAtScreen(103, 101, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(doc->PointCount, 3);
}

TEST_F(DwPoints, TransformXY) {
    float x = 1, y = 0;
    DwgPoints::TransformXY('R', x, y, 90, 0, 0, 0, 0);
    // The rotation goes through sine and cosine, so a small tolerance is needed; the mirrored and
    // shifted values below are exact.
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    x = 5;
    DwgPoints::TransformXY('H', x, y, 0, 2, 0, 0, 0);
    // Mirrored at 2: 2 * 2 - 5 = -1. The vertical case does the same with y at 1: 2 * 1 - 3 = -1.
    EXPECT_EQ(x, -1);
    y = 3;
    DwgPoints::TransformXY('V', x, y, 0, 0, 1, 0, 0);
    EXPECT_EQ(y, -1);
    // This kind adds the last two arguments: -1 + 2 = 1 for both coordinates.
    DwgPoints::TransformXY('C', x, y, 0, 0, 0, 2, 2);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST_F(DwPoints, UnlinkGivesEveryFurtherUserItsOwnNearbyPoint) {
    doc->Scale = 1;
    const int p = Point(*doc, 100, 100);
    IncludeMark(doc->Points[p].Flags, Of::WorkMark);
    std::uint16_t refs[3] = {std::uint16_t(p), std::uint16_t(p), std::uint16_t(p)};
    int counter = 0;
    QString error;
    // The loop needs references, since the call replaces the point number in place. The first user
    // keeps the point and each later one gets a new one.
    for (std::uint16_t &r : refs) doc->UnlinkRef(counter, r, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(refs[0], p);
    EXPECT_NE(refs[1], p);
    EXPECT_NE(refs[2], p);
    EXPECT_NE(refs[1], refs[2]);
    for (int k : {1, 2}) {
        const PointRecType &q = doc->Points[refs[k]];
        // The new point is displaced diagonally, by the same amount in x and y and by at most 10.
        EXPECT_NEAR(std::fabs(q.X - 100), std::fabs(q.Y - 100), 1e-4);
        EXPECT_LE(std::fabs(q.X - 100), 10.001);
        EXPECT_EQ(q.UseCount, 1);
    }
}

TEST_F(DwPoints, FilesCarryNoMarksButTheDisplaySettings) {
    const int p = Point(*doc, 1, 2);
    doc->SelectPoint('Y', p);
    doc->PointSize = 6;
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, Save(*doc)), QString());
    // The free end mark is left out of the check because a new point with no edge is a free end in
    // the copy too.
    EXPECT_EQ(copy->Points[1].Flags & ~MarkSet(Of::FreeEnd), 0u);
    EXPECT_EQ(copy->Points[1].SelOrder, 0);
    EXPECT_EQ(copy->SelectedPoints, QString());
    EXPECT_EQ(copy->PointSize, 6);
    // Snapshots keep marks and leave the display settings alone.
    doc->StoreUndo();
    // Changed after the snapshot was taken at 6: undo brings the selection back but must leave
    // this 2.
    doc->PointSize = 2;
    doc->SelectPoint('N', p);
    Point(*doc, 5, 5);
    doc->Undo();
    EXPECT_TRUE(HasMark(doc->Points[1].Flags, Of::Selected));
    EXPECT_EQ(doc->SelectedPoints, QStringLiteral("1"));
    EXPECT_EQ(doc->PointSize, 2);
}

TEST_F(DwPoints, FragmentReadSeesOnlyItsOwnPoints) {
    Point(*doc, 0, 0);
    doc->BeginFragmentRead();
    int n = -1;
    doc->FindNearestPoint(n, 1, 0, 0);
    EXPECT_EQ(n, 0);
    doc->AppendPoint(0, 0);
    doc->FindNearestPoint(n, 1, 0, 0);
    // Numbering continues after the existing point, so the fragment's first point is 2 while point
    // 1 stays hidden from the search.
    EXPECT_EQ(n, 2);
    // With false the points read since the beginning are discarded, and the older point can be
    // found again.
    doc->EndFragmentRead(false);
    EXPECT_EQ(doc->PointCount, 1);
    doc->FindNearestPoint(n, 1, 0, 0);
    EXPECT_EQ(n, 1);
}

TEST_F(DwPoints, MarkersAndMeasuring) {
    doc->Scale = 10;
    doc->ViewOrigin = {0, 0};
    doc->AxisSym = false;
    Point(*doc, 10, 10);
    // 5 px from the point: exactly on it.
    doc->SetMarker(1, 10.5f, 10);
    float x, y;
    doc->GetMarker(1, x, y);
    EXPECT_EQ(x, 10.0f);
    // 10 px away, with grid snapping on: the nearest grid node.
    doc->GridShown = true;
    doc->AlignToGrid = true;
    doc->GridStep = 2;
    // The point is 1.2 and 0.9 units away, 15 pixels in all, too far to catch. With a step of 2,
    // 11.2 rounds to 12 and 10.9 to 10.
    doc->SetMarker(2, 11.2f, 10.9f);
    doc->GetMarker(2, x, y);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(y, 10.0f);

    // Two markers on one spot have no direction; the text then gives an angle of 0. Stored y runs
    // downwards and is shown with its sign reversed.
    doc->Markers[2] = {true, 10, 10};
    const QChar cr(13), lf(10);
    EXPECT_EQ(doc->GetMeasureText(),
              QStringLiteral("X1=10.0000 mm Y1=-10.0000 mm") + cr +
                  QStringLiteral("X2=10.0000 mm Y2=-10.0000 mm") + cr + QStringLiteral("Dx=0.0 mm") +
                  cr + QStringLiteral("Dy=0.0 mm") + cr + QStringLiteral("Distance=0.0 mm") + lf +
                  QStringLiteral("Angle=0 deg."));
    doc->Markers[2] = {true, 10, 7};  // straight above on the screen
    EXPECT_TRUE(doc->GetMeasureText().endsWith(QStringLiteral("Angle=90 deg.")));
    doc->ClearMarkers();
    EXPECT_FALSE(doc->AnyMarkerSet());
}

TEST_F(DwPoints, SeveralPointsNearCountsEveryPoint) {
    doc->Scale = 1;
    doc->ViewOrigin = {0, 0};
    doc->AxisSym = false;
    Point(*doc, 10, 10);
    EXPECT_FALSE(doc->SeveralPointsNear(5, 10, 10));
    const int q = Point(*doc, 12, 10);
    // Neither another frame nor the hidden mark takes the point out of the count, but selecting by
    // distance passes it over.
    doc->Points[q].Frame = 4;
    IncludeMark(doc->Points[q].Flags, Of::HiddenPoint);
    EXPECT_TRUE(doc->SeveralPointsNear(5, 10, 10));
    doc->SelectPointsNear(5, 11, 10);
    EXPECT_EQ(doc->SelectedPoints, QStringLiteral("1"));
}

TEST_F(DwPoints, PointColoursFollowTheirState) {
    doc->Scale = 10;
    doc->ViewOrigin = {0, 0};
    doc->AxisSym = false;
    doc->PointSize = 3;
    const int p = Point(*doc, 10, 10);  // a new point is a free end
    doc->Redraw();
    EXPECT_EQ(editor.bitmap.pixel(100, 100), ToQRgb(0x0000FF));
    // The highlight colour takes precedence over that of a free end.
    doc->HighlightPoint = std::uint16_t(p);
    doc->DrawPoint(0, p);
    EXPECT_EQ(editor.bitmap.pixel(100, 100), ToQRgb(0xFF0000));
    doc->CurrentFrame = 2;
    doc->ShowOtherFrames = true;
    doc->CurrentFrame = 2;
    // The point is still the highlighted one, but outside the current frame it is drawn in the
    // scheme colour instead.
    doc->Points[p].Frame = 1;
    doc->CurrentFrame = 2;
    doc->DrawPoint(0, p);
    EXPECT_EQ(editor.bitmap.pixel(100, 100), ToQRgb(SchemeColor(11)));
}
