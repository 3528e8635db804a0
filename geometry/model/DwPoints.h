#pragma once

#include "geometry/model/DwMaterials.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

constexpr int MaxPoints = 50000;

struct PointRecType {
    float X = 0;
    float Y = 0;
    std::int32_t Id = 0;
    ObjectFlags Flags = 0;
    std::uint16_t UseCount = 0;
    std::uint16_t SelOrder = 0;
    std::uint8_t Frame = 0;
    bool StandAlone = false;
};

struct MarkerType {
    bool Set = false;
    float X = 0;
    float Y = 0;
};

struct CrossMarkType {
    std::uint8_t Sides = 0;  // bit 1: side 1, bit 2: side 2
    float X = 0;
    float Y = 0;
};

// A list of point numbers held by an object (two for a line).
using PointRefs = std::span<const std::uint16_t>;

// DwgPoints: the points layer, the shared vertex store of the drawing. Lines,
// arcs and splines refer to points by their 1-based number, which changes when a
// point is deleted (the layers above renumber their references in the same
// operation). Also draws points, markers and cross marks and measures between
// markers. Errors come back as texts, empty on success.
class DwgPoints : public DwgMaterials {
  public:
    DwgPoints(GeomEditorServices *editor, ProjectHubServices *hub,
              const platform::IniFile *settings);

    std::vector<PointRecType> Points;  // [0] unused, allocated whole
    std::uint16_t PointCount = 0;

    int PointShape = 1;
    int PointSize = 3;
    int PointWidth = 2;
    int LineMark = 8;
    bool ShowPoints = editor_switches::ShowPoints;
    bool ShowAuxiliary = true;
    bool MarkNearPoints = editor_switches::MarkNearPoints;
    bool ObjectsPickable = editor_switches::ObjectsPickable;
    bool PointsPickable = editor_switches::PointsPickable;
    QString SelectedPoints;
    std::uint16_t HoveredPoint = 0;
    // Screen pixels around the hovered point within which it stays hovered.
    float HoveredReach = 0;
    std::uint16_t HighlightPoint = 0;
    std::uint16_t FragmentBase = 0;
    std::uint16_t SearchFrom = 1;
    MarkerType Markers[4];  // 1..3
    bool MarkerArrowShown = false;
    CrossMarkType CrossMarks[4];  // 1..3
    std::uint16_t CrossMarkCount = 0;
    // Near points found by the last UpdatePointMarks; -1 when the option is off.
    int NearPointsCount = -1;

    void ReadSettings(const platform::IniFile &settings);

    // ---- Table access ----
    void AppendPoint(float x, float y);
    // Forgets the points numbered above count (appended ones taken back unused).
    void DropPointsAbove(int count);
    void AddPoint(QString &error, float x, float y);
    void AddFreePoint(QString &error, float x, float y);
    void AddPointAtScreen(int mouseX, int mouseY, QString &error);
    void DeletePoint(int n);
    void GetPointXY(int n, float &x, float &y) const;
    void SetPointXY(int n, float x, float y);
    void SetPointFromUser(int n, double ux, double uy);
    std::int32_t GetPointId(int n) const;
    int FindPointById(std::int32_t id) const;
    int FindPointByIdExact(std::int32_t id) const;
    float PointDistSqr(int n, float x, float y) const;
    void PointScreenXY(int n, int &sx, int &sy) const;
    bool IsBackward(int a, int b, std::int32_t signedId) const;

    // ---- Searching ----
    void FindPointWithin(int &n, float x, float y, float tolerance) const;
    void FindNearestPoint(int &n, float distance, float x, float y) const;
    void FindOrAddPoint(int &n, QString &error, float x, float y);

    // ---- Selection ----
    void SelectPoint(char mode, int n);
    void SelectAllPoints(bool on);
    void FindFirstSelectedPoint(int &n) const;
    void FirstSelectedPoint(int &n) const;
    void ChangeUseCount(bool add, PointRefs list);
    bool AnySelectedOrUsed(PointRefs list) const;

    // ---- Marks ----
    void MarkPoints(int element, PointRefs list);
    void UnmarkPoints(int element, PointRefs list);
    void ClearMarkAll(int element);
    bool AnyMarked(PointRefs list) const;
    bool AllMarked(PointRefs list) const;
    bool AnyFreeEnd(PointRefs list) const;
    void MarkDeletionCandidates(PointRefs list);
    void SeedConnected();
    bool ConnectPoints(int element, int a, int b);

    // ---- Editing positions ----
    void SnapSelectedToGrid();
    void SnapSelectedToGridAndAxis();
    void AlignSelectedPoints(char axis);
    void SnapPointToGrid(int n);
    void MoveMarkedPoints(float dx, float dy);
    void ScalePoints(bool selectedOnly, float sx, float ox, float sy, float oy);
    static void TransformXY(char mode, float &x, float &y, double angle, double cx, double cy,
                            double dx, double dy);

    // ---- Geometry queries ----
    void ExtendBoundsByPoints(PointRefs list, ModelBox &box) const;
    void GetPointsBounds(ModelBox &box) const;
    static bool PointInRect(float x, float y, const BoundsType &box);
    void GetHoveredOrSnapped(float &x, float &y) const;
    void PointChecksum(int n, std::uint32_t &crc) const;
    void PointCoordChecksum(int n, std::uint32_t &crc) const;

    // ---- References held by the edge layers ----
    static void RenumberRef(std::uint16_t &ref, int oldN, int newN);
    void UnlinkRef(int &counter, std::uint16_t &ref, QString &error);
    // Position of point n among the points written to the current fragment.
    int FragmentIndex(int n) const;

    // ---- Members of the document-wide operations ----
    void Clear(int level);
    void IsEmpty(bool &empty) const;
    void CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const;
    void MarkById(std::int32_t id, int &result);
    void Exchange();
    void WriteFragment(float x1, float y1, float x2, float y2);
    void ReadFragment(QString &error, float dx, float dy);
    void BeginFragmentRead();
    void EndFragmentRead(bool keep);
    void ExportText(int frame);
    void CountSelected(const QString &kinds, int &count) const;
    void SelectInRect(const QString &kinds, char mode, const BoundsType &box);
    void SelectNear(const QString &kinds, int mode, bool &found, float x, float y);
    void GetFlaggedBounds(int element, ModelBox &box) const;
    void ClearSelection(bool &changed);
    void FindSelectedByOrder(bool first, std::int32_t &id);
    void CountPointUse();
    void DrawSelected();
    void ReplacePoint(int oldN, int newN) { (void)oldN, (void)newN; }
    void MarkUsedPoints(int element) { ClearMarkAll(element); }
    void MarkCommonPoint();
    // PointDisplayFlags for every point at once (one pass per layer): the flags the
    // objects give each point and how many objects of the current frame use it.
    // Every edge layer adds its share after its parent's, like PointDisplayFlags.
    void PointDisplayFlagsAll(std::vector<ObjectFlags> &flags, std::vector<int> &counts) const {
        flags.assign(PointCount + 1, 0);
        counts.assign(PointCount + 1, 0);
    }
    void IsPointUsedByUnselected(int n, bool &used) const { (void)n, used = false; }
    void UnlinkPoint(int &counter, int n, QString &error) { (void)counter, (void)n, (void)error; }
    void GetSelectedCoordsText(char &kind, QString &text) const;
    void EditSelectedByText(const QString &command, QString &error);
    void AddObjectByText(char kind, const QString &command, QString &error);
    void MoveSelected(float dx, float dy) { MoveMarkedPoints(dx, dy); }
    void ShowAllBounds(ModelBox &box) const { GetPointsBounds(box); }

    // ---- Display (points, markers, cross marks, measuring) ----
    void DrawPoint(int drawType, int n);
    void DrawAllPoints();
    void Redraw();
    void DrawPointId(int n);
    void DrawIds();
    void SetMarker(int n, float x, float y);
    void ClearMarker(int n);
    void ClearMarkers();
    bool AnyMarkerSet() const;
    bool IsMarkerSet(int n) const;
    void GetMarker(int n, float &x, float &y) const;
    void DrawMarkers();
    void DrawMarkerArrow();
    void AddCrossMark(int mouseX, int mouseY);
    void AddCrossMarkSided(int side, int mouseX, int mouseY);
    void ClearCrossMarks() { CrossMarkCount = 0; }
    void DrawCrossMarks();
    QString GetMeasureText() const;
    bool SeveralPointsNear(int radius, int mouseX, int mouseY) const;
    void SelectPointsNear(int radius, int mouseX, int mouseY);
    void DrawProgressMark(TColor colour, float x, float y);

  protected:
    static bool KindIn(const QString &kinds, char letter);
    bool ValidPoint(int n) const { return n >= 1 && n <= PointCount; }
    // Asks the document for a full redraw.
    void FullRedraw() {
        if (HookRedraw) HookRedraw();
    }

  private:
    std::vector<int> fragmentIndex;
};
