#pragma once

#include "geometry/model/DrawingFinding.h"
#include "geometry/model/DwFlags.h"
#include "geometry/model/GrdParam.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int MaxContours = 1000;
// Largest node or triangle count of a stored triangle grid: a larger count in a
// file or snapshot is damage, refused before anything is allocated.
constexpr std::int32_t MaxUnstrGridItems = 20000000;

// A node of a triangle grid, in model coordinates (y grows downwards).
struct UnstrGridNodeRecType {
    double X = 0;
    double Y = 0;
};

// A triangle: node numbers (1-based) and, for k = 1..3, the neighbour across the
// side opposite node k: a triangle number, or minus an edge number.
struct UnstrGridCellRecType {
    std::int32_t Node1 = 0, Node2 = 0, Node3 = 0;
    std::int32_t Nbr1 = 0, Nbr2 = 0, Nbr3 = 0;
};

// The triangle grid of a block as the mesh generator made it; BoundaryText holds
// the lines of the mesh file after its triangles (its boundary groups).
struct UnstrGridType {
    std::vector<UnstrGridNodeRecType> Nodes;  // node k is Nodes[k - 1]
    std::vector<UnstrGridCellRecType> Cells;  // triangle k is Cells[k - 1]
    QString BoundaryText;
};

// One edge of a contour, in walking order: its signed id, the side of a
// structured block it lies on (1..4, 0 none) and its node settings in the
// contour's direction and in the opposite one.
struct KonturObjectRecType {
    std::int32_t EdgeId = 0;
    std::uint8_t Side = 0;
    EdgeGridRecType GridFwd;
    EdgeGridRecType GridBack;
};

// One contour: a closed chain of edges. A contour that is not NotABlock is a
// block, bounded by its own edges and by those of the contours whose Owner it is.
struct KonturRecType {
    std::int32_t Id = 0;
    std::int32_t Spare = 0;
    std::uint16_t Frame = 0;
    std::uint16_t OrderNo = 0;
    QString Description;
    QString KeptDescription;
    std::uint16_t ParamKey = 0;
    QString Name;
    std::int32_t Owner = 0;
    std::uint16_t Level = 0;
    bool NotABlock = false;
    float Area = 0;
    bool Selected = false;
    std::uint16_t SelOrder = 0;
    std::vector<KonturObjectRecType> Objects;
    std::int32_t OutlineSize = 0;
    std::uint32_t Checksum = 0;
    bool StructuredAllowed = false;
    std::uint8_t GridKind = 0;  // 0 none, 1 structured, 2 triangles
    bool Delaunay = true;
    QString Coefficient = QStringLiteral("1.25");
    bool GridValid = false;
    std::int16_t MatchNo = 0;
    std::array<std::int32_t, 4> FacePoints{};
    BoundsType Bounds;
    std::uint32_t IdMask = 0;
    UnstrGridType Grid;
    bool GridNeeded = false;
    // Why the last generation of the block's grid failed, as its message
    // names the block ("Lens" (ID=2): ...); empty after a grid was made.
    QString GridFailure;

    int NObjects() const { return int(Objects.size()); }
};

// One closed cycle found by the contour search (work table of one search).
struct KonturMakingRecType {
    QString Ids;
    QString Key;
    std::int16_t Group = 0;
    std::int16_t Count = 0;
    float Area = 0;
    std::uint8_t MatchState = 0;
    std::int16_t Level = 0;
    std::int32_t OwnerNo = 0;
    std::int32_t ContourId = 0;
    bool NotABlock = false;
    QString CarriedDescription;
    std::uint16_t CarriedKey = 0;
    BoundsType Box;
    std::vector<std::int32_t> IdList;  // Ids as numbers
};

// Vertices of the edges' polyline approximations for the crossing test: the
// edge id (negated for splines and polylines) and the position.
using LinesCrossType = std::vector<std::pair<std::int32_t, ModelPoint>>;

// A closed outline in model units, for the overlap of new and old blocks.
struct OutlinePoint {
    double X = 0, Y = 0;
};
using OutlineType = std::vector<OutlinePoint>;

// DwgKontur: the contours and blocks layer. Finds the closed contours of a
// drawing and their nesting, keeps them (1000) with their block tags, parameter
// keys, edge node settings and grids, validates the drawing, meshes the blocks
// (structured grids inside, triangle grids through the editor's mesh generator
// launch) and writes the solver's "%GRIDS" and "%BLOCKS" sections. Contour ids
// come from a counter of their own (LastContourId). Operations that can fail
// take a message text, empty on success.
class DwgKontur : public DwgFlags {
  public:
    // The way an edge leaves its first end in its direction (signed id): the
    // tangent's angle (radians, y upwards) and its bend (1 / radius, positive
    // to the left), for ordering edges that leave a point along one tangent.
    struct LeavingDirection {
        double Angle = 0, Bend = 0;
        double Reach = 0;  // the straight distance to the edge's other end
        bool Valid = false;
    };
    LeavingDirection LeaveDirection(std::int32_t signedId) const;

    DwgKontur(GeomEditorServices *editor, ProjectHubServices *hub,
              const platform::IniFile *settings);

    std::vector<KonturRecType> Contours;  // [0] unused, allocated whole
    std::uint16_t ContourCount = 0;
    std::vector<std::uint16_t> OrderTable;  // [1..ContourCount]
    std::int32_t LastContourId = 0;
    QString GridOptions;

    // Blocks page and display switches.
    QString ActiveMaterial;
    QString ActiveFeature;
    std::uint16_t ShownInfo = editor_switches::ShownInfo;
    bool HintsOn = false;
    bool MaterialPattern = false;
    bool HatchSelected = false;
    bool ColourGridsByMaterial = editor_switches::ColourGridsByMaterial;
    int MosaicSize = 8;
    QImage HatchBitmap;
    // Grids page: the block being edited, the grid copy in progress, the node view.
    int CurrentGridBlock = 0;
    int CopySource = 0;
    int CopyTarget = 0;
    bool ScaleIntervalsOnCopy = false;
    std::vector<ModelPoint> DebugPoints;
    // What the edge nodes view shows: 1 and 6 the current grid block, 2 and 3 the
    // selected blocks, 4 every block's own contour, other values nothing.
    int GridViewMode = 0;

    // ---- Table ----
    std::int32_t NewContourId();
    void InitContour(int n);
    void DeleteContour(int n);
    void ClearContours();
    // 1 when c is b, 2 when c's owner is b, else 0.
    int BlockRelation(int b, int c) const;
    bool IsBlock(int n) const { return ValidContour(n) && !Contours[n].NotABlock; }
    bool MayContain(std::int32_t id, int n) const;
    bool ContourHoldsEdge(int n, std::int32_t id) const;
    // Winding test: 1 inside, 0 on an edge, -1 outside.
    int ContourContainsPoint(int n, float x, float y) const;
    // Whether the edge (signed id) passes within the tolerance of the point.
    bool EdgeNearPoint(std::int32_t id, float tolerance, float x, float y) const;
    bool IsBlockAtLevel(int level, int n) const;
    bool ContourHasPoint(int n, int point) const;
    void UpdateIdMask(int n);
    void UpdateIdMasks();
    void BuildOrderTable();
    void UpdateContourBounds();
    // The number of the contour with the id in the frame; 0 when none.
    int FindContourById(std::int32_t id) const;

    // ---- Notifications of the document ----
    void ObjectDeleted(std::int32_t id);
    void ObjectSplit(std::int32_t oldId, std::int32_t id1, std::int32_t id2);

    // ---- Contour search ----
    void FindContours();

    // ---- Validation ----
    // Checks the drawing, frame by frame, and rebuilds its contours; message is
    // the first kind of fault found (empty when clean), gridMessage that of the
    // grid regeneration, faultyFrame the frame of the fault (0 none).
    void ValidateGeometry(bool makeGrids, QString &message, QString &gridMessage,
                          int &faultyFrame);
    // Bit 1: two edges cross or touch, bit 2: an edge crosses or touches itself. Marks
    // them Faulty, adds the findings, and keeps how to mend the first one.
    int CheckCrossings(int count, const LinesCrossType &list);
    QString CheckSharedEdges();
    // The edges the last validation marked faulty, by kind and id, for the user
    // to find them ("See the marked objects: polyline Id=7, line Id=12."); the
    // first nine, empty when none; after a touch, how to mend it on the next line
    // ("Split line Id=4 where line Id=9 ends on it.").
    QString FaultyObjectsText() const;
    // The findings of the last validation, best first (empty when it passed).
    const DrawingFindings &LastFindings() const { return findings; }
    // The cure line of a finding, in Check's words.
    QString CureText(const DrawingFinding &f) const;
    // "line Id=4", "circle Id=7", "polyline Id=9".
    QString ObjectName(std::int32_t id) const;
    // Checks the drawing again, as Check does but without making grids, and returns
    // its findings; message (when asked for) is Check's message, empty when clean.
    DrawingFindings CheckDrawing(QString *message = nullptr);
    // What FindTouchPoint tells of the point it found.
    struct TouchPick {
        bool Ambiguous = false;  // another point lies as near the click
        bool Cure = false;       // a place where Check's cure splits an object
        bool Ordered = false;    // taken in Check's order over a nearer place of its cures
        bool Joined = false;     // Check's cure there joins ends rather than splits
    };
    // The point nearest (x, y), within reach, where two objects of the current
    // frame touch or cross as Check computes it; false when there is none.
    // Points whose distances from (x, y) differ by less than blur are one to a
    // hand: where each of them is a place Check's cures split, the first of them
    // in Check's order is taken (a place its cures mend by a join is none the
    // click could mean); otherwise the pick is ambiguous.
    bool FindTouchPoint(double reach, double blur, float &x, float &y, TouchPick *pick = nullptr) const;
    // Whether an object of the current frame carrying the mark is stored too
    // coarsely for the drawing's zero, as Check finds it: a split there would
    // be a guess. Then the far objects are marked as Check marks them, and cure
    // gets Check's words for them.
    bool TooFarToSplit(int element, QString &cure);
    // The step between neighbouring stored (float) coordinates of that size.
    static double StoredStep(double magnitude);
    // The coarsest step of stored coordinates at which Check tells a touch from
    // a gap: a quarter of the drawing's zero, so that a gap or a dip under the
    // zero keeps one verdict wherever Check lets the drawing pass.
    double CoarsestStoredStep() const { return GeomZero / 4; }
    // Whether a point there is stored too coarsely for the drawing's zero.
    bool StoredTooCoarsely(double x, double y) const {
        return StoredStep(std::max(std::fabs(x), std::fabs(y))) > CoarsestStoredStep();
    }
    // Selects the texts of the current frame, and the leader ends of its
    // callouts, that lie as far out as Check's far objects: they label those
    // and go with them when moved or deleted.
    void SelectFarTexts();

    // ---- Block tags and selection ----
    void SetActiveMaterial(const QString &text) { ActiveMaterial = text; }
    void SetActiveFeature(const QString &text) { ActiveFeature = text; }
    void ApplyActiveMaterial(int n);
    void ToggleActiveFeature(int n);
    void SaveBlockDescriptions();
    void RestoreBlockDescriptions();
    // Exchanges every block's description with its kept copy (twice is no change).
    void SwapKeptDescriptions();
    QString GetSelectedBlocksInfo();
    QString GetBlockNamesList() const;
    QString GetSelectedBlockNames() const;
    QString GetLastSelectedBlockName() const;
    void SetSelectedBlocksName(const QString &name);
    void SelectBlocksByName(const QString &name);
    bool IsMaterialUsed(const QString &solverName) const;
    void RenameMaterial(const QString &oldName, const QString &newName);
    void UpdateMaterialsList(const QString &list);
    void GetSelectedBlocksParamKey(int &flags, std::uint16_t &key) const;
    QString GetSelectedBlocksParamKeys() const;
    void SetSelectedBlocksKey(std::uint16_t key);
    bool IsBlocksParamKeyUsed(std::uint16_t key) const;
    void SelectBlock(int n);
    void ToggleBlockSelection(int n);
    int CountSelectedBlocks() const;
    void SelectConnectedSameMaterial(int n);
    void SelectSameParamBlocks(int n);
    void SelectBlocksByParamKey(std::uint16_t key);
    void UnselectBlocksExcept(int n);
    int FindSelectedBlockWithEdge(std::int32_t id) const;
    void MarkSelectedBlockEdges();
    // The innermost block of the current frame under the screen point; a
    // click on no block's inside picks the thinnest block too thin to hold a
    // click whose edge lies within the pick tolerance; 0 when none.
    int FindBlockAtScreenPoint(int sx, int sy) const;
    void DrawBlocks();
    void DrawMultiMaterialBlocks();

    // ---- Grids ----
    void GenerateGrids(int mode, QString &message);
    // On failure, why (when asked for): the block named and the reason.
    void GenerateBlockGrid(bool show, int b, bool &ok, QString *why = nullptr);
    // The block as Check and the solver name it: "Die" (ID=3) with the name the
    // user gave and the id of the blocks section, "No Name" (ID=3) without one.
    QString BlockLabel(int b) const;
    std::uint32_t GridChecksum(int b) const;
    bool AllEdgesHaveIntervals(int b) const;
    bool BlockHasGrid(int b) const;
    // The block's grid is made and fits the block as it is now: the grids
    // section carries it.
    bool GridUpToDate(int b) const;
    // The blocks whose grid the grids section leaves out, each as its name
    // and number ("Lens" (ID=2)); empty when every block has its grid.
    QStringList BlocksWithoutGrid() const;
    // Why the grid generation failed for the blocks without a grid, one line
    // each (blocks never meshed have none); empty when none failed.
    QStringList GridFailures() const;
    // The grids the project text holds for the drawing of `section`, read as
    // the solver reads them: a block with an up-to-date grid whose written grid
    // the solver refuses, does not fit the block's edges, or is not in the text
    // (with its "#GRID" line or without), counts as without a grid, and the
    // next regeneration meshes it again, as
    // after a failed generation. For each such block the solver's text naming
    // the damage and what becomes of the grid (empty when every grid reads).
    // A triangle grid read without its boundaries (a drawing older than
    // version 3) takes them from the file's mesh of the block, else counts as
    // without a grid too.
    QStringList DropDamagedFileGrids(const std::string &text, const std::string &section);
    bool CanBeStructured(int b) const;
    void SetBlockGridOptions(int b, bool structuredAllowed, bool delaunay,
                             const QString &coefficient);
    void GetBlockGridOptions(int b, bool &delaunay, QString &coefficient) const;
    bool NormalizeFaceCorners(bool normalise, int b);
    bool MatchOppositeSides(int b, int &raised);
    // The side nodes of a structured block (lists 1..4 of sides[0..3]).
    void BuildStructuredSides(int b, std::array<GridPointsType, 4> &sides,
                              std::array<int, 4> &counts);
    void AppendEdgeNodes(std::int32_t edge, int edgeNo, GridPointsType &list, int &count,
                         const EdgeGridRecType &setting);
    // Reads a mesh file; false (grid emptied) when it is short or malformed.
    static bool ReadMesherOutput(const QString &fileName, UnstrGridType &grid);
    void ExchangeUnstrGrid(UnstrGridType &grid);
    static void ClearUnstrGrid(UnstrGridType &grid);
    // The setting of entry k of contour c in block b's direction.
    const EdgeGridRecType &BlockEdgeSetting(int b, int c, int k) const;
    // The edges of block b in edge-number order: (contour, entry index) pairs.
    std::vector<std::pair<int, int>> BlockEdges(int b) const;
    bool EdgeHasCoinsideMark(std::int32_t id) const;
    // The private folder of the mesh exchange files of this process.
    static QString MeshExchangeFolder();
    // The process's own exchange folder, "" when it could not be made.
    static QString OwnExchangeFolder();

    // ---- Solver sections ----
    void WriteGridsSection();
    void WriteBlocksSection();
    // Writes a structured grid body, or draws it when draw is set.
    void WriteStructuredGrid(bool draw, const std::array<GridPointsType, 4> &sides,
                             const std::array<int, 4> &counts);
    void WriteTriangleGrid(const UnstrGridType &grid);
    static QString FormatXY(double x, double y);
    // The mesh generator's input for block b, as GenerateBlockGrid writes it: each
    // edge as straight pieces between its grid nodes, the contour number of a piece
    // being its edge's place in BlockEdges (Edges[number - 1] is the edge's id).
    struct BlockGridInput {
        QByteArray Text;
        std::vector<std::int32_t> Edges;
        std::vector<std::array<double, 4>> Pieces;  // x1, y1, x2, y2
        std::vector<int> PieceEdges;                // each piece's edge, an index into Edges
        std::vector<GridPointRecType> Starts;       // where each written edge starts
        bool Curved = false;
    };
    // Edges without intervals get unsetIntervals even ones (none when 0); with
    // everyIntervals above 0 every edge gets that many, its law kept.
    BlockGridInput MakeBlockGridInput(int b, int unsetIntervals = 0, int everyIntervals = 0);
    // A cusp of a block between two curved edges that its grid nodes fold: a
    // sharp-corner finding with its cure.
    bool FindCuspCorner(int b, const BlockGridInput &input);
    // The finding of such a cusp where the grid refuses the input, without marks.
    bool CuspFinding(int b, const BlockGridInput &input, DrawingFinding &f);
    // Where an end of each of the two objects is one place (within the drawing's
    // zero) but two points, the finding's cure joins them into one point before
    // anything else: the end of `moved` goes onto that of `kept`. Whether so.
    bool JoinEnds(std::int32_t kept, std::int32_t moved, DrawingFinding &f) const;
    // Whether the object of that id has an end point at exactly (x, y).
    bool EndsAt(std::int32_t id, double x, double y) const;
    // Whether the object of that id is marked faulty.
    bool IsFaulty(std::int32_t id) const;
    // Whether the grid of block b refuses its input as crossing contours; where
    // (when asked) gets the edges it names, indices into input.Edges.
    bool GridRefusesCrossing(int b, const BlockGridInput &input, std::vector<int> *where = nullptr) const;

    // ---- Edge grid settings, copying, display ----
    void GetEdgeGridParam(int b, std::int32_t edge, EdgeGridRecType &setting) const;
    // A count scaled beyond 65535 refuses the whole change with "Invalid number
    // of intervals." (CopyBlockGrid too).
    void ApplyEdgeGridParam(int mode, std::int32_t baseEdge, bool &applied,
                            const EdgeGridRecType &setting, QString &message);
    void ApplyBlockGridParam(int b, bool all, const EdgeGridRecType &setting, QString &message);
    void CopyEdgeSettingToCoinciding(std::int32_t edge, const EdgeGridRecType &setting);
    void MatchCoinsideEdgeGrids();
    void MarkAutoCoinsideEdges();
    void CopyBlockGrid(int a, int b, QString &message);
    bool RectangleSides(int b, std::array<std::int32_t, 4> &sides) const;
    void SelectGridBlock(int b);
    void DrawGrids();
    void DrawBlockGrid(int k);
    void DrawEdgeNodes();

    // ---- Members of the document-wide operations ----
    void Clear(int level);
    void IsEmpty(bool &empty) const;
    void CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const;
    void Exchange();
    void ExportText(int frame);

  protected:
    bool ValidContour(int n) const { return n >= 1 && n <= ContourCount; }
    // The next selection order number (the document's counter).
    std::uint16_t NextSelOrder();

  private:
    // Each edge of the frame with two ends (lines, arcs but circles, splines):
    // visit(id, first point, last point).
    template <class Visit> void ForEachOpenEdgeOfFrame(int frame, Visit visit) const {
        for (int i = 1; i <= LineCount; ++i)
            if (Lines[i].Frame == frame) visit(Lines[i].Id, Lines[i].P1, Lines[i].P2);
        for (int i = 1; i <= ArcCount; ++i)
            if (Arcs[i].Frame == frame && !Arcs[i].IsCircle()) visit(Arcs[i].Id, Arcs[i].StartPoint, Arcs[i].EndPoint);
        for (int i = 1; i <= SplineCount; ++i) {
            if (Splines[i].Frame != frame) continue;
            int first = 0, last = 0;
            GetSplineEnds(i, first, last);
            visit(Splines[i].Id, first, last);
        }
    }
    // The cures of objects out of contours: a free end beside another object is
    // moved onto it; an object on no closed path is joined or deleted; one whose
    // ends are all joined has its contour broken by a cut within the rounding of
    // stored points, which is named as a crossing. True when such a cut was found.
    bool FindLooseEnds();
    // The frame's edges as the touch checks see them, splines sampled as they are now.
    void SampledSegments(LinesCrossType &list, int &count, int frame) const;
    // Objects whose coordinates float storage keeps in steps of more than a quarter of the zero.
    bool FindFarObjects(int count, const LinesCrossType &list);
    // Their finding, worded, and the ids of the objects stored that coarsely; false when none is.
    bool FarFinding(int count, const LinesCrossType &list, DrawingFinding &f, std::vector<std::int32_t> &far) const;
    // Marks (and adds the findings of) edges leaving a point of the frame along
    // one tangent with one bend, which no walk can order.
    bool FindUnorderedCorners(int frame);
    // Marks (and adds the findings of) corners of the frame's blocks whose two
    // edges run so close beyond their common end that the mesh generator, from
    // the grid nodes it would be given, takes them for crossing contours.
    bool FindUnmeshableCorners(int frame);
    // Marks (and adds the findings of) edges no larger than twice the drawing's zero.
    bool FindSmallObjects(int count, const LinesCrossType &list);
    // The touch finder's findings (only edges lying on each other, when asked;
    // with cuts no deeper than the rounding of stored points, when shallow),
    // worded and added; the edges involved are marked Faulty. Result as CheckCrossings.
    int FindTouchFindings(int count, const LinesCrossType &list, bool coincidingOnly, bool shallow = false);

    // Contour search.
    void FindCycles(int groups);
    // Edges of each group 1..groups that TagContourGroup tagged (circles have none).
    std::vector<int> EdgesPerGroup(int groups) const;
    bool NextWalkEdge(int tag, int point, std::int32_t previous, int turn, float angle,
                      std::int32_t &edge, int &next, float &arrival);
    void AddCycle(int group, const std::vector<std::int32_t> &ids);
    void FindOwners();
    int CycleContainsPoint(int k, float x, float y) const;
    int WindingTest(const std::vector<std::int32_t> &ids, float x, float y) const;
    void RebuildContours();
    void CompareWithContour(int k, int i, bool &subset, double &overlap) const;
    // The edges' outline in model units, each edge in its direction, a gap
    // between two edges closed by a straight chord.
    OutlineType EdgesOutline(const std::vector<std::int32_t> &ids) const;
    // The region a new outline bounds overlaps an old contour's by more than a
    // touch within GeomZero.
    bool OutlinesOverlap(const OutlineType &cycle, const OutlineType &old) const;
    void SetContourObjects(int n, const std::vector<std::int32_t> &ids);
    void NameBlocks();
    BoundsType EdgesBox(const std::vector<std::int32_t> &ids) const;
    std::vector<std::int32_t> ContourIds(int n) const;

    // Grids.
    void WriteGridLines(const std::vector<QString> &items);
    void FillBlockOutline(int n, PolyPointsType &polygon, int &count);
    std::vector<std::uint8_t> CoinsideMarks(const std::vector<std::int32_t> &ids) const;

    QString CrossingCure;  // the last crossing check's cure, empty when it found no touch
    DrawingFindings findings;  // of the last validation, best first

    std::vector<KonturMakingRecType> cycles;
    float cycleMarginX = 0;
    float cycleMarginY = 0;
    bool cyclesOverflowed = false;
};
