#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The Solver page's settings: one value text per solver option, in the option
// table's order (SolverOptions()), and the items of a section that name no
// option, kept as they were read so that a save writes them back.
//
// The change count only grows: every stored change adds one, so a caller that
// remembers a count knows whether anything changed since.
class TSolverSettings {
  public:
    TSolverSettings();

    const std::string &Value(std::size_t option) const { return values[option]; }
    const std::vector<std::string> &Values() const { return values; }
    int NChanges() const { return nChanges; }

    // Every option back to its default; the kept lines are dropped.
    void Clear();

    // Checks every (option index, text) pair first, "," taken as "." in numbers;
    // stores them only when all are good. Returns "" or the refusal, naming the
    // option ("Nray takes a count, not abc."). A stored edit drops the refused
    // lines; replacesRefused (the user applied the page) drops them even when
    // no value changes.
    std::string Apply(const std::vector<std::pair<std::size_t, std::string>> &edits, bool replacesRefused = false);

    // The lines of a section body (without the section and "%END" lines), each
    // split into its "key=value;" items: an item whose key names an option
    // gives its value, one the option refuses keeps the default and is reported
    // in *warnings; other items are kept, and named in *warnings too. The
    // settings are one keyed record: a setting given again with the same value
    // (as read: "0,02" is "0.02") is taken once; with another value, on its line
    // or another, the section is refused: that setting keeps its default, the
    // others are read, the lines are written back as they were until a setting
    // is edited, and the refusal is returned ("line 12: the key "Nray" is given
    // twice, ..."), else "". firstLine is the file's number of the first line,
    // for the words (0: none).
    std::string ReadLines(const std::vector<std::string> &lines, std::vector<std::string> *warnings,
                          int firstLine = 0);
    // The section body: one "key=value;" line per option in table order, then the
    // kept items (a line that held settings too gives its other items a line of
    // their own); a refused body as it was read until a setting is edited.
    std::vector<std::string> Lines() const;

    // The value text as stored: blanks at the ends removed and, in numbers, ","
    // as "."; "" with *error set when the option refuses it.
    static std::string Normalized(std::size_t option, const std::string &text, std::string *error);

  private:
    std::vector<std::string> values;
    std::vector<std::string> keptLines;
    std::vector<std::string> refusedLines;
    int nChanges = 0;
};

// Reads the named section of a project file into the settings. An absent section
// gives the defaults. False when the file cannot be read, or with *refusal
// ("Section %Solver, line 12: ...") when the section is refused (the setting
// given twice then keeps its default; *warnings are said all the same).
bool LoadSolverSection(TSolverSettings &settings, const std::string &file, const std::string &section,
                       std::vector<std::string> *warnings, std::string *refusal = nullptr);
// Said after the refusal by the fronts that do not run such a file.
inline constexpr const char *SettingsRefusalEnd = " Nothing was run.";
// Appends "section", the settings' lines and "%END" to the file (created when
// absent). False when the file cannot be written.
bool AppendSolverSection(const TSolverSettings &settings, const std::string &file, const std::string &section);
