/*
 * Turns the text of a drawing section into two tables, one for blocks and one for edges, which tie
 * IDs to keys and keys to parameter texts, and sets them against the items of a parameter section.
 * Reading comes first and stops at the first fault it meets, giving its line. The comparison then
 * looks each ID up through the filled tables and adds warnings, and the section's items can be
 * made anew from the same tables. Parameter texts are compared in one normal form throughout, so
 * order and repeated pairs make no difference.
 */
#include "platform/DrawingParameters.h"

#include "platform/KeyedRecord.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

namespace {

// The carriage return counts as blank so that a line ending in CR LF does not leave one on its
// last token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only; the bytes of other UTF-8 letters pass through unchanged.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The tokens are views into text, which must outlive them. Runs of blanks count as one separator,
// so no token is empty and front() or back() on one is allowed.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > at)
            tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// The number after head in a record key ("contour#12" after "contour#"); 0 when
// the key is not head and digits.
int NumberAfter(std::string_view key, std::string_view head) {
    // At most six characters may follow the head, so "contour#1234567" gives 0 and is passed over
    // like an unknown record.
    if (key.substr(0, head.size()) != head || key.size() == head.size() || key.size() > head.size() + 6)
        return 0;
    std::int32_t n = 0;
    // The sign test keeps "contour#+3" from being read as contour 3.
    return ParseInt32(key.substr(head.size()), n) && n >= 1 && key[head.size()] != '+' && key[head.size()] != '-'
               ? n
               : 0;
}

// On failure *key keeps its earlier value, so callers must test the result before using it.
bool ParseKey(std::string_view token, int *key) {
    std::int32_t value = 0;
    if (!ParseInt32(token, value) || value < 0 || value > 65535)
        return false;
    *key = value;
    return true;
}

// Why a key token is refused: keys are stored in 16 bits, and a table's key
// names a text, so it is never 0.
std::string KeyCause(std::string_view token, bool zeroAllowed) {
    return "the key \"" + std::string(token) + "\" is not a whole number from " + (zeroAllowed ? "0" : "1") +
           " to 65535.";
}

// A value as the run reads it: a number (with "." or one "," as its decimal
// point) compares as a number, anything else as text.
std::string MeantValue(std::string_view value) {
    // One comma and no point makes a decimal: "1,5" meets "1.5". "1,2,3" has two commas and is
    // left as it stands.
    std::string ascii(value);
    if (ascii.find('.') == std::string::npos) {
        const std::size_t comma = ascii.find(',');
        if (comma != std::string::npos && ascii.find(',', comma + 1) == std::string::npos)
            ascii[comma] = '.';
    }
    double number = 0;
    if (!ParseDouble(ascii, number) || !std::isfinite(number))
        return std::string(value);
    // The leading \x01 keeps a number apart from a text that happens to look like its shortest
    // form. Zero is rewritten because -0 would otherwise format differently from 0.
    return "\x01" + FormatShortest(number == 0 ? 0.0 : number);
}

// One record line of the drawing: its key in small letters, what follows the
// "=", and its line in the file.
struct Record {
    std::string_view name;
    std::string key;
    std::string_view value;
    int line = 0;
};

// The text between the first two apostrophes at or after from; npos in *next
// when there are not two.
std::string_view Quoted(std::string_view value, std::size_t from, std::size_t *next) {
    // An empty pair of apostrophes gives an empty view too, so only *next tells a missing quote
    // from an empty text. *next counts from the start of value, not from from.
    const std::size_t open = value.find('\'', from);
    const std::size_t close = open == std::string_view::npos ? open : value.find('\'', open + 1);
    *next = close == std::string_view::npos ? close : close + 1;
    return close == std::string_view::npos ? std::string_view() : value.substr(open + 1, close - open - 1);
}

// A parameter text as its record writes it, shortened where it is too long
// to read in a sentence.
std::string ShownText(std::string_view text) {
    constexpr std::size_t Longest = 60;
    if (text.size() <= Longest)
        return "'" + std::string(text) + "'";
    // Leaves 57 bytes for the text and three for the dots. When the byte at the cut continues a
    // letter, the cut moves back to that letter's first byte and drops the letter whole.
    std::size_t cut = Longest - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)  // not within a UTF-8 letter
        --cut;
    return "'" + std::string(text.substr(0, cut)) + "...'";
}

std::string IdList(const std::vector<int> &ids) {
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
    return list;
}

}  // namespace

// Builds the normal form: each item becomes "key=value" with the key in small letters and the
// value as MeantValue gives it, then the pairs are sorted and joined. The pairs B=2 and b=2,0 both
// become "b=" with the number 2, so they collapse into one.
std::string MeantParameters(std::string_view text) {
    std::vector<std::string> pairs;
    // A keyed value that is not a number keeps its case, while an item without a key is lowered
    // whole.
    for (const KeyedItem<char> &item : KeyedItems(text))
        pairs.push_back(item.keyed ? Lower(item.key) + "=" + MeantValue(item.value) : Lower(item.value));
    // A pair given again is the same pair.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::string meant;
    for (const std::string &pair : pairs)
        meant += pair + ';';
    return meant;
}

bool SameParameters(std::string_view a, std::string_view b) { return MeantParameters(a) == MeantParameters(b); }

// True for a block or edge without parameters as well: it asks whether the drawing has the ID, not
// whether it gives it a text.
bool DrawingParameterTable::Holds(int id) const {
    return std::any_of(holders.begin(), holders.end(), [id](const Holder &h) { return h.id == id; });
}

// Goes from ID to holder to key to entry. Null covers an unknown ID, key 0 and a key with no entry
// alike, so a caller that must tell these apart asks Holds first. The pointer leads into entries
// and lasts only while that vector is unchanged.
const std::string *DrawingParameterTable::TextOf(int id) const {
    for (const Holder &holder : holders) {
        if (holder.id != id)
            continue;
        if (holder.key == 0)
            return nullptr;
        for (const Entry &entry : entries)
            if (entry.key == holder.key)
                return &entry.text;
        return nullptr;
    }
    return nullptr;
}

// Works in passes: split the body into records, check the version and the layout that goes with
// it, walk the records in file order to fill the tables, then check that every key used has a
// text. A body that is no drawing returns true with *found false and both tables empty.
bool ReadDrawingParameters(std::string_view section, std::string_view body, int nameLine, bool *found,
                           DrawingParameterTable *blocks, DrawingParameterTable *bounds, std::string *error) {
    *found = false;
    *blocks = DrawingParameterTable();
    *bounds = DrawingParameterTable();
    // The records hold views into body. Lines without "=" are dropped but still counted, which
    // keeps the line numbers true to the file; the first line of body is nameLine + 1. The split
    // is at the first "=", so a value may hold more of them.
    std::vector<Record> records;
    int lineNumber = nameLine;
    for (std::size_t at = 0; at < body.size();) {
        const TextLine line = LineAt(body, at);
        at = line.next;
        ++lineNumber;
        const std::size_t equals = line.text.find('=');
        if (equals != std::string_view::npos)
            records.push_back({Trimmed(line.text.substr(0, equals)), Lower(Trimmed(line.text.substr(0, equals))),
                               line.text.substr(equals + 1), lineNumber});
    }
    // Each refusal below leaves through here, so a caller never sees half-filled tables. *found
    // stays true after a refusal that follows the marker record, which tells a bad drawing from
    // none.
    const auto refuse = [&](int line, const std::string &cause) {
        *error = "Section " + std::string(section) + ", line " + std::to_string(line) + ": " + cause;
        *blocks = DrawingParameterTable();
        *bounds = DrawingParameterTable();
        return false;
    };
    const auto record = [&](std::string_view key) {
        return std::find_if(records.begin(), records.end(), [key](const Record &r) { return r.key == key; });
    };
    // This record marks the body as a drawing; without it there is nothing to read and nothing to
    // refuse.
    if (record("number of contours") == records.end())
        return true;
    *found = true;
    const auto version = record("version");
    std::int32_t nVersion = 0;
    if (version == records.end())
        return refuse(nameLine, "the drawing has no Version record.");
    if (const std::vector<std::string_view> tokens = Tokens(version->value);
        tokens.size() != 1 || !ParseInt32(tokens[0], nVersion) || nVersion < 0 || nVersion > 65535)
        return refuse(version->line, "the Version record cannot be read.");
    // The geometry editor's reader takes every version up to its own, each in
    // its own layout; the records read here are checked against that layout,
    // so both programs take the same files.
    if (nVersion > LatestDrawingVersion)
        return refuse(version->line, "Invalid program version: the drawing is of version " +
                                         std::to_string(nVersion) + ", and this program reads versions up to " +
                                         std::to_string(LatestDrawingVersion) + ".");
    const std::string layout = "a drawing of version " + std::to_string(nVersion) + " (line " +
                               std::to_string(version->line) + ")";
    // Presence and version must agree both ways: the record in version 13 is refused, and so is
    // its absence in version 14.
    if (const auto geomZero = record("geomzero"); (geomZero != records.end()) != (nVersion >= 14))
        return geomZero != records.end()
                   ? refuse(geomZero->line, "the record \"GeomZero\" is not part of " + layout + ".")
                   : refuse(version->line, "a drawing of version " + std::to_string(nVersion) +
                                               " has a GeomZero record, and this one has none.");
    // A grid's boundary records came with version 3: an older drawing has
    // none, a newer one has them after each grid (its "UG1" record on).
    const Record *gridWithoutBounds = nullptr;
    // The pointer holds the latest grid still waiting for its boundary records. A second "UG1"
    // while one waits ends the loop, so the refusal names the earlier grid; a grid still waiting
    // at the end of the records is caught in the same way.
    for (const Record &r : records) {
        if (r.key == "ug1" && gridWithoutBounds != nullptr)
            break;
        if (r.key == "ug1") {
            gridWithoutBounds = nVersion >= 3 ? &r : nullptr;
        } else if (r.key == "unstrgridbounds" || r.key == "unstrgridboundsend") {
            if (nVersion <= 2)
                return refuse(r.line, "the record \"" + std::string(r.name) + "\" is not part of " + layout + ".");
            gridWithoutBounds = nullptr;
        }
    }
    if (gridWithoutBounds != nullptr)
        return refuse(gridWithoutBounds->line, "a drawing of version " + std::to_string(nVersion) +
                                                   " has an UNSTRGRIDBOUNDS record after each grid, and this "
                                                   "grid has none.");
    // Drawings older than version 11 keep no keys: the sections are the only copy.
    const bool keyed = nVersion >= 11;
    blocks->drawing = bounds->drawing = std::string(section);
    blocks->keyed = bounds->keyed = keyed;

    // Edges are gathered by kind because the file may mix them, while the finished table lists
    // lines, then arcs, then splines. Contours that are no blocks stay out of the table but are
    // kept for the key check.
    std::vector<DrawingParameterTable::Holder> lines, arcs, splines, notBlocks;
    DrawingParameterTable *table = nullptr;
    // Records of the open table read; an entry given again is one of them,
    // though the table holds it once.
    int nTable = 0, tableLine = 0, nRead = 0;
    bool tablesSeen = false;
    const auto tableClosed = [&]() { return table == nullptr || nRead == nTable; };
    const auto tableShort = [&]() {
        return "the table counts " + std::to_string(nTable) + " parameters, but holds " + std::to_string(nRead) + ".";
    };
    for (const Record &r : records) {
        const std::string_view key = r.key;
        const std::string cannot = "the record \"" + std::string(r.name) + "\" cannot be read.";
        const std::string misplaced =
            "the record \"" + std::string(r.name) + "\" is not laid out as in " + layout + ".";
        if (key == "nblocksparam" || key == "nboundsparam") {
            // A new table may open only once the one before it is full; otherwise its missing
            // entries would go unnoticed when the counters are set anew.
            if (!tableClosed())
                return refuse(tableLine, tableShort());
            const std::vector<std::string_view> tokens = Tokens(r.value);
            if (tokens.size() != 1 || !ParseKey(tokens[0], &nTable))
                return refuse(r.line, cannot);
            // The "Param" records that follow go into this table until another count record
            // switches it.
            table = key == "nblocksparam" ? blocks : bounds;
            tableLine = r.line;
            nRead = 0;
            tablesSeen = true;
        } else if (const int i = NumberAfter(key, "param"); i > 0 && table != nullptr) {
            // Entries must run 1, 2, 3 without a gap and stay within the count. In a table of 2,
            // "Param3" is refused after "Param1" for the gap and after "Param2" for the count.
            if (i != nRead + 1 || i > nTable)
                return refuse(r.line, "\"Param" + std::to_string(i) + "\" does not follow the table of line " +
                                          std::to_string(tableLine) + ", which counts " + std::to_string(nTable) +
                                          ".");
            std::size_t next = 0;
            const std::vector<std::string_view> tokens = Tokens(r.value);
            DrawingParameterTable::Entry entry;
            entry.text = std::string(Quoted(r.value, 0, &next));
            if (tokens.empty() || next == std::string_view::npos)
                return refuse(r.line, cannot);
            // Key 0 is no key: its text would go to everything without one.
            if (!ParseKey(tokens[0], &entry.key) || entry.key == 0)
                return refuse(r.line, KeyCause(tokens[0], false));
            // A text that gives one key twice has no single meaning, so it is refused before it
            // can be compared with another.
            if (const std::string cause = RepeatedKeyCause(entry.text); !cause.empty())
                return refuse(r.line, "in the parameters of key " + std::to_string(entry.key) + ", " + cause);
            // Counted before the search for an earlier entry: a table of 3 with keys 7, 7 and 9 is
            // full after three records though it holds two entries.
            ++nRead;
            entry.line = r.line;
            // One key names one text: the same one again is taken once.
            const auto earlier =
                std::find_if(table->entries.begin(), table->entries.end(),
                             [&entry](const DrawingParameterTable::Entry &other) { return other.key == entry.key; });
            if (earlier == table->entries.end())
                table->entries.push_back(std::move(entry));
            else if (!SameParameters(earlier->text, entry.text))
                return refuse(r.line, KeyGivenTwice(std::string(tokens[0]), ShownText(earlier->text),
                                                    ShownText(entry.text), "line " + std::to_string(earlier->line)));
        } else if (const int b = NumberAfter(key, "contour#"); b > 0) {
            // Reading goes on only after the closing apostrophe, so digits or letters inside the
            // description cannot pass for the key or the mark.
            std::size_t next = 0;
            const std::string_view description = Quoted(r.value, 0, &next);
            if (next == std::string_view::npos)
                return refuse(r.line, cannot);
            if (const std::string cause = RepeatedKeyCause(description); !cause.empty())
                return refuse(r.line, "in the tags of contour " + std::to_string(b) + ", " + cause);
            // After the description: the key (version 11 on) or a dropped text
            // (version 10), then the order number and the no-block mark.
            std::string_view rest = r.value.substr(next);
            int blockKey = 0;
            if (nVersion == 10) {
                if (Trimmed(rest).substr(0, 1) != "'")
                    return refuse(r.line, misplaced);
                Quoted(rest, 0, &next);
                if (next == std::string_view::npos)
                    return refuse(r.line, misplaced);
                rest = rest.substr(next);
            }
            const std::vector<std::string_view> tokens = Tokens(rest);
            // Index of the no-block mark: with a key the tokens run key, order number, mark, so it
            // is 2; without one they start at the order number, so it is 1.
            const std::size_t mark = keyed ? 2 : 1;
            // The key is judged before the layout, so a key such as 70000 gets the words about its
            // range and not those about a misplaced record.
            if (keyed && !tokens.empty() && !ParseKey(tokens[0], &blockKey))
                return refuse(r.line, KeyCause(tokens[0], true));
            if (tokens.size() <= mark || (tokens[mark] != "Y" && tokens[mark] != "N"))
                return refuse(r.line, misplaced);
            // The name, three marks and the coefficient; then a dropped mark
            // (version 8 and older) and the checksum.
            std::size_t afterName = 0, afterCoefficient = 0;
            Quoted(rest, 0, &afterName);
            if (afterName != std::string_view::npos)
                Quoted(rest, afterName, &afterCoefficient);
            if (afterName == std::string_view::npos || afterCoefficient == std::string_view::npos)
                return refuse(r.line, misplaced);
            const std::vector<std::string_view> tail = Tokens(rest.substr(afterCoefficient));
            // Up to version 8 a Y or N stands before the checksum, which is then token 1 of the
            // tail; from version 9 on it is token 0.
            const std::size_t checksum = nVersion <= 8 ? 1 : 0;
            std::int64_t sum = 0;
            if (tail.size() <= checksum || (checksum == 1 && tail[0] != "Y" && tail[0] != "N") ||
                !ParseInt64(tail[checksum], sum) || sum < 0)
                return refuse(r.line, misplaced);
            // A contour marked as no block is in no item, but its key is checked alike.
            (tokens[mark] == "Y" ? notBlocks : blocks->holders)
                .push_back({b, blockKey, r.line, std::string(description)});
        } else if (NumberAfter(key, "line#") > 0 || NumberAfter(key, "arc#") > 0 || NumberAfter(key, "splain#") > 0) {
            // An edge's ID is the first token of its value, whereas a contour's ID is the number
            // in its record key.
            const std::vector<std::string_view> tokens = Tokens(r.value);
            DrawingParameterTable::Holder edge;
            std::int32_t id = 0;
            if (tokens.size() < 2 || !ParseInt32(tokens[0], id))
                return refuse(r.line, cannot);
            // Last comes the key (version 11 on), a dropped text (version 10)
            // or the coincidence mark.
            const std::string_view last = tokens.back();
            // A last token of Y or N in a keyed drawing means that the record has the older layout
            // without a key, so it is refused as misplaced and not as a bad key.
            if (keyed ? !ParseKey(last, &edge.key)
                      : nVersion == 10 ? last.back() != '\'' : last != "Y" && last != "N")
                return refuse(r.line, keyed && last != "Y" && last != "N" ? KeyCause(last, true) : misplaced);
            edge.id = id;
            edge.line = r.line;
            (key[0] == 'l' ? lines : key[0] == 'a' ? arcs : splines).push_back(edge);
        }
    }
    // The last table has no count record after it to trigger the check inside the loop, so it is
    // checked here.
    if (!tableClosed())
        return refuse(tableLine, tableShort());
    if (keyed && !tablesSeen)
        return refuse(nameLine, "the drawing has no NBlocksParam record.");
    for (const auto *kind : {&lines, &arcs, &splines})
        bounds->holders.insert(bounds->holders.end(), kind->begin(), kind->end());
    // A key without its text would drop the block's (edge's) parameters.
    const DrawingParameterTable::Holder *dangling = nullptr;
    // Done after the walk, so a table may stand before or after the records that use its keys. Of
    // several dangling keys, the one on the earliest line is reported, whichever list it is in.
    for (const auto &[copy, holders] : {std::pair{blocks, &blocks->holders}, std::pair{blocks, &notBlocks},
                                        std::pair{bounds, &bounds->holders}})
        for (const DrawingParameterTable::Holder &holder : *holders)
            if (holder.key != 0 && (dangling == nullptr || holder.line < dangling->line) &&
                std::none_of(copy->entries.begin(), copy->entries.end(),
                             [&holder](const DrawingParameterTable::Entry &e) { return e.key == holder.key; }))
                dangling = &holder;
    // The message is complete before refuse empties the tables, so dangling, which may point into
    // one of them, is still valid while it is read.
    if (dangling != nullptr)
        return refuse(dangling->line, "key " + std::to_string(dangling->key) + " names no parameter.");
    return true;
}

// Looks both ways: first from each item to the drawing, then from the drawing to IDs that no item
// lists. The warnings are added to what the vector already holds, and the result is true when this
// call added none.
bool CompareWithDrawing(std::string_view section, const std::vector<ParameterItem> &items, int nameLine,
                        const DrawingParameterTable &drawing, std::vector<std::string> *warnings) {
    // Any other section name is worded as one of edges.
    const bool blocks = section == "%BLOCKSPARAMETERS";
    const std::string header(section);
    const std::string what = blocks ? "block" : "edge";
    const std::string taken =
        "; " + drawing.drawing + " is taken over " + header +
        ", and the next save writes the drawing's parameters here.";
    const std::size_t before = warnings->size();
    std::set<int> listed;
    for (const ParameterItem &item : items) {
        std::vector<int> differ;
        const std::string *theirs = nullptr;
        for (const ParameterItem::Id &id : item.ids) {
            listed.insert(id.id);
            if (!drawing.Holds(id.id)) {
                warnings->push_back("Section " + header + ", line " + std::to_string(id.line) + ": ID " +
                                    std::to_string(id.id) +
                                    (blocks ? " names no block" : " names no line, arc or spline") +
                                    "; the next save writes the section from the drawing.");
                continue;
            }
            const std::string *text = drawing.TextOf(id.id);
            // An ID that the drawing holds without a text counts as differing, since the item
            // gives it parameters and the drawing does not.
            if (text && MeantParameters(*text) == MeantParameters(item.text))
                continue;
            // One warning covers all differing IDs of an item but quotes the drawing's text for
            // the first of them only; a null there is worded as "no parameters".
            if (differ.empty())
                theirs = text;
            differ.push_back(id.id);
        }
        if (!differ.empty())
            warnings->push_back("Section " + header + ", line " + std::to_string(item.line) + ": the item gives " +
                                what + (differ.size() > 1 ? "s " : " ") + IdList(differ) + " \"" + item.text +
                                "\", the drawing (" + drawing.drawing + ") " +
                                (theirs ? "\"" + *theirs + "\"" : std::string("no parameters")) + taken);
    }
    // Blocks or edges without parameters in the drawing need no item, so they are left out here.
    std::vector<int> unlisted;
    for (const DrawingParameterTable::Holder &holder : drawing.holders)
        if (!listed.count(holder.id) && drawing.TextOf(holder.id))
            unlisted.push_back(holder.id);
    if (!unlisted.empty())
        warnings->push_back("Section " + header + ", line " + std::to_string(nameLine) + ": no item gives " + what +
                            (unlisted.size() > 1 ? "s " : " ") + IdList(unlisted) +
                            " the parameters the drawing (" + drawing.drawing + ") gives" + taken);
    return warnings->size() == before;
}

// Returns the first such ID in item order, or "" when the drawing holds them all. The words name a
// drawing without keys, so the call suits only a table whose keyed is false.
std::string IdNamingNothing(std::string_view section, const std::vector<ParameterItem> &items,
                            const DrawingParameterTable &drawing) {
    const bool blocks = section == "%BLOCKSPARAMETERS";
    for (const ParameterItem &item : items)
        for (const ParameterItem::Id &id : item.ids)
            if (!drawing.Holds(id.id))
                return "Section " + std::string(section) + ", line " + std::to_string(id.line) + ": ID " +
                       std::to_string(id.id) + (blocks ? " names no block" : " names no line, arc or spline") +
                       " of the drawing (" + drawing.drawing +
                       "), which is older than version 11 and keeps no parameters of its own.";
    return std::string();
}

// Makes one item for each text of the drawing, in table order, listing the IDs that hold its key.
// The old items lend nothing but line numbers, so that later messages still point at a place in
// the section.
std::vector<ParameterItem> DrawingItems(const DrawingParameterTable &drawing, const std::vector<ParameterItem> &items,
                                        int nameLine) {
    std::vector<ParameterItem> made;
    for (const DrawingParameterTable::Entry &entry : drawing.entries) {
        ParameterItem item;
        item.text = entry.text;
        const std::string meant = MeantParameters(entry.text);
        // Both are line numbers, with 0 for not found: alike is the first old item of the same
        // meaning, listing the first old item that names one of this text's IDs.
        int alike = 0, listing = 0;
        for (const DrawingParameterTable::Holder &holder : drawing.holders) {
            if (holder.key != entry.key)
                continue;
            int line = 0;
            for (const ParameterItem &other : items)
                for (const ParameterItem::Id &id : other.ids)
                    if (id.id == holder.id) {
                        // If an ID is listed more than once, its last listing gives the line,
                        // while listing keeps the first item found.
                        line = id.line;
                        if (listing == 0)
                            listing = other.line;
                    }
            item.ids.push_back({holder.id, line});
        }
        // A text that no block or edge uses makes no item.
        if (item.ids.empty())
            continue;
        for (const ParameterItem &other : items)
            if (alike == 0 && MeantParameters(other.text) == meant)
                alike = other.line;
        item.line = alike ? alike : listing ? listing : nameLine;
        // IDs that no old item listed take the line of their new item, so none is left at 0 unless
        // that line is 0 itself.
        for (ParameterItem::Id &id : item.ids)
            if (id.line == 0)
                id.line = item.line;
        made.push_back(std::move(item));
    }
    return made;
}

}  // namespace platform
