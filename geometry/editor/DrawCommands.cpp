/*
 * Carries out drawing commands on a document: changing the grid step, finding objects by id,
 * creating or editing objects from typed coordinates, and limiting what can be selected. Typed
 * text is checked before the document is touched, and the commands that take text return the
 * message to show, empty when there is nothing to report. Commands that change the view or the
 * objects end with a redraw.
 */
#include "geometry/editor/DrawCommands.h"

#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <limits>

namespace {

// The second entry is 0.0125, not 0.01: stored drawings rely on the table.
constexpr std::array<float, 16> GridSteps = {0.001f, 0.0125f, 0.025f, 0.05f, 0.1f, 0.125f, 0.25f, 0.5f,
                                             1,      2,       5,      10,     20,   50,     100,   250};

// NaN and infinity fail as well, so a division by a zero scale ends in a refusal.
bool InFloatRange(double v) { return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()); }

}  // namespace

// Steps to the neighbour of the nearest table entry, and doubles or halves where the table has
// none. From 0.1 (e = 5) plus gives 0.125 and minus gives 0.05; from 250 plus gives 500, and from
// 500, outside the table, minus gives 250.
float NextGridStep(float step, bool plus) {
    // e: 1-based index of the nearest entry, 0 outside the table.
    int e = 0;
    // The small margin lets a step that differs from an end entry by rounding still count as
    // inside.
    if (step >= GridSteps.front() - 0.00001f && step <= GridSteps.back() + 0.00001f) {
        float best = -1;
        for (int i = 0; i < int(GridSteps.size()); ++i) {
            const float d = std::fabs(step - GridSteps[i]);
            if (best < 0 || d < best) {
                best = d;
                e = i + 1;
            }
        }
    }
    // e counts from 1 and the array from 0, so GridSteps[e] is the entry after the nearest one and
    // GridSteps[e - 2] the one before it.
    if (plus) return e >= 1 && e <= 15 ? GridSteps[e] : step * 2;
    return e >= 2 && e <= 16 ? GridSteps[e - 2] : step / 2;
}

void ChangeGridStep(DwgComplete &doc, bool plus) {
    // With the grid hidden, the command only shows it at its present step.
    if (doc.GridShown) doc.GridStep = NextGridStep(doc.GridStep, plus);
    doc.GridShown = true;
    doc.Changed();
    doc.Redraw();
}

// Turns "12, 7;;30" into "12,7,30"; repeated separators add no empty ids. After false, commaList
// may hold the ids read so far.
bool ParseIdList(const QString &text, QString &commaList) {
    commaList.clear();
    QString id;
    const auto flush = [&] {
        if (id.isEmpty()) return;
        if (!commaList.isEmpty()) commaList += QLatin1Char(',');
        commaList += id;
        id.clear();
    };
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // A tenth digit is refused, which keeps each id within a 32-bit integer.
            if (id.size() == 9) return false;
            id += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            flush();
        } else {
            return false;
        }
    }
    flush();
    return true;
}

QString FindObjectsById(DwgComplete &doc, const QString &text) {
    QString list;
    if (!ParseIdList(text, list)) return QStringLiteral("Invalid value.");
    QString notFound, otherFrame, pointsElsewhere;
    // Holds back drawing while selection, marks and view change; the matching decrement must come
    // before the final Redraw.
    doc.RedrawSuspend++;
    doc.UnselectAll(false);
    // Marks of an earlier search have to go first, or they would count in the bounds below.
    doc.HookClearMark(Of::FoundById);
    doc.ClassifyIdList(list, notFound, otherFrame, pointsElsewhere);
    bool any = false;
    ModelBox box;
    doc.GetFlaggedBounds(Of::FoundById, any, box);
    // Without a marked object the box holds no bounds, so the view stays where it is.
    if (any) doc.BringIntoView(box);
    doc.UpdatePointMarks(false);
    if (doc.PointsFoundById) doc.ShowPointIds = true;
    if (doc.ObjectsFoundById) doc.ShowObjectIds = true;
    doc.RedrawSuspend--;
    doc.Redraw();

    const auto plural = [](const QString &ids) { return ids.contains(QLatin1Char(',')); };
    QStringList lines;
    if (!notFound.isEmpty()) lines << QStringLiteral("Id ") + notFound + QStringLiteral(" not found.");
    if (!otherFrame.isEmpty())
        lines << QStringLiteral("Id ") + otherFrame + (plural(otherFrame) ? QStringLiteral(" are ") : QStringLiteral(" is ")) +
                     QStringLiteral("not visible in current draw mode.");
    if (!pointsElsewhere.isEmpty())
        lines << (plural(pointsElsewhere) ? QStringLiteral("Objects with Id ") + pointsElsewhere + QStringLiteral(" are points;")
                                          : QStringLiteral("Object with Id ") + pointsElsewhere + QStringLiteral(" is point;")) +
                     QStringLiteral(" can't show here.");
    return lines.join(QLatin1Char('\r'));
}

char CoordKindLetter(int kind) {
    static const char letters[] = {'P', 'L', 'A', 'C', 'S', 'E'};
    return kind >= 0 && kind < CkCount ? letters[kind] : ' ';
}

// Searches through CoordKindLetter, so the two directions cannot disagree. The match is
// case-sensitive, and a blank gives -1.
int CoordKindIndex(char letter) {
    for (int k = 0; k < CkCount; ++k)
        if (CoordKindLetter(k) == letter) return k;
    return -1;
}

QString CoordTemplate(int kind) {
    switch (kind) {
    case CkPoint: return QStringLiteral("X= Y=");
    case CkLine: return QStringLiteral("X1= Y1= X2= Y2=");
    case CkArc: return QStringLiteral("Xc= Yc= R= A1= A2=");
    case CkCircle: return QStringLiteral("Xc= Yc= R=");
    case CkSpline:
    case CkPolyline: return QStringLiteral("X1= Y1= X2= Y2= X3= Y3=");
    default: return QString();
    }
}

namespace {

// Refuses a value whose model coordinate would not fit a float: x and y move by
// the axis origin and the Y scale, a radius reaches out from its centre.
QString CheckCoordinateRange(const DwgComplete &doc, const QString &text) {
    float ax, ay;
    doc.UserOrigin(ax, ay);
    // The largest centre coordinate read so far. A radius is judged against it, so X and Y have to
    // stand before R, as they do in the templates.
    double largestCentre = 0;
    // Splits before each name that ends in "=", so "X=1e5 Y=2" gives "X=1e5" and "Y=2". The
    // look-behind keeps a name such as "Xc" in one piece.
    const QStringList items = text.simplified().remove(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("(?<![A-Za-z])(?=[A-Za-z]+\\d*=)")),
                                                                                 Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString name = item.left(eq);
        double v = 0;
        bool ok = false;
        TextToDouble(item.mid(eq + 1), v, ok);
        if (!ok) continue;  // the document reports texts that are no numbers itself
        const QChar axis = name.at(0).toUpper();
        double model = v;
        if (axis == QLatin1Char('X')) model = v + ax;
        else if (axis == QLatin1Char('Y')) model = ay - v / double(doc.YScale);
        else if (axis == QLatin1Char('R')) model = largestCentre + std::fabs(v);
        else continue;  // angles
        // Both are tested, since a large origin or scale can bring a typed value that is itself
        // too large back into range.
        if (!InFloatRange(model) || !InFloatRange(v))
            return QStringLiteral("Parameter ") + name + QStringLiteral(" - invalid value.");
        if (axis != QLatin1Char('R')) largestCentre = std::max(largestCentre, std::fabs(model));
    }
    return QString();
}

}  // namespace

QString ApplyCoordinateText(DwgComplete &doc, bool newObject, int kind, const QString &text) {
    const QString command = text.trimmed();
    // Checked only for a new object; an edit works on the selection and ignores kind.
    if (newObject && CoordKindLetter(kind) == ' ')
        return QStringLiteral("No object (point, line) selected for editing.");
    if (QString range = CheckCoordinateRange(doc, command); !range.isEmpty()) return range;
    QString error;
    // The undo step must be stored before the change; the range check above returns early, so its
    // refusals need no withdrawal.
    doc.StoreUndo();
    if (newObject)
        doc.AddObjectByText(CoordKindLetter(kind), command, error);
    else
        doc.EditSelectedByText(command, error);
    // A refused text changed nothing: no undo step for it.
    if (!error.isEmpty()) doc.WithdrawUndo();
    doc.Redraw();
    return error;
}

void ApplySelectFilter(DwgComplete &doc, bool pointsOnly, bool linesOnly) {
    // Unequal counts mean that something other than points is selected; the whole selection is
    // then dropped, points included.
    if (pointsOnly && doc.CountSelected(QStringLiteral("*")) != doc.CountSelected(QStringLiteral("P")))
        doc.UnselectAll(true);
    if (linesOnly && doc.CountSelected(QStringLiteral("P")) != 0) {
        // Drop the points alone: lines, arcs and curves stay selected.
        for (int i = 1; i <= doc.PointCount; ++i)
            if (HasMark(doc.Points[i].Flags, Of::Selected)) doc.SelectPoint('N', i);
        doc.Redraw();
    }
    // Each filter switches off the other group, so with both set neither points nor objects can be
    // picked.
    doc.PointsPickable = !linesOnly;
    doc.ObjectsPickable = !pointsOnly;
}
