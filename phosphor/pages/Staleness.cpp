/*
 * Works out which property tables go stale after a change by passing marks forward through the
 * dependencies in one pass, and tells which properties can be built on their own. The pass depends
 * on its order: a mark set by an earlier block feeds the later ones.
 */
#include "phosphor/pages/Staleness.h"

#include <algorithm>
#include <array>

std::vector<int> StaleProperties(int q, const PhosphorDescriptions &d) {
    std::array<bool, PropertyCount> s{};
    if (q == -1)
        s.fill(true);
    else if (q >= 0 && q < PropertyCount)
        s[static_cast<std::size_t>(q)] = true;
    else
        return {};
    if (s[7] || s[8] || s[9] || s[10]) {
        s[3] = s[3] || d.scattering > 0;
        s[4] = s[4] || d.absorption > 0;
        s[5] = s[5] || d.pattern > 2;
        s[6] = s[6] || d.asymmetry > 0;
    }
    if (s[0]) {
        s[3] = s[3] || d.scattering == 2;
        s[4] = s[4] || d.absorption == 2;
        s[5] = s[5] || d.pattern == 4;
        s[11] = true;
    }
    if (s[9] || s[7])
        s[11] = true;
    // Comes after the size and index block so that a computed asymmetry factor carries on: q = 8
    // with asymmetry 1 and pattern 0 marks 6 there, then 5 here.
    if (s[6] && d.pattern < 2)
        s[5] = true;
    if (s[11]) {
        s[3] = s[3] || d.scattering == 2;
        s[4] = s[4] || d.absorption == 2;
    }
    std::vector<int> marked;
    for (int k : {10, 9, 8, 7, 6, 5, 11, 4, 3, 2, 1})
        if (s[static_cast<std::size_t>(k)])
            marked.push_back(k);
    return marked;
}

bool ApplyAvailable(int k, const PhosphorDescriptions &d) {
    switch (k) {
    case 3:
        return d.scattering == 0;
    case 4:
        return d.absorption == 0;
    case 6:
        return d.asymmetry == 0;
    case 5:
        return d.pattern <= 2;
    default:
        return k > 0 && k < PropertyCount;
    }
}
