#pragma once

#include "circuit/CircuitSections.h"
#include "circuit/OLedLinc.h"

#include <string>

// The "%LedLinking" section as the writer appends it (version 3).
std::u16string LedLinkingText(const OLedLinc &linc);
// Appends the section to the file; false when it cannot be opened or written whole.
bool WriteLedLinking(const OLedLinc &linc, const std::u16string &path, const std::u16string &section);
// What a read of the section found beside its records.
struct LinkingReadNotes {
    circuit_text::SectionFault fault;                  // why it was refused
    std::vector<circuit_text::SectionFault> warnings;  // keys not understood, left out
    std::vector<int> blockLines;                       // the file's line of each block read
};
// Reads versions 1 to 3 up to the section's "%END": 0, or 1 not open, 2 no
// section, 3 no version or Nblock line or damaged lines, 4 a newer version,
// 5 block lines missing. The blocks are freed first and stay empty on any
// failure; the settings keep the values of keys the section lacks.
int ReadLedLinking(OLedLinc &linc, SectionSource &source, const std::u16string &section,
                   LinkingReadNotes *notes = nullptr);
// Phase in radians and duty as period / time on, turned into degrees and percent.
void UpgradeVersion2Settings(std::u16string &settings);
