#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A settings file with the rules of Windows private-profile files, held in memory.
//
// - Sections and keys are found case-insensitively (ASCII letters; other bytes
//   compare exactly). Blanks are allowed inside section names, keys and values;
//   blanks around a section name, around a key and around a value are not part
//   of it (a value that must keep them is written in double quotes, and a value
//   in matching single or double quotes is read without them).
// - Sections and keys keep their order; new ones go to the end. Lines that are
//   neither sections nor "key=value" (comments) are kept where they stand.
// - Texts are bytes (UTF-8 in practice); bytes that are not valid UTF-8 are kept.
// - Lines end in CR LF when written; LF alone is read too.
// - A missing file reads as empty. Writes change the memory copy; UpdateFile
//   writes the whole file atomically (a temporary file in the same folder that
//   replaces the old one), so a crash never leaves a half-written file. The
//   destructor calls UpdateFile when there are unsaved changes, as writes of the
//   Windows functions reach the disk without a flush call.
//
// Failures are values: Open and UpdateFile return false with a message; a write
// that the file format cannot hold (an empty key, a line break, a key with "=")
// returns false and changes nothing. A file that exists but could not be read is
// never overwritten. One object is used by one thread at a time.
class IniFile {
  public:
    IniFile() = default;
    // Opens the file (see Open); the error, if any, is kept in LastError().
    explicit IniFile(const std::string &fileName);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // Saves unsaved changes of the current file, then reads the named one.
    // A missing file is an empty file (true).
    bool Open(const std::string &fileName, std::string *error = nullptr);
    const std::string &FileName() const { return fileName; }
    // Writes the memory copy to FileName() atomically; true when nothing was to do.
    bool UpdateFile(std::string *error = nullptr);
    bool Modified() const { return modified; }
    const std::string &LastError() const { return lastError; }

    // The whole file as text, and its replacement from text (no disk access).
    std::string Text() const;
    void SetText(std::string_view text);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal 32-bit integer; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // An integer other than 0 is true; text that is no integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // A real with "." (or "," when the text has no "."), independent of the locale.
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    // Written as "1" or "0".
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    // Shortest text that reads back to the same value; a value that is not finite
    // is refused.
    bool WriteFloat(std::string_view section, std::string_view key, double value);

    // Section names in file order.
    std::vector<std::string> SectionNames() const;
    // Key names of a section in file order (empty when there is no such section).
    std::vector<std::string> KeyNames(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

  private:
    // One line of a section: a key with its value, or a kept line (comment).
    struct Entry {
        bool isKey = false;
        std::string key;    // the key, or the whole kept line
        std::string value;  // unquoted value
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    Section *FindSection(std::string_view name);
    const Section *FindSection(std::string_view name) const;
    const Entry *FindEntry(std::string_view section, std::string_view key) const;
    void Fail(std::string *error, const std::string &message) const;

    std::string fileName;
    bool hasBom = false;
    std::vector<Entry> preamble;  // lines before the first section
    std::vector<Section> sections;
    bool modified = false;
    bool readFailed = false;  // the file exists but was not read: never overwrite it
    mutable std::string lastError;
};

// Where a settings file that belongs beside the program lives: the given path
// when files may be kept in its folder (MayWriteBesidePrograms), else the same
// file name in $XDG_CONFIG_HOME/<program>/ (created on demand). An empty
// program name means the running executable's file name.
std::string SettingsFileLocation(const std::string &pathBesideProgram,
                                 const std::string &program = std::string());

}  // namespace platform
