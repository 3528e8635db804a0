#pragma once

#include "geometry/model/DwArcs.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

constexpr int MaxSplines = 1000;

// One entry of a spline object's point list, with the cached walk step and curve
// points of the segment that starts here.
struct SplainNodeRecType {
    std::uint16_t PointNo = 0;
    mutable float Step = 1.0f;
    mutable ModelPoint QuarterPoints[3];
};

// One spline or polyline: an ordered list of point numbers. First = last makes it
// closed. Length, box and middle are a cache of the point coordinates and the kind,
// kept current through PointsCrc (mutable, so that queries can refresh it).
struct SplainRecType {
    std::int32_t Id = 0;
    mutable std::uint32_t PointsCrc = 0;
    bool IsPolyline = false;
    std::uint8_t Colour = 0;
    std::uint8_t Width = 0;
    std::uint16_t Frame = 0;
    std::vector<SplainNodeRecType> Points;
    mutable float Length = 0;
    mutable float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    mutable float MidX = 0, MidY = 0;
    std::uint16_t ContourTag = 0;
    std::uint16_t SelOrder = 0;
    ObjectFlags Flags = 0;
    bool Coinside = false;
    bool SavedCoinside = false;
    std::uint16_t BoundKey = 0;

    int NPoints() const { return int(Points.size()); }
};

// The cubic of one segment: P(t) = A t^3 + B t^2 + C t + D, t in 0..1. A polyline's
// chord is the cubic with A = B = 0.
struct SplineCubic {
    double Ax = 0, Ay = 0, Bx = 0, By = 0, Cx = 0, Cy = 0, Dx = 0, Dy = 0;
    void At(double t, double &x, double &y) const {
        x = ((Ax * t + Bx) * t + Cx) * t + Dx;
        y = ((Ay * t + By) * t + Cy) * t + Dy;
    }
    void Slope(double t, double &dx, double &dy) const {
        dx = (3 * Ax * t + 2 * Bx) * t + Cx;
        dy = (3 * Ay * t + 2 * By) * t + Cy;
    }
};

// The evaluation state of one spline walk (one per document).
struct SplineWalkType {
    int Spline = 0;
    bool IsPolyline = false;
    std::vector<ModelPoint> Points;  // E[0..n+1]: the list with both ends repeated
    int Count = 0;
    int Segment = 0;
    float T = 0;
    float Step = 0.5f;
    int CoeffSegment = 0;
    SplineCubic Coeff;
    bool Done = true;
};

// DwgSplains: the splines layer, up to 1000 splines (uniform Catmull-Rom curves
// through their points) and polylines (chords between their points), the topmost
// edge layer. A signed id names an object with an orientation (first to last point
// for a positive id). Errors come back as texts, empty on success.
class DwgSplains : public EdgeLayer<DwgArcs, DwgSplains> {
  public:
    DwgSplains(GeomEditorServices *editor, ProjectHubServices *hub,
               const platform::IniFile *settings);

    std::vector<SplainRecType> Splines;  // [0] unused, allocated whole
    std::uint16_t SplineCount = 0;
    std::uint16_t CurrentSpline = 0;
    bool SplineDrawing = false;
    // 1 spline tool, 2 polyline tool, 0 neither: kind of new objects, picking filter.
    std::uint8_t SplineKindMode = 0;

    // The table as the shared edge-layer members walk it.
    static constexpr char EdgeKind = 'S';
    std::vector<SplainRecType> &EdgeRecords() { return Splines; }
    const std::vector<SplainRecType> &EdgeRecords() const { return Splines; }
    int EdgeCount() const { return SplineCount; }
    void SelectEdge(char mode, int n) { SelectSpline(mode, n); }
    int FindEdgeById(std::int32_t id) const { return FindSplineById(id); }
    bool EdgeEnds(int n, std::uint16_t ends[2]) const;

    // ---- Table and point lists ----
    int FindSplineById(std::int32_t id) const;
    bool IsClosedSpline(int n) const;
    void NewSpline(QString &error);
    void SetSplineKind(int n, bool polyline);
    bool GetSelectedSplineKind() const;
    void SetSelectedSplineKind(bool polyline);
    void AppendPointToSpline(int n, int p);
    void AppendPointToCurrent(int p);
    void InsertPointInSpline(QString &error, float x, float y);
    void ExtendCurrentSpline(QString &error, float x, float y);
    void CleanSplinePoints(int n);
    void DeleteSpline(int n);
    void DeleteDegenerateSplines();
    void GetSplineEnds(int n, int &first, int &last) const;
    // The X, Y pairs of a coordinate text as user positions (at least two), each checked.
    static void ReadSplineText(const QString &text, std::vector<ModelPoint> &userPoints, QString &error);

    // ---- Curve evaluation ----
    void BeginSplineWalk(int n) const;
    void SplineSegmentCoefficients(int k) const;
    void SplinePointAt(int k, double t, float &x, float &y) const;
    // The next walk point; false once the walk is over. The cache must be current.
    bool NextSplinePoint(float &x, float &y) const;
    int WalkSegment() const { return walk.Segment; }
    void UpdateSplineGeometry(int n) const;
    void UpdateAllSplines() const;
    void GetSplineSegmentBounds(int n, int k, ModelBox &box) const;
    void GetSplineEndTangents(int n, double &dx0, double &dy0, double &dx1, double &dy1) const;
    double SplineDistSqr(int n, float x, float y) const;
    void GetSplineMidPoint(int n, float &x, float &y) const;
    double GetSegmentChordLength(int n, int k) const;
    // The cubic of segment k of object n, from its point list.
    SplineCubic SegmentCubic(int n, int k) const;

    // ---- Queries, picking and drawing ----
    void FindSplineAt(bool select, int mode, int &segment, int &n, float x, float y);
    bool HitTestSpline(int n, float tolerance, float x, float y) const;
    bool GetSplineLabelPlace(int n, const QString &text, float &x, float &y);
    void SelectSpline(char mode, int n);
    void DrawSpline(int drawType, int n);
    void DrawSplineMark(int n);
    void DrawSplineLabel(int n);

    // ---- Members of the document-wide operations ----
    void Clear(int level);
    char ObjectKindLetter(std::int32_t id) const;
    void ObjectChecksum(std::int32_t id, std::uint32_t &crc) const;
    void GetObjectBounds(std::int32_t id, ModelBox &box) const;
    void GetObjectMidpoint(std::int32_t id, float &x, float &y) const;
    void GetObjectLength(std::int32_t id, double &length) const;
    void ObjectShoelaceTerm(std::int32_t id, double &term) const;
    void GetObjectStyle(std::int32_t id, std::uint8_t &colour, std::uint8_t &width) const;
    void GetFlaggedBounds(int element, ModelBox &box) const;
    void ShowAllBounds(ModelBox &box) const;

    void Exchange();
    void WriteFragment(float x1, float y1, float x2, float y2);
    void ReadFragment(QString &error, float dx, float dy);
    void BeginFragmentRead();
    void EndFragmentRead(bool keep);
    void ExportText(int frame);
    void ExportSegments(OutputTextFileType &file, bool &ok, double tolerance) const;
    void GetSelectedCoordsText(char &kind, QString &text) const;
    void EditSelectedByText(const QString &command, QString &error);
    void AddObjectByText(char kind, const QString &command, QString &error);

    void RemoveBadObjects(bool &changed);
    void MarkUsedPoints(int element);
    void CountPointUse();
    void PointUse(int n, bool &inner, int &count) const;
    void PointDisplayFlags(int n, ObjectFlags &flags, int &count) const;
    void PointDisplayFlagsAll(std::vector<ObjectFlags> &flags, std::vector<int> &counts) const;
    void AnyObjectWithTwoSelectedPoints(bool &any) const;
    void ObjectWithPointsExists(const ModelPoint *positions, int highestIndex, bool &exists) const;
    void DeletePoint(int n);
    void ReplacePoint(int oldN, int newN);
    void MarkCommonPoint();
    void UnlinkPoint(int &counter, int n, QString &error);
    void CopySelected(char mode, QString &error, double angle, double cx, double cy, double dx,
                      double dy);
    void SetSelectedColor(int code);
    void SetSelectedWidth(int width);
    void DeleteByFlagBit(int element);
    void SplitAtPoint(int element, int n, QString &error);
    // The curve passes within GeomZero of (x, y).
    bool SplinePassesThrough(int n, float x, float y) const;

    void SelectNear(const QString &kinds, int mode, bool &found, float x, float y);
    void SelectInRect(const QString &kinds, char mode, const BoundsType &box);
    void MarkObjectsNearMouse(int &count, float x, float y);
    void FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                float tolerance) const;
    void GrowConnected(int mode, bool &changed);

    using DwgArcs::Redraw;
    void Redraw(int pass);
    void DrawSelected();
    void DrawMarks();
    void DrawBaseEdgeMarks();
    void DrawFaultyMarks();
    void DrawIds();

    void ClearContourTags();
    void TagContourGroup(bool seed, std::uint16_t tag, bool &found);
    void NextContourEdge(std::uint16_t tag, int n, std::int32_t skipId, const QString &allowedIds,
                         int turn, float referenceAngle, ContourStepState &state, int index,
                         bool &found, std::int32_t &signedId, int &nextPoint, float &angle);
    void GetOrientedEnds(std::int32_t signedId, int &a, int &b) const;
    void EdgeWindingAngle(std::int32_t signedId, double &angle, bool &on, float x, float y) const;
    void AddEdgePolyPoints(std::int32_t signedId, PolyPointsType &polygon, int &count) const;
    // The grid nodes of an edge by its setting: drawn as node marks, or appended
    // to the list in the edge's stored direction.
    void EdgeGridNodes(bool draw, std::int32_t signedId, GridPointsType &list, int &count,
                       const EdgeGridRecType &setting);
    void ClearErrorFlags();
    void MarkOutOfContours(int &count, int &frame);
    void MarkLeftOfAxis(bool &any);
    void CollectBoundarySegments(int mode, std::vector<std::pair<std::int32_t, ModelPoint>> &list,
                                 int &count, int frame) const;
    void CollectNearObjects(int &count, std::vector<NearObjectRef> &table) const;
    void SumSqDistances(int count, const std::vector<NearObjectRef> &table, double &sum, float x,
                        float y) const;
    void FarthestNearObject(double &best, std::int32_t &id, float x, float y) const;
    void DropNearMark(std::int32_t id);
    void ProjectOnSelected(int n, float &x, float &y) const;

  protected:
    bool ValidSpline(int n) const { return n >= 1 && n <= SplineCount; }
    std::vector<std::uint16_t> SplinePointNumbers(int n) const;

  private:
    void SetPointList(int n, const std::vector<std::uint16_t> &points);
    void SplitSpline(int i, int element, int p, QString &error);

    mutable SplineWalkType walk;
    std::uint16_t keptSplineCount = 0;
};
