/*
 * Holds current-voltage curves of diodes, each with light power and efficiency per point, and
 * looks values up in them for a given current, voltage or temperature. A curve keeps four parallel
 * arrays in step with its point count; a table keeps curves in ascending temperature, which both
 * its lookup and its insertion rely on. Reading a block empties the table, fills it from the newer
 * or older text form and then recomputes the ranges. A request by temperature leaves its result in
 * one cached curve, blended from the two neighbours or copied from an end. Changing the set of
 * curves must drop that cache.
 */
#include "solver/model/IvCurve.h"

#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "phosphor/services/Wstrings.h"
#include "platform/TextCursor.h"
#include "platform/Utf16.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/SolverUtils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Converts an index for the vectors; a negative one would turn into a huge offset, so callers keep
// i at 0 or above.
std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// The first four numbers of a point line (blanks or tabs between them, a comma
// read as the decimal point): voltage, current, light power, efficiency.
bool ParsePointLine(const std::u16string &line, double (&values)[4], bool exact = false) {
    // On failure the values parsed so far stay in the array, so a caller may use it only after
    // true.
    int found = 0;
    std::size_t at = 0;
    while (found < 4) {
        while (at < line.size() && (line[at] == u' ' || line[at] == u'\t' || line[at] == u'\r'))
            ++at;
        if (at >= line.size())
            return false;
        std::size_t end = at;
        while (end < line.size() && line[end] != u' ' && line[end] != u'\t' && line[end] != u'\r')
            ++end;
        double x = 0;
        if (!ParseRealToken(platform::Utf16ToUtf8(line.substr(at, end - at)), x))
            return false;
        values[found++] = x;
        at = end;
    }
    // A fifth number is no part of the point: its line was damaged.
    return !exact || line.find_first_not_of(u" \t\r", at) == std::u16string::npos;
}

bool IsBlankLine(const std::u16string &line) {
    return line.find_first_not_of(u" \t\r") == std::u16string::npos;
}

// Blended points in ascending current; a point within 1e-4 mA of a listed one
// is not added.
class IvMergeSet {
  public:
    static constexpr double Tolerance = 1e-4;

    void Add(double current, double voltage, double power, double wpe) {
        // The search gives the first listed point not below the new current, so the nearest
        // neighbours are that one and the one before it, and both are tested. With 10 and 20
        // listed, 20.00005 lands at the end and is dropped because of the 20 before it. The point
        // listed first wins.
        auto at = std::lower_bound(points.begin(), points.end(), current,
                                   [](const Point &p, double x) { return p.current < x; });
        if (at != points.end() && std::fabs(at->current - current) < Tolerance)
            return;
        if (at != points.begin() && std::fabs(std::prev(at)->current - current) < Tolerance)
            return;
        points.insert(at, Point{current, voltage, power, wpe});
    }
    void Reserve(std::size_t n) { points.reserve(n); }
    // Appends to the curve, so the caller empties it first; the order of the set gives the
    // ascending currents that lookups need.
    void MoveTo(Ttivc &curve) const {
        for (const Point &p : points)
            curve.Append(p.current, p.voltage, p.power, p.wpe);
    }

  private:
    struct Point {
        double current, voltage, power, wpe;
    };
    std::vector<Point> points;
};

}  // namespace

// ---- Ttivc -----------------------------------------------------------------------

bool Ttivc::SetSize(int count) {
    // The old points go even for a count of zero or less, which succeeds with an empty curve. The
    // point count is set only after all four arrays are filled, so a failed allocation leaves an
    // empty curve and not arrays of unequal length.
    FreeArrays();
    if (count <= 0)
        return true;
    try {
        I.assign(Ix(count), 0.0);
        V.assign(Ix(count), 0.0);
        P.assign(Ix(count), 0.0);
        WPE.assign(Ix(count), 0.0);
    } catch (const std::bad_alloc &) {
        FreeArrays();
        SolverReportError(4 * count, u"#ER_OOM", u"double");
        return false;
    }
    n = count;
    return true;
}

// Shrinking gives the memory back, which clearing alone does not. Temperature, valid flag and
// ranges are left alone: ParseLines calls this on a curve whose temperature AddCurve has already
// set.
void Ttivc::FreeArrays() {
    I.clear();
    V.clear();
    P.clear();
    WPE.clear();
    I.shrink_to_fit();
    V.shrink_to_fit();
    P.shrink_to_fit();
    WPE.shrink_to_fit();
    n = 0;
}

void Ttivc::Clear() {
    FreeArrays();
    valid = false;
    // A negative temperature marks the curve as holding nothing; CurveAt tests for it before
    // reusing its cached curve.
    T = -1;
    iMin = iMax = vMin = vMax = 0;
}

// The index is not copied, since it belongs to the place in the table and not to the data.
void Ttivc::CopyFrom(const Ttivc &source) {
    if (&source == this)
        return;
    valid = source.valid;
    T = source.T;
    I = source.I;
    V = source.V;
    P = source.P;
    WPE = source.WPE;
    n = source.n;
    iMin = source.iMin;
    iMax = source.iMax;
    vMin = source.vMin;
    vMax = source.vMax;
}

// Grows all four arrays together so that they stay as long as the point count. The ranges are not
// touched; UpdateRanges has to follow once the points are in.
void Ttivc::Append(double current, double voltage, double power, double wpe) {
    I.push_back(current);
    V.push_back(voltage);
    P.push_back(power);
    WPE.push_back(wpe);
    ++n;
}

void Ttivc::UpdateRanges() {
    iMin = iMax = vMin = vMax = 0;
    if (n < 1)
        return;
    iMin = *std::min_element(I.begin(), I.end());
    iMax = *std::max_element(I.begin(), I.end());
    vMin = *std::min_element(V.begin(), V.end());
    vMax = *std::max_element(V.begin(), V.end());
}

// Interpolates linearly between the points around x and returns a code that tells whether the
// result was inside the curve or extrapolated. The outputs are zeroed first, so they are defined
// for every code. Currents must ascend.
int Ttivc::AtCurrent(double x, double &voltage, double &wpe, double &power, double &slope) const {
    voltage = wpe = power = slope = 0;
    if (n == 0)
        return IvEmpty;
    if (n == 1) {
        voltage = V[0];
        wpe = WPE[0];
        power = P[0];
        return IvExtrapolated;
    }
    // At or below the first current only the slope is filled in; voltage, power and efficiency
    // stay zero, which matches a curve that starts at the origin.
    if (x <= I[0]) {
        const double dI = I[1] - I[0];
        slope = std::fabs(dI) < 1e-16 ? 0 : (V[1] - V[0]) / dI;
        return IvInside;
    }
    const int last = n - 1;
    if (x >= I[Ix(last)]) {
        const double dI = I[Ix(last)] - I[Ix(last - 1)];
        if (std::fabs(dI) < 1e-16) {
            voltage = V[Ix(last)];
            wpe = WPE[Ix(last)];
            power = P[Ix(last)];
            return IvExtrapolated;
        }
        // Past the end the last segment is continued. With points 10 and 20 mA at 3.0 and 3.2 V, s
        // is 0.02, so 30 mA gives 3.4 V.
        const double s = (V[Ix(last)] - V[Ix(last - 1)]) / dI;
        voltage = V[Ix(last)] + s * (x - I[Ix(last)]);
        wpe = WPE[Ix(last)] + (WPE[Ix(last)] - WPE[Ix(last - 1)]) / dI * (x - I[Ix(last)]);
        // A straight continuation could leave the range 0 to 1. Power is then derived from
        // current, voltage and the clamped efficiency instead of being extrapolated by itself, so
        // the three agree: 30 mA, 3.4 V and 0.3 give 30.6.
        wpe = std::clamp(wpe, 0.0, 1.0);
        power = x * voltage * wpe;
        slope = s;
        return IvExtrapolated;
    }
    // k is the upper end of the interval, so the points used are k - 1 and k; a value below 1
    // means that no interval was found.
    const int k = FindGridInterval(I.data(), x, last);
    if (k < 1)
        return IvNotFound;
    const double dI = I[Ix(k)] - I[Ix(k - 1)];
    // Two points at practically the same current would divide by zero, so their midpoint is taken.
    const double t = dI < 1e-16 ? 0.5 : std::clamp((x - I[Ix(k - 1)]) / dI, 0.0, 1.0);
    voltage = (1 - t) * V[Ix(k - 1)] + t * V[Ix(k)];
    wpe = (1 - t) * WPE[Ix(k - 1)] + t * WPE[Ix(k)];
    power = (1 - t) * P[Ix(k - 1)] + t * P[Ix(k)];
    slope = std::fabs(dI) < 1e-16 ? 0 : (V[Ix(k)] - V[Ix(k - 1)]) / dI;
    return IvInside;
}

int Ttivc::VoltageAndPower(double x, double &voltage, double &power) const {
    double wpe = 0, slope = 0;
    return AtCurrent(x, voltage, wpe, power, slope);
}

// The reverse lookup, by voltage. It scans the intervals in order and so needs ascending voltages.
// At or below the first voltage the current is zero and counts as inside.
int Ttivc::CurrentAtVoltage(double v, double &current) const {
    current = 0;
    if (n == 0)
        return IvEmpty;
    if (v <= V[0])
        return IvInside;
    const int last = n - 1;
    if (n == 1)
        return IvExtrapolated;
    if (v >= V[Ix(last)]) {
        const double dV = V[Ix(last)] - V[Ix(last - 1)];
        // A last segment with no rise in voltage gets a very steep finite slope instead of a
        // division by zero. Normally, 10 and 20 mA at 3.0 and 3.2 V give a slope of 50, so 3.3 V
        // yields 25 mA.
        const double slope = dV <= 1e-16 ? 1e12 : (I[Ix(last)] - I[Ix(last - 1)]) / dV;
        current = I[Ix(last)] + slope * (v - V[Ix(last)]);
        return IvExtrapolated;
    }
    for (int k = 1; k <= last; ++k) {
        if (v < V[Ix(k)]) {
            const double dV = V[Ix(k)] - V[Ix(k - 1)];
            const double t = dV < 1e-16 ? 0.5 : std::clamp((v - V[Ix(k - 1)]) / dV, 0.0, 1.0);
            current = (1 - t) * I[Ix(k - 1)] + t * I[Ix(k)];
            return IvInside;
        }
    }
    // Reached when no comparison holds, as with a NaN voltage.
    return IvNotFound;
}

// Makes the curve start at the origin. A first point at zero current but positive voltage is
// overwritten with zeros; one at positive current gets a new point in front. A first current
// clearly below zero is left as it is.
void Ttivc::EnsureZeroPoint() {
    if (n == 0) {
        Append(0, 0, 0, 0);
        return;
    }
    if (V[0] <= 1e-6)
        return;
    if (std::fabs(I[0]) < 1e-6) {
        I[0] = V[0] = P[0] = WPE[0] = 0;
    } else if (I[0] > 1e-6) {
        I.insert(I.begin(), 0.0);
        V.insert(V.begin(), 0.0);
        P.insert(P.begin(), 0.0);
        WPE.insert(WPE.begin(), 0.0);
        ++n;
    }
}

// Not a pure test: it may first change or add the first point through EnsureZeroPoint. Current and
// voltage must both rise strictly, and the negated comparisons make a NaN fail too.
bool Ttivc::IsMonotonic() {
    EnsureZeroPoint();
    for (int k = 1; k < n; ++k)
        if (!(I[Ix(k)] > I[Ix(k - 1)]) || !(V[Ix(k)] > V[Ix(k - 1)]))
            return false;
    return true;
}

std::u16string Ttivc::Fault(const std::u16string &diodeName) {
    // This check comes first because it may insert the origin, and the loop below then covers that
    // point as well.
    if (!IsMonotonic())
        return SolverErrorText(u"#IV0304", diodeName, FormatCompactText(T, 4));
    for (int k = 0; k < n; ++k) {
        // Written so that a NaN fails as well.
        if (!(WPE[Ix(k)] >= -1e-16 && WPE[Ix(k)] <= 1))
            return SolverErrorText(u"#IV0306", diodeName, FormatCompactText(WPE[Ix(k)], 4));
        if (!(P[Ix(k)] >= -1e-16))
            return SolverErrorText(u"#IV0307", diodeName, FormatCompactText(P[Ix(k)], 4));
    }
    return u"";
}

// Reports the text that Fault returns, so a caller wanting the text without a report calls Fault
// itself.
bool Ttivc::Validate(const std::u16string &diodeName) {
    const std::u16string fault = Fault(diodeName);
    if (!fault.empty())
        SolverReport("ER", fault.c_str());
    return fault.empty();
}

bool Ttivc::ParseLines(const Wstrings &lines) {
    FreeArrays();
    for (int i = 0; i < lines.Count(); ++i) {
        double v[4];
        if (!ParsePointLine(lines.Item(i).Str(), v)) {
            SolverReport("ER", u"#IV0355");
            return false;
        }
        // The file lists voltage before current, while Append takes current first, hence the
        // swapped indices.
        Append(v[1], v[0], v[2], v[3]);
    }
    valid = true;
    UpdateRanges();
    return true;
}

// ---- TIvTable ---------------------------------------------------------------------

void TIvTable::Clear() {
    curves.clear();
    valid = false;
    tMin = tMax = 300;
    iCommonMin = iCommonMax = 0;
    // The cached curve belongs to the old curves.
    current.Clear();
}

bool TIvTable::Resize(int count) {
    // Clearing comes before the count is checked, so a refused count also leaves an empty table.
    Clear();
    if (count < 0 || count > MaxCurves) {
        SolverReportError(count, u"#ER_OOM", u"Ttivc");
        return false;
    }
    try {
        for (int i = 0; i < count; ++i)
            curves.push_back(std::make_unique<Ttivc>());
    } catch (const std::bad_alloc &) {
        curves.clear();
        SolverReportError(count, u"#ER_OOM", u"Ttivc");
        return false;
    }
    Renumber();
    return true;
}

// Must follow each change in the order of the curves, so that a curve's index equals its position.
void TIvTable::Renumber() {
    for (int i = 0; i < Count(); ++i)
        Curve(i).index = i;
}

// Raises the table's tolerance to at least 0.001 K and keeps it raised; with zero, the strict
// comparison would not match even an equal temperature. Returns -1 if nothing matches.
int TIvTable::FindByTemperature(double temperatureK) {
    if (tolerance < 0.001)
        tolerance = 0.001;
    for (int i = 0; i < Count(); ++i)
        if (std::fabs(temperatureK - Curve(i).T) < tolerance)
            return i;
    return -1;
}

// Inserts an empty curve before the first hotter one, so 325 goes between 300 and 350. Returns
// null if the temperature is already listed. The table owns the curve, and the pointer survives
// later insertions because the vector moves only the owning pointers.
Ttivc *TIvTable::AddCurve(double temperatureK) {
    if (FindByTemperature(temperatureK) >= 0)
        return nullptr;
    auto at = std::find_if(curves.begin(), curves.end(),
                           [&](const std::unique_ptr<Ttivc> &c) { return c->T > temperatureK; });
    auto curve = std::make_unique<Ttivc>();
    curve->T = temperatureK;
    Ttivc *added = curve.get();
    curves.insert(at, std::move(curve));
    Renumber();
    current.Clear();
    return added;
}

void TIvTable::UpdateRanges() {
    tMin = tMax = 300;
    iCommonMin = iCommonMax = 0;
    if (curves.empty())
        return;
    for (auto &c : curves)
        c->UpdateRanges();
    tMin = tMax = Curve(0).T;
    iCommonMin = Curve(0).iMin;
    iCommonMax = Curve(0).iMax;
    for (const auto &c : curves) {
        tMin = std::min(tMin, c->T);
        tMax = std::max(tMax, c->T);
        // The common range is the overlap of all curves: the largest minimum and the smallest
        // maximum. Curves over 0 to 100 and 5 to 80 give 5 to 80; without an overlap the minimum
        // ends up above the maximum.
        iCommonMin = std::max(iCommonMin, c->iMin);
        iCommonMax = std::min(iCommonMax, c->iMax);
    }
}

// Leaves the curve for the temperature in the cached member and returns its point count. Outside
// the listed range the end curve is copied unchanged, not extrapolated.
int TIvTable::CurveAt(double temperatureK) {
    if (curves.empty()) {
        current.Clear();
        return 0;
    }
    // The curves are kept in ascending temperature, so the ends are the range.
    const Ttivc &coldest = Curve(0);
    const Ttivc &hottest = Curve(Count() - 1);
    if (temperatureK >= hottest.T) {
        current.CopyFrom(hottest);
        return current.N();
    }
    if (temperatureK <= coldest.T) {
        current.CopyFrom(coldest);
        return current.N();
    }
    if (current.T >= 0 && std::fabs(current.T - temperatureK) < reuseTolerance)
        return current.N();

    current.Clear();
    current.T = temperatureK;
    // With a single curve one of the end tests has already returned, so there are at least two
    // here. The loop stops at the first curve hotter than the request, which makes i - 1 and i its
    // neighbours.
    int i = 1;
    while (i < Count() - 1 && !(Curve(i).T > temperatureK))
        ++i;
    const Ttivc &below = Curve(i - 1);
    const Ttivc &above = Curve(i);
    const double span = above.T - below.T;
    // The weight of the hotter curve: 320 K between 300 and 350 K gives 0.4, so 3.2 V and 3.1 V at
    // the same current blend to 3.16 V.
    const double d = span > 0 ? std::clamp((temperatureK - below.T) / span, 0.0, 1.0) : 0.0;

    IvMergeSet set;
    set.Reserve(Ix(below.N() + above.N() + 4));
    // The origin goes in first, so any point within the tolerance of zero current gives way to it.
    set.Add(0, 0, 0, 0);
    double v, wpe, p, slope;
    // Each curve's own currents are used in turn, with the other curve evaluated there. The result
    // has the breakpoints of both, and a current present in both is kept once. Where one curve
    // ends earlier, AtCurrent extrapolates it.
    for (int k = 0; k < below.N(); ++k) {
        above.AtCurrent(below.I[Ix(k)], v, wpe, p, slope);
        set.Add(below.I[Ix(k)], (1 - d) * below.V[Ix(k)] + d * v, (1 - d) * below.P[Ix(k)] + d * p,
                (1 - d) * below.WPE[Ix(k)] + d * wpe);
    }
    for (int k = 0; k < above.N(); ++k) {
        below.AtCurrent(above.I[Ix(k)], v, wpe, p, slope);
        set.Add(above.I[Ix(k)], d * above.V[Ix(k)] + (1 - d) * v, d * above.P[Ix(k)] + (1 - d) * p,
                d * above.WPE[Ix(k)] + (1 - d) * wpe);
    }
    set.MoveTo(current);
    current.valid = true;
    current.UpdateRanges();
    return current.N();
}

bool TIvTable::ReadBlock(int file, int version) {
    SectionReader reader(file);
    return ReadBlock(reader, version);
}

bool TIvTable::ReadBlock(SectionReader &reader, int version) {
    Clear();
    if (reader.File() < 0) {
        SolverReport("ER", u"#ER_FOF");
        return false;
    }
    const bool ok = version >= 3 ? ReadNewForm(reader) : ReadOldForm(reader);
    if (!ok)
        valid = false;
    // Done after a failure too, so the ranges describe whatever curves were read, or fall back to
    // their defaults.
    UpdateRanges();
    return ok;
}

bool TIvTable::ReadNewForm(SectionReader &reader) {
    Wbuffer line;
    int nCurves = 0;
    bool isOk = false;
    if (!reader.Mark(u"#Ivpc") || !reader.Keys(line, {u"N", u"IsOk"}))
        return false;
    line.GetParamInt(u"N", nCurves);
    line.GetParamBool(u"IsOk", isOk);
    if (nCurves < 0 || nCurves > MaxCurves) {
        SolverReportError(nCurves, u"#ER_OOM", u"Ttivc");
        return false;
    }
    for (int c = 0; c < nCurves; ++c) {
        double temperatureK = 0;
        if (!reader.Keys(line, {u"T"}))
            return false;
        line.GetParamDouble(u"T", temperatureK);
        // A NaN would compare false with every temperature and break the ascending order of the
        // table.
        if (!std::isfinite(temperatureK))
            return reader.Fail(u"the temperature of a curve is no number.");
        const std::u16string at = u" of the curve at T=" + FormatCompactText(temperatureK, 6);
        int count = 0;
        if (!reader.NonBlank(line, u"the point count" + at))
            return false;
        if (!ParseIntToken(platform::Utf16ToUtf8(TrimmedText(line.Str())), count) || count < 0)
            return reader.Fail(u"\"" + TrimmedText(line.Str()) + u"\" where the point count" + at +
                               u" was expected.");
        // The points are collected as read, so a damaged count costs no memory.
        Ttivc read;
        for (int k = 0; k < count; ++k) {
            const std::u16string point = FormatPattern(u"point %i of %i", {k + 1, count}) + at;
            double v[4];
            if (!reader.NonBlank(line, point))
                return false;
            if (!ParsePointLine(line.Str(), v, true))
                return reader.Fail(u"\"" + TrimmedText(line.Str()) + u"\" where " + point +
                                   u" (voltage, current, light power, efficiency) was expected.");
            read.Append(v[1], v[0], v[2], v[3]);
        }
        // Curves go in their place by temperature; a second curve of the same
        // temperature is dropped, as in the old form.
        if (Ttivc *curve = AddCurve(temperatureK)) {
            curve->CopyFrom(read);
            // The copy has overwritten the temperature given by AddCurve with that of the
            // temporary curve, so it is set again.
            curve->T = temperatureK;
            curve->valid = true;
        }
    }
    valid = isOk;
    return true;
}

bool TIvTable::ReadOldForm(SectionReader &reader) {
    Wbuffer line;
    Wstrings collected;
    Ttivc *collecting = nullptr;
    // Parses the lines gathered for the curve in progress, if there is one, and resets the state.
    // It runs at each temperature line and at the end mark, because only these show that a curve
    // is complete.
    auto finish = [&]() {
        bool ok = true;
        if (collecting)
            ok = collecting->ParseLines(collected);
        collected.Clear();
        collecting = nullptr;
        return ok;
    };
    while (reader.Read(line)) {
        double temperatureK = 0;
        if (line.GetParamDouble(u"T", temperatureK)) {
            if (!finish())
                return false;
            // No curve for a temperature already listed: its lines are dropped.
            collecting = std::isfinite(temperatureK) ? AddCurve(temperatureK) : nullptr;
            continue;
        }
        if (line.Contains(u"end_tivc")) {
            if (!finish())
                return false;
            valid = true;
            return true;
        }
        if (collecting && !IsBlankLine(line.Str()))
            collected.Add(line.Text());
    }
    // A section closed before the end mark counts as read, but the table is marked not valid; any
    // other ending is an error.
    if (reader.EndLine() == u"%END") {
        valid = false;
        return true;
    }
    return reader.Fail(u"the section ends inside the I-V data.");
}

bool FormatIvWarning(int k, const std::u16string &dieName, int dieId, const std::u16string &typeName,
                     std::u16string &line) {
    // Gives one line of the message per k, from 0 to 3, and false beyond, so a caller can count up
    // until it stops. The text is left untouched on false.
    switch (k) {
    case 0:
        line = FormatPattern(u"Warning: In final solution I-V characteristic of LED <%ls> ID=%i,", {dieName, dieId});
        return true;
    case 1:
        line = FormatPattern(u"         type \"%ls\" was extrapolated outside the range specified in the input",
                             {typeName});
        return true;
    case 2:
        line = u"         I-V data. It is recommended update I-V characteristics for this LED to cover";
        return true;
    case 3:
        line = u"         a wider range and run simulations again.";
        return true;
    default:
        return false;
    }
}
