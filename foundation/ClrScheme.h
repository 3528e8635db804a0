#pragma once

#include "foundation/ColorType.h"

// The geometry editor's colour schemes: 8 schemes of 14 colour slots (1 the
// background, 2 its contrast text colour, 3..14 drawing colours) and a small table
// that replaces object colours hard to see on a scheme's background. Module state
// of the window thread; a scheme is applied lazily when its colours are asked for.

constexpr int SchemeSlotCount = 14;

// Unit start-up state: no scheme applied, current scheme 1.
void InitColorScheme();

int SchemeCount();  // 8
void SetColorScheme(int n);
int GetColorScheme();

// Loads the slots and substitutions of scheme n unless n was the last applied.
// For n outside 1..8 the slots keep their values and the table is emptied.
void ApplyColorScheme(int n);

// Applies scheme n and returns its background.
TColor SchemeBackground(int n);

// Colour of slot 1..14 of the current scheme; black for any other slot.
TColor SchemeColor(int slot);

// True when each channel differs by less than 10.
bool ColorsClose(TColor a, TColor b);

// Appends a pair to the current substitution table (until a scheme is applied).
void AddColorSubstitute(TColor from, TColor to);

// The colour, or the replacement of the last pair of the current scheme whose
// from-colour is close to it.
TColor SubstituteColor(TColor color);

// Drawing colour of an object colour code 2..12 after substitution (2 red, 3 olive,
// 4 yellow, 5 green, 6 lime, 7 teal, 8 aqua, 9 navy, 10 blue, 11 fuchsia,
// 12 purple); any other code is black.
TColor EntityColor(int code);
