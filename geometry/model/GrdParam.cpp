/*
 * Places the nodes of an edge by its interval count, law and ratio, and edits the list of grid
 * points made from such nodes. NextNodeFraction is called repeatedly with a counter that starts at
 * 0. Lists are used from index 1; slot 0 stays unused.
 */
#include "geometry/model/GrdParam.h"

#include "foundation/CrcSum.h"
#include "platform/NumberText.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Unusable ratios, NaN included, fall back to even spacing instead of failing.
bool IsUniformRatio(float ratio) {
    return !std::isfinite(ratio) || ratio <= 0 || std::fabs(double(ratio) - 1.0) <= 0.001;
}

}  // namespace

void InitEdgeGrid(EdgeGridRecType &setting) { setting = EdgeGridRecType(); }

// Gives the formula number for NextNodeFraction, which differs from the stored law: law 2 uses
// formula 3, or 1 when reversed. Law 3 ignores the direction.
int EffectiveLaw(const EdgeGridRecType &setting, bool reversed) {
    switch (setting.Law) {
    case 1:
        return reversed ? 3 : 1;
    case 2:
        return reversed ? 1 : 3;
    case 3:
        return 2;
    default:
        return 0;
    }
}

bool NextNodeFraction(int &k, bool reversed, const EdgeGridRecType &setting, float &fraction) {
    const int n = setting.Intervals;
    ++k;
    // With 4 intervals, five calls give nodes 1 to 5 and the sixth returns false.
    if (n == 0 || k > n + 1) return false;
    const float t = float(double(k - 1) / n);
    const int law = EffectiveLaw(setting, reversed);
    if (IsUniformRatio(setting.Ratio) || law == 0) {
        fraction = t;
        return true;
    }
    const long double r = setting.Ratio;
    const long double lt = t;
    long double s = lt;
    // For t = 0.25 and ratio 2, formulas 1, 2 and 3 give 0.4375, 0.125 and 0.0625.
    switch (law) {
    case 1:
        s = 1.0L - std::pow(std::max(0.0L, 1.0L - lt), r);
        break;
    case 2:
        s = lt <= 0.5L ? std::pow(2.0L * lt, r) / 2.0L
                       : 1.0L - std::pow(std::max(0.0L, 2.0L * (1.0L - lt)), r) / 2.0L;
        break;
    case 3:
        s = std::pow(lt, r);
        break;
    default:
        break;
    }
    fraction = float(s);
    return true;
}

int NodeEndFlag(int k, const EdgeGridRecType &setting) {
    if (k == 1) return -1;
    if (k == setting.Intervals + 1) return 1;
    return 0;
}

void EdgeGridCrc(const EdgeGridRecType &setting, std::uint32_t &crc) {
    const unsigned char bytes[3] = {std::uint8_t(setting.Intervals & 0xFF),
                                    std::uint8_t(setting.Intervals >> 8), setting.Law};
    CrcUpdate(bytes, 3, crc);
    // Near-even ratios add nothing to the sum; others count to two decimals.
    if (std::fabs(double(setting.Ratio) - 1.0) > 0.001) {
        const QString text = QString::fromStdString(platform::FormatFixed(setting.Ratio, 2));
        CrcOfString(text.rightJustified(10, QLatin1Char(' ')), crc);
    }
}

void AppendGridPoint(int &count, GridPointsType &list, float x, float y) {
    ++count;
    // Grows in steps, leaving room for later points.
    if (int(list.size()) <= count) list.resize(std::size_t(count) + 101);
    GridPointRecType &p = list[std::size_t(count)];
    p = GridPointRecType();
    p.X = x;
    p.Y = y;
}

// Where two flagged points are neighbours, the earlier is overwritten: flags -1 0 1 -1 0 1 become
// -1 0 -1 0 1.
void CompactGridPoints(int &count, GridPointsType &list) {
    int n = std::min(count, int(list.size()) - 1);
    if (n <= 2) return;
    const int s = list[1].EndFlag == 1 ? 1 : 0;
    const int e = list[std::size_t(n)].EndFlag == 1 ? 1 : 0;
    for (int i = 2 + s; i <= n - e; ++i) {
        if (list[std::size_t(i - 1)].EndFlag != 0 && list[std::size_t(i)].EndFlag != 0) {
            std::move(list.begin() + i, list.begin() + n + 1, list.begin() + i - 1);
            --n;
        }
    }
    count = n;
}

void ReverseGridPoints(int first, int last, GridPointsType &list) {
    // Keeps slot 0 out of the swap; both bounds are inclusive.
    first = std::max(first, 1);
    last = std::min(last, int(list.size()) - 1);
    if (first >= last) return;
    std::reverse(list.begin() + first, list.begin() + last + 1);
}
