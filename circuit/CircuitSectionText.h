#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The circuit section and "%LedLinking" read from their lines into plain records,
// for the circuit editor and for the solver alike, so that both take the same
// records from the same text or refuse it for the same cause. Plain C++: the
// solver library links it too.
//
// A hand-edited file is read as the user plainly meant it: blanks around keys,
// values and names are dropped, keys are read in any case, CR LF and LF end
// lines alike. Whatever else does not fit (a count that disagrees with the
// records, a record cut short or run on, a blank line among records, a section
// without its "%END") is a fault naming the file's line and the cause; the
// caller then refuses the whole section, never a part of it.

namespace circuit_text {

// The line the solver writes at the head of a circuit run's "#Report" when the
// user's stop ended the time loop before its full time; its readers (the
// Circuit page, beamrun) take the stop from this line, not from their own guess.
inline constexpr const char16_t *StoppedRunLine =
    u"Warning: The run was stopped before its full time: the results cover only the time computed.";

// One line of the file, without its line end, and its number (from 1).
struct NumberedLine {
    std::u16string text;
    int number = 0;
};

// Why a section cannot be read: the line (0 when no line applies) and the cause.
struct SectionFault {
    int line = 0;
    std::u16string cause;
};

// "Section %Electric cannot be read: line 12: cause"
std::u16string FaultText(const std::u16string &section, const SectionFault &fault);

// Takes the section's lines after its name line up to its "%END" line from
// fetch (the next line and its number; false at the end of the file). Another
// section's name line, or the end of the file, before "%END" is a fault.
using FetchLine = std::function<bool(std::u16string &line, int &number)>;
std::optional<SectionFault> CollectSection(const FetchLine &fetch, std::vector<NumberedLine> &lines);

// Records of the circuit section (versions 1 to 6); a field an older version
// lacks keeps the value shown. Node numbers of elements and sources are indexes
// into the nodes, checked against their count.
struct ElectricNode {
    int id = 0;
    double x = 0, y = 0;
    int tag = 0;
};
struct ElectricElement {
    int id = 0, first = 0, second = 0, kind = 0, direction = 0, waveform = 0, led = 0, count = 1;
    std::u16string c;
    bool hasValues = false;  // version 2 on: the A, W, F and R texts
    std::u16string a, w, f, r;
    int line = 0;
};
struct ElectricSource {
    int id = 0, node = 0, kind = 0;
    std::u16string a, f, r, t;
    int line = 0;
};
struct ElectricRecords {
    int version = 0;
    std::vector<ElectricNode> nodes;
    std::vector<ElectricElement> elements;
    std::vector<ElectricSource> sources;
    // The section's own line when no element is the supply (kind 6); 0 with it.
    int noSupplyLine = 0;
};
// A circuit holds one supply (kind 6) at most: a second is refused.
// 0; 3 no version line or damaged records, 4 a version above 6 (fault set for both).
int ParseElectric(const std::vector<NumberedLine> &lines, ElectricRecords &out, SectionFault &fault);

// Records of "%LedLinking" (versions 1 to 3). The settings text is as written
// (version 2's is not upgraded here), with its items' blanks dropped and its keys
// in their own case; empty when the line has none.
struct LinkingBlock {
    int id = 0, n = 0, c = 0;
    std::u16string led, name, settings;
    int line = 0;
};
struct LinkingRecords {
    int version = 0;
    std::optional<int> currentSettings;
    std::optional<double> chartTime, maxTime, timeStep;
    std::vector<LinkingBlock> blocks;
    // Keys not understood, left out: said to the user, the rest is read.
    std::vector<SectionFault> warnings;
};
// 0; 3 no version line or damaged lines, 4 a version above 3, 5 block lines missing.
int ParseLedLinking(const std::vector<NumberedLine> &lines, LinkingRecords &out, SectionFault &fault);

// "Section %Electric, line N: the circuit has no supply (an element of kind 6)",
// the start of what the editor and the run say of a circuit read without it.
std::u16string NoSupplyText(int line);

// Blanks and tabs at both ends removed.
std::u16string Trim(const std::u16string &text);

}  // namespace circuit_text
