/*
 * Finds and reads the named sections of a project text and words the notes for one that is
 * missing, repeated or written in another case. Searches step through the text with LineAt and
 * compare what SectionLineName leaves of each line; SearchSectionLine applies the same comparison
 * to lines handed over by a callback. FindSectionBody cuts out a section, and its result is what
 * the record reader needs next. Bodies, stretches and lines are views into the caller's text, so
 * that text must outlive them, and offsets and line numbers are worked out from their place in it.
 * The only shared state is the two constant name lists.
 */
#include "platform/SectionText.h"

#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace platform {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsAnySection(std::string_view name) {
    const auto holds = [name](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    return holds(ProjectSectionNames()) || holds(SolverSectionNames());
}

// A material record's name without the blanks a hand edit may put around it.
std::string_view MaterialRecordName(std::string_view record) {
    // The record must already begin with "NAME=": the five characters are skipped unchecked, and
    // substr throws on a shorter first pair. "NAME=Glass;N=1.5" gives "Glass". The loops below
    // also drop a CR, which TidyKeyedRecord leaves in place.
    std::string_view name = record.substr(0, record.find(';')).substr(5);
    while (!name.empty() && IsBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    return name;
}

}  // namespace

std::string_view SectionLineName(std::string_view line) {
    // The mark is removed before the blanks, so blanks after it are trimmed too, while a mark that
    // follows a blank stays part of the name. It is looked for on whatever line is given, not only
    // the first of a file.
    if (line.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        line.remove_prefix(ByteOrderMark.size());
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

const std::vector<std::string> &ProjectSectionNames() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> names = {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry",
                                                   "%LED",      "%Glowmix",   "%Conversion", "%Electric",
                                                   "%LedLinking", "%Solver"};
    return names;
}

const std::vector<std::string> &SolverSectionNames() {
    static const std::vector<std::string> names = {"%GRIDS", "%BLOCKS", "%BLOCKSPARAMETERS", "%BOUNDSPARAMETERS"};
    return names;
}

// Precondition: start is at most text.size(), or substr throws. For "ab\r\ncd" and start 0 the LF
// is at 3, so next is 4 and the text is "ab". While start lies inside the text, next is greater
// than start; the loops that step with it rely on this to finish.
TextLine LineAt(std::string_view text, std::size_t start) {
    TextLine line;
    line.start = start;
    std::size_t end = text.find('\n', start);
    line.next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
        end = text.size();
    if (end > start && text[end - 1] == '\r')
        --end;
    line.text = text.substr(start, end - start);
    return line;
}

std::size_t FindSectionLine(std::string_view text, std::string_view name, std::size_t from) {
    // `from` should be the start of a line, because the first piece examined runs from there and
    // would otherwise be the tail of a line.
    for (std::size_t at = from; at < text.size();) {
        const TextLine line = LineAt(text, at);
        if (IsSectionLine(line.text, name))
            return at;
        at = line.next;
    }
    return std::string_view::npos;
}

std::string TidyKeyedRecord(std::string_view record) {
    const auto trimmed = [](std::string_view text) {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return text;
    };
    std::string tidy;
    // Each pass handles one pair up to its ";" and the last pass handles what follows the final
    // ";", even if that is empty. " name = Glass ; n=1.5" becomes "NAME=Glass;N=1.5", and "A=1;"
    // comes back unchanged.
    for (std::size_t begin = 0;;) {
        const std::size_t close = record.find(';', begin);
        // With no ";" left the length stays npos, which makes substr take the rest of the record.
        const std::size_t length = close == std::string_view::npos ? close : close - begin;
        const std::string_view pair = trimmed(record.substr(begin, length));
        // Only the first "=" divides the pair, so a value may hold further ones. A piece without
        // "=" is copied with its case untouched.
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            tidy += pair;
        } else {
            for (char c : trimmed(pair.substr(0, equals)))
                tidy += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            tidy += '=';
            tidy += trimmed(pair.substr(equals + 1));
        }
        if (close == std::string_view::npos)
            return tidy;
        tidy += ';';
        begin = close + 1;
    }
}

bool SearchSectionLine(std::string_view name, int nLinesBefore, const std::function<bool(std::string &)> &next,
                       const std::function<void()> &restart) {
    std::string line;
    while (next(line))
        if (IsSectionLine(line, name))
            return true;
    restart();
    for (int k = 1; k <= nLinesBefore && next(line); ++k)
        if (IsSectionLine(line, name))
            return true;
    return false;
}

std::string_view SectionStretch(std::string_view text, std::string_view section) {
    const std::size_t begin = FindSectionLine(text, section);
    if (begin == std::string_view::npos)
        return {};
    const auto &names = ProjectSectionNames();
    for (std::size_t at = LineAt(text, begin).next; at < text.size();) {
        const TextLine line = LineAt(text, at);
        const std::string_view name = SectionLineName(line.text);
        // Only project section names end the stretch: solver sections and "%END" lines stay inside
        // it, which is what keeps a drawing together with its solver sections. A second line with
        // the same name does not end it either.
        if (name != section && std::find(names.begin(), names.end(), name) != names.end())
            return text.substr(begin, at - begin);
        at = line.next;
    }
    return text.substr(begin);
}

SectionBody FindSectionBody(std::string_view text, std::string_view section) {
    SectionBody result;
    const std::size_t begin = FindSectionLine(text, section);
    if (begin == std::string_view::npos)
        return result;
    result.found = true;
    result.line = LineNumberAt(text, begin);
    // The body starts after the name line, so its first line has the number result.line + 1.
    const std::size_t bodyStart = LineAt(text, begin).next;
    for (std::size_t at = bodyStart; at < text.size();) {
        const TextLine line = LineAt(text, at);
        const std::string_view name = SectionLineName(line.text);
        // "%END" is in neither name list, hence its own test. Stopping at a project or solver
        // section as well keeps a section without its end line from swallowing the next one;
        // `ended` tells the two cases apart.
        if (name == SectionEndLine || IsAnySection(name)) {
            result.ended = name == SectionEndLine;
            result.body = text.substr(bodyStart, at - bodyStart);
            return result;
        }
        at = line.next;
    }
    // Reached when the text runs out first. Even an empty body still points into text here, so a
    // reader can compute its offset.
    result.body = text.substr(std::min(bodyStart, text.size()));
    return result;
}

std::string RepeatedSection(std::string_view text) {
    std::vector<std::pair<std::string, int>> seen;  // within the current drawing for the solver's
    std::vector<std::pair<std::string, int>> seenSolver;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const TextLine line = LineAt(text, at);
        at = line.next;
        ++number;
        const std::string name(SectionLineName(line.text));
        const auto &solver = SolverSectionNames();
        const bool isSolver = std::find(solver.begin(), solver.end(), name) != solver.end();
        if (!isSolver && !IsAnySection(name))
            continue;
        // Project sections are remembered for the whole text, solver sections only until the next
        // project section. With "%Geometry", "%GRIDS", "%ActiveGeometry", "%GRIDS" the second
        // "%GRIDS" is no repeat, because "%ActiveGeometry" has emptied seenSolver.
        auto &list = isSolver ? seenSolver : seen;
        for (const auto &[earlier, earlierLine] : list)
            if (earlier == name)
                return "Section " + name + " appears twice (lines " + std::to_string(earlierLine) + " and " +
                       std::to_string(number) + ").";
        list.emplace_back(name, number);
        if (!isSolver)
            seenSolver.clear();
    }
    return "";
}

bool ReadMaterialRecords(std::string_view text, const SectionBody &body, int *version,
                         std::vector<std::string> *records, std::string *error) {
    records->clear();
    // The body must be a view into this same text, as FindSectionBody returns it for a section
    // that was found; the pointer difference has no meaning otherwise. Working with offsets in
    // text lets the messages give line numbers of the whole file.
    const std::size_t bodyStart = static_cast<std::size_t>(body.body.data() - text.data());
    const std::size_t bodyEnd = bodyStart + body.body.size();
    // An unended body that stops short of the end of text was stopped by another section line, and
    // bodyEnd is where that line starts.
    if (!body.ended) {
        *error = bodyEnd < text.size()
                     ? "line " + std::to_string(LineNumberAt(text, bodyEnd)) +
                           ": the section has no \"%END\" line before this one."
                     : "the file ends before the section's \"%END\" line.";
        return false;
    }
    // Zero means that the version and count line has not been met yet, which works because line
    // numbers start at 1.
    int countLine = 0;
    std::int32_t count = 0;
    for (std::size_t at = bodyStart; at < bodyEnd;) {
        const TextLine line = LineAt(text, at);
        at = line.next;
        const std::string_view trimmed = SectionLineName(line.text);
        // A blank line is nothing, as among the records of the other sections.
        if (trimmed.empty())
            continue;
        const std::string where = "line " + std::to_string(LineNumberAt(text, line.start)) + ": ";
        if (countLine == 0) {
            countLine = LineNumberAt(text, line.start);
            std::istringstream head{std::string(trimmed)};
            std::string versionText, countText, rest;
            head >> versionText >> countText;
            // The line must hold exactly two fields: the last test tries to read a third and
            // refuses the line if there is one. "1 3" announces three records, while "1 3 x" is
            // refused. *version may already be set when a later check fails, so it counts only
            // when the function returns true.
            if (!ParseInt32(versionText, *version) || !ParseInt32(countText, count) || count < 0 || (head >> rest)) {
                *error = where + "invalid version and count line \"" + std::string(trimmed) + "\".";
                return false;
            }
            continue;
        }
        if (const std::string cause = RepeatedKeyCause(line.text); !cause.empty()) {
            *error = where + cause;
            records->clear();
            return false;
        }
        // Untrimmed: a value may end in a carriage return of its own.
        std::string record = TidyKeyedRecord(FoldedRecord(line.text));
        // rfind with position 0 tests the beginning alone. It comes after tidying, so " name =
        // Glass" passes, and it must come before MaterialRecordName, which skips those five
        // characters blindly.
        if (record.rfind("NAME=", 0) != 0) {
            *error = where + "material " + std::to_string(records->size() + 1) + " does not begin with NAME=.";
            records->clear();
            return false;
        }
        // Blocks name their material, so two of one name leave a block's material undecided.
        const std::string_view name = MaterialRecordName(record);
        for (const std::string &earlier : *records)
            if (MaterialRecordName(earlier) == name) {
                *error = where + "a second material named " + std::string(name) + ".";
                records->clear();
                return false;
            }
        records->push_back(std::move(record));
    }
    if (countLine == 0) {
        *error = "line " + std::to_string(body.line) + ": the version and count line is missing.";
        return false;
    }
    // Checked only after all records are read, and reported at the count line: with "1 3" and two
    // records the text says that the count is 3, but 2 materials follow.
    if (static_cast<std::int32_t>(records->size()) != count) {
        *error = "line " + std::to_string(countLine) + ": the count is " + std::to_string(count) + ", but " +
                 std::to_string(records->size()) + " materials follow.";
        records->clear();
        return false;
    }
    return true;
}

std::string SectionNameInOtherCase(std::string_view text, std::string_view section) {
    return SectionNameInOtherCase(text, section, text);
}

std::string SectionNameInOtherCase(std::string_view text, std::string_view section, std::string_view within) {
    const auto lower = [](std::string_view word) {
        std::string out(word);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (char &c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = lower(section);
    for (std::size_t at = 0; at < within.size();) {
        const TextLine line = LineAt(within, at);
        const std::string_view name = SectionLineName(line.text);
        // An exact match is passed over, since it is not in another case. Comparing sizes first
        // spares the lowered copy for lines that can not match.
        if (name != section && name.size() == section.size() && lower(name) == wanted) {
            // `within` must be a part of text: its distance from the start of text turns the local
            // position into a file position. A stretch that starts at byte 100 with a match at 20
            // gives offset 120.
            const std::size_t offset = static_cast<std::size_t>(within.data() - text.data()) + at;
            return "line " + std::to_string(LineNumberAt(text, offset)) + " holds \"" + std::string(name) +
                   "\", which is not \"" + std::string(section) + "\": section names are matched exactly.";
        }
        at = line.next;
    }
    return "";
}

std::string OtherCaseNote(std::string_view text, std::string_view section, std::string_view within) {
    if (FindSectionLine(within, section) != std::string_view::npos)
        return "";
    const std::string cause = SectionNameInOtherCase(text, section, within);
    return cause.empty() ? cause : " Section " + std::string(section) + ": " + cause;
}

std::string TrailerMissingText(std::string_view trailer) {
    return "its " + std::string(trailer) + " section is not in the file.";
}

namespace {

// A section read with another is named with its owner, whether it is missing
// or held under a name in another case, so both notes point at one place.
std::string OwnedSectionNote(std::string_view text, std::string_view section, std::string_view owner,
                             std::string_view within) {
    if (const std::string cause = SectionNameInOtherCase(text, section, within); !cause.empty())
        return " Section " + std::string(owner) + ": " + cause;
    return " Section " + std::string(owner) + ": " + TrailerMissingText(section);
}

}  // namespace

std::string AbsentSectionNote(std::string_view text, std::string_view section) {
    if (FindSectionLine(text, section) != std::string_view::npos)
        return "";
    // Read only with the part's own section: said with it while the file holds it.
    const std::string_view owner = section == "%Conversion" ? "%Glowmix" : section == "%LedLinking" ? "%Electric" : "";
    // The owner is named only while the file holds it. If "%Electric" is absent too, a missing
    // "%LedLinking" is reported under its own name.
    if (owner.empty() || FindSectionLine(text, owner) == std::string_view::npos) {
        if (std::string note = OtherCaseNote(text, section, text); !note.empty())
            return note;
        return " Section " + std::string(section) + " is not in the file.";
    }
    return OwnedSectionNote(text, section, owner, text);
}

std::string AbsentSectionNote(std::string_view text, std::string_view section, std::string_view drawing) {
    const std::string_view stretch = SectionStretch(text, drawing);
    // An empty stretch means that the drawing itself is absent, so the note is about the drawing
    // and not about the solver section.
    if (stretch.empty())
        return AbsentSectionNote(text, drawing);
    if (FindSectionLine(stretch, section) != std::string_view::npos)
        return "";
    // The search for another case stays within this drawing's stretch, so a misspelt name under
    // another drawing is not blamed, but the line number is still counted in the whole text.
    return OwnedSectionNote(text, section, drawing, stretch);
}

int LineNumberAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

namespace {

bool IsItemLine(std::string_view name) {
    constexpr std::string_view head = "#PARAMETER";
    // At least one digit must follow: "#PARAMETER12" starts an item, "#PARAMETER" alone does not.
    if (name.substr(0, head.size()) != head || name.size() == head.size())
        return false;
    return std::all_of(name.begin() + head.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number from 1 to the int range.
bool ParseId(std::string_view text, int *id) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below can not
    // overflow. Leading zeros count towards the nine; "007" and "7" are the same ID.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *id = 0;
    for (char c : text)
        *id = *id * 10 + (c - '0');
    return *id >= 1;
}

}  // namespace

bool ReadParameterItems(std::string_view section, std::string_view body, int nameLine, bool ended,
                        std::vector<ParameterItem> *items, std::string *error) {
    items->clear();
    // Returns false so that a caller can refuse in one return statement, and empties the items so
    // that a refused section leaves none behind.
    const auto refuse = [&](int line, const std::string &cause) {
        *error = "Section " + std::string(section) + ", line " + std::to_string(line) + ": " + cause;
        items->clear();
        return false;
    };
    const auto itemName = [](const ParameterItem &item, std::string_view head) {
        return "the item \"" + std::string(head) + "\" of line " + std::to_string(item.line);
    };
    ParameterItem item;
    std::string head;
    // An item passes from Between to Text at its "#PARAMETER" line, to Ids after its one text
    // line, and back to Between at "#END". `item` and `head` describe the open item and matter
    // only outside Between.
    enum { Between, Text, Ids } state = Between;
    int lineNumber = nameLine;
    for (std::size_t at = 0; at < body.size();) {
        const TextLine line = LineAt(body, at);
        at = line.next;
        // Counted before the blank check, so blank lines keep the numbers true. With nameLine 40
        // the first line of the body is 41.
        ++lineNumber;
        const std::string_view name = SectionLineName(line.text);
        if (name.empty())
            continue;
        // Tested ahead of the state, so such a line is never taken as parameter text or as an ID;
        // inside an open item it means that the "#END" is missing.
        if (IsItemLine(name)) {
            if (state != Between)
                return refuse(lineNumber, itemName(item, head) + " has no #END line before this one.");
            item = ParameterItem();
            item.line = lineNumber;
            head = name;
            state = Text;
            continue;
        }
        switch (state) {
        case Between:
            return refuse(lineNumber, "\"" + std::string(name) + "\" stands outside the items (#PARAMETER ... #END).");
        case Text:
            if (name == "#END")
                return refuse(lineNumber, itemName(item, head) + " has no parameter text.");
            if (const std::string cause = RepeatedKeyCause(line.text); !cause.empty())
                return refuse(lineNumber, "in " + itemName(item, head) + ", " + cause);
            // Stored as it stands in the file, with the blanks around it; only the line end is
            // gone.
            item.text = std::string(line.text);
            state = Ids;
            break;
        case Ids: {
            if (name == "#END") {
                // Moving leaves `item` unspecified, which is why the next "#PARAMETER" line
                // assigns a fresh one. An item without IDs is accepted.
                items->push_back(std::move(item));
                state = Between;
                break;
            }
            int id = 0;
            if (!ParseId(name, &id))
                return refuse(lineNumber, "\"" + std::string(name) + "\" in " + itemName(item, head) +
                                              " is no ID.");
            // An ID may occur once in the whole section, not just once in its item. The open item
            // is not in *items yet, so its own IDs need the second loop.
            for (const ParameterItem &other : *items)
                for (const ParameterItem::Id &listed : other.ids)
                    if (listed.id == id)
                        return refuse(lineNumber, "ID " + std::to_string(id) + " is listed again (line " +
                                                      std::to_string(listed.line) + ").");
            for (const ParameterItem::Id &listed : item.ids)
                if (listed.id == id)
                    return refuse(lineNumber, "ID " + std::to_string(id) + " is listed again (line " +
                                                  std::to_string(listed.line) + ").");
            item.ids.push_back({id, lineNumber});
            break;
        }
        }
    }
    // An open item is reported before a missing "%END", at the line where it began, since that is
    // the place to mend.
    if (state != Between)
        return refuse(item.line, itemName(item, head) + " has no #END line" +
                                     (ended ? " before %END." : "; the section has no %END either."));
    if (!ended)
        return refuse(lineNumber, "the section has no %END line.");
    return true;
}

}  // namespace platform
