#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one reading of a project file's section lines, shared by the hub and every
// library that finds its section in the file, so that what one calls missing the
// other never reads. A section line holds the section's name alone: blanks, tabs
// and a CR around it do not count, nor does a UTF-8 byte-order mark before it
// (some editors put one at the start of a file). Names are compared exactly:
// "%BLOCKS" is not "%BLOCKSPARAMETERS".

// The name a line holds, without what does not count.
std::string_view SectionLineName(std::string_view line);
inline bool IsSectionLine(std::string_view line, std::string_view name) { return SectionLineName(line) == name; }

// The sections the libraries write, in the order of the file. A drawing section
// ("%Geometry", "%ActiveGeometry") is followed by the solver sections, which
// belong to it.
const std::vector<std::string> &ProjectSectionNames();
const std::vector<std::string> &SolverSectionNames();
inline constexpr std::string_view SectionEndLine = "%END";

// One line of a text: where it starts, where the next one starts, and its text
// without the line end (LF or CR LF).
struct TextLine {
    std::size_t start = 0;
    std::size_t next = 0;
    std::string_view text;
};
TextLine LineAt(std::string_view text, std::size_t start);

// Where the first line holding name starts, searching whole lines from `from`;
// npos when none does.
std::size_t FindSectionLine(std::string_view text, std::string_view name, std::size_t from = 0);

// The one search for a section line in a file read line by line (the
// sectioned-text library, the circuit's own reader): forward from the current
// line to the end, then from the first line up to where it began, so that a
// section's place in the file never decides whether it is found. `next` gives
// the next line's text (false at the end), `restart` goes back to the first
// line; nLinesBefore lines had been read when the search began. True with the
// source just after the section line; false leaves the caller to put its place
// back.
bool SearchSectionLine(std::string_view name, int nLinesBefore, const std::function<bool(std::string &)> &next,
                       const std::function<void()> &restart);

// A record of "KEY=value;" pairs as a hand edit may leave it (blanks around
// the record, its keys and values; keys in small letters) in the form the
// program writes: keys in capitals, no blanks around keys and values. Values
// keep their case and inner blanks; text after the last ";" is kept trimmed.
std::string TidyKeyedRecord(std::string_view record);

// The bytes from the line holding `section` up to the next line holding another
// of the project's sections (or the end); empty when the section is absent.
// Wherever the section stands in the file, it is found.
std::string_view SectionStretch(std::string_view text, std::string_view section);

// The lines of one section: those after its name line up to its "%END" line,
// searched within text (a drawing's stretch for the solver sections). `line` is
// the number of the name line within text, counted from 1, so that a reader can
// name the lines of the body. A section whose "%END" is missing ends where the
// next section line (or the text) begins, with `ended` false.
struct SectionBody {
    bool found = false;
    bool ended = false;
    int line = 0;
    std::string_view body;
};
SectionBody FindSectionBody(std::string_view text, std::string_view section);

// A section that the file holds twice, which no reader could take as meant
// (one reads the first copy, another the second, and a save keeps one):
// "Section %Glowmix appears twice (lines a and b)." for the first such
// section, "" when there is none. The solver sections are checked within each
// drawing's stretch, where each belongs once.
std::string RepeatedSection(std::string_view text);

// The records of "%Materials": the version and count line, then one record a
// line up to "%END", in the form TidyKeyedRecord gives. Blank lines are
// nothing. False with *error ("line N: ...", lines of the file) when the body
// has no "%END", a record does not begin with "NAME=", or the count and the
// records disagree, or a second record takes a name an earlier one has, with
// no records.
bool ReadMaterialRecords(std::string_view text, const SectionBody &body, int *version,
                         std::vector<std::string> *records, std::string *error);

// For a section the file does not hold: the first line whose name differs from
// it only in case, said as a cause ("line 812 holds "%electric", which is not
// "%Electric": section names are matched exactly."); "" when there is none.
std::string SectionNameInOtherCase(std::string_view text, std::string_view section);
// The same for a section of a drawing's stretch (`within`, a part of text):
// its lines alone are searched, and named by their number in text.
std::string SectionNameInOtherCase(std::string_view text, std::string_view section, std::string_view within);
// Said after a refusal of a section that `within` (a part of text) does not
// hold: " Section %BLOCKS: " and the cause above; "" when `within` holds the
// section or no line of it in another case.
std::string OtherCaseNote(std::string_view text, std::string_view section, std::string_view within);

// Said of a part's section after its own ("%Conversion" of "%Glowmix",
// "%LedLinking" of "%Electric") that the file does not hold, as the open says
// it: "its %LedLinking section is not in the file."
std::string TrailerMissingText(std::string_view trailer);
// Said after a refusal of a section of the whole file that text does not
// hold: OtherCaseNote, else " Section %Electric is not in the file."; for a
// section read with another (%LedLinking with %Electric) while the file holds
// that one, the owner is named: " Section %Electric: " and the cause above or
// the text above. "" when text holds it.
std::string AbsentSectionNote(std::string_view text, std::string_view section);
// The same for a solver section of a drawing ("%BLOCKS" of "%Geometry"),
// searched within the drawing's stretch and named with the drawing: " Section
// %Geometry: its %BLOCKS section is not in the file." or " Section %Geometry:
// line 812 holds "%blocks", ...", as the open says it.
std::string AbsentSectionNote(std::string_view text, std::string_view section, std::string_view drawing);

// The 1-based number of the line in which the byte at offset lies.
int LineNumberAt(std::string_view text, std::size_t offset);

// One item of "%BLOCKSPARAMETERS" or "%BOUNDSPARAMETERS": the line "#PARAMETER"
// with its number, the parameter text, one ID a line (a block's number or an
// edge's id), then "#END". Lines are those of the project file.
struct ParameterItem {
    int line = 0;
    std::string text;
    struct Id {
        int id = 0;
        int line = 0;
    };
    std::vector<Id> ids;
};

// Reads the items of a parameter section's body whose name line is line
// `nameLine` of the file; `ended` tells whether the body ended in "%END". Blank
// lines are nothing. An item without its "#END" (the body ends, or the next item
// starts, inside it), a line that is no ID, or an ID listed twice refuses the
// whole section: false with *error naming the section, the line and the cause.
bool ReadParameterItems(std::string_view section, std::string_view body, int nameLine, bool ended,
                        std::vector<ParameterItem> *items, std::string *error);

}  // namespace platform
