/*
 * Turns the texts of a grid entry into an edge setting, applies it to the drawing and regenerates
 * the grids; the work on matching marks and on copying grids between blocks runs along the same
 * path. An entry passes CheckGridParam before the document is touched. Applying, matching and
 * copying store the undo snapshot first, then disable the main window, change the document,
 * regenerate, redraw and enable the window again, so a new exit between those steps must not skip
 * the closing ones. Results come back as texts, an empty one meaning success.
 */
#include "geometry/model/GridPanel.h"

#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int MaxIntervals = 65535;
constexpr double MinPower = 1, MaxPower = 5;
constexpr double MinCoefficient = 1, MaxCoefficient = 2;

// Digits only, 1..65535; longer or larger counts do not fit the field.
bool ParseIntervals(const QString &text, int &n) {
    const QString t = text.trimmed();
    n = 0;
    // Five characters are enough for 65535 and keep toInt far from overflow. Leading zeros count
    // towards the length: "00012" is 12, while "000012" is refused.
    if (t.isEmpty() || t.size() > 5) return false;
    // toInt alone would also take a sign, as in "+5".
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    n = t.toInt();
    return n >= 1 && n <= MaxIntervals;
}

QString FormatFixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

bool ParseReal(const QString &text, double &value) {
    bool ok = false;
    TextToDouble(text, value, ok);
    return ok;
}

}  // namespace

// The setting is written only at the very end, so a refusal leaves the caller's value as it was.
// The note and powerShown are filled on the way: a power brought into range leaves both set even
// if the coefficient is then refused.
QString CheckGridParam(const GridPanelEntry &e, EdgeGridRecType &setting, QString &note,
                       QString &powerShown) {
    note.clear();
    powerShown.clear();
    if (e.intervals.trimmed().isEmpty()) return QStringLiteral("Specify the number of intervals.");
    int n = 0;
    if (!ParseIntervals(e.intervals, n)) return QStringLiteral("Invalid number of intervals.");
    EdgeGridRecType s;
    s.Intervals = std::uint16_t(n);
    // In the other sub-modes the ratio stays at its default of 1, which is uniform whatever the
    // law. An empty power text also counts as 1 here.
    if (e.subMode == GsmByBlock) {
        double power = 1;
        if (!e.power.trimmed().isEmpty() && !ParseReal(e.power, power))
            return QStringLiteral("Error in the refinement parameter.");
        // The limits have a small slack, so that a value a rounding error away from 1 or 5 passes
        // without a note. A power of 7.5 becomes 5 with a note, and 0.999995 is taken as it is.
        if (power < 0.99999) {
            power = MinPower;
            powerShown = QStringLiteral("1");
            note = QStringLiteral("Refinement parameter lower than 1; is assigned equal to 1.");
        } else if (power > 5.00001) {
            power = MaxPower;
            powerShown = QStringLiteral("5");
            note = QStringLiteral("Refinement parameter is too high; reduced to 5.");
        }
        s.Ratio = float(power);
        s.Law = std::uint8_t(e.law == 1 || e.law == 2 ? e.law : 3);
    }
    if (e.delaunay) {
        double c = 0;
        if (!ParseReal(e.coefficient, c) || c < MinCoefficient || c > MaxCoefficient)
            return QStringLiteral("Invalid Delaney grid parameter;\nShould be from 1.0 to 2.0");
    }
    setting = s;
    return QString();
}

// Zero is accepted as a start here, unlike in ParseIntervals, because the result is clamped
// afterwards: "0" stepped up gives 1, "abc" stepped down gives -1 and so 1, and "65535" stepped up
// stays.
QString StepIntervals(const QString &text, int step) {
    const QString t = text.trimmed();
    bool digits = !t.isEmpty() && t.size() <= 5;
    for (QChar c : t) digits = digits && c >= u'0' && c <= u'9';
    const int n = digits ? t.toInt() : 0;
    return QString::number(std::clamp(n + step, 1, MaxIntervals));
}

QString StepPower(const QString &text, double delta) {
    double v = 0;
    // The condition is evaluated before either branch, so v + delta already uses the value that
    // was read. "4.9" with a delta of 0.5 is clamped to "5.0".
    v = ParseReal(text, v) ? v + delta : 1;
    return FormatFixed(std::clamp(v, MinPower, MaxPower), 1);
}

QString StepCoefficient(const QString &text, double delta) {
    double v = 0;
    v = ParseReal(text, v) ? v + delta : 1;
    return FormatFixed(std::clamp(v, MinCoefficient, MaxCoefficient), 2);
}

GridApplyOutcome ApplyGridParam(DwgComplete &doc, const GridPanelEntry &e, int currentBlock) {
    GridApplyOutcome out;
    EdgeGridRecType setting;
    out.error = CheckGridParam(e, setting, out.note, out.powerShown);
    // Nothing has been changed yet, so a refused entry costs no undo snapshot and never disables
    // the window.
    if (!out.error.isEmpty()) return out;

    GeomEditorServices &editor = doc.Editor();
    // The snapshot first: storing it enables the host window again.
    doc.StoreUndo();
    editor.CmEnableMainWindow(0);
    editor.CmShowWaitPanel(QStringLiteral("Working..."));
    // This must be matched by the decrement before the final Redraw; there is no return between
    // the two.
    ++doc.RedrawSuspend;
    bool applied = true;
    std::int32_t edge = 0;
    doc.BestSelOrder = -1;
    switch (e.subMode) {
    case GsmByBlock:
        doc.ApplyBlockGridParam(currentBlock, e.blockApplyAll, setting, out.error);
        break;
    case GsmAutoGrid:
        doc.FindSelectedByOrder(true, edge);
        doc.ApplyEdgeGridParam(2, edge, applied, setting, out.error);
        break;
    case GsmAutoByBlocks:
        doc.FindBaseEdge(edge);
        doc.ApplyEdgeGridParam(0, edge, applied, setting, out.error);
        break;
    // Takes edge-by-edge work and any sub-mode number not named above. An application that reached
    // no edge reports no error of its own, so it is turned into one here, which keeps the options
    // below from being stored.
    default: {
        const int scope = std::clamp(e.edgeScope, 0, 2);
        doc.FindSelectedByOrder(true, edge);
        doc.ApplyEdgeGridParam(scope, edge, applied, setting, out.error);
        if (out.error.isEmpty() && !applied && scope == 0) out.error = QStringLiteral("No object selected.");
        if (out.error.isEmpty() && !applied && scope == 1) out.error = QStringLiteral("No empty edges found.");
        out.scopeBackToSelected = out.error.isEmpty() && applied && scope == 1;
        break;
    }
    }
    editor.CmHideWaitPanel();
    // Up to this point an error means that the setting was refused. GenerateGrids writes to the
    // same text, so stored is set before it runs and tells the two kinds of error apart.
    if (out.error.isEmpty()) {
        SetParamFlag(QStringLiteral("GridDelone"), e.delaunay, doc.GridOptions);
        SetParamStr(QStringLiteral("GridCoeff"), e.coefficient, doc.GridOptions);
        SetParamFlag(QStringLiteral("StructAllowed"), e.structuredAllowed, doc.GridOptions);
        doc.SetBlockGridOptions(e.subMode == GsmByBlock ? currentBlock : 0, e.structuredAllowed,
                                e.delaunay, e.coefficient);
        doc.Changed();
        out.stored = true;
        doc.GenerateGrids(0, out.error);
    }
    --doc.RedrawSuspend;
    doc.Redraw();
    editor.CmEnableMainWindow(1);
    return out;
}

QString ReadDebugPoints(const QString &fileName, std::vector<ModelPoint> &points) {
    points.clear();
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("Can't open ") + fileName;
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Lines are collected here and handed over only when all of them are valid; points was cleared
    // at the start and so stays empty after an error.
    std::vector<ModelPoint> read;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // A skipped line still counts, so the number in the message is the line's place in the
        // file.
        if (line.isEmpty()) continue;
        int count = 0;
        std::vector<NumberListItem> items;
        bool ok = false;
        DwgMaterials::ParseNumberList(line, count, items, ok);
        const double limit = std::numeric_limits<float>::max();
        // The items are looked at only once the count is known to be 2; they start at index 1. The
        // size is tested before the cast because a double beyond the range of float has no defined
        // conversion.
        if (!ok || count != 2 || std::fabs(items[1].Value) > limit || std::fabs(items[2].Value) > limit)
            return QStringLiteral("Invalid line ") + QString::number(i + 1);
        // The sign of y is turned: the numbers 3 and 4 give the point (3, -4).
        read.push_back({float(items[1].Value), float(-items[2].Value)});
    }
    points = std::move(read);
    return QString();
}

void SetSelectedMatching(DwgComplete &doc, bool required) {
    doc.SetSelectedCoinside(required);
    doc.Redraw();
}

namespace {

// A template because lines, arcs and splines are tables of different types that share these two
// fields. Entries are counted from 1.
template <typename Table>
void SwapMarks(Table &table, int count) {
    for (int i = 1; i <= count; ++i) std::swap(table[std::size_t(i)].Coinside, table[std::size_t(i)].SavedCoinside);
}

}  // namespace

void SwapCoinsideMarks(DwgComplete &doc) {
    SwapMarks(doc.Lines, doc.LineCount);
    SwapMarks(doc.Arcs, doc.ArcCount);
    SwapMarks(doc.Splines, doc.SplineCount);
}

QString ApplyMatching(DwgComplete &doc) {
    // The snapshot before the step holds the marks as applied before it, so that
    // Undo takes the new ones back with the grids made for them.
    SwapCoinsideMarks(doc);
    doc.StoreUndo();
    SwapCoinsideMarks(doc);
    doc.Editor().CmEnableMainWindow(0);
    // From here on the new marks are the saved ones, so a later CancelMatching returns to them.
    // The edge settings are matched next, before the grids are made from them.
    doc.SaveCoinsideMarks();
    doc.MatchCoinsideEdgeGrids();
    doc.Changed();
    QString message;
    doc.GenerateGrids(0, message);
    doc.Redraw();
    doc.Editor().CmEnableMainWindow(1);
    return message;
}

void CancelMatching(DwgComplete &doc) {
    doc.RestoreCoinsideMarks();
    doc.Redraw();
}

QString LeaveSubMode(DwgComplete &doc, bool unappliedMatching) {
    // The marks go back first: grids made for marks that are then dropped would
    // not fit the marks the file gets, and the solver would find no grid there.
    doc.RestoreCoinsideMarks();
    QString message;
    // Without unapplied marks there is nothing to regenerate, and the window is not disabled.
    if (unappliedMatching) {
        doc.Editor().CmEnableMainWindow(0);
        doc.GenerateGrids(0, message);
        doc.Redraw();
        doc.Editor().CmEnableMainWindow(1);
    }
    return message;
}

QString CheckCopySource(const DwgComplete &doc, int block) {
    return doc.BlockHasGrid(block) ? QString() : QStringLiteral("No grid has been created in this block.");
}

QString CopyGrid(DwgComplete &doc, int source, int destination) {
    // Copying a block onto itself ends here, before a snapshot is stored for no change.
    if (source == destination) return QString();
    GeomEditorServices &editor = doc.Editor();
    doc.StoreUndo();
    editor.CmEnableMainWindow(0);
    editor.CmShowWaitPanel(QStringLiteral("Copy in progress..."));
    QString message;
    doc.CopyBlockGrid(source, destination, message);
    editor.CmHideWaitPanel();
    // A refused copy neither marks the document as changed nor regenerates, but still redraws and
    // enables the window below.
    if (message.isEmpty()) {
        doc.Changed();
        doc.GenerateGrids(0, message);
    }
    doc.Redraw();
    editor.CmEnableMainWindow(1);
    return message;
}
