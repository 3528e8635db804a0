#pragma once

#include "geometry/model/DwPoints.h"

#include <QString>

#include <cstdint>
#include <vector>

constexpr int MaxLines = 20000;

struct LineRecType {
    std::int32_t Id = 0;
    std::uint16_t P1 = 0;
    std::uint16_t P2 = 0;
    std::uint16_t ContourTag = 0;
    std::uint16_t SelOrder = 0;
    ObjectFlags Flags = 0;
    std::uint8_t Frame = 0;
    std::uint8_t Colour = 0;
    std::uint8_t Width = 0;
    bool Coinside = false;
    bool SavedCoinside = false;
    std::uint16_t BoundKey = 0;
    std::uint32_t Serial = 0;  // run-time (NewSerial); tells a copied line from a later one of its id
};

// An edge near the mouse, listed for the break-point search: kind letter and number.
struct NearObjectRef {
    char Kind = ' ';
    int Number = 0;
};

constexpr int MaxNearObjects = 100;

// State of one step of the contour walk over the edge layers: the candidate kept so
// far (TurnAngleCandidate), the ids within 5 degrees of it, the count of candidates.
struct ContourStepState {
    bool Have = false;
    float Best = 0;
    QString NearList;
    int Counter = 0;
};

// DwgLines: the lines layer, up to 20000 straight edges, each joining two points
// of the point table by their numbers. A signed id names a line with an
// orientation: positive from P1 to P2, negative from P2 to P1.
class DwgLines : public DwgPoints {
  public:
    DwgLines(GeomEditorServices *editor, ProjectHubServices *hub,
             const platform::IniFile *settings);

    std::vector<LineRecType> Lines;  // [0] unused, allocated whole
    std::uint16_t LineCount = 0;

    // Rubber band of the line and rectangle tools (model positions).
    bool RubberShown = false;
    float RubberX1 = 0, RubberY1 = 0, RubberX2 = 0, RubberY2 = 0;
    int RubberKind = 0;  // 0 free line, 1 horizontal or vertical, 2 rectangle

    // ---- Adding ----
    void AddLine(int a, int b, QString &error);
    void AddLineBySelectedPoints(QString &error);
    void AddLineByCoords(QString &error, float x1, float y1, float x2, float y2);
    void AddRectangle(QString &error, float x1, float y1, float x2, float y2);
    void TrackRubberBand(int mouseX, int mouseY);
    void ShowRubberLine(int mouseX, int mouseY);
    void FinishRubberBand(bool apply, QString &error);

    // ---- Access ----
    void GetLinePoints(int n, int &p1, int &p2) const;
    void SetLinePoints(int n, int p1, int p2);
    void GetLineCoords(int n, float &x1, float &y1, float &x2, float &y2) const;
    int FindLineById(std::int32_t id) const;
    void FindLineByCoords(int &n, float x1, float y1, float x2, float y2) const;
    void LineBounds(int n, ModelBox &box) const;
    void LineMidpoint(int n, float &x, float &y) const;

    // ---- Selecting and picking ----
    void SelectLine(char mode, int n);
    int HitTestLine(int n, float tolerance, float x, float y) const;
    void SelectNear(const QString &kinds, int mode, bool &found, float x, float y);
    void SelectInRect(const QString &kinds, char mode, const BoundsType &box);
    void MarkObjectsNearMouse(int &count, float x, float y);
    void FindBoundAtScreenPoint(double &best, std::uint16_t &key, float x, float y,
                                float tolerance) const;
    void GrowConnected(int mode, bool &changed);
    void SelectOneContactObjects(int &count);
    void AnyObjectWithTwoSelectedPoints(bool &any) const;
    bool IsSelectedById(std::int32_t id) const;
    void SelectById(char mode, std::int32_t id);
    void RememberCounts() { rememberedCount = LineCount; }
    void SelectAddedObjects();
    void AnySelected(bool &any) const;
    void FindBaseEdge(std::int32_t &id) const;
    void CountSelected(const QString &kinds, int &count) const;
    void ClearSelection(bool &changed);
    void HighlightSelected();
    void ClearHighlight();
    void FindSelectedByOrder(bool first, std::int32_t &id);
    void CountPointUse();
    void ProjectOnSelected(int n, float &x, float &y) const;

    // ---- Style ----
    void SetSelectedColor(int code);
    void SetSelectedWidth(int width);
    void GetObjectStyle(std::int32_t id, std::uint8_t &colour, std::uint8_t &width) const;

    // ---- Coincide marks ----
    void SaveCoinsideMarks();
    void RestoreCoinsideMarks();
    void GetCoinside(std::int32_t id, bool &marked) const;
    void SetCoinside(std::int32_t id, bool value);
    void GetSelectedCoinsideState(int &state) const;
    void SetSelectedCoinside(bool value);

    // ---- Bound-parameter keys ----
    void GetSelectedBoundsParamKey(int &state, std::uint16_t &key);
    void SetSelectedBoundsParamKey(std::uint16_t key);
    void ApplyKeySelection();
    void GetSelectedBoundsParamKeys(QString &list) const;
    void IsBoundsParamKeyUsed(std::uint16_t key, bool &used) const;
    void SelectByBoundsParamKey(std::uint16_t key);

    // ---- Ids and objects by id ----
    char ObjectKindLetter(std::int32_t id) const;
    void ObjectFrame(std::int32_t id, int &frame) const;
    void ResetIdIterator() { iteratorIndex = 0; }
    void NextId(std::int32_t &id);
    void MarkById(std::int32_t id, int &result);
    bool ObjectExists(std::int32_t id) const;
    void LineChecksum(int n, std::uint32_t &crc) const;
    void ObjectChecksum(std::int32_t id, std::uint32_t &crc) const;
    void GetObjectBounds(std::int32_t id, ModelBox &box) const;
    void GetObjectMidpoint(std::int32_t id, float &x, float &y) const;
    void GetObjectLength(std::int32_t id, double &length) const;
    void CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const;

    // ---- Deleting ----
    void DeleteLine(int n);
    void DeleteByFlagBit(int element);
    void DeletePoint(int n);

    // ---- Drawing ----
    using DwgPoints::Redraw;
    using DwgMain::DrawLine;
    void DrawLine(int drawType, int n);
    void Redraw(int pass);
    void DrawSelected();
    void DrawLineMark(int n);
    void DrawMarks();
    void DrawBaseEdgeMarks();
    void DrawFaultyMarks();
    void DrawLineLabel(int n);
    void DrawIds();
    // Coincide-mark display switches of the blocks and grids views.
    bool ShowCoinsideMarks = false;
    bool ShowAutoCoinsideMarks = false;

    // ---- Commands by text ----
    void GetSelectedCoordsText(char &kind, QString &text) const;
    void EditSelectedByText(const QString &command, QString &error);
    void AddObjectByText(char kind, const QString &command, QString &error);

    // ---- Copying and pasting ----
    void CopySelected(char mode, QString &error, double angle, double cx, double cy, double dx,
                      double dy);
    void CopyToPasteBuffer();
    void PasteFromBuffer(QString &error, float dx, float dy);

    // ---- Section, fragments, export ----
    void Exchange();
    void WriteFragment(float x1, float y1, float x2, float y2);
    void ReadFragment(QString &error, float dx, float dy);
    void BeginFragmentRead();
    void EndFragmentRead(bool keep);
    void ExportText(int frame);

    // ---- Life ----
    void Clear(int level);
    void IsEmpty(bool &empty) const;
    void GetFlaggedBounds(int element, ModelBox &box) const;
    void ShowAllBounds(ModelBox &box) const { DwgPoints::ShowAllBounds(box); }

    // ---- Services for points, contours, validation and meshing ----
    void MarkUsedPoints(int element);
    void MarkCommonPoint();
    void IsPointUsedByUnselected(int n, bool &used) const;
    void UnlinkPoint(int &counter, int n, QString &error);
    void ReplacePoint(int oldN, int newN);
    void PointUse(int n, bool &inner, int &count) const;
    void PointDisplayFlags(int n, ObjectFlags &flags, int &count) const;
    void PointDisplayFlagsAll(std::vector<ObjectFlags> &flags, std::vector<int> &counts) const;
    void ObjectWithPointsExists(const ModelPoint *positions, int highestIndex, bool &exists) const;
    void SplitAtPoint(int element, int n, QString &error);
    // Two points within GeomZero of each other on both axes: one place to a split.
    bool SamePlace(int a, int b) const;
    // The line passes within GeomZero of (x, y).
    bool LinePassesThrough(int n, float x, float y) const;
    void RemoveBadObjects(bool &changed);
    // Lines of the frame lying on each other over more than a point; both get Faulty.
    bool FindOverlaps(int frame);
    void MarkLeftOfAxis(bool &any);
    void MarkOutOfContours(int &count, int &frame);
    void ClearErrorFlags();
    void SetFlagOfId(int element, std::int32_t id);
    void ClearFlagOfId(int element, std::int32_t id);
    void ClearMark(int element);
    void ClearContourTags();
    void TagContourGroup(bool seed, std::uint16_t tag, bool &found);
    void NextContourEdge(std::uint16_t tag, int n, std::int32_t skipId, const QString &allowedIds,
                         int turn, float referenceAngle, ContourStepState &state, int index,
                         bool &found, std::int32_t &signedId, int &nextPoint, float &angle);
    void EdgeWindingAngle(std::int32_t signedId, double &angle, bool &on, float x, float y) const;
    void GetOrientedEnds(std::int32_t signedId, int &a, int &b) const;
    void AddEdgePolyPoints(std::int32_t signedId, PolyPointsType &polygon, int &count) const;
    // The grid nodes of an edge by its setting: drawn as node marks, or appended
    // to the list in the edge's stored direction.
    void EdgeGridNodes(bool draw, std::int32_t signedId, GridPointsType &list, int &count,
                       const EdgeGridRecType &setting);
    void ObjectShoelaceTerm(std::int32_t id, double &term) const;
    void CollectBoundarySegments(int mode, std::vector<std::pair<std::int32_t, ModelPoint>> &list,
                                 int &count, int frame) const;
    void ExportSegments(OutputTextFileType &file, bool &ok) const;
    void WriteIdsWithParamKey(std::uint16_t key);
    void CollectNearObjects(int &count, std::vector<NearObjectRef> &table) const;
    void SumSqDistances(int count, const std::vector<NearObjectRef> &table, double &sum, float x,
                        float y) const;
    void FarthestNearObject(double &best, std::int32_t &id, float x, float y) const;
    // Removes NearMouse from the object with the id (the break search drops it).
    void DropNearMark(std::int32_t id);

  protected:
    bool ValidLine(int n) const { return n >= 1 && n <= LineCount; }

  private:
    void DrawRubber();
    std::uint16_t keptCount = 0;
    std::uint16_t rememberedCount = 0;
    int iteratorIndex = 0;
};
