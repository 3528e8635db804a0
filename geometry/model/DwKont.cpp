#include "geometry/model/DwKont.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "foundation/CrcSum.h"
#include "foundation/KbdUtils.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "mesher/contour.h"
#include "mesher/errors.h"
#include "mesher/gparam.h"
#include "mesher/mesh.h"
#include "platform/Check.h"
#include "platform/GridBody.h"
#include "platform/HeldTemporaries.h"
#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;
constexpr double HalfPi = Pi / 2;

QString IdListText(const std::vector<std::int32_t> &ids) {
    QString text;
    for (std::int32_t id : ids) AddListItem(text, QString::number(id));
    return text;
}

std::int32_t AbsId(std::int32_t id) { return id < 0 ? -id : id; }

// An edge of a contour is an object's id, signed by its direction.
bool ValidEdgeId(std::int32_t id) { return id != 0 && id != std::numeric_limits<std::int32_t>::min(); }

bool BoxesOverlap(const BoundsType &a, const BoundsType &b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

double SignedArea(const OutlineType &p) {
    double sum = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const OutlinePoint &a = p[i], &b = p[(i + 1) % n];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return sum / 2;
}

double Perimeter(const OutlineType &p) {
    double sum = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i)
        sum += std::hypot(p[(i + 1) % n].X - p[i].X, p[(i + 1) % n].Y - p[i].Y);
    return sum;
}

// The area two counter-clockwise triangles share: the first clipped by the
// sides of the second (Sutherland-Hodgman).
double TriangleOverlap(const OutlinePoint (&a)[3], const OutlinePoint (&b)[3]) {
    OutlinePoint buffer[2][9];
    int count = 3;
    std::copy(a, a + 3, buffer[0]);
    int from = 0;
    for (int side = 0; side < 3 && count > 0; ++side) {
        const OutlinePoint &s = b[side], &e = b[(side + 1) % 3];
        const double dx = e.X - s.X, dy = e.Y - s.Y;
        auto inside = [&](const OutlinePoint &p) { return dx * (p.Y - s.Y) - dy * (p.X - s.X); };
        const OutlinePoint *in = buffer[from];
        OutlinePoint *out = buffer[1 - from];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const OutlinePoint &p = in[i], &q = in[(i + 1) % count];
            const double dp = inside(p), dq = inside(q);
            if (dp >= 0) out[kept++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                out[kept++] = {p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)};
            }
        }
        count = kept;
        from = 1 - from;
    }
    OutlineType clipped(buffer[from], buffer[from] + count);
    return count < 3 ? 0.0 : std::fabs(SignedArea(clipped));
}

// The fan of a polygon from its first vertex: triangles made counter-clockwise,
// each with the sign of its turn.
struct FanTriangle {
    OutlinePoint v[3];
    double sign;
    double minX, maxX, minY, maxY;
};
std::vector<FanTriangle> Fan(const OutlineType &p) {
    std::vector<FanTriangle> fan;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        FanTriangle t{{p[0], p[i], p[i + 1]}, 1, 0, 0, 0, 0};
        const double area = (t.v[1].X - t.v[0].X) * (t.v[2].Y - t.v[0].Y) -
                            (t.v[2].X - t.v[0].X) * (t.v[1].Y - t.v[0].Y);
        if (area == 0) continue;
        if (area < 0) {
            std::swap(t.v[1], t.v[2]);
            t.sign = -1;
        }
        t.minX = std::min({t.v[0].X, t.v[1].X, t.v[2].X});
        t.maxX = std::max({t.v[0].X, t.v[1].X, t.v[2].X});
        t.minY = std::min({t.v[0].Y, t.v[1].Y, t.v[2].Y});
        t.maxY = std::max({t.v[0].Y, t.v[1].Y, t.v[2].Y});
        fan.push_back(t);
    }
    return fan;
}

// The area two polygons share, each taken in its own orientation: the product
// of their winding numbers integrated over the plane, from the signed fans.
double SharedArea(const OutlineType &p, const OutlineType &q) {
    const std::vector<FanTriangle> fp = Fan(p), fq = Fan(q);
    double sum = 0;
    for (const FanTriangle &a : fp)
        for (const FanTriangle &b : fq)
            if (a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY)
                sum += a.sign * b.sign * TriangleOverlap(a.v, b.v);
    const double orientation = (SignedArea(p) < 0 ? -1 : 1) * (SignedArea(q) < 0 ? -1 : 1);
    return sum * orientation;
}

}  // namespace

DwgKontur::DwgKontur(GeomEditorServices *editor, ProjectHubServices *hub,
                     const platform::IniFile *settings)
    : DwgFlags(editor, hub, settings), Contours(MaxContours + 1), OrderTable(MaxContours + 1, 0) {
    HookObjectDeleted = [this](std::int32_t id) { ObjectDeleted(id); };
    HookObjectSplit = [this](std::int32_t oldId, std::int32_t id1, std::int32_t id2) {
        ObjectSplit(oldId, id1, id2);
    };
}

// ---------------------------------------------------------------------------
// Table

std::int32_t DwgKontur::NewContourId() { return ++LastContourId; }

void DwgKontur::InitContour(int n) {
    LUCIDRA_CHECK(n >= 1 && n <= MaxContours);
    if (n < 1 || n > MaxContours) return;
    Contours[n] = KonturRecType();
}

void DwgKontur::DeleteContour(int n) {
    LUCIDRA_CHECK(ValidContour(n));
    if (!ValidContour(n)) return;
    for (int i = 1; i <= ContourCount; ++i) {
        // The contours nested in the removed one lose their owner until the next
        // search works the nesting out again.
        if (Contours[i].Owner == n)
            Contours[i].Owner = 0;
        else if (Contours[i].Owner > n)
            --Contours[i].Owner;
    }
    std::move(Contours.begin() + n + 1, Contours.begin() + ContourCount + 1, Contours.begin() + n);
    Contours[ContourCount] = KonturRecType();
    --ContourCount;
    if (CurrentGridBlock == n)
        CurrentGridBlock = 0;
    else if (CurrentGridBlock > n)
        --CurrentGridBlock;
}

void DwgKontur::ClearContours() {
    for (int i = 1; i <= ContourCount; ++i) Contours[i] = KonturRecType();
    ContourCount = 0;
    CurrentGridBlock = 0;
}

int DwgKontur::BlockRelation(int b, int c) const {
    if (!ValidContour(b) || !ValidContour(c)) return 0;
    if (b == c) return 1;
    return Contours[c].Owner == b ? 2 : 0;
}

bool DwgKontur::MayContain(std::int32_t id, int n) const {
    if (!ValidContour(n)) return false;
    return (Contours[n].IdMask & (1u << (std::uint32_t(AbsId(id)) % 32))) != 0;
}

bool DwgKontur::ContourHoldsEdge(int n, std::int32_t id) const {
    if (!MayContain(id, n)) return false;
    const std::int32_t a = AbsId(id);
    for (const KonturObjectRecType &e : Contours[n].Objects)
        if (AbsId(e.EdgeId) == a) return true;
    return false;
}

int DwgKontur::WindingTest(const std::vector<std::int32_t> &ids, float x, float y) const {
    double s = 0;
    for (std::int32_t id : ids) {
        if (IsCircle(id)) {
            if (IsPointInsideCircle(id, x, y)) s = 2 * Pi;
            continue;
        }
        double angle = 0;
        bool on = false;
        EdgeWindingAngle(id, angle, on, x, y);
        if (on) return 0;
        s += id < 0 ? -angle : angle;
    }
    return std::fabs(s) > Pi ? 1 : -1;
}

std::vector<std::int32_t> DwgKontur::ContourIds(int n) const {
    std::vector<std::int32_t> ids;
    if (!ValidContour(n)) return ids;
    ids.reserve(Contours[n].Objects.size());
    for (const KonturObjectRecType &e : Contours[n].Objects) ids.push_back(e.EdgeId);
    return ids;
}

int DwgKontur::ContourContainsPoint(int n, float x, float y) const {
    if (!ValidContour(n)) return -1;
    return WindingTest(ContourIds(n), x, y);
}

bool DwgKontur::IsBlockAtLevel(int level, int n) const {
    return ValidContour(n) && Contours[n].Level == level && !Contours[n].NotABlock;
}

bool DwgKontur::ContourHasPoint(int n, int point) const {
    if (!ValidContour(n) || point == 0) return false;
    for (const KonturObjectRecType &e : Contours[n].Objects) {
        int a = 0, b = 0;
        GetOrientedEnds(e.EdgeId, a, b);
        if (a == point || b == point) return true;
    }
    return false;
}

void DwgKontur::UpdateIdMask(int n) {
    if (!ValidContour(n)) return;
    std::uint32_t mask = 0;
    for (const KonturObjectRecType &e : Contours[n].Objects)
        mask |= 1u << (std::uint32_t(AbsId(e.EdgeId)) % 32);
    Contours[n].IdMask = mask;
}

void DwgKontur::UpdateIdMasks() {
    for (int i = 1; i <= ContourCount; ++i) UpdateIdMask(i);
}

void DwgKontur::BuildOrderTable() {
    for (int i = 1; i <= ContourCount; ++i) OrderTable[i] = std::uint16_t(i);
    for (int i = 1; i <= ContourCount; ++i)
        for (int j = i + 1; j <= ContourCount; ++j)
            if (Contours[OrderTable[j]].Level < Contours[OrderTable[i]].Level)
                std::swap(OrderTable[i], OrderTable[j]);
}

BoundsType DwgKontur::EdgesBox(const std::vector<std::int32_t> &ids) const {
    ModelBox box;
    for (std::int32_t id : ids) {
        ModelBox edge;
        GetObjectBounds(id, edge);
        if (!edge.Started) continue;
        box.Extend(edge.minX, edge.minY);
        box.Extend(edge.maxX, edge.maxY);
    }
    BoundsType b;
    b.minX = box.minX;
    b.maxX = box.maxX;
    b.minY = box.minY;
    b.maxY = box.maxY;
    return b;
}

void DwgKontur::UpdateContourBounds() {
    for (int i = 1; i <= ContourCount; ++i) Contours[i].Bounds = EdgesBox(ContourIds(i));
}

int DwgKontur::FindContourById(std::int32_t id) const {
    if (id == 0) return 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Id == id) return i;
    return 0;
}

std::uint16_t DwgKontur::NextSelOrder() {
    if (SelectionCounter < 65535) ++SelectionCounter;
    return SelectionCounter;
}

// ---------------------------------------------------------------------------
// Notifications

void DwgKontur::ObjectDeleted(std::int32_t id) {
    const std::int32_t a = AbsId(id);
    if (a == 0) return;
    for (int i = 1; i <= ContourCount; ++i) {
        if (!MayContain(a, i)) continue;
        auto &list = Contours[i].Objects;
        const auto end = std::remove_if(list.begin(), list.end(), [a](const KonturObjectRecType &e) {
            return AbsId(e.EdgeId) == a;
        });
        if (end == list.end()) continue;
        list.erase(end, list.end());
        UpdateIdMask(i);
    }
    for (int i = 1; i <= ContourCount;) {
        if (Contours[i].Objects.empty())
            DeleteContour(i);
        else
            ++i;
    }
}

void DwgKontur::ObjectSplit(std::int32_t oldId, std::int32_t id1, std::int32_t id2) {
    const std::int32_t a = AbsId(oldId);
    if (a == 0) return;
    for (int n = 1; n <= ContourCount; ++n) {
        if (!MayContain(a, n)) continue;
        auto &list = Contours[n].Objects;
        int at = -1;
        for (int k = 0; k < int(list.size()); ++k)
            if (AbsId(list[k].EdgeId) == a) at = k;
        if (at < 0) continue;
        const int count = int(list.size());
        int p = 0, s = 0, dummy = 0;
        // End of the entry before and start of the entry after, cyclically.
        GetOrientedEnds(list[(at + count - 1) % count].EdgeId, dummy, p);
        GetOrientedEnds(list[(at + 1) % count].EdgeId, s, dummy);
        // A circle has no start: its two pieces close a loop in its direction.
        const int arc = FindArcById(a);
        const bool circle = arc && Arcs[arc].IsCircle();
        std::int32_t first = 0, second = 0;
        for (const auto &order : {std::pair{id1, id2}, std::pair{id2, id1}}) {
            for (int signs = 0; signs < 4; ++signs) {
                const std::int32_t f = (signs & 1) ? -order.first : order.first;
                const std::int32_t g = (signs & 2) ? -order.second : order.second;
                int f1 = 0, f2 = 0, g1 = 0, g2 = 0;
                GetOrientedEnds(f, f1, f2);
                GetOrientedEnds(g, g1, g2);
                const bool chained = circle ? f1 != 0 && f2 == g1 && g2 == f1 && (f > 0) == (list[at].EdgeId > 0)
                                            : f1 != 0 && f1 == p && f2 == g1 && g2 == s;
                if (chained) {
                    first = f;
                    second = g;
                }
            }
        }
        if (first == 0) continue;
        KonturObjectRecType e1, e2;
        e1.EdgeId = first;
        e2.EdgeId = second;
        list[at] = e1;
        list.insert(list.begin() + at + 1, e2);
        UpdateIdMask(n);
    }
}

// ---------------------------------------------------------------------------
// Document-wide members

void DwgKontur::Clear(int level) {
    DwgFlags::Clear(level);
    if (level >= 1) {
        LastContourId = 0;
        ClearContours();
        GridOptions.clear();
        MaterialPattern = false;
        HatchSelected = false;
        ColourGridsByMaterial = false;
        CopySource = CopyTarget = 0;
        DebugPoints.clear();
    }
    CurrentGridBlock = 0;
}

void DwgKontur::IsEmpty(bool &empty) const { DwgFlags::IsEmpty(empty); }

void DwgKontur::CollectUsedIds(std::int32_t low, std::int32_t high, std::uint32_t &mask) const {
    DwgFlags::CollectUsedIds(low, high, mask);
    for (int i = 1; i <= ContourCount && mask != 0x7FFFFFFFu; ++i) {
        for (const KonturObjectRecType &e : Contours[i].Objects) {
            const std::int32_t c = AbsId(e.EdgeId);
            if (c >= low && c < high) mask |= BitMask(std::uint16_t(c - low + 1));
        }
    }
}

void DwgKontur::Exchange() {
    DwgFlags::Exchange();
    if (!SerOk()) return;
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool stream = mode == SerStreamRead || mode == SerStreamWrite;

    // The Grids page's defaults ride on the line of the key before them.
    SerString(GridOptions);
    if (!stream) SerKey(QStringLiteral("Number of contours"));
    std::uint16_t count = ContourCount;
    SerWord(count);
    if (reading) {
        if (count > MaxContours) {
            SerSetError(SerInvalidFormat);
            return;
        }
        ClearContours();
        ContourCount = count;
    }
    if (stream) {
        // A snapshot holds the whole records, so an undo brings back every tag,
        // key, setting and grid exactly as they were.
        SerInteger(LastContourId);
        for (int i = 1; i <= ContourCount && SerOk(); ++i) {
            KonturRecType &c = Contours[i];
            SerInteger(c.Id);
            SerInteger(c.Spare);
            SerWord(c.Frame);
            SerWord(c.OrderNo);
            SerString(c.Description);
            SerString(c.KeptDescription);
            SerWord(c.ParamKey);
            SerString(c.Name);
            SerInteger(c.Owner);
            SerWord(c.Level);
            SerBoolean(c.NotABlock);
            SerSingle(c.Area);
            SerBoolean(c.Selected);
            SerWord(c.SelOrder);
            SerInteger(c.OutlineSize);
            SerCardinal(c.Checksum);
            SerBoolean(c.StructuredAllowed);
            SerByte(c.GridKind);
            SerBoolean(c.Delaunay);
            SerString(c.Coefficient);
            SerBoolean(c.GridValid);
            for (std::int32_t &p : c.FacePoints) SerInteger(p);
            SerSingle(c.Bounds.minX);
            SerSingle(c.Bounds.minY);
            SerSingle(c.Bounds.maxX);
            SerSingle(c.Bounds.maxY);
            std::uint16_t n = std::uint16_t(c.Objects.size());
            SerWord(n);
            if (reading && SerOk()) c.Objects.assign(n, KonturObjectRecType());
            for (KonturObjectRecType &e : c.Objects) {
                SerInteger(e.EdgeId);
                if (reading && !ValidEdgeId(e.EdgeId)) SerSetError(SerInvalidFormat);
                SerByte(e.Side);
                ExchangeEdgeGrid(e.GridFwd);
                ExchangeEdgeGrid(e.GridBack);
            }
            SerCardinal(c.IdMask);
            ExchangeUnstrGrid(c.Grid);
            if (reading && (c.Owner < 0 || c.Owner > ContourCount)) c.Owner = 0;
        }
        if (reading && !SerOk()) ClearContours();
        return;
    }

    for (int i = 1; i <= ContourCount && SerOk(); ++i) {
        KonturRecType &c = Contours[i];
        if (reading) InitContour(i);
        SerKey(QStringLiteral("Contour#") + QString::number(i));
        SerInteger(c.Id);
        SerWord(c.Frame);
        SerInteger(c.Spare);
        SerInteger(c.Owner);
        SerWord(c.Level);
        ExchangeString(c.Description);
        // A tag given again with the same value is held once, so a page's edit changes the one tag.
        if (reading)
            c.Description = QString::fromStdU16String(
                platform::FoldedRecord(c.Description.toStdU16String()));
        if (Version == 10) {
            QString dropped;
            SerString(dropped);
        } else if (Version > 10) {
            SerWord(c.ParamKey);
        }
        SerWord(c.OrderNo);
        SerBoolean(c.NotABlock);
        ExchangeString(c.Name);
        SerBoolean(c.GridValid);
        static const char Kinds[] = "NSU";
        QChar kind = QLatin1Char(Kinds[std::min<int>(c.GridKind, 2)]);
        SerChar(kind);
        if (reading)
            for (int k = 0; k < 3; ++k)
                if (kind == QLatin1Char(Kinds[k])) c.GridKind = std::uint8_t(k);
        SerBoolean(c.Delaunay);
        ExchangeString(c.Coefficient);
        if (Version <= 8) {
            bool dropped = false;
            SerBoolean(dropped);
        }
        SerCardinal(c.Checksum);
        SerKey(QStringLiteral("Face points"));
        for (std::int32_t &p : c.FacePoints) SerInteger(p);
        SerKey(QStringLiteral("Number of contour objects"));
        std::uint16_t n = std::uint16_t(c.Objects.size());
        SerWord(n);
        if (reading && SerOk()) c.Objects.assign(n, KonturObjectRecType());
        SerKey(QStringLiteral("Objects"));
        for (KonturObjectRecType &e : c.Objects) {
            SerInteger(e.EdgeId);
            if (reading && !ValidEdgeId(e.EdgeId)) SerSetError(SerInvalidFormat);
            ExchangeEdgeGrid(e.GridFwd);
            ExchangeEdgeGrid(e.GridBack);
        }
        if (c.GridKind == 2) {
            SerKey(QStringLiteral("Grid"));
            ExchangeUnstrGrid(c.Grid);
        }
        if (reading && (c.Owner < 0 || c.Owner > ContourCount)) c.Owner = 0;
    }
    if (reading) {
        if (!SerOk()) {
            ClearContours();
            return;
        }
        LastContourId = 0;
        for (int i = 1; i <= ContourCount; ++i)
            LastContourId = std::max(LastContourId, Contours[i].Id);
        UpdateIdMasks();
        // Picking blocks needs their boxes before the next validation.
        UpdateContourBounds();
    }
}

void DwgKontur::ExportText(int frame) {
    DwgFlags::ExportText(frame);
    BuildOrderTable();
    int n = 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Frame == frame) ++n;
    OutputTextFile.WriteLine(QStringLiteral("* Number of Konturs"));
    OutputTextFile.WriteLine(QString::number(n));
    OutputTextFile.WriteLine(
        QStringLiteral("* Konturs (Id, IdParent, NObjects, ID_Object1,ID_Object2,...)"));
    for (int k = 1; k <= ContourCount; ++k) {
        const KonturRecType &c = Contours[OrderTable[k]];
        if (c.Frame != frame) continue;
        const std::int32_t owner = ValidContour(c.Owner) ? Contours[c.Owner].Id : 0;
        QString line = QString::number(c.Id) + QLatin1Char(' ') + QString::number(owner) +
                       QLatin1Char(' ') + QString::number(c.Objects.size()) + QLatin1Char(' ');
        for (const KonturObjectRecType &e : c.Objects) line += QString::number(e.EdgeId) + QLatin1Char(' ');
        OutputTextFile.WriteLine(line);
    }
}

// ---------------------------------------------------------------------------
// Contour search

void DwgKontur::FindContours() {
    const int f = CurrentFrame;
    // Contours whose edges moved to another frame are dropped.
    for (int i = 1; i <= ContourCount;) {
        bool moved = false;
        for (const KonturObjectRecType &e : Contours[i].Objects) {
            if (!ObjectExists(e.EdgeId)) continue;
            int frame = 0;
            ObjectFrame(e.EdgeId, frame);
            if (frame != Contours[i].Frame) moved = true;
        }
        if (moved)
            DeleteContour(i);
        else
            ++i;
    }

    cycles.clear();
    cyclesOverflowed = false;
    ClearContourTags();

    // Connected groups of edges.
    int groups = 0;
    for (int g = 1; g <= 65535; ++g) {
        ClearMarkAll(Of::WorkMark);
        bool found = false;
        TagContourGroup(true, std::uint16_t(g), found);
        if (!found) break;
        groups = g;
        while (found) {
            found = false;
            TagContourGroup(false, std::uint16_t(g), found);
        }
    }
    FindCycles(groups);

    // Circles and closed splines are cycles of one edge, each a group of its own.
    int c = groups;
    for (int i = 1; i <= ArcCount; ++i) {
        ArcRecType &a = Arcs[i];
        if (!a.IsCircle() || a.Frame != f) continue;
        a.ContourTag = std::uint16_t(++c);
        IncludeMark(a.Flags, Of::InContour);
        if (int(cycles.size()) >= MaxContours) {
            cyclesOverflowed = true;
            continue;
        }
        float cx, cy, r;
        GetCircleGeometry(i, cx, cy, r);
        KonturMakingRecType k;
        k.IdList = {a.Id};
        k.Ids = QString::number(a.Id);
        k.Key = QString::number(a.Id) + QLatin1Char(',');
        k.Group = std::int16_t(c);
        k.Count = 1;
        k.Area = float(Pi * double(r) * r);
        cycles.push_back(k);
    }
    // A closed spline that meets other edges at its ends was walked with them:
    // the faces it bounds are those of its sides drawn as lines.
    const std::vector<int> groupSizes = EdgesPerGroup(groups);
    for (int i = 1; i <= SplineCount; ++i) {
        SplainRecType &s = Splines[i];
        if (s.Frame != f || !IsClosedSpline(i)) continue;
        if (s.ContourTag >= 1 && s.ContourTag <= groups && groupSizes[s.ContourTag] > 1) continue;
        s.ContourTag = std::uint16_t(++c);
        IncludeMark(s.Flags, Of::InContour);
        if (int(cycles.size()) >= MaxContours) {
            cyclesOverflowed = true;
            continue;
        }
        double term = 0;
        ObjectShoelaceTerm(s.Id, term);
        KonturMakingRecType k;
        k.IdList = {s.Id};
        k.Ids = QString::number(s.Id);
        k.Key = QString::number(s.Id) + QLatin1Char(',');
        k.Group = std::int16_t(c);
        k.Count = 1;
        k.Area = float(std::fabs(term));
        cycles.push_back(k);
    }

    for (KonturMakingRecType &k : cycles) k.Box = EdgesBox(k.IdList);
    FindOwners();
    RebuildContours();

    // The nesting goes into the table.
    for (int i = 1; i <= ContourCount; ++i) {
        KonturRecType &ct = Contours[i];
        if (ct.Frame != f) continue;
        for (const KonturMakingRecType &k : cycles) {
            if (k.ContourId != ct.Id) continue;
            ct.NotABlock = k.NotABlock;
            ct.Level = std::uint16_t(std::max<int>(k.Level, 0));
            ct.Owner = 0;
            if (k.OwnerNo >= 1 && k.OwnerNo <= int(cycles.size()))
                ct.Owner = FindContourById(cycles[std::size_t(k.OwnerNo - 1)].ContourId);
            break;
        }
    }
    NameBlocks();
    UpdateIdMasks();
    UpdateContourBounds();
    cycles.clear();
}

DwgKontur::LeavingDirection DwgKontur::LeaveDirection(std::int32_t signedId) const {
    // Angles with y taken upwards; a positive bend turns to the left of the way
    // the edge leaves.
    LeavingDirection d;
    if (const int n = FindLineById(signedId)) {
        const LineRecType &l = Lines[n];
        const PointRecType &from = Points[signedId > 0 ? l.P1 : l.P2], &to = Points[signedId > 0 ? l.P2 : l.P1];
        d.Angle = std::atan2(double(from.Y) - to.Y, double(to.X) - from.X);
        d.Reach = std::hypot(double(to.X) - from.X, double(to.Y) - from.Y);
        d.Valid = true;
    } else if (const int n = FindArcById(signedId)) {
        if (!ComputeArcGeometry(n)) return d;
        const ArcRecType &a = Arcs[n];
        const PointRecType &from = Points[signedId > 0 ? a.StartPoint : a.EndPoint];
        const double polar = std::atan2(double(a.CentreY) - from.Y, double(from.X) - a.CentreX);
        const double sweep = double(a.EndAngle) - a.StartAngle;
        const bool ccw = (sweep > 0) == (signedId > 0);
        d.Angle = polar + (ccw ? HalfPi : -HalfPi);
        d.Bend = (ccw ? 1.0 : -1.0) / std::max(double(a.Radius), 1e-30);
        const PointRecType &to = Points[signedId > 0 ? a.EndPoint : a.StartPoint];
        d.Reach = std::hypot(double(to.X) - from.X, double(to.Y) - from.Y);
        d.Valid = true;
    } else if (const int n = FindSplineById(signedId)) {
        const SplainRecType &s = Splines[n];
        const int count = s.NPoints();
        if (count < 2) return d;
        const SplineCubic c = SegmentCubic(n, signedId > 0 ? 1 : count - 1);
        // Its first piece: a polyline turns at its next node.
        const PointRecType &p0 = Points[s.Points[std::size_t(signedId > 0 ? 0 : count - 1)].PointNo];
        const PointRecType &p1 = Points[s.Points[std::size_t(signedId > 0 ? 1 : count - 2)].PointNo];
        d.Reach = std::hypot(double(p1.X) - p0.X, double(p1.Y) - p0.Y);
        const double t = signedId > 0 ? 0 : 1, sign = signedId > 0 ? 1 : -1;
        double dx, dy;
        c.Slope(t, dx, dy);
        dx *= sign;
        dy *= sign;
        if (std::hypot(dx, dy) == 0) {
            // A repeated point at its end: the way to its other end.
            int a = 0, b = 0;
            GetOrientedEnds(signedId, a, b);
            if (a < 1 || b < 1 || a > PointCount || b > PointCount) return d;
            dx = double(Points[b].X) - Points[a].X;
            dy = double(Points[b].Y) - Points[a].Y;
            if (std::hypot(dx, dy) == 0) return d;
            d.Angle = std::remainder(std::atan2(-dy, dx), TwoPi);
            d.Valid = true;
            return d;
        }
        d.Angle = std::atan2(-dy, dx);
        if (!s.IsPolyline) {
            // The second derivative does not change sign when the way is reversed.
            const double ddx = 6 * c.Ax * t + 2 * c.Bx, ddy = 6 * c.Ay * t + 2 * c.By;
            // y grows downwards in the model: the bend's sign flips.
            d.Bend = -(dx * ddy - dy * ddx) / std::pow(std::hypot(dx, dy), 3);
        }
        d.Valid = true;
    }
    if (d.Valid) d.Angle = std::remainder(d.Angle, TwoPi);
    return d;
}

namespace {

// Counter-clockwise order of edges leaving one point, starting just after the
// edge the walk came by. Each edge is placed by where it crosses a small circle
// round the point, twice the drawing's zero across: the touch finder takes
// everything nearer than that as the point itself and names any crossing
// beyond it, so the faces between the edges are those they bound there. One
// number per edge makes the order a total one, the same at every scale; edges
// that cross the circle at one place leave along one tangent and one bend,
// which Check refuses before the walk (FindUnorderedCorners).
struct TurnKey {
    double Turn = 0;  // 0..2 pi from the edge the walk came by
    double Bend = 0;
};

double ProbeAngle(const DwgKontur::LeavingDirection &d, double zero) {
    const double reach = std::min(2 * zero, d.Reach);
    return d.Angle + std::asin(std::clamp(d.Bend * reach / 2, -1.0, 1.0));
}

TurnKey TurnFrom(const DwgKontur::LeavingDirection &came, const DwgKontur::LeavingDirection &e, double zero) {
    double turn = std::remainder(ProbeAngle(e, zero) - ProbeAngle(came, zero), TwoPi);
    if (turn < 0) turn += TwoPi;
    if (turn == 0) turn = e.Bend > came.Bend ? 0 : TwoPi;
    return {turn, e.Bend};
}

// a before b counter-clockwise; an edge on the very way the walk came by comes
// first when it bends more to the left than that way, last when less.
bool TurnsBefore(const TurnKey &a, const TurnKey &b) {
    if (a.Turn != b.Turn) return a.Turn < b.Turn;
    return a.Bend < b.Bend;
}

}  // namespace

bool DwgKontur::NextWalkEdge(int tag, int point, std::int32_t previous, int turn, float,
                             std::int32_t &edge, int &next, float &arrival) {
    // Every edge of the group leaving the point but the way back, each with the
    // way it leaves; turn +1 takes the first counter-clockwise from the edge the
    // walk came by, -1 the first clockwise.
    const LeavingDirection came = LeaveDirection(-previous);
    const double zero = GeomZero;
    bool found = false;
    TurnKey best;
    for (int n = 1;; ++n) {
        ContourStepState state;
        bool any = false;
        std::int32_t e = 0;
        int q = 0;
        float a = 0;
        NextContourEdge(std::uint16_t(tag), point, previous, QString(), 0, 0, state, n, any, e, q, a);
        if (!any) break;
        if (e == -previous) continue;
        const LeavingDirection d = LeaveDirection(e);
        if (!d.Valid || !came.Valid) continue;
        const TurnKey key = TurnFrom(came, d, zero);
        const bool take = !found || (turn > 0 ? TurnsBefore(key, best) : TurnsBefore(best, key));
        if (!take) continue;
        found = true;
        best = key;
        edge = e;
        next = q;
        arrival = a;
    }
    return found;
}

std::vector<int> DwgKontur::EdgesPerGroup(int groups) const {
    std::vector<int> sizes(std::size_t(std::max(groups, 0)) + 1, 0);
    auto count = [&](std::uint16_t tag) {
        if (tag >= 1 && tag <= groups) ++sizes[tag];
    };
    for (int i = 1; i <= LineCount; ++i) count(Lines[i].ContourTag);
    for (int i = 1; i <= ArcCount; ++i)
        if (!Arcs[i].IsCircle()) count(Arcs[i].ContourTag);
    for (int i = 1; i <= SplineCount; ++i)
        if (FrameState(Splines[i].Frame) != 2) count(Splines[i].ContourTag);
    return sizes;
}

void DwgKontur::FindCycles(int groups) {
    const int nPoints = PointCount;
    if (groups <= 0 || nPoints <= 0) return;
    // A group of one edge closes no face but a closed spline's, which is a
    // cycle of its own (FindContours).
    const std::vector<int> groupSizes = EdgesPerGroup(groups);
    // The end points of each group's edges, in point order: other points leave
    // no edge of the group.
    std::vector<std::vector<int>> ends(std::size_t(groups) + 1);
    auto add = [&](std::uint16_t tag, int a, int b) {
        if (tag < 1 || tag > groups) return;
        for (int p : {a, b})
            if (p >= 1 && p <= nPoints) ends[tag].push_back(p);
    };
    for (int i = 1; i <= LineCount; ++i) add(Lines[i].ContourTag, Lines[i].P1, Lines[i].P2);
    for (int i = 1; i <= ArcCount; ++i)
        if (!Arcs[i].IsCircle()) add(Arcs[i].ContourTag, Arcs[i].StartPoint, Arcs[i].EndPoint);
    for (int i = 1; i <= SplineCount; ++i) {
        int first = 0, last = 0;
        GetSplineEnds(i, first, last);
        add(Splines[i].ContourTag, first, last);
    }
    std::size_t total = 0;
    for (auto &list : ends) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        total += list.size();
    }
    std::size_t k = 0;
    int shown = -1;
    std::vector<std::int32_t> path;
    for (int g = 1; g <= groups; ++g) {
        for (int p : ends[std::size_t(g)]) {
            ++k;
            const int percent = int(std::nearbyint(double(k) * 50 / double(total)));
            if (percent != shown) {
                shown = percent;
                Editor().CmSetWaitPanelProgress(percent);
            }
            if (groupSizes[std::size_t(g)] < 2) continue;
            for (int n = 1;; ++n) {
                ContourStepState state;
                bool found = false;
                std::int32_t e = 0;
                int q = 0;
                float a = 0;
                NextContourEdge(std::uint16_t(g), p, 0, QString(), 0, 0, state, n, found, e, q, a);
                if (!found) break;
                for (int turn : {1, -1}) {
                    // The walk traces the face on one side of e until it comes back
                    // to p heading into e again; a face that touches itself at a
                    // point (two blocks meeting at a corner) is followed through.
                    path.assign(1, e);
                    int at = q;
                    float angle = a;
                    std::int32_t previous = e;
                    for (;;) {
                        std::int32_t nextEdge = 0;
                        int r = 0;
                        float arrival = 0;
                        if (!NextWalkEdge(g, at, previous, turn, angle, nextEdge, r, arrival)) break;
                        if (at == p && nextEdge == e) {
                            AddCycle(g, path);
                            break;
                        }
                        bool repeated = false;
                        for (std::int32_t id : path)
                            if (AbsId(id) == AbsId(nextEdge)) repeated = true;
                        if (repeated) break;
                        path.push_back(nextEdge);
                        previous = nextEdge;
                        at = r;
                        angle = arrival;
                    }
                }
            }
        }
    }
}

void DwgKontur::AddCycle(int group, const std::vector<std::int32_t> &idsIn) {
    std::vector<std::int32_t> sorted;
    sorted.reserve(idsIn.size());
    for (std::int32_t id : idsIn) sorted.push_back(AbsId(id));
    std::sort(sorted.begin(), sorted.end());
    QString key;
    for (std::int32_t id : sorted) key += QString::number(id) + QLatin1Char(',');
    for (const KonturMakingRecType &k : cycles)
        if (k.Key == key) return;
    double sum = 0;
    for (std::int32_t id : idsIn) {
        double term = 0;
        ObjectShoelaceTerm(id, term);
        sum += id > 0 ? term : -term;
        SetFlagOfId(Of::InContour, id);
    }
    if (int(cycles.size()) >= MaxContours) {
        cyclesOverflowed = true;
        return;
    }
    std::vector<std::int32_t> ids = idsIn;
    if (sum < 0) {
        std::reverse(ids.begin(), ids.end());
        for (std::int32_t &id : ids) id = -id;
    }
    KonturMakingRecType k;
    k.IdList = ids;
    k.Ids = IdListText(ids);
    k.Key = key;
    k.Group = std::int16_t(group);
    k.Count = std::int16_t(ids.size());
    k.Area = float(std::fabs(sum));
    cycles.push_back(k);
}

int DwgKontur::CycleContainsPoint(int k, float x, float y) const {
    const KonturMakingRecType &c = cycles[std::size_t(k - 1)];
    if (x < c.Box.minX - cycleMarginX || x > c.Box.maxX + cycleMarginX ||
        y < c.Box.minY - cycleMarginY || y > c.Box.maxY + cycleMarginY)
        return -1;
    return WindingTest(c.IdList, x, y);
}

void DwgKontur::FindOwners() {
    const int n = int(cycles.size());
    if (n == 0) return;
    float minW = -1, minH = -1;
    for (const KonturMakingRecType &c : cycles) {
        const float w = c.Box.maxX - c.Box.minX, h = c.Box.maxY - c.Box.minY;
        if (minW < 0 || w < minW) minW = w;
        if (minH < 0 || h < minH) minH = h;
    }
    cycleMarginX = 0.01f * minW;
    cycleMarginY = 0.01f * minH;
    for (KonturMakingRecType &c : cycles) {
        c.Level = 0;
        c.OwnerNo = 0;
    }
    // Largest first; of equal areas the earlier stays first.
    std::stable_sort(cycles.begin(), cycles.end(),
                     [](const KonturMakingRecType &a, const KonturMakingRecType &b) {
                         return a.Area > b.Area;
                     });
    for (KonturMakingRecType &c : cycles) c.OwnerNo = -1;
    int maxLevel = 0;
    for (int i = 1; i <= n; ++i) {
        KonturMakingRecType &ci = cycles[std::size_t(i - 1)];
        if (ci.OwnerNo != -1) continue;
        std::vector<ModelPoint> probes;
        for (std::int32_t id : ci.IdList) {
            if (IsCircle(id)) {
                ModelPoint pts[4];
                GetCircleExtremePoints(id, pts);
                probes.insert(probes.end(), pts, pts + 4);
            } else {
                int a = 0, b = 0;
                GetOrientedEnds(id, a, b);
                if (b >= 1 && b <= PointCount) probes.push_back({Points[b].X, Points[b].Y});
            }
        }
        int state = 0;
        for (int level = maxLevel; level >= 1 && state != 2; --level) {
            for (int k = 1; k < i && state != 2; ++k) {
                const KonturMakingRecType &ck = cycles[std::size_t(k - 1)];
                if (ck.Level != level) continue;
                if (!(ck.Box.minX - cycleMarginX <= ci.Box.minX &&
                      ck.Box.maxX + cycleMarginX >= ci.Box.maxX &&
                      ck.Box.minY - cycleMarginY <= ci.Box.minY &&
                      ck.Box.maxY + cycleMarginY >= ci.Box.maxY))
                    continue;
                bool noneOutside = true, allOnEdge = true;
                for (const ModelPoint &pt : probes) {
                    const int r = CycleContainsPoint(k, pt.X, pt.Y);
                    if (r == -1) noneOutside = false;
                    if (r != 0) allOnEdge = false;
                }
                bool accept = state == 0 ? noneOutside : allOnEdge;
                if (accept && allOnEdge) {
                    for (std::int32_t id : ci.IdList) {
                        bool shared = false;
                        for (std::int32_t other : ck.IdList)
                            if (AbsId(other) == AbsId(id)) shared = true;
                        if (shared) continue;
                        float mx = 0, my = 0;
                        GetObjectMidpoint(id, mx, my);
                        if (CycleContainsPoint(k, mx, my) == -1) accept = false;
                    }
                }
                if (accept) {
                    ci.OwnerNo = k;
                    ci.Level = std::int16_t(level + 1);
                    ci.NotABlock = false;
                    state = allOnEdge ? 1 : 2;
                }
            }
        }
        if (state == 0) {
            ci.OwnerNo = 0;
            ci.Level = 1;
        }
        // The largest cycle of a group is its outline: when the other cycles of the
        // group share every one of its edge ends, they divide it and it is no block.
        ClearMarkAll(Of::WorkMark);
        for (int j = 1; j <= n; ++j) {
            const KonturMakingRecType &cj = cycles[std::size_t(j - 1)];
            if (j == i || cj.Group != ci.Group) continue;
            for (std::int32_t id : cj.IdList) {
                if (IsCircle(id)) continue;
                int a = 0, b = 0;
                GetOrientedEnds(id, a, b);
                const std::uint16_t ends[2] = {std::uint16_t(a), std::uint16_t(b)};
                if (a && b) MarkPoints(Of::WorkMark, ends);
            }
        }
        bool outline = true;
        for (std::int32_t id : ci.IdList) {
            if (IsCircle(id)) {
                outline = false;
                break;
            }
            int a = 0, b = 0;
            GetOrientedEnds(id, a, b);
            for (int p : {a, b})
                if (p < 1 || p > PointCount || !HasMark(Points[p].Flags, Of::WorkMark)) outline = false;
        }
        ci.NotABlock = outline;
        for (int j = 1; j <= n; ++j) {
            KonturMakingRecType &cj = cycles[std::size_t(j - 1)];
            if (j == i || cj.Group != ci.Group) continue;
            if (outline) {
                cj.OwnerNo = i;
                cj.Level = std::int16_t(ci.Level + 1);
            } else {
                cj.OwnerNo = ci.OwnerNo;
                cj.Level = ci.Level;
            }
            cj.NotABlock = false;
        }
        for (const KonturMakingRecType &c : cycles) maxLevel = std::max<int>(maxLevel, c.Level);
    }
    ClearMarkAll(Of::WorkMark);
}

void DwgKontur::CompareWithContour(int k, int i, bool &subset, double &overlap) const {
    const KonturMakingRecType &c = cycles[std::size_t(k - 1)];
    std::vector<std::int32_t> a, b;
    for (std::int32_t id : c.IdList)
        if (ObjectExists(id)) a.push_back(AbsId(id));
    for (const KonturObjectRecType &e : Contours[i].Objects)
        if (ObjectExists(e.EdgeId)) b.push_back(AbsId(e.EdgeId));
    const std::set<std::int32_t> inB(b.begin(), b.end()), inA(a.begin(), a.end());
    subset = true;
    double total = 0, notCommon = 0;
    for (std::int32_t id : a) {
        double length = 0;
        GetObjectLength(id, length);
        total += length;
        if (!inB.count(id)) {
            subset = false;
            notCommon += length;
        }
    }
    for (std::int32_t id : b) {
        double length = 0;
        GetObjectLength(id, length);
        total += length;
        if (!inA.count(id)) notCommon += length;
    }
    overlap = total <= 1e-10 ? -1.0 : (total - notCommon) / total;
}

OutlineType DwgKontur::EdgesOutline(const std::vector<std::int32_t> &ids) const {
    OutlineType outline;
    for (std::int32_t id : ids) {
        const std::size_t from = outline.size();
        if (const int n = FindLineById(id)) {
            for (int p : {Lines[n].P1, Lines[n].P2})
                if (ValidPoint(p)) outline.push_back({Points[p].X, Points[p].Y});
        } else if (const int n = FindArcById(id); n && ComputeArcGeometry(n)) {
            const ArcRecType &a = Arcs[n];
            const double sweep = a.IsCircle() ? 2 * Pi : double(a.EndAngle) - a.StartAngle;
            // Both blocks of a shared arc see the same chords, so a touch stays a touch.
            const int m = std::clamp(int(std::ceil(std::fabs(sweep) / (Pi / 18))), 4, 36);
            for (int k = 0; k <= m; ++k) {
                float x = 0, y = 0;
                if (!a.IsCircle() && k == 0 && ValidPoint(a.StartPoint)) {
                    x = Points[a.StartPoint].X;
                    y = Points[a.StartPoint].Y;
                } else if (!a.IsCircle() && k == m && ValidPoint(a.EndPoint)) {
                    x = Points[a.EndPoint].X;
                    y = Points[a.EndPoint].Y;
                } else if (a.IsCircle() && k == m) {
                    break;
                } else {
                    ArcPointAtAngle(n, double(a.StartAngle) + sweep * k / m, x, y);
                }
                outline.push_back({x, y});
            }
        } else if (const int n = FindSplineById(id)) {
            UpdateSplineGeometry(n);
            BeginSplineWalk(n);
            float x = 0, y = 0;
            while (NextSplinePoint(x, y)) outline.push_back({x, y});
        }
        if (id < 0) std::reverse(outline.begin() + std::ptrdiff_t(from), outline.end());
    }
    return outline;
}

bool DwgKontur::OutlinesOverlap(const OutlineType &cycle, const OutlineType &old) const {
    const double zero = std::max(double(GeomZero), 0.0);
    // An old outline that lost so many edges that it bounds nothing does not
    // show where its block lay: the shared edges alone decide.
    const double oldArea = std::fabs(SignedArea(old));
    if (!(oldArea > zero * Perimeter(old)) || !(oldArea > 0)) return true;
    // A region thinner than GeomZero along the shorter outline is a touch.
    const double touch = zero * std::min(Perimeter(cycle), Perimeter(old));
    const double shared = SharedArea(cycle, old);
    return shared > touch && shared > 1e-9 * oldArea;
}

void DwgKontur::SetContourObjects(int n, const std::vector<std::int32_t> &ids) {
    if (!ValidContour(n)) return;
    const std::vector<KonturObjectRecType> old = Contours[n].Objects;
    std::vector<KonturObjectRecType> list;
    list.reserve(ids.size());
    for (std::int32_t id : ids) {
        KonturObjectRecType e;
        for (const KonturObjectRecType &o : old) {
            if (AbsId(o.EdgeId) != AbsId(id)) continue;
            e = o;
            break;
        }
        e.EdgeId = id;
        list.push_back(e);
    }
    Contours[n].Objects = std::move(list);
    UpdateIdMask(n);
}

void DwgKontur::RebuildContours() {
    const int f = CurrentFrame;
    const int n = int(cycles.size());
    for (int i = 1; i <= ContourCount; ++i) Contours[i].MatchNo = 0;
    for (KonturMakingRecType &c : cycles) {
        c.MatchState = 0;
        c.CarriedDescription.clear();
        c.CarriedKey = 0;
        c.ContourId = 0;
    }
    // Tags pass from an old contour to a new cycle only where their regions
    // overlap: a block drawn against another from outside is new. Outlines are
    // made once, when first asked for, before any contour changes.
    std::vector<OutlineType> cycleOutlines(std::size_t(n) + 1), contourOutlines(std::size_t(ContourCount) + 1);
    std::vector<bool> cycleMade(std::size_t(n) + 1, false), contourMade(std::size_t(ContourCount) + 1, false);
    auto overlaps = [&](int k, int i) {
        if (!cycleMade[std::size_t(k)]) {
            cycleOutlines[std::size_t(k)] = EdgesOutline(cycles[std::size_t(k - 1)].IdList);
            cycleMade[std::size_t(k)] = true;
        }
        if (!contourMade[std::size_t(i)]) {
            std::vector<std::int32_t> ids;
            for (const KonturObjectRecType &e : Contours[i].Objects)
                if (ObjectExists(e.EdgeId)) ids.push_back(e.EdgeId);
            contourOutlines[std::size_t(i)] = EdgesOutline(ids);
            contourMade[std::size_t(i)] = true;
        }
        return OutlinesOverlap(cycleOutlines[std::size_t(k)], contourOutlines[std::size_t(i)]);
    };
    // The old contour whose tags each cycle carries.
    std::vector<int> source(std::size_t(n) + 1, 0);
    auto take = [&](int k, int i) {
        KonturMakingRecType &c = cycles[std::size_t(k - 1)];
        KonturRecType &ct = Contours[i];
        if (ct.MatchNo != 0) {
            c.MatchState = 2;
        } else {
            ct.MatchNo = std::int16_t(k);
            c.ContourId = ct.Id;
            c.MatchState = 1;
        }
        c.CarriedDescription = ct.Description;
        c.CarriedKey = ct.ParamKey;
        source[std::size_t(k)] = i;
    };
    for (int pass = 1; pass <= 2; ++pass) {
        for (int k = 1; k <= n; ++k) {
            if (cycles[std::size_t(k - 1)].MatchState != 0) continue;
            int chosen = 0;
            double best = 0;
            for (int i = 1; i <= ContourCount; ++i) {
                const KonturRecType &ct = Contours[i];
                if (ct.Frame != f || ct.NotABlock != cycles[std::size_t(k - 1)].NotABlock) continue;
                bool subset = false;
                double overlap = -1;
                CompareWithContour(k, i, subset, overlap);
                if (pass == 1 && subset && overlaps(k, i)) chosen = i;
                if (pass == 2 && overlap > 0 && overlap > best && overlaps(k, i)) {
                    best = overlap;
                    chosen = i;
                }
            }
            if (chosen) take(k, chosen);
        }
    }
    // Unmatched blocks take the tags of a matched neighbour.
    auto sharedLength = [&](const KonturMakingRecType &a, const KonturMakingRecType &b) {
        double length = -1;
        for (std::int32_t x : a.IdList)
            for (std::int32_t y : b.IdList)
                if (AbsId(x) == AbsId(y)) {
                    double l = 0;
                    GetObjectLength(x, l);
                    length = length < 0 ? l : length + l;
                }
        return length;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int l = 1; l <= n; ++l) {
            KonturMakingRecType &cl = cycles[std::size_t(l - 1)];
            if (cl.MatchState != 0 || cl.NotABlock) continue;
            int bestOutside = 0, bestInside = 0;
            double lengthOutside = 0, lengthInside = 0;
            for (int m = 1; m <= n; ++m) {
                const KonturMakingRecType &cm = cycles[std::size_t(m - 1)];
                if (m == l || cm.MatchState == 0 || cm.NotABlock) continue;
                const double shared = sharedLength(cl, cm);
                if (shared <= 0 || !source[std::size_t(m)] || !overlaps(l, source[std::size_t(m)])) continue;
                bool inside = true;
                for (int i = 1; i <= ContourCount; ++i) {
                    const KonturRecType &ct = Contours[i];
                    if (ct.Frame != f || ct.Id != cm.ContourId || cm.ContourId == 0) continue;
                    for (std::int32_t id : cl.IdList) {
                        int a = 0, b = 0;
                        GetOrientedEnds(id, a, b);
                        if (!a || !b) continue;
                        const PointRecType &pa = Points[a], &pb = Points[b];
                        const BoundsType &bx = ct.Bounds;
                        if ((pa.X < bx.minX && pb.X < bx.minX) || (pa.X > bx.maxX && pb.X > bx.maxX) ||
                            (pa.Y < bx.minY && pb.Y < bx.minY) || (pa.Y > bx.maxY && pb.Y > bx.maxY))
                            inside = false;
                    }
                }
                if (inside && shared > lengthInside) {
                    lengthInside = shared;
                    bestInside = m;
                } else if (!inside && shared > lengthOutside) {
                    lengthOutside = shared;
                    bestOutside = m;
                }
            }
            const int candidate = bestOutside ? bestOutside : bestInside;
            if (!candidate) continue;
            const KonturMakingRecType &cm = cycles[std::size_t(candidate - 1)];
            bool sharesWithSameTags = false;
            for (int i = 1; i <= ContourCount && !sharesWithSameTags; ++i) {
                const KonturRecType &ct = Contours[i];
                if (ct.Frame != f || ct.Description != cm.CarriedDescription) continue;
                for (std::int32_t id : cl.IdList)
                    if (ContourHoldsEdge(i, id)) sharesWithSameTags = true;
            }
            if (!sharesWithSameTags) continue;
            cl.MatchState = 2;
            cl.CarriedDescription = cm.CarriedDescription;
            cl.CarriedKey = cm.CarriedKey;
            source[std::size_t(l)] = source[std::size_t(candidate)];
            changed = true;
        }
    }
    for (int i = 1; i <= ContourCount; ++i) {
        KonturRecType &ct = Contours[i];
        if (ct.MatchNo <= 0) continue;
        const KonturMakingRecType &c = cycles[std::size_t(ct.MatchNo - 1)];
        SetContourObjects(i, c.IdList);
        ct.Area = c.Area;
        ct.Description = c.CarriedDescription;
        ct.ParamKey = c.CarriedKey;
    }
    for (int i = 1; i <= ContourCount;) {
        if (Contours[i].Frame == f && Contours[i].MatchNo == 0)
            DeleteContour(i);
        else
            ++i;
    }
    for (KonturMakingRecType &c : cycles) {
        if (c.MatchState == 1) continue;
        // A full table takes no more contours; the search stops in order.
        if (ContourCount >= MaxContours) {
            c.ContourId = 0;
            continue;
        }
        c.ContourId = NewContourId();
        const int i = ++ContourCount;
        InitContour(i);
        KonturRecType &ct = Contours[i];
        ct.Area = c.Area;
        ct.Description = c.CarriedDescription;
        ct.ParamKey = c.CarriedKey;
        ct.MatchNo = -1;
        ct.Id = c.ContourId;
        ct.Frame = std::uint16_t(f);
        SetContourObjects(i, c.IdList);
    }
}

void DwgKontur::NameBlocks() {
    const int f = CurrentFrame;
    int maxLevel = 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Frame == f) maxLevel = std::max<int>(maxLevel, Contours[i].Level);
    int u = 0, o = 0;
    auto nameUsed = [this](const QString &name) {
        const QString key = RemoveSpaces(name).toLower();
        for (int i = 1; i <= ContourCount; ++i)
            if (RemoveSpaces(Contours[i].Name).toLower() == key) return true;
        return false;
    };
    for (int level = 1; level <= maxLevel; ++level) {
        for (int i = 1; i <= ContourCount; ++i) {
            KonturRecType &c = Contours[i];
            if (c.Frame != f || c.Level != level) continue;
            if (!c.NotABlock && c.Name.isEmpty()) {
                QString name;
                do {
                    ++u;
                    name = QStringLiteral("Block ") + QString::number(u);
                } while (nameUsed(name));
                c.Name = name;
            }
            c.OrderNo = std::uint16_t(++o);
        }
    }
}

// ---------------------------------------------------------------------------
// Validation

void DwgKontur::ValidateGeometry(bool makeGrids, QString &message, QString &gridMessage,
                                 int &faultyFrame) {
    message.clear();
    gridMessage.clear();
    faultyFrame = 0;
    if (!GeometryChanged) return;
    const std::uint8_t savedFrame = CurrentFrame;
    // Each frame is searched alone: objects of other frames shown dimmed would
    // join its groups and lose their own contour marks.
    const bool savedShowOther = ShowOtherFrames;
    ShowOtherFrames = false;
    ClearErrorFlags();
    CrossingCure.clear();
    findings.clear();
    for (int i = 1; i <= ArcCount; ++i) ComputeArcGeometry(i);
    DeleteDegenerateArcs();

    // Every frame that holds edges is checked against its own contours.
    std::set<int> frames;
    for (int i = 1; i <= LineCount; ++i) frames.insert(Lines[i].Frame);
    for (int i = 1; i <= ArcCount; ++i) frames.insert(Arcs[i].Frame);
    for (int i = 1; i <= SplineCount; ++i) frames.insert(Splines[i].Frame);
    for (int f : frames) {
        if (!message.isEmpty()) break;
        // The edges' shapes, sampled, for the touch checks of this frame.
        LinesCrossType list;
        int count = 0;
        SampledSegments(list, count, f);
        // Points stored in steps of more than a quarter of the zero: touches at the
        // zero's depth would be guesses.
        if (FindFarObjects(count, list))
            message = QStringLiteral("Objects too far from the origin for the drawing's zero found.");
        // Objects no larger than twice the drawing's zero would get arbitrary verdicts.
        if (message.isEmpty() && FindSmallObjects(count, list))
            message = QStringLiteral("Objects smaller than the drawing's zero found.");
        if (message.isEmpty() && FindOverlaps(f)) {
            message = QStringLiteral("Overlapping lines found.");
            // Their cure: the coinciding edges, or else how the lines touch.
            const std::size_t before = findings.size();
            FindTouchFindings(count, list, true);
            if (findings.size() == before) FindTouchFindings(count, list, false);
        }
        if (message.isEmpty() && MarkOverlappingCircles(f))
            message = QStringLiteral("Overlapping circles found.");
        if (message.isEmpty() && AxisSym) {
            CurrentFrame = std::uint8_t(f);
            bool any = false;
            MarkLeftOfAxis(any);
            if (any) message = QStringLiteral("Objects crossing symmetry axis found.");
        }
        if (message.isEmpty()) {
            const int result = CheckCrossings(count, list);
            if (result == 1) message = QStringLiteral("Crossing objects found.");
            if (result == 2) message = QStringLiteral("Self-crossing objects found.");
            if (result == 3) message = QStringLiteral("Crossing and self-crossing objects found.");
        }
        // Edges leaving a point along one tangent and one bend cannot be ordered by
        // the walk: the faces between them would be a guess.
        if (message.isEmpty() && FindUnorderedCorners(f)) message = QStringLiteral("Crossing objects found.");
        if (message.isEmpty()) {
            CurrentFrame = std::uint8_t(f);
            FindContours();
            message = CheckSharedEdges();
            // A corner the mesh generator would take for crossing contours.
            if (message.isEmpty() && FindUnmeshableCorners(f))
                message = QStringLiteral("Objects meeting at too sharp an angle found.");
        }
        if (!message.isEmpty()) faultyFrame = f;
    }
    CurrentFrame = savedFrame;
    if (message.isEmpty()) {
        int count = 0, frame = 0;
        MarkOutOfContours(count, frame);
        if (count > 0) {
            message = QStringLiteral("Objects out of contours found.");
            if (faultyFrame == 0) faultyFrame = frame;
            if (FindLooseEnds()) message = QStringLiteral("Crossing objects found.");
        }
    }
    BuildOrderTable();
    UpdateIdMasks();
    if (message.isEmpty() && makeGrids) {
        GeometryChanged = false;
        MarkAutoCoinsideEdges();
        GenerateGrids(1, gridMessage);
    }
    for (int i = 1; i <= ContourCount; ++i) Contours[i].OutlineSize = 0;
    CrossingCure = findings.empty() ? QString() : findings.front().Cure;
    ErrorsShown = !message.isEmpty();
    IdsReleased = true;
    CurrentFrame = savedFrame;
    ShowOtherFrames = savedShowOther;
}

namespace {

// The touch test of the validation compares the edges' true shapes by distance: straight
// pieces (a line, a segment of a polyline or of a spline's sampling) and circular arcs
// (an arc or a circle whole, not its sampling), so a drawing gets the same verdict at any
// angle, direction and size.
struct Vec {
    double X = 0, Y = 0;
};

double Between(Vec a, Vec b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

struct TouchPiece {
    int Chain = 0;  // the edge it belongs to (index into the chains)
    int Index = 0;  // its position along that edge
    Vec A, B;       // start and end; a circle's are one point
    bool Arc = false, Circle = false;
    Vec O;  // arcs: centre, radius, start angle and signed sweep (radians, y up)
    double R = 0, Start = 0, Sweep = 0;
    double Length = 0;
    BoundsType Box;  // grown by the tolerance
};

double SegmentDistance(Vec p, Vec a, Vec b) {
    const double abx = b.X - a.X, aby = b.Y - a.Y, length2 = abx * abx + aby * aby;
    const double t = length2 > 0 ? std::clamp(((p.X - a.X) * abx + (p.Y - a.Y) * aby) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.X - (a.X + t * abx), p.Y - (a.Y + t * aby));
}

Vec ArcPoint(const TouchPiece &k, double angle) {
    return {k.O.X + k.R * std::cos(angle), k.O.Y - k.R * std::sin(angle)};
}

bool WithinSweep(const TouchPiece &k, Vec p) {
    if (k.Circle) return true;
    double t = (std::atan2(-(p.Y - k.O.Y), p.X - k.O.X) - k.Start) * (k.Sweep < 0 ? -1 : 1);
    t = std::fmod(t, 2 * Pi);
    if (t < 0) t += 2 * Pi;
    return t <= std::fabs(k.Sweep);
}

double PieceDistance(const TouchPiece &k, Vec p) {
    if (!k.Arc) return SegmentDistance(p, k.A, k.B);
    if (WithinSweep(k, p)) return std::fabs(Between(p, k.O) - k.R);
    return std::min(Between(p, k.A), Between(p, k.B));
}

// How deep two pieces cut into each other where they come near at a tangent:
// a straight piece and an arc, or two arcs, from the outside or the inside; 0
// when they do not cut.
double CutDepth(const TouchPiece &p, const TouchPiece &q) {
    if (!p.Arc && !q.Arc) return 0;
    if (p.Arc != q.Arc) {
        const TouchPiece &s = p.Arc ? q : p, &k = p.Arc ? p : q;
        const double length = Between(s.A, s.B);
        if (length == 0) return 0;
        const double off = std::fabs((s.B.X - s.A.X) * (k.O.Y - s.A.Y) - (s.B.Y - s.A.Y) * (k.O.X - s.A.X)) / length;
        return std::max(0.0, k.R - off);
    }
    const double d = Between(p.O, q.O);
    return std::max(0.0, std::min(p.R + q.R - d, d - std::fabs(p.R - q.R)));
}

// What float storage of the pieces' points (and of an arc's centre) may move
// them by: a few units of the last place of their largest coordinate.
double StoredRounding(const TouchPiece &p, const TouchPiece &q) {
    double m = 0;
    for (const TouchPiece *k : {&p, &q}) {
        m = std::max({m, std::fabs(k->A.X), std::fabs(k->A.Y), std::fabs(k->B.X), std::fabs(k->B.Y)});
        if (k->Arc) m = std::max({m, std::fabs(k->O.X) + k->R, std::fabs(k->O.Y) + k->R});
    }
    return 4 * double(std::numeric_limits<float>::epsilon()) * m;
}

// Where two pieces may come within the tolerance of each other: their ends, the middle
// of a straight piece between shared ends, a proper crossing of two straight pieces, the
// points of a circle nearest the other piece, and the intersections with a circle. An
// intersection at a point the pieces share is taken as that point, and the other one as
// its mirror image, which float rounding cannot move.
// tangent: the two come near each other in one stretch at most (they graze, not cut).
void TouchCandidates(const TouchPiece &p, const TouchPiece &q, double zero, const std::vector<Vec> &shared,
                     std::vector<Vec> &points, bool &tangent) {
    points.clear();
    tangent = false;
    auto isShared = [&](Vec v) {
        for (const Vec &s : shared)
            if (Between(v, s) < 2 * zero) return true;
        return false;
    };
    for (const TouchPiece *k : {&p, &q})
        if (!k->Circle) {
            points.push_back(k->A);
            points.push_back(k->B);
            // A straight piece whose both ends are shared lies on the other one when its
            // middle does.
            if (!k->Arc && isShared(k->A) && isShared(k->B))
                points.push_back({(k->A.X + k->B.X) / 2, (k->A.Y + k->B.Y) / 2});
        }
    auto sharedOn = [&](auto &&onBoth) -> const Vec * {
        for (const Vec &s : shared)
            if (onBoth(s)) return &s;
        return nullptr;
    };
    if (!p.Arc && !q.Arc) {
        auto cross = [](Vec a, Vec b, Vec c) { return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X); };
        const double d1 = cross(q.A, q.B, p.A), d2 = cross(q.A, q.B, p.B);
        const double d3 = cross(p.A, p.B, q.A), d4 = cross(p.A, p.B, q.B);
        if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) {
            const double t = d1 / (d1 - d2);
            points.push_back({p.A.X + t * (p.B.X - p.A.X), p.A.Y + t * (p.B.Y - p.A.Y)});
        }
        return;
    }
    if (p.Arc != q.Arc) {
        const TouchPiece &s = p.Arc ? q : p, &k = p.Arc ? p : q;
        const double length = Between(s.A, s.B);
        if (length == 0) return;
        const Vec u{(s.B.X - s.A.X) / length, (s.B.Y - s.A.Y) / length};
        const double along = (k.O.X - s.A.X) * u.X + (k.O.Y - s.A.Y) * u.Y;
        const Vec foot{s.A.X + along * u.X, s.A.Y + along * u.Y};
        const double d = Between(k.O, foot);
        tangent = d >= k.R - zero;
        const double clamped = std::clamp(along, 0.0, length);
        points.push_back({s.A.X + clamped * u.X, s.A.Y + clamped * u.Y});
        if (d >= k.R) return;
        const Vec *at = sharedOn([&](Vec v) {
            return SegmentDistance(v, s.A, s.B) < zero && std::fabs(Between(v, k.O) - k.R) < zero;
        });
        if (at) {
            points.push_back({2 * foot.X - at->X, 2 * foot.Y - at->Y});
            return;
        }
        const double h = std::sqrt(k.R * k.R - d * d);
        for (double sign : {-1.0, 1.0}) points.push_back({foot.X + sign * h * u.X, foot.Y + sign * h * u.Y});
        return;
    }
    const double d = Between(p.O, q.O);
    if (d < zero && std::fabs(p.R - q.R) < zero) {
        // Arcs of one circle lie on each other wherever their sweeps share more than an end.
        for (const TouchPiece *k : {&p, &q})
            if (!k->Circle) points.push_back(ArcPoint(*k, k->Start + k->Sweep / 2));
        if (p.Circle || q.Circle) points.push_back(ArcPoint(p.Circle ? q : p, (p.Circle ? q : p).Start));
        return;
    }
    tangent = d >= p.R + q.R - zero || d <= std::fabs(p.R - q.R) + zero;
    if (d == 0) return;
    const Vec u{(q.O.X - p.O.X) / d, (q.O.Y - p.O.Y) / d};
    const std::size_t onCentreLine = points.size();
    for (double sign : {-1.0, 1.0}) {
        points.push_back({p.O.X + sign * p.R * u.X, p.O.Y + sign * p.R * u.Y});
        points.push_back({q.O.X + sign * q.R * u.X, q.O.Y + sign * q.R * u.Y});
    }
    if (d >= p.R + q.R || d <= std::fabs(p.R - q.R)) return;
    // Circles tangent within the zero touch at one point on the line of their
    // centres, though rounding of the stored centres, or ends beside the touch
    // drawn as one point, may make them cut a hair: the crossings that hair makes
    // beside the touch are that touch. A cut deeper than a tenth of the zero is
    // drawn so (an arc dipping under another), and its points are where the two meet.
    if (tangent && CutDepth(p, q) <= std::max(StoredRounding(p, q), zero / 10))
        for (std::size_t i = onCentreLine; i < points.size(); ++i)
            if (PieceDistance(p, points[i]) < zero && PieceDistance(q, points[i]) < zero) return;
    // The two intersections are mirror images across the line of the centres.
    auto mirror = [&](Vec v) {
        const double t = (v.X - p.O.X) * u.X + (v.Y - p.O.Y) * u.Y;
        return Vec{2 * (p.O.X + t * u.X) - v.X, 2 * (p.O.Y + t * u.Y) - v.Y};
    };
    const Vec *at = sharedOn([&](Vec v) {
        return std::fabs(Between(v, p.O) - p.R) < zero && std::fabs(Between(v, q.O) - q.R) < zero;
    });
    if (at) {
        points.push_back(mirror(*at));
        return;
    }
    const double a = (d * d + p.R * p.R - q.R * q.R) / (2 * d), h = std::sqrt(std::max(0.0, p.R * p.R - a * a));
    for (double sign : {-1.0, 1.0})
        points.push_back({p.O.X + a * u.X - sign * h * u.Y, p.O.Y + a * u.Y + sign * h * u.X});
}

}  // namespace

namespace {

// A run of vertices with one id is a chain, one edge: a line, an arc or circle, a
// spline or polyline.
struct TouchChain {
    std::int32_t Id = 0;
    int First = 0;  // its first piece
    int Count = 0;  // its pieces
    bool Circle = false;
    bool Curve = false;  // a smooth spline's sampling, not a shape of its own
    Vec E0, E1;
    std::vector<double> Along;  // length along the chain to the start of each piece
    double Length() const { return Along.empty() ? 0 : Along.back(); }
};

// One fault between two chains (A and B; the same chain when it touches itself), as
// the touch finder sees it: its kind, the order its cure is told in (edges lying on
// each other first, as the root of the touches between them; then a circle, an end
// on another's middle, two middles, an edge touching itself),
// the point where it is mended and, for edges lying on each other, where the stretch
// they share ends and which chain (if any) lies wholly on the other.
struct Touch {
    FindingKind Kind = FindingKind::Crossing;
    int Rank = 0;
    int A = 0, B = 0;
    Vec At;
    std::vector<Vec> Stretch;
    int Whole = -1;
};

// The rank of a meeting beside an end the two chains share, not at it; its
// stretch is that end, which is to go onto the touch.
constexpr int BesideCommonEnd = 4;

Vec Middle(const TouchPiece &k) {
    if (k.Arc) return ArcPoint(k, k.Start + k.Sweep / 2);
    return {(k.A.X + k.B.X) / 2, (k.A.Y + k.B.Y) / 2};
}

// A piece lies within the zero of another all along: its ends and its middle do.
bool LiesAlong(const TouchPiece &k, const TouchPiece &o, double zero) {
    return PieceDistance(o, k.A) < zero && PieceDistance(o, k.B) < zero && PieceDistance(o, Middle(k)) < zero;
}

// Of two edges lying on each other, the one to delete: an edge of one piece (a
// line or an arc, not a polyline or spline, which holds more), the later drawn.
void Prefer(const std::vector<TouchChain> &chains, int &whole, int candidate) {
    const TouchChain &c = chains[std::size_t(candidate)];
    if (c.Count != 1 || c.Circle) return;
    auto rank = [](const TouchChain &e) { return std::make_pair(e.Id > 0, AbsId(e.Id)); };
    if (whole < 0 || rank(c) > rank(chains[std::size_t(whole)])) whole = candidate;
}

// Two pieces lie on each other along more than a touch: straight pieces on one line
// whose spans overlap, or arcs of one circle whose sweeps do. The ends of the stretch
// they share are the ends of either lying on the other.
bool Coinciding(const TouchPiece &p, const TouchPiece &q, double zero, std::vector<Vec> &stretch) {
    stretch.clear();
    if (p.Circle || q.Circle) return false;
    if (p.Arc != q.Arc) return false;
    if (p.Arc) {
        if (Between(p.O, q.O) >= zero || std::fabs(p.R - q.R) >= zero) return false;
    } else {
        auto offLine = [](const TouchPiece &k, Vec v) {
            const double length = Between(k.A, k.B);
            if (length == 0) return Between(k.A, v);
            return std::fabs((k.B.X - k.A.X) * (v.Y - k.A.Y) - (k.B.Y - k.A.Y) * (v.X - k.A.X)) / length;
        };
        if (offLine(p, q.A) >= zero || offLine(p, q.B) >= zero || offLine(q, p.A) >= zero || offLine(q, p.B) >= zero)
            return false;
    }
    for (const TouchPiece *k : {&p, &q}) {
        const TouchPiece &o = k == &p ? q : p;
        for (const Vec &v : {k->A, k->B}) {
            if (PieceDistance(o, v) >= zero) continue;
            bool known = false;
            for (const Vec &s : stretch) known |= Between(s, v) < 2 * zero;
            if (!known) stretch.push_back(v);
        }
    }
    if (stretch.size() < 2 || Between(stretch[0], stretch[1]) < 2 * zero) return false;
    // The shared stretch must reach beyond a touch: a point between its ends lies on
    // both (for arcs, one of the two points of the circle between them, or a middle).
    const Vec m{(stretch[0].X + stretch[1].X) / 2, (stretch[0].Y + stretch[1].Y) / 2};
    std::vector<Vec> between{m};
    if (p.Arc) {
        between = {Middle(p), Middle(q)};
        const double r = Between(m, p.O);
        if (r > 0) {
            const Vec u{(m.X - p.O.X) / r, (m.Y - p.O.Y) / r};
            for (double sign : {-1.0, 1.0}) between.push_back({p.O.X + sign * p.R * u.X, p.O.Y + sign * p.R * u.Y});
        }
    }
    for (const Vec &v : between) {
        bool atEnd = false;
        for (const Vec &s : stretch) atEnd |= Between(v, s) < 2 * zero;
        if (!atEnd && PieceDistance(p, v) < zero && PieceDistance(q, v) < zero) return true;
    }
    return false;
}

// The chains and pieces of a crossing list: lines, sampled splines and polylines
// as straight pieces, arcs and circles whole.
void BuildTouchChains(const DwgKontur &d, int count, const LinesCrossType &list, std::vector<TouchChain> &chains,
                      std::vector<TouchPiece> &pieces) {
    const double zero = d.GeomZero;
    auto vertex = [&](int i) { return Vec{list[std::size_t(i)].second.X, list[std::size_t(i)].second.Y}; };
    auto grow = [](BoundsType &box, double by) {
        box.minX = float(box.minX - by);
        box.minY = float(box.minY - by);
        box.maxX = float(box.maxX + by);
        box.maxY = float(box.maxY + by);
    };
    for (int i = 0; i < count;) {
        int j = i;
        while (j + 1 < count && list[std::size_t(j + 1)].first == list[std::size_t(i)].first) ++j;
        TouchChain c;
        c.Id = list[std::size_t(i)].first;
        c.First = int(pieces.size());
        c.E0 = vertex(i);
        c.E1 = vertex(j);
        const int arc = c.Id > 0 && j > i ? d.FindArcById(c.Id) : 0;
        if (arc > 0 && d.ComputeArcGeometry(arc)) {
            const ArcRecType &a = d.Arcs[arc];
            TouchPiece k;
            k.Chain = int(chains.size());
            k.Arc = true;
            k.Circle = c.Circle = a.IsCircle();
            k.O = {a.CentreX, a.CentreY};
            k.R = a.Radius;
            k.Start = a.StartAngle;
            k.Sweep = double(a.EndAngle) - a.StartAngle;
            if (!a.IsCircle()) {
                // Its ends are its points: far from the origin the sampling's last vertex,
                // computed from the centre, may lie beyond GeomZero of the point it ends on.
                const Vec s{d.Points[a.StartPoint].X, d.Points[a.StartPoint].Y};
                const Vec e{d.Points[a.EndPoint].X, d.Points[a.EndPoint].Y};
                const bool forward = Between(c.E0, s) + Between(c.E1, e) <= Between(c.E0, e) + Between(c.E1, s);
                c.E0 = forward ? s : e;
                c.E1 = forward ? e : s;
            }
            k.A = c.E0;
            k.B = c.E1;
            k.Length = std::fabs(k.Sweep) * k.R;
            // The arc bulges beyond the chords of its sampling by at most their sagitta.
            bool started = false;
            double chord = 0;
            for (int v = i; v <= j; ++v) {
                ExtendBounds(started, k.Box, list[std::size_t(v)].second.X, list[std::size_t(v)].second.Y);
                if (v > i) chord = std::max(chord, Between(vertex(v - 1), vertex(v)));
            }
            const double half = std::min(k.R, chord / 2);
            grow(k.Box, k.R - std::sqrt(k.R * k.R - half * half) + 2 * zero);
            pieces.push_back(k);
        } else {
            const int spline = d.FindSplineById(c.Id);
            c.Curve = spline > 0 && !d.Splines[spline].IsPolyline;
            for (int v = i + 1; v <= j; ++v) {
                TouchPiece s;
                s.Chain = int(chains.size());
                s.Index = v - i - 1;
                s.A = vertex(v - 1);
                s.B = vertex(v);
                s.Length = Between(s.A, s.B);
                bool started = false;
                ExtendBoundsBySegment(started, s.Box, float(s.A.X), float(s.A.Y), float(s.B.X), float(s.B.Y));
                grow(s.Box, 2 * zero);
                pieces.push_back(s);
            }
        }
        c.Count = int(pieces.size()) - c.First;
        double along = 0;
        for (std::size_t k = std::size_t(c.First); k < pieces.size(); ++k) {
            c.Along.push_back(along);
            along += pieces[k].Length;
        }
        c.Along.push_back(along);
        // A chain of one vertex has no piece: it is as small as a point.
        if (c.Count == 0) {
            TouchPiece s;
            s.Chain = int(chains.size());
            s.A = s.B = c.E0;
            bool started = false;
            ExtendBounds(started, s.Box, float(s.A.X), float(s.A.Y));
            grow(s.Box, 2 * zero);
            pieces.push_back(s);
            c.Count = 1;
        }
        chains.push_back(std::move(c));
        i = j + 1;
    }
}

bool RunsAlong(const std::vector<TouchPiece> &pieces, const TouchChain &e, double s0, double s1, const TouchChain &o,
               double zero);
double ChainPosition(const std::vector<TouchPiece> &pieces, const TouchChain &e, Vec c, double zero);

// The touch finder: every pair of pieces of different chains (and of one chain's
// pieces apart) is compared on the true shapes, by distance. Chains meet only end to
// end; any other point two chains share within the drawing's zero is a touch, edges
// that lie on each other coincide, and edges that meet tangent at a common end graze
// when one of them stays within the zero of the other all along. One touch per pair
// of chains, the easiest to cure.
// shallow: cuts no deeper than the rounding of stored points are crossings too
// (asked once the contour search found faces that such a cut breaks).
std::vector<Touch> FindTouches(const std::vector<TouchChain> &chains, const std::vector<TouchPiece> &pieces,
                               double zero, bool shallow = false) {
    std::vector<Touch> touches;
    // Edges lying on each other are the root of the other touches between them.
    auto first = [](const Touch &t) {
        const bool along = t.Kind == FindingKind::CoincidingEdges || t.Kind == FindingKind::Graze;
        return std::make_pair(!along, t.Rank);
    };
    auto keep = [&](Touch t) {
        for (Touch &k : touches)
            if ((k.A == t.A && k.B == t.B) || (k.A == t.B && k.B == t.A)) {
                if (first(t) < first(k)) k = std::move(t);
                return;
            }
        touches.push_back(std::move(t));
    };
    std::vector<int> order(pieces.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = int(k);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return pieces[std::size_t(a)].Box.minX < pieces[std::size_t(b)].Box.minX; });
    std::vector<Vec> shared, points, stretch;
    for (std::size_t u = 0; u < order.size(); ++u) {
        for (std::size_t v = u + 1; v < order.size(); ++v) {
            const TouchPiece &p = pieces[std::size_t(order[u])], &q = pieces[std::size_t(order[v])];
            if (q.Box.minX > p.Box.maxX) break;
            if (!BoxesOverlap(p.Box, q.Box)) continue;
            const TouchChain &a = chains[std::size_t(p.Chain)], &b = chains[std::size_t(q.Chain)];
            const bool same = p.Chain == q.Chain;
            shared.clear();
            if (same) {
                if (a.Id > 0) continue;
                const int low = std::min(p.Index, q.Index), high = std::max(p.Index, q.Index);
                // Neighbours meet at their common vertex; so do pieces a tiny stretch apart.
                if (high - low < 2 || a.Along[std::size_t(high)] - a.Along[std::size_t(low + 1)] < 2 * zero)
                    continue;
                if (Between(a.E0, a.E1) < zero) shared.push_back(a.E0);
            } else if (!a.Circle && !b.Circle) {
                for (const Vec &ea : {a.E0, a.E1})
                    for (const Vec &eb : {b.E0, b.E1})
                        if (Between(ea, eb) < zero) shared.push_back(ea);
            }
            if (!same && Coinciding(p, q, zero, stretch)) {
                Touch t{FindingKind::CoincidingEdges, -2, p.Chain, q.Chain, stretch[0], stretch, -1};
                for (const TouchPiece *k : {&p, &q}) {
                    const TouchPiece &o = k == &p ? q : p;
                    if (LiesAlong(*k, o, zero)) Prefer(chains, t.Whole, k->Chain);
                }
                if (t.Whole == q.Chain) std::swap(t.A, t.B);
                keep(std::move(t));
                continue;
            }
            bool tangent = false;
            TouchCandidates(p, q, zero, shared, points, tangent);
            // Two shapes that only graze each other where they share an end meet there,
            // as a ball meets the board it rests on: near that end they come within the
            // zero of each other by their bend alone. They graze when one of them stays
            // within the zero of the other all along, out to its far end.
            bool meet = false;
            if (tangent)
                for (const Vec &s : shared)
                    meet |= PieceDistance(p, s) < 2 * zero && PieceDistance(q, s) < 2 * zero;
            if (meet) {
                // A smooth spline's sampling is no edge of its own: it grazes when
                // the whole spline stays within the zero of the other out to its far
                // end. Far out, rounding leaves tiny pieces inside the stretch where
                // tangent edges meet by their bend alone, which lie along anything.
                auto liesAlong = [&](const TouchPiece &k, const TouchPiece &o) {
                    const TouchChain &kc = chains[std::size_t(k.Chain)];
                    if (!kc.Curve) return LiesAlong(k, o, zero);
                    return RunsAlong(pieces, kc, 0, kc.Length(), chains[std::size_t(o.Chain)], zero);
                };
                int along = -1, whole = -1;
                for (const TouchPiece *k : {&p, &q}) {
                    const TouchPiece &o = k == &p ? q : p;
                    if (!liesAlong(*k, o)) continue;
                    if (along < 0) along = k->Chain;
                    Prefer(chains, whole, k->Chain);
                }
                if (along >= 0) {
                    if (whole >= 0) along = whole;
                    const TouchPiece &k = along == p.Chain ? p : q, &o = along == p.Chain ? q : p;
                    keep({FindingKind::Graze, -1, k.Chain, o.Chain, Middle(k), {k.A, k.B}, whole});
                    continue;
                }
                // Neither stays along the other: one that dips across the other by
                // more than the rounding of its stored points crosses it again
                // beyond their common end, which is a crossing like any other.
                if (!shallow && CutDepth(p, q) <= StoredRounding(p, q)) continue;
            }
            int rank = 7;
            bool endOfA = false;  // at the best touch, an end of a lies on b (not the other way)
            Vec at;
            // Shapes that cut across each other within the zero meet where they
            // cross, whatever their kinds and ends: the point where they come
            // nearest is no meeting, and a split there leaves them crossing again.
            // A true touch lies on both itself, and comes first.
            bool atCrossing = false;
            auto crosses = [&](const Vec &c) {
                return PieceDistance(p, c) + PieceDistance(q, c) <= StoredRounding(p, q);
            };
            // Asked after a failed walk: a meeting beside their common end, nearer
            // than a split may cut, yet not within the zero of it, breaks the faces
            // there too.
            const Vec *besideEnd = nullptr;
            Vec besideAt;
            for (const Vec &c : points) {
                if (PieceDistance(p, c) >= zero || PieceDistance(q, c) >= zero) continue;
                bool atShared = false;
                for (const Vec &s : shared) {
                    if (Between(c, s) >= 2 * zero) continue;
                    atShared = true;
                    if (shallow && !besideEnd && Between(c, s) >= zero) besideEnd = &s, besideAt = c;
                }
                if (atShared) continue;
                // Edges that leave a common end along each other and stay within
                // the zero of each other up to a meeting meet at that end alone, as
                // the tool's snap to an end has it: a split spline's halves, kept
                // within the zero of its curve, dip a hair across the floor it rests
                // on, a line's or an arc's alike. An arc against a line or an arc
                // keeps its cut's depth: both are exact, and the mesh sees the cut.
                if (!same && ((!p.Arc && !q.Arc) || a.Curve || b.Curve)) {
                    for (const Vec &s : shared)
                        for (const auto &[e, o] : {std::pair{&a, &b}, std::pair{&b, &a}})
                            atShared = atShared || RunsAlong(pieces, *e, ChainPosition(pieces, *e, s, zero),
                                                             ChainPosition(pieces, *e, c, zero), *o, zero);
                    if (atShared) continue;
                }
                if (same) {
                    rank = 6;
                    at = c;
                    break;
                }
                auto endAt = [&](const TouchChain &e) {
                    return !e.Circle && (Between(c, e.E0) < 2 * zero || Between(c, e.E1) < 2 * zero);
                };
                const bool endA = endAt(a), endB = endAt(b);
                int r = 3;
                if (a.Circle || b.Circle)
                    r = (a.Circle && b.Circle) || (a.Circle ? endB : endA) ? 0 : 1;
                else if (endA != endB)
                    r = 2;
                const bool crossing = crosses(c);
                if (r < rank || (r == rank && crossing && !atCrossing)) {
                    rank = r;
                    endOfA = endA;
                    at = c;
                    atCrossing = crossing;
                }
            }
            if (rank == 7 && besideEnd && !same) {
                keep({FindingKind::Crossing, BesideCommonEnd, p.Chain, q.Chain, besideAt, {*besideEnd}, -1});
                continue;
            }
            if (rank == 7) continue;
            if (same) {
                keep({FindingKind::SelfCrossing, rank, p.Chain, p.Chain, at, {}, -1});
                continue;
            }
            // A is the circle, or the edge another one ends on, else the lower id.
            bool swap = AbsId(b.Id) < AbsId(a.Id);
            if (rank <= 1 && a.Circle != b.Circle) swap = b.Circle;
            if (rank == 2) swap = endOfA;
            const FindingKind kind = rank <= 1 ? FindingKind::CircleTouched
                                     : rank == 2 ? FindingKind::EndOnMiddle
                                                 : FindingKind::Crossing;
            keep({kind, rank, swap ? q.Chain : p.Chain, swap ? p.Chain : q.Chain, at, {}, -1});
        }
    }
    return touches;
}

// The point a fraction t along a piece, from A (0) to B (1).
Vec PieceAt(const TouchPiece &k, double t) {
    if (!k.Arc) return {k.A.X + t * (k.B.X - k.A.X), k.A.Y + t * (k.B.Y - k.A.Y)};
    // An arc's A is its start or its end point.
    const Vec start = ArcPoint(k, k.Start);
    const bool fromStart = Between(start, k.A) <= Between(start, k.B);
    return ArcPoint(k, k.Start + (fromStart ? t : 1 - t) * k.Sweep);
}

// How far along a piece (0 at A, 1 at B) the point of it nearest p lies.
double PieceFraction(const TouchPiece &k, Vec p) {
    if (!k.Arc) {
        const double abx = k.B.X - k.A.X, aby = k.B.Y - k.A.Y, length2 = abx * abx + aby * aby;
        return length2 > 0 ? std::clamp(((p.X - k.A.X) * abx + (p.Y - k.A.Y) * aby) / length2, 0.0, 1.0) : 0.0;
    }
    const double sweep = std::fabs(k.Sweep);
    if (sweep == 0) return 0;
    double t = std::fmod((std::atan2(-(p.Y - k.O.Y), p.X - k.O.X) - k.Start) * (k.Sweep < 0 ? -1 : 1), 2 * Pi);
    if (t < 0) t += 2 * Pi;
    // Beyond the sweep: the nearer end.
    t = t <= sweep ? t / sweep : (2 * Pi - t < t - sweep ? 0.0 : 1.0);
    const Vec start = ArcPoint(k, k.Start);
    return Between(start, k.A) <= Between(start, k.B) ? t : 1 - t;
}

double ChainDistance(const std::vector<TouchPiece> &pieces, const TouchChain &o, Vec p) {
    double best = std::numeric_limits<double>::infinity();
    for (int k = o.First; k < o.First + o.Count; ++k) best = std::min(best, PieceDistance(pieces[std::size_t(k)], p));
    return best;
}

// How far along chain e (from E0) its point nearest c lies; c lies within the zero of it.
double ChainPosition(const std::vector<TouchPiece> &pieces, const TouchChain &e, Vec c, double zero) {
    for (int n = 0; n < e.Count; ++n) {
        const TouchPiece &k = pieces[std::size_t(e.First + n)];
        if (PieceDistance(k, c) < zero) return e.Along[std::size_t(n)] + PieceFraction(k, c) * k.Length;
    }
    return 0;
}

Vec ChainPointAt(const std::vector<TouchPiece> &pieces, const TouchChain &e, double s) {
    int n = 0;
    while (n + 1 < e.Count && s > e.Along[std::size_t(n + 1)]) ++n;
    const TouchPiece &k = pieces[std::size_t(e.First + n)];
    return PieceAt(k, k.Length > 0 ? std::clamp((s - e.Along[std::size_t(n)]) / k.Length, 0.0, 1.0) : 0.0);
}

// Chain e runs within the zero of chain o all the way between the places s0 and
// s1 along it (as far as samples a zero apart, at most 256 of them, tell).
bool RunsAlong(const std::vector<TouchPiece> &pieces, const TouchChain &e, double s0, double s1, const TouchChain &o,
               double zero) {
    if (e.Count == 0) return false;
    const int steps = std::clamp(int(std::ceil(std::fabs(s1 - s0) / zero)), 1, 256);
    for (int i = 0; i <= steps; ++i)
        if (ChainDistance(pieces, o, ChainPointAt(pieces, e, s0 + (s1 - s0) * i / steps)) >= zero) return false;
    return true;
}

// A point within the zero of an end of chain e is that end; so is a point that e
// reaches from an end lying on chain o while running within the zero of o all the
// way (tangent objects run together for a stretch): a split there would cut off a
// sliver of e along o. Moves p to the end.
bool SnapToEnd(const std::vector<TouchPiece> &pieces, const TouchChain &e, const TouchChain &o, double zero, Vec &p) {
    if (e.Circle) return false;
    for (const bool fromStart : {true, false}) {
        const Vec end = fromStart ? e.E0 : e.E1;
        if (Between(p, end) < zero ||
            (ChainDistance(pieces, o, end) < zero &&
             RunsAlong(pieces, e, fromStart ? 0 : e.Length(), ChainPosition(pieces, e, p, zero), o, zero))) {
            p = end;
            return true;
        }
    }
    return false;
}

// Touches in the order Check tells their cures: by rank, then by the lower and
// the higher id of the two.
void SortAsChecked(std::vector<Touch> &touches, const std::vector<TouchChain> &chains) {
    auto ids = [&](const Touch &t) {
        const std::int32_t a = AbsId(chains[std::size_t(t.A)].Id), b = AbsId(chains[std::size_t(t.B)].Id);
        return std::make_tuple(t.Rank, std::min(a, b), std::max(a, b));
    };
    std::stable_sort(touches.begin(), touches.end(), [&](const Touch &x, const Touch &y) { return ids(x) < ids(y); });
}

// The chains Check's cure for the touch splits at it: where two meet away from the
// ends of one, or where one ends on the middle of the other (unless a piece of
// that arc would be too short to bend: then the cure joins the ends instead).
std::vector<int> CureSplits(const DwgKontur &d, const Touch &t, const std::vector<TouchChain> &chains, double zero) {
    if (t.A == t.B || t.Rank == BesideCommonEnd) return {};
    if (t.Kind == FindingKind::EndOnMiddle) {
        const TouchChain &a = chains[std::size_t(t.A)];
        const int arc = a.Circle ? 0 : d.FindArcById(AbsId(a.Id));
        if (arc != 0 && !d.ArcHalvesBend(arc, float(t.At.X), float(t.At.Y))) return {};
        return {t.A};
    }
    if (t.Kind != FindingKind::Crossing && t.Kind != FindingKind::CircleTouched) return {};
    std::vector<int> split;
    for (const int c : {t.A, t.B}) {
        const TouchChain &chain = chains[std::size_t(c)];
        if (chain.Circle || (Between(t.At, chain.E0) >= 2 * zero && Between(t.At, chain.E1) >= 2 * zero))
            split.push_back(c);
    }
    return split;
}

}  // namespace

void DwgKontur::SampledSegments(LinesCrossType &list, int &count, int frame) const {
    // Every spline's samples brought up to date, other frames' too, as Check has them.
    UpdateAllSplines();
    count = 0;
    CollectBoundarySegments(1, list, count, frame);
    list.resize(std::size_t(count));
    count = 0;
    CollectBoundarySegments(2, list, count, frame);
}

bool DwgKontur::FindTouchPoint(double reach, double blur, float &x, float &y, TouchPick *pick) const {
    LinesCrossType list;
    int count = 0;
    SampledSegments(list, count, CurrentFrame);
    count = std::min(count, int(list.size()));
    std::vector<TouchChain> chains;
    std::vector<TouchPiece> pieces;
    BuildTouchChains(*this, count, list, chains, pieces);
    const double zero = GeomZero;
    const Vec at{x, y};
    std::vector<const TouchPiece *> near;
    for (const TouchPiece &k : pieces)
        if (at.X >= k.Box.minX - reach && at.X <= k.Box.maxX + reach && at.Y >= k.Box.minY - reach &&
            at.Y <= k.Box.maxY + reach && PieceDistance(k, at) < reach + zero)
            near.push_back(&k);
    // The points the touch finder computes where two objects meet, as Check's
    // cures name them: the split lands on the touch itself, not anywhere within
    // the zero of it.
    struct Met {
        Vec At;
        int A, B;    // the chains
        double Gap;  // how far apart they are there
    };
    std::vector<Met> met;
    std::vector<Vec> points;
    // Where Check's cure splits a chain, the tool splits it too: a touch it names
    // is never taken for an end the chain runs along the other to.
    struct Named {
        Vec At;
        int Chain;
        int Order;  // of the cure among Check's
    };
    std::vector<Named> named;
    // Where Check's cures mend a touch otherwise (a join of ends beside it): no
    // place to split, nor one the click could mean instead.
    std::vector<Vec> told;
    // Where an end lies on an arc too short to split beside it: Check joins the ends.
    std::vector<Named> joins;
    int order = 0;
    for (const bool shallow : {false, true}) {
        std::vector<Touch> touches = FindTouches(chains, pieces, zero, shallow);
        SortAsChecked(touches, chains);
        for (const Touch &t : touches) {
            ++order;
            if (Between(t.At, at) >= reach + zero) continue;
            told.push_back(t.At);
            const std::vector<int> split = CureSplits(*this, t, chains, zero);
            if (split.empty() && t.Kind == FindingKind::EndOnMiddle) joins.push_back({t.At, -1, order});
            for (const int c : split) named.push_back({t.At, c, order});
        }
    }
    auto cureAt = [&](int chain, const Vec &c) -> const Named * {
        for (const Named &n : named)
            if (n.Chain == chain && Between(n.At, c) < 2 * zero) return &n;
        return nullptr;
    };
    auto cureSplits = [&](int chain, const Vec &c) { return cureAt(chain, c) != nullptr; };
    for (std::size_t u = 0; u < near.size(); ++u)
        for (std::size_t v = u + 1; v < near.size(); ++v) {
            const TouchPiece &p = *near[u], &q = *near[v];
            if (p.Chain == q.Chain) continue;
            bool tangent = false;
            TouchCandidates(p, q, zero, {}, points, tangent);
            const TouchChain &a = chains[std::size_t(p.Chain)], &b = chains[std::size_t(q.Chain)];
            // Of candidates within the zero of each other the first stands for them
            // all: the touch of a tangent pair comes before the crossings that the
            // rounding of its points makes beside it.
            std::vector<Vec> taken;
            for (const Vec &c : points) {
                if (PieceDistance(p, c) >= zero || PieceDistance(q, c) >= zero) continue;
                bool beside = false;
                for (const Vec &t : taken) beside |= Between(t, c) < 2 * zero;
                if (beside) continue;
                taken.push_back(c);
                // A place Check's cure splits is taken as Check computed it, not
                // as this pair's candidates round it within the zero.
                Vec place = c;
                const Named *cure = cureAt(p.Chain, c);
                if (!cure) cure = cureAt(q.Chain, c);
                if (cure) place = cure->At;
                // Where the objects already end there is nothing to split.
                const bool endOfA = !cureSplits(p.Chain, c) && SnapToEnd(pieces, a, b, zero, place);
                if (!cureSplits(q.Chain, c) && SnapToEnd(pieces, b, a, zero, place) && endOfA) continue;
                if (Between(place, at) < reach)
                    met.push_back({place, p.Chain, q.Chain,
                                   ChainDistance(pieces, a, place) + ChainDistance(pieces, b, place)});
            }
        }
    // Points of one pair on a stretch where the two run within the zero of each
    // other (tangent objects) are one touch: where they come nearest stands for
    // it. A point where they truly meet (crossings a graze makes) stands anyway;
    // one that meets only as nearly as stored points can (far from the origin,
    // where a tangent's own bend is that small) gives way to one clearly nearer.
    std::vector<Vec> found;
    for (std::size_t i = 0; i < met.size(); ++i) {
        const Met &m = met[i];
        const TouchChain &a = chains[std::size_t(m.A)], &b = chains[std::size_t(m.B)];
        const double magnitude = std::max({1.0, std::fabs(m.At.X), std::fabs(m.At.Y)});
        const double rounding = 4 * double(std::numeric_limits<float>::epsilon()) * magnitude;
        bool stands = true;
        if (m.Gap <= 1e-9 * magnitude) {
            found.push_back(m.At);
            continue;
        }
        for (std::size_t j = 0; j < met.size() && stands; ++j) {
            const Met &n = met[j];
            if (j == i || !((n.A == m.A && n.B == m.B) || (n.A == m.B && n.B == m.A))) continue;
            if (n.Gap > m.Gap || (n.Gap == m.Gap && j > i)) continue;
            if (m.Gap <= rounding && n.Gap > m.Gap / 4) continue;
            stands = !RunsAlong(pieces, a, ChainPosition(pieces, a, m.At, zero), ChainPosition(pieces, a, n.At, zero), b,
                                zero);
        }
        if (stands) found.push_back(m.At);
    }
    if (found.empty()) return false;
    auto nearer = [&](const Vec &u, const Vec &v) { return Between(u, at) < Between(v, at); };
    Vec best = *std::min_element(found.begin(), found.end(), nearer);
    // Points apart from it that the click cannot tell from it (several pairs
    // meeting at one point are one). Where each of them is a place Check's cures
    // split, none is a guess: they are taken in the order Check tells them.
    auto cureOrder = [&](const Vec &c) {
        int first = 0;
        for (const Named &n : named)
            if (Between(n.At, c) < 2 * zero && (first == 0 || n.Order < first)) first = n.Order;
        return first;
    };
    auto isTold = [&](const Vec &c) {
        return std::any_of(told.begin(), told.end(), [&](const Vec &t) { return Between(t, c) < 2 * zero; });
    };
    const double nearest = Between(best, at);
    bool guess = false, ordered = false;
    int bestOrder = cureOrder(best);
    for (const Vec &c : found) {
        if (Between(c, best) < 2 * zero || Between(c, at) - nearest >= blur) continue;
        const int o = cureOrder(c);
        guess |= (o == 0 && !isTold(c)) || (bestOrder == 0 && !isTold(best));
        if (o != 0 && (bestOrder == 0 || o < bestOrder)) bestOrder = o, best = c, ordered = true;
    }
    // A join Check tells before any split a hand could mean here: the click is its place.
    const bool joined = std::any_of(joins.begin(), joins.end(), [&](const Named &j) {
        return (Between(j.At, best) < 2 * zero || Between(j.At, at) - nearest < blur) &&
               (bestOrder == 0 || j.Order < bestOrder);
    });
    if (pick) *pick = {guess, bestOrder != 0, ordered && !guess, joined};
    x = float(best.X);
    y = float(best.Y);
    return true;
}

int DwgKontur::CheckCrossings(int count, const LinesCrossType &list) {
    CrossingCure.clear();
    const std::size_t before = findings.size();
    const int result = FindTouchFindings(count, list, false);
    if (findings.size() > before) CrossingCure = findings[before].Cure;
    return result;
}

double DwgKontur::StoredStep(double magnitude) {
    const float m = float(std::fabs(magnitude));
    return double(std::nextafter(m, std::numeric_limits<float>::infinity())) - double(m);
}

bool DwgKontur::FindFarObjects(int count, const LinesCrossType &list) {
    DrawingFinding f;
    std::vector<std::int32_t> far;
    if (!FarFinding(count, list, f, far)) return false;
    findings.push_back(std::move(f));
    for (const std::int32_t c : far) SetFlagOfId(Of::Faulty, c);
    return true;
}

bool DwgKontur::FarFinding(int count, const LinesCrossType &list, DrawingFinding &f,
                           std::vector<std::int32_t> &far) const {
    count = std::min(count, int(list.size()));
    std::vector<TouchChain> chains;
    std::vector<TouchPiece> pieces;
    BuildTouchChains(*this, count, list, chains, pieces);
    double farthest = 0;
    std::int32_t id = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
    bool started = false;
    for (const TouchChain &c : chains)
        for (int k = c.First; k < c.First + c.Count; ++k) {
            const TouchPiece &t = pieces[std::size_t(k)];
            for (const Vec &v : {t.A, t.B}) {
                if (!started) left = right = v.X, top = bottom = v.Y;
                started = true;
                left = std::min(left, v.X), right = std::max(right, v.X);
                top = std::min(top, v.Y), bottom = std::max(bottom, v.Y);
                const double m = std::max(std::fabs(v.X), std::fabs(v.Y));
                if (m > farthest) farthest = m, id = c.Id;
            }
        }
    far.clear();
    if (id == 0 || StoredStep(farthest) <= CoarsestStoredStep()) return false;
    // Objects stored finely enough where they lie stay there: the lamp on its
    // axis must not move with the far ones. The far ones alone are marked.
    std::int32_t nearId = 0;
    for (const TouchChain &c : chains) {
        bool coarse = false;
        for (int k = c.First; k < c.First + c.Count; ++k) {
            const TouchPiece &t = pieces[std::size_t(k)];
            for (const Vec &v : {t.A, t.B}) coarse |= StoredTooCoarsely(v.X, v.Y);
        }
        if (coarse)
            far.push_back(c.Id);
        else if (nearId == 0)
            nearId = c.Id;
    }
    f = DrawingFinding();
    f.Kind = FindingKind::FarFromOrigin;
    f.Ids = {AbsId(id)};
    for (const std::int32_t c : far) f.Together.push_back(AbsId(c));
    // Moved by whole units, every coordinate stays exact in float. A drawing
    // too large for its zero even round the origin has no such cure, nor one
    // whose other objects lie near the origin already.
    const double cx = std::nearbyint((left + right) / 2), cy = std::nearbyint((top + bottom) / 2);
    if (nearId != 0)
        f.Ids.push_back(AbsId(nearId));
    else if (StoredStep(std::max(right - left, bottom - top) / 2 + 1) <= CoarsestStoredStep())
        f.Steps.push_back({CureAction::Move, AbsId(id), cx, cy, 0, 0});
    f.Cure = CureText(f);
    return true;
}

void DwgKontur::SelectFarTexts() {
    for (int i = 1; i <= TextCount; ++i) {
        TextLabelRecType &t = Texts[i];
        if (t.Frame != CurrentFrame) continue;
        if (StoredTooCoarsely(double(t.X) - t.HalfWidth, double(t.Y) - t.HalfHeight) ||
            StoredTooCoarsely(double(t.X) + t.HalfWidth, double(t.Y) + t.HalfHeight))
            SelectText('Y', i);
        if (!t.Callout) continue;
        // As a rectangle round them takes them: each leader end by itself.
        t.TipSelected |= StoredTooCoarsely(t.TipX, t.TipY);
        t.KneeSelected |= StoredTooCoarsely(t.KneeX, t.KneeY);
    }
}

bool DwgKontur::TooFarToSplit(int element, QString &cure) {
    LinesCrossType list;
    int count = 0;
    SampledSegments(list, count, CurrentFrame);
    DrawingFinding f;
    std::vector<std::int32_t> far;
    if (!FarFinding(count, list, f, far)) return false;
    auto marked = [&](std::int32_t id) {
        id = AbsId(id);
        if (const int n = FindLineById(id)) return HasMark(Lines[n].Flags, element);
        if (const int n = FindArcById(id)) return HasMark(Arcs[n].Flags, element);
        if (const int n = FindSplineById(id)) return HasMark(Splines[n].Flags, element);
        return false;
    };
    if (std::none_of(far.begin(), far.end(), marked)) return false;
    // Marked as Check marks them, which the cure's words point to.
    for (const std::int32_t c : far) SetFlagOfId(Of::Faulty, c);
    ErrorsShown = true;
    cure = f.Cure;
    return true;
}

bool DwgKontur::FindSmallObjects(int count, const LinesCrossType &list) {
    count = std::min(count, int(list.size()));
    const double zero = GeomZero;
    std::vector<TouchChain> chains;
    std::vector<TouchPiece> pieces;
    BuildTouchChains(*this, count, list, chains, pieces);
    bool any = false;
    // Within twice the zero, where a feature touches or crosses another is a guess
    // at the zero's own depth: its cures would come back without end.
    const double size = 2 * zero;
    for (const TouchChain &c : chains) {
        const TouchPiece &first = pieces[std::size_t(c.First)];
        // An arc bent that tight is a feature of the zero's size too.
        const bool small = c.Circle || (first.Arc && c.Count == 1) ? first.R <= size || c.Length() <= size
                                                                   : c.Length() <= size;
        if (!small) continue;
        // Whether to draw it larger or to delete it is the user's call: no step.
        DrawingFinding f;
        f.Kind = FindingKind::BelowTolerance;
        f.Ids = {AbsId(c.Id)};
        f.Cure = CureText(f);
        findings.push_back(std::move(f));
        SetFlagOfId(Of::Faulty, c.Id);
        any = true;
    }
    return any;
}

int DwgKontur::FindTouchFindings(int count, const LinesCrossType &list, bool coincidingOnly, bool shallow) {
    count = std::min(count, int(list.size()));
    const double zero = GeomZero;
    std::vector<TouchChain> chains;
    std::vector<TouchPiece> pieces;
    BuildTouchChains(*this, count, list, chains, pieces);
    DrawingFindings found;
    int result = 0;
    std::vector<Touch> touches = FindTouches(chains, pieces, zero, shallow);
    if (coincidingOnly)
        touches.erase(std::remove_if(touches.begin(), touches.end(),
                                     [](const Touch &t) { return t.Kind != FindingKind::CoincidingEdges; }),
                      touches.end());
    SortAsChecked(touches, chains);
    for (const Touch &t : touches) {
        const TouchChain &a = chains[std::size_t(t.A)], &b = chains[std::size_t(t.B)];
        result |= t.A == t.B ? 2 : 1;
        SetFlagOfId(Of::Faulty, a.Id);
        SetFlagOfId(Of::Faulty, b.Id);
        DrawingFinding f;
        f.Kind = t.Kind;
        f.Ids = {AbsId(a.Id)};
        if (t.A != t.B) f.Ids.push_back(AbsId(b.Id));
        auto split = [&](const TouchChain &c, Vec at) {
            // An end of the chain is no place to split it.
            if (!c.Circle && (Between(at, c.E0) < 2 * zero || Between(at, c.E1) < 2 * zero)) return;
            f.Steps.push_back({CureAction::Split, AbsId(c.Id), at.X, at.Y, 0, 0});
        };
        switch (t.Kind) {
        case FindingKind::CoincidingEdges:
        case FindingKind::Graze:
            if (t.Whole >= 0) {
                const TouchChain &w = chains[std::size_t(t.Whole)];
                f.Steps.push_back({CureAction::Delete, AbsId(w.Id), t.At.X, t.At.Y, 0, 0});
            } else {
                for (const Vec &s : t.Stretch) {
                    split(a, s);
                    split(b, s);
                }
            }
            break;
        case FindingKind::SelfCrossing:
            f.Steps.push_back({CureAction::Split, AbsId(a.Id), t.At.X, t.At.Y, 0, 0});
            break;
        case FindingKind::EndOnMiddle: {
            // Where the split would leave a piece of the arc too short to bend,
            // the end on it is its end's place: the two ends are joined instead.
            const int arc = a.Circle ? 0 : FindArcById(AbsId(a.Id));
            if (arc != 0 && !ArcHalvesBend(arc, float(t.At.X), float(t.At.Y))) {
                const Vec ea = Between(t.At, a.E0) <= Between(t.At, a.E1) ? a.E0 : a.E1;
                const Vec eb = Between(t.At, b.E0) <= Between(t.At, b.E1) ? b.E0 : b.E1;
                f.Kind = FindingKind::Crossing;
                f.Steps.push_back({CureAction::MoveEnd, AbsId(b.Id), eb.X, eb.Y, ea.X, ea.Y});
                break;
            }
            f.Steps.push_back({CureAction::Split, AbsId(a.Id), t.At.X, t.At.Y, 0, 0});
            break;
        }
        default:
            // Their common end goes onto where they meet: no split could cut that near it.
            if (t.Rank == BesideCommonEnd) {
                const Vec &end = t.Stretch.front();
                f.Steps.push_back({CureAction::MoveEnd, AbsId(a.Id), end.X, end.Y, t.At.X, t.At.Y});
                break;
            }
            if (a.Circle) f.Steps.push_back({CureAction::Split, AbsId(a.Id), t.At.X, t.At.Y, 0, 0});
            else split(a, t.At);
            if (b.Circle) f.Steps.push_back({CureAction::Split, AbsId(b.Id), t.At.X, t.At.Y, 0, 0});
            else split(b, t.At);
            // They meet beside an end of each, nearer than a split may cut: the
            // two ends are one place, to be joined into one point.
            if (f.Steps.empty() && !a.Circle && !b.Circle) {
                const Vec ea = Between(t.At, a.E0) <= Between(t.At, a.E1) ? a.E0 : a.E1;
                const Vec eb = Between(t.At, b.E0) <= Between(t.At, b.E1) ? b.E0 : b.E1;
                if (Between(t.At, ea) < 2 * zero && Between(t.At, eb) < 2 * zero && Between(ea, eb) > 0) {
                    f.Kind = FindingKind::Crossing;
                    f.Steps.push_back({CureAction::MoveEnd, AbsId(b.Id), eb.X, eb.Y, ea.X, ea.Y});
                }
            }
            break;
        }
        // Two ends of theirs one place but two points: a split beside them cuts
        // where the walk still sees a gap, so they are joined first.
        if (t.A != t.B && !a.Circle && !b.Circle) {
            DrawingFinding join = f;
            join.Kind = FindingKind::Crossing;
            if (JoinEnds(a.Id, b.Id, join)) f = std::move(join);
        }
        found.push_back(std::move(f));
    }
    for (DrawingFinding &f : found) f.Cure = CureText(f);
    findings.insert(findings.end(), found.begin(), found.end());
    return result;
}

QString DwgKontur::ObjectName(std::int32_t id) const {
    const char *kind = "line";
    if (FindLineById(id))
        kind = "line";
    else if (const int n = FindArcById(id))
        kind = Arcs[n].IsCircle() ? "circle" : "arc";
    else if (const int n = FindSplineById(id))
        kind = Splines[n].IsPolyline ? "polyline" : "spline";
    return QLatin1String(kind) + QStringLiteral(" Id=") + QString::number(AbsId(id));
}

QString DwgKontur::CureText(const DrawingFinding &f) const {
    auto capital = [](QString text) {
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        return text;
    };
    const QString first = f.Ids.empty() ? QString() : ObjectName(f.Ids[0]);
    const QString second = f.Ids.size() > 1 ? ObjectName(f.Ids[1]) : QString();
    auto isCircle = [&](std::int32_t id) {
        const int n = FindLineById(id) ? 0 : FindArcById(id);
        return n && Arcs[n].IsCircle();
    };
    auto deleted = [&]() -> QString {
        for (const CureStep &s : f.Steps)
            if (s.Action == CureAction::Delete) return QStringLiteral("delete ") + ObjectName(s.Id) + QLatin1Char('.');
        return QStringLiteral("split them where they part, then delete one of the two coinciding edges.");
    };
    // A step's shift as "Move Selected Objects by Explicit Shift" takes it: its dY
    // counts upwards, the stored points' Y downwards.
    auto shift = [](const CureStep &step) {
        return QStringLiteral("dX=") + QString::number(step.ToX - step.X, 'g', 9) + QStringLiteral(" dY=") +
               QString::number(step.Y - step.ToY, 'g', 9) +
               QStringLiteral(" with \"Move Selected Objects by Explicit Shift\"");
    };
    // Two ends of the pair that are one place but two points.
    auto joined = [&] {
        return QStringLiteral("join the ends of ") + first + QStringLiteral(" and ") + second +
               QStringLiteral(" there into one point with \"Merge All Points in the Rectangle\", then check again.");
    };
    switch (f.Kind) {
    case FindingKind::CircleTouched:
        if (isCircle(f.Ids[1]))
            return capital(first) + QStringLiteral(" is touched by ") + second +
                   QStringLiteral(": split the circles into arcs at the touching point.");
        return capital(first) + QStringLiteral(" is touched by ") + second +
               QStringLiteral(": split the circle into arcs at the touching point") +
               (f.Steps.size() > 1 ? QStringLiteral(", and split ") + second + QStringLiteral(" there.")
                                   : QStringLiteral("."));
    case FindingKind::EndOnMiddle:
        return QStringLiteral("Split ") + first + QStringLiteral(" where ") + second + QStringLiteral(" ends on it.");
    case FindingKind::Crossing:
        if (!f.Steps.empty() && f.Steps.front().Action == CureAction::MoveEnd) {
            const CureStep &step = f.Steps.front();
            if (!EndsAt(f.Ids[0], step.ToX, step.ToY) && !EndsAt(f.Ids[1], step.ToX, step.ToY))
                return capital(first) + QStringLiteral(" and ") + second +
                       QStringLiteral(" meet beside their common end: select that end and move it onto where they "
                                      "meet by ") +
                       shift(step) + QStringLiteral(", then check again.");
            return capital(first) + QStringLiteral(" and ") + second + QStringLiteral(" end beside each other: ") +
                   joined();
        }
        return QStringLiteral("Split ") + first + QStringLiteral(" and ") + second + QStringLiteral(" where they meet.");
    case FindingKind::SelfCrossing:
        return QStringLiteral("Split ") + first + QStringLiteral(" where it crosses itself.");
    case FindingKind::CoincidingEdges:
        return capital(first) + QStringLiteral(" and ") + second + QStringLiteral(" lie on each other: ") + deleted();
    case FindingKind::Graze:
        return capital(first) + QStringLiteral(" stays within the drawing's zero of ") + second +
               QStringLiteral(" beyond their common end: ") + deleted();
    case FindingKind::NearMiss:
        return capital(first) + QStringLiteral(" ends beside ") + second + QStringLiteral(": move its end onto ") +
               second + QLatin1Char('.');
    case FindingKind::BelowTolerance:
        return capital(first) + QStringLiteral(" is no larger than twice the drawing's zero (") +
               QString::number(double(GeomZero)) + QStringLiteral("): draw it larger or delete it.");
    case FindingKind::ZeroAngle:
        return capital(first) + QStringLiteral(" and ") + second +
               QStringLiteral(" leave their common point along one tangent and one bend: redraw one of them to leave it "
                              "at an angle or with another bend.");
    case FindingKind::FarFromOrigin: {
        // The object's farthest coordinate.
        double far = 0;
        int a = 0, b = 0;
        GetOrientedEnds(f.Ids[0], a, b);
        for (int p : {a, b})
            if (ValidPoint(p)) far = std::max({far, std::fabs(double(Points[p].X)), std::fabs(double(Points[p].Y))});
        const QString told = capital(first) + QStringLiteral(" lies so far from the origin (about ") +
                             QString::number(far, 'g', 6) +
                             QStringLiteral(") that its points are stored only to steps of ") +
                             QString::number(StoredStep(far), 'g', 3) +
                             QStringLiteral(", too coarse for the drawing's zero (") + QString::number(double(GeomZero)) +
                             QStringLiteral("): ");
        if (f.Ids.size() > 1) {
            // The first size whose stored step is too coarse: points short of it are fine.
            double within = 1;
            while (within < 1e30 && StoredStep(within) <= CoarsestStoredStep()) within *= 2;
            return told + second +
                   QStringLiteral(" and others lie near the origin, so the drawing spans too far for its zero: move the "
                                  "marked objects nearer the rest (every point within ") +
                   QString::number(within, 'g', 10) +
                   QStringLiteral(" of the origin) or delete them, or give the drawing a larger zero.");
        }
        if (f.Steps.empty())
            return told + QStringLiteral("the drawing is too large for its zero; give it a larger zero.");
        // The step's shift, as the tool that takes a typed one asks for it.
        return told + QStringLiteral("select the whole drawing and move it toward the origin by ") +
               shift(f.Steps.front()) + QLatin1Char('.');
    }
    case FindingKind::OutOfContours:
        return capital(first) + QStringLiteral(" closes no contour: join its ends to other objects or delete it.");
    case FindingKind::SharpCorner:
        return capital(first) + QStringLiteral(" and ") + second +
               QStringLiteral(" meet at too sharp an angle to be meshed: ") +
               (f.Steps.empty() ? QStringLiteral("redraw one of them to meet the other at a wider angle.")
                : f.Steps.front().Action == CureAction::MoveEnd ? joined()
                : f.Steps.front().Action == CureAction::Split
                    ? QStringLiteral("split ") + first +
                          QStringLiteral(" nearer their common point than its other end, so that its grid nodes "
                                         "there lie closer together than those of ") +
                          second + QStringLiteral(", or give the two fewer grid intervals.")
                    : QStringLiteral("delete ") + first + QLatin1Char('.'));
    }
    return QString();
}

bool DwgKontur::EndsAt(std::int32_t id, double x, double y) const {
    int a = 0, b = 0;
    GetOrientedEnds(AbsId(id), a, b);
    for (const int p : {a, b})
        if (ValidPoint(p) && double(Points[p].X) == x && double(Points[p].Y) == y) return true;
    return false;
}

bool DwgKontur::IsFaulty(std::int32_t id) const {
    if (const int n = FindLineById(id)) return HasMark(Lines[n].Flags, Of::Faulty);
    if (const int n = FindArcById(id)) return HasMark(Arcs[n].Flags, Of::Faulty);
    if (const int n = FindSplineById(id)) return HasMark(Splines[n].Flags, Of::Faulty);
    return false;
}

bool DwgKontur::FindLooseEnds() {
    // An object that closes no contour is cured by joining its free end to the
    // object it ends beside, when one lies within a few times the drawing's zero
    // (a gap no zoom shows), else by joining or deleting it.
    const double zero = GeomZero, reach = 10 * zero;
    bool cut = false;
    std::set<int> frames;
    for (int i = 1; i <= LineCount; ++i)
        if (HasMark(Lines[i].Flags, Of::Faulty)) frames.insert(Lines[i].Frame);
    for (int i = 1; i <= ArcCount; ++i)
        if (HasMark(Arcs[i].Flags, Of::Faulty)) frames.insert(Arcs[i].Frame);
    for (int i = 1; i <= SplineCount; ++i)
        if (HasMark(Splines[i].Flags, Of::Faulty)) frames.insert(Splines[i].Frame);
    DrawingFindings near, loose;
    for (int f : frames) {
        LinesCrossType list;
        int count = 0;
        SampledSegments(list, count, f);
        std::vector<TouchChain> chains;
        std::vector<TouchPiece> pieces;
        BuildTouchChains(*this, count, list, chains, pieces);
        // The objects' end points, by point number: whether an object lies on a
        // closed path of the drawing, one its other objects lead round.
        std::map<std::int32_t, std::pair<int, int>> ends;
        std::multimap<int, std::pair<int, std::int32_t>> joins;
        auto join = [&](std::int32_t id, int a, int b) {
            ends[id] = {a, b};
            joins.insert({a, {b, id}});
            joins.insert({b, {a, id}});
        };
        ForEachOpenEdgeOfFrame(f, join);
        auto onClosedPath = [&](std::int32_t id) {
            const auto it = ends.find(AbsId(id));
            if (it == ends.end()) return false;
            const auto [from, to] = it->second;
            std::vector<int> todo{from};
            std::set<int> seen{from};
            while (!todo.empty()) {
                const int p = todo.back();
                todo.pop_back();
                for (auto [j, last] = joins.equal_range(p); j != last; ++j)
                    if (j->second.second != AbsId(id) && seen.insert(j->second.first).second)
                        todo.push_back(j->second.first);
            }
            return seen.count(to) > 0;
        };
        bool unclosed = false;
        for (std::size_t i = 0; i < chains.size(); ++i) {
            const TouchChain &c = chains[i];
            if (!IsFaulty(c.Id)) continue;
            DrawingFinding best;
            double bestGap = reach;
            for (const Vec &end : {c.E0, c.E1}) {
                if (c.Circle) break;
                // A free end is one no other object ends at.
                bool shared = Between(c.E0, c.E1) < zero;
                for (std::size_t j = 0; j < chains.size() && !shared; ++j)
                    if (j != i && !chains[j].Circle)
                        shared = Between(end, chains[j].E0) < zero || Between(end, chains[j].E1) < zero;
                if (shared) continue;
                for (const TouchPiece &k : pieces) {
                    if (k.Chain == int(i)) continue;
                    const double gap = PieceDistance(k, end);
                    if (gap >= bestGap) continue;
                    Vec foot;
                    if (!k.Arc) {
                        const double abx = k.B.X - k.A.X, aby = k.B.Y - k.A.Y, l2 = abx * abx + aby * aby;
                        const double t =
                            l2 > 0 ? std::clamp(((end.X - k.A.X) * abx + (end.Y - k.A.Y) * aby) / l2, 0.0, 1.0) : 0;
                        foot = {k.A.X + t * abx, k.A.Y + t * aby};
                    } else if (WithinSweep(k, end) && Between(end, k.O) > 0) {
                        const double r = Between(end, k.O);
                        foot = {k.O.X + k.R * (end.X - k.O.X) / r, k.O.Y + k.R * (end.Y - k.O.Y) / r};
                    } else {
                        foot = Between(end, k.A) < Between(end, k.B) ? k.A : k.B;
                    }
                    bestGap = gap;
                    best.Kind = FindingKind::NearMiss;
                    best.Ids = {AbsId(c.Id), AbsId(chains[std::size_t(k.Chain)].Id)};
                    best.Steps = {{CureAction::MoveEnd, AbsId(c.Id), end.X, end.Y, foot.X, foot.Y}};
                }
            }
            if (best.Ids.empty() && !c.Circle) {
                // An end within the zero of another's that is a point of its own
                // leaves the walk no way on: joined, the two are one end.
                for (const auto &e : ends) {
                    if (e.first == AbsId(c.Id)) continue;
                    DrawingFinding join;
                    join.Kind = FindingKind::Crossing;
                    join.Ids = {e.first, AbsId(c.Id)};
                    if (!JoinEnds(e.first, c.Id, join)) continue;
                    best = std::move(join);
                    break;
                }
                if (!best.Ids.empty()) {
                    SetFlagOfId(Of::Faulty, best.Ids[0]);
                    near.push_back(std::move(best));
                    continue;
                }
            }
            if (best.Ids.empty()) {
                // On a closed path, its contour is broken elsewhere (below).
                if (!c.Circle && onClosedPath(c.Id)) {
                    unclosed = true;
                    continue;
                }
                // Whether it belongs to the lamp is the user's call: no step.
                best.Kind = FindingKind::OutOfContours;
                best.Ids = {AbsId(c.Id)};
                best.Cure = CureText(best);
                loose.push_back(std::move(best));
            } else {
                best.Cure = CureText(best);
                near.push_back(std::move(best));
            }
        }
        // Faces on a closed path the walk could not close: the order of the edges
        // round a point disagrees with where they run, as where one dips across
        // another by less than the rounding of their stored points, which the
        // crossing check lets pass as a touch. Here it is a crossing.
        if (unclosed) {
            const std::size_t before = findings.size();
            FindTouchFindings(count, list, false, true);
            cut |= findings.size() > before;
        }
    }
    findings.insert(findings.end(), near.begin(), near.end());
    findings.insert(findings.end(), loose.begin(), loose.end());
    return cut;
}

bool DwgKontur::FindUnorderedCorners(int frame) {
    // Every edge end of the frame, by point: the signed id that leaves it.
    std::map<int, std::vector<std::int32_t>> leaving;
    auto add = [&](std::int32_t id, int from, int to) {
        leaving[from].push_back(id);
        leaving[to].push_back(-id);
    };
    ForEachOpenEdgeOfFrame(frame, add);
    const double zero = GeomZero;
    bool any = false;
    for (const auto &[point, ids] : leaving) {
        for (std::size_t a = 0; a < ids.size(); ++a) {
            for (std::size_t b = a + 1; b < ids.size(); ++b) {
                if (AbsId(ids[a]) == AbsId(ids[b])) continue;
                const LeavingDirection da = LeaveDirection(ids[a]), db = LeaveDirection(ids[b]);
                if (!da.Valid || !db.Valid) continue;
                const double gap = std::fabs(std::remainder(da.Angle - db.Angle, TwoPi));
                // One bend within rounding of the larger one: no order the walk can trust.
                const double bend = std::max({std::fabs(da.Bend), std::fabs(db.Bend), 1e-12});
                if (gap > 1e-5 || std::fabs(da.Bend - db.Bend) > 1e-6 * bend + 1e-9 / std::max(zero, 1e-12)) continue;
                DrawingFinding f;
                f.Kind = FindingKind::ZeroAngle;
                f.Ids = {AbsId(ids[a]), AbsId(ids[b])};
                f.Cure = CureText(f);
                findings.push_back(std::move(f));
                SetFlagOfId(Of::Faulty, ids[a]);
                SetFlagOfId(Of::Faulty, ids[b]);
                any = true;
            }
        }
    }
    return any;
}

namespace {
constexpr int UnsetCornerIntervals = 6;

// One straight piece of a block's boundary as the mesh generator gets it.
struct BoundaryPiece {
    double x1, y1, x2, y2;
};

// Whether two pieces that share no end meet: a crossing, or an end of one on
// the other. Near is a millionth of their size or of their distance from the
// origin, whichever is more: the nodes are floats, and a circle's last node
// lands a few of their steps from its first.
bool PiecesMeet(const BoundaryPiece &a, const BoundaryPiece &b) {
    const double size = std::max({std::fabs(a.x2 - a.x1), std::fabs(a.y2 - a.y1), std::fabs(b.x2 - b.x1),
                                  std::fabs(b.y2 - b.y1), std::fabs(a.x1), std::fabs(a.y1), std::fabs(b.x1),
                                  std::fabs(b.y1)});
    // Two float roundings of the largest coordinate: the nodes are floats, and a
    // zero-angle corner's first nodes lie only a few of them off the other edge.
    const double near = 2.4e-7 * size;
    auto same = [&](double px, double py, double qx, double qy) {
        return std::fabs(px - qx) <= near && std::fabs(py - qy) <= near;
    };
    if (same(a.x1, a.y1, b.x1, b.y1) || same(a.x1, a.y1, b.x2, b.y2) || same(a.x2, a.y2, b.x1, b.y1) ||
        same(a.x2, a.y2, b.x2, b.y2))
        return false;
    if (std::max(a.x1, a.x2) + near < std::min(b.x1, b.x2) || std::max(b.x1, b.x2) + near < std::min(a.x1, a.x2) ||
        std::max(a.y1, a.y2) + near < std::min(b.y1, b.y2) || std::max(b.y1, b.y2) + near < std::min(a.y1, a.y2))
        return false;
    // Signed distances of each piece's ends from the other's line.
    auto side = [](const BoundaryPiece &l, double px, double py) {
        const double dx = l.x2 - l.x1, dy = l.y2 - l.y1, length = std::hypot(dx, dy);
        return length > 0 ? (dx * (py - l.y1) - dy * (px - l.x1)) / length : 0.0;
    };
    const double s1 = side(a, b.x1, b.y1), s2 = side(a, b.x2, b.y2);
    const double t1 = side(b, a.x1, a.y1), t2 = side(b, a.x2, a.y2);
    auto apart = [&](double u, double v) { return (u > near && v > near) || (u < -near && v < -near); };
    return !apart(s1, s2) && !apart(t1, t2);
}

// Whether any two pieces of the list meet other than end to end; which two, when asked.
bool PiecesCross(const std::vector<BoundaryPiece> &pieces, std::pair<std::size_t, std::size_t> *which = nullptr) {
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto left = [&](std::size_t i) { return std::min(pieces[i].x1, pieces[i].x2); };
    auto right = [&](std::size_t i) { return std::max(pieces[i].x1, pieces[i].x2); };
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return left(i) < left(j); });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const double size = std::max({right(i) - left(i), std::fabs(pieces[i].y2 - pieces[i].y1), std::fabs(left(i)),
                                      std::fabs(right(i)), std::fabs(pieces[i].y1)});
        for (std::size_t m = k + 1; m < order.size() && left(order[m]) <= right(i) + 2e-6 * size + 1e-12; ++m)
            if (PiecesMeet(pieces[i], pieces[order[m]])) {
                if (which) *which = {i, order[m]};
                return true;
            }
    }
    return false;
}

}  // namespace

bool DwgKontur::GridRefusesCrossing(int b, const BlockGridInput &input, std::vector<int> *where) const {
    // The grid's own test before it runs the generator.
    std::vector<BoundaryPiece> pieces;
    for (const auto &p : input.Pieces) pieces.push_back({p[0], p[1], p[2], p[3]});
    std::pair<std::size_t, std::size_t> met;
    if (input.Curved && PiecesCross(pieces, &met)) {
        if (where) *where = {input.PieceEdges[met.first], input.PieceEdges[met.second]};
        return true;
    }
    try {
        std::istringstream text(input.Text.toStdString());
        text.imbue(std::locale::classic());
        const trimora::GParam defaults(2);
        auto params = std::make_unique<trimora::GParam>(defaults);
        // With the block's options, as the grid runs the generator.
        if (Contours[b].Delaunay) {
            const double factor = QString(Contours[b].Coefficient).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            params->grow_sizes = true;
            params->front_growth = factor > 0 ? factor : 1.25;
        }
        trimora::Mesh mesh(defaults);
        mesh.read("block", text, std::move(params), true, false);
        mesh.generate(0xF2);
    } catch (const std::exception &e) {
        const bool crossing = std::string_view(e.what()).find("crossing contours") != std::string_view::npos;
        // The generator names the contour, that is the edge, where it found it.
        const auto *named = dynamic_cast<const trimora::input_error *>(&e);
        if (crossing && where && named && named->name().rfind("contour ", 0) == 0) {
            const int number = std::atoi(named->name().c_str() + 8);
            if (number >= 1 && number <= int(input.Edges.size())) *where = {number - 1};
        }
        return crossing;
    }
    return false;
}

bool DwgKontur::FindCuspCorner(int b, const BlockGridInput &input) {
    DrawingFinding f;
    if (!CuspFinding(b, input, f)) return false;
    SetFlagOfId(Of::Faulty, f.Ids[0]);
    SetFlagOfId(Of::Faulty, f.Ids[1]);
    findings.push_back(std::move(f));
    return true;
}

bool DwgKontur::CuspFinding(int b, const BlockGridInput &input, DrawingFinding &f) {
    // Two curved edges of the block leaving one point along one tangent: the
    // block has no width there, and its grid nodes must keep the more curved
    // edge inside, at the intervals the edges carry.
    int refused = -1;         // the generator's verdict, asked once
    std::vector<int> where;   // the edges it names, indices into input.Edges
    std::pair<std::size_t, std::size_t> first{0, 0}, blamed{0, 0};
    bool anyCusp = false, found = false;
    // Where two edges meet: an end of each at one place, the same point or two
    // within the zero of each other (a split made on each circle of a touch),
    // as the crossing test reads chain ends. The edges signed to leave it; the
    // first one's point (its last end there, when both are).
    auto meeting = [&](std::int32_t ei, std::int32_t ej, std::int32_t &li, std::int32_t &lj) {
        int pi = 0, qi = 0, pj = 0, qj = 0;
        GetOrientedEnds(AbsId(ei), pi, qi);
        GetOrientedEnds(AbsId(ej), pj, qj);
        int at = 0;
        for (int x : {pi, qi})
            for (int y : {pj, qj})
                if (x != 0 && y != 0 && SamePlace(x, y)) {
                    at = x;
                    li = pi == x ? AbsId(ei) : -AbsId(ei);
                    lj = pj == y ? AbsId(ej) : -AbsId(ej);
                }
        return at;
    };
    for (std::size_t i = 0; i < input.Edges.size(); ++i) {
        for (std::size_t j = i + 1; j < input.Edges.size(); ++j) {
            const std::int32_t ei = input.Edges[i], ej = input.Edges[j];
            if (AbsId(ei) == AbsId(ej)) continue;
            const int si = FindSplineById(ei), sj = FindSplineById(ej);
            const bool curvedI = FindArcById(ei) != 0 || (si && !Splines[std::size_t(si)].IsPolyline);
            const bool curvedJ = FindArcById(ej) != 0 || (sj && !Splines[std::size_t(sj)].IsPolyline);
            if (!curvedI || !curvedJ) continue;
            std::int32_t li = 0, lj = 0;
            if (meeting(ei, ej, li, lj) == 0) continue;
            const LeavingDirection di = LeaveDirection(li), dj = LeaveDirection(lj);
            if (!di.Valid || !dj.Valid || std::fabs(std::remainder(di.Angle - dj.Angle, TwoPi)) > 0.1) continue;
            // Whether its nodes fold or cross there is the generator's call alone:
            // any reading of our own disagrees with it at some number of intervals.
            if (refused < 0) refused = GridRefusesCrossing(b, input, &where);
            if (!refused) return false;
            // Of several cusps, the one where the generator met the crossing: a
            // cured one blamed again would loop.
            auto named = [&](std::size_t k) { return std::find(where.begin(), where.end(), int(k)) != where.end(); };
            const int score = int(named(i)) + int(named(j));
            if (!anyCusp) first = {i, j};
            anyCusp = true;
            if (score == 0 || (found && score < 2)) continue;
            if (!found || score == 2) blamed = {i, j};
            found = true;
        }
    }
    // A crossing the generator names away from every cusp is not theirs.
    if (!anyCusp || (!found && !where.empty())) return false;
    const auto [i, j] = found ? blamed : first;
    std::int32_t li = 0, lj = 0;
    const int at = meeting(input.Edges[i], input.Edges[j], li, lj);
    const LeavingDirection di = LeaveDirection(li), dj = LeaveDirection(lj);
    // The less curved one is split nearer the point than its other end, a
    // third of the shorter sweep on: its nodes there then come closer
    // together than the other's, which keeps them outside.
    const bool iFirst = std::fabs(di.Bend) <= std::fabs(dj.Bend);
    const std::int32_t split = iFirst ? li : lj, other = iFirst ? lj : li;
    f = DrawingFinding();
    f.Kind = FindingKind::SharpCorner;
    f.Ids = {AbsId(split), AbsId(other)};
    // A split there would cut beside a gap the grid still sees: join first.
    if (JoinEnds(split, other, f)) return true;
    const int na = FindArcById(split), no = FindArcById(other);
    if (na && no && !Arcs[na].IsCircle() && !Arcs[no].IsCircle() && ComputeArcGeometry(na) &&
        ComputeArcGeometry(no)) {
        const ArcRecType &a = Arcs[na], &o = Arcs[no];
        const double sweepA = std::fabs(double(a.EndAngle) - a.StartAngle);
        const double sweepO = std::fabs(double(o.EndAngle) - o.StartAngle);
        const double phi = std::min(sweepA, sweepO) / 3;
        const PointRecType &pt = Points[at];
        const double polar = std::atan2(double(a.CentreY) - pt.Y, double(pt.X) - a.CentreX);
        // Along the arc from its end at the point.
        const double way = (double(a.EndAngle) - a.StartAngle > 0) == (split > 0) ? 1 : -1;
        const double angle = polar + way * phi;
        if (a.Radius * phi > 4 * GeomZero)
            f.Steps.push_back({CureAction::Split, AbsId(split), a.CentreX + a.Radius * std::cos(angle),
                               a.CentreY - a.Radius * std::sin(angle), 0, 0});
    }
    f.Cure = CureText(f);
    // Fewer nodes along the two keep them apart too.
    if (f.Steps.empty()) f.Cure.replace(f.Cure.size() - 1, 1, QStringLiteral(", or give the two fewer grid intervals."));
    return true;
}

bool DwgKontur::JoinEnds(std::int32_t kept, std::int32_t moved, DrawingFinding &f) const {
    int k[2] = {0, 0}, m[2] = {0, 0};
    GetOrientedEnds(AbsId(kept), k[0], k[1]);
    GetOrientedEnds(AbsId(moved), m[0], m[1]);
    for (int x : k)
        for (int y : m) {
            if (x == 0 || y == 0 || x == y || !SamePlace(x, y)) continue;
            // Both ends of a closed object are one point already, never two.
            if (std::find(std::begin(m), std::end(m), x) != std::end(m) ||
                std::find(std::begin(k), std::end(k), y) != std::end(k))
                continue;
            f.Steps = {{CureAction::MoveEnd, AbsId(moved), double(Points[y].X), double(Points[y].Y),
                        double(Points[x].X), double(Points[x].Y)}};
            f.Cure = CureText(f);
            return true;
        }
    return false;
}

bool DwgKontur::FindUnmeshableCorners(int frame) {
    bool any = false;
    auto curvedEdge = [&](std::int32_t id) {
        const int spline = FindSplineById(id);
        return FindArcById(id) != 0 || (spline != 0 && !Splines[std::size_t(spline)].IsPolyline);
    };
    auto ends = [&](std::int32_t id) {
        std::pair<int, int> e{0, 0};
        if (const int n = FindLineById(id)) e = {Lines[n].P1, Lines[n].P2};
        else if (const int n = FindArcById(id); n && !Arcs[n].IsCircle()) e = {Arcs[n].StartPoint, Arcs[n].EndPoint};
        else if (const int n = FindSplineById(id)) GetSplineEnds(n, e.first, e.second);
        if (e.first > e.second) std::swap(e.first, e.second);
        return e;
    };
    for (int b = 1; b <= ContourCount; ++b) {
        if (Contours[b].Frame != frame || !IsBlock(b)) continue;
        // The generator's own reading of the nodes it would be given, so that
        // Check and the grid never disagree on such a corner.
        // Edges without intervals yet are taken as evenly cut: for even nodes the
        // generator's verdict on a corner hardly depends on their number.
        const BlockGridInput input = MakeBlockGridInput(b, UnsetCornerIntervals);
        if (input.Pieces.size() < 3) continue;
        if (FindCuspCorner(b, input)) {
            any = true;
            continue;
        }
        std::int32_t ids[2] = {0, 0};
        try {
            std::istringstream text(input.Text.toStdString());
            text.imbue(std::locale::classic());
            const trimora::GParam defaults(2);
            trimora::Mesh mesh(defaults);
            mesh.read("block", text, std::make_unique<trimora::GParam>(defaults), true, false);
            mesh.place_contours();
            const auto [c, d] = trimora::merged_end_crossing(mesh.contours());
            if (!c || !d) continue;
            for (int k = 0; k < 2; ++k) {
                const int number = (k == 0 ? c : d)->get_id();
                if (number >= 1 && number <= int(input.Edges.size())) ids[k] = input.Edges[std::size_t(number - 1)];
            }
        } catch (const std::exception &) {
            // Any other fault of the input is the grid's to report.
            continue;
        }
        if (ids[0] == 0 || ids[1] == 0 || AbsId(ids[0]) == AbsId(ids[1])) continue;
        // Only a corner, where the two edges share an end; edges that merely pass
        // near each other are the grid's to report, with its cure of more intervals.
        const auto a = ends(ids[0]), z = ends(ids[1]);
        auto sharedEnd = [&](int p) {
            return p != 0 && ((z.first != 0 && SamePlace(p, z.first)) || (z.second != 0 && SamePlace(p, z.second)));
        };
        if (!sharedEnd(a.first) && !sharedEnd(a.second)) continue;
        // The curved one first: where both edges share both ends, deleting it
        // leaves the other to close the block.
        if (!curvedEdge(ids[0]) && curvedEdge(ids[1])) std::swap(ids[0], ids[1]);
        DrawingFinding f;
        f.Kind = FindingKind::SharpCorner;
        f.Ids = {AbsId(ids[0]), AbsId(ids[1])};
        const auto e0 = ends(ids[0]);
        // The curved one's end goes onto the other's, which may be straight.
        if (!JoinEnds(ids[1], ids[0], f)) {
            if (curvedEdge(ids[0]) && e0 == ends(ids[1]) && e0.first != 0 && e0.first != e0.second)
                f.Steps.push_back({CureAction::Delete, AbsId(ids[0]), 0, 0, 0, 0});
            f.Cure = CureText(f);
        }
        findings.push_back(std::move(f));
        SetFlagOfId(Of::Faulty, ids[0]);
        SetFlagOfId(Of::Faulty, ids[1]);
        any = true;
    }
    return any;
}

DrawingFindings DwgKontur::CheckDrawing(QString *message) {
    QString text, gridMessage;
    int frame = 0;
    GeometryChanged = true;
    ValidateGeometry(false, text, gridMessage, frame);
    if (message) *message = text;
    return findings;
}

QString DwgKontur::CheckSharedEdges() {
    const int f = CurrentFrame;
    std::vector<std::pair<std::int32_t, int>> counts;
    QStringList listed;
    for (int i = 1; i <= ContourCount; ++i) {
        const KonturRecType &c = Contours[i];
        if (c.Frame != f || c.NotABlock) continue;
        for (const KonturObjectRecType &e : c.Objects) {
            const std::int32_t a = AbsId(e.EdgeId);
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [a](const auto &entry) { return entry.first == a; });
            if (it == counts.end()) {
                counts.push_back({a, 1});
                continue;
            }
            if (++it->second >= 3) listed << QString::number(a);
        }
    }
    if (listed.isEmpty()) return QString();
    while (listed.size() > 9) listed.removeLast();
    return QStringLiteral("Invalid geometry : see objects\nId=") + listed.join(QLatin1Char(','));
}

QString DwgKontur::FaultyObjectsText() const {
    QStringList marked;
    int total = 0;
    auto note = [&](bool faulty, const char *kind, std::int32_t id) {
        if (!faulty) return;
        if (++total <= 9) marked << QLatin1String(kind) + QStringLiteral(" Id=") + QString::number(id);
    };
    for (int i = 1; i <= LineCount; ++i) note(HasMark(Lines[i].Flags, Of::Faulty), "line", Lines[i].Id);
    for (int i = 1; i <= ArcCount; ++i)
        note(HasMark(Arcs[i].Flags, Of::Faulty), Arcs[i].IsCircle() ? "circle" : "arc", Arcs[i].Id);
    for (int i = 1; i <= SplineCount; ++i)
        note(HasMark(Splines[i].Flags, Of::Faulty), Splines[i].IsPolyline ? "polyline" : "spline", Splines[i].Id);
    if (total == 0) return QString();
    QString text = QStringLiteral("See the marked objects: ") + marked.join(QStringLiteral(", "));
    if (total > 9) text += QStringLiteral(" and ") + QString::number(total - 9) + QStringLiteral(" more");
    text += QLatin1Char('.');
    return CrossingCure.isEmpty() ? text : text + QLatin1Char('\n') + CrossingCure;
}

// ---------------------------------------------------------------------------
// Block tags and selection

void DwgKontur::ApplyActiveMaterial(int n) {
    if (!ValidContour(n)) return;
    QString &d = Contours[n].Description;
    QString list = GetParamStr(QStringLiteral("$M"), QString(), d);
    if (MultiBlock) {
        if (InCommaList(ActiveMaterial, list))
            RemoveFromCommaList(ActiveMaterial, list);
        else
            AddListItem(list, ActiveMaterial);
    } else {
        list = InCommaList(ActiveMaterial, list) ? QString() : ActiveMaterial;
    }
    SetParamStr(QStringLiteral("$M"), list, d);
    Changed();
}

void DwgKontur::ToggleActiveFeature(int n) {
    if (!ValidContour(n)) return;
    QString &d = Contours[n].Description;
    QString list = GetParamStr(QStringLiteral("$P"), QString(), d);
    if (InCommaList(ActiveFeature, list))
        RemoveFromCommaList(ActiveFeature, list);
    else
        AddListItem(list, ActiveFeature);
    SetParamStr(QStringLiteral("$P"), list, d);
    Changed();
}

void DwgKontur::SaveBlockDescriptions() {
    for (int i = 1; i <= ContourCount; ++i) Contours[i].KeptDescription = Contours[i].Description;
}

void DwgKontur::RestoreBlockDescriptions() {
    for (int i = 1; i <= ContourCount; ++i) Contours[i].Description = Contours[i].KeptDescription;
}

void DwgKontur::SwapKeptDescriptions() {
    for (int i = 1; i <= ContourCount; ++i) Contours[i].Description.swap(Contours[i].KeptDescription);
}

QString DwgKontur::GetSelectedBlocksInfo() {
    ResetBlockInfo();
    for (int i = 1; i <= ContourCount; ++i) {
        const KonturRecType &c = Contours[i];
        if (!c.Selected) continue;
        AddBlockInfo(GetParamStr(QStringLiteral("$N"), QString(), c.Description),
                     GetParamStr(QStringLiteral("$M"), QString(), c.Description),
                     GetParamStr(QStringLiteral("$P"), QString(), c.Description));
    }
    return GetBlockInfoText();
}

namespace {

const QChar NoNameChar(5);

void AddDistinctLine(QString &list, const QString &name) {
    const QString item = name.isEmpty() ? QString(NoNameChar) : name;
    if (!InLineList(item, list)) AppendLine(list, item);
}

}  // namespace

QString DwgKontur::GetBlockNamesList() const {
    QString list;
    for (int i = 1; i <= ContourCount; ++i)
        if (IsBlock(i) && Contours[i].Frame == CurrentFrame)
            AddDistinctLine(list, GetParamStr(QStringLiteral("$N"), QString(), Contours[i].Description));
    return list;
}

QString DwgKontur::GetSelectedBlockNames() const {
    QString list;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected)
            AddDistinctLine(list, GetParamStr(QStringLiteral("$N"), QString(), Contours[i].Description));
    return list;
}

QString DwgKontur::GetLastSelectedBlockName() const {
    int best = 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected && (best == 0 || Contours[i].SelOrder > Contours[best].SelOrder))
            best = i;
    return best ? GetParamStr(QStringLiteral("$N"), QString(), Contours[best].Description) : QString();
}

void DwgKontur::SetSelectedBlocksName(const QString &name) {
    const QString value = name == QString(NoNameChar) ? QString() : name;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected) SetParamStr(QStringLiteral("$N"), value, Contours[i].Description);
    Changed();
}

void DwgKontur::SelectBlocksByName(const QString &name) {
    const QString value = name == QString(NoNameChar) ? QString() : name;
    for (int i = 1; i <= ContourCount; ++i) {
        KonturRecType &c = Contours[i];
        const bool now = IsBlock(i) && c.Frame == CurrentFrame &&
                         GetParamStr(QStringLiteral("$N"), QString(), c.Description) == value;
        if (now && !c.Selected) c.SelOrder = NextSelOrder();
        c.Selected = now;
    }
    MarkSelectedBlockEdges();
}

bool DwgKontur::IsMaterialUsed(const QString &solverName) const {
    for (int i = 1; i <= ContourCount; ++i)
        if (InCommaList(solverName, GetParamStr(QStringLiteral("$M"), QString(), Contours[i].Description).trimmed()))
            return true;
    return false;
}

void DwgKontur::RenameMaterial(const QString &oldName, const QString &newName) {
    RenameMaterialInList(oldName, newName);
    for (int i = 1; i <= ContourCount; ++i) {
        QString &d = Contours[i].Description;
        if (GetParamStr(QStringLiteral("$M"), QString(), d) == oldName)
            SetParamStr(QStringLiteral("$M"), newName, d);
    }
}

void DwgKontur::UpdateMaterialsList(const QString &list) {
    // A block keeps a material the list no longer holds (or never held, as a
    // hand edit gives it): the user's text stays in the file, and Check names
    // it until a material is chosen for the block.
    RetainMaterials(list);
}

void DwgKontur::GetSelectedBlocksParamKey(int &flags, std::uint16_t &key) const {
    flags = 0;
    key = 0;
    int best = 0, first = 0;
    for (int i = 1; i <= ContourCount; ++i) {
        const KonturRecType &c = Contours[i];
        if (!c.Selected) continue;
        if (first && Contours[first].ParamKey != c.ParamKey) flags |= 4;
        if (!first) first = i;
        if (c.ParamKey == 0) {
            flags |= 1;
            continue;
        }
        flags |= 2;
        if (best == 0 || c.SelOrder > Contours[best].SelOrder) best = i;
    }
    if (best) key = Contours[best].ParamKey;
}

QString DwgKontur::GetSelectedBlocksParamKeys() const {
    QString list;
    for (int i = 1; i <= ContourCount; ++i) {
        if (!Contours[i].Selected) continue;
        const QString key = QString::number(Contours[i].ParamKey);
        if (!InCommaList(key, list)) AddListItem(list, key);
    }
    return list;
}

void DwgKontur::SetSelectedBlocksKey(std::uint16_t key) {
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected) Contours[i].ParamKey = key;
    Changed();
}

bool DwgKontur::IsBlocksParamKeyUsed(std::uint16_t key) const {
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].ParamKey == key) return true;
    return false;
}

void DwgKontur::SelectBlock(int n) {
    if (!ValidContour(n)) return;
    Contours[n].Selected = true;
    MarkSelectedBlockEdges();
}

void DwgKontur::ToggleBlockSelection(int n) {
    if (!ValidContour(n)) return;
    KonturRecType &c = Contours[n];
    c.Selected = !c.Selected;
    if (c.Selected) c.SelOrder = NextSelOrder();
    MarkSelectedBlockEdges();
}

int DwgKontur::CountSelectedBlocks() const {
    int n = 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected) ++n;
    return n;
}

void DwgKontur::SelectConnectedSameMaterial(int n) {
    if (!ValidContour(n)) return;
    std::vector<std::uint8_t> state(std::size_t(ContourCount) + 1, 0);
    state[std::size_t(n)] = 1;
    const QString material = GetParamStr(QStringLiteral("$M"), QString(), Contours[n].Description);
    const bool selected = Contours[n].Selected;
    for (bool reached = true; reached;) {
        reached = false;
        for (int i = 1; i <= ContourCount; ++i) {
            if (state[std::size_t(i)] != 1) continue;
            state[std::size_t(i)] = 2;
            for (int c = 1; c <= ContourCount; ++c) {
                if (BlockRelation(i, c) == 0) continue;
                for (const KonturObjectRecType &e : Contours[c].Objects) {
                    for (int k = 1; k <= ContourCount; ++k) {
                        if (state[std::size_t(k)] != 0 || !IsBlock(k) ||
                            Contours[k].Frame != CurrentFrame ||
                            GetParamStr(QStringLiteral("$M"), QString(), Contours[k].Description) != material)
                            continue;
                        bool holds = false;
                        for (int d = 1; d <= ContourCount && !holds; ++d)
                            if (BlockRelation(k, d) != 0 && ContourHoldsEdge(d, e.EdgeId)) holds = true;
                        if (!holds) continue;
                        Contours[k].Selected = selected;
                        if (selected) Contours[k].SelOrder = NextSelOrder();
                        state[std::size_t(k)] = 1;
                        reached = true;
                    }
                }
            }
        }
    }
    MarkSelectedBlockEdges();
}

void DwgKontur::SelectSameParamBlocks(int n) {
    if (!ValidContour(n) || Contours[n].ParamKey == 0) return;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].ParamKey == Contours[n].ParamKey) Contours[i].Selected = Contours[n].Selected;
    MarkSelectedBlockEdges();
}

void DwgKontur::SelectBlocksByParamKey(std::uint16_t key) {
    SelectionCounter = 0;
    for (int i = 1; i <= ContourCount; ++i) {
        KonturRecType &c = Contours[i];
        if (c.Frame != CurrentFrame) continue;
        c.Selected = c.ParamKey == key;
        if (c.Selected) c.SelOrder = NextSelOrder();
    }
    MarkSelectedBlockEdges();
}

void DwgKontur::UnselectBlocksExcept(int n) {
    for (int i = 1; i <= ContourCount; ++i)
        if (i != n) Contours[i].Selected = false;
    SelectionCounter = 0;
}

int DwgKontur::FindSelectedBlockWithEdge(std::int32_t id) const {
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Selected && ContourHoldsEdge(i, id)) return i;
    return 0;
}

void DwgKontur::MarkSelectedBlockEdges() {
    bool changed = false;
    ClearSelection(changed);
    for (int b = 1; b <= ContourCount; ++b) {
        if (!Contours[b].Selected) continue;
        for (int c = 1; c <= ContourCount; ++c) {
            if (BlockRelation(b, c) == 0) continue;
            for (const KonturObjectRecType &e : Contours[c].Objects) SetFlagOfId(Of::Selected, e.EdgeId);
        }
    }
}

int DwgKontur::FindBlockAtScreenPoint(int sx, int sy) const {
    float x, y;
    ScreenToModel(sx, sy, x, y);
    const float e = 5.0f / Scale;
    int maxLevel = 0;
    for (int i = 1; i <= ContourCount; ++i)
        if (Contours[i].Frame == CurrentFrame) maxLevel = std::max<int>(maxLevel, Contours[i].Level);
    for (int level = maxLevel; level >= 1; --level) {
        for (int k = 1; k <= ContourCount; ++k) {
            const KonturRecType &c = Contours[k];
            if (c.Frame != CurrentFrame || !IsBlockAtLevel(level, k)) continue;
            if (x < c.Bounds.minX - e || x > c.Bounds.maxX + e || y < c.Bounds.minY - e ||
                y > c.Bounds.maxY + e)
                continue;
            if (ContourContainsPoint(k, x, y) == 1) return k;
        }
    }
    // A point within the zero of an edge is on no block, so a block narrower
    // than twice the zero (a sliver a cure's split leaves) holds no point a
    // click could hit at any zoom, nor one narrower than the tolerance on the
    // screen: such a block is picked by a click on its edge.
    const double thin = std::max(double(e), 2.0 * GeomZero);
    int best = 0;
    double bestWidth = 0;
    for (int k = 1; k <= ContourCount; ++k) {
        const KonturRecType &c = Contours[k];
        if (c.Frame != CurrentFrame || !IsBlock(k)) continue;
        if (x < c.Bounds.minX - e || x > c.Bounds.maxX + e || y < c.Bounds.minY - e || y > c.Bounds.maxY + e)
            continue;
        // A strip's width: its area over its length.
        double area = 0;
        for (const KonturObjectRecType &edge : c.Objects) {
            double term = 0;
            ObjectShoelaceTerm(edge.EdgeId, term);
            area += edge.EdgeId > 0 ? term : -term;
        }
        const double length = std::max(c.Bounds.maxX - c.Bounds.minX, c.Bounds.maxY - c.Bounds.minY);
        const double width = length > 0 ? std::fabs(area) / length : 0;
        if (width >= thin || (best && width >= bestWidth)) continue;
        bool near = false;
        for (const KonturObjectRecType &edge : c.Objects) near = near || EdgeNearPoint(edge.EdgeId, e, x, y);
        if (!near) continue;
        best = k;
        bestWidth = width;
    }
    return best;
}

bool DwgKontur::EdgeNearPoint(std::int32_t id, float tolerance, float x, float y) const {
    double measure = 0;
    if (const int n = FindLineById(id)) return HitTestLine(n, tolerance, x, y) != 0;
    if (const int n = FindArcById(id)) return HitTestArc(n, x, y, tolerance, measure);
    if (const int n = FindSplineById(id)) return HitTestSpline(n, tolerance, x, y);
    return false;
}

void DwgKontur::FillBlockOutline(int n, PolyPointsType &polygon, int &count) {
    count = 0;
    for (const KonturObjectRecType &e : Contours[n].Objects) AddEdgePolyPoints(e.EdgeId, polygon, count);
    Contours[n].OutlineSize = count;
}

void DwgKontur::DrawBlocks() {
    if (DrawingSuspended()) return;
    BuildOrderTable();
    PolyPointsType polygon;
    BeginUpdate();
    for (int k = 1; k <= ContourCount && !AbortPending(); ++k) {
        const int n = OrderTable[k];
        const KonturRecType &c = Contours[n];
        if (!IsBlock(n) || c.Frame != CurrentFrame) continue;
        polygon.reserve(std::size_t(std::max(c.OutlineSize, 0)));
        int count = 0;
        FillBlockOutline(n, polygon, count);
        const QString material = GetParamStr(QStringLiteral("$M"), QString(), c.Description);
        const TColor colour = material.isEmpty() ? SchemeColor(1) : GetMaterialColorBySolver(material);
        FillScreenPolygon(polygon, count, QBrush(ToQColor(colour)));
        auto hatch = [&](int pattern) {
            const HatchRows rows = HatchToBitmap(pattern, colour, HatchBitmap);
            QImage texture(8, 8, QImage::Format_ARGB32);
            texture.fill(Qt::transparent);
            const QRgb ink = ToQRgb(ContrastTextColor(colour));
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 8; ++col)
                    if (rows[std::size_t(r)] & (0x80 >> col)) texture.setPixel(col, r, ink);
            FillScreenPolygon(polygon, count, QBrush(texture));
        };
        const QString features = GetParamStr(QStringLiteral("$P"), QString(), c.Description);
        if (!ActiveFeature.isEmpty() && InCommaList(ActiveFeature, features))
            hatch(GetFeatureNumberByName(ActiveFeature));
        if (HatchSelected && c.Selected) hatch(0);
    }
    EndUpdate();
}

void DwgKontur::DrawMultiMaterialBlocks() {
    if (DrawingSuspended()) return;
    BuildOrderTable();
    PolyPointsType polygon;
    BeginUpdate();
    const int cell = std::max(1, MosaicSize);
    for (int k = 1; k <= ContourCount && !AbortPending(); ++k) {
        const int n = OrderTable[k];
        const KonturRecType &c = Contours[n];
        if (!IsBlock(n) || c.Frame != CurrentFrame) continue;
        int count = 0;
        FillBlockOutline(n, polygon, count);
        const QString list = GetParamStr(QStringLiteral("$M"), QString(), c.Description);
        if (list.isEmpty()) {
            FillScreenPolygon(polygon, count, QBrush(ToQColor(SchemeColor(1))));
            continue;
        }
        std::vector<TColor> colours;
        for (int m = 1; m <= MaterialCount && colours.size() < 30; ++m)
            if (InCommaList(Materials[m].SolverName, list)) colours.push_back(Materials[m].Colour);
        // Materials the document does not know leave the block unfilled.
        if (colours.empty()) continue;
        const int j = int(colours.size());
        QImage pattern(j * cell, j * cell, QImage::Format_RGB32);
        QPainter paint(&pattern);
        for (int col = 1; col <= j; ++col) {
            for (int row = 1; row <= j; ++row) {
                const QRect r((col - 1) * cell, (row - 1) * cell, cell, cell);
                paint.fillRect(r, ToQColor(colours[std::size_t((col - 1 + row - 1) % j)]));
                if (j > 1) {
                    paint.setPen(Qt::black);
                    paint.drawLine(r.left(), r.top(), r.right(), r.top());
                    paint.drawLine(r.left(), r.top(), r.left(), r.bottom());
                }
            }
        }
        paint.end();
        FillScreenPolygon(polygon, count, QBrush(pattern));
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------
// Grids

QString DwgKontur::MeshExchangeFolder() {
    const QString own = OwnExchangeFolder();
    return own.isEmpty() ? QDir::currentPath() : own;
}

QString DwgKontur::OwnExchangeFolder() {
    // Made on first use and removed at exit: two running editors never share
    // their exchange files.
    // A signal that ends the process removes it as well, from before it exists.
    struct ExchangeFolder {
        int held = -1;
        QString path = QFile::decodeName(
            platform::MakeHeldFolder(QFile::encodeName(QDir::tempPath()).toStdString(), "lucidra-mesh-", &held)
                .c_str());
        ~ExchangeFolder() {
            if (!path.isEmpty())
                QDir(path).removeRecursively();
            platform::ReleaseTemporary(held);
        }
    };
    static std::once_flag once;
    static std::unique_ptr<ExchangeFolder> exchange;
    std::call_once(once, [] { exchange = std::make_unique<ExchangeFolder>(); });
    return exchange->path;
}

std::vector<std::pair<int, int>> DwgKontur::BlockEdges(int b) const {
    std::vector<std::pair<int, int>> edges;
    if (!IsBlock(b)) return edges;
    // The own contour first, then the inner ones in table order.
    for (int k = 0; k < Contours[b].NObjects(); ++k) edges.push_back({b, k});
    for (int c = 1; c <= ContourCount; ++c)
        if (BlockRelation(b, c) == 2)
            for (int k = 0; k < Contours[c].NObjects(); ++k) edges.push_back({c, k});
    return edges;
}

const EdgeGridRecType &DwgKontur::BlockEdgeSetting(int b, int c, int k) const {
    const KonturObjectRecType &e = Contours[c].Objects[std::size_t(k)];
    return BlockRelation(b, c) == 2 ? e.GridBack : e.GridFwd;
}

bool DwgKontur::EdgeHasCoinsideMark(std::int32_t id) const {
    bool marked = false;
    GetCoinside(id, marked);
    if (marked) return true;
    if (const int n = FindLineById(id)) return HasMark(Lines[n].Flags, Of::AutoCoinside);
    if (const int n = FindArcById(id)) return HasMark(Arcs[n].Flags, Of::AutoCoinside);
    if (const int n = FindSplineById(id)) return HasMark(Splines[n].Flags, Of::AutoCoinside);
    return false;
}

std::uint32_t DwgKontur::GridChecksum(int b) const {
    std::uint32_t crc = 0;
    if (!ValidContour(b)) return crc;
    for (int c = 1; c <= ContourCount; ++c) {
        const int relation = BlockRelation(b, c);
        if (relation == 0 || (relation == 1 && Contours[b].NotABlock)) continue;
        const auto &list = Contours[c].Objects;
        const int n = int(list.size());
        int start = 0;
        for (int k = 1; k < n; ++k)
            if (AbsId(list[std::size_t(k)].EdgeId) < AbsId(list[std::size_t(start)].EdgeId)) start = k;
        for (int j = 0; j < n; ++j) {
            const int k = (start + j) % n;
            const std::int32_t id = list[std::size_t(k)].EdgeId;
            ObjectChecksum(id, crc);
            const unsigned char mark = EdgeHasCoinsideMark(id) ? 1 : 0;
            CrcUpdate(&mark, 1, crc);
            EdgeGridCrc(BlockEdgeSetting(b, c, k), crc);
        }
    }
    const unsigned char tail[2] = {Contours[b].GridKind, std::uint8_t(Contours[b].Delaunay ? 1 : 0)};
    CrcUpdate(tail, 2, crc);
    CrcOfString(Contours[b].Coefficient, crc);
    return crc;
}

bool DwgKontur::AllEdgesHaveIntervals(int b) const {
    const auto edges = BlockEdges(b);
    if (edges.empty()) return false;
    for (const auto &[c, k] : edges)
        if (BlockEdgeSetting(b, c, k).Intervals == 0) return false;
    return true;
}

bool DwgKontur::BlockHasGrid(int b) const {
    return ValidContour(b) && AllEdgesHaveIntervals(b) && Contours[b].GridValid;
}

bool DwgKontur::GridUpToDate(int b) const {
    return IsBlock(b) && Contours[b].GridValid && GridChecksum(b) == Contours[b].Checksum;
}

QStringList DwgKontur::BlocksWithoutGrid() const {
    QStringList blocks;
    for (int i = 1; i <= ContourCount; ++i) {
        if (!IsBlock(i) || GridUpToDate(i)) continue;
        blocks << BlockLabel(i);
    }
    return blocks;
}

QStringList DwgKontur::GridFailures() const {
    QStringList failures;
    for (int i = 1; i <= ContourCount; ++i)
        if (IsBlock(i) && !GridUpToDate(i) && !Contours[i].GridFailure.isEmpty()) failures << Contours[i].GridFailure;
    return failures;
}

namespace {

// The file's mesh is the drawing's grid: the same nodes and cells, in order.
bool SameTriangles(const UnstrGridType &grid, const platform::GridMesh &mesh) {
    if (mesh.nodesPerCell != 3 || mesh.x.size() != grid.Nodes.size() + 1 ||
        mesh.cellNodes.size() != grid.Cells.size() + 1)
        return false;
    for (std::size_t i = 0; i < grid.Cells.size(); ++i) {
        const UnstrGridCellRecType &cell = grid.Cells[i];
        const std::array<int, 4> &nodes = mesh.cellNodes[i + 1];
        if (nodes[0] != cell.Node1 || nodes[1] != cell.Node2 || nodes[2] != cell.Node3) return false;
    }
    return true;
}

// The boundary lines as the mesh generator writes them: the count of
// stretches, each stretch's count and cells, and "0".
QString BoundaryTextOf(const platform::GridMesh &mesh) {
    QStringList lines{QString::number(mesh.bounds.size() - 1)};
    for (std::size_t b = 1; b < mesh.bounds.size(); ++b) {
        lines << QString::number(mesh.bounds[b].size() - 1);
        QString cells;
        for (std::size_t l = 1; l < mesh.bounds[b].size(); ++l) cells += QString::number(mesh.bounds[b][l]) + QLatin1Char(' ');
        lines << cells;
    }
    lines << QStringLiteral("0");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QStringList DwgKontur::DropDamagedFileGrids(const std::string &text, const std::string &section) {
    // Every block, under the label the writer gives its grid: a label read
    // twice or a mesh that does not fit its block's lines names the block,
    // held or not.
    std::vector<std::string> labels;
    std::map<std::string, int> blocks;
    for (int i = 1; i <= ContourCount; ++i)
        if (IsBlock(i)) {
            labels.push_back("%GRID" + std::to_string(i));
            blocks[labels.back()] = i;
        }
    QStringList damaged;
    std::map<std::string, platform::GridMesh> read;
    const auto took = [&read](const std::string &label, platform::GridMesh &mesh) { read[label] = std::move(mesh); };
    for (const platform::GridFault &fault : platform::ReadGridsSection(text, section, labels, took, false)) {
        if (blocks.count(fault.label) == 0) {  // a label of no block: its mesh names none to drop
            damaged << QString::fromStdString(fault.error);
            continue;
        }
        KonturRecType &c = Contours[blocks[fault.label]];
        // Named once, for its first damage; a grid the drawing does not hold up
        // to date (its edges moved since) is meshed again or left out anyway.
        if (!GridUpToDate(blocks[fault.label])) continue;
        c.GridValid = false;
        c.Checksum = 0;
        c.GridFailure = QString::fromStdString(fault.error);
        damaged << c.GridFailure + QStringLiteral("\nThe grid of ") + BlockLabel(blocks[fault.label]) +
                       QStringLiteral(" is taken as missing: Project > Check, the Grids page or Save "
                                      "meshes it again.");
    }
    // A drawing older than version 3 keeps no boundaries with its triangle
    // grids: they are taken from the file's own mesh of the block, else the
    // grid is meshed again, as a save without them would not run.
    for (const auto &[label, b] : blocks) {
        KonturRecType &c = Contours[b];
        if (c.GridKind != 2 || !c.GridValid || !c.Grid.BoundaryText.isEmpty()) continue;
        const auto mesh = read.find(label);
        if (mesh != read.end() && SameTriangles(c.Grid, mesh->second)) {
            c.Grid.BoundaryText = BoundaryTextOf(mesh->second);
            continue;
        }
        c.GridValid = false;
        c.Checksum = 0;
        c.GridFailure = QStringLiteral("The drawing keeps no boundaries with the grid of ") + BlockLabel(b) +
                        QStringLiteral(", and %GRIDS holds no mesh of it to take them from.");
        damaged << c.GridFailure + QStringLiteral("\nThe grid of ") + BlockLabel(b) +
                       QStringLiteral(" is taken as missing: Project > Check, the Grids page or Save "
                                      "meshes it again.");
    }
    return damaged;
}

bool DwgKontur::CanBeStructured(int b) const {
    if (!IsBlock(b) || Contours[b].NObjects() != 4) return false;
    for (const KonturObjectRecType &e : Contours[b].Objects)
        if (!FindLineById(e.EdgeId)) return false;
    for (int c = 1; c <= ContourCount; ++c)
        if (BlockRelation(b, c) == 2) return false;
    return true;
}

void DwgKontur::SetBlockGridOptions(int b, bool structuredAllowed, bool delaunay,
                                    const QString &coefficient) {
    for (int i = 1; i <= ContourCount; ++i) {
        if (b != 0 ? i != b : Contours[i].Frame != CurrentFrame) continue;
        KonturRecType &c = Contours[i];
        c.StructuredAllowed = structuredAllowed && CanBeStructured(i);
        c.Delaunay = delaunay;
        c.Coefficient = coefficient;
    }
}

void DwgKontur::GetBlockGridOptions(int b, bool &delaunay, QString &coefficient) const {
    if (!ValidContour(b)) return;
    delaunay = Contours[b].Delaunay;
    coefficient = Contours[b].Coefficient;
}

bool DwgKontur::NormalizeFaceCorners(bool normalise, int b) {
    if (!ValidContour(b)) return false;
    KonturRecType &c = Contours[b];
    bool ok = true;
    int numbers[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t id = c.FacePoints[std::size_t(k)];
        const int n = id != 0 ? FindPointByIdExact(id) : 0;
        bool good = n != 0 && ContourHasPoint(b, n);
        for (int j = 0; j < k && good; ++j)
            if (c.FacePoints[std::size_t(j)] == id) good = false;
        if (!good) {
            c.FacePoints[std::size_t(k)] = 0;
            ok = false;
        }
        numbers[k] = n;
    }
    if (!ok || !normalise) return ok;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (Points[numbers[j]].Y < Points[numbers[i]].Y) std::swap(numbers[i], numbers[j]);
    const PointRecType &a = Points[numbers[0]], &bp = Points[numbers[1]];
    const double d = VectorAngle(bp.X - a.X, a.Y - bp.Y) * 180.0 / Pi;
    if ((d < 10 || d > 350 || std::fabs(d - 180) < 10) && bp.X < a.X) std::swap(numbers[0], numbers[1]);
    const int count = c.NObjects();
    int start = -1;
    for (int k = 0; k < count && start < 0; ++k) {
        int p = 0, q = 0;
        GetOrientedEnds(c.Objects[std::size_t(k)].EdgeId, p, q);
        if (p == numbers[0]) start = k;
    }
    if (start < 0) return false;
    int next = 0;
    for (int j = 0; j < 2 * count && next < 4; ++j) {
        int p = 0, q = 0;
        GetOrientedEnds(c.Objects[std::size_t((start + j) % count)].EdgeId, p, q);
        if (std::find(numbers, numbers + 4, p) == numbers + 4) continue;
        const std::int32_t id = Points[p].Id;
        bool already = false;
        for (int k = 0; k < next; ++k)
            if (c.FacePoints[std::size_t(k)] == id) already = true;
        if (already) continue;
        if (c.FacePoints[std::size_t(next)] != id) {
            c.FacePoints[std::size_t(next)] = id;
            Changed();
        }
        ++next;
    }
    return next == 4;
}

bool DwgKontur::MatchOppositeSides(int b, int &raised) {
    raised = 0;
    if (!ValidContour(b) || Contours[b].NObjects() != 4) return false;
    bool ok = true;
    // A block with an edge without nodes cannot be meshed: its grid only becomes
    // invalid, as in the regeneration itself.
    auto raise = [&](int n) {
        if (!IsBlock(n) || Contours[n].GridNeeded) return;
        if (!AllEdgesHaveIntervals(n)) {
            Contours[n].GridValid = false;
            return;
        }
        Contours[n].GridNeeded = true;
        ++raised;
    };
    for (int k = 0; k < 4; ++k) {
        const int o = (k + 2) % 4;
        KonturObjectRecType &ek = Contours[b].Objects[std::size_t(k)];
        KonturObjectRecType &eo = Contours[b].Objects[std::size_t(o)];
        if (ek.GridFwd.Intervals == eo.GridFwd.Intervals) continue;
        const bool kSelected = IsSelectedById(ek.EdgeId), oSelected = IsSelectedById(eo.EdgeId);
        const int state = oSelected ? 1 : kSelected ? 2 : 0;
        if (state == 0) {
            ok = false;
            continue;
        }
        KonturObjectRecType &changed = state == 1 ? ek : eo;
        changed.GridFwd.Intervals = state == 1 ? eo.GridFwd.Intervals : ek.GridFwd.Intervals;
        const std::int32_t edge = changed.EdgeId;
        const EdgeGridRecType setting = changed.GridFwd;
        CopyEdgeSettingToCoinciding(edge, setting);
        for (int c = 1; c <= ContourCount; ++c) {
            if (!ContourHoldsEdge(c, edge)) continue;
            raise(c);
            int owner = Contours[c].Owner;
            for (int guard = 0; ValidContour(owner) && !IsBlock(owner) && guard < MaxContours; ++guard)
                owner = Contours[owner].Owner;
            if (ValidContour(owner)) raise(owner);
        }
    }
    return ok;
}

void DwgKontur::AppendEdgeNodes(std::int32_t edge, int edgeNo, GridPointsType &list, int &count,
                                const EdgeGridRecType &setting) {
    if (setting.Intervals == 0) return;
    const int first = count + 1;
    EdgeGridNodes(false, edge, list, count, setting);
    if (count < first) return;
    if (edge < 0) ReverseGridPoints(first, count, list);
    for (int i = first; i <= count; ++i) {
        GridPointRecType &p = list[std::size_t(i)];
        p.EdgeNo = std::uint16_t(edgeNo);
        p.Dir = edge < 0 ? '-' : '+';
        p.EndFlag = 0;
    }
    const std::uint8_t end = setting.Intervals == 1 ? 1 : 2;
    list[std::size_t(first)].EndFlag = end;
    list[std::size_t(count)].EndFlag = end;
}

void DwgKontur::BuildStructuredSides(int b, std::array<GridPointsType, 4> &sides,
                                     std::array<int, 4> &counts) {
    counts = {0, 0, 0, 0};
    for (GridPointsType &s : sides) s.clear();
    if (!ValidContour(b) || !NormalizeFaceCorners(false, b)) return;
    KonturRecType &c = Contours[b];
    const int n = c.NObjects();
    int s = 0;
    for (int j = 0; j < 3 * n; ++j) {
        KonturObjectRecType &e = c.Objects[std::size_t(j % n)];
        int p = 0, q = 0;
        GetOrientedEnds(e.EdgeId, p, q);
        const std::int32_t start = ValidPoint(p) ? Points[p].Id : 0;
        if (s == 4 && start == c.FacePoints[0]) break;
        if (s < 4 && start == c.FacePoints[std::size_t(s)]) ++s;
        if (s == 0) continue;
        AppendEdgeNodes(e.EdgeId, j % n + 1, sides[std::size_t(s - 1)], counts[std::size_t(s - 1)],
                        e.GridFwd);
        e.Side = std::uint8_t(s);
    }
    ReverseGridPoints(1, counts[2], sides[2]);
    ReverseGridPoints(1, counts[3], sides[3]);
    for (int k = 0; k < 4; ++k) CompactGridPoints(counts[std::size_t(k)], sides[std::size_t(k)]);
}

void DwgKontur::GenerateGrids(int mode, QString &message) {
    message.clear();
    int need = 0, done = 0, failed = 0;
    std::vector<int> regenerated;
    for (int i = 1; i <= ContourCount; ++i) Contours[i].GridNeeded = false;
    for (int i = 1; i <= ContourCount; ++i) {
        KonturRecType &c = Contours[i];
        if (c.NotABlock) continue;
        const std::uint32_t crc = GridChecksum(i);
        if (crc == c.Checksum) continue;
        c.Checksum = crc;
        if (AllEdgesHaveIntervals(i)) {
            c.GridNeeded = true;
            ++need;
        } else {
            c.GridValid = false;
        }
    }
    const bool panel = need > 0;
    if (panel) Editor().CmShowWaitPanel(QStringLiteral("Creating grids..."));
    if (need > 1) Editor().CmSetWaitPanelProgress(0);
    auto progress = [&]() {
        if (need > 0) Editor().CmSetWaitPanelProgress(int(std::nearbyint(double(done) / need * 100)));
    };
    // Opposite sides that keep changing each other (two blocks pulling one shared
    // edge apart) end after a bounded number of rounds and go to the mesh generator.
    for (int round = 0, raisedAny = 1; raisedAny && round <= ContourCount + 2; ++round) {
        raisedAny = 0;
        for (int i = 1; i <= ContourCount; ++i) {
            KonturRecType &c = Contours[i];
            if (!c.GridNeeded) continue;
            bool structured = (mode == 1 ? c.GridKind == 1 : c.StructuredAllowed) && CanBeStructured(i);
            if (i == CopyTarget && ValidContour(CopySource) && Contours[CopySource].GridKind == 2)
                structured = false;
            if (structured) {
                for (int k = 0; k < 4; ++k) {
                    int p = 0, q = 0;
                    GetOrientedEnds(c.Objects[std::size_t(k)].EdgeId, p, q);
                    c.FacePoints[std::size_t(k)] = ValidPoint(p) ? Points[p].Id : 0;
                }
                structured = NormalizeFaceCorners(true, i);
            }
            if (!structured) continue;
            int raised = 0;
            const bool ok = MatchOppositeSides(i, raised);
            if (raised > 0) {
                need += raised;
                raisedAny = 1;
            }
            if (!ok) continue;
            regenerated.push_back(i);
            c.GridKind = 1;
            c.GridValid = true;
            c.GridNeeded = false;
            ++done;
            if (need > 1) progress();
        }
    }
    QStringList reasons;
    for (int i = 1; i <= ContourCount; ++i) {
        if (!Contours[i].GridNeeded) continue;
        bool ok = false;
        QString why;
        GenerateBlockGrid(false, i, ok, &why);
        Contours[i].GridNeeded = false;
        if (ok) {
            regenerated.push_back(i);
            Contours[i].GridFailure.clear();
        } else {
            // A failed block is tried again by the next regeneration, even unchanged.
            Contours[i].Checksum = 0;
            ++failed;
            reasons << why;
            Contours[i].GridFailure = why;
        }
        ++done;
        progress();
    }
    for (int i : regenerated)
        if (ValidContour(i)) Contours[i].Checksum = GridChecksum(i);
    if (panel) Editor().CmHideWaitPanel();
    if (failed > 0)
        message = (failed == 1 ? QStringLiteral("1 block") : QString::number(failed) + QStringLiteral(" blocks")) +
                  QStringLiteral(" grid creation failed.\n") + reasons.join(QLatin1Char('\n'));
}

QString DwgKontur::BlockLabel(int b) const {
    if (!ValidContour(b)) return QString();
    const QString name = GetParamStr(QStringLiteral("$N"), QString(), Contours[b].Description).trimmed();
    // Named as the solver names it, so a block reads the same in both.
    return QLatin1Char('"') + (name.isEmpty() ? QStringLiteral("No Name") : name) + QStringLiteral("\" (ID=") +
           QString::number(b) + QLatin1Char(')');
}

namespace {

// The mesh generator's own account of a failure: the first lines of its error
// log, on one line.
QString MesherLogText(const QString &fileName) {
    QFile log(fileName);
    if (!log.open(QIODevice::ReadOnly)) return QString();
    const QString text = QString::fromUtf8(log.read(2000)).simplified();
    return text.size() > 300 ? text.left(300) + QStringLiteral("...") : text;
}

// A failed check inside the generator names its source line ("assertion failed
// c != 0 file: block_rb.cpp, line: 187"): that tells the user nothing to mend.
bool IsInternalCheck(const QString &log) {
    static const QRegularExpression position(QStringLiteral("file: \\S+, line: \\d+"));
    return position.match(log).hasMatch();
}

// The launch's reason in the words of a block's message: the line after "Can
// not create grid." (what the program wrote to its standard error, the signal
// or the exit status that ended it), else a failure of the launch itself.
QString LaunchReason(const QString &error) {
    const QString text = error.trimmed();
    if (text.isEmpty() || text == QLatin1String("Can not create grid.")) return QString();
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    QString reason = newline < 0 ? QStringLiteral("the grid generator failed: ") + text
                                 : text.mid(newline + 1).simplified();
    if (!reason.isEmpty()) reason[0] = reason[0].toLower();
    return reason;
}

}  // namespace

QString DwgKontur::FormatXY(double x, double y) {
    auto text = [](double v) {
        QString t = QString::fromStdString(platform::FormatFixed(v, 6)).trimmed();
        if (t == QStringLiteral("-0.000000")) t = QStringLiteral("0.000000");
        return t;
    };
    return text(x) + QLatin1Char(' ') + text(-y);
}

DwgKontur::BlockGridInput DwgKontur::MakeBlockGridInput(int b, int unsetIntervals, int everyIntervals) {
    BlockGridInput input;
    GridPointsType list;
    int n = 0;
    for (const auto &[c, k] : BlockEdges(b)) {
        ++n;
        EdgeGridRecType setting = BlockEdgeSetting(b, c, k);
        if (setting.Intervals == 0) setting.Intervals = std::uint16_t(std::clamp(unsetIntervals, 0, 65535));
        if (everyIntervals > 0) setting.Intervals = std::uint16_t(std::min(everyIntervals, 65535));
        const std::int32_t edge = Contours[c].Objects[std::size_t(k)].EdgeId;
        input.Edges.push_back(edge);
        const int edgeIndex = int(input.Edges.size()) - 1;
        int count = 0;
        if (setting.Intervals > 0) AppendEdgeNodes(edge, n, list, count, setting);
        if (count == 0) continue;
        GridPointRecType current = list[1];
        input.Starts.push_back(current);
        // The generator splits a plain line at its middle. On a curved edge that
        // middle is off the curve (a circle of 24 intervals gets nodes 0.86 %
        // inside its radius), so a curve goes as fixed lines: its nodes are the
        // ones the Grids page set, all on the curve.
        const int spline = FindSplineById(edge);
        const bool edgeCurved = FindArcById(edge) != 0 || (spline != 0 && !Splines[std::size_t(spline)].IsPolyline);
        input.Curved = input.Curved || edgeCurved;
        const QString code =
            EdgeHasCoinsideMark(edge) || edgeCurved ? QStringLiteral("10") : QStringLiteral("1");
        for (int i = 2; i <= count; ++i) {
            const GridPointRecType &node = list[std::size_t(i)];
            if (std::hypot(double(node.X) - current.X, double(node.Y) - current.Y) <= 1e-30) continue;
            const QString line = FormatXY(current.X, current.Y) + QLatin1Char(' ') + FormatXY(node.X, node.Y) +
                                 QStringLiteral(" 0 1 ") + QString::number(n) + QLatin1Char(' ') + code +
                                 QStringLiteral("\r\n");
            input.Text += line.toUtf8();
            input.Pieces.push_back({current.X, current.Y, node.X, node.Y});
            input.PieceEdges.push_back(edgeIndex);
            current = node;
        }
    }
    return input;
}

void DwgKontur::GenerateBlockGrid(bool show, int b, bool &ok, QString *why) {
    ok = false;
    if (!IsBlock(b)) return;
    KonturRecType &block = Contours[b];
    // A block that had no grid and still has none is unchanged: a check that
    // tries its mesh again is no edit of the project.
    const bool hadGrid = block.GridValid;
    const QString folder = MeshExchangeFolder();
    const QString inName = QDir(folder).filePath(QStringLiteral("Grid_In.$$$"));
    const QString outName = QDir(folder).filePath(QStringLiteral("Grid_Out.$$$"));
    // The generator runs in the exchange folder and leaves its log there.
    const QString logName = QDir(folder).filePath(QStringLiteral("trimoraw_error.log"));
    QFile::remove(logName);
    const BlockGridInput input = MakeBlockGridInput(b);
    if (ShiftKeyDown()) {
        // Shows where each edge starts, one second apiece.
        for (const GridPointRecType &start : input.Starts) {
            DrawProgressMark(SchemeColor(5), start.X, start.Y);
            Editor().Repaint();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
    // Through the safe writer: a write the disk refuses says why, and no
    // file cut short is left for the generator to mesh.
    platform::SafeFile in;
    bool written = in.Open(QFile::encodeName(inName).toStdString()) &&
                   in.Write(std::string_view(input.Text.constData(), std::size_t(input.Text.size()))) &&
                   in.Commit();
    in.Cancel();
    const int segments = int(input.Pieces.size());
    const bool curved = input.Curved;
    std::vector<BoundaryPiece> pieces;
    for (const auto &p : input.Pieces) pieces.push_back({p[0], p[1], p[2], p[3]});
    // No region has fewer than three sides: a closed edge of one or two intervals
    // gives the generator nothing to mesh.
    const bool enclosing = segments >= 3;
    // Straight pieces between few nodes of a curve may cut across the block's
    // other edges, which the curve itself clears.
    const bool crossing = written && enclosing && curved && PiecesCross(pieces);
    if (written && enclosing && !crossing)
        Editor().RunMeshGenerator(show, inName, outName, ok, block.Coefficient, block.Delaunay);
    const bool read = ok && ReadMesherOutput(outName, block.Grid);
    if (!read && why) {
        QString reason;
        if (!written)
            reason = QStringLiteral("the grid generator's input could not be written: ") +
                     QString::fromStdString(in.Error());
        else if (!enclosing)
            reason = QStringLiteral("its boundary gives only ") + QString::number(segments) +
                     QStringLiteral(" segments; a region needs at least 3: give its edges more intervals.");
        else if (DrawingFinding cusp; (crossing || MesherLogText(logName).contains(QLatin1String("crossing contours"))) &&
                                      CuspFinding(b, input, cusp)) {
            // A cusp whose nodes cross at these intervals: the same words as Check's.
            reason = cusp.Cure;
            reason[0] = reason[0].toLower();
        } else if (crossing)
            reason = QStringLiteral("its curved edges, cut into straight pieces at their grid nodes, cross its "
                                    "other edges: give the curved edges more intervals.");
        else if (ok)
            reason = QStringLiteral("the grid generator's output could not be read.");
        else if (const QString log = MesherLogText(logName); IsInternalCheck(log))
            reason = QStringLiteral("the grid generator could not mesh its boundary. See that the block's outline "
                                    "and holes meet themselves and each other only at shared corners, then give "
                                    "its edges other intervals or the block another grid coefficient.");
        else if (!log.isEmpty())
            reason = QStringLiteral("the grid generator says: ") + log;
        else if (const QString launch = LaunchReason(Editor().MeshGeneratorError()); !launch.isEmpty())
            reason = launch;
        else
            reason = QStringLiteral("the grid generator gave no grid it could use.");
        *why = BlockLabel(b) + QStringLiteral(": ") + reason;
    }
    ok = read;
    block.GridValid = ok;
    if (ok) {
        QFile::remove(inName);
        block.GridKind = 2;
        if (show && ViewMode == 2) DrawBlockGrid(b);
    }
    QFile::remove(outName);
    if (ok || hadGrid) Changed();
}

namespace {

// Whole-token number parsers of the mesh file.
bool ParseRealToken(const QString &token, double &value) {
    bool ok = false;
    value = token.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ParseIntToken(const QString &token, std::int64_t &value) {
    bool ok = false;
    value = token.toLongLong(&ok);
    return ok;
}

}  // namespace

bool DwgKontur::ReadMesherOutput(const QString &fileName, UnstrGridType &grid) {
    ClearUnstrGrid(grid);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    int at = 0;
    auto tokens = [&](int line) {
        return lines[line].split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    };
    auto count = [&](std::int64_t &value) {
        if (at >= lines.size()) return false;
        const QStringList t = tokens(at++);
        return !t.isEmpty() && ParseIntToken(t[0], value) && value >= 0 && value <= MaxUnstrGridItems;
    };
    std::int64_t nNodes = 0, nCells = 0;
    if (!count(nNodes) || nNodes > lines.size()) return false;
    grid.Nodes.resize(std::size_t(nNodes));
    for (UnstrGridNodeRecType &node : grid.Nodes) {
        const QStringList t = tokens(at++);
        double x = 0, y = 0;
        if (t.size() < 2 || !ParseRealToken(t[0], x) || !ParseRealToken(t[1], y)) {
            ClearUnstrGrid(grid);
            return false;
        }
        node.X = double(float(x));
        node.Y = -double(float(y));
    }
    if (!count(nCells) || nCells < 1 || nCells > lines.size() - at) {
        ClearUnstrGrid(grid);
        return false;
    }
    grid.Cells.resize(std::size_t(nCells));
    for (UnstrGridCellRecType &cell : grid.Cells) {
        const QStringList t = tokens(at++);
        std::int64_t v[6] = {};
        bool good = t.size() >= 6;
        for (int k = 0; k < 6 && good; ++k) good = ParseIntToken(t[k], v[k]);
        for (int k = 0; k < 3 && good; ++k) good = v[k] >= 1 && v[k] <= nNodes;
        for (int k = 3; k < 6 && good; ++k) good = v[k] != 0 && v[k] <= nCells && v[k] >= -2147483647;
        if (!good) {
            ClearUnstrGrid(grid);
            return false;
        }
        cell = {std::int32_t(v[0]), std::int32_t(v[1]), std::int32_t(v[2]),
                std::int32_t(v[3]), std::int32_t(v[4]), std::int32_t(v[5])};
    }
    for (; at < lines.size(); ++at) {
        if (!grid.BoundaryText.isEmpty()) grid.BoundaryText += QLatin1Char('\n');
        grid.BoundaryText += lines[at];
    }
    return true;
}

void DwgKontur::ClearUnstrGrid(UnstrGridType &grid) {
    grid.Nodes.clear();
    grid.Cells.clear();
    grid.BoundaryText.clear();
}

void DwgKontur::ExchangeUnstrGrid(UnstrGridType &grid) {
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    const bool stream = mode == SerStreamRead || mode == SerStreamWrite;
    int u = 1;
    auto key = [&](const char *prefix) { SerKey(QLatin1String(prefix) + QString::number(u++)); };
    key("UG");
    std::int32_t n = std::int32_t(grid.Nodes.size());
    SerInteger(n);
    if (reading) {
        if (!SerOk()) return;
        if (n < 0 || n > MaxUnstrGridItems) {
            SerSetError(SerInvalidFormat);
            return;
        }
        ClearUnstrGrid(grid);
        grid.Nodes.resize(std::size_t(n));
    }
    for (UnstrGridNodeRecType &node : grid.Nodes) {
        if (!SerOk()) return;
        key("UG");
        SerDouble(node.X);
        SerDouble(node.Y);
    }
    key("UG");
    std::int32_t t = std::int32_t(grid.Cells.size());
    SerInteger(t);
    if (reading) {
        if (!SerOk()) return;
        if (t < 0 || t > MaxUnstrGridItems) {
            SerSetError(SerInvalidFormat);
            return;
        }
        grid.Cells.resize(std::size_t(t));
    }
    for (UnstrGridCellRecType &cell : grid.Cells) {
        if (!SerOk()) return;
        key("U");
        for (std::int32_t *v : {&cell.Node1, &cell.Node2, &cell.Node3, &cell.Nbr1, &cell.Nbr2, &cell.Nbr3})
            SerInteger(*v);
        if (reading)
            for (std::int32_t v : {cell.Node1, cell.Node2, cell.Node3})
                if (v < 1 || v > n) SerSetError(SerInvalidFormat);
    }
    if (Version <= 2 && !stream) return;
    SerKey(QStringLiteral("UNSTRGRIDBOUNDS"));
    QStringList lines;
    if (!grid.BoundaryText.isEmpty()) lines = grid.BoundaryText.split(QLatin1Char('\n'));
    std::int32_t count = std::int32_t(lines.size());
    SerInteger(count);
    if (reading) {
        if (!SerOk()) return;
        if (count < 0 || count > MaxUnstrGridItems) {
            SerSetError(SerInvalidFormat);
            return;
        }
        lines.clear();
        for (int i = 0; i < count && SerOk(); ++i) {
            QString line;
            SerString(line);
            lines << line;
        }
        grid.BoundaryText = lines.join(QLatin1Char('\n'));
    } else {
        for (QString &line : lines) SerString(line);
    }
    SerKey(QStringLiteral("UNSTRGRIDBOUNDSEND"));
}

// ---------------------------------------------------------------------------
// Solver sections

void DwgKontur::WriteGridLines(const std::vector<QString> &items) {
    // Ten items a line, each followed by one blank.
    QString line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        line += items[i] + QLatin1Char(' ');
        if ((i + 1) % 10 == 0 || i + 1 == items.size()) {
            OutputTextFile.WriteLine(line);
            line.clear();
        }
    }
}

void DwgKontur::WriteGridsSection() {
    OutputTextFile.WriteLine(QStringLiteral("%GRIDS"));
    for (int i = 1; i <= ContourCount; ++i) {
        const KonturRecType &c = Contours[i];
        if (!GridUpToDate(i)) continue;
        OutputTextFile.WriteLine(QStringLiteral("%GRID") + QString::number(i));
        if (c.GridKind == 1) {
            std::array<GridPointsType, 4> sides;
            std::array<int, 4> counts{};
            BuildStructuredSides(i, sides, counts);
            WriteStructuredGrid(false, sides, counts);
        } else if (c.GridKind == 2) {
            WriteTriangleGrid(c.Grid);
        }
    }
    OutputTextFile.WriteLine(QStringLiteral("%END"));
}

void DwgKontur::WriteStructuredGrid(bool draw, const std::array<GridPointsType, 4> &sides,
                                    const std::array<int, 4> &counts) {
    const int P = counts[0], Q = counts[3];
    // Opposite sides of unequal length make no grid of quadrilaterals.
    if (P < 1 || Q < 1 || counts[2] != P || counts[1] != Q) return;
    auto at = [&](int side, int k) -> const GridPointRecType & { return sides[std::size_t(side - 1)][std::size_t(k)]; };
    std::vector<ModelPoint> nodes(std::size_t(P) * Q);
    for (int i = 1; i <= Q; ++i) {
        const double eta = Q < 2 ? 0 : double(i - 1) / (Q - 1);
        for (int j = 1; j <= P; ++j) {
            const double xi = P < 2 ? 0 : double(j - 1) / (P - 1);
            auto blend = [&](int row, bool y) {
                const GridPointRecType &s4 = at(4, row), &s2 = at(2, row);
                return (1 - xi) * (y ? s4.Y : s4.X) + xi * (y ? s2.Y : s2.X);
            };
            ModelPoint &p = nodes[std::size_t((i - 1) * P + j - 1)];
            for (bool y : {false, true}) {
                const double s1 = y ? at(1, j).Y : at(1, j).X, s3 = y ? at(3, j).Y : at(3, j).X;
                const double v = blend(i, y) + (1 - eta) * (s1 - blend(1, y)) + eta * (s3 - blend(Q, y));
                (y ? p.Y : p.X) = float(v);
            }
        }
    }
    if (draw) {
        for (int i = 1; i <= Q; ++i) {
            for (int j = 1; j <= P; ++j) {
                const ModelPoint &p = nodes[std::size_t((i - 1) * P + j - 1)];
                int x1, y1, x2, y2;
                ModelToScreen(p.X, p.Y, x1, y1);
                if (j > 1) {
                    const ModelPoint &q = nodes[std::size_t((i - 1) * P + j - 2)];
                    ModelToScreen(q.X, q.Y, x2, y2);
                    DrawLine(x2, y2, x1, y1);
                }
                if (i > 1) {
                    const ModelPoint &q = nodes[std::size_t((i - 2) * P + j - 1)];
                    ModelToScreen(q.X, q.Y, x2, y2);
                    DrawLine(x2, y2, x1, y1);
                }
            }
        }
        DrawnGridCells += std::max(0, (P - 1) * (Q - 1));
        return;
    }
    OutputTextFile.WriteLine(QStringLiteral("points=") + QString::number(P * Q));
    OutputTextFile.WriteLine(QStringLiteral("cells=") + QString::number((P - 1) * (Q - 1)));
    OutputTextFile.WriteLine(QStringLiteral("type=rectangle"));
    std::vector<QString> items;
    items.reserve(nodes.size());
    for (const ModelPoint &p : nodes) items.push_back(FormatXY(p.X, p.Y));
    WriteGridLines(items);
    OutputTextFile.WriteLine(QStringLiteral("%"));
    auto cell = [P](int i, int j) { return (i - 1) * (P - 1) + j; };
    items.clear();
    for (int i = 1; i <= Q - 1; ++i) {
        for (int j = 1; j <= P - 1; ++j) {
            const int n1 = (i - 1) * P + j;
            const int values[8] = {n1,
                                   n1 + 1,
                                   n1 + P + 1,
                                   n1 + P,
                                   i == 1 ? -int(at(1, j).EdgeNo) : cell(i - 1, j),
                                   j == P - 1 ? -int(at(2, i).EdgeNo) : cell(i, j + 1),
                                   i == Q - 1 ? -int(at(3, j).EdgeNo) : cell(i + 1, j),
                                   j == 1 ? -int(at(4, i).EdgeNo) : cell(i, j - 1)};
            QString text;
            for (int k = 0; k < 8; ++k) text += (k ? QStringLiteral(" ") : QString()) + QString::number(values[k]);
            items.push_back(text);
        }
    }
    WriteGridLines(items);
    OutputTextFile.WriteLine(QStringLiteral("%"));
    int m = 0;
    for (int side = 1; side <= 4; ++side)
        for (int k = 1; k <= counts[std::size_t(side - 1)]; ++k) m = std::max<int>(m, at(side, k).EdgeNo);
    OutputTextFile.WriteLine(QString::number(m));
    for (int s = 1; s <= m; ++s) {
        for (int side = 1; side <= 4; ++side) {
            int f = 0, l = 0;
            for (int k = 1; k <= counts[std::size_t(side - 1)] - 1; ++k) {
                if (at(side, k).EdgeNo != s) continue;
                if (!f) f = k;
                l = k;
            }
            if (!f) continue;
            bool forward = at(side, f).Dir != '-';
            if (side >= 3) forward = !forward;
            auto cellAt = [&](int t) {
                switch (side) {
                case 1:
                    return t;
                case 2:
                    return (P - 1) * (t - 1) + P - 1;
                case 3:
                    return (P - 1) * (Q - 2) + t;
                default:
                    return (P - 1) * (t - 1) + 1;
                }
            };
            OutputTextFile.WriteLine(QString::number(l - f + 1));
            QString line;
            for (int t = forward ? f : l; forward ? t <= l : t >= f; t += forward ? 1 : -1)
                line += QLatin1Char(' ') + QString::number(cellAt(t));
            OutputTextFile.WriteLine(line);
            break;
        }
    }
    OutputTextFile.WriteLine(QStringLiteral("0"));
}

void DwgKontur::WriteTriangleGrid(const UnstrGridType &grid) {
    OutputTextFile.WriteLine(QStringLiteral("points=") + QString::number(grid.Nodes.size()));
    OutputTextFile.WriteLine(QStringLiteral("cells=") + QString::number(grid.Cells.size()));
    OutputTextFile.WriteLine(QStringLiteral("type=triangle"));
    std::vector<QString> items;
    items.reserve(grid.Nodes.size());
    for (const UnstrGridNodeRecType &p : grid.Nodes) items.push_back(FormatXY(p.X, p.Y));
    WriteGridLines(items);
    OutputTextFile.WriteLine(QStringLiteral("%"));
    items.clear();
    for (const UnstrGridCellRecType &c : grid.Cells) {
        // Neighbours across the sides 1-2, 2-3 and 3-1.
        items.push_back(QString::number(c.Node1) + QLatin1Char(' ') + QString::number(c.Node2) +
                        QLatin1Char(' ') + QString::number(c.Node3) + QLatin1Char(' ') +
                        QString::number(c.Nbr3) + QLatin1Char(' ') + QString::number(c.Nbr1) +
                        QLatin1Char(' ') + QString::number(c.Nbr2));
    }
    WriteGridLines(items);
    OutputTextFile.WriteLine(QStringLiteral("%"));
    if (!grid.BoundaryText.isEmpty())
        for (const QString &line : grid.BoundaryText.split(QLatin1Char('\n'))) OutputTextFile.WriteLine(line);
}

void DwgKontur::WriteBlocksSection() {
    OutputTextFile.WriteLine(QStringLiteral("%BLOCKS"));
    auto tag = [](const QString &description, const char *key) {
        const QString value = GetParamStr(QLatin1String(key), QString(), description).trimmed();
        return value.isEmpty() ? QStringLiteral("-") : value;
    };
    for (int j = 1; j <= ContourCount; ++j) {
        if (!IsBlock(j)) continue;
        const KonturRecType &c = Contours[j];
        OutputTextFile.WriteLine(QStringLiteral("#BLOCK_") + QString::number(j));
        QString lines = QStringLiteral("#LINES ");
        for (const auto &[k, e] : BlockEdges(j))
            lines += QLatin1Char(' ') + QString::number(Contours[k].Objects[std::size_t(e)].EdgeId);
        OutputTextFile.WriteLine(lines);
        OutputTextFile.WriteLine(QStringLiteral("#WHAT ") + tag(c.Description, "$M"));
        OutputTextFile.WriteLine(QStringLiteral("#NAME ") + tag(c.Description, "$N"));
        OutputTextFile.WriteLine(QStringLiteral("#FEATURES ") + tag(c.Description, "$P"));
        OutputTextFile.WriteLine(QStringLiteral("#GRID #GR") + QString::number(j));
    }
    OutputTextFile.WriteLine(QStringLiteral("%END"));
}

// ---------------------------------------------------------------------------
// Edge grid settings, grid copying and grid display

void DwgKontur::GetEdgeGridParam(int b, std::int32_t edge, EdgeGridRecType &setting) const {
    for (int c = 1; c <= ContourCount; ++c) {
        if (Contours[c].NotABlock) continue;
        if (b != 0 && BlockRelation(b, c) == 0) continue;
        if (!MayContain(edge, c)) continue;
        for (const KonturObjectRecType &e : Contours[c].Objects) {
            if (AbsId(e.EdgeId) != AbsId(edge)) continue;
            setting = (b != 0 && BlockRelation(b, c) == 2) ? e.GridBack : e.GridFwd;
            return;
        }
    }
}

namespace {

// The interval count scaled by a length ratio, at least `least`; 0 when it is
// beyond the 16-bit field (the caller refuses the whole change then).
int ScaledIntervals(int intervals, double length, double base, int least) {
    const double scaled = std::max<double>(std::nearbyint(intervals * length / base), least);
    return std::isfinite(scaled) && scaled <= 65535 ? int(scaled) : 0;
}

const QString InvalidIntervals = QStringLiteral("Invalid number of intervals.");

}  // namespace

void DwgKontur::ApplyEdgeGridParam(int mode, std::int32_t baseEdge, bool &applied,
                                   const EdgeGridRecType &setting, QString &message) {
    applied = false;
    message.clear();
    double base = -1;
    if (baseEdge != 0) GetObjectLength(baseEdge, base);
    // Every count is worked out before anything changes.
    struct Change {
        int c, k;
        EdgeGridRecType s;
    };
    std::vector<Change> changes;
    for (int b = 1; b <= ContourCount; ++b) {
        if (!IsBlock(b) || Contours[b].Frame != CurrentFrame) continue;
        for (int c = 1; c <= ContourCount; ++c) {
            if (BlockRelation(b, c) == 0) continue;
            for (int k = 0; k < Contours[c].NObjects(); ++k) {
                const KonturObjectRecType &e = Contours[c].Objects[std::size_t(k)];
                const bool takes = mode == 2 || (mode == 0 && IsSelectedById(e.EdgeId)) ||
                                   (mode == 1 && e.GridFwd.Intervals == 0);
                if (!takes) continue;
                EdgeGridRecType s = setting;
                if (base > 0) {
                    double length = 0;
                    GetObjectLength(e.EdgeId, length);
                    const char kind = ObjectKindLetter(e.EdgeId);
                    const int n = ScaledIntervals(setting.Intervals, length, base, kind == 'A' || kind == 'C' ? 3 : 1);
                    if (n == 0) {
                        message = InvalidIntervals;
                        return;
                    }
                    s.Intervals = std::uint16_t(n);
                }
                changes.push_back({c, k, s});
            }
        }
    }
    ++RedrawSuspend;
    for (const Change &ch : changes) {
        KonturObjectRecType &e = Contours[ch.c].Objects[std::size_t(ch.k)];
        if (mode == 1 && !IsSelectedById(e.EdgeId)) SelectById('Y', e.EdgeId);
        e.GridFwd = ch.s;
        e.GridBack = ch.s;
        CopyEdgeSettingToCoinciding(e.EdgeId, ch.s);
        applied = true;
    }
    Changed();
    --RedrawSuspend;
}

void DwgKontur::ApplyBlockGridParam(int b, bool all, const EdgeGridRecType &setting, QString &message) {
    message.clear();
    if (!ValidContour(b)) return;
    double base = -1;
    std::int32_t first = 0;
    BestSelOrder = -1;
    FindSelectedByOrder(true, first);
    if (first != 0 && ObjectExists(first)) GetObjectLength(first, base);
    struct Change {
        int c, k;
        EdgeGridRecType s;
    };
    std::vector<Change> changes;
    for (int c = 1; c <= ContourCount; ++c) {
        if (BlockRelation(b, c) == 0) continue;
        for (int k = 0; k < Contours[c].NObjects(); ++k) {
            const KonturObjectRecType &e = Contours[c].Objects[std::size_t(k)];
            const bool selected = IsSelectedById(e.EdgeId);
            if (!selected && !all) continue;
            EdgeGridRecType s = setting;
            if (!selected && base > 0) {
                double length = 0;
                GetObjectLength(e.EdgeId, length);
                const char kind = ObjectKindLetter(e.EdgeId);
                const int n = ScaledIntervals(setting.Intervals, length, base, kind == 'A' || kind == 'C' ? 3 : 1);
                if (n == 0) {
                    message = InvalidIntervals;
                    return;
                }
                s.Intervals = std::uint16_t(n);
            }
            changes.push_back({c, k, s});
        }
    }
    for (const Change &ch : changes) {
        KonturObjectRecType &e = Contours[ch.c].Objects[std::size_t(ch.k)];
        (BlockRelation(b, ch.c) == 2 ? e.GridBack : e.GridFwd) = ch.s;
        CopyEdgeSettingToCoinciding(e.EdgeId, ch.s);
    }
    Changed();
}

void DwgKontur::CopyEdgeSettingToCoinciding(std::int32_t edge, const EdgeGridRecType &setting) {
    if (!EdgeHasCoinsideMark(edge)) return;
    for (int c = 1; c <= ContourCount; ++c) {
        if (!MayContain(edge, c)) continue;
        for (KonturObjectRecType &e : Contours[c].Objects) {
            if (AbsId(e.EdgeId) != AbsId(edge)) continue;
            e.GridFwd = setting;
            e.GridBack = setting;
        }
    }
}

void DwgKontur::MatchCoinsideEdgeGrids() {
    for (int b = 1; b <= ContourCount; ++b) {
        if (!IsBlock(b)) continue;
        for (const KonturObjectRecType &edge : Contours[b].Objects) {
            const std::int32_t id = edge.EdgeId;
            if (!EdgeHasCoinsideMark(id)) continue;
            EdgeGridRecType chosen;
            for (int c = 1; c <= ContourCount; ++c)
                for (const KonturObjectRecType &e : Contours[c].Objects) {
                    if (AbsId(e.EdgeId) != AbsId(id)) continue;
                    if (e.GridFwd.Intervals > chosen.Intervals) chosen = e.GridFwd;
                    if (e.GridBack.Intervals > chosen.Intervals) chosen = e.GridBack;
                }
            for (int c = 1; c <= ContourCount; ++c)
                for (KonturObjectRecType &e : Contours[c].Objects)
                    if (AbsId(e.EdgeId) == AbsId(id)) e.GridFwd = e.GridBack = chosen;
        }
    }
}

void DwgKontur::MarkAutoCoinsideEdges() {
    ClearMark(Of::AutoCoinside);
    ResetIdIterator();
    for (std::int32_t id = 0;;) {
        NextId(id);
        if (id == 0) break;
        int holders[2] = {0, 0}, found = 0;
        for (int b = 1; b <= ContourCount && found < 2; ++b) {
            if (!IsBlock(b)) continue;
            for (int c = 1; c <= ContourCount; ++c) {
                if (BlockRelation(b, c) == 0 || !ContourHoldsEdge(c, id)) continue;
                holders[found++] = b;
                break;
            }
        }
        if (found != 2) continue;
        const QString m1 = GetParamStr(QStringLiteral("$M"), QString(), Contours[holders[0]].Description);
        const QString m2 = GetParamStr(QStringLiteral("$M"), QString(), Contours[holders[1]].Description);
        if (m1.isEmpty() || m2.isEmpty()) continue;
        bool mark = false;
        for (const QString &a : m1.split(QLatin1Char(','))) {
            for (const QString &b : m2.split(QLatin1Char(','))) {
                const QString c1 = GetMaterialCategory(a), c2 = GetMaterialCategory(b);
                const QString pair = c1 < c2 ? c1 + QLatin1Char(',') + c2 : c2 + QLatin1Char(',') + c1;
                for (int k = 1; k <= CategoryPairCount && !mark; ++k)
                    if (CategoryPairs[std::size_t(k)] == pair) mark = true;
                if (mark) break;
            }
            if (mark) break;
        }
        if (mark) SetFlagOfId(Of::AutoCoinside, id);
    }
}

bool DwgKontur::RectangleSides(int b, std::array<std::int32_t, 4> &sides) const {
    if (!IsBlock(b) || Contours[b].NObjects() != 4) return false;
    for (int c = 1; c <= ContourCount; ++c)
        if (BlockRelation(b, c) == 2) return false;
    struct Side {
        std::int32_t Id;
        float Key;
    };
    std::vector<Side> horizontal, vertical;
    for (const KonturObjectRecType &e : Contours[b].Objects) {
        const int n = FindLineById(e.EdgeId);
        if (!n) return false;
        float x1, y1, x2, y2;
        GetLineCoords(n, x1, y1, x2, y2);
        const double dx = std::fabs(double(x1) - x2), dy = std::fabs(double(y1) - y2);
        if (dx > dy) {
            if (dy > 0.05 * dx) return false;
            horizontal.push_back({AbsId(e.EdgeId), y2});
        } else {
            if (dx > 0.05 * dy) return false;
            vertical.push_back({AbsId(e.EdgeId), x1});
        }
    }
    if (horizontal.size() != 2 || vertical.size() != 2) return false;
    auto byKey = [](const Side &a, const Side &c) { return a.Key < c.Key; };
    std::stable_sort(horizontal.begin(), horizontal.end(), byKey);
    std::stable_sort(vertical.begin(), vertical.end(), byKey);
    sides = {horizontal[0].Id, horizontal[1].Id, vertical[0].Id, vertical[1].Id};
    return true;
}

void DwgKontur::CopyBlockGrid(int a, int b, QString &message) {
    message.clear();
    bool ok = IsBlock(a) && IsBlock(b), shapeOk = ok;
    auto inner = [&](int block) {
        int n = 0;
        for (int c = 1; c <= ContourCount; ++c)
            if (BlockRelation(block, c) == 2) ++n;
        return n;
    };
    std::vector<std::int32_t> A, B;
    if (ok) {
        for (const auto &[c, k] : BlockEdges(a)) A.push_back(AbsId(Contours[c].Objects[std::size_t(k)].EdgeId));
        for (const auto &[c, k] : BlockEdges(b)) B.push_back(AbsId(Contours[c].Objects[std::size_t(k)].EdgeId));
        if (inner(a) != inner(b) || Contours[a].NObjects() != Contours[b].NObjects() || A.size() != B.size())
            ok = shapeOk = false;
    }
    if (ok) {
        const BoundsType &ba = Contours[a].Bounds, &bb = Contours[b].Bounds;
        const double wa = double(ba.maxX) - ba.minX, ha = double(ba.maxY) - ba.minY;
        const double wb = double(bb.maxX) - bb.minX, hb = double(bb.maxY) - bb.minY;
        if (wa < 1e-30 || ha < 1e-30 || wb < 1e-30 || hb < 1e-30) ok = false;
        auto normalised = [this](std::int32_t id, const BoundsType &box, double w, double h) {
            ModelBox e;
            GetObjectBounds(id, e);
            return std::array<double, 4>{(e.minX - box.minX) / w, (e.maxX - box.minX) / w,
                                         (e.minY - box.minY) / h, (e.maxY - box.minY) / h};
        };
        for (std::size_t p = 0; p < A.size() && ok; ++p) {
            const auto na = normalised(A[p], ba, wa, ha);
            const char kindA = ObjectKindLetter(A[p]);
            double best = -1;
            std::size_t chosen = 0;
            for (std::size_t q = p; q < B.size(); ++q) {
                const char kindB = ObjectKindLetter(B[q]);
                const bool sameKind = (kindA == 'L') == (kindB == 'L') && (kindA == 'S') == (kindB == 'S');
                if (!sameKind) continue;
                const auto nb = normalised(B[q], bb, wb, hb);
                double score = 0;
                bool close = true;
                for (int k = 0; k < 4; ++k) {
                    const double d = std::fabs(na[std::size_t(k)] - nb[std::size_t(k)]);
                    if (d > 0.25) close = false;
                    score += d;
                }
                if (close && (best < 0 || score < best)) {
                    best = score;
                    chosen = q;
                }
            }
            if (best < 0)
                ok = false;
            else
                std::swap(B[p], B[chosen]);
        }
    }
    if (!ok && shapeOk) {
        std::array<std::int32_t, 4> sa{}, sb{};
        if (RectangleSides(a, sa) && RectangleSides(b, sb)) {
            ok = true;
            A.assign(sa.begin(), sa.end());
            B.assign(sb.begin(), sb.end());
        }
    }
    for (int pass = 1; pass <= 2 && ok; ++pass) {
        std::size_t position = 0;
        for (int relation = 1; relation <= 2 && ok; ++relation) {
            for (int c = 1; c <= ContourCount && ok; ++c) {
                if (BlockRelation(a, c) != relation) continue;
                for (const KonturObjectRecType &e : Contours[c].Objects) {
                    if (!ok) break;
                    // The rectangle fall-back pairs the sides by their place, not by order.
                    std::size_t at = position++;
                    if (A.size() == 4 && A[at < A.size() ? at : 0] != AbsId(e.EdgeId)) {
                        const auto it = std::find(A.begin(), A.end(), AbsId(e.EdgeId));
                        at = std::size_t(it - A.begin());
                    }
                    if (at >= B.size()) {
                        ok = false;
                        break;
                    }
                    const std::int32_t f = B[at];
                    EdgeGridRecType s = relation == 1 ? e.GridFwd : e.GridBack;
                    double le = 0, lf = 0;
                    GetObjectLength(e.EdgeId, le);
                    GetObjectLength(f, lf);
                    if (ScaleIntervalsOnCopy && le > 1e-30 && lf > 1e-30) {
                        const int n = ScaledIntervals(s.Intervals, lf, le, s.Intervals > 1 ? 2 : 1);
                        if (n == 0) {
                            message = InvalidIntervals;
                            return;
                        }
                        s.Intervals = std::uint16_t(n);
                    }
                    bool held = false;
                    for (int d = 1; d <= ContourCount; ++d) {
                        if (BlockRelation(b, d) != relation || !ContourHoldsEdge(d, f)) continue;
                        held = true;
                        if (pass == 1) continue;
                        for (KonturObjectRecType &target : Contours[d].Objects)
                            if (AbsId(target.EdgeId) == f) (relation == 1 ? target.GridFwd : target.GridBack) = s;
                    }
                    if (!held) ok = false;
                    if (pass == 2 && held) {
                        bool marked = false;
                        GetCoinside(e.EdgeId, marked);
                        SetCoinside(f, marked);
                        CopyEdgeSettingToCoinciding(f, s);
                    }
                }
            }
        }
    }
    if (!ok) {
        message = QStringLiteral("Can't copy - blocks do not match.");
        return;
    }
    if (Contours[a].GridKind == 1) Contours[b].StructuredAllowed = true;
    Contours[b].Delaunay = Contours[a].Delaunay;
    Contours[b].Coefficient = Contours[a].Coefficient;
    Changed();
    CopySource = a;
    CopyTarget = b;
    GenerateGrids(0, message);
    SaveCoinsideMarks();
    CopySource = CopyTarget = 0;
}

void DwgKontur::SelectGridBlock(int b) {
    CurrentGridBlock = ValidContour(b) ? b : 0;
    ClearMark(Of::GridBlockEdge);
    if (!CurrentGridBlock) return;
    for (int c = 1; c <= ContourCount; ++c)
        if (BlockRelation(b, c) != 0)
            for (const KonturObjectRecType &e : Contours[c].Objects) SetFlagOfId(Of::GridBlockEdge, e.EdgeId);
}

void DwgKontur::DrawGrids() {
    if (DrawingSuspended()) return;
    BeginUpdate();
    for (int k = 1; k <= ContourCount && !AbortPending(); ++k)
        if (Contours[k].Frame == CurrentFrame) DrawBlockGrid(k);
    for (const ModelPoint &p : DebugPoints) {
        int sx, sy;
        ModelToScreen(p.X, p.Y, sx, sy);
        SetPen(PmCopy, PsSolid, SchemeColor(5), 0);
        DrawLine(sx - 3, sy - 3, sx + 4, sy + 4);
        DrawLine(sx - 3, sy + 3, sx + 4, sy - 4);
    }
    EndUpdate();
}

void DwgKontur::DrawBlockGrid(int k) {
    if (DrawingSuspended() || !IsBlock(k)) return;
    KonturRecType &c = Contours[k];
    if (!c.GridValid) return;
    const QString material = GetParamStr(QStringLiteral("$M"), QString(), c.Description);
    TColor fill, line;
    if (ColourGridsByMaterial && !material.isEmpty()) {
        fill = GetMaterialColorBySolver(material);
        line = k == CurrentGridBlock ? InvertColor(fill) : ContrastTextColor(fill);
    } else {
        fill = SchemeColor(1);
        line = SchemeColor(k == CurrentGridBlock || c.Selected ? 13 : 12);
    }
    BeginUpdate();
    SetPen(PmCopy, PsSolid, ShadeColor(GridsContrast, line, fill), 0);
    if (c.GridKind == 1) {
        std::array<GridPointsType, 4> sides;
        std::array<int, 4> counts{};
        BuildStructuredSides(k, sides, counts);
        c.GridValid = counts[0] != 0 && counts[0] == counts[2] && counts[1] != 0 && counts[1] == counts[3];
        if (c.GridValid) WriteStructuredGrid(true, sides, counts);
    } else if (c.GridKind == 2) {
        const auto &nodes = c.Grid.Nodes;
        const std::int32_t n = std::int32_t(nodes.size());
        for (const UnstrGridCellRecType &t : c.Grid.Cells) {
            if (AbortPending()) break;
            const std::int32_t v[3] = {t.Node1, t.Node2, t.Node3};
            if (std::any_of(v, v + 3, [n](std::int32_t i) { return i < 1 || i > n; })) continue;
            int sx[3], sy[3];
            for (int j = 0; j < 3; ++j)
                ModelToScreen(nodes[std::size_t(v[j] - 1)].X, nodes[std::size_t(v[j] - 1)].Y, sx[j], sy[j]);
            DrawTriangle(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2]);
        }
        DrawnGridCells += int(c.Grid.Cells.size());
    }
    EndUpdate();
}

void DwgKontur::DrawEdgeNodes() {
    if (DrawingSuspended()) return;
    GridPointsType none;
    int count = 0;
    BeginUpdate();
    for (int b = 1; b <= ContourCount; ++b) {
        if (!IsBlock(b) || Contours[b].Frame != CurrentFrame) continue;
        const bool shown = ((GridViewMode == 1 || GridViewMode == 6) && b == CurrentGridBlock) ||
                           ((GridViewMode == 2 || GridViewMode == 3) && Contours[b].Selected) ||
                           GridViewMode == 4;
        if (!shown) continue;
        for (int c = 1; c <= ContourCount; ++c) {
            const int relation = BlockRelation(b, c);
            if (relation == 0 || (GridViewMode == 4 && relation != 1)) continue;
            for (int e = 0; e < Contours[c].NObjects(); ++e)
                EdgeGridNodes(true, Contours[c].Objects[std::size_t(e)].EdgeId, none, count,
                              BlockEdgeSetting(b, c, e));
        }
    }
    EndUpdate();
}
