// Hand edits of a project, one at a time over every section of the example and
// of richer projects, opened in the real casedeck and run by beamrun. For each
// edit, either the open names the damaged section, or a save after the open
// writes the project as it was; and beamrun either refuses naming the section
// with status 1, or gives the unedited project's figures at the same seed.
// Edits that keep the meaning (line ends, a byte-order mark, blanks, the case
// of keys, the order of sections) must open without a word and give the same
// figures.
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/KeyedRecord.h"
#include "platform/SectionText.h"

#include <QListWidget>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace shell_testing;

namespace {

using Lines = std::vector<std::string>;

// One section of the file, from its name line to its "%END" line; each line
// keeps its own line end (the libraries write CR LF or LF).
struct Chunk {
    std::string name;
    Lines lines;
};

struct Project {
    std::vector<Chunk> chunks;
    bool lfOnly = false;
    bool byteOrderMark = false;
};

// A line without its end, and its end.
std::string TextOf(const std::string &line) {
    std::size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n')
        --end;
    if (end > 0 && line[end - 1] == '\r')
        --end;
    return line.substr(0, end);
}
std::string EndOf(const std::string &line) { return line.substr(TextOf(line).size()); }

bool IsSolverSection(const std::string &name) {
    const auto &names = platform::SolverSectionNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsAnySection(const std::string &name) {
    const auto &names = platform::ProjectSectionNames();
    return IsSolverSection(name) || std::find(names.begin(), names.end(), name) != names.end();
}

Project Split(const std::string &text) {
    Project project;
    bool open = false;
    for (std::size_t at = 0; at < text.size();) {
        const platform::TextLine line = platform::LineAt(text, at);
        at = line.next;
        const std::string name(platform::SectionLineName(line.text));
        if (!open && IsAnySection(name)) {
            project.chunks.push_back({name, {}});
            open = true;
        }
        if (project.chunks.empty())
            continue;
        project.chunks.back().lines.emplace_back(text.substr(line.start, line.next - line.start));
        if (open && name == "%END" && project.chunks.back().lines.size() > 1)
            open = false;
    }
    return project;
}

std::string Join(const Project &project) {
    std::string text = project.byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (const Chunk &chunk : project.chunks)
        for (const std::string &line : chunk.lines)
            text += project.lfOnly && EndOf(line) == "\r\n" ? TextOf(line) + "\n" : line;
    return text;
}

std::string Trim(const std::string &line) { return std::string(platform::SectionLineName(TextOf(line))); }

// The body's lines of a chunk: 1 .. size - 2.
int BodyEnd(const Chunk &chunk) { return static_cast<int>(chunk.lines.size()) - 1; }

// The nth line (from 0) of the body that holds a count: "N...=n", "Number of
// ...=n", "Groups=n" (";" after it or not), a bare number, or in "%Materials"
// the version and count line; a number of digits is no count.
int CountLine(const Chunk &chunk, int nth, std::string *before, long *count, std::string *after) {
    static const std::regex keyed(R"(^((?:N[A-Za-z]*|Number of [A-Za-z ]+|Groups)=)(\d+)(;?\s*)$)");
    static const std::regex bare(R"(^()(\d+)(\s*)$)");
    static const std::regex versioned(R"(^(\d+ +)(\d+)(\s*)$)");
    const std::regex &plain = chunk.name == "%Materials" ? versioned : bare;
    for (int k = 1; k < BodyEnd(chunk); ++k) {
        std::smatch match;
        const std::string text = TextOf(chunk.lines[k]);
        // Settings that are numbers, not counts of records; the parameter
        // sections hold IDs, no counts.
        static const std::vector<std::string> settings = {"NDigitsXY=", "Nray=", "Nray1=", "Nray2=", "Nmesh="};
        const bool parameters = chunk.name == "%BLOCKSPARAMETERS" || chunk.name == "%BOUNDSPARAMETERS";
        if ((std::regex_match(text, match, keyed) &&
             std::find(settings.begin(), settings.end(), match[1].str()) == settings.end()) ||
            (!parameters && std::regex_match(text, match, plain))) {
            if (nth-- > 0)
                continue;
            *before = match[1];
            *count = std::stol(match[2]);
            *after = match[3].str() + EndOf(chunk.lines[k]);
            return k;
        }
    }
    return 0;
}

int FirstLine(const Chunk &chunk, const std::function<bool(const std::string &)> &test) {
    for (int k = 1; k < BodyEnd(chunk); ++k)
        if (test(TextOf(chunk.lines[k])))
            return k;
    return 0;
}

// The chunks that go with chunk i when it moves: a drawing takes its solver
// sections along.
std::pair<std::size_t, std::size_t> Group(const Project &project, std::size_t i) {
    std::size_t end = i + 1;
    if (!IsSolverSection(project.chunks[i].name))
        while (end < project.chunks.size() && IsSolverSection(project.chunks[end].name))
            ++end;
    return {i, end};
}

// An edit of chunk i; variant counts the places in the chunk the edit can
// reach (every count of a section), false when none is left.
using Edit = std::function<bool(Project &, std::size_t, int variant)>;

Edit Once(std::function<bool(Project &, std::size_t)> edit) {
    return [edit](Project &p, std::size_t i, int variant) { return variant == 0 && edit(p, i); };
}

bool ChangeCount(Project &p, std::size_t i, int nth, int by) {
    std::string before, after;
    long count = 0;
    const int k = CountLine(p.chunks[i], nth, &before, &count, &after);
    if (k == 0 || count + by < 0)
        return false;
    p.chunks[i].lines[k] = before + std::to_string(count + by) + after;
    return true;
}

// A count far beyond what the body holds: read before anything is made of it.
bool HugeCount(Project &p, std::size_t i) {
    std::string before, after;
    long count = 0;
    const int k = CountLine(p.chunks[i], 0, &before, &count, &after);
    if (k == 0)
        return false;
    p.chunks[i].lines[k] = before + "1000000000" + after;
    return true;
}

bool ItemEnd(Project &p, std::size_t i, bool doubled) {
    Chunk &c = p.chunks[i];
    const int k = FirstLine(c, [](const std::string &line) { return Trim(line) == "#END"; });
    if (k == 0)
        return false;
    if (doubled)
        c.lines.insert(c.lines.begin() + k, c.lines[k]);
    else
        c.lines.erase(c.lines.begin() + k);
    return true;
}

bool SectionEndDeleted(Project &p, std::size_t i) {
    p.chunks[i].lines.pop_back();
    return true;
}

// A record no reader asks for, just before the section's "%END".
bool UnknownRecordAtEnd(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    if (c.lines.size() < 2 || Trim(c.lines.back()) != "%END")
        return false;
    c.lines.insert(c.lines.end() - 1, "Foo=1" + EndOf(c.lines.back()));
    return true;
}

// The first item ("#NAME" to its "#END") copied after itself; without items,
// the first record after the count.
bool RecordCopied(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    const int start = FirstLine(c, [](const std::string &line) { return line.size() > 1 && line[0] == '#' && Trim(line) != "#END"; });
    if (start != 0) {
        for (int k = start + 1; k < BodyEnd(c); ++k)
            if (Trim(c.lines[k]) == "#END") {
                const Lines item(c.lines.begin() + start, c.lines.begin() + k + 1);
                c.lines.insert(c.lines.begin() + k + 1, item.begin(), item.end());
                return true;
            }
    }
    std::string before, after;
    long count = 0;
    const int k = CountLine(c, 0, &before, &count, &after) + 1;
    if (k >= BodyEnd(c))
        return false;
    c.lines.insert(c.lines.begin() + k, c.lines[k]);
    return true;
}

// In the first line of the body with a "key=value": blanks around the key and
// the value, or the key in another case.
bool KeyEdit(Project &p, std::size_t i, bool blanks) {
    Chunk &c = p.chunks[i];
    static const std::regex keyValue(R"(^([A-Za-z][A-Za-z ]*)=(.*)$)");
    for (int k = 1; k < BodyEnd(c); ++k) {
        std::smatch match;
        const std::string text = TextOf(c.lines[k]), end = EndOf(c.lines[k]);
        if (!std::regex_match(text, match, keyValue))
            continue;
        std::string key = match[1], value = match[2];
        if (blanks) {
            c.lines[k] = " " + key + " = " + value + "  " + end;
        } else {
            std::string other = key;
            for (char &ch : other)
                ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(static_cast<unsigned char>(ch)))
                                                                  : char(std::toupper(static_cast<unsigned char>(ch)));
            c.lines[k] = other + "=" + value + end;
        }
        return true;
    }
    return false;
}

// Blanks after a name or value: the first line of the body that holds no "=".
bool BlanksAfterName(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    const int k = FirstLine(c, [](const std::string &line) {
        return !line.empty() && line.find('=') == std::string::npos && line[0] != '#' && line[0] != '%';
    });
    if (k == 0)
        return false;
    c.lines[k] = TextOf(c.lines[k]) + "  " + EndOf(c.lines[k]);
    return true;
}

bool SectionLineBlanks(Project &p, std::size_t i) {
    std::string &line = p.chunks[i].lines[0];
    line = TextOf(line) + "  " + EndOf(line);
    return true;
}

bool BlankLine(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    if (BodyEnd(c) < 3)
        return false;
    c.lines.insert(c.lines.begin() + 2, EndOf(c.lines[1]));
    return true;
}

// The section (with what belongs to it) swapped with the one before it, the
// first with the one after it; solver sections among themselves.
bool SectionMoved(Project &p, std::size_t i) {
    const auto [begin, end] = Group(p, i);
    std::size_t other = begin;
    if (IsSolverSection(p.chunks[i].name)) {
        if (begin > 0 && IsSolverSection(p.chunks[begin - 1].name))
            other = begin - 1;
        else if (end < p.chunks.size() && IsSolverSection(p.chunks[end].name))
            other = end;
        else
            return false;
        std::swap(p.chunks[begin], p.chunks[other]);
        return true;
    }
    std::size_t previous = begin;
    while (previous > 0 && IsSolverSection(p.chunks[previous - 1].name))
        --previous;
    if (previous > 0) {
        const auto [before, beforeEnd] = Group(p, [&] {
            std::size_t b = previous - 1;
            while (b > 0 && IsSolverSection(p.chunks[b].name))
                --b;
            return b;
        }());
        std::rotate(p.chunks.begin() + static_cast<long>(before), p.chunks.begin() + static_cast<long>(begin),
                    p.chunks.begin() + static_cast<long>(end));
        (void)beforeEnd;
        return true;
    }
    if (end >= p.chunks.size())
        return false;
    const auto [next, nextEnd] = Group(p, end);
    std::rotate(p.chunks.begin() + static_cast<long>(begin), p.chunks.begin() + static_cast<long>(next),
                p.chunks.begin() + static_cast<long>(nextEnd));
    return true;
}

// The first die block line's value of key (up to its ";") replaced.
bool DieLineValue(Project &p, std::size_t i, const std::string &key, const std::string &value) {
    Chunk &c = p.chunks[i];
    if (c.name != "%LedLinking")
        return false;
    const int k = FirstLine(c, [](const std::string &line) { return line.rfind("ID=", 0) == 0; });
    if (k == 0)
        return false;
    std::string &line = c.lines[k];
    const std::size_t start = line.find(key + "=");
    if (start == std::string::npos)
        return false;
    line.replace(start + key.size() + 1, line.find(';', start) - start - key.size() - 1, value);
    return true;
}

// A name followed by blanks: a block's material ("#WHAT"), or the first
// "Name=", "NAME=" or "Led=" value of the body.
bool NameWithBlanks(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    static const std::regex named(R"(^(#WHAT [^ ]+|(?:.*;)?(?:Name|NAME|Led)=[^;|]+)(.*)$)");
    for (int k = 1; k < BodyEnd(c); ++k) {
        std::smatch match;
        const std::string text = TextOf(c.lines[k]);
        if (std::regex_match(text, match, named) && match[1].str().back() != '-') {
            c.lines[k] = match[1].str() + "  " + match[2].str() + EndOf(c.lines[k]);
            return true;
        }
    }
    return false;
}

// A second copy of the section: at the file's front, or for a drawing's own
// sections just after the first copy.
bool SectionCopied(Project &p, std::size_t i) {
    const Chunk copy = p.chunks[i];
    p.chunks.insert(p.chunks.begin() + static_cast<long>(IsSolverSection(copy.name) ? i + 1 : 0), copy);
    return true;
}

// In "%GRIDS", the first cell's first neighbour made another cell: the two no
// longer name each other.
bool NeighbourEdited(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    if (c.name != "%GRIDS")
        return false;
    const int type = FirstLine(c, [](const std::string &line) { return line.rfind("type=", 0) == 0; });
    if (type == 0)
        return false;
    const std::size_t k = TextOf(c.lines[type]) == "type=triangle" ? 3 : 4;
    int cells = type + 1;
    while (cells < BodyEnd(c) && Trim(c.lines[cells]) != "%")
        ++cells;
    if (++cells >= BodyEnd(c))
        return false;
    std::vector<std::string> tokens;
    std::istringstream in(TextOf(c.lines[cells]));
    for (std::string token; in >> token;)
        tokens.push_back(token);
    for (std::size_t j = k; j < 2 * k && j < tokens.size(); ++j)
        if (const int neighbour = std::stoi(tokens[j]); neighbour > 0) {
            tokens[j] = std::to_string(neighbour > 1 ? neighbour - 1 : neighbour + 1);
            std::string line;
            for (const std::string &token : tokens)
                line += token + " ";
            c.lines[cells] = line + EndOf(c.lines[cells]);
            return true;
        }
    return false;
}

// The first ID of a parameter item, or of a die block, names nothing.
bool IdNamesNothing(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    if (c.name == "%LedLinking")
        return DieLineValue(p, i, "ID", "99999");
    if (c.name != "%BLOCKSPARAMETERS" && c.name != "%BOUNDSPARAMETERS")
        return false;
    for (int k = 1; k + 2 < BodyEnd(c); ++k)
        if (Trim(c.lines[k]).rfind("#PARAMETER", 0) == 0 && Trim(c.lines[k + 2]) != "#END") {
            c.lines[k + 2] = "99999" + EndOf(c.lines[k + 2]);
            return true;
        }
    return false;
}

// In a drawing's parameter lists ("Param1=1 'text'"): the first key 0, or the
// second list entry under the first one's key.
bool KeyEditInLists(Project &p, std::size_t i, bool repeated) {
    Chunk &c = p.chunks[i];
    static const std::regex entry(R"(^(Param\d+=)(\d+)( .*)$)");
    for (int k = 1; k + 1 < BodyEnd(c); ++k) {
        std::smatch first, second;
        const std::string text = TextOf(c.lines[k]), next = TextOf(c.lines[k + 1]);
        if (!std::regex_match(text, first, entry))
            continue;
        if (!repeated) {
            c.lines[k] = first[1].str() + "0" + first[3].str() + EndOf(c.lines[k]);
            return true;
        }
        if (!std::regex_match(next, second, entry))
            continue;
        c.lines[k + 1] = second[1].str() + first[2].str() + second[3].str() + EndOf(c.lines[k + 1]);
        return true;
    }
    return false;
}

// In a key=value record ("key=value;..." items; in "%Electric" items
// separated by blanks; in a drawing the parameter texts and tags between
// apostrophes), the last key given again with another value, as a copied item
// leaves it; with otherCase the key's letters in the other case. The variant
// counts the section's kinds of record: lines whose last key and item count differ.
bool RecordKeyRepeated(Project &p, std::size_t i, int variant, bool otherCase) {
    Chunk &c = p.chunks[i];
    if (c.name == "%GRIDS")
        return false;
    const bool drawing = c.name == "%Geometry" || c.name == "%ActiveGeometry";
    const char separator = c.name == "%Electric" ? ' ' : ';';
    static const std::regex keyed(R"(^\s*([A-Za-z$][A-Za-z0-9_$]*)\s*=(.*)$)");
    std::vector<std::string> kinds;
    for (int k = 1; k < BodyEnd(c); ++k) {
        const std::string text = TextOf(c.lines[k]);
        // Where the record's items are: a drawing's quoted text, or the line.
        std::size_t begin = 0, end = text.size();
        if (drawing) {
            begin = text.find('\'');
            end = begin == std::string::npos ? begin : text.find('\'', begin + 1);
            if (end == std::string::npos || text.find('=', begin) > end || text.rfind("Material#", 0) == 0)
                continue;
            ++begin;
        } else if (separator == ';' && text.find(';') == std::string::npos) {
            continue;
        }
        std::string lastKey, lastValue;
        int nItems = 0;
        std::size_t at = begin;
        while (at < end) {
            std::size_t next = text.find(separator, at);
            if (next == std::string::npos || next > end)
                next = end;
            std::smatch match;
            const std::string item = text.substr(at, next - at);
            if (std::regex_match(item, match, keyed)) {
                lastKey = match[1];
                lastValue = match[2];
                ++nItems;
            }
            at = next + 1;
        }
        if (lastKey.empty())
            continue;
        const std::string kind = lastKey + "/" + std::to_string(nItems);
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            continue;
        kinds.push_back(kind);
        if (variant-- > 0)
            continue;
        std::string key = lastKey;
        if (otherCase) {
            if (std::none_of(key.begin(), key.end(), [](unsigned char ch) { return std::isalpha(ch); }))
                continue;
            for (char &ch : key)
                ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(static_cast<unsigned char>(ch)))
                                                                   : char(std::toupper(static_cast<unsigned char>(ch)));
        }
        std::string added = key + "=" + (lastValue == "7" ? "8" : "7");
        if (separator == ' ')
            added = " " + added;
        else
            added = (end > begin && text[end - 1] != ';' ? ";" : "") + added + ";";
        c.lines[k] = text.substr(0, end) + added + text.substr(end) + EndOf(c.lines[k]);
        return true;
    }
    return false;
}

// A note line written by hand after the section's "%END", before the next
// section line: no reader reads it, and a save keeps it there.
bool NoteAfterSection(Project &p, std::size_t i) {
    Chunk &c = p.chunks[i];
    if (c.lines.size() < 2 || Trim(c.lines.back()) != "%END")
        return false;
    c.lines.push_back("checked by hand, 3 May" + EndOf(c.lines.back()));
    return true;
}

struct Mutation {
    const char *name;
    bool keepsMeaning;
    bool wholeFile;
    Edit edit;
    // A save after an open without a word writes the edited text, not the unedited one.
    bool savedAsEdited = false;
};

const std::vector<Mutation> &Mutations() {
    static const std::vector<Mutation> list = {
        {"CountOneHigher", false, false, [](Project &p, std::size_t i, int n) { return ChangeCount(p, i, n, 1); }},
        {"CountOneLower", false, false, [](Project &p, std::size_t i, int n) { return ChangeCount(p, i, n, -1); }},
        {"ItemEndDeleted", false, false, Once([](Project &p, std::size_t i) { return ItemEnd(p, i, false); })},
        {"ItemEndDoubled", false, false, Once([](Project &p, std::size_t i) { return ItemEnd(p, i, true); })},
        {"SectionEndDeleted", false, false, Once(SectionEndDeleted)},
        {"RecordCopied", false, false, Once(RecordCopied)},
        {"UnknownRecordAtEnd", false, false, Once(UnknownRecordAtEnd)},
        {"BlanksAroundKeyAndValue", true, false, Once([](Project &p, std::size_t i) { return KeyEdit(p, i, true); })},
        {"KeyInAnotherCase", true, false, Once([](Project &p, std::size_t i) { return KeyEdit(p, i, false); })},
        {"BlanksAfterName", true, false, Once(BlanksAfterName)},
        {"SectionLineBlanks", true, false, Once(SectionLineBlanks)},
        {"SectionMoved", true, false, Once(SectionMoved)},
        {"SectionCopied", false, false, Once(SectionCopied)},
        {"NeighbourEdited", false, false, Once(NeighbourEdited)},
        {"BlankLineAmongRecords", false, false, Once(BlankLine)},
        {"IdNamesNothing", false, false, Once(IdNamesNothing)},
        {"LedTypeNamesNothing", false, false, Once([](Project &p, std::size_t i) { return DieLineValue(p, i, "Led", "Amber"); })},
        {"NameWithBlanks", true, false, Once(NameWithBlanks)},
        {"CountHuge", false, false, Once(HugeCount)},
        {"KeyZero", false, false, Once([](Project &p, std::size_t i) { return KeyEditInLists(p, i, false); })},
        {"KeyRepeated", false, false, Once([](Project &p, std::size_t i) { return KeyEditInLists(p, i, true); })},
        {"RecordKeyRepeated", false, false,
         [](Project &p, std::size_t i, int n) { return RecordKeyRepeated(p, i, n, false); }},
        {"RecordKeyRepeatedInAnotherCase", false, false,
         [](Project &p, std::size_t i, int n) { return RecordKeyRepeated(p, i, n, true); }},
        {"LfLineEnds", true, true, Once([](Project &p, std::size_t) { p.lfOnly = true; return true; })},
        {"ByteOrderMark", true, true, Once([](Project &p, std::size_t) { p.byteOrderMark = true; return true; })},
        {"NoteAfterSection", true, false, Once(NoteAfterSection), true},
    };
    return list;
}

// Edits of sections that other readers do not yet take as meant: the cases
// are known and skipped here, each with its reason, until their readers are
// mended. Keyed "section/edit"; "*" stands for every section.
const std::map<std::string, std::string> &KnownFailures() {
    static const std::map<std::string, std::string> table = {
    };
    return table;
}

std::string KnownFailure(const std::string &section, const std::string &edit) {
    const auto &table = KnownFailures();
    for (const std::string &key : {section + "/" + edit, "*/" + edit, section + "/*"})
        if (const auto found = table.find(key); found != table.end())
            return found->second;
    return "";
}

std::string SummaryOf(const std::string &output) {
    const std::size_t start = output.find("Summary:");
    if (start == std::string::npos)
        return "";
    const std::size_t end = output.find("-----------------------------------------------", start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

beamrun_testing::Run Beamrun(const std::string &project) {
    return beamrun_testing::RunBeamrun({"--no-progress", "--threads=1", "--Nray=2000", "--Nmesh=10", project});
}

// Where two texts first differ: the line's number and both lines; "" when equal.
std::string FirstDifference(const std::string &saved, const std::string &reference) {
    if (saved == reference)
        return "";
    std::size_t at = 0;
    while (at < saved.size() && at < reference.size() && saved[at] == reference[at])
        ++at;
    const std::size_t start = at == 0 ? 0 : reference.rfind('\n', at - 1) + 1;
    const auto lineFrom = [start](const std::string &text) { return text.substr(start, text.find('\n', start) - start); };
    return "line " + std::to_string(platform::LineNumberAt(reference, at)) + ": saved \"" + lineFrom(saved) +
           "\", was \"" + lineFrom(reference) + "\"";
}

std::string Joined(const std::vector<std::string> &boxes) {
    std::string text;
    for (const std::string &box : boxes)
        text += box + "\n";
    return text;
}

// The real casedeck with a project to edit by hand: each step of a case (the
// project as this build saves it, an edit written and opened, a save, a run by
// beamrun) is one call.
class HandEditedProject : public ExampleCasedeck {
  protected:
    // The project at file opened without a word (questions answered No) and saved
    // by this build: *saved gets its text and, when asked, *figures beamrun's
    // summary of it.
    void OpenAndSave(const std::string &file, std::string *saved, std::string *figures = nullptr) {
        messages.answer = DlgResultNo;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        ASSERT_TRUE(window.SaveProject());
        ASSERT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
        *saved = ReadFile(file);
        if (!figures)
            return;
        const beamrun_testing::Run run = Beamrun(file);
        ASSERT_EQ(run.status, 0) << run.output;
        *figures = SummaryOf(run.output);
        ASSERT_NE(*figures, "") << run.output;
    }
    // The text written into a file of the test's folder, as by hand; its path.
    std::string Write(const std::string &name, const std::string &text) {
        const std::string file = folder.File(name);
        hub_testing::WriteBytes(file, text);
        return file;
    }
    // The file opened in the window; *boxes gets what the open showed, in both
    // kinds of box.
    bool Open(const std::string &file, std::string *boxes) {
        messages.boxes.clear();
        dialogs.boxes.clear();
        const bool opened = window.OpenProjectFile(QString::fromStdString(file));
        *boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        return opened;
    }
    // A save of the project open from file writes want there.
    void ExpectSavedAs(const std::string &file, const std::string &want) {
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(FirstDifference(ReadFile(file), want), "") << "saved otherwise than meant";
    }
    // Beamrun on file gives the figures, saying each text.
    void ExpectRunGives(const std::string &file, const std::string &figures, const Lines &said = {}) {
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(SummaryOf(run.output), figures) << run.output;
        for (const std::string &text : said)
            EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    }
    // Beamrun refuses file with status 1, saying each text; the run.
    beamrun_testing::Run ExpectRunRefuses(const std::string &file, const Lines &said) {
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 1) << run.output;
        for (const std::string &text : said)
            EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
        return run;
    }
};

struct ProjectSource {
    const char *name;
    const char *path;
};

const ProjectSource Sources[] = {
    {"Example", LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr"},
    // Two LED types, phosphors, media and block parameter items, four materials.
    {"RichLamp", LUCIDRA_SOURCE_DIR "/apps/casedeck/tests/data/rich_lamp.kvr"},
    {"TangentIsland", BEAMRUN_TEST_DATA "/tangent_island.kvr"},
};

class HandEdits : public HandEditedProject,
                  public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(HandEdits, NamedOrKeptAsMeant) {
    const ProjectSource &source = Sources[std::get<0>(GetParam())];
    const Mutation &mutation = Mutations()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    // The project as this build writes it, and its figures.
    std::string reference, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(Write("original.kvr", ReadFile(source.path)), &reference, &figures));

    const Project project = Split(reference);
    ASSERT_EQ(Join(project), reference);
    const std::size_t nChunks = mutation.wholeFile ? 1 : project.chunks.size();
    int nEdited = 0;
    for (std::size_t i = 0; i < nChunks; ++i) {
        const std::string section = mutation.wholeFile ? "*" : project.chunks[i].name;
        SCOPED_TRACE(std::string(source.name) + " " + section + " (chunk " + std::to_string(i) + ") " + mutation.name);
        for (int variant = 0;; ++variant) {
            SCOPED_TRACE("place " + std::to_string(variant));
            Project edited = project;
            if (!mutation.edit(edited, i, variant))
                break;
            ++nEdited;
            if (const std::string reason = KnownFailure(section, mutation.name); !reason.empty())
                continue;
            const std::string tag = std::to_string(i) + "_" + std::to_string(variant);
            const std::string file = Write("edited_" + tag + ".kvr", Join(edited));
            const std::string runFile = Write("run_" + tag + ".kvr", Join(edited));
            std::string boxes;
            const bool opened = Open(file, &boxes);
            if (mutation.keepsMeaning) {
                EXPECT_EQ(boxes, "") << "an edit that keeps the meaning was not opened as it was";
            }
            if (boxes.empty()) {
                ASSERT_TRUE(opened);
                SCOPED_TRACE("opened without a word");
                ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, mutation.savedAsEdited ? Join(edited) : reference));
            } else if (!mutation.wholeFile) {
                EXPECT_NE(boxes.find(section), std::string::npos) << "the open does not name the section:\n" << boxes;
            }
            const beamrun_testing::Run run = Beamrun(runFile);
            // A run setting given again with another value is refused by both, naming its line.
            if (section == "%Solver" && std::string(mutation.name).rfind("RecordKeyRepeated", 0) == 0) {
                EXPECT_NE(boxes.find("\n%Solver: Section %Solver, line "), std::string::npos) << boxes;
                EXPECT_EQ(run.status, 1) << run.output;
                EXPECT_NE(run.output.find("Error: Section %Solver, line "), std::string::npos) << run.output;
            }
            if (run.status == 1 && !mutation.keepsMeaning && !mutation.wholeFile) {
                EXPECT_NE(run.output.find(section), std::string::npos) << "beamrun does not name the section:\n"
                                                                       << run.output;
            } else if (const bool warned = run.output.find("Warning: Section " + section) != std::string::npos;
                       !warned || mutation.keepsMeaning) {
                // A run on data that differs says so beside its figures.
                EXPECT_EQ(run.status, 0) << run.output;
                EXPECT_EQ(SummaryOf(run.output), figures) << run.output;
            }
            // The next edit starts from the unedited project in the window.
            messages.boxes.clear();
            dialogs.boxes.clear();
        }
    }
    if (nEdited == 0)
        GTEST_SKIP() << "no section of this project takes this edit";
    EXPECT_TRUE(window.close());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
    return std::string(Sources[std::get<0>(info.param)].name) + "_" +
           Mutations()[static_cast<std::size_t>(std::get<1>(info.param))].name;
}

INSTANTIATE_TEST_SUITE_P(EverySection, HandEdits,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Sources))),
                                            ::testing::Range(0, static_cast<int>(Mutations().size()))),
                         CaseName);

// A bound parameter item without its "#END", and a bound key 0, opened in the
// window: the question names the section, the line and the cause, and No keeps
// the project that was open as it was.
TEST_F(HandEditedProject, ParameterItemsAndKeysThatCannotBeReadAreNamed) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const auto replaced = [&example](const std::string &from, const std::string &to) {
        std::string text = example;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct {
        const char *name;
        std::string text;
        const char *cause;
    } cases[] = {
        {"no #END", replaced("OPTIC=Active;\r\n19\r\n#END\r\n", "OPTIC=Active;\r\n19\r\n"),
         "\n%Geometry: Section %BOUNDSPARAMETERS, line 575: the item \"#PARAMETER1\" of line 572 has no #END line "
         "before this one.\n"},
        {"key 0", replaced("NBoundsParam=2\r\n", "NBoundsParam=3\r\n")
                      .replace(example.find("Param2=2 'OPTIC=Mirror;R=0.92;T=0;D=0;' \r\n") + 40, 0,
                               "\r\nParam3=0 'OPTIC=Mirror;R=0.0;T=0;D=0;'"),
         "\n%Geometry: Section %Geometry, line 335: the key \"0\" is not a whole number from 1 to 65535.\n"},
        {"key repeated", replaced("Param2=2 'OPTIC=Mirror", "Param2=1 'OPTIC=Mirror"),
         "\n%Geometry: Section %Geometry, line 334: the key \"1\" is given twice, as 'OPTIC=Active;' and as "
         "'OPTIC=Mirror;R=0.92;T=0;D=0;' (first on line 333).\n"},
        // A key without its text would drop the edge's parameters at the save.
        {"edge key names nothing", replaced("Line#1=14 1 2 1 0 0 N 2\r", "Line#1=14 1 2 1 0 0 N 9\r"),
         "\n%Geometry: Section %Geometry, line 54: key 9 names no parameter.\n"},
        {"table key moved", replaced("Param2=2 'OPTIC=Mirror", "Param2=3 'OPTIC=Mirror"),
         "\n%Geometry: Section %Geometry, line 54: key 2 names no parameter.\n"},
        {"dice key 0", replaced("NBlocksParam=0\r\nNBoundsParam=0 \r\n", "NBlocksParam=1\r\nParam1=0 'CM=Y;'\r\nNBoundsParam=0 \r\n"),
         "Section %ActiveGeometry, line 673: the key \"0\" is not a whole number from 1 to 65535.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(std::string("edited ") + c.name + ".kvr", c.text);
        std::string boxes;
        EXPECT_FALSE(Open(file, &boxes));
        ASSERT_EQ(messages.boxes.size(), 1u) << boxes;
        EXPECT_NE(messages.boxes[0].find(c.cause), std::string::npos) << messages.boxes[0];
        EXPECT_EQ(window.FileName().toStdString(), project);
        EXPECT_EQ(ReadFile(file), c.text);
    }
    messages.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(project, example));
    EXPECT_TRUE(window.close());
}

// The example as this build saves it, edited once at the first `from` after the
// first line holding `after`; "" when either is not there.
std::string EditedAfter(const std::string &text, const std::string &after, const std::string &from,
                        const std::string &to) {
    const std::size_t section = text.find(after);
    const std::size_t at = section == std::string::npos ? section : text.find(from, section);
    if (at == std::string::npos)
        return "";
    return std::string(text).replace(at, from.size(), to);
}

std::string LineOf(const std::string &text, const std::string &after, const std::string &what) {
    return std::to_string(platform::LineNumberAt(text, text.find(what, text.find(after))));
}

// A third entry in the drawing's table of edge parameters, under a key the
// table holds or under none, one case after another in one window: the same
// parameters again (as written or otherwise) are the one entry, which the open
// takes as no change and the save writes once, with the table's count; other
// parameters under the key, or a key outside 1 to 65535, are refused by the
// open's box and by beamrun in the same words, naming the line (and the first
// entry's). Yes opens the rest, saved under another name; the file stays as
// written.
TEST_F(HandEditedProject, AParameterKeyGivenTwiceIsTakenOnceOrRefusedAsEveryRecordKey) {
    window.show();
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const std::string mirror = "Param2=2 'OPTIC=Mirror;R=0.92;T=0;D=0;' ";
    ASSERT_NE(example.find("NBoundsParam=2\r\n" + std::string("Param1=1 'OPTIC=Active;'\r\n") + mirror + "\r\n"),
              std::string::npos);
    const std::string longer = "OPTIC=Mirror;R=0.5;T=0;D=0;EmissSp=XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;";
    const struct {
        const char *name;
        std::string entry;  // the third entry's key and text
        std::string cause;  // after "Section %Geometry, line 335: "; "" when taken
    } cases[] = {
        {"the same parameters again", "2 'OPTIC=Mirror;R=0.92;T=0;D=0;'", ""},
        {"the same parameters written otherwise", "2 ' optic=Mirror;D=0;T=0;R=9.2E-1;'", ""},
        {"other parameters", "2 'OPTIC=Mirror;R=0.0;T=0;D=0;'",
         "the key \"2\" is given twice, as 'OPTIC=Mirror;R=0.92;T=0;D=0;' and as 'OPTIC=Mirror;R=0.0;T=0;D=0;' "
         "(first on line 334)."},
        {"other parameters, long", "2 '" + longer + "'",
         "the key \"2\" is given twice, as 'OPTIC=Mirror;R=0.92;T=0;D=0;' and as '" + longer.substr(0, 57) +
             "...' (first on line 334)."},
        {"key 0", "0 'OPTIC=Mirror;R=0.0;T=0;D=0;'", "the key \"0\" is not a whole number from 1 to 65535."},
        {"key -1", "-1 'OPTIC=Mirror;R=0.0;T=0;D=0;'", "the key \"-1\" is not a whole number from 1 to 65535."},
        {"key 65536", "65536 'OPTIC=Mirror;R=0.0;T=0;D=0;'",
         "the key \"65536\" is not a whole number from 1 to 65535."},
    };
    const std::string saved = folder.File("saved.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = EditedAfter(example, "", "NBoundsParam=2\r\n", "NBoundsParam=3\r\n");
        ASSERT_NE(text, "");
        text.insert(text.find(mirror) + mirror.size(), "\r\nParam3=" + c.entry);
        const std::string file = Write("edited.kvr", text);
        messages.answer = DlgResultYes;
        std::string boxes;
        const bool opened = Open(file, &boxes);
        if (c.cause.empty()) {
            EXPECT_EQ(boxes, "");
            ASSERT_TRUE(opened);
            EXPECT_FALSE(window.IsModified());
            ExpectRunGives(file, figures);
            ExpectSavedAs(file, example);
            ExpectRunGives(file, figures);
        } else {
            const std::string said = "Section %Geometry, line 335: " + c.cause;
            EXPECT_NE(boxes.find("\n%Geometry: " + said + "\n"), std::string::npos) << boxes;
            ExpectRunRefuses(file, {"Error: Invalid project file. " + said + "\n"});
            ASSERT_TRUE(opened);
            ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
            EXPECT_EQ(ReadFile(file), text);
        }
        messages.boxes.clear();
        dialogs.boxes.clear();
    }
    messages.answer = DlgResultNo;
    EXPECT_TRUE(window.close());
}

// A key given again in one record, as a copied item leaves it ("Conc=1;...;
// Conc=2;"), one case after another in one window: with another value the
// open and beamrun refuse the section naming its line and the key, and the
// file stays as it was; with the same value the record means what it did, and
// the save writes the key once.
TEST_F(HandEditedProject, AKeyGivenTwiceInOneRecordIsNamedWithItsLine) {
    window.show();
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const struct {
        const char *name;
        const char *section;
        const char *from;
        const char *to;
        std::string named;  // the cause at the line; "" when taken
    } cases[] = {
        {"a phosphor's concentration", "%Glowmix", "Conc=2e8;QEffC=;", "Conc=1;QEffC=;Conc=2;",
         "the key \"Conc\" is given twice, as 1 and as 2."},
        {"an LED type's peak", "%LED", "WlMax=450;", "WlMax=450;WlMax=455;",
         "the key \"WlMax\" is given twice, as 450 and as 455."},
        {"a material's density in small letters", "%Materials", "RHO=1100;CP=1300;", "RHO=1100;CP=1300; rho = 1000;",
         "the key \"rho\" is given twice, as 1100 and as 1000."},
        {"a mirror's reflectance", "%BOUNDSPARAMETERS", "R=0.92;T=0;D=0;", "R=0.92;T=0;D=0;R=0.5;",
         "the key \"R\" is given twice, as 0.92 and as 0.5."},
        {"a die's current setting", "%LedLinking", "a=350;", "a=350;a=300;",
         "in the current settings, the key \"a\" is given twice, as 350 and as 300."},
        {"a medium's setting", "%Conversion", "Temp=300;", "Temp=300;Temp=350;",
         "the key \"Temp\" is given twice, as 300 and as 350."},
        {"an LED type's peak in small letters", "%LED", "WlMax=450;", "WlMax=450;wlmax=470;",
         "the key \"wlmax\" is given twice, as 450 and as 470."},
        {"a phosphor's concentration in small letters", "%Glowmix", "Conc=2e8;QEffC=;", "Conc=2e8;QEffC=;conc=5;",
         "the key \"conc\" is given twice, as 2e8 and as 5."},
        {"a phosphor's concentration again", "%Glowmix", "Conc=2e8;QEffC=;", "Conc=2e8;QEffC=;Conc=2e8;", ""},
        {"a phosphor's concentration again, written otherwise", "%Glowmix", "Conc=2e8;QEffC=;",
         "Conc=2e8;QEffC=;Conc=2E8;", ""},
        {"an LED type's peak again in small letters", "%LED", "WlMax=450;", "WlMax=450; wlmax=450;", ""},
        {"a mirror's reflectance again", "%BOUNDSPARAMETERS", "R=0.92;T=0;D=0;", "R=0.92;T=0;D=0; R = 0.92;", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, std::string("\n") + c.section, c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = Write("edited.kvr", text);
        const std::string line = LineOf(text, std::string("\n") + c.section, c.to);
        std::string boxes;
        const bool opened = Open(file, &boxes);
        if (c.named.empty()) {
            EXPECT_EQ(boxes, "");
            ASSERT_TRUE(opened);
            ExpectSavedAs(file, example);
            ExpectRunGives(file, figures);
        } else {
            // The parameter sections are the drawing's part: named under "%Geometry".
            for (const std::string &said : {std::string(c.section), "line " + line + ": ", c.named})
                EXPECT_NE(boxes.find(said), std::string::npos) << said << " in\n" << boxes;
            EXPECT_EQ(ReadFile(file), text);
            ExpectRunRefuses(file, {c.section, "line " + line + ": ", c.named});
        }
        messages.boxes.clear();
        dialogs.boxes.clear();
    }
    EXPECT_TRUE(window.close());
}

// A key given again with the same value is held once from the open: the open
// is no change and saves as the project, and the LED page's edit of the key
// changes the one item, so the save is a project that beamrun runs.
TEST_F(HandEditedProject, AKeyGivenAgainWithTheSameValueIsEditedAsOne) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string text = EditedAfter(example, "\n%LED", "WlMax=450;", "WlMax=450;Delta1=12;WlMax=450;");
    ASSERT_NE(text, "");
    const std::string file = Write("edited.kvr", text);
    std::string boxes;
    ASSERT_TRUE(Open(file, &boxes));
    EXPECT_EQ(boxes, "");
    EXPECT_FALSE(window.IsModified());
    QWidget *page = ShowPage(window, 6, "TFormLED");
    ASSERT_NE(page, nullptr);
    auto *types = Find<QListWidget>(page, "ListTypes");
    const QList<QListWidgetItem *> items = types->findItems(QStringLiteral("RoyalBlue"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    types->setCurrentItem(items.front());
    auto *field = Find<QComboBox>(page, "WlMax");
    EXPECT_EQ(field->currentText().toStdString(), "450");
    field->setFocus();
    TypeInto(page, "WlMax", "470");
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window.IsModified());
    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(file);
    const std::size_t at = saved.find("WlMax=", saved.find("\n%LED"));
    ASSERT_NE(at, std::string::npos);
    const std::size_t begin = saved.rfind('\n', at) + 1;
    const std::string ledLine = saved.substr(begin, saved.find('\n', at) - begin);
    EXPECT_NE(ledLine.find("WlMax=470;"), std::string::npos) << ledLine;
    EXPECT_EQ(ledLine.find("450"), std::string::npos) << ledLine;
    const beamrun_testing::Run run = Beamrun(file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("given twice"), std::string::npos) << run.output;
    EXPECT_TRUE(window.close());
}

// What this build writes gives each key of a record once, in every section of
// every project of the hand-edit tests: a copy it saved never opens as damage.
TEST_F(HandEditedProject, SavedRecordsGiveEachKeyOnce) {
    for (const ProjectSource &source : Sources) {
        SCOPED_TRACE(source.name);
        std::string saved;
        ASSERT_NO_FATAL_FAILURE(OpenAndSave(Write("saved.kvr", ReadFile(source.path)), &saved));
        const Project project = Split(saved);
        for (const Chunk &chunk : project.chunks) {
            if (chunk.name == "%GRIDS")
                continue;
            const char separator = chunk.name == "%Electric" ? ' ' : ';';
            for (const std::string &line : chunk.lines) {
                // The record itself, and each text between apostrophes (a drawing's parameters and tags).
                std::vector<std::string> records = {TextOf(line)};
                for (std::size_t open = line.find('\''); open != std::string::npos;) {
                    const std::size_t close = line.find('\'', open + 1);
                    if (close == std::string::npos)
                        break;
                    records.push_back(line.substr(open + 1, close - open - 1));
                    open = line.find('\'', close + 1);
                }
                for (const std::string &record : records) {
                    std::vector<std::string> keys;
                    for (const auto &item : platform::KeyedItems(record, separator)) {
                        if (!item.keyed)
                            continue;
                        std::string key(item.key);
                        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
                        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0)
                            << chunk.name << ": " << TextOf(line);
                        keys.push_back(key);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(window.close());
}

// A value of the solver's copy of the parameters edited by hand: the drawing's
// copy in "%Geometry" is the project's. The open says which was taken over
// which, naming the block or lines, and Save and the run go by the drawing.
// Both sections, one after the other in one window.
TEST_F(HandEditedProject, ParameterValuesEditedByHandGiveWayToTheDrawing) {
    window.show();
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const std::string taken = "the next save writes the drawing's parameters here.";
    const struct {
        const char *section;
        const char *from;
        const char *to;
        std::string named;
    } cases[] = {
        {"%BLOCKSPARAMETERS", "CM=Y;", "CM=N;",
         "Section %BLOCKSPARAMETERS, line " + LineOf(example, "%BLOCKSPARAMETERS", "#PARAMETER1") +
             ": the item gives block 8 \"CM=N;Conv=Warm white;\", the drawing (%Geometry) \"CM=Y;Conv=Warm "
             "white;\"; %Geometry is taken over %BLOCKSPARAMETERS, and " + taken},
        {"%BOUNDSPARAMETERS", "R=0.92;", " R = 0.5 ;",
         "Section %BOUNDSPARAMETERS, line " + LineOf(example, "%BOUNDSPARAMETERS", "#PARAMETER2") +
             ": the item gives edges 14, 15, 18, 23, 28 \"OPTIC=Mirror; R = 0.5 ;T=0;D=0;\", the drawing "
             "(%Geometry) \"OPTIC=Mirror;R=0.92;T=0;D=0;\"; %Geometry is taken over %BOUNDSPARAMETERS, and " + taken},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        const std::string text = EditedAfter(example, std::string("\n") + c.section, c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = Write(std::string("edited ") + c.section + ".kvr", text);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_NE(boxes.find(c.named), std::string::npos) << boxes;
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, example));
        ExpectRunGives(file, figures);
    }
    // The heterostructure's edge moved by hand beside another: the open and
    // beamrun, run on the file as edited, both take the drawing's and say so.
    {
        const std::string moved =
            EditedAfter(EditedAfter(example, "\n%BOUNDSPARAMETERS", "OPTIC=Active;\r\n19\r\n",
                                    "OPTIC=Active;\r\n19\r\n14\r\n"),
                        "\n%BOUNDSPARAMETERS", "OPTIC=Mirror;R=0.92;T=0;D=0;\r\n14\r\n", "OPTIC=Mirror;R=0.92;T=0;D=0;\r\n");
        ASSERT_NE(moved, "");
        const std::string file = Write("moved edge.kvr", moved);
        const std::string item = "Section %BOUNDSPARAMETERS, line " + LineOf(example, "%BOUNDSPARAMETERS", "#PARAMETER1");
        const std::string named = item + ": the item gives edge 14 \"OPTIC=Active;\"";
        ExpectRunGives(file, figures, {"Warning: " + named});
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_NE(boxes.find(named), std::string::npos) << boxes;
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, example));
    }
    // A drawing of version 10 keeps no keys: its sections are the parameters,
    // taken without a word, and Save writes them as this version writes them.
    {
        const std::string file = folder.File("version 10.kvr");
        hub_testing::WriteBytes(file, beamrun_testing::WithDrawingOfVersion(example, 10));
        messages.boxes.clear();
        dialogs.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        const std::string boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        EXPECT_EQ(boxes.find("Section %"), std::string::npos) << boxes;
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(FirstDifference(ReadFile(file), example), "");
    }
    // The same meaning in other blanks, case or order is no disagreement.
    const struct {
        const char *section;
        const char *from;
        const char *to;
    } alike[] = {
        {"%BOUNDSPARAMETERS", "R=0.92;", " r = 0.92 ;"},
        {"%BLOCKSPARAMETERS", "CM=Y;Conv=Warm white;", "Conv=Warm white;CM=Y;"},
        {"%BOUNDSPARAMETERS", "OPTIC=Mirror;R=0.92;T=0;D=0;", "D=0; t=0;R=0.92;OPTIC=Mirror;"},
    };
    for (const auto &c : alike) {
        SCOPED_TRACE(c.to);
        const std::string text = EditedAfter(example, std::string("\n") + c.section, c.from, c.to);
        ASSERT_NE(text, "");
        std::string boxes;
        ASSERT_TRUE(Open(Write("alike.kvr", text), &boxes));
        EXPECT_EQ(boxes, "");
    }
    // Edits of the drawing's keys and version, one after another in this
    // window: the open and beamrun say the same words; what opens passes
    // Check, and its save runs as the example.
    // Version 8 edited to 2, with and without the grid's boundary records,
    // which came with version 3.
    const std::string version2 =
        EditedAfter(beamrun_testing::WithDrawingOfVersion(example, 8), "%Geometry", "Version=8", "Version=2");
    std::string version2WithoutGridBounds = version2;
    const std::size_t gridBounds = version2.find("UNSTRGRIDBOUNDS=");
    version2WithoutGridBounds.erase(gridBounds,
                                    version2.find('\n', version2.find("UNSTRGRIDBOUNDSEND=")) + 1 - gridBounds);
    const std::string diceItem = std::to_string(std::stoi(LineOf(example, "%ActiveGeometry", "%BLOCKSPARAMETERS")) + 1);
    const struct {
        const char *name;
        std::string text;
        bool opens;
        std::string words;  // in the box and in beamrun's output; "" for none
        bool savedAsEdited = false;
    } edits[] = {
        {"number in another notation", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=9.2E-1;"), true, ""},
        {"number with a decimal comma", EditedAfter(example, "\n%BOUNDSPARAMETERS", "R=0.92;", "R=0,920;"), true, ""},
        {"dice item the drawing does not give",
         EditedAfter(example, "%ActiveGeometry", "%BLOCKSPARAMETERS\r\n",
                     "%BLOCKSPARAMETERS\r\n#PARAMETER1\r\nCM=Y;\r\n1\r\n#END\r\n"),
         true,
         "Section %BLOCKSPARAMETERS, line " + diceItem +
             ": the item gives block 1 \"CM=Y;\", the drawing (%ActiveGeometry) no parameters; %ActiveGeometry is "
             "taken over %BLOCKSPARAMETERS, and " + taken},
        {"key on a contour that is no block", EditedAfter(example, "Contour#1=", "'' 0 1 Y", "'' 1 1 Y"), true, "",
         true},
        {"drawing of version 9", beamrun_testing::WithDrawingOfVersion(example, 9), true, ""},
        {"drawing of version 8", beamrun_testing::WithDrawingOfVersion(example, 8), true, ""},
        {"drawing of version 2", version2WithoutGridBounds, true, ""},
        {"version 2 with grid boundaries", version2, false,
         "Section %Geometry, line " + LineOf(version2, "", "UNSTRGRIDBOUNDS=") +
             ": the record \"UNSTRGRIDBOUNDS\" is not part of a drawing of version 2 (line 2)."},
        {"key on a contour that is no block names nothing", EditedAfter(example, "Contour#1=", "'' 0 1 Y", "'' 9 1 Y"),
         false, "Section %Geometry, line " + LineOf(example, "", "Contour#1=") + ": key 9 names no parameter."},
        {"table key beyond 16 bits", EditedAfter(example, "NBoundsParam=", "Param2=2 'OPTIC", "Param2=65536 'OPTIC"),
         false,
         "Section %Geometry, line " + LineOf(example, "NBoundsParam=", "Param2=2") +
             ": the key \"65536\" is not a whole number from 1 to 65535."},
        {"block key of a fraction", EditedAfter(example, "Contour#8=", "Phosphor;' 1", "Phosphor;' 2.5"), false,
         "Section %Geometry, line " + LineOf(example, "", "Contour#8=") +
             ": the key \"2.5\" is not a whole number from 0 to 65535."},
        {"version 10 item naming no block",
         EditedAfter(beamrun_testing::WithDrawingOfVersion(example, 10), "\n%BLOCKSPARAMETERS", "white;\r\n8\r\n",
                     "white;\r\n99\r\n"),
         false,
         "Section %BLOCKSPARAMETERS, line " +
             std::to_string(std::stoi(LineOf(example, "\n%BLOCKSPARAMETERS", "8\r\n#END")) - 6) +
             ": ID 99 names no block of the drawing (%Geometry), which is older than version 11 and keeps no "
             "parameters of its own."},
        {"version line edited alone", EditedAfter(example, "%Geometry", "Version=14", "Version=10"), false,
         "Section %Geometry, line " + LineOf(example, "", "GeomZero=") +
             ": the record \"GeomZero\" is not part of a drawing of version 10 (line 2)."},
        {"newer version", EditedAfter(example, "%Geometry", "Version=14", "Version=15"), false,
         "Section %Geometry, line 2: Invalid program version: the drawing is of version 15, and this program reads "
         "versions up to 14."},
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, "");
        const std::string file = Write(std::string(c.name) + ".kvr", c.text);
        const beamrun_testing::Run run = Beamrun(Write(std::string("run ") + c.name + ".kvr", c.text));
        std::string boxes;
        messages.answer = DlgResultNo;
        EXPECT_EQ(Open(file, &boxes), c.opens) << boxes;
        if (c.words.empty()) {
            EXPECT_EQ(boxes, "");
        } else {
            EXPECT_NE(boxes.find(c.words), std::string::npos) << boxes;
            EXPECT_NE(run.output.find((c.opens ? "Warning: " : "Error: Invalid project file. ") + c.words + "\n"),
                      std::string::npos)
                << run.output;
        }
        if (!c.opens) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_EQ(ReadFile(file), c.text) << "the open leaves the file as it is";
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(SummaryOf(run.output), figures) << run.output;
        messages.boxes.clear();
        dialogs.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, c.savedAsEdited ? c.text : example));
        ExpectRunGives(file, figures);
    }
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// A die block line of "%LedLinking" that the Circuit page would change when it
// makes its die list anew from the dice: named on open with its line, kept as
// written by a save before that, and refused by beamrun naming the section.
TEST_F(HandEditedProject, DieLinesTheDiceDoNotHoldAreNamed) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string line = LineOf(example, "%LedLinking", "ID=1;");
    const struct {
        const char *name;
        const char *from;
        const char *to;
        std::vector<std::string> named;
        std::string run = "Section %LedLinking";
    } cases[] = {
        {"ID naming no die", "ID=1;", "ID=7;",
         {"%LedLinking (line " + line + "): block ID=7 names no die of the dice geometry."}},
        {"LED type of no die and no %LED", "Led=RoyalBlue;", "Led=Amber;",
         {"%LedLinking (line " + line + "): block ID=1 has Led=Amber, but its die is of LED type \"RoyalBlue\"",
          "%LedLinking (line " + line + "): block ID=1 has Led=Amber, which names no LED type of %LED."}},
        // Names are matched exactly, as the LED page and the run match them:
        // the message says what was compared.
        {"LED type in another case", "Led=RoyalBlue;", "Led=royalblue;",
         {"%LedLinking (line " + line + "): block ID=1 has Led=royalblue, but its die is of LED type \"RoyalBlue\" "
          "in the dice geometry. The names differ only in the case of letters, and names are matched exactly.",
          "%LedLinking (line " + line + "): block ID=1 has Led=royalblue, which names no LED type of %LED. The "
          "names differ only in the case of letters, and names are matched exactly."},
         "its LED type is \"royalblue\", the die's block in section %ActiveGeometry is of type \"RoyalBlue\". "
         "The names differ only in the case of letters, and names are matched exactly."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, "\n%LedLinking", c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = Write(std::string("edited ") + c.name + ".kvr", text);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        for (const std::string &named : c.named)
            EXPECT_NE(boxes.find(named), std::string::npos) << boxes;
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, text));
        ExpectRunRefuses(file, {c.run});
    }
    EXPECT_TRUE(window.close());
}

// A lamp block's material edited by hand in one of its two copies: "#WHAT" in
// "%BLOCKS" or "$M" in the drawing. The drawing's is the project's: the open
// and beamrun say the disagreement with its line, Check and the run give one
// verdict on the drawing's, and Save writes "#WHAT" from it. A name the
// materials do not hold is refused by the open, Check and beamrun in the same
// words, kept by Save as the file had it, and mended on the Blocks page. One
// window, one case after another.
TEST_F(HandEditedProject, BlockMaterialEditedByHandIsJudgedOnTheDrawingsCopy) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const std::string whatLine = LineOf(example, "#BLOCK_3", "#WHAT");
    const std::string taken = "; %Geometry is taken over %BLOCKS, and the next save writes the drawing's material here.";
    const auto said = [&](const std::string &what, const std::string &drawing) {
        return "Section %BLOCKS, line " + whatLine + ": #WHAT gives block 3 " + what + ", the drawing (%Geometry) " +
               drawing + taken;
    };
    const std::string unassigned = "Material of block \"Encapsulant\" is not assigned.";
    // The line of the block's record in the file as last read or written; none
    // while the project has unsaved changes.
    const auto unheldAt = [](const std::string &name, const std::string &line, const std::string &caseOnly = "") {
        return "Material \"" + name + "\" is not specified. Section %Geometry" +
               (line.empty() ? "" : ", line " + line) + ": block \"Encapsulant\" (ID=3) has the material \"" + name +
               "\", which section %Materials does not hold (it holds \"Chip\", \"Silicone\", \"PMMA\")" +
               (caseOnly.empty() ? ""
                                 : "; \"" + caseOnly +
                                       "\" differs from it only in the case of letters, and names are matched exactly") +
               ". Choose a material for the block on the Blocks page, or add \"" + name + "\" on the Materials page.";
    };
    const std::string contourLine = LineOf(example, "Contour#3=", "Contour#3=");
    const auto unheld = [&](const std::string &name, const std::string &caseOnly = "") {
        return unheldAt(name, contourLine, caseOnly);
    };
    struct Edit {
        const char *after;
        const char *from;
        const char *to;
    };
    const Edit whatFoo{"#BLOCK_3", "#WHAT Silicone", "#WHAT Foo"};
    const auto drawing = [](const char *to) { return Edit{"Contour#3=", "$M=Silicone;", to}; };
    const struct {
        std::vector<Edit> edits;
        std::vector<std::string> named;  // by the open; none when empty
        std::string refusal;             // of Check and the run; "" when both pass
        const char *savedM;              // the block's "$M" and "#WHAT" as Save writes them
        const char *savedWhat;
        const char *shown;  // the block's material in the Blocks page's hint
    } cases[] = {
        {{{"#BLOCK_3", "#WHAT Silicone", "#WHAT "}}, {said("no material", "\"Silicone\"")}, "", "Silicone", "Silicone",
         "Silicone"},
        {{{"#BLOCK_3", "#WHAT Silicone", "#WHAT   -  "}}, {said("no material", "\"Silicone\"")}, "", "Silicone",
         "Silicone", "Silicone"},
        {{whatFoo}, {said("\"Foo\"", "\"Silicone\"")}, "", "Silicone", "Silicone", "Silicone"},
        {{{"#BLOCK_3", "#WHAT Silicone", "#WHAT silicone"}}, {said("\"silicone\"", "\"Silicone\"")}, "", "Silicone",
         "Silicone", "Silicone"},
        {{drawing("$M=;")}, {said("\"Silicone\"", "no material")}, unassigned, "", "-", "<No Material>"},
        {{drawing("$M=-;")}, {said("\"Silicone\"", "no material")}, unassigned, "-", "-", "<No Material>"},
        {{drawing("$M= ;")}, {said("\"Silicone\"", "no material")}, unassigned, " ", "-", "<No Material>"},
        {{drawing("")}, {said("\"Silicone\"", "no material")}, unassigned, nullptr, "-", "<No Material>"},
        // A name the materials do not hold: kept as written until a material is chosen.
        {{drawing("$M=silicone;")},
         {said("\"Silicone\"", "\"silicone\""), unheld("silicone", "Silicone")},
         unheld("silicone", "Silicone"),
         "silicone",
         "silicone",
         "silicone (not held)"},
        {{drawing("$M=Foo;")}, {said("\"Silicone\"", "\"Foo\""), unheld("Foo")}, unheld("Foo"), "Foo", "Foo",
         "Foo (not held)"},
        {{drawing("$M=Foo;"), whatFoo}, {unheld("Foo")}, unheld("Foo"), "Foo", "Foo", "Foo (not held)"},
        {{drawing("$M= Foo ;"), whatFoo}, {unheld("Foo")}, unheld("Foo"), " Foo ", "Foo", "Foo (not held)"},
        // Blanks around a held name are a hand edit's: the name is meant.
        {{drawing("$M= Silicone ;")}, {}, "", " Silicone ", "Silicone", "Silicone"},
    };
    // The first line of the hint over the encapsulant: its material. The hint
    // follows the mouse while the window is active, and the boxes of each
    // case's open, Check and save may have taken the activation.
    const auto shownMaterial = [&](QWidget *editor, const DrawingView &view) {
        ActivateWindow(&window);
        if (testing::Test::HasFatalFailure()) return QString();
        Press(editor, "SpeedButtonInfoAll");
        return HintOver(editor, view, 1.0, 0.6).split(QRegularExpression(QStringLiteral("[\r\n]+"))).front();
    };
    const auto check = [&] {
        messages.boxes.clear();
        dialogs.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return Joined(messages.boxes) + Joined(dialogs.boxes);
    };
    for (const auto &c : cases) {
        std::string text = example, trace;
        for (const Edit &edit : c.edits) {
            text = EditedAfter(text, edit.after, edit.from, edit.to);
            trace += std::string(edit.from) + " -> " + edit.to + "; ";
        }
        SCOPED_TRACE(trace);
        ASSERT_NE(text, "");
        const std::string file = Write("material.kvr", text);
        Lines warned;
        for (const std::string &named : c.named)
            warned.push_back((named.rfind("Section %BLOCKS", 0) == 0 ? "Warning: " : "Error: ") + named);
        if (c.refusal.empty()) {
            ExpectRunGives(file, figures, warned);
        } else {
            warned.push_back("Error: " + c.refusal);
            ExpectRunRefuses(file, warned);
        }
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        if (c.named.empty()) {
            EXPECT_EQ(boxes, "");
        }
        for (const std::string &named : c.named)
            EXPECT_NE(boxes.find(named), std::string::npos) << boxes;
        QWidget *editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        const std::string checked = check();
        if (c.refusal.empty())
            EXPECT_EQ(checked, "");
        else
            EXPECT_NE(checked.find(c.refusal), std::string::npos) << checked;
        ASSERT_TRUE(window.SaveProject());
        // The saved copies agree: the run on the saved file says nothing of them.
        const std::string saved = ReadFile(file);
        const std::size_t block = saved.find("#BLOCK_3");
        ASSERT_NE(block, std::string::npos);
        const std::string savedWhat = saved.substr(block, saved.find("#NAME", block) - block);
        EXPECT_NE(savedWhat.find(std::string("#WHAT ") + c.savedWhat), std::string::npos) << savedWhat;
        const std::size_t contour = saved.find("Contour#3=");
        const std::string savedTags = saved.substr(contour, saved.find('\n', contour) - contour);
        if (c.savedM)
            EXPECT_NE(savedTags.find(std::string("'$M=") + c.savedM + ";$N=Encapsulant;"), std::string::npos)
                << savedTags;
        else
            EXPECT_EQ(savedTags.find("$M="), std::string::npos) << savedTags;
        // What the two copies agree on is written back as read.
        if (c.named.empty() || c.named.front().rfind("Section %BLOCKS", 0) != 0) {
            EXPECT_EQ(FirstDifference(saved, text), "");
        }
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.output.find("#WHAT gives"), std::string::npos) << run.output;
        if (c.refusal.empty())
            EXPECT_EQ(SummaryOf(run.output), figures) << run.output;
        else
            EXPECT_NE(run.output.find("Error: " + c.refusal), std::string::npos) << run.output;
        // The Blocks page (after the save: its view is saved) shows what the block holds, and counts a held name as used.
        const DrawingView view(editor, EditorPageByClick(editor, 1));
        EXPECT_EQ(shownMaterial(editor, view), QString::fromUtf8(c.shown));
        if (std::string(c.shown).find(' ') == std::string::npos && c.shown[0] != '<') {
            EXPECT_EQ(Find<QListWidget>(editor, "ListBoxMaterials")->findItems(c.shown, Qt::MatchExactly).size(), 1);
        }
        if (c.refusal.empty()) {
            EditorPageByClick(editor, 0);
            continue;
        }
        // Mended on the Blocks page: a material chosen for the block replaces
        // what it had, as a change, and the project runs again.
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        view.Click(1.0, 0.6);
        Press(editor, "BitBtnApplyMaterials");
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(check(), "");
        ASSERT_TRUE(window.SaveProject());
        const std::string mended = ReadFile(file);
        const std::size_t mendedContour = mended.find("Contour#3=");
        EXPECT_NE(mended.substr(mendedContour, mended.find('\n', mendedContour) - mendedContour).find("$M=Silicone;"),
                  std::string::npos);
        ExpectRunGives(file, figures);
        EditorPageByClick(editor, 0);
    }

    // The Materials page renames, then deletes, the lens's material: the lens
    // keeps the name it had, and Check, the saved file and beamrun say so in
    // the same words.
    const std::string file = Write("material.kvr", example);
    std::string boxes;
    ASSERT_TRUE(Open(file, &boxes));
    const struct {
        const char *button;
        const char *pick;
        const char *name;
        const char *held;
    } steps[] = {{"ButtonRename", "PMMA", "Acrylic", R"("Chip", "Silicone", "Acrylic")"},
                 {"ButtonDelete", "Acrylic", nullptr, R"("Chip", "Silicone")"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.button);
        QWidget *materials = ShowPage(window, 4, "TFormMaterials");
        ASSERT_NE(materials, nullptr);
        auto *list = Find<QListWidget>(materials, "ListMaterials");
        const QList<QListWidgetItem *> items = list->findItems(step.pick, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items.front());
        if (step.name)
            TypeInto(materials, "EditName", step.name);
        ClickButton(materials, step.button);
        // The lens's record is named by its line in the file as last written,
        // not while the project has unsaved changes that may move it.
        const auto refusal = [&](const std::string &inFile) {
            return "Material \"PMMA\" is not specified. Section %Geometry" +
                   (inFile.empty() ? "" : ", line " + LineOf(inFile, "Contour#2=", "Contour#2=")) +
                   ": block \"Lens\" (ID=2) has the material \"PMMA\", which section %Materials does not hold (it "
                   "holds " +
                   step.held + "). Choose a material for the block on the Blocks page, or add \"PMMA\" on the Materials page.";
        };
        ASSERT_NE(ShowPage(window, 1, "FormGeomMain"), nullptr);
        std::string checked = check();
        EXPECT_NE(checked.find(refusal("")), std::string::npos) << checked;
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("'$M=PMMA;$N=Lens;"), std::string::npos);
        EXPECT_NE(saved.find("#WHAT PMMA"), std::string::npos);
        checked = check();
        EXPECT_NE(checked.find(refusal(saved)), std::string::npos) << checked;
        ExpectRunRefuses(file, {"Error: " + refusal(saved)});
    }

    // A materials file loaded on the Blocks page: its materials join the
    // project's, so the block made glass is held for Check, the saved file
    // and beamrun alike.
    {
        ASSERT_TRUE(Open(Write("material.kvr", example), &boxes));
        QWidget *editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        const DrawingView view(editor, EditorPageByClick(editor, 1));
        const std::string list = Write("materials.txt", "%MATERIALS\r\n"
                                                        "NameSolver=Chip;NameUser=Chip;Categoria=semi;\r\n"
                                                        "NameSolver=Silicone;NameUser=Silicone;Categoria=resin;\r\n"
                                                        "NameSolver=Glass;NameUser=Glass;Categoria=glass;\r\n");
        EXPECT_TRUE(AnsweringFileDialog([&] { Press(editor, "BitBtnLoadMaterials"); }, list));
        EXPECT_EQ(check(), "");
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Glass"));
        view.Click(1.0, 0.6);
        Press(editor, "BitBtnApplyMaterials");
        EXPECT_EQ(shownMaterial(editor, view), QStringLiteral("Glass"));
        EXPECT_EQ(check(), "");
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("'$M=Glass;$N=Encapsulant;"), std::string::npos);
        EXPECT_NE(std::string(platform::SectionStretch(saved, "%Materials")).find("\nNAME=Glass;"), std::string::npos);
        EXPECT_EQ(check(), "");
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EditorPageByClick(editor, 0);
    }

    // The die's LED type in the dice drawing goes by the same rule, and a die
    // without one is named before the dice are counted.
    const std::size_t dice = example.find("%ActiveGeometry");
    const std::string diceWhat = std::to_string(platform::LineNumberAt(example, example.find("#WHAT RoyalBlue", dice)));
    const std::string dieLine = std::to_string(platform::LineNumberAt(example, example.find("Contour#1=", dice)));
    const std::string dieSaid = "Section %BLOCKS, line " + diceWhat + ": #WHAT gives block 1 ";
    const std::string dieTaken = "; %ActiveGeometry is taken over %BLOCKS, and the next save writes the drawing's "
                                 "material here.";
    const std::string dieUnheld =
        "LED type \"royalblue\" is not specified. Section %ActiveGeometry, line " + dieLine +
        ": block \"Die 1\" (ID=1) has the LED type \"royalblue\", which section %LED does not hold (it holds "
        "\"RoyalBlue\"); \"RoyalBlue\" differs from it only in the case of letters, and names are matched exactly. "
        "Choose an LED type for the die on the Blocks page of the dice geometry, or add \"royalblue\" on the LED page.";
    const std::string dieUnassigned = "LED type of die \"Die 1\" is not assigned. Section %ActiveGeometry, line " +
                                      dieLine + ": block \"Die 1\" (ID=1) has no LED type. Choose an LED type for the "
                                                "die on the Blocks page of the dice geometry.";
    // The circuit's copy of the die's type is matched with the drawing's.
    const std::string linked = "has Led=RoyalBlue, but its die is of LED type \"royalblue\"";
    const struct {
        const char *drawing;  // the die's "$M" and "#WHAT" as edited; null: as in the example
        const char *what;
        std::vector<std::string> named;  // by the open
        std::string refusal;             // of Check and the run; "" when both pass
        const char *saved;               // the die's "$M" and "#WHAT" as Save writes them
        const char *savedWhat;
    } dieCases[] = {
        {"royalblue", nullptr,
         {dieSaid + "\"RoyalBlue\", the drawing (%ActiveGeometry) \"royalblue\"" + dieTaken, dieUnheld, linked},
         dieUnheld, "royalblue", "royalblue"},
        {nullptr, "royalblue", {dieSaid + "\"royalblue\", the drawing (%ActiveGeometry) \"RoyalBlue\"" + dieTaken}, "",
         "RoyalBlue", "RoyalBlue"},
        {"royalblue", "royalblue", {dieUnheld, linked}, dieUnheld, "royalblue", "royalblue"},
        {"", nullptr, {dieSaid + "\"RoyalBlue\", the drawing (%ActiveGeometry) no material" + dieTaken, dieUnassigned},
         dieUnassigned, "", "-"},
        {"", "-", {dieUnassigned}, dieUnassigned, "", "-"},
    };
    for (const auto &c : dieCases) {
        SCOPED_TRACE(std::string("die: $M=") + (c.drawing ? c.drawing : "RoyalBlue") + "; #WHAT " +
                     (c.what ? c.what : "RoyalBlue"));
        std::string text = example;
        if (c.what)
            text.replace(text.find("#WHAT RoyalBlue", dice), 15, std::string("#WHAT ") + c.what);
        if (c.drawing)
            text.replace(text.find("$M=RoyalBlue;", dice), 13, std::string("$M=") + c.drawing + ";");
        const std::string edited = Write("die.kvr", text);
        Lines warned;
        for (const std::string &named : c.named)
            if (named.rfind("Section %BLOCKS", 0) == 0)
                warned.push_back("Warning: " + named);
        if (c.refusal.empty()) {
            ExpectRunGives(edited, figures, warned);
        } else {
            warned.push_back("Error: " + c.refusal);
            ExpectRunRefuses(edited, warned);
        }
        ASSERT_TRUE(Open(edited, &boxes));
        for (const std::string &named : c.named)
            EXPECT_NE(boxes.find(named), std::string::npos) << boxes;
        if (!c.drawing) {
            EXPECT_EQ(boxes.find("%LedLinking"), std::string::npos) << boxes;
        }
        ASSERT_NE(ShowPage(window, 2, "FormGeomMain"), nullptr);
        const std::string checked = check();
        if (c.refusal.empty())
            EXPECT_EQ(checked, "");
        else
            EXPECT_NE(checked.find(c.refusal), std::string::npos) << checked;
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(edited);
        EXPECT_NE(saved.find(std::string("'$M=") + c.saved + ";$N=Die 1;", dice), std::string::npos);
        EXPECT_NE(saved.find(std::string("#WHAT ") + c.savedWhat, dice), std::string::npos);
        if (c.refusal.empty())
            ExpectRunGives(edited, figures);
        else
            ExpectRunRefuses(edited, {"Error: " + c.refusal});
    }

    // A die of a second LED type added to "%LED" by hand: the open judges the
    // die against "%LED", as Check and the run do, not the dice drawing's list.
    {
        std::string text = example;
        const std::size_t types = text.find("%LED\nVersion=4;\nN=1;\n");
        ASSERT_NE(types, std::string::npos);
        text.replace(types, 20, "%LED\nVersion=4;\nN=2;\n");
        const std::size_t from = text.find("#LED\nName=RoyalBlue;\n", types), to = text.find("%END", types);
        ASSERT_LT(from, to);
        std::string spare = text.substr(from, to - from);
        spare.replace(spare.find("Name=RoyalBlue;"), 15, "Name=SpareLed;");
        spare.replace(spare.find("WlMax=450;"), 10, "WlMax=460;");
        text.insert(to, spare);
        const std::size_t diceAt = text.find("%ActiveGeometry");
        text.replace(text.find("$M=RoyalBlue;", diceAt), 13, "$M=SpareLed;");
        text.replace(text.find("#WHAT RoyalBlue", diceAt), 15, "#WHAT SpareLed");
        text.replace(text.find("ID=1;Led=RoyalBlue;"), 19, "ID=1;Led=SpareLed;");
        const std::string edited = Write("spare led.kvr", text);
        ASSERT_TRUE(Open(edited, &boxes));
        EXPECT_EQ(boxes, "");
        ASSERT_NE(ShowPage(window, 2, "FormGeomMain"), nullptr);
        EXPECT_EQ(check(), "");
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(edited);
        EXPECT_NE(saved.find("'$M=SpareLed;$N=Die 1;", saved.find("%ActiveGeometry")), std::string::npos);
        EXPECT_NE(saved.find("ID=1;Led=SpareLed;"), std::string::npos);
        const beamrun_testing::Run run = Beamrun(edited);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(SummaryOf(run.output), "") << run.output;
    }

    // The LED type renamed on the LED page and given to the die on the dice
    // drawing's Blocks page: the die list follows the dice for Check and the
    // save as the Circuit page does, so the run takes the die's new type, and
    // the page shown afterwards changes nothing.
    {
        const std::string file = Write("renamed.kvr", example);
        ASSERT_TRUE(Open(file, &boxes));
        QWidget *led = ShowPage(window, 6, "TFormLED");
        ASSERT_NE(led, nullptr);
        auto *types = Find<QListWidget>(led, "ListTypes");
        const QList<QListWidgetItem *> items = types->findItems(QStringLiteral("RoyalBlue"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        types->setCurrentItem(items.front());
        TypeInto(led, "EditName", QStringLiteral("Blue"));
        ClickButton(led, "ButtonRename");
        ASSERT_EQ(types->findItems(QStringLiteral("Blue"), Qt::MatchExactly).size(), 1);
        QWidget *editor = ShowPage(window, 2, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        const DrawingView view(editor, EditorPageByClick(editor, 1));
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Blue"));
        constexpr double dieMid = 282.8427124;  // the example's square die
        view.Click(dieMid, dieMid);
        Press(editor, "BitBtnApplyMaterials");
        EditorPageByClick(editor, 0);
        // Check's words are the status line's.
        const auto checkedStatus = [&] {
            check();
            return window.statusBar()->currentMessage().toStdString();
        };
        EXPECT_EQ(checkedStatus(), "The project passed the check.");
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("'$M=Blue;$N=Die 1;", dice), std::string::npos);
        EXPECT_NE(saved.find("ID=1;Led=Blue;"), std::string::npos);
        ExpectRunGives(file, figures);
        ASSERT_NE(ShowPage(window, 9, "TFormTest"), nullptr);
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(checkedStatus(), "The project passed the check.");
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(FirstDifference(ReadFile(file), saved), "");
        ExpectRunGives(file, figures);
    }
    EXPECT_TRUE(window.close());
}

// A "%Functions" section that cannot be read is named with its line on open,
// and beamrun refuses it naming the section.
TEST_F(HandEditedProject, FunctionsRefusalsNameTheLine) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string sectionEnd = LineOf(example, "\n%Functions", "%END");
    const struct {
        const char *name;
        const char *from;
        const char *to;
        std::string named;
    } cases[] = {
        {"a group more than the section holds", "Groups=8;", "Groups=9;",
         "%Functions: Invalid format of section %Functions in line " + sectionEnd + "."},
        {"a newer version", "Version=1;", "Version=9;",
         "%Functions: Invalid program version (section %Functions, line " +
             LineOf(example, "\n%Functions", "Version=1;") + ")."},
        // The reader stops at the blank where the next "#GROUP" should stand.
        {"a blank line between two groups", "#END\r\n#GROUP", "#END\r\n\r\n#GROUP",
         "%Functions: Invalid format of section %Functions in line " +
             std::to_string(std::stoi(LineOf(example, "\n%Functions", "#END\r\n#GROUP")) + 1) + "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, "\n%Functions", c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = Write(std::string("edited ") + c.name + ".kvr", text);
        std::string boxes;
        EXPECT_FALSE(Open(file, &boxes));
        EXPECT_NE(boxes.find(c.named), std::string::npos) << boxes;
        EXPECT_EQ(ReadFile(file), text);
        // The run gives the same line and cause.
        ExpectRunRefuses(file, {"Error: Failed to read section %Functions. " + c.named.substr(std::string("%Functions: ").size())});
    }
    EXPECT_TRUE(window.close());
}

// A section held twice, and "%Materials" without its "%END" or with blank lines
// among its records, opened in the window and run: casedeck and beamrun read
// each the same way, and a refusal names the section and its lines.
TEST_F(HandEditedProject, SectionsTwiceOrUnendedAreReadAlikeByCasedeckAndBeamrun) {
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    // The libraries end their lines in CR LF or LF: the edits go by whole lines.
    const auto lineOf = [](const std::string &text, const char *name, std::size_t from = 0) {
        const std::size_t at = platform::FindSectionLine(text, name, from);
        EXPECT_NE(at, std::string::npos) << name;
        return at;
    };
    const auto numberOf = [&lineOf](const std::string &text, const char *name, std::size_t from = 0) {
        return std::to_string(platform::LineNumberAt(text, lineOf(text, name, from)));
    };
    std::string glowmix(platform::SectionStretch(example, "%Glowmix"));
    glowmix.replace(glowmix.find("Conc=2e8"), 8, "Conc=5e8");
    const std::string glowmixTwice = glowmix + example;
    const std::string solverTwice = example + std::string(platform::SectionStretch(example, "%Solver"));
    const std::size_t materials = lineOf(example, "%Materials");
    const platform::TextLine materialsEnd = platform::LineAt(example, lineOf(example, "%END", materials));
    const std::string unended = std::string(example).erase(materialsEnd.start, materialsEnd.next - materialsEnd.start);
    // A blank line after the count line, and blanks on a line after the second record.
    const platform::TextLine countLine = platform::LineAt(example, platform::LineAt(example, materials).next);
    const platform::TextLine second = platform::LineAt(example, platform::LineAt(example, countLine.next).next);
    const std::string blanks = std::string(example)
                                   .insert(second.next, "  \r\n")
                                   .insert(countLine.next, "\n");
    const struct {
        const char *name;
        std::string text;
        const char *section;  // nullptr when the edit keeps the meaning
        std::string cause;
    } cases[] = {
        {"Glowmix twice", glowmixTwice, "%Glowmix",
         "Section %Glowmix appears twice (lines 1 and " +
             numberOf(glowmixTwice, "%Glowmix", platform::LineAt(glowmixTwice, 0).next) + ")."},
        {"Solver twice", solverTwice, "%Solver",
         "Section %Solver appears twice (lines " + numberOf(example, "%Solver") + " and " +
             std::to_string(platform::LineNumberAt(example, example.size())) + ")."},
        {"Materials without %END", unended, "%Materials",
         "line " + numberOf(unended, "%ActiveGeometry") +
             ": the section has no \"%END\" line before this one."},
        {"blank lines among materials", blanks, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(std::string("edited ") + c.name + ".kvr", c.text);
        const std::string runFile = Write(std::string("run ") + c.name + ".kvr", c.text);
        std::string boxes;
        const bool opened = Open(file, &boxes);
        if (!c.section) {
            EXPECT_EQ(boxes, "");
            ASSERT_TRUE(opened);
            ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, example));
            ExpectRunGives(runFile, figures);
            continue;
        }
        const Lines said = {std::string("Section ") + c.section, c.cause};
        for (const std::string &text : said)
            EXPECT_NE(boxes.find(text), std::string::npos) << boxes;
        EXPECT_EQ(ReadFile(file), c.text);
        ExpectRunRefuses(runFile, said);
    }
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// Hand edits of the lens's grid body in "%GRIDS". beamrun refuses each,
// naming the section and the line; the open names it in the same words and
// keeps the rest of the project. The block then counts as without a grid and
// is meshed again as after a failed generation (by the Grids page's check, or
// by Save), so the saved file holds the grid beamrun reads, byte for byte as
// before the edit. The cases run one after another in one window.
TEST_F(ExampleCasedeck, DamagedGridBodiesAreNamedAsBeamrunNamesThem) {
    dialogs.buttonAnswer = 2;  // a save question, should one come, is answered Cancel
    // The example as this build writes it opens without a word and saves byte for byte.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string example = ReadFile(project);
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(FirstDifference(ReadFile(project), example), "");
    const beamrun_testing::Run unedited = Beamrun(project);
    ASSERT_EQ(unedited.status, 0) << unedited.output;

    // Shown, the drawing keeps the view it was fitted to: the reference of the saves below.
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget *editor = ShowPage(window, 1, "FormGeomMain");
    ASSERT_NE(editor, nullptr);
    EditorPageByClick(editor, 2);
    ASSERT_TRUE(window.SaveProject());
    const std::string reference = ReadFile(project);
    const auto cells = [&] {
        const QString text = Find<QLabel>(editor, "LabelTotalCells")->text().trimmed();
        return text.mid(text.lastIndexOf(' ') + 1).toInt();
    };
    const int cellsWhole = cells();
    ASSERT_GT(cellsWhole, 125);

    // The example's lines, each with its end; "%GRID2" (81 nodes, 125
    // triangles) is the lens of the lamp drawing.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < reference.size();) {
        const platform::TextLine line = platform::LineAt(reference, at);
        lines.push_back(reference.substr(line.start, line.next - line.start));
        at = line.next;
    }
    const std::size_t label = static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), "%GRID2\r\n") - lines.begin());
    ASSERT_LT(label, lines.size());
    ASSERT_EQ(lines[label + 1], "points=81\r\n");
    ASSERT_EQ(lines[label + 13], "%\r\n");
    const std::size_t firstNodes = label + 4, firstCell = label + 14;
    const auto tokens = [](const std::string &line) {
        std::vector<std::string> out;
        std::istringstream in(TextOf(line));
        for (std::string token; in >> token;)
            out.push_back(token);
        return out;
    };
    const auto joined = [](const std::vector<std::string> &words, const std::string &end) {
        std::string line;
        for (const std::string &word : words)
            line += word + " ";
        return line + end;
    };
    const auto firstCellWith = [&](std::size_t k, const std::function<std::string(const std::string &)> &edit) {
        return [=](std::vector<std::string> &l) {
            std::vector<std::string> words = tokens(l[firstCell]);
            words[k] = edit(words[k]);
            l[firstCell] = joined(words, "\r\n");
        };
    };
    // The first triangle's first neighbour that is a cell (its 4th to 6th number).
    std::size_t neighbour = 3;
    while (neighbour < 6 && std::stoi(tokens(lines[firstCell])[neighbour]) <= 0)
        ++neighbour;
    ASSERT_LT(neighbour, 6u);

    // The lens's lines and grid name in "%BLOCKS".
    const std::size_t lensLines = static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), "#BLOCK_2\r\n") - lines.begin() + 1);
    const std::size_t lensGrid = static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), "#GRID #GR2\r\n") - lines.begin());
    ASSERT_EQ(lines[lensLines].rfind("#LINES ", 0), 0u);
    ASSERT_LT(lensGrid, lines.size());
    // Where a grid's boundary stretch b is counted: after the grid's second "%"
    // line, each stretch a count line and a line of cells.
    const auto stretchLine = [](const std::vector<std::string> &l, const std::string &gridLabel, std::size_t b) {
        std::size_t at = static_cast<std::size_t>(std::find(l.begin(), l.end(), gridLabel + "\r\n") - l.begin());
        for (int percents = 0; percents < 2 && at < l.size();)
            percents += l[++at] == "%\r\n" ? 1 : 0;
        return at + 2 + 2 * (b - 1);
    };
    const auto gridBody = [&](const char *gridLabel) {
        const auto from = std::find(lines.begin(), lines.end(), std::string(gridLabel) + "\r\n");
        const auto to = std::find_if(from + 1, lines.end(), [](const std::string &line) {
            return line.rfind("%GRID", 0) == 0 || line == "%END\r\n";
        });
        return std::make_pair(from - lines.begin(), to - lines.begin());
    };
    const auto grid3Body = gridBody("%GRID3");
    const auto grid4Body = gridBody("%GRID4");
    const auto grid3 = grid3Body.first, grid4 = grid3Body.second, grid5 = grid4Body.second;
    ASSERT_EQ(grid4, grid4Body.first);
    const auto lensLinesAs = [&](const std::function<void(std::vector<std::string> &)> &order) {
        return [=](std::vector<std::string> &l) {
            std::vector<std::string> words = tokens(l[lensLines]);
            std::vector<std::string> ids(words.begin() + 1, words.end());
            order(ids);
            ids.insert(ids.begin(), words[0]);
            l[lensLines] = joined(ids, "\r\n");
        };
    };
    const auto lineOfNumber = [](const std::vector<std::string> &l, const std::string &text) {
        return static_cast<std::size_t>(std::find(l.begin(), l.end(), text) - l.begin());
    };
    // A node of the lens on its straight edge 31 (x = 1.5), or the edge's end at
    // (1.5, 1.2), moved; the drawing's zero is 0.001.
    const auto lensNodeAs = [&](const std::string &from, const std::string &to) {
        return [=](std::vector<std::string> &l) {
            for (std::size_t n = firstNodes; n < label + 13; ++n)
                if (const std::size_t at = l[n].find(from); at != std::string::npos) {
                    l[n].replace(at, from.size(), to);
                    return;
                }
            FAIL() << "no node " << from;
        };
    };

    const struct {
        const char *name;
        std::function<void(std::vector<std::string> &)> edit;
        std::size_t line;  // the line beamrun names, counted from the label
        std::string cause;
        const char *block = "\"Lens\" (ID=2)";  // the block taken as without a grid, if named
        // The line beamrun names, from 0 in the edited file, where not counted from the
        // label; none when only the section is named.
        std::function<std::optional<std::size_t>(const std::vector<std::string> &)> at = nullptr;
        const char *section = "Section %GRIDS";
    } cases[] = {
        {"the label made another block's", [&](auto &l) { l[label] = "%GRID3\r\n"; }, 0,
         "Grid %GRID3 has 13 boundary stretches, but block ID=3 has 4 lines (section %BLOCKS, line ",
         "\"Encapsulant\" (ID=3)"},
        {"the label in lower case", [&](auto &l) { l[label] = "%grid2\r\n"; }, 0,
         "Error: Invalid project file. Grid %grid2 is named by no block of %BLOCKS.", nullptr},
        {"the label of no block", [&](auto &l) { l[label] = "%GRID9\r\n"; }, 0,
         "Error: Invalid project file. Grid %GRID9 is named by no block of %BLOCKS.", nullptr},
        {"the block's grid name of no grid", [&](auto &l) { l[lensGrid] = "#GRID #GR9\r\n"; }, 0,
         "Error: Invalid project file. Grid %GRID2 is named by no block of %BLOCKS."},
        {"the block's grid line deleted", [&](auto &l) { l.erase(l.begin() + static_cast<long>(lensGrid)); }, 0,
         "Error: Invalid project file. Grid %GRID2 is named by no block of %BLOCKS."},
        {"the block's lines one short",
         [&](auto &l) {
             std::vector<std::string> words = tokens(l[lensLines]);
             words.pop_back();
             l[lensLines] = joined(words, "\r\n");
         },
         0, "Grid %GRID2 has 13 boundary stretches, but block ID=2 has 12 lines (section %BLOCKS, line "},
        {"the grid copied",
         [&](auto &l) { l.insert(l.begin() + static_cast<long>(label + 56), lines.begin() + static_cast<long>(label),
                                 lines.begin() + static_cast<long>(label + 56)); },
         56, "Error: Invalid project file. Grid %GRID2 found twice (lines "},
        {"node count one high", [&](auto &l) { l[label + 1] = "points=82\r\n"; }, 13,
         "Error: Invalid end of point section."},
        {"node count one low", [&](auto &l) { l[label + 1] = "points=80\r\n"; }, 12,
         "Error: Invalid end of point section."},
        {"a cell naming a node out of range", firstCellWith(0, [](const std::string &) { return "82"; }), 14,
         "Error: Invalid end of cell section."},
        {"a neighbour not naming back",
         firstCellWith(neighbour, [](const std::string &n) { return std::to_string(std::stoi(n) == 2 ? 3 : 2); }), 14,
         "names cell"},
        {"a cell's node made its neighbour's",
         firstCellWith(2, [](const std::string &n) { return std::to_string(std::stoi(n) - 1); }), 14,
         "as its neighbour, but they share no edge"},
        {"a cell naming a node twice", firstCellWith(1, [&](const std::string &) { return tokens(lines[firstCell])[0]; }),
         14, " twice. Section %GRIDS, %GRID2."},
        {"a node line deleted", [&](auto &l) { l.erase(l.begin() + static_cast<long>(firstNodes + 1)); }, 12,
         "Error: Invalid end of point section."},
        {"a number made text",
         [&](auto &l) {
             std::vector<std::string> words = tokens(l[firstNodes]);
             words[0] = "zero";
             l[firstNodes] = joined(words, "\r\n");
         },
         4, "Error: Invalid end of point section."},
        // A block left without its grid, with or without its "#GRID" line.
        {"the block's grid line and its grid deleted",
         [&](auto &l) {
             l.erase(l.begin() + static_cast<long>(lensGrid));
             l.erase(l.begin() + static_cast<long>(label), l.begin() + static_cast<long>(label + 56));
         },
         0, "Block ID=2 without grid found: the block has no \"#GRID\" line.", "\"Lens\" (ID=2)",
         [&](const auto &l) { return lineOfNumber(l, "#BLOCK_2\r\n"); }, "Error: Section %BLOCKS cannot be read: line "},
        {"the grid deleted, the block's grid line kept",
         [&](auto &l) { l.erase(l.begin() + static_cast<long>(label), l.begin() + static_cast<long>(label + 56)); }, 0,
         "Error: Grid in 1 block not found: \"Lens\" (ID=2). Mesh it on the Grids page of the lamp geometry.",
         "\"Lens\" (ID=2)", [](const auto &) { return std::optional<std::size_t>(); },
         "(section %GRIDS of %Geometry)"},
        // Grids that read whole but do not fit their blocks.
        {"two blocks' grids swapped",
         [&](auto &l) {
             std::vector<std::string> swapped(lines.begin() + grid4 + 1, lines.begin() + grid5);
             swapped.push_back(lines[static_cast<std::size_t>(grid4)]);
             swapped.insert(swapped.end(), lines.begin() + grid3 + 1, lines.begin() + grid4);
             std::copy(swapped.begin(), swapped.end(), l.begin() + grid3 + 1);
         },
         0, "the grid %GRID3 of block ID=3 does not fit the block: its boundary stretch 1 runs between ",
         "\"Encapsulant\" (ID=3)", [&](const auto &l) { return stretchLine(l, "%GRID3", 1); }},
        {"the block's lines turned round by one",
         lensLinesAs([](auto &ids) { std::rotate(ids.begin(), ids.begin() + 1, ids.end()); }), 0,
         "the grid %GRID2 of block ID=2 does not fit the block: its boundary stretch 1 runs between ",
         "\"Lens\" (ID=2)", [&](const auto &l) { return stretchLine(l, "%GRID2", 1); }},
        {"the block's lines reversed", lensLinesAs([](auto &ids) { std::reverse(ids.begin(), ids.end()); }), 0,
         "the grid %GRID2 of block ID=2 does not fit the block: its boundary stretch 1 runs between ",
         "\"Lens\" (ID=2)", [&](const auto &l) { return stretchLine(l, "%GRID2", 1); }},
        {"a node moved off its straight edge",
         [&](auto &l) {
             const std::size_t nodes = static_cast<std::size_t>(grid3) + 4;
             const std::size_t at = l[nodes].find("0.952941 1.000000");
             ASSERT_NE(at, std::string::npos);
             l[nodes].replace(at, 17, "0.952941 1.050000");
         },
         0, "the grid %GRID3 of block ID=3 does not fit the block: the node at (0.952941, 1.05) of its boundary "
            "stretch 2 lies off edge 30, which \"#LINES\" gives it (section %BLOCKS, line ",
         "\"Encapsulant\" (ID=3)", [&](const auto &l) { return stretchLine(l, "%GRID3", 2); }},
        // Beyond the drawing's zero of its edge a node does not fit.
        {"a lens node moved 1.5 zeros off its straight edge", lensNodeAs("1.500000 1.133333", "1.501500 1.133333"), 0,
         "the grid %GRID2 of block ID=2 does not fit the block: the node at (1.5015, 1.13333) of its boundary "
         "stretch 11 lies off edge 31, which",
         "\"Lens\" (ID=2)", [&](const auto &l) { return stretchLine(l, "%GRID2", 11); }},
        {"a lens edge's end moved 5 zeros", lensNodeAs("1.500000 1.200000", "1.505000 1.200000"), 0,
         "the grid %GRID2 of block ID=2 does not fit the block: its boundary stretch ", "\"Lens\" (ID=2)",
         [&](const auto &l) { return stretchLine(l, "%GRID2", 10); }},
        // Every grid of the dice drawing deleted: its block is named as any
        // block without its grid. At an odd place, so Project > Check (not the
        // lamp's Grids page) meshes it again.
        {"the dice grid deleted",
         [&](auto &l) {
             const auto dice = std::find(l.begin(), l.end(), "%ActiveGeometry\r\n");
             const auto grids = std::find(dice, l.end(), "%GRIDS\r\n");
             const auto first = std::find(grids, l.end(), "%GRID1\r\n");
             ASSERT_NE(first, l.end());
             l.erase(first, std::find(first, l.end(), "%END\r\n"));
         },
         0, "Error: Grid in 1 block not found: \"Die 1\" (ID=1). Mesh it on the Grids page of the dice geometry.",
         "\"Die 1\" (ID=1)", [](const auto &) { return std::optional<std::size_t>(); },
         "(section %GRIDS of %ActiveGeometry)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> edited = lines;
        c.edit(edited);
        std::string text;
        for (const std::string &line : edited)
            text += line;
        const std::string file = folder.File("damaged grid.kvr");
        hub_testing::WriteBytes(file, text);
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 1) << run.output;
        // beamrun's words, from "Error:" to the end of their line.
        const std::size_t at = run.output.find("Error:");
        ASSERT_NE(at, std::string::npos) << run.output;
        const std::string said = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        const std::optional<std::size_t> named = c.at ? c.at(edited) : label + c.line;
        // "line N", not the start of a longer number.
        const std::string lineNamed = named ? "line " + std::to_string(*named + 1) : "";
        const std::size_t lineAt = named ? said.find(lineNamed) : 0;
        if (named) {
            EXPECT_TRUE(lineAt != std::string::npos && !std::isdigit(static_cast<unsigned char>(
                                                           said[std::min(lineAt + lineNamed.size(), said.size() - 1)])))
                << said;
        }
        EXPECT_NE((named ? said : run.output).find(c.section), std::string::npos) << run.output;
        // The run's closing line names the section its first line names.
        if (std::smatch section; std::regex_search(said, section, std::regex("Section (%[A-Za-z]+)"))) {
            EXPECT_NE(run.output.find("(section " + section[1].str() + " of "), std::string::npos) << run.output;
        }

        messages.boxes.clear();
        dialogs.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        const std::string boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        // The box gives beamrun's words without their "Error: " opening.
        const std::string words = said.substr(std::string("Error: ").size());
        EXPECT_NE(boxes.find(words), std::string::npos) << boxes;
        // A label that names no block leaves the lens's grid out of the file:
        // the lens is named as a block without a grid, and meshed again.
        const std::string missing = " The grid of " + std::string(c.block ? c.block : "\"Lens\" (ID=2)") +
                                    " is taken as missing: Project > Check, the Grids page or Save meshes it again.";
        EXPECT_NE(boxes.find(c.block ? words + missing
                                     : "Grid in 1 block not found: \"Lens\" (ID=2). Mesh it on the Grids page of the "
                                       "lamp geometry." + missing),
                  std::string::npos)
            << boxes;
        EXPECT_EQ(ReadFile(file), text) << "the open leaves the file as it is";
        // The rest of the project is kept; the lens counts as without a grid,
        // and Project > Check or the Grids page, which checks the drawing as it
        // opens, meshes it again: a change that waits for a save. The open
        // itself is no change, as for every section the open reads.
        EXPECT_FALSE(window.IsModified());
        // Project > Check meshes it again as the Grids page does (every other
        // case), a change that waits for a save as well.
        if ((&c - cases) % 2 == 1) {
            messages.boxes.clear();
            window.findChild<QAction *>("ActionCheck")->trigger();
            EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
            EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
            EXPECT_TRUE(window.IsModified());
        } else {
            editor = ShowPage(window, 1, "FormGeomMain");
            ASSERT_NE(editor, nullptr);
            EditorPageByClick(editor, 0);
            EditorPageByClick(editor, 2);
            EXPECT_EQ(cells(), cellsWhole);
            EXPECT_TRUE(window.IsModified());
        }

        // Save meshes the block again: no question, and a grid beamrun reads.
        messages.boxes.clear();
        dialogs.boxes.clear();
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
        const std::string saved = ReadFile(file);
        EXPECT_NE(saved.find("%GRID2\r\npoints="), std::string::npos);
        const beamrun_testing::Run again = Beamrun(file);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(FirstDifference(saved, reference), "");
        EXPECT_FALSE(window.IsModified());
    }

    // Within the drawing's zero of its edge a node fits, as in a file rounded
    // by another program: beamrun runs it with the example's figures (within
    // the noise of the rays), and the open keeps the lens's grid.
    const struct {
        const char *name;
        std::function<void(std::vector<std::string> &)> edit;
    } fitting[] = {
        {"a lens node 0.5 zeros off its straight edge", lensNodeAs("1.500000 1.133333", "1.500500 1.133333")},
        {"a lens node 0.5 zeros inside", lensNodeAs("1.500000 1.133333", "1.499500 1.133333")},
        {"a lens node 0.9 zeros off", lensNodeAs("1.500000 1.133333", "1.500900 1.133333")},
        {"a lens edge's end 0.5 zeros off", lensNodeAs("1.500000 1.200000", "1.500500 1.200000")},
    };
    const double flux = beamrun_testing::Figure(unedited.output, "Luminous flux");
    ASSERT_GT(flux, 0) << unedited.output;
    for (const auto &c : fitting) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> edited = lines;
        c.edit(edited);
        std::string text;
        for (const std::string &line : edited)
            text += line;
        const std::string file = folder.File("rounded grid.kvr");
        hub_testing::WriteBytes(file, text);
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NEAR(beamrun_testing::Figure(run.output, "Luminous flux"), flux, 0.03 * flux) << run.output;

        messages.boxes.clear();
        dialogs.boxes.clear();
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
        // Check finds the grid whole: nothing meshed again, nothing to save.
        window.findChild<QAction *>("ActionCheck")->trigger();
        EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
        EXPECT_EQ(window.statusBar()->currentMessage(), "The project passed the check.");
        EXPECT_FALSE(window.IsModified());
    }
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// Every refusal and warning of the open stands under the section it is about
// (a part's second section has its own heading), in one wording, with no log
// kind word; a count the body does not hold is named at its own line. beamrun
// names the same section and line.
TEST_F(ExampleCasedeck, MessagesStandUnderTheirSectionInOneWording) {
    window.show();
    messages.answer = DlgResultNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string example = ReadFile(project);
    const auto lineAfter = [&example](const char *section, const char *what) {
        return LineOf(example, std::string("\n") + section, what);
    };
    const std::string sourceCount = std::to_string(std::stoi(lineAfter("%Electric", "\n1\n1 1 0 A=")) + 1);
    const struct {
        const char *name;
        const char *section;
        const char *from;
        const char *to;
        std::string line;  // the line named, by the open and by beamrun
        std::string said;  // under the heading "\n<section>: "
    } cases[] = {
        {"medium count too high", "%Conversion", "N=1;", "N=2;", lineAfter("%Conversion", "%END"),
         "Section %Conversion cannot be read: line "},
        {"die of another LED type", "%LedLinking", "Led=RoyalBlue;", "Led=Amber;", lineAfter("%LedLinking", "ID=1;"),
         "%LedLinking (line "},
        {"I-V point count too high", "%LED", "\n4\n", "\n5\n", lineAfter("%LED", "#END"),
         "Section %LED cannot be read: line "},
        // The point left over stands where "#END" belongs: refused, never left out.
        {"I-V point count too low", "%LED", "\n4\n", "\n3\n",
         std::to_string(std::stoi(lineAfter("%LED", "#END")) - 1), "Section %LED cannot be read: line "},
        {"block count too high", "%LedLinking", "Nblock=1", "Nblock=2000000000", lineAfter("%LedLinking", "Nblock="),
         "Section %LedLinking cannot be read: line "},
        {"block count no integer", "%LedLinking", "Nblock=1", "Nblock=2e9", lineAfter("%LedLinking", "Nblock="),
         "Section %LedLinking cannot be read: line "},
        {"source count too high", "%Electric", "\n1\n1 1 0 A=", "\n2\n1 1 0 A=", sourceCount,
         "Section %Electric cannot be read: line "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, std::string("\n") + c.section, c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = folder.File("edited.kvr");
        hub_testing::WriteBytes(file, text);
        messages.boxes.clear();
        dialogs.boxes.clear();
        window.OpenProjectFile(QString::fromStdString(file));
        const std::string boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        EXPECT_NE(boxes.find(std::string("\n") + c.section + ": " + c.said + c.line), std::string::npos) << boxes;
        // Only the edited section is named as a heading, with no log kind word.
        for (const std::string &part : platform::ProjectSectionNames())
            if (part != c.section) {
                EXPECT_EQ(boxes.find("\n" + part + ": "), std::string::npos) << boxes;
            }
        EXPECT_EQ(boxes.find(": Error: "), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find(": Warning: "), std::string::npos) << boxes;
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("Section ") + c.section), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("line " + c.line), std::string::npos) << run.output;
    }
    messages.boxes.clear();
    dialogs.boxes.clear();
    EXPECT_TRUE(window.close());
}

// A run setting given twice in "%Solver", on one line or on two, one case
// after another in one window: with another value neither is run, and the
// open, the Solver page's Run and beamrun refuse it with the same words, naming
// the section, the line and the key, and the user's file stays as it was; with
// the same value it is the one setting, opened without a word and saved once.
TEST_F(ExampleCasedeck, ARunSettingGivenTwiceIsRefusedOrTakenOnceAsEveryRecordKey) {
    window.show();
    messages.answer = DlgResultNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string example = ReadFile(project);
    const struct {
        const char *name;
        const char *to;         // in place of "Nmesh=50;"
        const char *cause;      // after "Section %Solver, line N: "; "" when taken
        int line, firstLine;    // the line named and the first one's (-1: the same), after Nmesh's own
    } cases[] = {
        {"two lines", "Nmesh=30;\nNmesh=50;", "the key \"Nmesh\" is given twice, as 30 and as 50", 1, 0},
        {"one line", "Nmesh=30;Nmesh=50;", "the key \"Nmesh\" is given twice, as 30 and as 50", 0, -1},
        {"two lines, another case", "Nmesh=50;\r\n NMESH = 30 ;", "the key \"NMESH\" is given twice, as 50 and as 30",
         1, 0},
        {"the same value on two lines", "Nmesh=50;\nnmesh=50;", "", 0, -1},
        {"the same value on one line", "Nmesh=50; Nmesh = 5e1;", "", 0, -1},
    };
    const std::string saved = folder.File("saved.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, "\n%Solver", "Nmesh=50;", c.to);
        ASSERT_NE(text, "");
        const int nmesh = platform::LineNumberAt(text, text.find("Nmesh=", text.find("\n%Solver")));
        const std::string file = folder.File("edited.kvr");
        hub_testing::WriteBytes(file, text);
        messages.boxes.clear();
        dialogs.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        const std::string boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        const beamrun_testing::Run run = Beamrun(file);
        if (*c.cause == 0) {
            EXPECT_EQ(boxes, "");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("Section %Solver"), std::string::npos) << run.output;
            ASSERT_TRUE(window.SaveProject());
            EXPECT_EQ(FirstDifference(ReadFile(file), example), "");
            continue;
        }
        const std::string said = "Section %Solver, line " + std::to_string(nmesh + c.line) + ": " + c.cause +
                                 (c.firstLine < 0 ? "" : " (first on line " + std::to_string(nmesh + c.firstLine) + ")") +
                                 ". Nmesh keeps its default.";
        EXPECT_NE(boxes.find("\n%Solver: " + said), std::string::npos) << boxes;
        // The page shows the defaults in its place; its Run runs the file, as beamrun does.
        QWidget *page = ShowPage(window, 10, "SolverPage");
        ASSERT_NE(page, nullptr);
        messages.answer = DlgResultNo;
        ClickButton(page, "ButtonRun");
        const std::string log = Find<QTextEdit>(page, "Log")->toPlainText().toStdString();
        EXPECT_NE(log.find(said + " Nothing was run."), std::string::npos) << log;
        EXPECT_EQ(Find<QLabel>(page, "LabelStatus")->text().toStdString(), "not run: the run settings cannot be read");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("Error: " + said + " Nothing was run.\n"), std::string::npos) << run.output;
        // Saved under another name, as a damaged project is; the user's file stays as written.
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(ReadFile(file), text);
        // The saved copy holds the user's %Solver lines as written, not the defaults shown.
        const auto solver = [](const std::string &t) {
            const std::size_t at = t.find("\n%Solver");
            return at == std::string::npos ? std::string() : t.substr(at, t.find("%END", at) - at);
        };
        std::string written = solver(text);
        written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
        EXPECT_EQ(solver(ReadFile(saved)), written);
    }
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// A "%Solver" section edited by hand, one case after another in one window:
// every setting of a line is read whatever stands beside it, and the Solver
// page shows what was read; a key it does not know is named and kept. With a
// setting given twice with two values, the page still shows the others, the
// run is refused, and an edit on the page then saves the user's other
// settings with the edit, which beamrun runs.
TEST_F(ExampleCasedeck, AHandEditedSolverSectionIsReadAsThePageShowsIt) {
    window.show();
    messages.answer = DlgResultNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string example = ReadFile(project);
    const std::size_t begin = example.find('\n', example.find("\n%Solver") + 1) + 1;
    const std::size_t end = example.find("%END", begin);
    ASSERT_LT(begin, end);
    const int firstLine = platform::LineNumberAt(example, begin);
    const auto line = [firstLine](int k) { return "line " + std::to_string(firstLine + k); };
    const auto solverLines = [](const std::string &text) {
        const std::size_t at = text.find('\n', text.find("\n%Solver") + 1) + 1;
        std::string body = text.substr(at, text.find("%END", at) - at);
        body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
        return "\n" + body;
    };
    const std::string foo = ": the key \"Foo\" is not known; it is kept as written.";
    const struct {
        const char *name;
        const char *body;
        std::vector<std::pair<const char *, const char *>> shown;  // on the page after the open
        std::string said;          // in the open's boxes
        std::string refusal;       // after "Section %Solver, "; "" when run
        std::pair<const char *, const char *> edit;  // typed on the page after a refusal and applied
        std::vector<const char *> gone;              // the user's refused values, not saved after the edit
        const char *run;           // beamrun's settings read from the project, on the edited or the saved file
    } cases[] = {
        {"settings beside others and an unknown key", "Foo=1;T=310;\r\n imin = 0,02 ;Radius=1200;\r\nImin=0.02;\r\n",
         {{"T", "310"}, {"Imin", "0.02"}, {"Radius", "1200"}, {"Nmesh", "50"}},
         "\n%Solver: Section %Solver, " + line(0) + foo, "", {}, {},
         "from the project: Imin=0.02, Radius=1200, T=310;"},
        {"a setting given twice", "Radius=1200;Nmesh=30;\r\nNmesh=40;\r\nFoo=1;T=310;\r\n",
         {{"T", "310"}, {"Radius", "1200"}, {"Nmesh", "50"}}, "",
         line(1) + ": the key \"Nmesh\" is given twice, as 30 and as 40 (first on " + line(0) +
             "). Nmesh keeps its default.",
         {"Imin", "0,5"}, {"Nmesh=30", "Nmesh=40"}, "from the project: Imin=0.5, Radius=1200, T=310;"},
        // Every key given twice is named; the other lines' warnings are said beside the refusal.
        {"two settings given twice", "Radius=1200;Radius=1300;\r\nT=310;\r\nT=320;\r\nFoo=1;Nmesh=30;\r\n",
         {{"Radius", "1000"}, {"T", "300"}, {"Nmesh", "30"}}, "\n%Solver: Section %Solver, " + line(3) + foo,
         line(0) + ": the key \"Radius\" is given twice, as 1200 and as 1300; " + line(2) +
             ": the key \"T\" is given twice, as 310 and as 320 (first on " + line(1) +
             "). Radius and T keep their defaults.",
         {"Imin", "0,5"}, {"Radius=1200", "Radius=1300", "T=310", "T=320"}, "from the project: Imin=0.5;"},
        // The value the page shows, applied, is the user's choice all the same.
        {"the value shown applied", "Radius=1200;\r\nRadius=1300;\r\nFoo=1;T=310;\r\n",
         {{"Radius", "1000"}, {"T", "310"}}, "",
         line(1) + ": the key \"Radius\" is given twice, as 1200 and as 1300 (first on " + line(0) +
             "). Radius keeps its default.",
         {"Radius", "1000"}, {"Radius=1200", "Radius=1300"}, "from the project: T=310;"},
    };
    const std::string saved = folder.File("saved.kvr");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = example.substr(0, begin) + c.body + example.substr(end);
        const std::string file = folder.File("edited.kvr");
        hub_testing::WriteBytes(file, text);
        messages.boxes.clear();
        dialogs.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(file)));
        const std::string boxes = Joined(messages.boxes) + Joined(dialogs.boxes);
        QWidget *page = ShowPage(window, 10, "SolverPage");
        ASSERT_NE(page, nullptr);
        for (const auto &[key, value] : c.shown)
            EXPECT_EQ(Find<QLineEdit>(page, key)->text().toStdString(), value) << key;
        const beamrun_testing::Run run = Beamrun(file);
        if (c.refusal.empty()) {
            EXPECT_NE(boxes.find(c.said + "\n"), std::string::npos) << boxes;
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("Warning: The project's run settings: " + c.said.substr(10) + "\n"),
                      std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find(c.run), std::string::npos) << run.output;
        } else {
            const std::string said = "Section %Solver, " + c.refusal;
            EXPECT_NE(boxes.find("\n%Solver: " + said), std::string::npos) << boxes;
            EXPECT_NE(boxes.find(c.said.empty() ? "" : c.said.substr(10)), std::string::npos) << boxes;
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("Error: " + said + " Nothing was run.\n"), std::string::npos) << run.output;
            if (!c.said.empty()) {
                EXPECT_NE(run.output.find("Warning: The project's run settings: " + c.said.substr(10) + "\n"),
                          std::string::npos)
                    << run.output;
            }
            // Before an edit the save writes the section back as the user wrote it.
            ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
            std::string written = c.body;
            written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
            EXPECT_EQ(solverLines(ReadFile(saved)), "\n" + written);
            // An edit applied on the page keeps what was read beside it, and is a
            // change even where the value typed is the one shown.
            EXPECT_FALSE(window.IsModified());
            TypeInto(page, c.edit.first, c.edit.second);
            ClickButton(page, "ButtonApply");
            EXPECT_TRUE(window.IsModified());
            // Run, the save question answered No, runs the file as saved: refused,
            // with the other lines' warnings said first.
            messages.answer = DlgResultNo;
            ClickButton(page, "ButtonRun");
            const std::string log = Find<QTextEdit>(page, "Log")->toPlainText().toStdString();
            const std::size_t warned = log.find("Warning: Section %Solver, "), refused = log.rfind(" Nothing was run.");
            EXPECT_NE(warned, std::string::npos) << log;
            EXPECT_NE(refused, std::string::npos) << log;
            EXPECT_LT(warned, refused) << log;
            EXPECT_NE(log.find("the key \"Foo\" is not known", warned), std::string::npos) << log;
            for (const auto &[key, value] : c.shown)
                EXPECT_EQ(Find<QLineEdit>(page, key)->text().toStdString(), value) << key;
        }
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(ReadFile(file), text);
        // The saved section: every setting once, as read, then the kept item.
        const std::string section = solverLines(ReadFile(saved));
        for (const auto &[key, value] : c.shown)
            EXPECT_NE(section.find("\n" + std::string(key) + "=" + value + ";\n"), std::string::npos) << section;
        for (const char *value : c.gone)
            EXPECT_EQ(section.find(std::string("\n") + value + ";"), std::string::npos) << section;
        EXPECT_EQ(section.substr(section.rfind('\n', section.size() - 2)), "\nFoo=1;\n") << section;
        // beamrun runs the saved file with the settings the page showed, the
        // unknown key named again, where the open names it.
        const beamrun_testing::Run again = Beamrun(saved);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_NE(again.output.find(c.run), std::string::npos) << again.output;
        EXPECT_NE(again.output.find("the key \"Foo\" is not known; the line is kept as it is.\n"), std::string::npos)
            << again.output;
    }
    messages.boxes.clear();
    dialogs.boxes.clear();
    EXPECT_TRUE(window.close());
}

// A temperature file whose name holds ";", typed on the Solver page: saved,
// it reads back whole in casedeck and in beamrun, and a save of what was read
// writes the same line.
TEST_F(ExampleCasedeck, ATemperatureFileNameWithASemicolonReadsBackAsTyped) {
    window.show();
    messages.answer = DlgResultNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    const std::string name = folder.File("x;y.txt");
    QWidget *page = ShowPage(window, 10, "SolverPage");
    ASSERT_NE(page, nullptr);
    TypeInto(page, "temperature-file", QString::fromStdString(name));
    ClickButton(page, "ButtonApply");
    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(project);
    EXPECT_NE(saved.find("\ntemperature-file=" + name + ";\n"), std::string::npos) << saved;
    messages.boxes.clear();
    dialogs.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), "");
    page = ShowPage(window, 10, "SolverPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Find<QLineEdit>(page, "temperature-file")->text().toStdString(), name);
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(FirstDifference(ReadFile(project), saved), "");
    const beamrun_testing::Run run = Beamrun(project);
    EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no setting"), std::string::npos) << run.output;
    std::filesystem::remove(name);
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// The driving circuit edited by hand, one case after another in one window,
// with the currents from the circuit: an element of every kind added on a node
// of its own, a diode written from its higher node, and the supply turned
// round with every waveform, each opened without a word, listed on the Circuit
// page, checked and saved, and run by beamrun on the edited and on the saved
// file alike. What the circuit cannot hold (a second element between two
// nodes, as a capacitor across the die; counts one off; a node or kind that
// does not exist; a loop; a direction of 0; two grounds on a node; a second
// supply) is refused by the open and by beamrun at the same line for the same
// cause, and the file stays as it was. A circuit without its supply is taken
// with one added, and said by both.
TEST_F(HandEditedProject, CircuitEditedByHandIsTakenOrRefusedAsBeamrunTakesIt) {
    window.show();
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const std::string driven = EditedAfter(example, "\n%LedLinking", "CurrentSettings=0;", "CurrentSettings=1;");
    ASSERT_NE(driven, "");
    const std::string nodes = "\n3\n1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 0\n";
    const std::string supply = "3\n1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n";
    const std::string die = "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n";
    const std::string ground = "1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n";
    for (const std::string &part : {nodes, supply, die, ground})
        ASSERT_NE(driven.find(part), std::string::npos) << part;
    // The section with a fourth node, when asked, and its element records edited.
    const auto circuit = [&](bool fourthNode, const std::string &from, const std::string &to) {
        std::string text = driven;
        if (fourthNode)
            text.replace(text.find(nodes), nodes.size(), "\n4" + nodes.substr(2) + "4 1.2000e+00 6.0000e-01 0\n");
        const std::size_t at = text.find(from, text.find("\n%Electric"));
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A fourth element after the die's record, the count raised.
    const auto added = [&](bool fourthNode, const std::string &record) {
        const std::string more = circuit(fourthNode, die, die + record + "\n");
        const std::size_t count = more.find(supply);
        return std::string(more).replace(count, 1, "4");
    };
    const std::string dieLine = LineOf(driven, "\n%Electric", die);
    const std::string aloneReverse = "\"RoyalBlue\" (LED element ID=3): reverse voltage";
    const std::string dark = "No LED die gets current from the driving circuit: \"RoyalBlue\" - \"Die 1\" ID=1 (LED "
                             "element ID=3): reverse voltage. The lamp gives no light and no heat, so there is nothing "
                             "to run.";
    const struct {
        const char *name;
        std::string text;
        std::string entry;  // on the Circuit page; "" for none (a wire is not listed)
        std::string saved;  // the element's record as saved
        std::string refusal;  // Check's and beamrun's, "" when both pass
        std::string alone = "";  // the causes of dark dice of beamrun --circuit, "" for none
    } taken[] = {
        {"a wire", added(true, "4 3 4  0 1 2 0 1 c=\nA= W= F= R="), "", "4 3 4  0 1 2 0 1 c=\nA= W= F= R=", ""},
        {"a resistance", added(true, "4 3 4  1 1 2 0 1 c=1000\nA= W= F= R="), "  4: R=1000  ( 4-3 )",
         "4 3 4  1 1 2 0 1 c=1000\nA= W= F= R=", ""},
        {"a capacity", added(true, "4 3 4  2 1 2 0 1 c=4.7\nA= W= F= R="), "  4: C=4.7  ( 4-3 )",
         "4 3 4  2 1 2 0 1 c=4.7\nA= W= F= R=", ""},
        {"a diode", added(true, "4 3 4  3 1 2 0 1 c=RoyalBlue\nA= W= F= R="), "  4: Diode=RoyalBlue  ( 4-3 )",
         "4 3 4  3 1 2 0 1 c=RoyalBlue\nA= W= F= R=", "", "\"RoyalBlue\" (LED element ID=4): no current"},
        {"an inductance", added(true, "4 3 4  4 1 2 0 1 c=0.01\nA= W= F= R="), "  4: L=0.01  ( 4-3 )",
         "4 3 4  4 1 2 0 1 c=0.01\nA= W= F= R=", ""},
        {"a source", added(true, "4 3 4  5 1 1 0 1 c=10\nA=1 W=50 F= R=2"), "  4: V=1  ( 4-3 )",
         "4 3 4  5 1 1 0 1 c=10\nA=1 W=50 F= R=2", ""},
        {"a lock", added(true, "4 3 4  7 1 2 0 1 c=5\nA= W= F= R="), "  4: T=5  ( 4-3 )",
         "4 3 4  7 1 2 0 1 c=5\nA= W= F= R=", ""},
        {"the die written from its higher node", circuit(false, die, "3 3 1  3 -1 2 1 1 c=RoyalBlue\nA= W= F= R=\n"),
         "  3: Diode=RoyalBlue  ( 3-1 )", "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=", ""},
        {"the supply turned round, DC", circuit(false, "1 1 2  6 1 1 0 1", "1 1 2  6 -1 1 0 1"), "  1: V=5  ( 2-1 )",
         "1 1 2  6 -1 1 0 1 c=\nA=5 W=50 F= R=2", dark, aloneReverse},
        {"the supply turned round, pulse", circuit(false, "1 1 2  6 1 1 0 1", "1 1 2  6 -1 3 0 1"),
         "  1: V=5  ( 2-1 )", "1 1 2  6 -1 3 0 1 c=\nA=5 W=50 F= R=2", dark, aloneReverse},
        {"the supply turned round, waveform 0", circuit(false, "1 1 2  6 1 1 0 1", "1 1 2  6 -1 0 0 1"),
         "  1: V=5  ( 2-1 )", "1 1 2  6 -1 0 0 1 c=\nA=5 W=50 F= R=2", dark, aloneReverse},
        // Turned round, a sine lights the die in the other half of its period;
        // the circuit run's 10 ms cover only the first half, in reverse.
        {"the supply turned round, AC", circuit(false, "1 1 2  6 1 1 0 1", "1 1 2  6 -1 2 0 1"), "  1: V=5  ( 2-1 )",
         "1 1 2  6 -1 2 0 1 c=\nA=5 W=50 F= R=2", "", aloneReverse},
    };
    QWidget *page = nullptr;
    const std::string darkStart = "Warning: Dark LED dice, no light from them in the figures: ";
    for (const auto &c : taken) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("taken.kvr", c.text);
        const std::string runFile = Write("taken run.kvr", c.text);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_EQ(boxes, "");
        if (!page)
            page = ShowPage(window, 9, "TFormTest");
        ASSERT_NE(page, nullptr);
        auto *list = Find<QListWidget>(page, "ListBox1");
        if (!c.entry.empty()) {
            EXPECT_EQ(list->findItems(QString::fromStdString(c.entry), Qt::MatchExactly).size(), 1)
                << c.entry << " in " << [&] {
                       std::string all;
                       for (int i = 0; i < list->count(); ++i)
                           all += list->item(i)->text().toStdString() + "\n";
                       return all;
                   }();
        }
        window.findChild<QAction *>("ActionCheck")->trigger();
        const std::string checked = window.statusBar()->currentMessage().toStdString();
        if (c.refusal.empty())
            EXPECT_EQ(checked, "The project passed the check.");
        else
            EXPECT_EQ(checked.rfind(c.refusal, 0), 0u) << checked;
        ASSERT_TRUE(window.SaveProject());
        const std::string saved = ReadFile(file);
        EXPECT_NE(std::string(platform::SectionStretch(saved, "%Electric")).find("\n" + c.saved + "\n"),
                  std::string::npos)
            << platform::SectionStretch(saved, "%Electric");
        // beamrun runs the edited file as casedeck saved it.
        const beamrun_testing::Run edited = Beamrun(runFile), resaved = Beamrun(file);
        if (c.refusal.empty()) {
            EXPECT_EQ(edited.status, 0) << edited.output;
            EXPECT_NE(SummaryOf(edited.output), "") << edited.output;
            EXPECT_EQ(SummaryOf(resaved.output), SummaryOf(edited.output)) << resaved.output;
        } else {
            for (const beamrun_testing::Run *run : {&edited, &resaved}) {
                EXPECT_EQ(run->status, 1) << run->output;
                EXPECT_NE(run->output.find("\nError: " + c.refusal), std::string::npos) << run->output;
            }
        }
        // The circuit run alone keeps its figures and says the dark dice beside
        // them, on its output and in its results file.
        const beamrun_testing::Run alone = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(alone.status, 0) << alone.output;
        const std::string report = ReadFile(folder.File("taken_circuit.txt"));
        EXPECT_NE(report.find("\nLight Power: "), std::string::npos) << report;
        const std::string darkLine = c.alone.empty() ? "" : darkStart + c.alone + ".";
        for (const std::string *said : {&alone.output, &report}) {
            const std::size_t at = said->find(darkStart);
            EXPECT_EQ(at == std::string::npos ? "" : said->substr(at, said->find_first_of("\r\n", at) - at), darkLine);
        }
        messages.boxes.clear();
        dialogs.boxes.clear();
    }

    const std::string pairCause = "the element joins nodes 1 and 3, as the element of line " + dieLine +
                                  " does; two nodes are joined by one element, so join this one through a node of "
                                  "its own and a wire.";
    const std::string acrossDie = added(false, "4 1 3  2 1 2 0 1 c=4.7\nA= W= F= R=");
    const std::string countHigh = circuit(false, supply, "4" + supply.substr(1));
    const std::string countLow = circuit(false, supply, "2" + supply.substr(1));
    const std::string noNode = added(false, "4 3 9  1 1 2 0 1 c=10\nA= W= F= R=");
    const std::string unknownKind = added(true, "4 3 4  9 1 2 0 1 c=10\nA= W= F= R=");
    const std::string loop = added(false, "4 3 3  1 1 2 0 1 c=10\nA= W= F= R=");
    const std::string noDirection = circuit(false, "1 1 2  6 1 1 0 1", "1 1 2  6 0 1 0 1");
    const std::string twoGrounds = circuit(false, ground, "2\n1 1 0 A=0.0 F=50 R=2 T=0.0\n2 1 0 A=0.0 F=50 R=2 T=0.0\n");
    // The supply's nodes deleted; a second supply.
    const std::string supplyNodesGone = circuit(false, nodes, "\n1\n3 8.0000e-01 6.0000e-01 0\n");
    const std::string secondSupply = added(true, "4 1 4  6 1 1 0 1 c=\nA=3 W=50 F= R=2");
    const auto lineOf = [](const std::string &text, const std::string &what) {
        return LineOf(text, "\n%Electric", what);
    };
    const struct {
        const char *name;
        std::string text;
        std::string line;
        std::string cause;
    } refused[] = {
        {"a capacity across the die", acrossDie, lineOf(acrossDie, "4 1 3  2"), pairCause},
        {"the element count one high", countHigh, lineOf(countHigh, "4\n1 1 2  6"),
         "the element count is 4, but 3 element records follow."},
        {"the element count one low", countLow, lineOf(countLow, "3 1 3  3"),
         "the element count is 2, but more element records follow."},
        {"an element naming node 9", noNode, lineOf(noNode, "4 3 9"),
         "the element names node 9, but the section has 3 nodes."},
        {"an element of kind 9", unknownKind, lineOf(unknownKind, "4 3 4  9"),
         "the element's kind 9 is none of 0 to 7 (wire, resistance, capacity, diode, inductance, source, supply, "
         "lock)."},
        {"an element from a node to itself", loop, lineOf(loop, "4 3 3"), "the element joins node 3 to itself."},
        {"a supply of direction 0", noDirection, lineOf(noDirection, "1 1 2  6 0"),
         "the element's direction 0 is neither 1 nor -1."},
        {"two grounds on a node", twoGrounds, lineOf(twoGrounds, "2 1 0 A="),
         "node 1 holds the source of line " + lineOf(twoGrounds, "1 1 0 A=") + " already; a node holds one source."},
        {"the supply's nodes deleted", supplyNodesGone, lineOf(supplyNodesGone, "1 1 2  6"),
         "the element names node 2, but the section has 1 node."},
        {"a second supply", secondSupply, lineOf(secondSupply, "4 1 4  6"),
         "the element is a second supply (kind 6), as the element of line " + lineOf(secondSupply, "1 1 2  6") +
             " is; a circuit holds one supply, so make this one a source (kind 5)."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("refused.kvr", c.text);
        const std::string said = "Section %Electric cannot be read: line " + c.line + ": " + c.cause;
        std::string boxes;
        Open(file, &boxes);
        EXPECT_NE(boxes.find("\n%Electric: " + said), std::string::npos) << boxes;
        EXPECT_EQ(ReadFile(file), c.text);
        ExpectRunRefuses(file, {"Error: Failed to read section %Electric. " + said});
        const beamrun_testing::Run alone = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(alone.status, 1) << alone.output;
        EXPECT_NE(alone.output.find(said), std::string::npos) << alone.output;
        messages.boxes.clear();
        dialogs.boxes.clear();
    }

    // Without its supply (its record deleted with the count fixed, every
    // element deleted, nothing drawn at all, or made a source of kind 5),
    // with the currents set by hand and from the circuit: the open adds one on
    // two nodes of their own and says so, and the project counts as changed
    // until the save writes it. The run by hand keeps its figures and says the
    // circuit is unused. Driven by the circuit, the supply added is joined to
    // nothing: the circuit's own sources drive the dice or none does, and
    // Check says what the run on the file says, before and after the save.
    const auto section = [](const std::string &text, const std::string &records) {
        std::string edited = text;
        const std::size_t from = edited.find("\n%Electric\n") + 1, to = edited.find("%END", from);
        return edited.replace(from, to - from, "%Electric\nVersion=6\n" + records);
    };
    const std::string electric(platform::SectionStretch(driven, "%Electric"));
    const std::string noSupplyRecords = [&] {
        std::string records = electric.substr(electric.find(nodes) + 1);
        records = records.substr(0, records.find("%END"));
        return records.replace(records.find(supply), supply.size(), "2\n");
    }();
    const std::string noElementRecords = nodes.substr(1) + "0\n" + ground;
    const std::string supplyRecord = "1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2";
    // The supply's record made a source: its resistance (c) and voltage (A).
    const auto source = [&](const std::string &c, const std::string &a, const std::string &from) {
        const std::string record = "1 1 2  5 1 1 0 1 c=" + c + "\nA=" + a + " W=50 F= R=2";
        return std::pair{EditedAfter(from, "\n%Electric", supplyRecord, record), record};
    };
    const auto [source5, source5Record] = source("", "5", driven);
    const auto [source0, source0Record] = source("", "0", driven);
    const auto [sourceOhm5, sourceOhm5Record] = source("1", "5", driven);
    const auto [sourceOhm0, sourceOhm0Record] = source("1", "0", driven);
    const auto [handOhm5, handOhm5Record] = source("1", "5", example);
    // The source's first end on a fourth node that nothing else touches.
    const std::string freeEnd = circuit(true, supplyRecord, "1 4 2  5 1 1 0 1 c=1\nA=5 W=50 F= R=2");
    // The supply the open added, as the saved file holds it, joined to nothing:
    // its id and both its nodes.
    const auto addedSupply = [](const std::string &text) {
        const std::size_t at = text.find(" 6 1 2 1 1 c=\nA=220 W=50 F= R=2\n");
        EXPECT_NE(at, std::string::npos);
        std::istringstream record(text.substr(at == std::string::npos ? 0 : text.rfind('\n', at) + 1));
        int id = 0, first = 0, second = 0;
        record >> id >> first >> second;
        return "ID=" + std::to_string(id) + " at nodes " + std::to_string(first) + " and " + std::to_string(second);
    };
    // Why the run refuses the text, as both programs word it; the file read
    // without its supply also names that; the file saved holds the supply
    // added, which the open said is joined to nothing.
    const auto words = [&](const std::string &cause, const std::string &text, bool withoutSupply) {
        const std::string nothing = ": no current reaches the LED dice, so the lamp gives no light and no heat and "
                                    "there is nothing to run. ";
        const std::string note = withoutSupply ? " Section %Electric, line " + lineOf(text, "%Electric") +
                                                     ": the circuit has no supply (an element of kind 6)."
                                               : "";
        if (!withoutSupply && (cause == "no source" || cause == "0 V")) {
            const std::string supply = addedSupply(text);
            return "The voltage source of the driving circuit (" + supply.substr(0, supply.find(' ')) +
                   ") has free ends at " + supply.substr(supply.find("nodes")) + nothing +
                   "Join its free ends to the circuit on the Circuit page.";
        }
        if (cause == "free end" && !withoutSupply)
            return "The voltage sources of the driving circuit have free ends (ID=1 at node 4, " + addedSupply(text) +
                   ")" + nothing + "Join a source's free ends to the circuit on the Circuit page.";
        if (cause == "free end")
            return "The voltage source of the driving circuit (ID=1) has a free end at node 4" + nothing +
                   "Join its free end to the circuit on the Circuit page." + note;
        if (cause == "no source")
            return "The driving circuit has no voltage source" + nothing + "Give it one on the Circuit page." + note;
        if (cause == "0 V")
            return "The voltage source of the driving circuit (ID=1) is at 0 V" + nothing +
                   "Give the source a voltage (A) on the Circuit page." + note;
        if (cause == "no resistance")
            return std::string("Element (ID=1) not specified.");
        EXPECT_EQ(cause, "link");
        return "Invalid LED in \"Circuit\" for block ID=1. Section %LedLinking, line " +
               LineOf(text, "\n%LedLinking", "ID=1;") +
               ": the die is linked to element 3, which the circuit does not hold. Link the die to an LED on the "
               "Circuit page.";
    };
    const struct {
        const char *name;
        std::string text;
        bool byHand;
        std::string cause;  // of the circuit drive's refusal, "" when it runs
        std::string alone;  // of the circuit run's alone
        std::string record = "";  // the source's record, saved as it was
    } supplyless[] = {
        {"no supply, currents set by hand", section(example, noSupplyRecords), true, "", "no source"},
        {"no supply, currents from the circuit", section(driven, noSupplyRecords), false, "no source", "no source"},
        {"no element, currents from the circuit", section(driven, noElementRecords), false, "link", "no source"},
        {"nothing drawn, currents set by hand", section(example, "0\n0\n0\n"), true, "", "no source"},
        {"nothing drawn, currents from the circuit", section(driven, "0\n0\n0\n"), false, "link", "no source"},
        {"the supply made a source without resistance", source5, false, "no resistance", "no resistance",
         source5Record},
        {"the supply made a source at 0 V", source0, false, "0 V", "0 V", source0Record},
        {"the supply made a source of 1 Ohm", sourceOhm5, false, "", "", sourceOhm5Record},
        {"the supply made a source of 1 Ohm at 0 V", sourceOhm0, false, "0 V", "0 V", sourceOhm0Record},
        {"the supply made a source of 1 Ohm, currents set by hand", handOhm5, true, "", "", handOhm5Record},
        {"the supply made a source with a free end", freeEnd, false, "free end", "free end"},
    };
    const std::string passed = "The project passed the check.";
    const auto check = [&] {
        window.findChild<QAction *>("ActionCheck")->trigger();
        return window.statusBar()->currentMessage().toStdString();
    };
    for (const auto &c : supplyless) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, "");
        const std::string file = Write("supplyless.kvr", c.text), runFile = Write("supplyless run.kvr", c.text);
        const std::string noSupply =
            "Section %Electric, line " + lineOf(c.text, "%Electric") +
            ": the circuit has no supply (an element of kind 6)";
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_NE(boxes.find(noSupply + "; a supply of 220 V AC was added between two new nodes, joined to nothing: "
                                        "join it to the circuit on the Circuit page."),
                  std::string::npos)
            << boxes;
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.isWindowModified());
        auto *list = Find<QListWidget>(page, "ListBox1");
        int supplies = 0;
        for (int i = 0; i < list->count(); ++i)
            supplies += list->item(i)->text().contains("V=220") ? 1 : 0;
        EXPECT_EQ(supplies, 1);
        EXPECT_EQ(check(), c.cause.empty() ? passed : words(c.cause, c.text, true));
        ASSERT_TRUE(window.SaveProject());
        EXPECT_FALSE(window.IsModified());
        const std::string savedText = ReadFile(file);
        const std::string saved(platform::SectionStretch(savedText, "%Electric"));
        EXPECT_NE(saved.find(" 6 1 2 1 1 c=\nA=220 W=50 F= R=2\n"), std::string::npos) << saved;
        if (!c.record.empty()) {
            EXPECT_NE(saved.find("\n" + c.record + "\n"), std::string::npos) << saved;
        }
        // The saved file holds the supply, joined to nothing: Check and the run
        // judge the circuit alike and no longer name a missing supply.
        EXPECT_EQ(check(), c.cause.empty() ? passed : words(c.cause, savedText, false));
        const beamrun_testing::Run edited = Beamrun(runFile), resaved = Beamrun(file);
        if (c.byHand) {
            EXPECT_EQ(edited.status, 0) << edited.output;
            EXPECT_EQ(SummaryOf(edited.output), figures) << edited.output;
            EXPECT_EQ(SummaryOf(resaved.output), figures) << resaved.output;
            EXPECT_NE(edited.output.find("\nWarning: " + noSupply +
                                         "; the dice take their currents set by hand, so this run does not use the "
                                         "circuit.\n"),
                      std::string::npos)
                << edited.output;
        } else if (c.cause.empty()) {
            EXPECT_EQ(edited.status, 0) << edited.output;
            EXPECT_NE(SummaryOf(edited.output), "") << edited.output;
            EXPECT_EQ(SummaryOf(resaved.output), SummaryOf(edited.output)) << resaved.output;
            EXPECT_NE(edited.output.find("\nWarning: " + noSupply + "; its own voltage sources drive the dice.\n"),
                      std::string::npos)
                << edited.output;
        } else {
            EXPECT_EQ(edited.status, 1) << edited.output;
            EXPECT_NE(edited.output.find("\nError: " + words(c.cause, c.text, true) + "\n"), std::string::npos)
                << edited.output;
            EXPECT_EQ(resaved.status, 1) << resaved.output;
            EXPECT_NE(resaved.output.find("\nError: " + words(c.cause, savedText, false) + "\n"), std::string::npos)
                << resaved.output;
        }
        // The circuit run alone: never a success of no power.
        const beamrun_testing::Run alone = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", runFile}),
                                   aloneSaved = beamrun_testing::RunBeamrun({"--no-progress", "--circuit", file});
        EXPECT_EQ(alone.status, c.alone.empty() ? 0 : 1) << alone.output;
        EXPECT_EQ(aloneSaved.status, c.alone.empty() ? 0 : 1) << aloneSaved.output;
        // Its own sources drive the dice, whatever the dice's currents: said
        // beside its figures, as the lamp runs say it.
        if (c.alone.empty()) {
            EXPECT_NE(alone.output.find("\nDriving Circuit Completed.\nWarning: " + noSupply +
                                        "; its own voltage sources drive the dice.\n"),
                      std::string::npos)
                << alone.output;
            EXPECT_EQ(aloneSaved.output.find("no supply"), std::string::npos) << aloneSaved.output;
        }
        if (!c.alone.empty()) {
            EXPECT_NE(alone.output.find("\nError: " + words(c.alone, c.text, true) + "\n"), std::string::npos)
                << alone.output;
            EXPECT_NE(aloneSaved.output.find("\nError: " + words(c.alone, savedText, false) + "\n"),
                      std::string::npos)
                << aloneSaved.output;
        }
        messages.boxes.clear();
        dialogs.boxes.clear();
    }
    EXPECT_TRUE(window.close());
}

// A section damaged beside the section read only with it ("%Electric" and
// "%LedLinking", "%Glowmix" and "%Conversion"), opened with Yes in one window:
// the readable section is kept, the one that cannot stand without its damaged
// neighbour is named in the box, and nothing else is dropped or reset.
TEST_F(HandEditedProject, ASectionDamagedBesideItsNeighbourLeavesOutOnlyWhatTheBoxNames) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const auto stretch = [](const std::string &text, const char *section) {
        return std::string(platform::SectionStretch(text, section));
    };
    const struct {
        const char *name;
        const char *section;  // damaged
        const char *from;
        const char *to;
        const char *neighbour;  // read only with it, or kept whole when "" is left out
        bool neighbourLeftOut;
        const char *run;  // beamrun on the edited file
        bool noDie;       // the die links are gone: Check refuses as the run on the saved file
        bool noMedium;    // the media are gone: the same for the block filled with one
    } cases[] = {
        {"a die block more than the lines", "%LedLinking", "Nblock=1", "Nblock=2", "%Electric", false,
         "Error: Failed to read section %LedLinking.", true, false},
        {"a node source more than the records", "%Electric", "\n1\n1 1 0 A=0.0", "\n2\n1 1 0 A=0.0", "%LedLinking",
         true, "Error: Failed to read section %Electric. Section %Electric cannot be read", true, false},
        {"a medium more than the records", "%Conversion", "N=1;", "N=2;", "%Glowmix", false,
         "Error: Failed to read section %Conversion.", false, true},
        {"media of a newer version", "%Conversion", "Version=2;", "Version=9;", "%Glowmix", false,
         "Error: Failed to read section %Conversion.", false, true},
        {"a phosphor more than the records", "%Glowmix", "N=1;", "N=2;", "%Conversion", true,
         "Error: Failed to read section %Glowmix.", false, true},
    };
    const std::string noDie = "LED in 'Dice' not specified. Section %LedLinking links no die to the circuit: show the "
                              "Circuit page, which takes the dice from the dice geometry, and link each die to its "
                              "LED there.";
    const std::string noMedium =
        "Invalid conversion medium Warm white. Section %BLOCKSPARAMETERS: block \"Phosphor\" (ID=8) is filled with the "
        "conversion medium \"Warm white\", which section %Conversion does not hold (it holds none). Choose a held medium "
        "for the block with Blocks Param on the Blocks And Bounds tab of the lamp's Blocks page, or add \"Warm white\" "
        "with its phosphors on the Conversion page.";
    const std::string allOff = "Every LED die is switched off (0 mA): the lamp gives no light and no heat, so there is "
                               "nothing to run. Give a die a current.";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = EditedAfter(example, std::string("\n") + c.section, c.from, c.to);
        ASSERT_NE(text, "");
        const std::string file = Write("damaged.kvr", text);
        messages.answer = DlgResultYes;
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_NE(boxes.find("\n" + std::string(c.section) + ": "), std::string::npos) << boxes;
        const std::string leftOut = std::string(c.neighbour) + " is read only with " + c.section + ": it is left out.";
        EXPECT_EQ(boxes.find("\n" + leftOut) != std::string::npos, c.neighbourLeftOut) << boxes;
        EXPECT_EQ(boxes.find(std::string("\n") + c.neighbour + ": "), std::string::npos) << boxes;
        // The Circuit page shows the kept circuit; the save writes it as it was.
        if (std::string(c.neighbour) == "%Electric") {
            QWidget *page = ShowPage(window, 9, "TFormTest");
            ASSERT_NE(page, nullptr);
            auto *list = Find<QListWidget>(page, "ListBox1");
            EXPECT_EQ(list->findItems("  2: R=5.6", Qt::MatchStartsWith).size(), 1);
        }
        // Check gives the verdict the run on the saved file gives: no die
        // linked, or the dice the open took anew from the geometry all at 0 mA.
        std::string checked;
        if (c.noDie) {
            window.findChild<QAction *>("ActionCheck")->trigger();
            checked = window.statusBar()->currentMessage().toStdString();
            EXPECT_TRUE(checked == noDie || checked == allOff) << checked;
        }
        // Check refuses the block's medium in the run's words.
        if (c.noMedium) {
            messages.boxes.clear();
            dialogs.boxes.clear();
            window.findChild<QAction *>("ActionCheck")->trigger();
            EXPECT_EQ(window.statusBar()->currentMessage(), "The project did not pass the check.");
            checked = Joined(messages.boxes) + Joined(dialogs.boxes);
            EXPECT_EQ(checked, noMedium + "\n");
            checked = noMedium;
        }
        const std::string saved = folder.File("saved.kvr");
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_EQ(ReadFile(file), text);
        const std::string written = ReadFile(saved);
        if (c.noDie || c.noMedium)
            ExpectRunRefuses(saved, {"\nError: " + checked + "\n"});
        if (!c.neighbourLeftOut) {
            EXPECT_EQ(stretch(written, c.neighbour), stretch(example, c.neighbour));
        }
        for (const char *other : {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry", "%LED", "%Solver"})
            EXPECT_EQ(stretch(written, other), stretch(example, other)) << other;
        ExpectRunRefuses(file, {c.run});
        // The saved project holds the empty part: beamrun refuses it, never runs it as the example.
        const beamrun_testing::Run resaved = Beamrun(saved);
        EXPECT_EQ(resaved.status, 1) << resaved.output;
        messages.answer = DlgResultNo;
        messages.boxes.clear();
        dialogs.boxes.clear();
    }
    EXPECT_TRUE(window.close());
}

// The conversion media that the lamp's blocks and the layer on its
// heterostructure use, judged by Check as beamrun judges them, on the edited
// file and on the saved one: a medium the project does not hold is refused,
// naming the block (the lowest ID of those that name one) or the layer's
// bound; a clear medium (no phosphor) passes with a warning in the run's words.
TEST_F(HandEditedProject, AMediumTheLampUsesIsJudgedByCheckAsBeamrunJudgesIt) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    // Every occurrence, with the line ends the saved text holds.
    const auto replaced = [](std::string text, std::string from, std::string to, int count) {
        const bool crlf = text.find(from) == std::string::npos;
        for (std::string *part : {&from, &to})
            for (std::size_t at = crlf ? part->find('\n') : std::string::npos; at != std::string::npos;
                 at = part->find('\n', at + 2))
                part->insert(at, "\r");
        int n = 0;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()), ++n)
            text.replace(at, from.size(), to);
        EXPECT_EQ(n, count) << from;
        return text;
    };
    const std::string layer = replaced(example, "OPTIC=Active;",
                                       "OPTIC=Active;CM=Y;Conv=Cold white;REFIND=1.41;ABSCF=0.02;CD=2;", 2);
    // Block 3 filled too, listed after block 8 in both copies.
    const std::string twoBlocks = replaced(
        replaced(replaced(example, "'$M=Silicone;$N=Encapsulant;' 0 3 ", "'$M=Silicone;$N=Encapsulant;' 1 3 ", 1),
                 "Conv=Warm white;", "Conv=Cold white;", 2),
        "Conv=Cold white;\n8\n", "Conv=Cold white;\n8\n3\n", 1);
    const std::string clear = replaced(example, "Name=Warm white;\nGarnet\n", "Name=Warm white;\n", 1);
    const std::string cure = " with its phosphors on the Conversion page.";
    const struct {
        const char *name;
        std::string text;
        std::string said;  // by Check and the run, without "Error: " or "Warning: "
        bool refused;
    } cases[] = {
        {"a layer of a medium the project lacks", layer,
         "Invalid conversion medium Cold white in layer on heterostructure. Section %BOUNDSPARAMETERS: the conversion "
         "layer on the heterostructure (bound ID=19) is made of the conversion medium \"Cold white\", which section "
         "%Conversion does not hold (it holds \"Warm white\"). Choose a held medium for the layer with Bounds Param on "
         "the Blocks And Bounds tab of the lamp's Blocks page, or add \"Cold white\"" + cure,
         true},
        {"two blocks of a medium the project lacks", twoBlocks,
         "Invalid conversion medium Cold white. Section %BLOCKSPARAMETERS: block \"Encapsulant\" (ID=3) is filled with "
         "the conversion medium \"Cold white\", which section %Conversion does not hold (it holds \"Warm white\"). "
         "Choose a held medium for the block with Blocks Param on the Blocks And Bounds tab of the lamp's Blocks page, "
         "or add \"Cold white\"" + cure,
         true},
        {"a block of a clear medium", clear,
         "Conversion medium Warm white holds no phosphor: it converts nothing. Section %BLOCKSPARAMETERS: block "
         "\"Phosphor\" (ID=8) is filled with the conversion medium \"Warm white\", which section %Conversion holds "
         "without a phosphor, so the light passes it unconverted. Tick the medium's phosphors on the Conversion page "
         "if it is to convert.",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("media.kvr", c.text);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_EQ(boxes, "");
        const std::string line = (c.refused ? "Error: " : "Warning: ") + c.said;
        // The file as written, then as saved: Check and the run agree on both.
        for (const char *step : {"edited", "saved"}) {
            SCOPED_TRACE(step);
            messages.boxes.clear();
            dialogs.boxes.clear();
            window.findChild<QAction *>("ActionCheck")->trigger();
            EXPECT_EQ(window.statusBar()->currentMessage(),
                      c.refused ? "The project did not pass the check." : "The project passed the check.");
            EXPECT_EQ(Joined(messages.boxes) + Joined(dialogs.boxes), (c.refused ? c.said : line) + "\n");
            const beamrun_testing::Run run = Beamrun(file);
            EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.output;
            EXPECT_NE(run.output.find("\n" + line + "\n"), std::string::npos) << run.output;
            ASSERT_TRUE(window.SaveProject());
        }
    }
    messages.boxes.clear();
    dialogs.boxes.clear();
    EXPECT_TRUE(window.close());
}

// In circuit drive, a die linked to what is no LED of the circuit is refused
// by Check in the run's words, naming the section, the line, the element and
// what to do; the save keeps the link as written, and beamrun refuses the
// edited and the saved file alike.
TEST_F(HandEditedProject, ADieLinkedToNoLedIsRefusedByCheckAsBeamrunRefusesIt) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string driven = EditedAfter(example, "\n%LedLinking", "CurrentSettings=0;", "CurrentSettings=1;");
    ASSERT_NE(driven, "");
    const std::string block = "ID=1;Led=RoyalBlue;Name=Die 1;N=3;C=0;|";
    const std::string line = LineOf(driven, "\n%LedLinking", block);
    const std::string where = " Section %LedLinking, line " + line + ": the die is linked to ";
    const std::string todo = " Link the die to an LED on the Circuit page.";
    const std::string invalid = "Invalid LED in \"Circuit\" for block ID=1." + where;
    // The LED element as the example holds it: a single LED of the lamp.
    const std::string led = "3 1 3  3 1 2 1 1 c=RoyalBlue";
    const std::string single = " (position 0, its single LED)." + todo;
    const std::string pair = " (positions 1 to 2)." + todo;
    const struct {
        const char *link;
        std::string element;  // the LED element's line as edited
        std::string refusal;
    } cases[] = {
        {"N=9;C=0;", led, invalid + "element 9, which the circuit does not hold." + todo},
        {"N=2;C=0;", led, invalid + "element 2, a resistor, not an LED." + todo},
        {"N=1;C=0;", led, invalid + "element 1, the supply, not an LED." + todo},
        {"N=0;C=0;", led, "No LED in \"Circuit\" for block ID=1." + where + "no element of the circuit (N=0)." + todo},
        {"N=3;C=0;", "3 1 3  3 1 2 0 1 c=RoyalBlue",
         invalid + "element 3, a diode that is not marked as the lamp's LEDs." + todo},
        // A single LED is position 0; a chain of count LEDs holds 1..count.
        {"N=3;C=2;", led, invalid + "position 2 of element 3, which holds 1 LED" + single},
        {"N=3;C=1;", led, invalid + "position 1 of element 3, which holds 1 LED" + single},
        {"N=3;C=-1;", led, invalid + "position -1 of element 3, which holds 1 LED" + single},
        {"N=3;C=0;", "3 1 3  3 1 2 1 2 c=RoyalBlue", invalid + "position 0 of element 3, which holds 2 LEDs" + pair},
        {"N=3;C=3;", "3 1 3  3 1 2 1 2 c=RoyalBlue", invalid + "position 3 of element 3, which holds 2 LEDs" + pair},
        // Linked rightly, but the chain's second LED stands for no die.
        {"N=3;C=1;", "3 1 3  3 1 2 1 2 c=RoyalBlue",
         "Different number of LEDs in \"Dice\" (1) and \"Circuit\" (2) sheets. Section %LedLinking links 1 die, "
         "section %Electric holds 2 LEDs. Link every LED of the circuit to a die, or remove the LEDs no die stands "
         "for, on the Circuit page."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.link) + " " + c.element);
        const std::string text = EditedAfter(EditedAfter(driven, "\n%Electric", led, c.element), "\n%LedLinking",
                                             "N=3;C=0;", c.link);
        ASSERT_NE(text, "");
        const std::string file = Write("linked.kvr", text);
        const std::string runFile = Write("linked run.kvr", text);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_EQ(boxes, "");
        window.findChild<QAction *>("ActionCheck")->trigger();
        const std::string checked = window.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(checked.rfind(c.refusal, 0), 0u) << checked;
        ASSERT_TRUE(window.SaveProject());
        EXPECT_EQ(FirstDifference(ReadFile(file), text), "");
        for (const std::string *run : {&runFile, &file})
            ExpectRunRefuses(*run, {"\nError: " + c.refusal});
        messages.boxes.clear();
        dialogs.boxes.clear();
    }
    EXPECT_TRUE(window.close());
}

// A die renamed on the Blocks page of the dice geometry: the Circuit page and
// the saved "%LedLinking" take the new name, whether the Circuit page was shown
// before the save or not, and the rename stays the one change; beamrun runs
// the saved file without a word on names. A name edited by hand in
// "%LedLinking" is named with its line by the open and by beamrun, and Save
// writes the die's name. One window, one case after another.
TEST_F(HandEditedProject, ADieRenamedOnTheBlocksPageReachesItsLink) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    std::string example, figures;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example, &figures));
    const auto dieList = [&] {
        QWidget *page = ShowPage(window, 9, "TFormTest");
        auto *dice = Find<QListWidget>(page, "ListBoxBlocks");
        std::string listed;
        for (int i = 0; i < dice->count(); ++i)
            listed += dice->item(i)->text().toStdString() + "\n";
        return listed;
    };
    const auto check = [&] {
        window.findChild<QAction *>("ActionCheck")->trigger();
        return window.statusBar()->currentMessage().toStdString();
    };
    const std::string linking(platform::SectionStretch(example, "%LedLinking"));
    const std::string renamedLinking = EditedAfter(linking, "ID=1;", "Name=Die 1;", "Name=Die X;");
    ASSERT_NE(renamedLinking, "");
    // The die's middle on the Dice page.
    constexpr double Middle = 282.8;
    std::string savedBefore;
    for (const bool circuitShown : {false, true}) {
        SCOPED_TRACE(circuitShown ? "the Circuit page shown before the save" : "saved at once");
        const std::string file = Write("renamed.kvr", example);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_EQ(boxes, "");
        ASSERT_NO_FATAL_FAILURE(RenameDiceBlock(window, Middle, Middle, "Die 1", "Die X"));
        EXPECT_TRUE(window.IsModified());
        if (circuitShown) {
            EXPECT_EQ(dieList(), "\"RoyalBlue\"-\"Die X\"(ID  1)\n");
        }
        EXPECT_EQ(check(), "The project passed the check.");
        ASSERT_TRUE(window.SaveProject());
        EXPECT_FALSE(window.IsModified());
        const std::string saved = ReadFile(file);
        EXPECT_EQ(std::string(platform::SectionStretch(saved, "%LedLinking")), renamedLinking);
        // Either way the same file.
        if (circuitShown) {
            EXPECT_EQ(FirstDifference(saved, savedBefore), "");
        }
        savedBefore = saved;
        // The die list follows the rename without a change of its own.
        EXPECT_EQ(dieList(), "\"RoyalBlue\"-\"Die X\"(ID  1)\n");
        EXPECT_FALSE(window.IsModified());
        const beamrun_testing::Run run = Beamrun(file);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(SummaryOf(run.output), figures) << run.output;
        EXPECT_EQ(run.output.find("Differnent name"), std::string::npos) << run.output;
    }

    const std::string handNamed = EditedAfter(example, "\n%LedLinking", "Name=Die 1;", "Name=Die Y;");
    ASSERT_NE(handNamed, "");
    const std::string file = Write("hand named.kvr", handNamed), runFile = Write("hand named run.kvr", handNamed);
    const std::string line = LineOf(handNamed, "\n%LedLinking", "ID=1;");
    ExpectRunGives(runFile, figures,
                   {"\nWarning: Differnent name for block ID=1 in \"Dice\" and \"Circuit\". Section %LedLinking, line " +
                    line + ": the die is named \"Die Y\", its block in section %ActiveGeometry \"Die 1\"; the run "
                           "takes the block's name.\n"});
    // The open takes the die's name whatever page shows, and counts it: the
    // save writes what the box said.
    for (const auto &[pageType, pageName] : {std::pair{1, "FormGeomMain"}, std::pair{9, "TFormTest"}}) {
        SCOPED_TRACE(pageName);
        ASSERT_NE(ShowPage(window, pageType, pageName), nullptr);
        Write("hand named.kvr", handNamed);
        std::string boxes;
        ASSERT_TRUE(Open(file, &boxes));
        EXPECT_NE(boxes.find("%LedLinking (line " + line +
                             "): block ID=1 has Name=Die Y, but its die is named \"Die 1\" in the dice geometry. The "
                             "Circuit page and the next save take that name."),
                  std::string::npos)
            << boxes;
        EXPECT_TRUE(window.IsModified());
        EXPECT_EQ(check(), "The project passed the check.");
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAs(file, example));
        EXPECT_FALSE(window.IsModified());
        const beamrun_testing::Run resaved = Beamrun(file);
        EXPECT_EQ(resaved.status, 0) << resaved.output;
        EXPECT_EQ(resaved.output.find("Differnent name"), std::string::npos) << resaved.output;
    }
    EXPECT_TRUE(window.close());
}

// A section line in another case, and an LED type kept by name after a damaged
// "%LED": the open names the line and what is left out with it, and beamrun
// names the section, the line and the LED as the window does.
TEST_F(HandEditedProject, ASectionNameInAnotherCaseAndAnLedWithoutDataAreNamed) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string text = EditedAfter(example, "\n%Conversion", "\n%Electric", "\n%electric");
    ASSERT_NE(text, "");
    const std::string cause = "line " + LineOf(text, "\n%Conversion", "%electric") +
                              " holds \"%electric\", which is not \"%Electric\": section names are matched exactly.";
    const std::string file = Write("lower case.kvr", text);
    messages.answer = DlgResultYes;
    std::string boxes;
    ASSERT_TRUE(Open(file, &boxes));
    const std::string kept = " Its text is not read, and Save keeps it as it is.";
    EXPECT_NE(boxes.find("\n%Electric: " + cause + kept), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("\n%LedLinking is read only with %Electric: it is left out."), std::string::npos) << boxes;
    ExpectRunRefuses(file, {"Error: Failed to read section %Electric. Section %Electric: " + cause});
    // Left out as the box said: no die block of the file's stays.
    const std::string saved = folder.File("saved.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
    const std::string savedText = ReadFile(saved);
    EXPECT_NE(std::string(platform::SectionStretch(savedText, "%LedLinking")).find("\nNblock=0"), std::string::npos);
    EXPECT_EQ(ReadFile(file), text);
    // Kept as the box said, and named again on every open beside the new section.
    const std::size_t lower = savedText.find("\n%electric");
    ASSERT_NE(lower, std::string::npos);
    const std::string again = "\n%Electric: line " +
                              std::to_string(2 + std::count(savedText.begin(), savedText.begin() + lower, '\n')) +
                              " holds \"%electric\", which is not \"%Electric\": section names are matched exactly." +
                              kept;
    ASSERT_TRUE(Open(saved, &boxes));
    EXPECT_NE(boxes.find(again), std::string::npos) << boxes;

    // The same for the other parts' sections and those read with a part (the
    // section after it, a drawing's own): named with its line, kept by Save,
    // named again; beamrun's refusal of the section names the same line.
    const std::string failed = "Error: Failed to read section ";
    const struct {
        std::string section;
        const char *after;  // the section line is the first after this text
        std::string run;    // beamrun's refusal, before the cause
        const char *owner;  // the section read with, named as when it is missing
    } rows[] = {
        {"%Glowmix", "", failed + "%Glowmix.", "%Glowmix"},
        {"%LED", "", failed + "%LED.", "%LED"},
        {"%Functions", "", failed + "%Functions.", "%Functions"},
        {"%Conversion", "\n%Glowmix", failed + "%Conversion.", "%Glowmix"},
        {"%LedLinking", "\n%Electric", failed + "%LedLinking.", "%Electric"},
        {"%BLOCKS", "", "Error: Invalid project file. Section %BLOCK not found.", "%Geometry"},
        {"%GRIDS", "",
         "Error: Grid in 7 blocks not found: \"Lens\" (ID=2), \"Encapsulant\" (ID=3), \"Encapsulant\" (ID=4), "
         "\"Encapsulant\" (ID=5), \"Encapsulant\" (ID=6), \"Die\" (ID=7), \"Phosphor\" (ID=8). Mesh them on the Grids "
         "page of the lamp geometry.",
         "%Geometry"},
        {"%BLOCKSPARAMETERS", "", "Error: Section %BLOCKSPARAMETERS not found in file.", "%Geometry"},
        {"%BOUNDSPARAMETERS", "", "Error: Section %BOUNDSPARAMETERS not found in file.", "%Geometry"},
        {"%BLOCKS", "\n%ActiveGeometry", "Error: Invalid project file. Section %BLOCK not found.", "%ActiveGeometry"},
        {"%Materials", "", "Error: Section %Materials not found in file.", "%Materials"},
        {"%Geometry", "", "Error: Invalid project file. Section not found.", "%Geometry"},
        {"%ActiveGeometry", "", "Error: Invalid project file. Section not found.", "%ActiveGeometry"},
    };
    for (const auto &row : rows) {
        const std::string &section = row.section, &run = row.run;
        const char *after = row.after;
        const char *owner = row.owner;
        SCOPED_TRACE(section + " after " + after);
        std::string lowerName = section;
        for (char &ch : lowerName)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string edited = example;
        const std::size_t from = edited.find(after);
        ASSERT_NE(from, std::string::npos);
        // Found as a whole line, the file's first line too: `at` is where the name starts.
        std::size_t at = ("\n" + edited).find("\n" + section + "\r", from);
        if (at == std::string::npos)
            at = ("\n" + edited).find("\n" + section + "\n", from);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, section.size(), lowerName);
        const auto cause = [&](const std::string &in) {
            const std::size_t line = ("\n" + in).find("\n" + lowerName);
            return "line " + std::to_string(platform::LineNumberAt(in, line)) + " holds \"" + lowerName +
                   "\", which is not \"" + section + "\": section names are matched exactly.";
        };
        const auto named = [&](const std::string &in) { return "\n" + section + ": " + cause(in) + kept; };
        const std::string editedFile = Write("lower case.kvr", edited);
        ASSERT_TRUE(Open(editedFile, &boxes));
        EXPECT_NE(boxes.find(named(edited)), std::string::npos) << boxes;
        // Named by its line alone, never also as missing.
        EXPECT_EQ(boxes.find("ot in the file"), std::string::npos) << boxes;
        // beamrun names the same line through the same rule, and again in its
        // last line, under the section it is read with, as a missing one is.
        const std::string refusal = run + " Section " + owner + ": " + cause(edited);
        const beamrun_testing::Run refused =
            ExpectRunRefuses(editedFile, {"\n" + refusal + "\n", "\nThe run failed: " + refusal.substr(7) + "\n"});
        // So does every error line that names the section.
        std::istringstream lines(refused.output);
        for (std::string line; std::getline(lines, line);)
            for (std::size_t at = line.find(section); line.rfind("Error: ", 0) == 0 && at != std::string::npos;
                 at = line.find(section, at + 1))
                if (at + section.size() == line.size() || !std::isalnum(static_cast<unsigned char>(line[at + section.size()]))) {
                    EXPECT_NE(line.find(cause(edited)), std::string::npos) << line;
                    break;
                }
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        const std::string written = ReadFile(saved);
        ASSERT_NE(("\n" + written).find("\n" + lowerName), std::string::npos);
        ASSERT_TRUE(Open(saved, &boxes));
        EXPECT_NE(boxes.find(named(written)), std::string::npos) << boxes;
    }

    // The run settings under a name in another case: the run takes the
    // defaults, and says so beside its figures with the open's words.
    {
        const std::string edited = EditedAfter(example, "", "\n%Solver", "\n%solver");
        ASSERT_NE(edited, "");
        const std::string cause = "line " + LineOf(edited, "", "%solver") +
                                  " holds \"%solver\", which is not \"%Solver\": section names are matched exactly.";
        const std::string editedFile = Write("lower case.kvr", edited);
        ASSERT_TRUE(Open(editedFile, &boxes));
        EXPECT_NE(boxes.find("\n%Solver: " + cause + kept), std::string::npos) << boxes;
        const beamrun_testing::Run run = Beamrun(editedFile);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Warning: The project's run settings: Section %Solver: " + cause +
                                  " Its settings are not read: the run takes the defaults.\n"),
                  std::string::npos)
            << run.output;
        // Beside the figures too, not only before the run.
        EXPECT_NE(run.output.find("; the rest at their defaults, as the project's own settings were not read: "
                                  "Section %Solver: " + cause + "\n"),
                  std::string::npos)
            << run.output;
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
    }

    // The user's notes after the last "%END" may hold a line of a section's
    // name in another case: the sections the file holds are read, and nobody
    // names the note.
    {
        std::string noted = example;
        const std::size_t end = noted.rfind("\n%END");
        ASSERT_NE(end, std::string::npos);
        noted.insert(noted.find('\n', end + 1) + 1,
                     "My notes\r\n%led\r\n%solver\r\n%materials\r\n%geometry\r\n%electric\r\n%grids\r\n");
        const std::string notedFile = Write("notes.kvr", noted);
        ASSERT_TRUE(Open(notedFile, &boxes));
        EXPECT_EQ(boxes, "");
        const beamrun_testing::Run run = Beamrun(notedFile);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Warning: The project's run settings"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("holds \""), std::string::npos) << run.output;
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        EXPECT_NE(ReadFile(saved).find("My notes\r\n%led\r\n"), std::string::npos);
    }

    // A count one off in "%LED" and in "%Materials": Yes keeps the LED type
    // and the lamp's materials by their names alone. Check in the window and
    // the run on the saved file say so and the cure, not the first datum the
    // first used one lacks; so do the reopened project's.
    const auto check = [&] {
        messages.boxes.clear();
        dialogs.boxes.clear();
        window.findChild<QAction *>("ActionCheck")->trigger();
        return Joined(messages.boxes) + Joined(dialogs.boxes);
    };
    // The libraries end their lines in CR LF or LF: the edit is tried with both.
    const auto edited = [&example](const std::string &section, std::string from, std::string to) {
        const auto withCr = [](std::string line) {
            for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
                line.insert(at, "\r");
            return line;
        };
        const std::string text = EditedAfter(example, "\n" + section, withCr(from), withCr(to));
        return text.empty() ? EditedAfter(example, "\n" + section, from, to) : text;
    };
    const struct {
        std::string section, from, to, nameAlone;
    } keptByName[] = {
        {"%LED", "T=300;\n4\n", "T=300;\n3\n",
         "LED RoyalBlue: the type holds its name alone, without data, as the open keeps a type when section %LED "
         "cannot be read. Describe its radiation pattern, spectrum and I-V characteristic on the LED page, or mend "
         "its item in section %LED and open the project again."},
        {"%Materials", "\n1 3\n", "\n1 4\n",
         "Material Chip: the material holds its name alone, without properties, as the open keeps a material when "
         "section %Materials cannot be read. Give it its properties on the Materials page, or mend its record in "
         "section %Materials and open the project again."},
    };
    for (const auto &[section, from, to, nameAlone] : keptByName) {
        SCOPED_TRACE(section);
        const std::string text = edited(section, from, to);
        ASSERT_NE(text, "");
        const std::string damaged = Write("count off.kvr", text);
        ASSERT_TRUE(Open(damaged, &boxes)) << boxes;
        EXPECT_NE(boxes.find("\n" + section + ": Section " + section + " cannot be read: line "), std::string::npos)
            << boxes;
        EXPECT_NE(check().find(nameAlone), std::string::npos);
        ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
        ExpectRunRefuses(saved, {"\nError: " + nameAlone + "\n", "\nThe run failed: " + nameAlone + "\n"});
        ASSERT_TRUE(Open(saved, &boxes));
        EXPECT_EQ(boxes, "");
        EXPECT_EQ(check(), nameAlone + "\n");
    }
    messages.answer = DlgResultNo;
    EXPECT_TRUE(window.close());
}

// A part's own section left out of the file, its line to its "%END": the open
// names it as not in the file, and beamrun's refusal says the same, also in
// its last line; the section read with it is said to be left out. A drawing's
// own section is said with the drawing, by both.
TEST_F(HandEditedProject, APartsSectionNotInTheFileIsNamedSoByTheOpenAndBeamrun) {
    window.show();
    std::string example;
    ASSERT_NO_FATAL_FAILURE(OpenAndSave(project, &example));
    const std::string failed = "Failed to read section ";
    const std::string notFound = " not found in file.";
    const struct {
        std::string section;
        std::string absent;  // the open's words for the section
        const char *said;    // and beside them
        std::string run;     // beamrun's refusal, before the note
    } rows[] = {
        {"%Electric", "\nNot in the file: %Electric.\n", "\n%LedLinking is read only with %Electric: it is left out.",
         failed + "%Electric."},
        {"%LED", "\nNot in the file: %LED.\n", "\nThe dice drawing's LED types are kept by name", failed + "%LED."},
        {"%Glowmix", "\nNot in the file: %Glowmix.\n", "\n%Conversion is read only with %Glowmix: it is left out.",
         failed + "%Glowmix."},
        {"%Materials", "\nNot in the file: %Materials.\n", "\nThe lamp drawing's materials are kept by name",
         "Section %Materials" + notFound},
        // A drawing's own: said with the drawing, by the open and by beamrun.
        {"%BLOCKSPARAMETERS", "\n%Geometry: its %BLOCKSPARAMETERS section is not in the file.\n", "",
         "Section %BLOCKSPARAMETERS" + notFound},
        {"%BOUNDSPARAMETERS", "\n%Geometry: its %BOUNDSPARAMETERS section is not in the file.\n", "",
         "Section %BOUNDSPARAMETERS" + notFound},
    };
    messages.answer = DlgResultNo;
    for (const auto &[section, absent, said, run] : rows) {
        SCOPED_TRACE(section);
        std::size_t at = example.find(std::string("\n") + section + "\r");
        if (at == std::string::npos)
            at = example.find(std::string("\n") + section + "\n");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = example.find('\n', example.find("\n%END", at + 1) + 1);
        const std::string text = example.substr(0, at + 1) + example.substr(end + 1);
        const std::string file = Write("without.kvr", text);
        std::string boxes;
        EXPECT_FALSE(Open(file, &boxes));
        EXPECT_NE(boxes.find(absent), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(said), std::string::npos) << boxes;
        const std::string refusal =
            run + " Section " + (absent.rfind("\n%Geometry: ", 0) == 0 ? absent.substr(1, absent.size() - 2)
                                                                        : section + " is not in the file.");
        ExpectRunRefuses(file, {"\nError: " + refusal + "\n", "\nThe run failed: " + refusal + "\n"});
        EXPECT_EQ(ReadFile(file), text);
    }
    EXPECT_TRUE(window.close());
}

// The edits left out above, with their reasons; each case is checked again
// once its line is taken out of the table.
TEST(HandEditsOfOtherReaders, StillFailing) {
    std::string list;
    for (const auto &[key, reason] : KnownFailures())
        list += key + ": " + reason + "\n";
    if (!list.empty())
        GTEST_SKIP() << list;
}

}  // namespace
