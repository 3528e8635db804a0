/*
 * Parses settings text into a preamble and an ordered list of sections, serves lookups and edits
 * from that memory copy, and turns it back into text for saving. Open reads the file and hands it
 * to SetText; Text does the reverse for UpdateFile. Reads by key go through FindEntry, and the
 * typed writes all end in WriteString. The modified flag decides whether UpdateFile touches the
 * disk, and readFailed blocks it after a failed read. The destructor and Open both save pending
 * changes before the copy is lost.
 */
#include "IniFile.h"

#include "platform/NumberText.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Leaves out '\n', since SetText has already split the lines there. A fixed set keeps parsing
// independent of the locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Bytes above 127 pass unchanged, so UTF-8 names compare exactly outside ASCII.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// A value in matching quotes loses them on reading, as GetPrivateProfileString does.
std::string_view Unquote(std::string_view value) {
    // The size check keeps a lone quote character, which would otherwise count as both its own
    // opening and closing quote. Mixed quotes such as 'a" stay as they are.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Quotes a value that would not read back as it is.
std::string Quoted(std::string_view value) {
    // Two cases would change on reading: blanks at an end, which Trim removes, and matching outer
    // quotes, which Unquote removes. The value "a" with its quotes is written as ""a"", and
    // reading strips just the outer pair.
    bool needed = !value.empty() &&
                  (IsBlank(value.front()) || IsBlank(value.back()) ||
                   (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()));
    return needed ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string SystemError(int code) { return std::strerror(code); }

// Keeps the trailing slash, so a name can be appended directly: "conf/x.ini" gives "conf/" and
// "x.ini" gives "./".
std::string FolderOf(const std::string &path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string &path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts only the last extension: "a.b.ini" gives "a.b". A leading dot does not count as one, so
// ".ini" stays whole instead of becoming empty.
std::string StemOf(const std::string &path) {
    std::string name = NameOf(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Reads a whole file; false with errno set on failure.
bool ReadWholeFile(const std::string &path, std::string &content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before any data arrives; that is no failure of the
            // file.
            if (errno == EINTR)
                continue;
            // close may change errno, and the caller builds its message from the read's error.
            int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

}  // namespace

IniFile::IniFile(const std::string &name) { Open(name); }

IniFile::~IniFile() {
    if (modified && !fileName.empty())
        UpdateFile();
}

void IniFile::Fail(std::string *error, const std::string &message) const {
    lastError = message;
    if (error)
        *error = message;
}

bool IniFile::Open(const std::string &name, std::string *error) {
    // Must run before fileName and the entries are replaced, because UpdateFile writes the current
    // text to the current name.
    if (modified && !fileName.empty())
        UpdateFile();
    fileName = name;
    readFailed = false;
    lastError.clear();
    SetText({});
    // SetText marks the object modified; without this reset a file that was only opened would be
    // rewritten on destruction.
    modified = false;
    if (error)
        error->clear();
    std::string content;
    if (!ReadWholeFile(name, content)) {
        // errno still comes from ReadWholeFile here. Only a file that does not exist counts as
        // empty; any other failure sets readFailed, so the empty copy cannot replace contents that
        // were never seen.
        if (errno == ENOENT)
            return true;
        readFailed = true;
        Fail(error, "Can not read file " + name + ": " + SystemError(errno));
        return false;
    }
    SetText(content);
    modified = false;
    return true;
}

bool IniFile::UpdateFile(std::string *error) {
    if (error)
        error->clear();
    // Checked before the name and readFailed, so saving an unchanged object succeeds even when its
    // file could not be read.
    if (!modified)
        return true;
    if (fileName.empty()) {
        Fail(error, "Settings file has no name.");
        return false;
    }
    if (readFailed) {
        Fail(error, "File " + fileName + " could not be read, so it is not overwritten.");
        return false;
    }
    std::string message;
    if (!WriteFileWhole(fileName, Text(), &message)) {
        Fail(error, message);
        return false;
    }
    // Cleared only after a successful write, so after a failure a later call or the destructor
    // tries again.
    modified = false;
    return true;
}

// Builds the file from the parsed entries, so spacing is normalised: "a = 1" comes out as "a=1".
// Kept lines go out exactly as stored.
std::string IniFile::Text() const {
    std::string out = hasBom ? "\xEF\xBB\xBF" : "";
    auto put = [&out](const Entry &e) {
        out += e.key;
        if (e.isKey)
            out += "=" + Quoted(e.value);
        out += "\r\n";
    };
    for (const Entry &e : preamble)
        put(e);
    for (size_t i = 0; i < sections.size(); ++i) {
        // One blank line separates sections. SetText drops blank lines when reading, so repeated
        // saves do not pile them up.
        if (i > 0 || !preamble.empty())
            out += "\r\n";
        out += "[" + sections[i].name + "]\r\n";
        for (const Entry &e : sections[i].entries)
            put(e);
    }
    return out;
}

void IniFile::SetText(std::string_view text) {
    preamble.clear();
    sections.clear();
    // The mark counts after blank lines too: writing drops them, which would
    // move a mark that stood after them to the start.
    const size_t start = std::min(text.find_first_not_of(" \t\r\v\f\n"), text.size());
    hasBom = text.substr(start, 3) == "\xEF\xBB\xBF";
    if (hasBom)
        text.remove_prefix(start + 3);
    // Points at the list that receives the next entry. Growing sections can move the lists, so the
    // pointer is set again right after a section is added and before it is used.
    std::vector<Entry> *current = &preamble;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Removed here and not left to Trim, because a kept line is stored untrimmed and Text adds
        // its own CR LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view t = Trim(line);
        if (t.empty())
            continue;
        // A line that opens with "[" but has no "]" is no header and falls through to the key test
        // below.
        if (t.front() == '[') {
            // The name runs to the last "]"; a repeated section joins the first one.
            size_t close = t.rfind(']');
            if (close != std::string_view::npos) {
                std::string_view name = Trim(t.substr(1, close - 1));
                Section *section = FindSection(name);
                if (!section) {
                    sections.push_back({std::string(name), {}});
                    section = &sections.back();
                }
                current = &section->entries;
                continue;
            }
        }
        // The first "=" divides the line: "a = b = c" gives key "a" and value "b = c". With no
        // "=", or nothing before it as in "=5", the line is kept whole as a non-key entry.
        size_t eq = t.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(t.substr(0, eq));
        if (key.empty()) {
            current->push_back({false, std::string(line), {}});
            continue;
        }
        current->push_back({true, std::string(key), std::string(Unquote(Trim(t.substr(eq + 1))))});
    }
    // Set even when the new text equals the old one; Open clears it again.
    modified = true;
}

IniFile::Section *IniFile::FindSection(std::string_view name) {
    name = Trim(name);
    for (Section &s : sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::FindSection(std::string_view name) const {
    // The cast is sound because the other overload only searches and changes nothing.
    return const_cast<IniFile *>(this)->FindSection(name);
}

// The first match wins when a key is repeated, and WriteString changes that same entry. Entries in
// the preamble belong to no section and are not found here.
const IniFile::Entry *IniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    key = Trim(key);
    for (const Entry &e : s->entries)
        if (e.isKey && SameName(e.key, key))
            return &e;
    return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const Entry *e = FindEntry(section, key);
    return std::string(e ? std::string_view(e->value) : defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const Entry *e = FindEntry(section, key);
    std::int32_t value = 0;
    // Trimmed again because quotes can protect blanks: the line n=" 5 " stores the value with its
    // blanks, and it still reads as 5.
    return e && ParseInt32(Trim(e->value), value) ? value : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Passes the default through as 1 or 0, so a missing key or a text like "yes" comes back as
    // the caller's default, while 2 or -1 gives true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double defaultValue) const {
    const Entry *e = FindEntry(section, key);
    if (!e)
        return defaultValue;
    std::string text(Trim(e->value));
    double value = 0;
    if (ParseDouble(text, value))
        return value;
    // Files written under a locale with a decimal comma.
    if (text.find('.') == std::string::npos) {
        // "1,5" is retried as "1.5". A text like "1.234,5" has a point already, so its comma is
        // not touched and the default is returned.
        auto comma = text.find(',');
        if (comma != std::string::npos) {
            text[comma] = '.';
            if (ParseDouble(text, value))
                return value;
        }
    }
    return defaultValue;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // Refuses whatever would read back differently: a line break would split the line, "=" in a
    // key would move part of it into the value, and a key starting with "[" could turn the line
    // into a header. "]" in a section name is fine, since reading stops at the last one: "[a]b]"
    // gives "a]b".
    if (section.empty() || HasLineBreak(section) || key.empty() || HasLineBreak(key) ||
        key.find('=') != std::string_view::npos || key.front() == '[' || HasLineBreak(value))
        return false;
    Section *s = FindSection(section);
    if (!s) {
        sections.push_back({std::string(section), {}});
        s = &sections.back();
    }
    for (Entry &e : s->entries) {
        if (e.isKey && SameName(e.key, key)) {
            // Writing the value already held leaves modified alone, so it causes no disk write.
            if (e.value != value) {
                e.value = value;
                modified = true;
            }
            return true;
        }
    }
    s->entries.push_back({true, std::string(key), std::string(value)});
    modified = true;
    return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    // The finite test comes first, so a refused value neither creates the section nor changes an
    // entry.
    return std::isfinite(value) && WriteString(section, key, FormatShortest(value));
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Section &s : sections)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section *s = FindSection(section)) {
        for (const Entry &e : s->entries) {
            if (!e.isKey)
                continue;
            // A key repeated in any case is listed once, in the spelling of its first entry, which
            // is the one the reads use.
            bool seen = std::any_of(names.begin(), names.end(),
                                    [&e](const std::string &n) { return SameName(n, e.key); });
            if (!seen)
                names.push_back(e.key);
        }
    }
    return names;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

void IniFile::EraseSection(std::string_view section) {
    section = Trim(section);
    // One match is enough: SetText and WriteString both look for an existing section before adding
    // one, so names are unique. Kept lines inside the section go with it.
    auto it = std::find_if(sections.begin(), sections.end(),
                           [section](const Section &s) { return SameName(s.name, section); });
    if (it != sections.end()) {
        sections.erase(it);
        modified = true;
    }
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section *s = FindSection(section);
    if (!s)
        return;
    key = Trim(key);
    // Removes every entry with this name, not just the first; otherwise a repeated key would
    // reappear with its later value. Kept lines stay.
    auto removed = std::remove_if(s->entries.begin(), s->entries.end(), [key](const Entry &e) {
        return e.isKey && SameName(e.key, key);
    });
    if (removed != s->entries.end()) {
        s->entries.erase(removed, s->entries.end());
        modified = true;
    }
}

std::string SettingsFileLocation(const std::string &pathBesideProgram, const std::string &program) {
    if (MayWriteBesidePrograms(FolderOf(pathBesideProgram)))
        return pathBesideProgram;
    std::string owner = program;
    // The settings file's own stem is the last resort when the executable's path yields no name.
    if (owner.empty())
        owner = StemOf(ExecutablePath());
    if (owner.empty())
        owner = StemOf(pathBesideProgram);
    return UserConfigFolder(owner) + NameOf(pathBesideProgram);
}

}  // namespace platform
