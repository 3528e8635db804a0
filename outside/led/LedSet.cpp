/*
 * Holds a project's LED types in memory and moves them to and from a named section of the project
 * file. Load copies that section's lines into a temporary file, lets the solver's own reader parse
 * it, and replaces the types once everything is read; SectionText builds the same kind of section
 * for Save. Add, Rename and Remove count their changes in nChanges and note each name given up in
 * dropped with that count, while Load and Clear reset both. The reader's messages pass through one
 * file-wide pointer, so two loads must not run at the same time.
 */
#include "outside/led/LedSet.h"

#include "outside/pagekit/NameRule.h"
#include "outside/pagekit/SectionFile.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"
#include "platform/NumberText.h"
#include "platform/ProgramFolder.h"
#include "platform/SectionText.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/SolverChannel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Takes off one carriage return at most: a line "a\r\r" comes back as "a\r", and LineEnd then
// writes it with CR LF, so the next reading yields "a\r" again.
std::string WithoutCr(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A line that ends in a carriage return of its own keeps it behind a CR LF,
// which readers take for the line's end.
const char *LineEnd(const std::string &line) { return !line.empty() && line.back() == '\r' ? "\r\n" : "\n"; }

// The lines of the section from its section line to its "%END" (or the end of
// the file), after as many empty lines as stand before it in the file, so that
// the reader's line numbers are the file's; false when the file has no such
// section.
bool SectionLines(std::istream &in, const std::string &section, std::vector<std::string> &lines) {
    std::string line;
    bool found = false;
    std::size_t before = 0;
    while (std::getline(in, line)) {
        line = WithoutCr(line);
        if (!found && platform::IsSectionLine(line, section)) {
            found = true;
            // The caller's spelling replaces the file's, so the reader, which is asked for the
            // same name, finds the line whatever variant IsSectionLine accepted.
            line = section;
        }
        if (found) {
            lines.push_back(line);
            // rfind with position 0 tests only the start of the line. The "%END" line itself is
            // already in the list by now.
            if (line.rfind("%END", 0) == 0)
                break;
        } else {
            ++before;
        }
    }
    // A section line that is the file's fifth has before = 4, so four empty lines go in front and
    // it is the fifth line of the copy too. When nothing was found the list stays empty.
    lines.insert(lines.begin(), found ? before : 0, std::string());
    return found;
}

// Messages the solver's reader reports while it reads, in order.
std::vector<std::u16string> *capturedReport = nullptr;
// The callback gets the text alone and no context, which is why the target list is a file-wide
// pointer; while that is null, messages are dropped.
void CaptureReport(const char16_t *line) {
    if (capturedReport && line)
        capturedReport->push_back(line);
}

// A file of its own for the section in the temporary folder, removed when
// done; without a path when it could not be written whole, with the reason.
class SectionFile {
  public:
    explicit SectionFile(const std::vector<std::string> &lines) {
        std::error_code noFolder;
        std::string pattern = (std::filesystem::temp_directory_path(noFolder) / "lucidra_led_XXXXXX").string();
        // mkstemp writes the final name over the X's in place, so pattern holds the real path only
        // after this call.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = "could not be made in " + std::filesystem::path(pattern).parent_path().string() + ": " +
                    std::strerror(errno);
            return;
        }
        path = pattern;
        std::string bytes;
        for (const std::string &line : lines)
            bytes += line + LineEnd(line);
        int failure = 0;
        // One write may take only part of the bytes: if 4096 of 10000 go out, the remaining 5904
        // are offered again. An interrupted call is repeated unchanged.
        for (std::string_view rest = bytes; failure == 0 && !rest.empty();) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 sets no errno, so it is reported as a full disk; without this case the
            // loop would never end.
            if (n <= 0)
                failure = n < 0 ? errno : ENOSPC;
            else
                rest.remove_prefix(static_cast<std::size_t>(n));
        }
        // Closing can be the first call to report a failed write. An earlier failure is kept, as
        // it is nearer the cause.
        if (::close(fd) != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            error = path + " could not be written: " + std::strerror(failure);
            std::remove(path.c_str());
            // An empty path tells Load that there is no copy, and keeps the destructor from
            // removing the file a second time.
            path.clear();
        }
    }
    ~SectionFile() {
        if (!path.empty())
            std::remove(path.c_str());
    }
    const std::string &Path() const { return path; }
    const std::string &Error() const { return error; }

  private:
    std::string path;
    std::string error;
};

std::string Number(double x) { return platform::FormatShortest(x); }

}  // namespace

// The target is initialised before the source is read, so the two must be different objects. The
// table is sized before its curves are filled, and the ranges are updated last, when the curves
// are in place.
void CopyLedType(const TLed &from, TLed &to) {
    to.Init();
    to.name = from.name;
    to.parameters.Assign(from.parameters.Text());
    const TIvTable &source = from.iv;
    to.iv.Resize(source.Count());
    for (int c = 0; c < source.Count(); ++c)
        to.iv.Curve(c).CopyFrom(source.Curve(c));
    to.iv.valid = source.valid;
    to.iv.tolerance = source.tolerance;
    to.iv.UpdateRanges();
}

void FillCatalogOnce() {
    static bool filled = false;
    if (!filled) {
        FillSolverCatalog(ModuleLog());
        // Set only after the filling returns, so a call that throws is tried again next time.
        filled = true;
    }
}

// Returns an empty text on success, otherwise the message to show.
std::u16string BindSectionReader() {
    FillCatalogOnce();
    const std::string folder = platform::ExecutableFolder();
    if (!BindSectext(folder + platform::SharedLibraryFileName("Sectext")))
        return platform::Utf8ToUtf16(platform::SharedLibraryFileName("Sectext") + " not found in " + folder + ".");
    return u"";
}

// Compares names exactly, case included.
int LedSet::IndexOf(const std::u16string &name) const {
    for (int i = 0; i < Count(); ++i)
        if (Type(i).name == name)
            return i;
    return -1;
}

// Gives each name twice: types A and B become "A|A;B|B;", and an empty set gives an empty text.
std::u16string LedSet::NamedList() const {
    std::u16string list;
    for (const auto &type : types)
        list += type->name + u"|" + type->name + u";";
    return list;
}

bool LedSet::Load(const std::string &path, const std::string &section, std::u16string &error, bool *blocked,
                  std::u16string *warnings) {
    if (blocked)
        *blocked = false;
    // Whatever the file holds, nothing of the project before stays.
    Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = platform::Utf8ToUtf16("File " + path + " not found.");
        return false;
    }
    std::vector<std::string> lines;
    if (!SectionLines(in, section, lines)) {
        Clear();
        // A file without the section is a valid project with no LED types, not an error.
        return true;
    }
    error = BindSectionReader();
    if (!error.empty())
        return false;
    // The reader gets the section alone, so that a section cut short cannot read
    // on into the sections after it.
    if (lines.back().rfind("%END", 0) != 0)
        lines.push_back("%END");
    // Must outlive the reading below; its destructor removes the file on every way out of Load.
    SectionFile copy(lines);
    const std::u16string section16 = platform::Utf8ToUtf16(section);
    if (copy.Path().empty()) {
        // Nothing is wrong with the project: the section cannot be read here and now.
        error = u"Section " + section16 + u" not read: its temporary copy " + platform::Utf8ToUtf16(copy.Error()) +
                u".";
        if (blocked)
            *blocked = true;
        return false;
    }
    const int file = SectextOpen(platform::Utf8ToUtf16(copy.Path()).c_str(), u"r");
    if (file <= 0) {
        error = u"Section " + section16 + u" not read: no temporary file.";
        return false;
    }
    std::vector<std::u16string> report;
    capturedReport = &report;
    const SolverMessageCallback previous = MessageCallback();
    SetMessageCallback(CaptureReport);
    TLedList read;
    const bool ok = read.ReadSection(file, section16.c_str());
    // The former callback goes back before the result is looked at, so success and refusal both
    // leave it restored and no pointer to the local report remains.
    SetMessageCallback(previous);
    capturedReport = nullptr;
    SectextClose(file);
    if (!ok) {
        error = report.empty() ? u"Section " + section16 + u" cannot be read: invalid format." : report.front();
        return false;
    }
    // Lines the reader left out would be missing from the next save: said now.
    if (warnings)
        for (const std::u16string &line : report)
            if (line.rfind(u"Warning", 0) == 0)
                *warnings += (warnings->empty() ? u"" : u"\n") + line;
    // Built aside, so types changes only when all copies are made.
    std::vector<std::unique_ptr<TLed>> loaded;
    for (int i = 0; i < read.Count(); ++i) {
        loaded.push_back(std::make_unique<TLed>());
        CopyLedType(read.Item(i), *loaded.back());
    }
    types = std::move(loaded);
    nChanges = 0;
    dropped.Clear();
    return true;
}

std::string LedSet::SectionText(const std::string &section) const {
    std::string text = section + "\nVersion=4;\nN=" + std::to_string(Count()) + ";\n";
    for (const auto &type : types) {
        text += "#LED\nName=" + platform::Utf16ToUtf8(type->name) + ";\n";
        const std::string parameters = platform::Utf16ToUtf8(type->parameters.Str());
        // Parameters that end in a carriage return get CR LF, so that Load strips one and the text
        // keeps its own.
        text += parameters + LineEnd(parameters);
        const TIvTable &table = type->iv;
        text += "#Ivpc\nN=" + std::to_string(table.Count()) + ";IsOk=" + (table.valid ? "Y" : "N") + ";\n";
        for (int c = 0; c < table.Count(); ++c) {
            const Ttivc &curve = table.Curve(c);
            // The point count stands on its own line ahead of the points. V, I, P and WPE must
            // each hold at least N() values, as they are indexed together.
            text += "T=" + Number(curve.T) + ";\n" + std::to_string(curve.N()) + "\n";
            for (int k = 0; k < curve.N(); ++k) {
                const auto at = static_cast<std::size_t>(k);
                text += Number(curve.V[at]) + " " + Number(curve.I[at]) + " " + Number(curve.P[at]) + " " +
                        Number(curve.WPE[at]) + "\n";
            }
        }
        text += "#END\n";
    }
    return text + "%END\n";
}

bool LedSet::Save(const std::string &path, const std::string &section, std::u16string &error) const {
    return pagekit::AppendToFile(path, SectionText(section), error);
}

void LedSet::Clear() {
    types.clear();
    nChanges = 0;
    dropped.Clear();
}

// except is the index allowed to hold the name already, -1 for a new type. Renaming type 2 to its
// present name finds index 2 and passes.
bool LedSet::CheckNewName(const std::u16string &name, int except, std::u16string &error) const {
    if (!pagekit::IsValidName(name)) {
        error = pagekit::NameRefusal;
        return false;
    }
    const int existing = IndexOf(name);
    if (existing >= 0 && existing != except) {
        error = u"LED with name " + name + u" already exists.";
        return false;
    }
    return true;
}

bool LedSet::Add(const std::u16string &name, std::u16string &error) {
    if (!CheckNewName(name, -1, error))
        return false;
    auto type = std::make_unique<TLed>();
    type->Init();
    type->name = name;
    type->parameters.Assign(NewTypeParameters);
    types.push_back(std::move(type));
    ++nChanges;
    return true;
}

bool LedSet::Rename(int i, const std::u16string &name, std::u16string &error) {
    // An index out of range is refused without touching error; only the name check fills it.
    if (i < 0 || i >= Count() || !CheckNewName(name, i, error))
        return false;
    const std::u16string oldName = Type(i).name;
    Type(i).name = name;
    ++nChanges;
    // Storing the same name again counts as a change but gives up no name. The count is raised
    // first, so with nChanges at 3 the old name is noted with 4.
    if (oldName != name)
        dropped.Note(oldName, nChanges);
    return true;
}

bool LedSet::Remove(int i) {
    if (i < 0 || i >= Count())
        return false;
    // Copied because erasing destroys the type; the types after it move down one index.
    const std::u16string name = Type(i).name;
    types.erase(types.begin() + i);
    ++nChanges;
    dropped.Note(name, nChanges);
    return true;
}
