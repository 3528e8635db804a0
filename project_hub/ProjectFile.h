#pragma once

#include "platform/SafeFile.h"

#include <string>
#include <vector>

namespace hub {

// The project file as the hub sees it: a text file of sections, each starting at
// a line that holds only its name ("%LED"); the libraries write and read the
// sections themselves.

// Reads a project file into *text. False when the file is not a readable regular
// file of text (no zero byte) with at least one line that is one of the section names.
bool ReadProjectFile(const std::string &path, const std::vector<std::string> &sectionNames,
                     std::string *text);

// The bytes from the line holding `section` up to the next line holding another
// of the names (or the end); empty when the section is absent. CR LF and LF
// lines alike.
std::string SectionStretch(const std::string &text, const std::string &section,
                           const std::vector<std::string> &sectionNames);

// Whether some line of text holds only name (CR LF and LF lines alike).
bool HoldsLine(const std::string &text, const std::string &name);

// Where the first line of text that holds only name starts; npos when none.
std::size_t LineStart(const std::string &text, const std::string &name);

// The last line of text that holds more than blanks, without its blanks at the end.
std::string LastLine(const std::string &text);

// Where the whole lines of a cut file end: before a last line that has no line
// break and follows an end line ("%END"), as a cut inside the next section's
// name line leaves it; the section before is whole and the cut one is not in
// the file. text.size() when the text does not end so.
std::size_t EndBeforeCutLine(const std::string &text, const std::string &endLine);

// Lines a user wrote outside every section (before the first, or after a
// section's "%END" and before the next section line), which no library reads:
// each run of them with the section it follows, as the `occurrence`-th line
// holding `after` (from 1; "" and 0 before the first section). The bytes keep
// their line ends.
struct LinesBetween {
    std::string after;
    int occurrence = 0;
    std::string bytes;
};
std::vector<LinesBetween> LinesBetweenSections(const std::string &text);

// text with each run put back after the "%END" of the section it followed
// (before the first section, or at the end when that section is gone).
std::string WithLinesBetween(const std::string &text, const std::vector<LinesBetween> &runs);

// The last of the names that a line of text holds; "" when none.
std::string LastLineOf(const std::string &text, const std::vector<std::string> &names);

// The file a save of path replaces: path itself, or the file its symbolic links
// lead to, also when that file does not exist yet (the save creates it and the
// links stay).
std::string WriteTarget(const std::string &path);

// Why the existing file may not be replaced, as a system error text ("Permission
// denied"): a file without any write permission (for root too, whom the system
// would let write it) or one this process may not write; "" otherwise.
std::string ReadOnlyCause(const std::string &file);

// A new file beside the target that replaces it only on Commit, so that a failed
// save leaves the old file as it was: the safe writer's temporary, which the
// libraries fill by its path. The temporary file is removed unless committed.
// A target that is a symbolic link stays one: the file it leads to is replaced,
// by a temporary file beside that one.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates an empty file in the target's folder; false with *error set when it cannot.
    bool Create(const std::string &target, std::string *error);
    const std::string &Path() const { return file.TemporaryPath(); }
    bool Append(const std::string &bytes, std::string *error);
    // Flushes the file to disk and renames it over the target (keeping the
    // target's permissions); false with *error set when that fails.
    bool Commit(std::string *error);

  private:
    platform::SafeFile file;
};

}  // namespace hub
