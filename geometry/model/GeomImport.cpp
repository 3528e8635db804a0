/*
 * Turns a text or DXF file into a list of items and adds the selected ones to the drawing. Both
 * readers reduce their input to the same content, a string of numbers, so checking and importing
 * have a single path. ImportSelected checks every selected item before it touches the document,
 * then takes a snapshot, adds the objects, merges and splits them, and puts the snapshot back if
 * an object is refused. Points, lines and parsed numbers are counted from 1, with 0 for "none",
 * while Items is counted from 0.
 */
#include "geometry/model/GeomImport.h"

#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"
#include "platform/IniFile.h"
#include "platform/Utf16.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr int KeepAliveLines = 256;
// Splitting repeats until a pass changes nothing; float rounding must not keep it going.
constexpr int MaxSplitPasses = 100;
// How close an existing point must be, in model coordinates, for an item to reuse it while objects
// are added. The user's split distance is applied later, by AutoSplitImport.
constexpr double SamePointTolerance = 1e-6;
constexpr double FloatMax = std::numeric_limits<float>::max();

// Tested in double, before narrowing: converting a double outside the float range to float is
// undefined in C++. NaN and infinities are refused too.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= FloatMax; }

QString LineError(int line) { return QStringLiteral("Error in line ") + QString::number(line) + u'.'; }

QString Decode(const QByteArray &bytes) {
    return QString::fromStdU16String(
        platform::Utf8ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

// Lines ended by CR LF or LF; a last line feed ends the last line.
QStringList SplitLines(const QByteArray &bytes) {
    QString text = Decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Drops a single empty tail: "a\nb\n" gives two lines and empty input gives none, but a blank
    // line before the last line feed stays and keeps its number.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool IsComment(const QString &content) {
    const QString t = content.trimmed();
    return t.isEmpty() || t.startsWith(u'*') || t.startsWith(u'!') || t.startsWith(QStringLiteral("//"));
}

// The numbers of an item: an even count of two or more, each a finite 32-bit float.
bool ParseItemNumbers(const QString &content, std::vector<double> &values) {
    // ParseNumberList fills items from index 1, hence the loop from 1 to count. "1 2 3" fails for
    // its odd count. After false, values may be empty or hold the numbers before the bad one, so
    // it must not be used.
    int count = 0;
    std::vector<NumberListItem> items;
    bool ok = false;
    DwgMaterials::ParseNumberList(content, count, items, ok);
    values.clear();
    if (!ok || count < 2 || count % 2 != 0) return false;
    for (int i = 1; i <= count; ++i) {
        if (!FitsFloat(items[std::size_t(i)].Value)) return false;
        values.push_back(items[std::size_t(i)].Value);
    }
    return true;
}

// False when the caller asks the reading to stop.
bool KeepAlive(const std::function<bool()> &keepAlive, int line) {
    // The callback is asked at line numbers divisible by 256; at other lines, or without a
    // callback, reading goes on.
    return !keepAlive || line % KeepAliveLines != 0 || keepAlive();
}

// A DXF group code: an integer, blanks around it allowed.
bool ParseGroupCode(const QString &text, int &code) {
    // toInt gives 0 on failure, which is also the code that starts an entity, so the caller must
    // look at ok and not at the code alone.
    bool ok = false;
    code = text.trimmed().toInt(&ok);
    return ok;
}

// One POINT or LINE entity being read: its keyword, first line and the values of
// the coordinate codes with their lines.
struct DxfEntity {
    QString keyword;
    int line = 0;
    // Keyed by group code, so the order of the codes in the file does not matter; a repeated code
    // overwrites the earlier value.
    std::map<int, std::pair<QString, int>> values;
};

ImportItem FinishEntity(const DxfEntity &e) {
    static const int pointCodes[] = {10, 20};
    static const int lineCodes[] = {10, 20, 11, 21};
    const bool isPoint = e.keyword == QStringLiteral("POINT");
    const int *codes = isPoint ? pointCodes : lineCodes;
    const int nCodes = isPoint ? 2 : 4;
    ImportItem item;
    item.Line = e.line;
    QStringList texts;
    for (int k = 0; k < nCodes; ++k) {
        const auto found = e.values.find(codes[k]);
        if (found == e.values.end()) {
            // Cut short: a coordinate is missing.
            item.Mark = u'E';
            item.Content = e.keyword;
            return item;
        }
        double v = 0;
        bool ok = false;
        TextToDouble(found->second.first, v, ok);
        if (!ok || !FitsFloat(v)) {
            item.Mark = u'E';
            item.Content = e.keyword + QStringLiteral("  ") + QString::number(codes[k]) +
                           QStringLiteral("  ") + found->second.first;
            item.Line = found->second.second;
            return item;
        }
        // "," is a separator of the item's numbers.
        texts << QString(found->second.first).replace(u',', u'.');
    }
    item.Content = texts.join(QStringLiteral("  "));
    return item;
}

}  // namespace

// The base counts are taken once and do not move after an import. A second import with the same
// object therefore merges and splits the lines of the first one as well.
GeomImport::GeomImport(DwgComplete &document, platform::IniFile *settings)
    : doc(document), settings(settings), basePoints(document.PointCount), baseLines(document.LineCount) {
    if (settings)
        DeltaSplit = QString::fromStdString(settings->ReadString("Import", "Delta split", "0.001"));
}

void GeomImport::StoreDeltaSplit() const {
    if (settings) settings->WriteString("Import", "Delta split", DeltaSplit.toStdString());
}

bool GeomImport::HasErrors() const {
    for (const ImportItem &item : Items)
        if (item.Mark == u'E') return true;
    return false;
}

QString GeomImport::FirstErrorText() const {
    for (const ImportItem &item : Items)
        if (item.Mark == u'E') return LineError(item.Line);
    return QString();
}

// Comment lines are selected as well; importing marks them 'I' but adds nothing for them.
void GeomImport::SelectAll() {
    for (ImportItem &item : Items) item.Selected = true;
}

QString GeomImport::ReadFile(const QString &fileName, const std::function<bool()> &keepAlive) {
    // Emptied before the file is opened, so a failed open does not leave the items of the previous
    // file to be imported.
    Items.clear();
    CurrentItem = -1;
    const QFileInfo info(fileName);
    if (!info.exists()) return QStringLiteral("File not found.");
    QFile in(fileName);
    if (!info.isFile() || !in.open(QIODevice::ReadOnly)) return QStringLiteral("Can't open ") + fileName;
    const QByteArray bytes = in.readAll();
    // readAll has no way to report a failure itself; without this test a read error would pass for
    // a short or empty file.
    if (in.error() != QFileDevice::NoError) return QStringLiteral("Can't open ") + fileName;
    return info.suffix().toUpper() == QStringLiteral("DXF") ? ReadDxf(bytes, keepAlive)
                                                            : ReadText(bytes, keepAlive);
}

// Each line becomes an item, comments included, so an item's index is its line number minus one. A
// bad line is marked and reading goes on, so all the errors show in the list.
QString GeomImport::ReadText(const QByteArray &bytes, const std::function<bool()> &keepAlive) {
    Items.clear();
    const QStringList lines = SplitLines(bytes);
    std::vector<double> values;
    for (int i = 0; i < lines.size(); ++i) {
        ImportItem item;
        item.Line = i + 1;
        item.Content = lines[i];
        if (!IsComment(item.Content) && !ParseItemNumbers(item.Content, values)) item.Mark = u'E';
        Items.push_back(item);
        // Asked after the item is stored, so the line at which reading stops is still in the list.
        if (!KeepAlive(keepAlive, i + 1)) break;
    }
    const QString error = FirstErrorText();
    CurrentItem = Items.empty() ? -1 : 0;
    // The first error takes precedence over the first item as the one to show.
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Mark == u'E') {
            CurrentItem = int(i);
            break;
        }
    if (CurrentItem >= 0) Items[std::size_t(CurrentItem)].Selected = true;
    return error;
}

// Reads the file as pairs of lines, a group code and its value. Code 0 opens an entity; the
// coordinates that follow are collected until the next code 0 or the end of the file. Other
// entities and codes are passed over without an item.
QString GeomImport::ReadDxf(const QByteArray &bytes, const std::function<bool()> &keepAlive) {
    Items.clear();
    QStringList lines = SplitLines(bytes);
    for (QString &line : lines) {
        TabsToBlanks(line);
        line = line.trimmed();
    }
    bool inEntity = false;
    DxfEntity entity;
    // Stores the open entity, if there is one. It runs at each code 0 and once after the loop,
    // since the last entity may have no code 0 behind it.
    auto finish = [&] {
        if (inEntity) Items.push_back(FinishEntity(entity));
        inEntity = false;
    };
    for (int i = 0; i < lines.size(); i += 2) {
        if (!KeepAlive(keepAlive, i + 1)) break;
        int code = 0;
        // The code/value pairing is lost from here on: one error item ends the reading.
        const bool lastAlone = i + 1 >= lines.size();
        if (lastAlone || !ParseGroupCode(lines[i], code)) {
            // Discards the half-read entity; otherwise the finish() after the loop would add a
            // second item for it behind the error.
            inEntity = false;
            ImportItem bad;
            bad.Mark = u'E';
            bad.Line = i + 1;
            bad.Content = lines[i];
            Items.push_back(bad);
            break;
        }
        const QString &value = lines[i + 1];
        if (code == 0) {
            // Any code 0 ends the open entity, also when its keyword is one that is not read;
            // otherwise the coordinates of a CIRCLE would overwrite those of the LINE before it.
            finish();
            const QString keyword = value.toUpper();
            if (keyword == QStringLiteral("POINT") || keyword == QStringLiteral("LINE")) {
                inEntity = true;
                // Starts with no values, so a coordinate missing here is found missing and not
                // taken from the entity before.
                entity = DxfEntity();
                entity.keyword = keyword;
                entity.line = i + 1;
            }
        } else if (inEntity && (code == 10 || code == 20 || code == 11 || code == 21)) {
            // i counts from 0 and the value stands one line below its code, so i + 2 is the
            // value's line number counted from 1.
            entity.values[code] = {value, i + 2};
        }
    }
    finish();
    const QString error = FirstErrorText();
    CurrentItem = Items.empty() ? -1 : 0;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Mark == u'E') {
            CurrentItem = int(i);
            break;
        }
    if (CurrentItem >= 0) Items[std::size_t(CurrentItem)].Selected = true;
    return error;
}

// Changes x and y in place, even when it returns false. With both options on, (1.5, 2) becomes
// (2000, 1500).
bool GeomImport::ConvXY(double &x, double &y) const {
    if (Rotate) std::swap(x, y);
    if (ConvertMm) {
        x *= 1000;
        y *= 1000;
    }
    return FitsFloat(x) && FitsFloat(y);
}

// A position of an item in model coordinates, or false when it does not fit a float.
struct GeomImport::ImportPosition {
    static bool ToModel(const DwgComplete &d, const GeomImport &import, double ux, double uy,
                        float &x, float &y) {
        // ux and uy are copies, so the conversion does not reach the caller's numbers. On false, x
        // and y stay unset.
        if (!import.ConvXY(ux, uy)) return false;
        float ax = 0, ay = 0;
        d.UserOrigin(ax, ay);
        // The shifted position is tested in double before UserToModel delivers floats. This also
        // catches a YScale of 0, as the division then gives an infinity or NaN.
        if (!FitsFloat(ux + ax) || !FitsFloat(ay - uy / double(d.YScale))) return false;
        d.UserToModel(ux, uy, x, y);
        return true;
    }
};

// Runs the parsing and conversion of the import without changing the document, so that
// ImportItemContent and FindOrAddEnd can ignore the results of ToModel. It stops at the first bad
// item, marks it 'E' and hands back its index.
QString GeomImport::CheckSelected(int &badItem) {
    badItem = -1;
    std::vector<double> values;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        ImportItem &item = Items[i];
        if (!item.Selected || IsComment(item.Content)) continue;
        bool good = ParseItemNumbers(item.Content, values);
        for (std::size_t k = 0; good && k + 1 < values.size(); k += 2) {
            float x, y;
            good = ImportPosition::ToModel(doc, *this, values[k], values[k + 1], x, y);
        }
        if (!good) {
            item.Mark = u'E';
            badItem = int(i);
            return LineError(item.Line);
        }
    }
    return QString();
}

// Gives the number of a point at this position, reusing one within the tolerance. A new point is
// the last one, so its number is PointCount; n is 0 when the document refuses it.
void GeomImport::FindOrAddEnd(double ux, double uy, int &n, QString &error) {
    float x, y;
    ImportPosition::ToModel(doc, *this, ux, uy, x, y);
    doc.FindPointWithin(n, x, y, float(SamePointTolerance));
    if (n != 0) return;
    doc.AddPoint(error, x, y);
    n = error.isEmpty() ? doc.PointCount : 0;
}

// Two numbers make a free point, more make a chain. "0 0 10 0 10 5" gives the lines (0,0)-(10,0)
// and (10,0)-(10,5); the second finds the point at (10,0) again through FindOrAddEnd, so the two
// are joined.
void GeomImport::ImportItemContent(const QString &content, QString &error) {
    std::vector<double> v;
    if (!ParseItemNumbers(content, v)) return;
    if (v.size() == 2) {
        float x, y;
        ImportPosition::ToModel(doc, *this, v[0], v[1], x, y);
        int n = 0;
        doc.FindPointWithin(n, x, y, float(SamePointTolerance));
        if (n != 0) {
            ++counts.PointsIgnored;
            return;
        }
        doc.AddFreePoint(error, x, y);
        if (!error.isEmpty()) return;
        ++counts.PointsAdded;
        doc.SelectPoint('Y', doc.PointCount);
        return;
    }
    for (std::size_t k = 2; k + 1 < v.size() && error.isEmpty(); k += 2) {
        float x1, y1, x2, y2;
        ImportPosition::ToModel(doc, *this, v[k - 2], v[k - 1], x1, y1);
        ImportPosition::ToModel(doc, *this, v[k], v[k + 1], x2, y2);
        int n = 0;
        // Looked up before the ends are made, so a line that is already there does not leave new
        // points behind.
        doc.FindLineByCoords(n, x1, y1, x2, y2);
        if (n != 0) {
            ++counts.LinesIgnored;
            continue;
        }
        int a = 0, b = 0;
        FindOrAddEnd(v[k - 2], v[k - 1], a, error);
        if (error.isEmpty()) FindOrAddEnd(v[k], v[k + 1], b, error);
        if (!error.isEmpty()) return;
        // Both ends on one point: no line to add.
        if (a == b) {
            ++counts.LinesIgnored;
            continue;
        }
        doc.AddLine(a, b, error);
        if (!error.isEmpty()) return;
        doc.SelectLine('Y', doc.LineCount);
        ++counts.LinesAdded;
    }
}

// Two lines are the same when they join the same two points in either direction: 3-7 equals 7-3.
// The one with the lower number stays. Lines before firstLine are neither compared nor deleted,
// and the import counts are not changed.
bool GeomImport::RemoveDuplicateImportLines(int firstLine) {
    bool any = false;
    for (int a = firstLine; a <= doc.LineCount; ++a) {
        const int p1 = doc.Lines[a].P1, p2 = doc.Lines[a].P2;
        // Runs downwards so that a deletion does not shift lines still to be compared.
        for (int i = doc.LineCount; i > a; --i) {
            const LineRecType &l = doc.Lines[i];
            if ((l.P1 == p1 && l.P2 == p2) || (l.P1 == p2 && l.P2 == p1)) {
                doc.DeleteLine(i);
                any = true;
            }
        }
    }
    return any;
}

// Each pass merges points, drops lines that merging made empty or double, cuts lines at points on
// them and then at crossings. A cut can create new close points or duplicates, so passes repeat
// until one changes nothing. Objects before firstPoint and firstLine are left out of every step.
// With d = 0 nothing merges, because the comparisons are strict.
void GeomImport::AutoSplitImport(int firstPoint, int firstLine, double d, QString &error) {
    const float tolerance = float(d);
    // Compares each axis by itself, not the distance: with d = 0.001, points 0.0009 apart in both
    // x and y merge although they are about 0.00127 apart.
    auto near = [&](int a, int i) {
        return std::fabs(double(doc.Points[a].X) - doc.Points[i].X) < d &&
               std::fabs(double(doc.Points[a].Y) - doc.Points[i].Y) < d;
    };
    bool changed = true;
    for (int pass = 0; changed && error.isEmpty() && pass < MaxSplitPasses; ++pass) {
        changed = false;
        // Close points merge into the earlier one.
        for (int a = firstPoint; a <= doc.PointCount; ++a)
            for (int i = doc.PointCount; i > a; --i)
                if (near(a, i)) {
                    // The lines must be moved from point i to point a before i is deleted.
                    doc.ReplacePoint(i, a);
                    doc.DeletePoint(i);
                    changed = true;
                }
        // A line whose ends merged into one point is no line any more.
        for (int i = doc.LineCount; i >= firstLine; --i)
            if (doc.Lines[i].P1 == doc.Lines[i].P2) {
                doc.DeleteLine(i);
                changed = true;
            }
        // Merging ends can make two different lines join the same pair of points.
        if (RemoveDuplicateImportLines(firstLine)) changed = true;
        // New points on new lines cut them.
        for (int p = firstPoint; p <= doc.PointCount && error.isEmpty(); ++p)
            for (int i = firstLine; i <= doc.LineCount && error.isEmpty(); ++i) {
                // Copied before the cut, because SetLinePoints changes this line's second end and
                // p2 is still needed for the other half.
                const int p1 = doc.Lines[i].P1, p2 = doc.Lines[i].P2;
                if (p == p1 || p == p2) continue;
                float x1, y1, x2, y2;
                doc.GetLineCoords(i, x1, y1, x2, y2);
                if (NearSegment(tolerance, doc.Points[p].X, doc.Points[p].Y, x1, y1, x2, y2) != 2)
                    continue;
                doc.SetLinePoints(i, p1, p);
                doc.AddLine(p, p2, error);
                changed = true;
            }
        // Crossing new lines share a point at the crossing.
        for (int q = firstLine; q <= doc.LineCount && error.isEmpty(); ++q)
            for (int v = q + 1; v <= doc.LineCount && error.isEmpty(); ++v) {
                float qx1, qy1, qx2, qy2, vx1, vy1, vx2, vy2, x, y;
                doc.GetLineCoords(q, qx1, qy1, qx2, qy2);
                doc.GetLineCoords(v, vx1, vy1, vx2, vy2);
                if (!IntersectLinesByPoints(qx1, qy1, qx2, qy2, vx1, vy1, vx2, vy2, x, y)) continue;
                // The crossing must pass the test on both lines; being on one of them is not
                // enough.
                if (!std::isfinite(x) || !std::isfinite(y) ||
                    NearSegment(tolerance, x, y, qx1, qy1, qx2, qy2) != 2 ||
                    NearSegment(tolerance, x, y, vx1, vy1, vx2, vy2) != 2)
                    continue;
                int shared = 0;
                // Takes the nearest new point less than d away, here by true distance. Reusing it
                // avoids a second point almost on top of the first, which the next pass would have
                // to merge.
                double best = d * d;
                for (int p = firstPoint; p <= doc.PointCount; ++p) {
                    const double dx = double(doc.Points[p].X) - x, dy = double(doc.Points[p].Y) - y;
                    if (dx * dx + dy * dy < best) {
                        best = dx * dx + dy * dy;
                        shared = p;
                    }
                }
                if (shared == 0) {
                    doc.AddPoint(error, x, y);
                    // Leaves the inner loop; the outer one ends by its own test of error.
                    if (!error.isEmpty()) break;
                    shared = doc.PointCount;
                }
                const int q1 = doc.Lines[q].P1, q2 = doc.Lines[q].P2;
                const int v1 = doc.Lines[v].P1, v2 = doc.Lines[v].P2;
                // Rounding may put the crossing on an end: nothing to cut then.
                if (shared == q1 || shared == q2 || shared == v1 || shared == v2) continue;
                // Two crossing lines become four: q and v keep their first halves, and the second
                // halves are appended, where the loops reach them later.
                doc.SetLinePoints(q, q1, shared);
                doc.SetLinePoints(v, v1, shared);
                doc.AddLine(shared, q2, error);
                if (error.isEmpty()) doc.AddLine(shared, v2, error);
                changed = true;
            }
    }
}

// Brings in the selected items as a whole or not at all. The checks come first and return without
// touching the document; errorFound stays true until the very end, so each early return counts as
// a failure.
QString GeomImport::ImportSelected(bool &errorFound) {
    errorFound = true;
    counts = ImportCounts();
    // Looks at the whole list: an error in an item that is not selected blocks the import as well.
    if (HasErrors()) return FirstErrorText();
    double d = 0;
    if (AutoSplit) {
        bool ok = false;
        TextToDouble(DeltaSplit, d, ok);
        if (!ok || d < 0) return QStringLiteral("Invalid zero value.");
        // Stored as soon as it is valid, so the setting is kept even if the import fails further
        // on.
        StoreDeltaSplit();
    }
    bool anySelected = false;
    for (const ImportItem &item : Items) anySelected = anySelected || item.Selected;
    if (!anySelected) return QStringLiteral("No line slected.");
    int badItem = -1;
    if (QString error = CheckSelected(badItem); !error.isEmpty()) {
        CurrentItem = badItem;
        return error;
    }

    doc.StoreUndo();
    // The document as it was, to go back to when the document refuses an object.
    MemoryStream before;
    // ExchangeDocument both saves and loads; the mode given to SerOpen decides which. Here it
    // writes the document into memory, and after a refusal it reads the same stream back.
    SerResetStreamSize();
    SerOpen(SerStreamWrite, QString(), QString(), &before);
    doc.ExchangeDocument();
    SerClose();
    // The loop below clears selections and sets marks before the outcome is known, so a failed
    // import needs the old list, the change count and the undo state to return to.
    const std::vector<ImportItem> itemsBefore = Items;
    const int changesBefore = doc.ChangeCount;
    const bool pendingBefore = doc.UndoPending;

    const int linesAtStart = doc.LineCount;
    const bool duplicateCheck = doc.DuplicateCheck;
    // Off while objects are added, since the import looks for existing objects and duplicates
    // itself. It is put back before the error branch, so both outcomes restore it.
    doc.DuplicateCheck = false;
    QString error;
    int last = -1;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        ImportItem &item = Items[i];
        if (!item.Selected) continue;
        item.Selected = false;
        item.Mark = u'I';
        last = int(i);
        // After an error the remaining items are still marked but not added; the rollback restores
        // their marks.
        if (error.isEmpty() && !IsComment(item.Content)) ImportItemContent(item.Content, error);
    }
    if (error.isEmpty()) {
        // Done without AutoSplit too, since the base can include lines of an earlier import by
        // this object.
        RemoveDuplicateImportLines(baseLines + 1);
        if (AutoSplit) AutoSplitImport(basePoints + 1, baseLines + 1, d, error);
    }
    doc.DuplicateCheck = duplicateCheck;

    if (!error.isEmpty()) {
        // The document is emptied before the snapshot is read into it.
        doc.Clear(0);
        SerOpen(SerStreamRead, QString(), QString(), &before);
        doc.ExchangeDocument();
        SerClose();
        // Set after the reload, so a refused import does not count as a change to the drawing.
        doc.ChangeCount = changesBefore;
        // Redo, turned off by the refused objects, comes back for the window too.
        if (doc.UndoPending != pendingBefore) {
            doc.UndoPending = pendingBefore;
            if (doc.OnUndoStateChanged) doc.OnUndoStateChanged();
        }
        Items = itemsBefore;
        counts = ImportCounts();
        doc.Redraw();
        return error;
    }

    // Splitting appends lines without selecting them, so everything from this import's first line
    // on is selected here.
    for (int i = linesAtStart + 1; i <= doc.LineCount; ++i) doc.SelectLine('Y', i);
    doc.CountPointUse();
    doc.UpdatePointMarks(true);
    doc.Redraw();
    // Moves on to the item after the last imported one, so imports can be repeated down the list;
    // -1 when that was the end.
    CurrentItem = last + 1 < int(Items.size()) ? last + 1 : -1;
    if (CurrentItem >= 0) Items[std::size_t(CurrentItem)].Selected = true;

    errorFound = false;
    // The counts date from adding the items: a line later cut in two still counts as one.
    QString summary = QStringLiteral("Import Ok.\n\nAdded:\nPoints: ") + QString::number(counts.PointsAdded) +
                      QStringLiteral("\nLines: ") + QString::number(counts.LinesAdded);
    if (counts.PointsIgnored != 0)
        summary += QStringLiteral("\nPoints ignored: ") + QString::number(counts.PointsIgnored);
    if (counts.LinesIgnored != 0)
        summary += QStringLiteral("\nLines ignored: ") + QString::number(counts.LinesIgnored);
    return summary;
}
