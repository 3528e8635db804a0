/*
 * Reads a text dump of the dice geometry into points, curves and blocks, and works out the arcs.
 * ReadDiceOutline depends on order: a curve's point numbers are checked against the points read so
 * far, and a block's curve ids are looked up among the finished curves; arc parameters and
 * circles' extents follow last. ReadBlockList goes a shorter way and takes only ids, LED types and
 * names into an OLedLinc. Positions of points, curves and blocks count from 1, and the lookups
 * return -1 for an unknown id.
 */
#include "circuit/DwSystem.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

std::optional<std::vector<std::u16string>> ReadLines(const std::u16string &path) {
    QFile file(QString::fromStdU16String(path));
    // nullopt stands for a file that could not be opened; an empty file gives one empty line
    // instead.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<std::u16string> lines;
    for (QByteArray line : file.readAll().split('\n')) {
        // With the carriage return left on, the exact comparisons with "%BLOCKS" and "%END" would
        // fail for files with CRLF line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(ToU16(line.toStdString()));
    }
    return lines;
}

std::vector<std::u16string> Words(const std::u16string &line) {
    std::vector<std::u16string> words;
    std::u16string word;
    // Each call continues from the position the last one returned, and a result of 0 or less ends
    // the line.
    for (int at = GetWord(line, word, 1, 0); at > 0; at = GetWord(line, word, 1, at))
        words.push_back(word);
    return words;
}

// A block's name is the rest of its "#NAME" line, blanks inside kept ("Die 1").
std::u16string NameOf(const std::u16string &line) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
    // Skips leading blanks and the keyword, then trims what is left: "#NAME  Die 1 " gives "Die
    // 1", and the keyword alone gives "-".
    std::size_t at = 0;
    while (at < line.size() && blank(line[at]))
        ++at;
    while (at < line.size() && !blank(line[at]))
        ++at;
    std::size_t end = line.size();
    while (end > at && blank(line[end - 1]))
        --end;
    while (at < end && blank(line[at]))
        ++at;
    return at < end ? line.substr(at, end - at) : std::u16string(u"-");
}

std::u16string After(const std::u16string &text, char16_t c) {
    const std::size_t at = text.find(c);
    return at == std::u16string::npos ? std::u16string() : text.substr(at + 1);
}

std::u16string Formatted(const char *format, double a, double b, double c, double d, double e) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e);
    return ToU16(buffer);
}

// One curve record; points outside 1..nPoints end it.
DwLine ReadCurve(const std::u16string &line, int nPoints) {
    const std::vector<std::u16string> w = Words(line);
    DwLine curve;
    const std::u16string head = w.empty() ? u"" : w[0];
    // The kind stands before "#" and the id after "=": "Arc#1=7" gives kind 1 and id 7. An unknown
    // word gives kind -1 and a curve without points.
    const std::u16string kind = head.substr(0, head.find(u'#'));
    curve.kind = kind == u"Line" ? 0 : kind == u"Arc" ? 1 : kind == u"Splain" ? 2 : -1;
    curve.id = WTextToInt(After(head, u'='));
    std::vector<int> numbers;
    for (std::size_t i = 1; i < w.size(); ++i)
        numbers.push_back(WTextToInt(w[i]));
    auto take = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n && i < numbers.size(); ++i) {
            if (numbers[i] < 1 || numbers[i] > nPoints)
                return;
            curve.points.push_back(numbers[i]);
        }
    };
    // An arc record starting with 0 takes the two numbers after it, so 0 4 9 gives the centre 4
    // and the rim point 9; otherwise the first three are taken. A "Splain" record has its point
    // count in second place: 1 3 5 6 7 gives the points 5, 6 and 7.
    if (curve.kind == 0)
        take(0, 2);
    else if (curve.kind == 1)
        take(numbers.empty() || numbers[0] == 0 ? 1 : 0, numbers.empty() || numbers[0] == 0 ? 2 : 3);
    else if (curve.kind == 2 && numbers.size() > 1 && numbers[1] > 0)
        take(2, static_cast<std::size_t>(numbers[1]));
    return curve;
}

}  // namespace

void Gpoint::SetPolar() {
    length = std::sqrt(x * x + y * y);
    // A point at the origin has no direction, and dividing by its length would spoil the angle, so
    // 0 is set.
    if (length < 1e-32) {
        angle = 0;
        return;
    }
    // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. acos
    // covers only 0 to pi, so points with negative y are mirrored: (0, -1) gives 2 pi - pi / 2 = 3
    // pi / 2.
    angle = std::acos(std::clamp(x / length, -1.0, 1.0));
    if (y < 0)
        angle = TwoPi - angle;
}

double TriangleArea(const Gpoint &a, const Gpoint &b, const Gpoint &c) {
    // The area is signed: (0,0), (1,0), (0,1) run counter-clockwise and give +0.5, the reverse
    // order gives -0.5. ComputeArc needs only the sign, to tell the sides of a chord apart.
    return ((a.x - b.x) * (a.y + b.y) + (b.x - c.x) * (b.y + c.y) + (c.x - a.x) * (a.y + c.y)) * 0.5;
}

void ComputeArc(DwLine &curve, const std::vector<DwPoint> &points) {
    curve.param.clear();
    auto at = [&](int k) {
        const DwPoint &p = points[static_cast<std::size_t>(curve.points[static_cast<std::size_t>(k)] - 1)];
        return Gpoint{p.x, p.y, 0, 0};
    };
    // The first point is the centre and the second lies on the rim, so the arc is a full turn from
    // angle 0.
    if (curve.points.size() == 2) {
        const Gpoint c = at(0), p = at(1);
        const double r = std::hypot(p.x - c.x, p.y - c.y);
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "xc=%6.4e;yc=%6.4e;r=%6.4e;fi=0.0;dfi=%1.4lf;", c.x, c.y, r, TwoPi);
        curve.param = ToU16(buffer);
        return;
    }
    if (curve.points.size() != 3)
        return;
    const Gpoint p1 = at(0), p2 = at(1), p3 = at(2);
    const double ax = p3.x - p2.x, ay = p3.y - p2.y, bx = p1.x - p2.x, by = p1.y - p2.y;
    const double det = ax * by - ay * bx;
    // det is twice the signed area of the triangle. Near zero the points lie on a line and have no
    // circumcentre, so param stays empty and the curve is drawn through its points.
    if (std::fabs(det) < 1e-16)
        return;
    // Circumcentre relative to the middle point.
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    const double ux = (by * a2 - ay * b2) / (2 * det), uy = (ax * b2 - bx * a2) / (2 * det);
    const Gpoint centre{p2.x + ux, p2.y + uy, 0, 0};
    const double r = std::hypot(ux, uy);
    Gpoint start{p1.x - centre.x, p1.y - centre.y, 0, 0}, end{p3.x - centre.x, p3.y - centre.y, 0, 0};
    start.SetPolar();
    end.SetPolar();
    const double fi = start.angle;
    double dfi = end.angle - fi;
    const Gpoint half{centre.x + r * std::cos(fi + dfi / 2), centre.y + r * std::sin(fi + dfi / 2), 0, 0};
    // The difference of the angles describes one of the two arcs between the ends; if its middle
    // is not on p2's side of the chord, the other one is taken. From (1,0) over (0,-1) to (-1,0),
    // dfi is first pi with its middle at (0,1), and so becomes -pi.
    if ((TriangleArea(p1, p3, half) > 0) != (TriangleArea(p1, p3, p2) > 0))
        dfi = dfi > 0 ? dfi - TwoPi : dfi + TwoPi;
    curve.param = Formatted("xc=%6.4e;yc=%6.4e;r=%6.4e;fi=%1.4lf;dfi=%1.4lf;", centre.x, centre.y, r, fi, dfi);
}

std::u16string DwSystem::ReadDiceOutline(const std::u16string &path) {
    const auto lines = ReadLines(path);
    if (!lines)
        return u"Error: File not found.";
    const auto blocksAt = std::find(lines->begin(), lines->end(), u"%BLOCKS");
    if (blocksAt == lines->end())
        return u"Error: Section not found.";

    // Filled aside and moved over this object at the end. The old changeCount goes along, because
    // setting the new one is left to the caller.
    DwSystem read;
    read.changeCount = changeCount;
    std::size_t i = 0;
    // The -1 for a line with another key must differ from a count of 0, which is a valid empty
    // list; negative counts are read as 0.
    auto countOf = [](const std::u16string &line, const char16_t *key) {
        return line.substr(0, line.find(u'=')) == key ? std::max(WTextToInt(After(line, u'=')), 0) : -1;
    };
    for (; i < lines->size() && (*lines)[i] != u"%END"; ++i) {
        const std::u16string &line = (*lines)[i];
        if (const int n = countOf(line, u"Number of points"); n >= 0) {
            // Each record takes the next line by advancing i, and the test against the size ends a
            // list that the file cuts short.
            for (int k = 1; k <= n && i + 1 < lines->size(); ++k) {
                const std::vector<std::u16string> w = Words((*lines)[++i]);
                DwPoint p;
                p.index = read.NPoints() + 1;
                p.id = w.empty() ? 0 : WTextToInt(After(w[0], u'='));
                p.x = w.size() > 1 ? WTextToDouble(w[1]) : 0;
                p.y = w.size() > 2 ? WTextToDouble(w[2]) : 0;
                read.points.push_back(p);
            }
            continue;
        }
        for (const char16_t *key : {u"Number of lines", u"Number of arcs", u"Number of splains"})
            if (const int n = countOf(line, key); n >= 0)
                for (int k = 1; k <= n && i + 1 < lines->size(); ++k) {
                    DwLine curve = ReadCurve((*lines)[++i], read.NPoints());
                    curve.index = static_cast<int>(read.curves.size()) + 1;
                    read.curves.push_back(curve);
                }
    }

    DwBlock *block = nullptr;
    bool inLines = false;
    for (auto it = blocksAt + 1; it != lines->end() && *it != u"%END"; ++it) {
        const std::vector<std::u16string> w = Words(*it);
        const std::u16string first = w.empty() ? u"" : w[0];
        if (first.find(u"#BLOCK") != std::u16string::npos) {
            read.blocks.emplace_back();
            // Growing the vector may move the blocks, so the pointer is taken anew after each
            // emplace_back.
            block = &read.blocks.back();
            block->id = WTextToInt(After(first, u'_'));
            SetParamValue(block->param, u"ID", ToU16(std::to_string(block->id)));
            inLines = false;
            continue;
        }
        if (!block)
            continue;
        if (first == u"#LINES" || (inLines && first.substr(0, 1) != u"#")) {
            inLines = true;
            for (std::size_t k = first == u"#LINES" ? 1 : 0; k < w.size(); ++k)
                if (const int c = read.FindCurve(std::abs(WTextToInt(w[k]))); c > 0)
                    block->curves.push_back(c);
            continue;
        }
        inLines = false;
        const std::u16string second = w.size() > 1 ? w[1] : u"-";
        if (first == u"#WHAT") {
            SetParamValue(block->param, u"MAT", second);
            if (second != u"-")
                ++read.nLedBlocks;
        } else if (first == u"#NAME") {
            SetParamValue(block->param, u"NAME", NameOf(*it));
        }
    }

    if (read.NPoints() > 1) {
        read.xMin = read.xMax = read.points[0].x;
        read.yMin = read.yMax = read.points[0].y;
        for (const DwPoint &p : read.points) {
            read.xMin = std::min(read.xMin, p.x);
            read.xMax = std::max(read.xMax, p.x);
            read.yMin = std::min(read.yMin, p.y);
            read.yMax = std::max(read.yMax, p.y);
        }
    }
    for (DwLine &curve : read.curves) {
        if (curve.kind != 1)
            continue;
        ComputeArc(curve, read.points);
        // A circle reaches beyond its two points: with its centre at (0,0) and a radius of 5, the
        // extent must cover -5 to 5 on both axes, or the picture would cut it off.
        if (curve.points.size() == 2 && read.NPoints() > 1) {
            double xc = 0, yc = 0, r = 0;
            GetParamDouble(curve.param, u"xc", xc);
            GetParamDouble(curve.param, u"yc", yc);
            GetParamDouble(curve.param, u"r", r);
            read.xMin = std::min(read.xMin, xc - r);
            read.xMax = std::max(read.xMax, xc + r);
            read.yMin = std::min(read.yMin, yc - r);
            read.yMax = std::max(read.yMax, yc + r);
        }
    }
    *this = std::move(read);
    return u"";
}

int DwSystem::FindCurve(int id) const {
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i].id == id)
            return static_cast<int>(i) + 1;
    return -1;
}

int DwSystem::FindDwBlock(int id) const {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].id == id)
            return static_cast<int>(i) + 1;
    return -1;
}

bool ReadBlockList(const std::u16string &path, OLedLinc &linc) {
    const auto lines = ReadLines(path);
    if (!lines)
        return false;
    // "%BLOCKS" is searched from "%ActiveGeometry" on, so a section of that name further up is not
    // taken.
    const auto geometry = std::find(lines->begin(), lines->end(), u"%ActiveGeometry");
    const auto blocksAt = std::find(geometry, lines->end(), u"%BLOCKS");
    if (geometry == lines->end() || blocksAt == lines->end())
        return false;
    std::vector<OBlockLed> dice;
    int id = 0;
    bool die = false;
    for (auto it = blocksAt + 1; it != lines->end() && *it != u"%END"; ++it) {
        const std::vector<std::u16string> w = Words(*it);
        const std::u16string first = w.empty() ? u"" : w[0];
        const std::u16string second = w.size() > 1 ? w[1] : u"-";
        if (first.find(u"#BLOCK") != std::u16string::npos) {
            id = WTextToInt(After(first, u'_'));
            die = false;
        } else if (first == u"#WHAT") {
            die = second != u"-";
            if (die) {
                dice.emplace_back();
                dice.back().id = id;
                dice.back().ledTypeName = second;
            }
        } else if (first == u"#NAME" && die) {
            // Reached only when the block's "#WHAT" came first and named a type, since that line
            // puts the die into the list.
            dice.back().name = NameOf(*it);
        }
    }
    // Dice renumbered in the geometry keep their own settings: match by id.
    linc.BackupBlockSettings();
    // The dump has been read completely by now, so a failed reading leaves linc unchanged. The
    // blocks may be dropped only after the backup above, and the restore needs the new ones in
    // place.
    linc.FreeBlocks();
    for (const OBlockLed &b : dice)
        linc.AddBlock(b);
    linc.RestoreBlockSettings();
    return true;
}
