#pragma once

#include <string>
#include <vector>

namespace platform {

// An element of the circuit as a die's link sees it.
struct LinkedElement {
    int id = 0;
    int kind = 0;  // 0 wire, 1 resistor, 2 capacitor, 3 diode, 4 inductor, 5 source, 6 supply, 7 lock
    bool led = true;  // a diode's LEDs are dice of the lamp
    int count = 1;    // LEDs in the chain
};

// The one rule for a die driven by the circuit, shared by the solver's start
// and the circuit editor's Check, so that Check refuses what the run would.
// The die of block blockId (its block line on line `line` of the project, 0
// when not known) is linked to element n, LED position c (0 for a single LED).
// Returns "" when that element is an LED of the lamp holding the position,
// else the run's words without "Error: ", naming the section, the line, the
// element and what to do.
std::u16string DieLinkRefusal(int blockId, int line, int n, int c, const std::vector<LinkedElement> &elements);

// A lamp whose "%LedLinking" links no die gives no run (the run's words).
std::u16string NoDieRefusal();

// A die of "%LedLinking" as the links see it.
struct DieLinkLine {
    int blockId = 0;
    int line = 0;
    int n = 0;
    int c = 0;
};

// Every die's link first, then the count: the circuit's LEDs and the dice are
// one to one. "" when both hold, else the first refusal in the run's words.
std::u16string DieLinksRefusal(const std::vector<DieLinkLine> &dice, const std::vector<LinkedElement> &elements);

}  // namespace platform
