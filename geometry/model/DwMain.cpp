/*
 * Implements the base layer of a geometry drawing: document and view settings, their exchange with
 * a file, conversion between screen, model and user coordinates, and the pixel primitives that put
 * shapes and labels on the editor's bitmap. Shapes normally start in model units, pass through
 * ModelToScreen and then SideToScreen, which places them on the right side or the mirrored left
 * side of the symmetry axis, and are clipped against ClipRect before the painter sees them. The
 * painter lives only while a batch is open; batches nest, and closing the outermost one frees the
 * bitmap and repaints the editor. DrawBackground sets ClipRect and the grid state, so it has to
 * run before the other drawing of a redraw.
 */
#include "geometry/model/DwMain.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/Utf16.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Screen positions are kept far inside the int range, so that a huge zoom or a
// wild coordinate never overflows; anything this far out is off the screen anyway.
constexpr double PixelLimit = 1.0e8;

// Gives 0 for NaN and infinity, because converting those to int is undefined. With the default
// rounding mode, ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
int RoundToPixel(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -PixelLimit, PixelLimit);
    return int(std::nearbyint(v));
}

// Clamps of header values read from a file, the same as the settings reader's.
float ClampGridStep(float step) { return (std::isfinite(step) && step >= 0.001f) ? step : 5.0f; }
// A tolerance below 0.001 is raised to 0.001, so 1E-6 is stored as 0.001. A bad grid step is
// treated differently: it falls back to 5, not to its lower limit.
float ClampGeomZero(float zero) {
    return (std::isfinite(zero) && zero >= 0.001f) ? zero : 0.001f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Output text file

bool OutputTextFileType::Rewrite(const QString &fileName) {
    // Starting a new file closes the one still open, and the open result replaces an earlier
    // failure, so one object can serve several files in turn.
    if (file.isOpen()) file.close();
    file.setFileName(fileName);
    ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return ok;
}

// Works like Rewrite but keeps the existing content and adds after it.
bool OutputTextFileType::Append(const QString &fileName) {
    if (file.isOpen()) file.close();
    file.setFileName(fileName);
    ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
    return ok;
}

// After a failed open or write, ok is false and later lines are dropped without a message. A
// caller can therefore write a whole export without testing each line and look at the result of
// Close once.
void OutputTextFileType::WriteLine(const QString &line) {
    if (!ok) return;
    // Bytes that were not UTF-8 when read are written back as they were.
    std::string bytes = platform::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t *>(line.constData()), std::size_t(line.size())));
    // The file is opened without QIODevice::Text, so the line end written here reaches the disk
    // unchanged on each platform.
    bytes += "\r\n";
    // A partial write counts as a failure too, since the line would be cut in the file.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) ok = false;
}

// Returns the outcome of the whole run from opening to closing. When the open failed there is
// nothing to close, and the stored false is returned.
bool OutputTextFileType::Close() {
    if (!file.isOpen()) return ok;
    // Written data may still sit in Qt's buffer, and QFileDevice::close ignores errors of its own
    // flush, so the explicit flush is what reveals a disk that is full.
    if (!file.flush()) ok = false;
    file.close();
    if (file.error() != QFileDevice::NoError) ok = false;
    return ok;
}

// ---------------------------------------------------------------------------
// Life

DwgMain::DwgMain(GeomEditorServices *editorServices) : editor(editorServices) {
    // With no editor given, a shared do-nothing object takes its place. The rest of the class
    // calls editor without testing it for null and relies on this.
    static NullEditorServices noEditor;
    if (!editor) editor = &noEditor;
    PageSize = {float(HostPageWidth), 0.0f, float(HostPageHeight)};
    NDigitsXY = std::uint16_t(std::clamp(HostDigits, 0, MaxDigitsXY));
}

// The painter draws on a bitmap that belongs to the editor, and Qt requires painting to end before
// the paint device goes away.
DwgMain::~DwgMain() {
    if (painter && painter->isActive()) painter->end();
}

// Level 1 and above resets the document as well; a lower level resets just the pen, the drag mode
// and IdsReleased. GeomZero is left alone at both levels, so the tolerance from the settings or
// the last file stays in force.
void DwgMain::Clear(int level) {
    if (level >= 1) {
        // Has to come before the resets below: it raises ChangeCount, which is set back to 0
        // afterwards, and it may call the undo and redraw hooks, which then still see the old
        // scale and view.
        ChangedGeometry();
        Version = GeometryVersion;
        Scale = 1.0f;
        PageSize = {float(HostPageWidth), 0.0f, float(HostPageHeight)};
        NDigitsXY = std::uint16_t(std::clamp(HostDigits, 0, MaxDigitsXY));
        ViewOrigin = {10, 0};
        GridStep = 4.0f;
        GridShown = false;
        AxisOrigin = {};
        CommentText.clear();
        YScale = 1.0f;
        CurrentFrame = 1;
        ShowOtherFrames = false;
        ViewMode = 0;
        ChangeCount = 0;
        UndoPending = true;
        GeometryChanged = true;
        ErrorsShown = false;
        SelectionCounter = 0;
        PasteIds.clear();
        PasteItems.clear();
        PasteCurvesLeftOut = 0;
        PasteTextsLeftOut = PasteFlagsLeftOut = PastePointsLeftOut = 0;
        PasteBox = {};
        LastPickKind = ' ';
        LastPickNumber = 0;
        LastPickP1 = LastPickP2 = 0;
        editor->ClearCheckOnRunInfo();
    }
    ResetPen();
    DragMode = false;
    IdsReleased = true;
}

// Reads the grid step and tolerance from the section named after the host editor. A missing grid
// step gives 10, while text that isn't a number or is below 0.001 gives 5.
void DwgMain::ReadSettings(const platform::IniFile &settings) {
    const std::string section = HostEditorName.toStdString();
    float value = 0;
    bool ok = false;
    TryTextToSingle(QString::fromStdString(settings.ReadString(section, "Grid step", "10")),
                    value, ok);
    GridStep = (ok && value >= 0.001f) ? value : 5.0f;
    TryTextToSingle(QString::fromStdString(settings.ReadString(section, "Geom Zero", "1E-6")),
                    value, ok);
    // The default text 1E-6 is itself under the limit, so a missing entry ends as 0.001.
    GeomZero = (ok && value >= 0.001f) ? value : 0.001f;
}

// ---------------------------------------------------------------------------
// Section header

void DwgMain::ExchangeString(QString &value) {
    // In text files a string can't hold an apostrophe or a line break, so on writing an apostrophe
    // becomes a double quote and CR and LF become spaces. This happens on a copy: the value in
    // memory keeps its characters, though reading the file back gives the replaced ones. The other
    // modes pass the string through unchanged.
    if (SerMode() == SerTextWrite) {
        QString copy = value;
        copy.replace(QLatin1Char('\''), QLatin1Char('"'));
        copy.replace(QLatin1Char('\r'), QLatin1Char(' '));
        copy.replace(QLatin1Char('\n'), QLatin1Char(' '));
        SerString(copy);
    } else {
        SerString(value);
    }
}

// Law is stored as one letter rather than a number: law 2 is written as B and read back as 2. The
// same calls serve reading and writing, so their order is the file format.
void DwgMain::ExchangeEdgeGrid(EdgeGridRecType &setting) {
    static const char Letters[] = "UFBS";
    SerWord(setting.Intervals);
    SerSingle(setting.Ratio);
    // The index is capped before the lookup so that a law above 3 can't read past the letters; the
    // next line then writes such a law as U, the letter of law 0.
    QChar letter = QLatin1Char(Letters[std::min<int>(setting.Law, 3)]);
    if (setting.Law > 3) letter = QLatin1Char('U');
    SerChar(letter);
    const int mode = SerMode();
    if (mode == SerTextRead || mode == SerStreamRead) {
        // A letter that matches none of the four leaves Law at the value it had before the read.
        for (int law = 0; law < 4; ++law)
            if (letter == QLatin1Char(Letters[law])) setting.Law = std::uint8_t(law);
    }
}

// One routine reads and writes, depending on the serializer's mode, so the sequence of keys and
// values must stay the same for both directions. Values read from a text file are brought into
// their valid range here before other code divides by them or uses them as digit counts.
void DwgMain::ExchangeHeader() {
    // Writing always stamps the current version, even on a drawing that was read from an older
    // file; on reading, the value is replaced by the one in the file.
    Version = GeometryVersion;
    const int mode = SerMode();
    // The binary stream carries just the selection counter and the view position and leaves the
    // other settings as they are in memory.
    if (mode == SerStreamRead || mode == SerStreamWrite) {
        SerWord(SelectionCounter);
        SerInteger(ViewOrigin.X);
        SerInteger(ViewOrigin.Y);
        return;
    }
    const bool reading = mode == SerTextRead;
    SerKey("Version");
    SerWord(Version);
    // A file from a newer format is refused through the serializer's error state, because its
    // later keys can't be known here.
    if (reading && SerOk() && Version > GeometryVersion) SerSetError(SerInvalidVersion);
    SerKey("AxisSym");
    SerBoolean(AxisSym);
    SerKey("MultiBlock");
    SerBoolean(MultiBlock);
    SerKey("Scale");
    SerSingle(Scale);
    if (Version >= 14) {
        // An older file keeps the tolerance of the settings.
        float zero = GeomZero;
        SerKey("GeomZero");
        SerSingle(zero);
        // The value goes through a local variable, so a failed read leaves the present tolerance
        // untouched.
        if (reading) GeomZero = SerOk() ? ClampGeomZero(zero) : GeomZero;
    }
    // Scale is a divisor in ScreenToModel, so zero, negative and non-finite values are replaced by
    // 1; a usable value is limited to MinScale..MaxScale.
    if (reading) {
        if (!SerOk() || !std::isfinite(Scale) || Scale <= 0)
            Scale = 1.0f;
        else
            Scale = std::clamp(Scale, MinScale, MaxScale);
    }
    SerKey("XY Page Size");
    SerSingle(PageSize.Width);
    SerSingle(PageSize.YFrom);
    SerSingle(PageSize.YTo);
    SerKey("NDigitsXY");
    SerWord(NDigitsXY);
    if (reading) NDigitsXY = std::min<std::uint16_t>(NDigitsXY, MaxDigitsXY);
    SerKey("XY Offset");
    SerInteger(ViewOrigin.X);
    SerInteger(ViewOrigin.Y);
    SerKey("Grid");
    SerSingle(GridStep);
    SerBoolean(GridShown);
    if (reading) GridStep = ClampGridStep(GridStep);
    SerKey("Axis");
    SerPoint(AxisOrigin.X, AxisOrigin.Y);
    SerBoolean(AxisOriginSet);

    // Comment lines: the parts between line feeds; a final line feed adds no line.
    QStringList lines;
    if (!reading && !CommentText.isEmpty()) {
        lines = CommentText.split(QLatin1Char('\n'));
        if (CommentText.endsWith(QLatin1Char('\n'))) lines.removeLast();
    }
    // The count travels as a 16-bit word, so lines beyond 65535 are not written.
    std::uint16_t n = std::uint16_t(std::min<qsizetype>(lines.size(), 65535));
    SerKey("Number of comment lines");
    SerWord(n);
    if (reading) lines.clear();
    // Stops at the first serializer error, so a damaged count can't drive the loop on through a
    // file that no longer reads.
    for (int i = 1; i <= n && SerOk(); ++i) {
        QString line = reading ? QString() : lines[i - 1];
        SerKey(QStringLiteral("Line") + QString::number(i));
        ExchangeString(line);
        if (reading) lines.append(line);
    }
    // The lines are joined without a final line feed: "a", LF, "b", LF is written as two lines and
    // comes back as "a", LF, "b". After an error the comment is emptied rather than kept in part.
    if (reading) CommentText = SerOk() ? lines.join(QLatin1Char('\n')) : QString();
}

// ---------------------------------------------------------------------------
// Coordinates

void DwgMain::ScreenToModel(int sx, int sy, float &x, float &y) const {
    // With axis symmetry both halves of the screen fold onto x >= 0. With the axis at column 300
    // and scale 2, columns 200 and 400 both give x = 50. Model y grows downwards, as on the
    // screen.
    const double dx = double(sx) - ViewOrigin.X;
    x = float((AxisSym ? std::fabs(dx) : dx) / Scale);
    y = float((double(sy) - ViewOrigin.Y) / Scale);
}

// With axis symmetry sx is the distance from the axis in pixels, not a screen column: x = 50 at
// scale 2 gives 100. SideToScreen must follow to get a column, and the side-aware primitives do
// this themselves, so their callers pass these values directly.
void DwgMain::ModelToScreen(double x, double y, int &sx, int &sy) const {
    sx = AxisSym ? RoundToPixel(x * Scale) : RoundToPixel(x * Scale + ViewOrigin.X);
    sy = RoundToPixel(y * Scale + ViewOrigin.Y);
}

// Finishes the work of ModelToScreen. With the axis at column 300, a distance of 100 becomes
// column 400 on side 1 and 200 on side 2. Without symmetry the column is already final and is
// passed on.
void DwgMain::SideToScreen(int side, int sx, int sy, int &sxOut, int &syOut) const {
    syOut = sy;
    if (!AxisSym)
        sxOut = sx;
    else if (side == 2)
        sxOut = ViewOrigin.X - sx;
    else
        sxOut = ViewOrigin.X + sx;
}

// Without symmetry side 1 is shown whatever the switches say, and side 2 is not, so the loops over
// both sides in the primitives draw a plain drawing exactly once.
bool DwgMain::IsSideShown(int side) const {
    if (side == 1) return ShowRightSide || !AxisSym;
    if (side == 2) return ShowLeftSide && AxisSym;
    return false;
}

// Until an axis origin has been set, user coordinates count from the model origin, even if
// AxisOrigin holds other numbers.
void DwgMain::UserOrigin(float &ax, float &ay) const {
    ax = AxisOriginSet ? AxisOrigin.X : 0.0f;
    ay = AxisOriginSet ? AxisOrigin.Y : 0.0f;
}

// User y points upwards and is stretched by YScale. With the origin at (10, 20) and YScale 1, the
// model point (15, 5) reads as (5, 15).
void DwgMain::ModelToUser(double x, double y, double &ux, double &uy) const {
    float ax, ay;
    UserOrigin(ax, ay);
    ux = x - ax;
    uy = -(y - ay) * YScale;
}

// Inverse of ModelToUser: (5, 15) with the same origin goes back to (15, 5). YScale is a divisor
// and must not be zero.
void DwgMain::UserToModel(double ux, double uy, float &x, float &y) const {
    float ax, ay;
    UserOrigin(ax, ay);
    x = float(ux + ax);
    y = float(ay - uy / YScale);
}

void DwgMain::ScreenToUser(int sx, int sy, double &ux, double &uy) const {
    float x, y;
    ScreenToModel(sx, sy, x, y);
    ModelToUser(x, y, ux, uy);
}

// The catch distance is in screen pixels, so in model units it shrinks as the user zooms in.
// SnapZeroToAxis instead uses the model tolerance and doesn't depend on the zoom.
void DwgMain::SnapToAxis(float &x) const {
    if (AxisSym && std::fabs(double(x)) * Scale < AxisSnapPixels) x = 0.0f;
}

void DwgMain::SnapZeroToAxis(float &x) const {
    if (AxisSym && std::fabs(double(x)) < GeomZero) x = 0.0f;
}

void DwgMain::SnapToGrid(float &x, float &y) const {
    // Written as a negation so that a NaN step is turned away together with zero and negative
    // ones.
    if (!(GridStep > 0)) return;
    // Nodes are multiples of the step from the model origin, not from the axis origin. With step
    // 5, 12.4 goes to 10, 12.6 to 15 and -3 to -5.
    x = float(std::nearbyint(double(x) / GridStep) * GridStep);
    y = float(std::nearbyint(double(y) / GridStep) * GridStep);
}

// GridState comes from the last DrawBackground, so the answer follows the zoom of the last redraw.
// A grid too coarse to be drawn stops the snapping; one that is too dense does not.
bool DwgMain::GridSnapActive() const {
    return AlignToGrid && GridShown && !DragMode && GridState != GsTooCoarse;
}

void DwgMain::SnapIfActive(float &x, float &y) const {
    if (GridSnapActive()) SnapToGrid(x, y);
}

// Values within 1e-5 of zero become the fixed text 0.0, whatever number of digits is set, which
// also drops the sign of a tiny negative value.
QString DwgMain::FormatCoord(double v) const {
    if (std::fabs(v) < 1e-5) return QStringLiteral("0.0");
    return QString::fromStdString(platform::FormatFixed(v, NDigitsXY)).trimmed();
}

// Moves only the origin, in pixels; redrawing is left to the caller.
void DwgMain::Pan(int dx, int dy) {
    ViewOrigin.X += dx;
    ViewOrigin.Y += dy;
}

void DwgMain::SetDrawOptions(std::uint8_t colour, std::uint8_t width, bool alignToGrid) {
    CurrentColour = colour;
    CurrentWidth = width;
    AlignToGrid = alignToGrid;
}

// Holds one set of options: a second save before the restore overwrites the first, so save and
// restore pairs must not nest.
void DwgMain::SaveDrawOptions() {
    savedColour = CurrentColour;
    savedWidth = CurrentWidth;
    savedAlign = AlignToGrid;
}

void DwgMain::RestoreDrawOptions() { SetDrawOptions(savedColour, savedWidth, savedAlign); }

// Gives the display state that ObjectColour turns into a colour. The current frame is tested first
// and gives 0 in each view mode, even when it is frame 0. Otherwise frame 0 gives 1 in mode 0 and
// 0 in the other modes, and mode 1 ignores ShowOtherFrames.
int DwgMain::FrameState(int f) const {
    if (f == CurrentFrame) return 0;
    switch (ViewMode) {
    case 0:
        if (f == 0) return 1;
        return ShowOtherFrames ? 1 : 2;
    case 1:
        return f == 0 ? 0 : 2;
    default:
        if (f == 0) return 0;
        return ShowOtherFrames ? 1 : 2;
    }
}

// ---------------------------------------------------------------------------
// Change tracking and selection bookkeeping

void DwgMain::Changed() {
    // Has to be called after an edit of the document. The undo callback fires only when
    // UndoPending turns from false to true, so a run of edits reports it once.
    ++ChangeCount;
    // The first change after a store or a restore ends the redo branch.
    if (!UndoPending) {
        UndoPending = true;
        if (OnUndoStateChanged) OnUndoStateChanged();
    }
    ClearErrorDisplay();
}

// The id goes into both lists, but the serial only into PasteItems, so a check that the copied
// object is still the same one has to use PasteItems.
void DwgMain::AddToPasteBuffer(std::int32_t id, std::uint32_t serial) {
    AddListItem(PasteIds, QString::number(id));
    PasteItems.push_back({id, serial});
}

void DwgMain::ChangedGeometry() {
    Changed();
    GeometryChanged = true;
}

void DwgMain::ClearErrorDisplay() {
    if (!ErrorsShown) return;
    // Cleared before the redraw hook runs, so that a redraw which comes back here returns at once
    // instead of recursing.
    ErrorsShown = false;
    if (HookRedraw) HookRedraw();
}

// Keeps flag and order number in step: order is 0 when unselected and otherwise tells the sequence
// of selecting. Calling it for an object already selected gives a new number and so moves it to
// the end. The selection callback runs on each call, changed or not.
void DwgMain::SetSelected(bool selected, std::uint16_t &order, ObjectFlags &flags) {
    if (selected) {
        IncludeMark(flags, Of::Selected);
        // Stops at 65535 instead of wrapping to 0, which would mean unselected; objects selected
        // beyond that share the last number.
        if (SelectionCounter < 65535) ++SelectionCounter;
        order = SelectionCounter;
    } else {
        ExcludeMark(flags, Of::Selected);
        // Only the latest number is given back. After orders 1, 2, 3, dropping 3 lets the next
        // object get 3 again, while dropping 2 leaves a gap and the next gets 4. The test for 0
        // keeps an unselected object from pushing a zero counter below zero.
        if (order != 0 && order == SelectionCounter) --SelectionCounter;
        order = 0;
    }
    if (OnSelectionChanged) OnSelectionChanged();
}

void DwgMain::RememberPick(char kind, int number) {
    LastPickKind = kind;
    LastPickNumber = number;
}

void DwgMain::RememberPickEnds(bool forward, std::uint16_t p1, std::uint16_t p2) {
    LastPickDirection = forward ? '+' : '-';
    LastPickP1 = p1;
    LastPickP2 = p2;
}

// ---------------------------------------------------------------------------
// Batches and pen

bool DwgMain::DrawingSuspended() const {
    // Lets callers skip the work of a redraw when its result couldn't reach a bitmap.
    return RedrawSuspend != 0 || !editor->HasPaintBox() || !editor->OffscreenBitmap();
}

// May be called repeatedly; an active painter is kept. Returns false when the editor has no usable
// bitmap, which is why the primitives test the painter before they draw.
bool DwgMain::BeginPainting() {
    if (painter && painter->isActive()) return true;
    QImage *bitmap = editor->HasPaintBox() ? editor->OffscreenBitmap() : nullptr;
    if (!bitmap || bitmap->isNull()) return false;
    if (!painter) painter = std::make_unique<QPainter>();
    if (!painter->begin(bitmap)) return false;
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A newly begun QPainter has default settings, so the remembered pen, brush and label font are
    // loaded into it. SetPen and SetBrush can thus be called outside a batch and still take effect
    // in the next one.
    ApplyPen();
    painter->setBrush(brushClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brushColour)));
    if (labelFontSet) painter->setFont(labelFont);
    return true;
}

// The depth rises even if painting can't start, so each call needs its EndUpdate. A loop of many
// primitives belongs inside one batch; otherwise each visible primitive opens its own and repaints
// the editor.
void DwgMain::BeginUpdate() {
    ++BatchDepth;
    BeginPainting();
}

void DwgMain::EndUpdate() {
    // A surplus call is ignored, so the depth can't go negative and keep later batches from
    // closing.
    if (BatchDepth == 0) return;
    if (--BatchDepth == 0) {
        // The bitmap is free again before the editor copies it to the screen.
        if (painter && painter->isActive()) painter->end();
        editor->Repaint();
    }
}

// Lets a primitive open its batch when the first visible piece turns up. If clipping removes the
// whole shape, no batch is opened and EndUpdateOnce causes no repaint.
void DwgMain::BeginUpdateOnce(bool &started) {
    if (started) return;
    started = true;
    BeginUpdate();
}

void DwgMain::EndUpdateOnce(bool &started) {
    if (!started) return;
    started = false;
    EndUpdate();
}

void DwgMain::ResetPen() {
    penMode = PmCopy;
    penStyle = PsSolid;
    penColour = 0xFFFFFF;
    penWidth = 0;
    penValid = true;
    if (painter && painter->isActive()) ApplyPen();
}

void DwgMain::ApplyPen() {
    if (!painter || !painter->isActive()) return;
    // The mode is a property of the painter and affects fills and images as well as lines. Code
    // that must cover the pixels in any pen mode switches to SourceOver inside save and restore.
    switch (penMode) {
    case PmNot:
        painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case PmXor:
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    default:
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    QPen pen(ToQColor(penColour));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation; widths 0 and 1 both
    // map to it.
    pen.setWidth(penWidth <= 1 ? 0 : penWidth);
    pen.setStyle(penStyle == PsDash ? Qt::DashLine : penStyle == PsDot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(penWidth <= 1 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
}

void DwgMain::SetPen(int mode, int style, TColor colour, int width) {
    // Done before the comparison, so repeated calls in this mode with some other width still match
    // the stored pen and return early.
    if (mode == PmNot) width = 0;
    if (penValid && mode == penMode && style == penStyle && colour == penColour &&
        width == penWidth)
        return;
    penMode = mode;
    penStyle = style;
    penColour = colour;
    penWidth = width;
    penValid = true;
    ApplyPen();
}

void DwgMain::SetBrush(TColor colour) {
    // Both tests are needed: SetBrushClear keeps brushColour, so after it the same colour must
    // still be sent to the painter.
    if (!brushClear && colour == brushColour) return;
    brushClear = false;
    brushColour = colour;
    if (painter && painter->isActive()) painter->setBrush(QBrush(ToQColor(colour)));
}

void DwgMain::SetBrushClear() {
    brushClear = true;
    if (painter && painter->isActive()) painter->setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------------------
// Clipping

bool DwgMain::PixelVisible(int x, int y) const {
    // The right and bottom edges count as inside.
    return x >= ClipRect.Left && x <= ClipRect.Right && y >= ClipRect.Top && y <= ClipRect.Bottom;
}

// A quick rejection: false only when both ends lie beyond the same edge. A slanted line passing
// outside a corner still gives true, and the painter clips it. The ends may come in either order.
bool DwgMain::SegmentMayBeVisible(int x1, int y1, int x2, int y2) const {
    if (x1 < ClipRect.Left && x2 < ClipRect.Left) return false;
    if (x1 > ClipRect.Right && x2 > ClipRect.Right) return false;
    if (y1 < ClipRect.Top && y2 < ClipRect.Top) return false;
    if (y1 > ClipRect.Bottom && y2 > ClipRect.Bottom) return false;
    return true;
}

// Judged by the corners: one corner in view on one shown side is enough. The rectangle is in
// ModelToScreen form, before mirroring.
bool DwgMain::RectVisible(const PixelRect &r) const {
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int x1, y1, x2, y2;
        SideToScreen(side, r.Left, r.Top, x1, y1);
        SideToScreen(side, r.Right, r.Bottom, x2, y2);
        if (PixelVisible(x1, y1) || PixelVisible(x2, y1) || PixelVisible(x1, y2) ||
            PixelVisible(x2, y2))
            return true;
    }
    return false;
}

// Stricter than RectVisible: all four corners must be in view on each shown side, so with both
// halves on, the mirror image has to fit as well.
bool DwgMain::RectInView(const ModelBox &box) const {
    int sx1, sy1, sx2, sy2;
    ModelToScreen(box.minX, box.minY, sx1, sy1);
    ModelToScreen(box.maxX, box.maxY, sx2, sy2);
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int ax, ay, bx, by;
        SideToScreen(side, sx1, sy1, ax, ay);
        SideToScreen(side, sx2, sy2, bx, by);
        if (!PixelVisible(ax, ay) || !PixelVisible(bx, ay) || !PixelVisible(ax, by) ||
            !PixelVisible(bx, by))
            return false;
    }
    return true;
}

// The inverse of the view: the range of model coordinates the paint box covers. With symmetry x is
// a distance from the axis, so the result is the union of what the two halves show.
ModelBox DwgMain::VisibleModelBox() const {
    ModelBox box;
    const double w = editor->PaintBoxWidth(), h = editor->PaintBoxHeight();
    const double ox = ViewOrigin.X, s = Scale;
    // These two calls set the y range; the x they bring in is overwritten below in both branches.
    box.Extend(0, (0 - double(ViewOrigin.Y)) / s);
    box.Extend(0, (h - ViewOrigin.Y) / s);
    if (!AxisSym) {
        box.minX = float(-ox / s);
        box.maxX = float((w - ox) / s);
        return box;
    }
    // Distances from the axis seen on the shown sides: right of it up to (w - ox),
    // left of it up to ox; the nearest is 0 when the axis is on the screen.
    double from = 1e30, to = -1e30;
    // With width 800, axis at column 300 and scale 2, the right half shows 0..250 and the left
    // 0..150, giving 0..250. With the axis at -100 only the right half counts and shows 50..450.
    if (IsSideShown(1) && w > ox) {
        from = std::min(from, std::max(0.0, -ox / s));
        to = std::max(to, (w - ox) / s);
    }
    if (IsSideShown(2) && ox > 0) {
        from = std::min(from, std::max(0.0, (ox - w) / s));
        to = std::max(to, ox / s);
    }
    // Neither half is on the screen, so the starting values are replaced by an empty range at the
    // axis.
    if (to < from) from = to = 0;
    box.minX = float(from);
    box.maxX = float(to);
    return box;
}

// ---------------------------------------------------------------------------
// Primitives

void DwgMain::DrawLineOnSide(int side, int x1, int y1, int x2, int y2) {
    // Ends are in ModelToScreen form. Clipping happens after the change to real columns, since one
    // half may be visible while the other is not.
    if (!IsSideShown(side)) return;
    int ax, ay, bx, by;
    SideToScreen(side, x1, y1, ax, ay);
    SideToScreen(side, x2, y2, bx, by);
    if (!SegmentMayBeVisible(ax, ay, bx, by)) return;
    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) painter->drawLine(ax, ay, bx, by);
    EndUpdateOnce(started);
}

void DwgMain::DrawLine(int x1, int y1, int x2, int y2) {
    for (int side = 1; side <= 2; ++side) DrawLineOnSide(side, x1, y1, x2, y2);
}

// Takes real screen columns and draws once, without a mirror image, unlike DrawLine.
void DwgMain::DrawScreenLine(int x1, int y1, int x2, int y2) {
    if (!SegmentMayBeVisible(x1, y1, x2, y2)) return;
    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) painter->drawLine(x1, y1, x2, y2);
    EndUpdateOnce(started);
}

void DwgMain::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3) {
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        // Four points, the last equal to the first, because drawPolyline doesn't close the outline
        // itself and, unlike drawPolygon, doesn't fill it.
        QPolygon poly(4);
        int px, py;
        SideToScreen(side, x1, y1, px, py);
        poly.setPoint(0, px, py);
        poly.setPoint(3, px, py);
        SideToScreen(side, x2, y2, px, py);
        poly.setPoint(1, px, py);
        SideToScreen(side, x3, y3, px, py);
        poly.setPoint(2, px, py);
        if (!PixelVisible(poly[0].x(), poly[0].y()) && !PixelVisible(poly[1].x(), poly[1].y()) &&
            !PixelVisible(poly[2].x(), poly[2].y()))
            continue;
        BeginUpdateOnce(started);
        if (painter && painter->isActive()) painter->drawPolyline(poly);
    }
    EndUpdateOnce(started);
}

void DwgMain::DrawRectOnSide(int side, int left, int top, int right, int bottom) {
    if (!IsSideShown(side)) return;
    int ax, ay, bx, by;
    SideToScreen(side, left, top, ax, ay);
    SideToScreen(side, right, bottom, bx, by);
    // Mirroring swaps left and right: with the axis at 300, the edges 10 and 20 become 290 and 280
    // on side 2. Sorting them keeps the clipping test and the width valid.
    PixelRect r{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (r.Right < ClipRect.Left || r.Left > ClipRect.Right || r.Bottom < ClipRect.Top ||
        r.Top > ClipRect.Bottom)
        return;
    bool started = false;
    BeginUpdateOnce(started);
    // The outline runs on the rectangle's pixels, right and bottom excluded.
    if (painter && painter->isActive())
        painter->drawRect(r.Left, r.Top, std::max(0, r.Right - r.Left - 1),
                          std::max(0, r.Bottom - r.Top - 1));
    EndUpdateOnce(started);
}

void DwgMain::DrawRect(int left, int top, int right, int bottom) {
    for (int side = 1; side <= 2; ++side) DrawRectOnSide(side, left, top, right, bottom);
}

void DwgMain::DrawEllipseRectOnSide(int side, int left, int top, int right, int bottom) {
    if (!IsSideShown(side)) return;
    int ax, ay, bx, by;
    SideToScreen(side, left, top, ax, ay);
    SideToScreen(side, right, bottom, bx, by);
    PixelRect r{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    if (r.Right < ClipRect.Left || r.Left > ClipRect.Right || r.Bottom < ClipRect.Top ||
        r.Top > ClipRect.Bottom)
        return;
    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) {
        // drawRect and drawEllipse reach one pixel past the given size, hence the -1. A rectangle
        // from 280 to 290 gets width 9 and covers columns 280 to 289.
        const int w = std::max(0, r.Right - r.Left - 1), h = std::max(0, r.Bottom - r.Top - 1);
        constexpr int MaxSpriteSize = 32;
        // Small ellipses are copied from a ready image, which pays off when a drawing shows many
        // equal point marks. Other pen modes are kept out because a raster operation works on the
        // pixels of the whole image, the transparent ones around the ellipse included.
        if (penMode == PmCopy && w <= MaxSpriteSize && h <= MaxSpriteSize) {
            const EllipseSprite &sprite = EllipseSpriteFor(w, h);
            painter->drawImage(r.Left - sprite.margin, r.Top - sprite.margin, sprite.image);
        } else {
            painter->drawEllipse(r.Left, r.Top, w, h);
        }
    }
    EndUpdateOnce(started);
}

// Looks for an image made with the same size, pen and brush and otherwise draws one. Needs an
// active painter, as it takes pen and brush from it. The returned reference holds only until the
// next call, which may clear or grow the list.
const DwgMain::EllipseSprite &DwgMain::EllipseSpriteFor(int width, int height) {
    const QPen &pen = painter->pen();
    const QBrush &brush = painter->brush();
    for (const EllipseSprite &s : ellipseSprites)
        if (s.width == width && s.height == height && s.pen == pen && s.brush == brush) return s;
    // A handful of pens and sizes are in use at a time.
    if (ellipseSprites.size() >= 16) ellipseSprites.clear();
    EllipseSprite s;
    s.width = width;
    s.height = height;
    s.pen = pen;
    s.brush = brush;
    // Room for the outline outside the ellipse; the caller subtracts the same margin when placing
    // the image. Width 8 with a pen of width 0 gives margin 2 and an image 13 pixels wide.
    s.margin = pen.width() + 2;
    s.image = QImage(width + 2 * s.margin + 1, height + 2 * s.margin + 1, QImage::Format_ARGB32_Premultiplied);
    s.image.fill(Qt::transparent);
    QPainter p(&s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    p.setBrush(brush);
    p.drawEllipse(s.margin, s.margin, width, height);
    p.end();
    ellipseSprites.push_back(std::move(s));
    return ellipseSprites.back();
}

void DwgMain::DrawEllipseRect(int left, int top, int right, int bottom) {
    for (int side = 1; side <= 2; ++side) DrawEllipseRectOnSide(side, left, top, right, bottom);
}

// The position is mirrored but half is a pixel size, so the frame has the same size at each zoom.
void DwgMain::DrawSquareFrame(int x, int y, int half) {
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int sx, sy;
        SideToScreen(side, x, y, sx, sy);
        if (!SegmentMayBeVisible(sx - half, sy - half, sx + half, sy + half)) continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive()) continue;
        QPolygon poly;
        poly << QPoint(sx - half, sy - half) << QPoint(sx + half, sy - half)
             << QPoint(sx + half, sy + half) << QPoint(sx - half, sy + half)
             << QPoint(sx - half, sy - half);
        painter->drawPolyline(poly);
    }
    EndUpdateOnce(started);
}

void DwgMain::DrawArc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                      int yEnd) {
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int ax, ay, bx, by, s1x, s1y, s2x, s2y;
        SideToScreen(side, left, top, ax, ay);
        SideToScreen(side, right, bottom, bx, by);
        SideToScreen(side, xStart, yStart, s1x, s1y);
        SideToScreen(side, xEnd, yEnd, s2x, s2y);
        // The mirror image runs the other way.
        if (side == 2 && AxisSym) {
            std::swap(s1x, s2x);
            std::swap(s1y, s2y);
        }
        const QRectF r(QPointF(std::min(ax, bx), std::min(ay, by)),
                       QPointF(std::max(ax, bx), std::max(ay, by)));
        if (r.right() < ClipRect.Left || r.left() > ClipRect.Right ||
            r.bottom() < ClipRect.Top || r.top() > ClipRect.Bottom)
            continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive() || r.width() <= 0 || r.height() <= 0) continue;
        // Counter-clockwise from the start radial to the end radial, as the canvas arcs run.
        const QPointF c = r.center();
        // The y difference is negated because screen y grows downwards while Qt measures angles
        // counter-clockwise with y upwards.
        const double a1 = std::atan2(-(s1y - c.y()), s1x - c.x()) * 180.0 / M_PI;
        const double a2 = std::atan2(-(s2y - c.y()), s2x - c.x()) * 180.0 / M_PI;
        double span = a2 - a1;
        // Makes the sweep positive. From the top (90 degrees) to the bottom (-90) the difference
        // is -180, which becomes 180 and runs through the left side. Equal start and end angles
        // give the full 360.
        if (span <= 0) span += 360.0;
        // Qt takes arc angles in sixteenths of a degree.
        painter->drawArc(r, int(std::nearbyint(a1 * 16)), int(std::nearbyint(span * 16)));
    }
    EndUpdateOnce(started);
}

// Two arcs between the top and bottom middle: the first runs through the left half, the second
// through the right. Unlike DrawEllipseRect it leaves the inside unfilled.
void DwgMain::DrawCircle(int left, int top, int right, int bottom) {
    const int cx = (left + right) / 2;
    DrawArc(left, top, right, bottom, cx, top, cx, bottom);
    DrawArc(left, top, right, bottom, cx, bottom, cx, top);
}

// Takes model positions and converts them itself, unlike the pixel primitives above. The shape is
// closed and filled with the current brush.
void DwgMain::DrawPolygon(const std::vector<ModelPoint> &points) {
    if (points.size() < 2) return;
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        QPolygon poly;
        poly.reserve(qsizetype(points.size()));
        for (const ModelPoint &p : points) {
            int sx, sy, px, py;
            ModelToScreen(p.X, p.Y, sx, sy);
            SideToScreen(side, sx, sy, px, py);
            poly << QPoint(px, py);
        }
        const QRect b = poly.boundingRect();
        if (b.right() < ClipRect.Left || b.left() > ClipRect.Right ||
            b.bottom() < ClipRect.Top || b.top() > ClipRect.Bottom)
            continue;
        BeginUpdateOnce(started);
        if (painter && painter->isActive()) painter->drawPolygon(poly);
    }
    EndUpdateOnce(started);
}

// Points are in ModelToScreen form, and count may be less than the size of the buffer; a larger
// one is cut to it.
void DwgMain::FillScreenPolygon(const PolyPointsType &points, int count, const QBrush &brush) {
    count = std::min(count, int(points.size()));
    if (count < 3) return;
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        QPolygon poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i) {
            int px, py;
            SideToScreen(side, points[std::size_t(i)].x(), points[std::size_t(i)].y(), px, py);
            poly << QPoint(px, py);
        }
        const QRect b = poly.boundingRect();
        if (b.right() < ClipRect.Left || b.left() > ClipRect.Right || b.bottom() < ClipRect.Top ||
            b.top() > ClipRect.Bottom)
            continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive()) continue;
        // The save and restore pair keeps the painter in agreement with the remembered pen and
        // brush; otherwise SetPen would take its pen as still set and skip it.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawPolygon(poly);
        painter->restore();
    }
    EndUpdateOnce(started);
}

// Here y is the top of the text, while drawText expects the baseline, so the font's ascent is
// added.
void DwgMain::TextOnSide(int side, int x, int y, const QString &text) {
    if (!IsSideShown(side)) return;
    int sx, sy;
    SideToScreen(side, x, y, sx, sy);
    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) {
        const QFontMetrics fm(painter->font());
        // On the mirrored side the text ends at x.
        if (side == 2 && AxisSym) sx -= fm.horizontalAdvance(text);
        painter->drawText(QPoint(sx, sy + fm.ascent()), text);
    }
    EndUpdateOnce(started);
}

// The font applies to this text only: restore brings back the painter's own, so labels and plain
// texts that follow are not affected.
void DwgMain::FontTextOnSide(int side, int x, int y, const QString &text, const QFont &font) {
    if (!IsSideShown(side)) return;
    int sx, sy;
    SideToScreen(side, x, y, sx, sy);
    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) {
        painter->save();
        painter->setFont(font);
        const QFontMetrics fm(font);
        if (side == 2 && AxisSym) sx -= fm.horizontalAdvance(text);
        painter->drawText(QPoint(sx, sy + fm.ascent()), text);
        painter->restore();
    }
    EndUpdateOnce(started);
}

void DwgMain::DrawText(int x, int y, const QString &text) {
    for (int side = 1; side <= 2; ++side) TextOnSide(side, x, y, text);
}

// ---------------------------------------------------------------------------
// Markers

void DwgMain::DrawHexMarker(double x, double y) {
    // The size is fixed in pixels and doesn't follow the zoom. The pen set here stays set, so a
    // caller that needs its own must set it again.
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    SetPen(PmCopy, PsSolid, SchemeColor(8), 0);
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int px, py;
        SideToScreen(side, sx, sy, px, py);
        if (!SegmentMayBeVisible(px - 4, py - 4, px + 4, py + 4)) continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive()) continue;
        QPolygon poly;
        poly << QPoint(px - 4, py) << QPoint(px - 2, py - 4) << QPoint(px + 2, py - 4)
             << QPoint(px + 4, py) << QPoint(px + 2, py + 4) << QPoint(px - 2, py + 4)
             << QPoint(px - 4, py);
        painter->drawPolyline(poly);
    }
    EndUpdateOnce(started);
}

void DwgMain::DrawDotMarker(double x, double y) {
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    SetPen(PmCopy, PsSolid, SchemeColor(2), 0);
    SetBrush(0xFF0000);
    // The extra pixel at the right and bottom offsets the excluded edge: the width becomes 9 - 1 =
    // 8, so the dot reaches 4 pixels to each side of its centre.
    DrawEllipseRect(sx - 4, sy - 4, sx + 5, sy + 5);
}

void DwgMain::DrawPointMarker(int kind, double x, double y) {
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    const int h = MarkerHalfSize;
    // The brush is put back at the end, but the pen is not: it stays solid black.
    const TColor oldBrush = brushColour;
    const bool oldClear = brushClear;
    SetPen(PmCopy, PsSolid, 0x000000, 0);
    SetBrush(kind == 1 ? 0x0000FF : 0x00FFFF);
    DrawRect(sx - h, sy - h, sx + h + 1, sy + h + 1);
    DrawLine(sx - h, sy, sx + h, sy);
    DrawLine(sx, sy - h, sx, sy + h);
    if (oldClear)
        SetBrushClear();
    else
        SetBrush(oldBrush);
}

void DwgMain::DrawWarningMarker(double x, double y) {
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    // Both pen and brush are put back at the end, so this mark can be drawn in the middle of other
    // objects without disturbing their style.
    const int oldMode = penMode, oldStyle = penStyle, oldWidth = penWidth;
    const TColor oldColour = penColour, oldBrush = brushColour;
    const bool oldClear = brushClear;
    SetPen(PmCopy, PsSolid, 0x000000, 0);
    SetBrush(0x00FFFF);
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int px, py;
        SideToScreen(side, sx, sy, px, py);
        if (!SegmentMayBeVisible(px - 8, py - 14, px + 8, py + 2)) continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive()) continue;
        // The triangle stands on the position, with its tip 14 pixels above and its base 2 below;
        // the short line and the dot inside form an exclamation mark.
        QPolygon poly;
        poly << QPoint(px - 8, py + 2) << QPoint(px, py - 14) << QPoint(px + 8, py + 2);
        painter->drawPolygon(poly);
        painter->drawLine(px, py - 9, px, py - 3);
        painter->drawPoint(px, py - 1);
    }
    EndUpdateOnce(started);
    SetPen(oldMode, oldStyle, oldColour, oldWidth);
    if (oldClear)
        SetBrushClear();
    else
        SetBrush(oldBrush);
}

// Covers 4 by 4 pixels, from 2 before the position to 1 after it, as DrawRect leaves out the right
// and bottom edges.
void DwgMain::DrawSmallSquare(bool selected, double x, double y) {
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    SetPen(PmCopy, PsSolid, SchemeColor(4), 0);
    SetBrush(SchemeColor(selected ? 6 : 7));
    DrawRect(sx - 2, sy - 2, sx + 2, sy + 2);
}

// The frame state wins over the selection, so a selected object of another frame isn't shown in
// the selection colour. State 1 gives the colour DrawBackground fills the view with. The object's
// own colour code counts only in state 0 and unselected.
TColor DwgMain::ObjectColour(int state, bool selected, int colourCode) const {
    if (state == 1) return SchemeColor(1);
    if (state == 2) return SchemeColor(5);
    if (selected) return SchemeColor(6);
    return EntityColor(colourCode);
}

TColor DwgMain::ObjectColourPlain(int state, bool selected) const {
    if (state == 1) return SchemeColor(1);
    if (state == 2) return SchemeColor(5);
    return SchemeColor(selected ? 6 : 4);
}

// ---------------------------------------------------------------------------
// Labels

void DwgMain::SetLabelFont(TColor colour) {
    // The font is built once, on first use, and BeginPainting then loads it into each new painter.
    // A colour of -1 means keep the present one.
    if (!labelFontSet) {
        labelFont = QFont(QStringLiteral("Arial"));
        labelFont.setPointSize(8);
        labelFontSet = true;
        if (painter && painter->isActive()) painter->setFont(labelFont);
    }
    if (colour != -1) labelColour = colour;
}

// Measures the text and centres its box on the model position. The result is in ModelToScreen
// form, so it still has to be placed on a side.
PixelRect DwgMain::LabelRect(const QString &text, double x, double y) {
    SetLabelFont(-1);
    const QFontMetrics fm(labelFont);
    int sx, sy;
    ModelToScreen(x, y, sx, sy);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    PixelRect r;
    r.Left = sx - w / 2;
    r.Top = sy - h / 2;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return r;
}

void DwgMain::DrawLabelOnSides(const PixelRect &r, const QString &text, TColor textColour,
                               TColor fill) {
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The centre is mirrored rather than the corners, so the box keeps its size and the text stays
    // readable on the left side instead of being flipped.
    const int cx = r.Left + w / 2, cy = r.Top + h / 2;
    bool started = false;
    for (int side = 1; side <= 2; ++side) {
        if (!IsSideShown(side)) continue;
        int px, py;
        SideToScreen(side, cx, cy, px, py);
        const QRect box(px - w / 2, py - h / 2, w, h);
        if (!PixelVisible(box.left(), box.top()) && !PixelVisible(box.right(), box.bottom()))
            continue;
        BeginUpdateOnce(started);
        if (!painter || !painter->isActive()) continue;
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->fillRect(box, ToQColor(fill));
        painter->setFont(labelFont);
        painter->setPen(ToQColor(textColour));
        painter->drawText(box, Qt::AlignCenter, text);
        painter->restore();
    }
    EndUpdateOnce(started);
}

void DwgMain::DrawIdLabel(bool highlighted, const QString &text, double x, double y) {
    PixelRect r = LabelRect(text, x, y);
    const int h = r.Bottom - r.Top;
    // Moves the label by its own height, up for 1 and down for 2, so that labels at the same place
    // needn't cover each other. DrawBackground sets the placement back to 0.
    if (LabelPlacement == 1) {
        r.Top -= h;
        r.Bottom -= h;
    } else if (LabelPlacement == 2) {
        r.Top += h;
        r.Bottom += h;
    }
    DrawLabelOnSides(r, text, highlighted ? 0x00FFFF : SchemeColor(9),
                     highlighted ? 0x0000FF : SchemeColor(10));
}

void DwgMain::DrawPointIdLabel(bool highlighted, const QString &text, double x, double y) {
    PixelRect r = LabelRect(text, x, y);
    // Centred 10 px above the point.
    r.Top -= 10;
    r.Bottom -= 10;
    DrawLabelOnSides(r, text, highlighted ? 0xFFFFFF : 0x0000FF,
                     highlighted ? 0x0000FF : SchemeColor(1));
}

// ---------------------------------------------------------------------------
// Background

void DwgMain::DrawGridDots() {
    // Draws a dot at each grid node of the view. Relies on ClipRect starting at (0, 0), as
    // DrawBackground sets it, since its right and bottom serve as width and height.
    const double spacing = double(GridStep) * Scale;
    if (!painter || !painter->isActive() || spacing <= 0) return;
    const int width = ClipRect.Right, height = ClipRect.Bottom;
    if (width <= 0 || height <= 0) return;
    // Screen position of the grid node nearest the model origin, brought into 0..spacing.
    const double ox = AxisSym ? double(ViewOrigin.X) : double(ViewOrigin.X);
    // fmod keeps the sign of its first argument: an origin of -7 with spacing 10 gives -7, and
    // adding the spacing yields the first node at 3.
    double x0 = std::fmod(ox, spacing);
    if (x0 < 0) x0 += spacing;
    double y0 = std::fmod(double(ViewOrigin.Y), spacing);
    if (y0 < 0) y0 += spacing;
    const QRgb dot = ToQRgb(ShadeColor(GridContrast, SchemeColor(2), SchemeColor(1)));
    // One row of dots, drawn over a transparent strip and copied up row by row.
    QImage row(width, 1, QImage::Format_ARGB32);
    row.fill(Qt::transparent);
    // RedrawState is tested on each step here and in the row loop, so a redraw that is called off
    // stops inside the grid.
    for (double x = x0; x < width && RedrawState == RsDrawing; x += spacing) {
        const int px = RoundToPixel(x);
        if (px >= 0 && px < width) row.setPixel(px, 0, dot);
    }
    double yLow = y0;
    while (yLow + spacing < height) yLow += spacing;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Rows go from the lowest node upwards. With the first row at 3, spacing 10 and height 48, the
    // start is 43, followed by 33, 23, 13 and 3.
    for (double y = yLow; y >= 0 && RedrawState == RsDrawing; y -= spacing) {
        const int py = RoundToPixel(y);
        if (py >= 0 && py < height) painter->drawImage(0, py, row);
    }
    painter->restore();
}

// First step of a redraw: fits the bitmap to the paint box, sets the clipping and the editor's
// active area, then paints fill, grid, page frame and axes. The grid and page frame belong to view
// mode 0 only.
void DwgMain::DrawBackground() {
    // A paint box that changed size gets a new bitmap: the painter of a running
    // batch must not keep drawing on the old one.
    const bool painting = painter && painter->isActive();
    if (painting) painter->end();
    editor->FitBitmap();
    // Ending the painter left BatchDepth as it was, so the outer batch goes on with the new bitmap
    // and its EndUpdate still matches.
    if (painting) BeginPainting();
    ResetPen();
    LabelPlacement = 0;
    GridState = GsOff;
    const int w = editor->PaintBoxWidth(), h = editor->PaintBoxHeight();
    // Set before the first primitive is drawn, because they all test against it; a rectangle from
    // the former size would cut off or waste drawing.
    ClipRect = {0, 0, w, h};
    editor->SetActiveArea(0, 0, w, h);
    const bool both = AxisSym && ShowLeftSide && ShowRightSide;
    editor->SetMirrorAxis(both, ViewOrigin.X);
    if (AxisSym && ShowRightSide && !ShowLeftSide)
        editor->SetActiveArea(std::max(0, ViewOrigin.X), 0, w, h);
    else if (AxisSym && ShowLeftSide && !ShowRightSide)
        editor->SetActiveArea(0, 0, std::min(w, ViewOrigin.X), h);

    bool started = false;
    BeginUpdateOnce(started);
    if (painter && painter->isActive()) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->fillRect(0, 0, w, h, ToQColor(SchemeColor(1)));
        painter->restore();
    }

    // Grid.
    if (!FastMode && GridShown && ViewMode == 0) {
        // Spacing in pixels decides whether dots are useful: step 5 at scale 0.5 gives 2.5 pixels
        // and is too dense, at scale 50 it gives 250 and is too coarse. GridSnapActive reads the
        // resulting state.
        const double spacing = double(GridStep) * Scale;
        if (spacing < 3)
            GridState = GsTooDense;
        else if (spacing > 200)
            GridState = GsTooCoarse;
        else
            GridState = GsDrawn;
        if (GridState == GsDrawn) DrawGridDots();
    }

    // Page frame.
    if (ViewMode == 0) {
        SetPen(PmCopy, PsDash, SchemeColor(3), 1);
        SetBrushClear();
        int x1, y1, x2, y2;
        // The page limits count upwards while model y grows downwards, hence the minus signs: a
        // page from 0 to 600 spans model y from 0 to -600.
        ModelToScreen(0.0, -double(PageSize.YFrom), x1, y1);
        ModelToScreen(PageSize.Width, -double(PageSize.YTo), x2, y2);
        DrawLine(x1, y1, x2, y1);
        DrawLine(x2, y1, x2, y2);
        DrawLine(x2, y2, x1, y2);
        DrawLine(x1, y2, x1, y1);
    }

    // Symmetry axis.
    if (AxisSym && ViewOrigin.X >= ClipRect.Left && ViewOrigin.X <= ClipRect.Right &&
        painter && painter->isActive()) {
        // Shows the strip in which SnapToAxis pulls a position onto the axis. ViewOrigin.X is
        // already a screen column, so these lines go to the painter directly, without
        // SideToScreen.
        if (ViewMode == 0 && ShowAxisSnapBand) {
            SetPen(PmCopy, PsDot, 0x000080, 0);
            if (IsSideShown(1))
                painter->drawLine(ViewOrigin.X + AxisSnapPixels, 0, ViewOrigin.X + AxisSnapPixels, h);
            if (IsSideShown(2))
                painter->drawLine(ViewOrigin.X - AxisSnapPixels, 0, ViewOrigin.X - AxisSnapPixels, h);
        }
        SetPen(PmCopy, PsDash, 0x000080, 0);
        painter->drawLine(ViewOrigin.X, 0, ViewOrigin.X, h);
    }

    // Axis origin.
    if (AxisOriginSet && painter && painter->isActive()) {
        // Lines across the whole view mark the origin of the user coordinates, with the vertical
        // one repeated at its mirrored column when both halves are shown.
        SetPen(PmCopy, PsDot, SchemeColor(3), 0);
        SetBrush(SchemeColor(1));
        int sx, sy;
        ModelToScreen(AxisOrigin.X, AxisOrigin.Y, sx, sy);
        for (int side = 1; side <= 2; ++side) {
            if (!IsSideShown(side)) continue;
            int px, py;
            SideToScreen(side, sx, sy, px, py);
            painter->drawLine(px, 0, px, h);
            painter->drawLine(0, py, w, py);
        }
    }
    // Leaves a known solid pen in copy mode for the objects drawn next, instead of the dashed or
    // dotted one used last here.
    ResetPen();
    EndUpdateOnce(started);
}
