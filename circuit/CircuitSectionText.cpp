/*
 * Turns the lines of the %Electric section and of the LED linking section into records, or into a
 * fault that names the line and its cause. CollectSection first gathers the numbered lines up to
 * %END; ParseElectric or ParseLedLinking then runs a reader made for that one call over them. A
 * reader moves a cursor forward through the lines and stops at the first fault, so the order of
 * its checks decides which cause is reported. Zero means success; other codes separate a bad
 * section (3), a version too new (4) and, for linking, too few block lines (5).
 */
#include "circuit/CircuitSectionText.h"

#include "circuit/WText.h"
#include "platform/KeyedRecord.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <set>

namespace circuit_text {

namespace {

// A carriage return counts as blank, so a line that still carries one from a CRLF text reads the
// same as one without it.
bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

// Folds A to Z alone, independent of the locale; other letters must match exactly wherever keys
// are compared.
std::u16string Lower(std::u16string text) {
    for (char16_t &c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

bool SameKey(const std::u16string &a, const std::u16string &b) { return Lower(a) == Lower(b); }

// An empty text counts as blank too, since all_of holds for an empty range.
bool IsBlankLine(const std::u16string &text) { return std::all_of(text.begin(), text.end(), IsBlankChar); }

// Runs of blanks separate words, so no empty word comes out, and a blank text gives an empty list.
std::vector<std::u16string> Words(const std::u16string &text) {
    std::vector<std::u16string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlankChar(text[at]))
            ++at;
        const std::size_t begin = at;
        while (at < text.size() && !IsBlankChar(text[at]))
            ++at;
        if (at > begin)
            words.push_back(text.substr(begin, at - begin));
    }
    return words;
}

// Digits and the minus sign are ASCII, so widening them char by char gives the right UTF-16 text.
std::u16string Number(long long n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// An integer and nothing else: digits with an optional sign, within int.
bool ReadInt(const std::u16string &word, int &value) {
    // On false the value may already be changed: "5-3" stores 5 before the rest of the word is
    // found to be left over. Callers must not use it then.
    std::string work;
    for (char16_t c : word) {
        // Letting just digits and signs through makes the narrowing to char below lossless.
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+'))
            return false;
        work.push_back(static_cast<char>(c));
    }
    const char *first = work.data(), *last = first + work.size();
    // from_chars takes a leading minus but no plus, so the plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto [stop, error] = std::from_chars(first, last, value);
    // The error code refuses numbers beyond int, and stop must reach the end so that a word with
    // something after its digits is refused.
    return first != last && error == std::errc() && stop == last;
}

// A key line's value: blanks and one closing ";" dropped.
std::u16string KeyValue(const std::u16string &text) {
    // The first Trim brings the ";" to the end and the last one drops blanks that stood before it:
    // "5 ; " becomes "5 ;", then "5 ", then "5". With "5;;" one ";" stays, and ReadInt refuses the
    // value.
    std::u16string value = Trim(text);
    if (!value.empty() && value.back() == u';')
        value.pop_back();
    return Trim(value);
}

const std::u16string Quote = u"\"";

// "key=value" pairs of a line's remainder, blanks allowed around "=". Each of
// the keys must come once, in any order and case; out takes the values in the
// keys' order.
std::optional<std::u16string> ReadPairs(const std::u16string &text, const std::vector<std::u16string> &keys,
                                        std::vector<std::u16string> &out) {
    // Splitting at blanks means "A=1", "A =1", "A= 1" and "A = 1" arrive as different word lists.
    // The loop brings them to one key and value: "A = 1" gives the words A, = and 1, the first two
    // yield key A with an empty value, and loneValue then lets it take the 1.
    const std::vector<std::u16string> words = Words(text);
    out.assign(keys.size(), std::u16string());
    std::vector<bool> seen(keys.size(), false);
    const auto startsWithEq = [&](std::size_t i) { return i < words.size() && !words[i].empty() && words[i][0] == u'='; };
    // A word is the value of the key before it unless it starts a pair itself. In "A= F =2" the F
    // is followed by "=2", so A stays empty and F gets 2.
    const auto loneValue = [&](std::size_t i) {
        return i < words.size() && words[i].find(u'=') == std::u16string::npos && !startsWithEq(i + 1);
    };
    for (std::size_t i = 0; i < words.size();) {
        std::u16string key, value;
        const std::size_t eq = words[i].find(u'=');
        if (eq == std::u16string::npos) {
            if (!startsWithEq(i + 1))
                return u"\"" + words[i] + u"\" is not of the form key=value.";
            key = words[i];
            value = words[i + 1].substr(1);
            i += 2;
        } else {
            // The split is at the first "=", so a later one stays in the value: "A=x=y" gives A
            // the text "x=y". A word starting with "=" leaves the key empty and is refused below.
            key = words[i].substr(0, eq);
            value = words[i].substr(eq + 1);
            ++i;
        }
        if (key.empty())
            return u"a value without its key.";
        // i already points past the key here, so taking the lone word must move it on once more.
        if (value.empty() && loneValue(i))
            value = words[i++];
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const std::u16string &c) { return SameKey(c, key); });
        if (k == keys.end())
            return Quote + key + u"\" is not a key of this record.";
        const std::size_t index = static_cast<std::size_t>(k - keys.begin());
        // The same value again is the same pair.
        if (seen[index] && out[index] != value)
            return platform::KeyGivenTwice(key, out[index], value);
        seen[index] = true;
        out[index] = value;
    }
    // Presence is judged by seen and not by the text, so a key written with an empty value counts
    // as given. The first missing key in the order of keys is the one named.
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!seen[k])
            return u"the value " + keys[k] + u"= is missing.";
    return std::nullopt;
}

// The text after the n-th blank-separated word (n from 1), as it stands.
std::u16string After(const std::u16string &text, std::size_t n) {
    // With fewer than n words the position stops at the end of the text, and substr gives an empty
    // string there instead of throwing.
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        while (at < text.size() && IsBlankChar(text[at]))
            ++at;
        while (at < text.size() && !IsBlankChar(text[at]))
            ++at;
    }
    return text.substr(at);
}

std::u16string Records(long long n, const std::u16string &what) {
    return Number(n) + u" " + what + (n == 1 ? u" record follows." : u" records follow.");
}

// The lines of the circuit section, taken in order.
class ElectricReader {
  public:
    // Holds references to the caller's lines and fault, which must outlive the reader. The cursor
    // and the supply line are not reset, so a reader serves one Read.
    ElectricReader(const std::vector<NumberedLine> &lines, SectionFault &fault) : lines(lines), fault(fault) {}

    // Takes the section strictly in order: Version, node count and nodes, element count and
    // elements, source count and sources, then nothing more. Later parts rely on earlier ones, as
    // elements and sources are checked against the node count. Records go into out as they are
    // read, so on failure out is half filled until ParseElectric resets it.
    int Read(ElectricRecords &out) {
        if (!Version(out.version))
            return out.version > 6 ? 4 : 3;
        // Done before the counts are read, so that a stray blank line is named as such and not
        // reported as a malformed count or record further on. The first line is left out because
        // Version has already accepted it.
        for (const NumberedLine &line : lines)
            if (&line != &lines.front() && IsBlankLine(line.text))
                return Fail(line.number, u"a blank line among the records.");
        const int v = out.version;
        int nNodes = 0, nElements = 0, nSources = 0;
        // The line of the element joining each pair of nodes, and of the source on each node.
        std::map<std::pair<int, int>, int> pairs;
        std::map<int, int> sourceLines;
        // No records come before the node count, so there is no earlier count to blame if this
        // line is not a number.
        if (!Count(u"node", nNodes, nullptr, 0))
            return 3;
        for (int i = 1; i <= nNodes; ++i) {
            const NumberedLine *line = Record(u"node", nNodes, i);
            if (!line)
                return 3;
            const std::vector<std::u16string> w = Words(line->text);
            // Two coordinates at first, an id in front from version 3, a tag behind from version
            // 6.
            const std::size_t n = v >= 6 ? 4 : v >= 3 ? 3 : 2;
            ElectricNode node;
            std::size_t k = 0;
            // The size test must stay first: it keeps the indexing in bounds, and the || chain
            // reads left to right so that k moves with it. In version 6 "7 1.5 2 0" gives id 7, x
            // 1.5, y 2 and tag 0; in version 1 k starts at x.
            if (w.size() != n || (v >= 3 && !ReadInt(w[k++], node.id)) || !IsTypedNumber(w[k++], node.x) ||
                !IsTypedNumber(w[k++], node.y) || (v >= 6 && !ReadInt(w[k], node.tag)))
                return Fail(line->number, u"a node record of version " + Number(v) + u" holds " + Number(long(n)) +
                                              u" numbers: " + Shape(v, u"node") + u".");
            out.nodes.push_back(node);
        }
        if (!Count(u"element", nElements, u"node", nNodes))
            return 3;
        for (int i = 1; i <= nElements; ++i) {
            const NumberedLine *line = Record(u"element", nElements, i);
            if (!line)
                return 3;
            ElectricElement element;
            element.line = line->number;
            if (!ElementLine(*line, v, element))
                return 3;
            // From version 2 an element takes two lines. If the second one is absent in the middle
            // of the section, the next element's line lands here and ReadPairs refuses it, as its
            // first word is no key.
            if (v >= 2) {
                const NumberedLine *values = Next();
                if (!values)
                    return Fail(EndLine(), u"the element record of line " + Number(line->number) +
                                               u" has no line with its A=, W=, F= and R= values.");
                std::vector<std::u16string> texts;
                // The texts come back in the order A, W, F, R whatever the order on the line. They
                // are kept as text and not checked to be numbers here.
                if (const auto why = ReadPairs(values->text, {u"A", u"W", u"F", u"R"}, texts))
                    return Fail(values->number, u"the values of the element record of line " +
                                                    Number(line->number) + u": " + *why);
                element.hasValues = true;
                element.a = texts[0];
                element.w = texts[1];
                element.f = texts[2];
                element.r = texts[3];
            }
            // Nodes are named by their place, 1 to the node count, and not by the id in their
            // record. Running this before ElementFault keeps nodes that do not exist out of pairs.
            for (int node : {element.first, element.second})
                if (node < 1 || node > nNodes)
                    return Fail(line->number, u"the element names node " + Number(node) + u", but the section has " +
                                                  Number(nNodes) + (nNodes == 1 ? u" node." : u" nodes."));
            if (const auto why = ElementFault(element, pairs))
                return Fail(line->number, *why);
            // Remembering the line instead of a flag lets a second supply be reported together
            // with the first, and 0 at the end shows that there was none.
            if (element.kind == 6) {
                if (supplyLine != 0)
                    return Fail(line->number, u"the element is a second supply (kind 6), as the element of line " +
                                                  Number(supplyLine) +
                                                  u" is; a circuit holds one supply, so make this one a source (kind 5).");
                supplyLine = line->number;
            }
            out.elements.push_back(element);
        }
        if (!Count(u"node-source", nSources, u"element", nElements))
            return 3;
        for (int i = 1; i <= nSources; ++i) {
            const NumberedLine *line = Record(u"source", nSources, i, u"node-source");
            if (!line)
                return 3;
            const std::vector<std::u16string> w = Words(line->text);
            // The leading whole numbers are id, node and kind, without the id before version 3;
            // whatever follows them must be the four pairs.
            const std::size_t n = v >= 3 ? 3 : 2;
            ElectricSource source;
            source.line = line->number;
            std::size_t k = 0;
            // A minimum and not an exact size, since blanks around "=" change how many words the
            // pairs make.
            if (w.size() < n || (v >= 3 && !ReadInt(w[k++], source.id)) || !ReadInt(w[k++], source.node) ||
                !ReadInt(w[k], source.kind))
                return Fail(line->number, u"a source record of version " + Number(v) + u" starts with " +
                                              Shape(v, u"source") + u".");
            std::vector<std::u16string> texts;
            if (const auto why = ReadPairs(After(line->text, n), {u"A", u"F", u"R", u"T"}, texts))
                return Fail(line->number, u"the source record: " + *why);
            source.a = texts[0];
            source.f = texts[1];
            source.r = texts[2];
            source.t = texts[3];
            if (source.node < 1 || source.node > nNodes)
                return Fail(line->number, u"the source names node " + Number(source.node) +
                                              u", but the section has " + Number(nNodes) +
                                              (nNodes == 1 ? u" node." : u" nodes."));
            // emplace leaves an existing entry alone, so on a repeat the entry still holds the
            // line of the first source on that node.
            if (const auto [at, added] = sourceLines.emplace(source.node, line->number); !added)
                return Fail(line->number, u"node " + Number(source.node) + u" holds the source of line " +
                                              Number(at->second) + u" already; a node holds one source.");
            out.sources.push_back(source);
        }
        // The last count is too low if a line is left; there is no following count line at which
        // Count could notice it.
        if (const NumberedLine *more = Next())
            return Fail(more->number, u"the node-source count is " + Number(nSources) +
                                          u", but more lines follow before %END.");
        // Older files may lack the supply: taken, and the reader adds one.
        if (supplyLine == 0)
            out.noSupplyLine = lines.front().number - 1;
        return 0;
    }

  private:
    const std::vector<NumberedLine> &lines;
    SectionFault &fault;
    // Index of the next line to take. Count and Record look at the line first and move on after
    // accepting it, so a count line found in a record's place is not used up.
    std::size_t at = 0;
    // The line of the last count read: a count the body does not hold is named there.
    int countLine = 0;
    // The line of the supply, the element of kind 6; 0 before it.
    int supplyLine = 0;

    // Returns 3 so that Read can fail in one statement. The helpers returning bool or a pointer
    // drop that 3 and signal by false or null, with the fault already set.
    int Fail(int line, const std::u16string &cause) {
        fault = {line, cause};
        return 3;
    }
    // Both give a pointer into the caller's vector, null at the end; this one leaves the cursor
    // where it is.
    const NumberedLine *Peek() const { return at < lines.size() ? &lines[at] : nullptr; }
    const NumberedLine *Next() { return at < lines.size() ? &lines[at++] : nullptr; }
    // The "%END" line comes right after the last line of the body.
    int EndLine() const { return lines.empty() ? 0 : lines.back().number + 1; }

    // The wording has to follow the field counts used in Read and ElementLine; a field added for a
    // new version must be added here too, or the message describes another record than the one
    // expected.
    static std::u16string Shape(int v, const std::u16string &what) {
        if (what == u"node")
            return v >= 6 ? u"id, x, y and tag" : v >= 3 ? u"id, x and y" : u"x and y";
        if (what == u"source")
            return v >= 3 ? u"id, node and kind" : u"node and kind";
        std::u16string shape = v >= 3 ? u"id, first node, second node" : u"first node, second node";
        shape += u", kind, direction, waveform";
        if (v >= 4)
            shape += u", LED flag";
        if (v >= 5)
            shape += u", count";
        return shape + u" and c=";
    }

    // On false the fault is set, and Read picks the code from the number left in version: above 6
    // means too new, anything else a bad section.
    bool Version(int &version) {
        const NumberedLine *line = Next();
        if (!line) {
            Fail(0, u"the section has no Version line.");
            return false;
        }
        const std::size_t eq = line->text.find(u'=');
        if (eq == std::u16string::npos || !SameKey(Trim(line->text.substr(0, eq)), u"Version")) {
            Fail(line->number, u"the section does not start with its Version line.");
            return false;
        }
        // version is put back to 0 because a refused word may have left a number in it: "7-1"
        // stores 7, which Read would take for a version too new.
        if (!ReadInt(KeyValue(line->text.substr(eq + 1)), version) || version < 1) {
            version = 0;
            Fail(line->number, u"the version is not one of 1 to 6.");
            return false;
        }
        if (version > 6) {
            Fail(line->number, u"version " + Number(version) + u" is newer than this program reads.");
            return false;
        }
        return true;
    }

    // One whole number alone on its line (checked without taking the line apart:
    // every record line passes here).
    static bool IsCountLine(const NumberedLine &line) {
        // Tells a count from a record. A node record has at least two numbers and an element or
        // source record has "=" texts, so a lone whole number cannot be a valid record.
        const std::u16string &t = line.text;
        std::size_t begin = 0, end = t.size();
        while (begin < end && IsBlankChar(t[begin]))
            ++begin;
        while (end > begin && IsBlankChar(t[end - 1]))
            --end;
        if (begin < end && (t[begin] == u'-' || t[begin] == u'+'))
            ++begin;
        // Nine digits fit in an int whatever they are. A longer run is not taken for a count here
        // and goes on to the record checks, which refuse it.
        return begin < end && end - begin <= 9 &&
               std::all_of(t.begin() + long(begin), t.begin() + long(end), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    }

    // A count line; a line that is none after the records of the kind before
    // means that kind's count is too low.
    bool Count(const std::u16string &what, int &n, const char16_t *before, int nBefore) {
        // With a node count of 2 and three node records, the third record stands where the element
        // count should be. It is not a lone whole number, so the message says that the node count
        // is 2 but more node records follow.
        const NumberedLine *line = Peek();
        if (!line) {
            Fail(EndLine(), u"the section ends before its " + what + u" count.");
            return false;
        }
        const std::vector<std::u16string> w = Words(line->text);
        if (w.size() != 1 || !ReadInt(w[0], n)) {
            Fail(line->number, before ? u"the " + std::u16string(before) + u" count is " + Number(nBefore) +
                                            u", but more " + before + u" records follow."
                                      : u"the line is not the " + what + u" count.");
            return false;
        }
        // A record takes at least one line, so a count above the number of lines in the section
        // cannot be met; it is refused at once, as is a negative one.
        if (n < 0 || static_cast<std::size_t>(n) > lines.size()) {
            Fail(line->number, u"the " + what + u" count " + Number(n) + u" is out of range.");
            return false;
        }
        // Kept for Record, which reports a shortage at the count and not at the line where the
        // records ran out.
        countLine = line->number;
        ++at;
        return true;
    }

    // The line of record i of n; the end of the section or a count line in its
    // place means the count is too high.
    const NumberedLine *Record(const std::u16string &what, int n, int i, const std::u16string &counted = u"") {
        // With a node count of 3 and two records, the element count is met at i = 3. The fault
        // then goes to the node count's line and says that 2 node records follow.
        const NumberedLine *line = Peek();
        if (!line || IsCountLine(*line)) {
            Fail(countLine,
                 u"the " + (counted.empty() ? what : counted) + u" count is " + Number(n) + u", but " +
                     Records(i - 1, what));
            return nullptr;
        }
        ++at;
        return line;
    }

    // What the circuit editor cannot hold is refused here for the run as well,
    // so that both take one circuit: a kind or direction it does not know, an
    // element from a node to itself, a supply whose nodes fall, and a second
    // element between the same two nodes.
    static std::optional<std::u16string> ElementFault(const ElectricElement &e,
                                                      std::map<std::pair<int, int>, int> &pairs) {
        // The checks before the last change nothing, so an element enters pairs only when the rest
        // of it is accepted.
        if (e.kind < 0 || e.kind > 7)
            return u"the element's kind " + Number(e.kind) +
                   u" is none of 0 to 7 (wire, resistance, capacity, diode, inductance, source, supply, lock).";
        if (e.direction != 1 && e.direction != -1)
            return u"the element's direction " + Number(e.direction) + u" is neither 1 nor -1.";
        if (e.first == e.second)
            return u"the element joins node " + Number(e.first) + u" to itself.";
        // The supply holds its first node at 0 V, so its nodes cannot change
        // places; every other element is the same turned end for end.
        if (e.kind == 6 && e.first > e.second)
            return u"the supply's first node " + Number(e.first) + u" is above its second node " +
                   Number(e.second) + u"; the lower node comes first, and the direction gives the way round.";
        // Sorting the two nodes gives one key for both directions: an element from 5 to 2 meets
        // one from 2 to 5. minmax returns references here, which hold as long as e does.
        const auto [lo, hi] = std::minmax(e.first, e.second);
        const auto [at, added] = pairs.emplace(std::pair(lo, hi), e.line);
        if (!added)
            return u"the element joins nodes " + Number(lo) + u" and " + Number(hi) +
                   u", as the element of line " + Number(at->second) +
                   u" does; two nodes are joined by one element, so join this one through a node of its own and "
                   u"a wire.";
        return std::nullopt;
    }

    // Reads the leading whole numbers through a table of field pointers, then takes the rest of
    // the line as the c text. On false the fault is set and e may be partly filled.
    bool ElementLine(const NumberedLine &line, int v, ElectricElement &e) {
        const std::vector<std::u16string> w = Words(line.text);
        // The comparisons add 0 or 1: 5 numbers in versions 1 and 2, 6 in version 3, 7 in version
        // 4 and 8 from version 5. The pointers stored below must come to the same count and stand
        // in the order of the record.
        const std::size_t n = 5 + (v >= 3) + (v >= 4) + (v >= 5);
        int *fields[8];
        std::size_t k = 0;
        if (v >= 3)
            fields[k++] = &e.id;
        for (int *f : {&e.first, &e.second, &e.kind, &e.direction, &e.waveform})
            fields[k++] = f;
        if (v >= 4)
            fields[k++] = &e.led;
        if (v >= 5)
            fields[k++] = &e.count;
        // More than n words, because the c text needs at least one after the numbers.
        bool numbers = w.size() > n;
        for (std::size_t i = 0; numbers && i < n; ++i)
            numbers = ReadInt(w[i], *fields[i]);
        // The c text is the rest of the line, blanks around it dropped.
        const std::u16string rest = Trim(After(line.text, n));
        // The key before the first "=" must be c alone, which also catches a surplus number: in "7
        // c=5.6" it is "7 c", and the record is refused.
        const std::size_t eq = rest.find(u'=');
        if (!numbers || eq == std::u16string::npos || !SameKey(Trim(rest.substr(0, eq)), u"c")) {
            Fail(line.number, u"an element record of version " + Number(v) + u" holds " + Shape(v, u"element") + u".");
            return false;
        }
        // "c=" given again ("c= c=5.6") would be read as the text "c=5.6".
        if (const std::u16string cause = platform::RepeatedKeyCause(rest, u' '); !cause.empty()) {
            Fail(line.number, u"in the element record, " + cause);
            return false;
        }
        e.c = Trim(rest.substr(eq + 1));
        // Texts are single words: one with blanks would not be read back whole.
        if (std::any_of(e.c.begin(), e.c.end(), IsBlankChar)) {
            Fail(line.number, u"the element's text c=" + e.c + u" holds blanks.");
            return false;
        }
        return true;
    }
};

// A setting that Settings knows. Its kind picks the check of the value, and the key is stored in
// the spelling given here.
struct SettingKey {
    const char16_t *key;
    enum { Number, YesNo } kind;
};
// A key added here is checked and normalized; one left out still reaches the block's settings, but
// unchecked and with a warning.
constexpr SettingKey SettingKeys[] = {{u"c", SettingKey::Number},   {u"a", SettingKey::Number},
                                      {u"w", SettingKey::Number},   {u"phi", SettingKey::Number},
                                      {u"r", SettingKey::Number},   {u"type", SettingKey::Number},
                                      {u"abs", SettingKey::YesNo}};

// Reads the linking section: the Version line, header keys up to Nblock, then exactly that number
// of block lines. It is more lenient than the reader above in that unknown keys give a warning and
// not a fault. out is a member because Version, Block and Settings need its version or its
// warnings.
class LinkingReader {
  public:
    LinkingReader(const std::vector<NumberedLine> &lines, SectionFault &fault, LinkingRecords &out)
        : lines(lines), fault(fault), out(out) {}

    int Read() {
        if (const int code = Version())
            return code;
        // -1 stands for no Nblock line yet, since 0 is a valid count.
        int nBlocks = -1;
        std::set<std::u16string> seen;
        while (at < lines.size()) {
            const NumberedLine &line = lines[at++];
            const std::u16string text = Trim(line.text);
            // Blank lines are allowed in the header; among and after the block lines they are
            // faults.
            if (text.empty())
                continue;
            const std::size_t eq = text.find(u'=');
            if (eq == std::u16string::npos)
                return Fail(line.number, u"the line is not of the form key=value.");
            // lower is for comparing, while key keeps the writer's spelling for the messages.
            const std::u16string key = Trim(text.substr(0, eq)), lower = Lower(key);
            if (const std::u16string cause = platform::RepeatedKeyCause(text); !cause.empty())
                return Fail(line.number, cause);
            const std::u16string value = KeyValue(text.substr(eq + 1));
            const bool known = lower == u"currentsettings" || lower == u"charttime" || lower == u"maxtime" ||
                               lower == u"timestep" || lower == u"nblock";
            // Skipped before the value is looked at and before the key enters seen, so an unknown
            // key on two lines gives two warnings and no fault.
            if (!known) {
                out.warnings.push_back({line.number, u"the key \"" + key + u"\" is not known; it is left out."});
                continue;
            }
            // A key on a second line is refused even with the same value, unlike a pair repeated
            // within one line.
            if (!seen.insert(lower).second)
                return Fail(line.number, u"the key " + key + u" is repeated.");
            if (lower == u"currentsettings" || lower == u"nblock") {
                int n = 0;
                if (!ReadInt(value, n) || n < 0)
                    return Fail(line.number, u"the value of " + key + u" is not a whole number of 0 or more.");
                if (lower == u"nblock") {
                    nBlocks = n;
                    // Nblock ends the header, so the other header keys must stand above it; a line
                    // after it is read as a block.
                    break;
                }
                out.currentSettings = n;
                continue;
            }
            // Just charttime, maxtime and timestep get this far, so the choice below can end in
            // timeStep without a test.
            double x = 0;
            if (!IsTypedNumber(value, x))
                return Fail(line.number, u"the value of " + key + u" is not a number.");
            (lower == u"charttime" ? out.chartTime : lower == u"maxtime" ? out.maxTime : out.timeStep) = x;
        }
        if (nBlocks < 0)
            return Fail(EndLine(), u"the section has no Nblock line.");
        // A count the body does not hold is named at its own line.
        const int countLine = lines[at - 1].number;
        std::set<int> ids;
        for (int i = 1; i <= nBlocks; ++i) {
            if (at >= lines.size()) {
                // The 3 from Fail is dropped in favour of 5, the code for too few blocks. With
                // Nblock 3 and one block line, i is 2 here and the text says that 1 block line
                // follows.
                Fail(countLine, u"Nblock is " + Number(nBlocks) + u", but " + Number(i - 1) +
                                    (i == 2 ? u" block line follows." : u" block lines follow."));
                return 5;
            }
            const NumberedLine &line = lines[at++];
            LinkingBlock block;
            // Set before Block runs, because the warnings made there carry this number.
            block.line = line.number;
            if (Trim(line.text).empty())
                return Fail(line.number, u"a blank line among the block lines.");
            if (const auto why = Block(line.text, block))
                return Fail(line.number, *why);
            if (!ids.insert(block.id).second)
                return Fail(line.number, u"block ID " + Number(block.id) + u" is repeated.");
            out.blocks.push_back(std::move(block));
        }
        if (at < lines.size())
            return Fail(lines[at].number, Trim(lines[at].text).empty()
                                              ? u"a blank line after the block lines."
                                              : u"Nblock is " + Number(nBlocks) + u", but more block lines follow.");
        return 0;
    }

  private:
    const std::vector<NumberedLine> &lines;
    SectionFault &fault;
    LinkingRecords &out;
    std::size_t at = 0;

    int Fail(int line, const std::u16string &cause) {
        fault = {line, cause};
        return 3;
    }
    int EndLine() const { return lines.empty() ? 0 : lines.back().number + 1; }

    // Gives the code itself, 0 to go on. A version too new sets the fault directly, as Fail would
    // return 3 instead of 4.
    int Version() {
        if (lines.empty())
            return Fail(0, u"the section has no Version line.");
        const NumberedLine &line = lines[at++];
        const std::size_t eq = line.text.find(u'=');
        if (eq == std::u16string::npos || !SameKey(Trim(line.text.substr(0, eq)), u"Version"))
            return Fail(line.number, u"the section does not start with its Version line.");
        if (!ReadInt(KeyValue(line.text.substr(eq + 1)), out.version) || out.version < 1)
            return Fail(line.number, u"the version is not one of 1 to 3.");
        if (out.version > 3) {
            fault = {line.number, u"version " + Number(out.version) + u" is newer than this program reads."};
            return 4;
        }
        return 0;
    }

    // "key=value;" items with blanks around either, keys in any case; a key
    // given again with the same value is the same item.
    template <class Take>
    std::optional<std::u16string> Items(const std::u16string &text, const std::u16string &what, Take take) {
        // Checked over the whole text first, so that take is not called at all for a text with a
        // refused repeat.
        if (const std::u16string cause = platform::RepeatedKeyCause(text); !cause.empty())
            return u"in the " + what + u", " + cause;
        for (const platform::KeyedItem<char16_t> &item : platform::KeyedItems(text)) {
            if (!item.keyed)
                return u"\"" + std::u16string(item.value) + u"\" in the " + what + u" is not of the form key=value.";
            // take returns a cause to stop at that item; what it stored from earlier items stays.
            if (auto why = take(std::u16string(item.key), std::u16string(item.value)))
                return why;
        }
        return std::nullopt;
    }

    // text is a copy because the settings part is cut off it. In version 2, "ID=1;N=2;|c=5;abs=y;"
    // gives the settings "c=5;abs=Y;" and leaves "ID=1;N=2;" for the items below.
    std::optional<std::u16string> Block(std::u16string text, LinkingBlock &block) {
        if (out.version > 1) {
            // The last bar is the divider, so with settings present a bar further left stays in
            // the block's own items. In version 1 a bar has no special meaning.
            const std::size_t bar = text.rfind(u'|');
            if (bar != std::u16string::npos && bar > 0) {
                if (auto why = Settings(text.substr(bar + 1), block))
                    return why;
                text.resize(bar);
            }
        }
        // Tracked apart from the value, since any whole number is accepted as an ID and none could
        // stand for a missing one.
        bool hasId = false;
        auto why = Items(text, u"block line", [&](const std::u16string &key,
                                                  const std::u16string &value) -> std::optional<std::u16string> {
            const std::u16string lower = Lower(key);
            if (lower == u"id" || lower == u"n" || lower == u"c") {
                int &field = lower == u"id" ? block.id : lower == u"n" ? block.n : block.c;
                if (!ReadInt(value, field))
                    return u"the block's " + key + u" is not a whole number.";
                hasId = hasId || lower == u"id";
            } else if (lower == u"led") {
                block.led = value;
            } else if (lower == u"name") {
                block.name = value;
            } else {
                // Unlike an unknown current setting, this item is lost: nothing of it is stored in
                // the block.
                out.warnings.push_back({block.line, u"the block line's key \"" + key + u"\" is not known; it is left out."});
            }
            return std::nullopt;
        });
        if (why)
            return why;
        if (!hasId)
            return u"the block line has no ID.";
        return std::nullopt;
    }

    // The settings as written, with each item's blanks dropped and its key in
    // its own case; a key not known is kept with a warning.
    std::optional<std::u16string> Settings(const std::u16string &text, LinkingBlock &block) {
        // Built up aside and handed to the block at the end, so a refused setting leaves
        // block.settings as it was.
        std::u16string settings;
        auto why = Items(text, u"current settings", [&](const std::u16string &key,
                                                        const std::u16string &value) -> std::optional<std::u16string> {
            const auto known = std::find_if(std::begin(SettingKeys), std::end(SettingKeys),
                                            [&](const SettingKey &k) { return SameKey(k.key, key); });
            if (known == std::end(SettingKeys)) {
                out.warnings.push_back({block.line, u"the current setting \"" + key + u"\" is not known; it is kept."});
                settings += key + u"=" + value + u";";
                return std::nullopt;
            }
            std::u16string stored = value;
            double x = 0;
            // x serves the check alone; the text is stored as written, so "5.60" does not turn
            // into "5.6".
            if (known->kind == SettingKey::Number && !IsTypedNumber(value, x))
                return u"the current setting " + std::u16string(known->key) + u" is not a number.";
            if (known->kind == SettingKey::YesNo) {
                // Either case is taken and stored as a capital. The empty text marks any other
                // answer and is refused just below.
                stored = Lower(value) == u"y" ? u"Y" : Lower(value) == u"n" ? u"N" : u"";
                if (stored.empty())
                    return u"the current setting abs is neither Y nor N.";
            }
            settings += std::u16string(known->key) + u"=" + stored + u";";
            return std::nullopt;
        });
        if (why)
            return why;
        block.settings = settings;
        return std::nullopt;
    }
};

}  // namespace

// For a text of blanks begin runs up to end, and the result is empty.
std::u16string Trim(const std::u16string &text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankChar(text[begin]))
        ++begin;
    while (end > begin && IsBlankChar(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::u16string FaultText(const std::u16string &section, const SectionFault &fault) {
    return u"Section " + section + u" cannot be read: " +
           (fault.line > 0 ? u"line " + Number(fault.line) + u": " : std::u16string()) + fault.cause;
}

// The text ends without a full stop, so more can be joined to it.
std::u16string NoSupplyText(int line) {
    return u"Section %Electric, line " + Number(line) + u": the circuit has no supply (an element of kind 6)";
}

// Returns nothing on success and the fault otherwise. The line starting with "%" is fetched but
// not added to lines; after a missing %END that is the next section's heading, which the caller
// cannot fetch again from here.
std::optional<SectionFault> CollectSection(const FetchLine &fetch, std::vector<NumberedLine> &lines) {
    lines.clear();
    std::u16string text;
    // last stays 0 if fetch gives no line at all, and FaultText then names none.
    int number = 0, last = 0;
    while (fetch(text, number)) {
        last = number;
        std::size_t first = 0;
        while (first < text.size() && IsBlankChar(text[first]))
            ++first;
        // No line of these sections starts with "%": "%END" or the next section's.
        if (first < text.size() && text[first] == u'%') {
            const std::u16string trimmed = Trim(text);
            // Blanks around it are allowed but the case must match: "%end" is reported as a
            // section without its %END line.
            if (trimmed == u"%END")
                return std::nullopt;
            return SectionFault{number, u"the section has no %END line before " + trimmed + u"."};
        }
        // The text is moved out, so fetch must set the whole string on its next call and not
        // append to what is left in it.
        lines.push_back({std::move(text), number});
    }
    return SectionFault{last, u"the file ends before the section's %END line."};
}

// fault is written on failure alone; after 0 it holds whatever the caller had in it.
int ParseElectric(const std::vector<NumberedLine> &lines, ElectricRecords &out, SectionFault &fault) {
    out = ElectricRecords();
    const int code = ElectricReader(lines, fault).Read(out);
    if (code != 0) {
        // The version outlives the reset so that a caller can still see it after a failure, while
        // no half-read records remain.
        const int version = out.version;
        out = ElectricRecords();
        out.version = version;
    }
    return code;
}

// On failure just the blocks are dropped: the version, the warnings and the header values read so
// far stay in out.
int ParseLedLinking(const std::vector<NumberedLine> &lines, LinkingRecords &out, SectionFault &fault) {
    out = LinkingRecords();
    const int code = LinkingReader(lines, fault, out).Read();
    if (code != 0)
        out.blocks.clear();
    return code;
}

}  // namespace circuit_text
