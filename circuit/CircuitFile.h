#pragma once

#include "circuit/Binders.h"
#include "circuit/CircuitSections.h"
#include "circuit/OLedLinc.h"

#include <string>
#include <vector>

// A file read through the sectioned-text library; not open for a file number of
// 0 or less (the library's "not opened"), or when the library is not bound.
class RwSectionSource : public SectionSource {
  public:
    RwSectionSource(electric::TRwLib &rw, int file) : rw(rw), file(file) {}
    bool IsOpen() const override { return file > 0 && rw.IsLoaded(); }
    bool GoToSection(const std::u16string &name) override { return rw.GoToSection(name, file); }
    bool ReadLine(std::u16string &line) override { return rw.Line(line, file); }
    int LineIndex() const override { return rw.LineIndex(file); }

  private:
    electric::TRwLib &rw;
    int file;
};

// Appends the circuit section and "%LedLinking": 0 written, 1 either could not
// be written whole.
int SaveCircuitFile(const ONet &net, const OLedLinc &linc, const std::u16string &file,
                    const std::u16string &section);

// Result codes of the two readers (CircuitSections.h, LedLinkingSection.h), and
// what the user is told of them.
struct CircuitLoadCodes {
    int circuit = 1;
    int linking = 1;
    std::u16string refusal;                // a damaged section: its name, line and cause
    std::vector<std::u16string> warnings;  // keys not understood, left out
    std::vector<int> blockLines;           // the file's line of each die block read
    int noSupplyLine = 0;                  // the circuit section's line when it had no supply: one was added
};
// Reads the circuit section and "%LedLinking" through the sectioned-text library.
// Whatever the file holds, the circuit keeps its built-in element and fresh id
// counters; without the library nothing is read. A damaged circuit section leaves
// both empty, as a new project's, and a damaged "%LedLinking" only itself (the
// refusal says why).
CircuitLoadCodes LoadCircuitFile(ONet &net, OLedLinc &linc, electric::TRwLib &rw, const std::u16string &file,
                                 const std::u16string &section);

// A new project's circuit: only the built-in element (ids from 1), no dice, the
// currents set by hand and the default chart and run times.
void ClearCircuitDocument(ONet &net, OLedLinc &linc);

// The LED type names of the LED library's list (the text before "|" of each item);
// empty without the library.
std::vector<std::u16string> LedTypeNames(electric::TLEDLib &led);
// Type numbers by name through the LED library (-1 without it).
LedIndexByName LedIndexOf(electric::TLEDLib &led);
