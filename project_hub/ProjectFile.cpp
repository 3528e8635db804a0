/*
 * Reads a project file into one string and finds its sections by walking that string line by line.
 * Names are compared with the trimmed line, but the offsets returned point into the untouched
 * bytes, so stretches cut from the text keep their line ends. A save fills a TemporaryFile in the
 * order Create, Append, Commit. LinesBetweenSections collects the lines outside the sections of
 * one text and WithLinesBetween puts them into another; both use WalkSections, so they count
 * sections the same way.
 */
#include "project_hub/ProjectFile.h"

#include "platform/SafeFile.h"
#include "platform/SectionText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hub {

namespace {

// A line as a section line reads: blanks, the line end and a byte-order mark
// do not count, as for every library that reads the file.
std::string LineAt(const std::string &text, std::size_t start, std::size_t *next) {
    const platform::TextLine line = platform::LineAt(text, start);
    *next = line.next;
    return std::string(platform::SectionLineName(line.text));
}

bool IsOneOf(const std::string &line, const std::vector<std::string> &names) {
    return std::find(names.begin(), names.end(), line) != names.end();
}

}  // namespace

bool ReadProjectFile(const std::string &path, const std::vector<std::string> &sectionNames,
                     std::string *text) {
    struct stat info {};
    // Checked before opening, since opening a FIFO to read can block. stat() follows links, so a
    // link to a regular file passes.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // An empty file sets the fail bit on bytes, which does no harm: str() is then empty and the
    // function ends with false.
    bytes << in.rdbuf();
    *text = bytes.str();
    // *text is already filled here, so false from this check or from the search below does not
    // mean that *text was left alone.
    if (text->find('\0') != std::string::npos)
        return false;
    for (std::size_t at = 0, next = 0; at < text->size(); at = next)
        if (IsOneOf(LineAt(*text, at, &next), sectionNames))
            return true;
    return false;
}

std::string SectionStretch(const std::string &text, const std::string &section,
                           const std::vector<std::string> &sectionNames) {
    std::size_t begin = std::string::npos;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        const std::string line = LineAt(text, at, &next);
        if (begin == std::string::npos) {
            // Only the first line with the name sets begin. A repeat of the same name does not end
            // the stretch either: for %LED, the lines %LED, a, %LED, b, %Solver give everything
            // before %Solver. A name missing from sectionNames stays inside as well.
            if (line == section)
                begin = at;
        } else if (line != section && IsOneOf(line, sectionNames)) {
            return text.substr(begin, at - begin);
        }
    }
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

bool HoldsLine(const std::string &text, const std::string &name) {
    return LineStart(text, name) != std::string::npos;
}

std::size_t LineStart(const std::string &text, const std::string &name) {
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        if (LineAt(text, at, &next) == name)
            return at;
    return std::string::npos;
}

std::string WriteTarget(const std::string &path) {
    namespace fs = std::filesystem;
    std::string file = path;
    // As the system follows links; a loop ends where the write then fails.
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        // A path that does not exist counts as no link, so the missing target of a dangling link
        // ends the walk and is returned.
        if (!fs::is_symlink(file, error))
            break;
        fs::path next = fs::read_symlink(file, error);
        if (error)
            break;
        // A relative link counts from the folder that holds the link, not from the working
        // directory: /a/p.kvr leading to ../b/q.kvr gives /b/q.kvr.
        if (next.is_relative())
            next = fs::path(file).parent_path() / next;
        file = next.lexically_normal().string();
    }
    return file;
}

std::string ReadOnlyCause(const std::string &file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    // 0222 covers the write bits of owner, group and others: mode 0444 leaves 0 and is refused,
    // 0644 leaves 0200 and goes on to access().
    if ((info.st_mode & 0222) == 0)
        return std::strerror(EACCES);
    // Other errors of access() do not count as read-only and give "".
    if (::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        return std::strerror(errno);
    return "";
}

std::string LastLine(const std::string &text) {
    std::string last;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        std::string line = LineAt(text, at, &next);
        if (!line.empty())
            last = line;
    }
    return last;
}

// For "%END\n%Sol" with the end line "%END" the last break is at 4 and the line before it matches,
// so the result is 5 and "%Sol" is dropped. If the line before were anything else, the unfinished
// line would belong to a section's body and the full size is returned.
std::size_t EndBeforeCutLine(const std::string &text, const std::string &endLine) {
    if (text.empty() || text.back() == '\n')
        return text.size();
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string::npos)
        return text.size();
    // With the break at 0, lastBreak - 1 would wrap round to npos and rfind would find the same
    // break again, so this case is set apart.
    const std::size_t previous = lastBreak == 0 ? std::string::npos : text.rfind('\n', lastBreak - 1);
    std::size_t next = 0;
    std::string line = LineAt(text, previous == std::string::npos ? 0 : previous + 1, &next);
    return line == endLine ? lastBreak + 1 : text.size();
}

// The place in the text decides, not the order of names: each later match replaces the earlier
// one.
std::string LastLineOf(const std::string &text, const std::vector<std::string> &names) {
    std::string last;
    for (std::size_t at = 0, next = 0; at < text.size(); at = next)
        if (const std::string line = LineAt(text, at, &next); IsOneOf(line, names))
            last = line;
    return last;
}

TemporaryFile::~TemporaryFile() = default;

bool TemporaryFile::Create(const std::string &target, std::string *error) {
    if (file.Open(target))
        return true;
    *error = file.Error();
    return false;
}

bool TemporaryFile::Append(const std::string &bytes, std::string *error) {
    // The libraries append to the file by its path: so do we.
    std::ofstream out(Path(), std::ios::binary | std::ios::app);
    out << bytes;
    // Closed before the check, because buffered bytes may be written only now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
        const std::string cause = platform::WriteFailureCause(Path());
        file.Fail(cause.empty() ? "Input/output error" : cause);
        *error = file.Error();
        return false;
    }
    return true;
}

bool TemporaryFile::Commit(std::string *error) {
    if (file.Commit())
        return true;
    *error = file.Error();
    return false;
}

namespace {

bool IsKnownSection(std::string_view name) {
    const auto &own = platform::ProjectSectionNames(), &solver = platform::SolverSectionNames();
    return std::find(own.begin(), own.end(), name) != own.end() ||
           std::find(solver.begin(), solver.end(), name) != solver.end();
}

// Calls visit(name, occurrence, start, next) for each section line and for the
// "%END" line closing it, and outside(start, next) for every line outside.
template <typename Visit, typename Outside>
void WalkSections(const std::string &text, Visit visit, Outside outside) {
    std::map<std::string, int, std::less<>> seen;
    std::string open;
    int occurrence = 0;
    for (std::size_t at = 0; at < text.size();) {
        const platform::TextLine line = platform::LineAt(text, at);
        at = line.next;
        const std::string_view name = platform::SectionLineName(line.text);
        // While a section is open only "%END" is looked for, so a section name in its body neither
        // opens a section nor raises a count.
        if (open.empty()) {
            if (IsKnownSection(name)) {
                open = std::string(name);
                // Counted for each name on its own, from 1: the second %GRIDS is {"%GRIDS", 2},
                // whatever sections stand between.
                occurrence = ++seen[open];
            } else {
                outside(line.start, line.next);
            }
        } else if (name == "%END") {
            // A section is visited once, at its end line. One without "%END" gets no visit, and
            // the lines after its name are not reported as outside.
            visit(open, occurrence, line.start, line.next);
            open.clear();
        }
    }
}

}  // namespace

std::vector<LinesBetween> LinesBetweenSections(const std::string &text) {
    std::vector<LinesBetween> runs;
    std::string after;
    int occurrence = 0;
    // Set at the start and after each section's end, so the next outside line opens a new run and
    // those after it join that run. This also ensures that runs is not empty when back() is used.
    // With %LED known, "note\n%LED\n%END\na\nb\n" gives {"", 0, "note\n"} and {"%LED", 1,
    // "a\nb\n"}.
    bool fresh = true;
    WalkSections(
        text,
        [&](const std::string &name, int n, std::size_t, std::size_t) {
            after = name;
            occurrence = n;
            fresh = true;
        },
        [&](std::size_t start, std::size_t next) {
            if (fresh)
                runs.push_back({after, occurrence, ""});
            fresh = false;
            runs.back().bytes += text.substr(start, next - start);
        });
    return runs;
}

std::string WithLinesBetween(const std::string &text, const std::vector<LinesBetween> &runs) {
    if (runs.empty())
        return text;
    // A run taken from the end of a file may lack its last line break; without one, the text
    // behind it would join its last line.
    const auto ended = [](std::string bytes) {
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
        return bytes;
    };
    std::map<std::pair<std::string, int>, std::size_t> ends;
    WalkSections(
        text, [&](const std::string &name, int n, std::size_t, std::size_t next) { ends[{name, n}] = next; },
        [](std::size_t, std::size_t) {});
    // Inserted from the back, so that the places found stay where they are.
    std::vector<std::pair<std::size_t, std::string>> inserts;
    std::string atEnd;
    for (const LinesBetween &run : runs) {
        if (run.after.empty()) {
            inserts.emplace_back(0, ended(run.bytes));
        } else if (const auto end = ends.find({run.after, run.occurrence}); end != ends.end()) {
            inserts.emplace_back(end->second, ended(run.bytes));
        } else {
            // The name and the count must both match: a run that followed the second %GRIDS goes
            // to the end when the text has only one.
            atEnd += ended(run.bytes);
        }
    }
    std::string out = text;
    if (!out.empty() && out.back() != '\n' && !atEnd.empty())
        out += '\n';
    // Added before the inserts are made: it lies behind the offsets found, so none of them moves.
    out += atEnd;
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, bytes] : inserts)
        out.insert(at, bytes);
    return out;
}

}  // namespace hub
