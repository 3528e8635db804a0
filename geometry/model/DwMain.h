#pragma once

#include "foundation/ColorType.h"
#include "foundation/Utils.h"
#include "geometry/model/EditorServices.h"
#include "geometry/model/EditorSwitches.h"
#include "geometry/model/GrdParam.h"

#include <QBrush>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class IniFile;
}

// Format version of the "%Geometry" section this code writes; newer ones are refused.
constexpr int GeometryVersion = 14;

// The run-time mark set of every drawing object. Never written to files; undo
// snapshots keep it. Element n is bit n.
using ObjectFlags = std::uint32_t;

namespace Of {
enum Element : int {
    Selected = 0,
    Highlighted = 1,
    BaseEdge = 2,
    FoundById = 3,
    WorkMark = 4,
    InnerPoint = 5,
    HiddenPoint = 6,
    CentrePoint = 7,
    UsedPoint = 8,
    FreeEnd = 9,
    NearPoint = 10,
    InContour = 11,
    GridBlockEdge = 12,
    NearMouse = 13,
    AutoCoinside = 14,
    Connected = 15,
    Faulty = 16
};
}  // namespace Of

constexpr int MaxFlagElement = 16;

inline bool HasMark(ObjectFlags flags, int element) { return (flags >> element) & 1u; }
inline void IncludeMark(ObjectFlags &flags, int element) { flags |= ObjectFlags(1) << element; }
inline void ExcludeMark(ObjectFlags &flags, int element) { flags &= ~(ObjectFlags(1) << element); }
inline ObjectFlags MarkSet(int element) { return ObjectFlags(1) << element; }

struct ModelPoint {
    float X = 0;
    float Y = 0;
};

struct ScreenPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// Page width, lowest y and highest y of the page (y upwards); the page runs from x = 0.
struct PageSizeType {
    float Width = 0;
    float YFrom = 0;
    float YTo = 0;
};

// A model-coordinate box with the flag that its first point sets.
struct ModelBox : BoundsType {
    bool Started = false;
    void Extend(double x, double y) { ExtendBounds(Started, *this, float(x), float(y)); }
};

// Screen rectangle in pixels, bounds included.
struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Pen modes and styles of the drawing (the numbers of the original raster operations).
enum PenMode : int { PmNot = 3, PmCopy = 4, PmXor = 14 };
enum PenStyle : int { PsSolid = 0, PsDash = 1, PsDot = 2 };

// Redraw states.
enum RedrawStateKind : int { RsIdle = 0, RsDrawing = 1, RsAbort = 2 };

// Grid states of the last background.
enum GridStateKind : int { GsOff = 0, GsDrawn = 1, GsTooDense = 2, GsTooCoarse = 3 };

constexpr float MaxScale = 10000.0f;
// Below this many pixels per model unit a drawing of any real size shrinks to a dot.
constexpr float MinScale = 1e-6f;
// More decimals than a 32-bit float carries are noise.
constexpr int MaxDigitsXY = 10;

// Text output of the document (text export, solver sections): 8-bit text, CR LF.
// The first failure is latched; later writes do nothing.
class OutputTextFileType {
  public:
    bool Rewrite(const QString &fileName);
    // Opens the file for appending (created when missing).
    bool Append(const QString &fileName);
    void WriteLine(const QString &line);
    bool Close();
    bool Ok() const { return ok; }
    bool IsOpen() const { return file.isOpen(); }

  private:
    QFile file;
    bool ok = false;
};

// DwgMain: the base layer of the geometry document (header, view transform,
// frames, change tracking, ids, selection bookkeeping, drawing primitives).
//
// Coordinates: screen pixels (y down), model (32-bit floats, y down; x the
// distance from the axis in an axisymmetric drawing) and user (y up, relative to
// the axis origin). The layers above derive from it; every chained operation of a
// layer calls its parent's first. Lower layers reach higher ones only through the
// hooks, which DwgComplete's constructor sets. The editor services are not owned.
class DwgMain {
  public:
    explicit DwgMain(GeomEditorServices *editor);
    ~DwgMain();
    DwgMain(const DwgMain &) = delete;
    DwgMain &operator=(const DwgMain &) = delete;

    // ---- Header (written to the section) ----
    std::uint16_t Version = GeometryVersion;
    bool AxisSym = true;
    bool MultiBlock = false;
    float Scale = 1.0f;
    float GeomZero = 0.001f;
    PageSizeType PageSize;
    std::uint16_t NDigitsXY = 4;
    ScreenPoint ViewOrigin{10, 0};
    float GridStep = 4.0f;
    bool GridShown = false;
    ModelPoint AxisOrigin;
    bool AxisOriginSet = false;
    QString CommentText;

    // ---- View and options (memory and undo only) ----
    float YScale = 1.0f;
    std::uint8_t CurrentFrame = 1;
    bool ShowOtherFrames = false;
    bool ShowRightSide = editor_switches::ShowRightSide;
    bool ShowLeftSide = editor_switches::ShowLeftSide;
    std::int32_t AxisSnapPixels = 8;
    bool ShowAxisSnapBand = true;
    std::uint8_t ViewMode = 0;
    std::uint8_t CurrentColour = 0;
    std::uint8_t CurrentWidth = 0;
    bool AlignToGrid = editor_switches::AlignToGrid;
    bool DuplicateCheck = true;
    std::int32_t ChangeCount = 0;
    bool UndoPending = true;
    bool GeometryChanged = true;
    bool IdsReleased = true;
    bool ErrorsShown = false;
    std::uint16_t SelectionCounter = 0;
    std::uint16_t RedrawSuspend = 0;
    std::uint16_t BatchDepth = 0;
    // Objects are copied or made from a command text: ends are found within GeomZero.
    bool ExactMode = false;

    OutputTextFileType OutputTextFile;
    std::int32_t DrawnGridCells = 0;

    // ---- Drawing state ----
    int RedrawState = RsIdle;
    bool FastMode = false;
    bool DragMode = false;
    // The view is being panned or zoomed with the mouse (edges drawn thin).
    bool MouseViewChange = false;
    int GridState = GsOff;
    int LabelPlacement = 0;
    // Half size of the matching marks on the Grids page (the editor's " Mark Size").
    int MarkerHalfSize = 4;
    // Percentages toward the line colour: the drawing grid's dots (Geometry page)
    // and the block grids (Grids page).
    int GridContrast = 30;
    int GridsContrast = 100;
    bool ShowObjectIds = editor_switches::ShowObjectIds;
    bool ShowPointIds = editor_switches::ShowPointIds;
    bool IdsPending = false;
    std::uint32_t LastRedrawTime = 0;
    PixelRect ClipRect;

    // ---- Last pick, id search, selection bookkeeping of the layers ----
    char LastPickKind = ' ';
    int LastPickNumber = 0;
    char LastPickDirection = '+';
    std::uint16_t LastPickP1 = 0;
    std::uint16_t LastPickP2 = 0;
    // Bound-parameter key of the last picked edge and whether it became selected.
    std::uint16_t PickedBoundKey = 0;
    bool PickedKeySelected = false;
    bool PointsFoundById = false;
    bool ObjectsFoundById = false;
    // Best selection order across the layers (FindSelectedByOrder, key queries).
    int BestSelOrder = -1;
    std::uint16_t LastKeySeen = 0;
    // Bounding box of objects placed by text (brought into view afterwards).
    ModelBox NewObjectsBox;

    // ---- Paste buffer ----
    QString PasteIds;
    std::uint8_t PasteFrame = 0;
    ModelBox PasteBox;
    // The copied objects by id and serial, in the order of PasteIds: a deleted
    // object's id goes to the next new one, its serial to none.
    struct PasteItem {
        std::int32_t Id = 0;
        std::uint32_t Serial = 0;
    };
    std::vector<PasteItem> PasteItems;
    void AddToPasteBuffer(std::int32_t id, std::uint32_t serial);
    // The copied objects the last paste left out, and why ("This line already
    // exists."): the others are pasted all the same. Kind 'L' line, 'A' arc, 'C' circle.
    struct PasteRefusal {
        char Kind;
        QString Reason;
    };
    std::vector<PasteRefusal> PasteRefusals;
    // Splines and polylines selected at the last copy: the buffer takes none.
    int PasteCurvesLeftOut = 0;
    // Texts, flags and bare points (no copied object uses them) selected at the
    // last copy: annotation and lone points are no part of a paste.
    int PasteTextsLeftOut = 0;
    int PasteFlagsLeftOut = 0;
    int PastePointsLeftOut = 0;
    // A serial for a new line or arc (or one read from a file): never given twice
    // in the document's life; undo snapshots keep the objects' serials.
    std::uint32_t NewSerial() { return ++lastSerial; }

    // ---- Hooks set by DwgComplete (lower layers reach the top through them) ----
    std::function<std::int32_t()> HookNewId;
    std::function<void()> HookRedraw;
    std::function<void(int element)> HookClearMark;
    std::function<void(bool redraw)> HookUnselectAll;
    std::function<void(int n, bool &inner, int &count)> HookPointUse;
    std::function<bool(const ModelPoint *positions, int highestIndex)> HookObjectWithPointsExists;
    std::function<void(std::int32_t oldId, std::int32_t id1, std::int32_t id2)> HookObjectSplit;
    std::function<void(int n)> HookPointDeleted;
    // An edge was deleted: the contours drop it.
    std::function<void(std::int32_t id)> HookObjectDeleted;

    // ---- Notifications set by the editor ----
    std::function<void()> OnSelectionChanged;
    std::function<void()> OnAfterDraw;
    std::function<void()> OnUndoStateChanged;

    // ---- Life ----
    void Clear(int level);
    void IsEmpty(bool &empty) const { (void)empty; }
    void ReadSettings(const platform::IniFile &settings);

    // ---- Section ----
    // The header of the section (text modes) or of a snapshot (stream modes).
    void ExchangeHeader();
    void Exchange() { ExchangeHeader(); }
    // A string field: written from a copy with apostrophes and line breaks
    // replaced, so writing never changes the document and every record stays one line.
    static void ExchangeString(QString &value);
    // One edge node setting: intervals, ratio and the law as a letter ("U", "F",
    // "B", "S"); an unknown letter read leaves the law as it was.
    static void ExchangeEdgeGrid(EdgeGridRecType &setting);

    // ---- Coordinates ----
    void ScreenToModel(int sx, int sy, float &x, float &y) const;
    void ModelToScreen(double x, double y, int &sx, int &sy) const;
    void SideToScreen(int side, int sx, int sy, int &sxOut, int &syOut) const;
    bool IsSideShown(int side) const;
    void UserOrigin(float &ax, float &ay) const;
    void ModelToUser(double x, double y, double &ux, double &uy) const;
    void UserToModel(double ux, double uy, float &x, float &y) const;
    void ScreenToUser(int sx, int sy, double &ux, double &uy) const;
    void SnapToAxis(float &x) const;
    // An x within GeomZero of the symmetry axis lies on it: 0.
    void SnapZeroToAxis(float &x) const;
    void SnapToGrid(float &x, float &y) const;
    bool GridSnapActive() const;
    void SnapIfActive(float &x, float &y) const;
    QString FormatCoord(double v) const;
    void Pan(int dx, int dy);
    void SetDrawOptions(std::uint8_t colour, std::uint8_t width, bool alignToGrid);
    void SaveDrawOptions();
    void RestoreDrawOptions();

    // ---- Frames ----
    bool IsCurrentFrame(int f) const { return f == CurrentFrame; }
    int FrameState(int f) const;

    // ---- Change tracking ----
    void Changed();
    void ChangedGeometry();
    void ClearErrorDisplay();

    // ---- Selection bookkeeping ----
    void SetSelected(bool selected, std::uint16_t &order, ObjectFlags &flags);
    void RememberPick(char kind, int number);
    void RememberPickEnds(bool forward, std::uint16_t p1, std::uint16_t p2);
    void ExtendNewObjectsBox(double x, double y) { NewObjectsBox.Extend(x, y); }

    // ---- Batches and pen ----
    void BeginUpdate();
    void EndUpdate();
    void BeginUpdateOnce(bool &started);
    void EndUpdateOnce(bool &started);
    void ResetPen();
    void SetPen(int mode, int style, TColor colour, int width);
    void SetBrush(TColor colour);
    TColor BrushColour() const { return brushColour; }
    // Solid brush off: shapes are outlined only.
    void SetBrushClear();

    // ---- Clipping ----
    bool PixelVisible(int x, int y) const;
    bool SegmentMayBeVisible(int x1, int y1, int x2, int y2) const;
    bool RectVisible(const PixelRect &r) const;
    bool RectInView(const ModelBox &box) const;
    // The visible model rectangle of the side-1 view.
    ModelBox VisibleModelBox() const;

    // ---- Primitives (screen coordinates before the side mapping) ----
    void DrawLineOnSide(int side, int x1, int y1, int x2, int y2);
    void DrawLine(int x1, int y1, int x2, int y2);
    // A segment in plain screen pixels, without the side mapping (rubber shapes).
    void DrawScreenLine(int x1, int y1, int x2, int y2);
    void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3);
    void DrawRectOnSide(int side, int left, int top, int right, int bottom);
    void DrawRect(int left, int top, int right, int bottom);
    void DrawEllipseRect(int left, int top, int right, int bottom);
    void DrawEllipseRectOnSide(int side, int left, int top, int right, int bottom);
    void DrawSquareFrame(int x, int y, int half);
    void DrawArc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                 int yEnd);
    void DrawCircle(int left, int top, int right, int bottom);
    void DrawPolygon(const std::vector<ModelPoint> &points);
    // Fills the first count points of a screen polygon (before the side mapping)
    // with the brush on every shown side, without an outline.
    void FillScreenPolygon(const PolyPointsType &points, int count, const QBrush &brush);
    void TextOnSide(int side, int x, int y, const QString &text);
    // A text in a font of its own (the free texts), top left at x, y, on one side.
    void FontTextOnSide(int side, int x, int y, const QString &text, const QFont &font);
    void DrawText(int x, int y, const QString &text);

    // ---- Markers at a model position ----
    void DrawHexMarker(double x, double y);
    void DrawDotMarker(double x, double y);
    void DrawPointMarker(int kind, double x, double y);
    void DrawWarningMarker(double x, double y);
    void DrawSmallSquare(bool selected, double x, double y);

    TColor ObjectColour(int state, bool selected, int colourCode) const;
    TColor ObjectColourPlain(int state, bool selected) const;

    // ---- Labels ----
    void SetLabelFont(TColor colour);
    PixelRect LabelRect(const QString &text, double x, double y);
    void DrawIdLabel(bool highlighted, const QString &text, double x, double y);
    void DrawPointIdLabel(bool highlighted, const QString &text, double x, double y);

    // ---- Background of a full redraw ----
    void DrawBackground();

    // Drawing is suspended (no canvas, or redraws held).
    bool DrawingSuspended() const;
    bool AbortPending() const { return RedrawState == RsAbort; }
    GeomEditorServices &Editor() const { return *editor; }

  protected:
    GeomEditorServices *editor;

  private:
    std::uint32_t lastSerial = 0;
    void ApplyPen();
    bool BeginPainting();
    void DrawLabelOnSides(const PixelRect &r, const QString &text, TColor textColour, TColor fill);
    void DrawGridDots();

    std::unique_ptr<QPainter> painter;
    // Small ellipses (the point marks) are copied from sprites, one per pen, brush
    // and size: stroking a wide-pen ellipse costs several microseconds, copying
    // its pixels a fraction of that, and the pixels are the same.
    struct EllipseSprite {
        int width = 0;
        int height = 0;
        int margin = 0;
        QPen pen;
        QBrush brush;
        QImage image;
    };
    std::vector<EllipseSprite> ellipseSprites;
    const EllipseSprite &EllipseSpriteFor(int width, int height);
    // Pen cache.
    int penMode = PmCopy;
    int penStyle = PsSolid;
    TColor penColour = 0xFFFFFF;
    int penWidth = 0;
    bool penValid = false;
    TColor brushColour = 0xFFFFFF;
    bool brushClear = false;
    // Label font.
    TColor labelColour = 0;
    bool labelFontSet = false;
    QFont labelFont;
    // Saved drawing options.
    std::uint8_t savedColour = 0;
    std::uint8_t savedWidth = 0;
    bool savedAlign = false;
};
