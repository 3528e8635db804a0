/*
 * Holds number and text helpers, a random generator, a polygon radius table, a heat balance and a
 * grid search. Most routines work on their arguments alone; the generator and the table are shared
 * by the process and made on first use. The generator has a mutex but the table has none, so
 * BuildLensTable must finish before other threads call LensTableValue.
 */
#include "solver/model/SolverUtils.h"

#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/GridModel.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

struct RandomState {
    std::mutex lock;
    std::int64_t seed = InitialRandomSeed;
    const std::int64_t multiplier = 16807;
    const std::int64_t modulus = 2147483647;
};

RandomState &Random() {
    static RandomState state;
    return state;
}

struct LensTable {
    std::vector<double> entries;  // n + 1
    int n = 0;
    double step = 0;
};

LensTable &Lens() {
    static LensTable table;
    return table;
}

}  // namespace

// Both limits are exclusive, so 0.001 and 10000 themselves take the exponent form, as does NaN;
// 250000 gives "2.500e+05".
std::u16string FormatNumber(double x) {
    const double a = std::fabs(x);
    if (x == 0 || (a > 0.001 && a < 10000))
        return FormatPattern(u"%1.4g", {x});
    return FormatPattern(u"%3.3e", {x});
}

void StripNewline(std::u16string &text) {
    if (!text.empty() && text.back() == u'\n')
        text.pop_back();
}

void ReplaceExtension(std::u16string &text, std::u16string_view extension) {
    // Only a point of the file name starts its extension, not one of a folder.
    const std::size_t slash = text.rfind(u'/');
    // In "a.b/run" the last point lies before the slash, so nothing is cut and "txt" gives
    // "a.b/run.txt".
    const std::size_t dot = text.rfind(u'.');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        text.erase(dot);
    if (extension.empty() || extension.front() != u'.')
        text += u'.';
    text += extension;
}

// Works on UTF-16 units, so a surrogate pair becomes two '?' and the length stays the same.
bool NarrowText(std::u16string_view text, std::string &narrow) {
    bool plain = true;
    narrow.clear();
    for (char16_t c : text) {
        if (c >= 128) {
            narrow += '?';
            plain = false;
        } else {
            narrow += static_cast<char>(c);
        }
    }
    return plain;
}

// With a seed below the modulus the product stays under 2^46 and cannot overflow. Seed 28 becomes
// 470596, which gives about 0.000219.
double RandomUniform() {
    RandomState &r = Random();
    std::int64_t seed;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        r.seed = (r.seed * r.multiplier) % r.modulus;
        seed = r.seed;
    }
    return static_cast<double>(seed) / static_cast<double>(r.modulus);
}

std::int64_t RandomSeed() {
    RandomState &r = Random();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.seed;
}

// The seed is stored unchecked and must lie in 1..modulus - 1: from 0 each further draw would be
// 0.
void SetRandomSeed(std::int64_t seed) {
    RandomState &r = Random();
    std::lock_guard<std::mutex> lock(r.lock);
    r.seed = seed;
}

bool DirectionFromAngles(TPoint &direction, double u, double c, double s) {
    // Rounding can carry c slightly past 1; the clamp then gives r = 0 instead of NaN.
    const double r = std::sqrt(std::max(0.0, 1 - c * c));
    direction.x = r * std::cos(2 * std::numbers::pi * u);
    direction.y = r * std::sin(2 * std::numbers::pi * u);
    direction.z = s < 0.5 ? -c : c;
    return true;
}

void BuildLensTable(int nFacets) {
    LensTable &t = Lens();
    t.entries.clear();
    t.n = 0;
    t.step = 0;
    // Fewer than three facets make no polygon (and divide by zero below).
    if (nFacets < 3)
        return;
    const double pi = std::numbers::pi;
    t.n = nFacets * 1000;
    t.step = 2 * pi / t.n;
    t.entries.resize(static_cast<std::size_t>(t.n) + 1);
    // e is the base angle of the triangle formed by the centre and two neighbouring corners, and
    // the law of sines gives the radius. For 4 facets e is pi/4: entry 0, a corner, is 1 and entry
    // 500, mid-side, is 0.707. The index modulo 1000 repeats this for each facet.
    const double e = (pi - 1000 * t.step) / 2;
    const double s0 = std::sin(e);
    const double e2 = pi - e;
    for (int i = 0; i <= t.n; ++i)
        t.entries[static_cast<std::size_t>(i)] = s0 / std::sin(e2 - (i % 1000) * t.step);
}

double LensTableValue(double phi) {
    const LensTable &t = Lens();
    if (t.entries.empty())
        return 0;
    // Angles are not wrapped: a negative one or NaN takes the first entry, one of 2 pi or more the
    // last. This keeps k + 1 inside the table.
    const double q = phi / t.step;
    if (!(q >= 0))
        return t.entries.front();
    if (q >= t.n)
        return t.entries.back();
    const int k = static_cast<int>(q);
    const double f = (phi - k * t.step) / t.step;
    return (1 - f) * t.entries[static_cast<std::size_t>(k)] + f * t.entries[static_cast<std::size_t>(k) + 1];
}

double SurfaceTemperature(double ambientK, double alpha, double eps, double innerK,
                          double conductance) {
    const double sigma = 5.6693e-8;
    const double ta4 = std::pow(ambientK, 4);
    // Starts from the balance without radiation: alpha 10, ambient 300, conductance 10 and inner
    // 400 give 350. A negligible alpha starts from the inner temperature, which also avoids 0 / 0.
    double t = alpha > 1e-16 ? (alpha * ambientK + conductance * innerK) / (alpha + conductance) : innerK;
    for (int step = 0; step < 1000; ++step) {
        const double r = eps * sigma * (std::pow(t, 4) - ta4) + alpha * (t - ambientK) -
                         conductance * (innerK - t);
        if (std::fabs(r) < 1e-16)
            return t;
        // The divisor is the derivative of r by t. If no test ends the loop, the value after 1000
        // steps is returned.
        const double next = t - r / (conductance + alpha + 4 * eps * sigma * t * t * t);
        if (!std::isfinite(next))
            return t;
        if (std::fabs(next - t) < 1e-8)
            return t;
        t = next;
    }
    return t;
}

int FindGridInterval(const double *v, double x, int n) {
    if (n < 1 || !v)
        return -1;
    int lo = 0, hi = n, mid = n / 2;
    while (hi - lo > 1) {
        mid = (lo + hi) / 2;
        if (x > v[mid])
            lo = mid;
        else
            hi = mid;
    }
    // With one interval there is no inner point, and the tests below would read v[-1].
    if (n == 1)
        return v[0] <= x && x <= v[1] ? 1 : -1;
    if (mid < 1)
        mid = 1;
    if (mid > n - 1)
        mid = n - 1;
    // The search ends with mid on one side of x, so only its two neighbouring intervals need
    // testing. The upper goes first: in 0, 1, 2, 3 the value 1 gives interval 2.
    if (v[mid] <= x && x <= v[mid + 1])
        return mid + 1;
    if (v[mid - 1] <= x && x <= v[mid])
        return mid;
    return -1;
}

int SectextReadVersion(int file) {
    if (!SectextIsBound())
        return -1;
    Wbuffer line;
    if (!SectextReadLine(line, file))
        return -1;
    int version = 0;
    return line.GetParamInt(u"Version", version) ? version : -1;
}
