#pragma once

#include "geometry/model/DwLines.h"
#include "geometry/model/EdgeWalks.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

constexpr int MaxArcs = 5000;

// 2 pi as a 32-bit float: the end angle of every circle.
constexpr float FullTurn = 6.2831855f;

// Arc geometry states.
enum ArcGeomState : std::uint8_t { AgsNone = 0, AgsValid = 1, AgsDegenerate = 2 };

// One arc (start, middle and end point) or circle (no start point; the middle point
// is its centre, the end point lies on it). Centre, radius and angles are a cache
// of the point coordinates, kept current through PointsCrc; they are mutable so
// that queries can refresh them.
struct ArcRecType {
    std::int32_t Id = 0;
    mutable std::uint32_t PointsCrc = 0;
    mutable float CentreX = 0;
    mutable float CentreY = 0;
    mutable float Radius = 0;
    // Radians, y taken upwards: the arc sweeps from StartAngle to EndAngle.
    mutable float StartAngle = 0;
    mutable float EndAngle = 0;
    std::uint16_t StartPoint = 0;  // 0 for a circle
    std::uint16_t MiddlePoint = 0;
    std::uint16_t EndPoint = 0;
    std::uint16_t ContourTag = 0;
    std::uint16_t SelOrder = 0;
    ObjectFlags Flags = 0;
    std::uint8_t Frame = 0;
    std::uint8_t Colour = 0;
    std::uint8_t Width = 0;
    bool Coinside = false;
    bool SavedCoinside = false;
    mutable std::uint8_t GeomState = AgsNone;
    std::uint16_t BoundKey = 0;
    std::uint32_t Serial = 0;  // run-time (NewSerial); tells a copied arc from a later one of its id

    bool IsCircle() const { return StartPoint == 0; }
};

// The walk along one arc in small angle steps (one per document).
struct ArcWalkType {
    double Cx = 0, Cy = 0, R = 0;
    double StartAngle = 0, EndAngle = 0, Angle = 0, Step = 0;
    float FirstX = 0, FirstY = 0, LastX = 0, LastY = 0;
    int Phase = 2;  // 0 before the first point, 1 walking, 2 finished
};

// An arc or circle as a coordinate text gives it: centre (model), radius, and the
// start, middle and end positions of an arc.
struct ArcTextValues {
    float CentreX = 0, CentreY = 0;
    double Radius = 0;
    ModelPoint Points[3];
};

// DwgArcs: the arcs layer, up to 5000 arcs and circles on points of the point
// table. Arc angles are measured from +x with y taken upwards:
// angle(P) = DirectionAngle(P.x - C.x, C.y - P.y), and the point at angle a is
// (C.x + R cos a, C.y - R sin a). An arc runs from its start to its end point
// through its middle point; a circle runs once round from angle 0. A signed id
// names an arc with an orientation. Errors come back as texts, empty on success.
class DwgArcs : public EdgeLayer<DwgLines, DwgArcs> {
  public:
    DwgArcs(GeomEditorServices *editor, ProjectHubServices *hub,
            const platform::IniFile *settings);

    std::vector<ArcRecType> Arcs;  // [0] unused, allocated whole
    std::uint16_t ArcCount = 0;

    // The table as the shared edge-layer members walk it.
    static constexpr char EdgeKind = 'A';
    std::vector<ArcRecType> &EdgeRecords() { return Arcs; }
    const std::vector<ArcRecType> &EdgeRecords() const { return Arcs; }
    int EdgeCount() const { return ArcCount; }
    void SelectEdge(char mode, int n) { SelectArc(mode, n); }
    int FindEdgeById(std::int32_t id) const { return FindArcById(id); }
    bool EdgeEnds(int n, std::uint16_t ends[2]) const;

    // ---- Table ----
    int FindArcById(std::int32_t id) const;
    int FindArcByPoint(int p) const;
    int FindFirstSelectedArc() const;
    void AddArcByPoints(int start, int middle, int end, QString &error);
    // Adds nothing, not even a point, when it refuses: a full table, the same arc
    // again, or points that give no arc (on one line, or ends that meet).
    void AddArcBy3Points(QString &error, float x1, float y1, float xm, float ym, float x2,
                         float y2);
    void AddCircle(QString &error, float cx, float cy, float r);
    void DeleteArc(int n);
    void DeleteDegenerateArcs();
    bool IsCircle(std::int32_t id) const;

    // ---- Geometry cache and walk ----
    bool ComputeArcGeometry(int n) const;
    void InvalidateArcGeometry();
    void GetCircleGeometry(int n, float &cx, float &cy, float &r) const;
    // mode 1 geometry (100 steps), mode 2 drawing (about 3 px a step).
    bool BeginArcWalk(int n, int mode) const;
    bool NextArcPoint(float &x, float &y) const;
    void GetArcMidPoint(int n, float &x, float &y) const;
    void GetArcPointAt(int n, double t, float &x, float &y) const;
    // The point at an angle of the arc's cached circle.
    void ArcPointAtAngle(int n, double angle, float &x, float &y) const;

    // ---- Queries ----
    bool HitTestArc(int n, float x, float y, float tolerance, double &measure) const;
    BoundsType GetArcBounds(int n) const;
    bool GetArcLabelPlace(int n, const QString &text, float &x, float &y);
    void GetCircleExtremePoints(std::int32_t id, ModelPoint points[4]) const;
    bool IsPointInsideCircle(std::int32_t id, float x, float y) const;
    bool MarkOverlappingCircles(int frame);

    // ---- Selecting and drawing ----
    using DwgMain::DrawArc;
    void SelectArc(char mode, int n);
    void DrawArc(int drawType, int n);
    void DrawArcMark(int n);
    void DrawCircleCentre(int n);
    void DrawArcLabel(int n);

    // ---- Drawing tools (rubber-band previews and direct edits) ----
    std::uint8_t ArcPreviewState = 0;  // 0 none, 1 arc shown, 2 circle shown
    std::int32_t ArcPreviewFigure[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool TrackFirstMove = true;
    std::int32_t TrackFlip = 0;
    float TrackLastDy = 0;
    void ErasePreview();
    void EraseArcPreview();
    void DrawArcPreview(float x, float y);
    void DrawCirclePreview(float x, float y);
    void ResetArcTracking();
    void TrackArcByCentre(int mouseX, int mouseY, QString &error, bool apply);
    void ChangeArcRadius(int n, int prevX, int prevY, int curX, int curY);
    void MovePointAlongArc(int n, int p, int dx, int dy);
    void MakeConcentric(int a, int b);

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
    void CopyToPasteBuffer();
    void PasteFromBuffer(QString &error, float dx, float dy);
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
    void IsPointUsedByUnselected(int n, bool &used) const;
    void UnlinkPoint(int &counter, int n, QString &error);
    void MoveSelected(float dx, float dy);
    void CopySelected(char mode, QString &error, double angle, double cx, double cy, double dx,
                      double dy);
    void SetSelectedColor(int code);
    void SetSelectedWidth(int width);
    void DeleteByFlagBit(int element);
    void SplitAtPoint(int element, int n, QString &error);
    // The arc or circle passes within GeomZero of (x, y).
    bool ArcPassesThrough(int n, float x, float y) const;
    // Split at (x, y), both halves of the arc keep a bend their stored points
    // can hold: a half all but straight would be dropped as a bad arc.
    bool ArcHalvesBend(int n, float x, float y) const;

    // Selection and marks (as the lines layer, over arcs).
    void SelectNear(const QString &kinds, int mode, bool &found, float x, float y);
    void SelectInRect(const QString &kinds, char mode, const BoundsType &box);
    void MarkObjectsNearMouse(int &count, float x, float y);
    void FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                float tolerance) const;
    void GrowConnected(int mode, bool &changed);

    // Drawing members.
    using DwgLines::Redraw;
    void Redraw(int pass);
    void DrawSelected();
    void DrawMarks();
    void DrawBaseEdgeMarks();
    void DrawFaultyMarks();
    void DrawIds();

    // Contour, validation and break-point services.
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
    bool ValidArc(int n) const { return n >= 1 && n <= ArcCount; }
    // The arc's point numbers: start (unless a circle), middle, end.
    int ArcPointRefs(int n, std::uint16_t refs[3]) const;

  private:
    void DrawPreviewFigure();
    void ReadArcText(const QString &command, bool circle, ArcTextValues &arc, QString &error) const;
    bool ArcDuplicateAt(float x1, float y1, float xm, float ym, float x2, float y2) const;
    bool CircleDuplicateAt(float cx, float cy, float r) const;
    bool ArcPassesThrough(const ModelPoint (&p)[3]) const;
    bool MiddleOnEndsLine(int start, int middle, int end) const;

    mutable ArcWalkType walk;
    std::uint16_t keptArcCount = 0;
};
