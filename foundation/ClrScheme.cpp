/*
 * Keeps the colour scheme state of the geometry editor and answers colour questions from it.
 * Choosing a scheme only records its number; the lookups load its slots and substitution pairs
 * when needed. SchemeBackground can load another scheme than the chosen one, so SchemeColor and
 * SubstituteColor apply the chosen scheme again before they read the shared state.
 */
#include "foundation/ClrScheme.h"

#include "foundation/ClrUtils.h"

#include <cstdlib>
#include <vector>

namespace {

struct Substitute {
    TColor from, to;
};

// Only the first nSubs pairs count; the rest is padding and must not reach the table.
struct SchemeDef {
    TColor colors[SchemeSlotCount];  // slot 2 is computed
    Substitute subs[2];
    int nSubs;
};

// Scheme 8 has no colour of its own for slot 11; it takes the grey of scheme 1.
constexpr SchemeDef Schemes[8] = {
    {{0xFFFFFF, 0, 0x808080, 0x000000, 0x008080, 0x0000FF, 0x00FFFF, 0x008080, 0x800000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0x000000},
     {{0x0000FF, 0x000080}, {0, 0}}, 1},
    {{0xC0C0C0, 0, 0x808080, 0x000000, 0x00FFFF, 0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x800000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0x000000},
     {}, 0},
    {{0xA4A0A0, 0, 0xC0C0C0, 0x000000, 0x00FFFF, 0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x800000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0xFFFFFF},
     {}, 0},
    {{0x808080, 0, 0xC0C0C0, 0x000000, 0x00FFFF, 0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x800000,
      0x00FFFF, 0xA4A0A0, 0x000000, 0xFF0000, 0xFFFFFF},
     {}, 0},
    {{0x000000, 0, 0xC0C0C0, 0xC0C0C0, 0x00FFFF, 0x0000FF, 0x00FFFF, 0x00FFFF, 0x800000,
      0x00FFFF, 0xA4A0A0, 0xC0C0C0, 0xFFFF00, 0xFFFFFF},
     {{0x000000, 0xC0C0C0}, {0x0000FF, 0x000080}}, 2},
    {{0xC0DCC0, 0, 0x808080, 0x000000, 0x00FFFF, 0xFFFFFF, 0x00FFFF, 0x008080, 0x800000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0x000000},
     {}, 0},
    {{0xF0CAA6, 0, 0x808080, 0x000000, 0x00FFFF, 0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x800000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0x000000},
     {}, 0},
    {{0x9DFDFD, 0, 0x808080, 0x000000, 0x00FFFF, 0x0000FF, 0x008080, 0x008080, 0x000000,
      0x00FFFF, 0x808080, 0x000000, 0xFF0000, 0x000000},
     {}, 0}};

// Indexed by object colour code minus 2, so code 2 takes the first entry.
constexpr TColor EntityColors[11] = {0x0000FF, 0x008080, 0x00FFFF, 0x008000, 0x00FF00, 0x808000,
                                     0xFFFF00, 0x800000, 0xFF0000, 0xFF00FF, 0x800080};

// colors and subs belong to lastApplied, not to current; 0 means that no scheme is loaded yet.
struct SchemeState {
    int current = 1;
    int lastApplied = 0;
    TColor colors[SchemeSlotCount] = {};
    std::vector<Substitute> subs;
};

SchemeState &State() {
    static SchemeState state;
    return state;
}

int Channel(TColor color, int shift) { return int((std::uint32_t(color) >> shift) & 0xFF); }

}  // namespace

void InitColorScheme() {
    State().current = 1;
    State().lastApplied = 0;
}

int SchemeCount() { return 8; }

void SetColorScheme(int n) { State().current = n; }

int GetColorScheme() { return State().current; }

void ApplyColorScheme(int n) {
    SchemeState &s = State();
    if (n == s.lastApplied)
        return;
    s.subs.clear();
    if (n >= 1 && n <= 8) {
        const SchemeDef &def = Schemes[n - 1];
        for (int i = 0; i < SchemeSlotCount; ++i)
            s.colors[i] = def.colors[i];
        for (int i = 0; i < def.nSubs; ++i)
            s.subs.push_back(def.subs[i]);
    }
    // Must follow the copy, which has just written the table's 0 into slot 2.
    s.colors[1] = ContrastTextColor(s.colors[0]);
    s.lastApplied = n;
}

TColor SchemeBackground(int n) {
    ApplyColorScheme(n);
    return State().colors[0];
}

TColor SchemeColor(int slot) {
    ApplyColorScheme(State().current);
    // Slots count from 1 and the array from 0, hence the shift by one below.
    if (slot < 1 || slot > SchemeSlotCount)
        return 0;
    return State().colors[slot - 1];
}

bool ColorsClose(TColor a, TColor b) {
    // A difference of 9 still passes: 0x0000F6 is close to 0x0000FF, 0x0000F5 (10 less) is not.
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) >= 10)
            return false;
    return true;
}

// The pair joins whatever table is loaded, and applying a different scheme clears it.
void AddColorSubstitute(TColor from, TColor to) { State().subs.push_back({from, to}); }

TColor SubstituteColor(TColor color) {
    // The table must be the current scheme's even when another scheme's background
    // was asked for since (the scheme chooser draws all of them).
    ApplyColorScheme(State().current);
    const std::vector<Substitute> &subs = State().subs;
    // Searched from the end, so a pair added later wins over the scheme's own. The result is not
    // looked up again.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (ColorsClose(it->from, color))
            return it->to;
    return color;
}

// Code 2 in scheme 1 picks 0x0000FF, which the scheme's pair turns into 0x000080. The black of an
// unknown code is substituted too, so scheme 5 gives 0xC0C0C0.
TColor EntityColor(int code) {
    TColor color = code >= 2 && code <= 12 ? EntityColors[code - 2] : 0;
    return SubstituteColor(color);
}
