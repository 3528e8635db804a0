/*
 * Text helpers for the circuit: reading numbers and words, reading and changing "key=value;"
 * lists, and wording the messages for a circuit whose supply cannot drive it. The GetParam
 * functions all search through GetParamValue and differ only in how they convert the value found.
 * The supply check combines the other pieces: FreeEnds works out which element ends hang loose,
 * SourcePeakVoltage tells live sources from dead ones, and SupplyRefusal turns both into a
 * message, leaving the case without loose ends to DeadSupplyText. An empty message means there is
 * nothing to refuse.
 */
#include "circuit/WText.h"

#include "circuit/CircuitSectionText.h"
#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsWordBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

}  // namespace

std::u16string ToU16(const std::string &text) { return platform::Utf8ToUtf16(text); }

std::string ToU8(const std::u16string &text) { return platform::Utf16ToUtf8(text); }

// The solver library reads the same texts (a source's voltage, a die's current)
// with this reader: one reading, so the check and the run weigh the same value.
double WTextToDouble(const std::u16string &text) { return TextToDouble(text); }

// The strict reader for typed input: blanks around the number are allowed, anything else left over
// fails. On false, value keeps what it had.
bool IsTypedNumber(const std::u16string &text, double &value) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsWordBlank(text[begin]))
        ++begin;
    while (end > begin && IsWordBlank(text[end - 1]))
        --end;
    // Digits, signs, one kind of decimal point and exponents only: strtod alone
    // would take "inf", "nan" and hexadecimal numbers as well.
    std::string work;
    for (std::size_t i = begin; i < end; ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'+' || c == u'-' || c == u'e' ||
              c == u'E'))
            return false;
        // A comma counts as a decimal point, so "1,5" reads 1.5. "1,000.5" ends up with two points
        // and is rejected by the full-length check below.
        work.push_back(c == u',' ? '.' : static_cast<char>(c));
    }
    // from_chars reads the same whatever the user's locale, and takes no "+".
    const char *first = work.data(), *last = work.data() + work.size();
    // A lone "+" and "+-5" keep their plus, so from_chars rejects them.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double read = 0;
    const auto [stop, error] = std::from_chars(first, last, read);
    // The whole text must be used up: "1.5e" stops at the "e" and fails, and "1e999" fails as out
    // of range.
    if (first == last || error != std::errc() || stop != last || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// A lenient reader without an error signal: it takes the leading digits and ignores the rest, so
// "12abc" gives 12 and "abc" gives 0.
int WTextToInt(const std::u16string &text) {
    std::size_t i = 0;
    while (i < text.size() && IsWordBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Digits stop counting once the value reaches 10^12, far above the int range, so the sum
    // cannot overflow however long the text is. The clamp below then decides the result.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 1000000000000LL)
            value = value * 10 + (text[i] - u'0');
    if (negative)
        value = -value;
    // Out-of-range numbers clamp rather than wrap, so a garbled count stays a count.
    if (value > 2147483647LL)
        return 2147483647;
    // The lower limit is one above the smallest int, so negating a result cannot overflow.
    if (value < -2147483647LL)
        return -2147483647;
    return static_cast<int>(value);
}

// An empty text counts as blank; a tab does not, unlike in IsWordBlank.
bool IsBlank(const std::u16string &text) {
    for (char16_t c : text)
        if (c != u' ')
            return false;
    return true;
}

// Names must match exactly, including case and blanks, and the first of several equal keys wins.
// On false, out is left as it was, so a caller can preset a default.
bool GetParamValue(const std::u16string &text, const std::u16string &key, std::u16string &out) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u';', start);
        // An item counts only when closed by a semicolon: in "A=1;B=2" the key B is not found.
        if (end == std::u16string::npos)
            return false;
        const std::u16string item = text.substr(start, end - start);
        const std::size_t eq = item.find(u'=');
        if (eq != std::u16string::npos && item.compare(0, eq, key) == 0) {
            // The item is split at its first "=", so the value itself may contain more of them.
            out = item.substr(eq + 1);
            return true;
        }
        start = end + 1;
    }
}

// True means that the key is present, not that its text is a valid number.
bool GetParamDouble(const std::u16string &text, const std::u16string &key, double &out) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    out = WTextToDouble(value);
    return true;
}

bool GetParamInt(const std::u16string &text, const std::u16string &key, int &out) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    out = WTextToInt(value);
    return true;
}

bool GetParamBool(const std::u16string &text, const std::u16string &key, bool &out) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    // Only an exact "Y" is true. Any other value sets out to false and still returns true, because
    // the key was there.
    out = value == u"Y";
    return true;
}

// Returns true when an existing item was replaced and false when a new one was appended; false is
// not a failure. The value must not contain a semicolon, which would end the item early.
bool SetParamValue(std::u16string &text, const std::u16string &key, const std::u16string &value) {
    const std::u16string item = key + u"=" + value + u";";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
            break;
        const std::size_t eq = text.find(u'=', start);
        // The search for "=" can run past the current item, hence eq < end: in "flag;A=1;" the
        // first "=" is at 6, behind the semicolon at 4.
        if (eq != std::u16string::npos && eq < end && text.compare(start, eq - start, key) == 0) {
            text.replace(start, end + 1 - start, item);
            return true;
        }
        start = end + 1;
    }
    // Relies on the text being empty or ending in a semicolon; otherwise the new item would merge
    // with the last one.
    text += item;
    return false;
}

std::u16string FormatCircuitNumber(double x) {
    char buffer[64];
    const double a = std::fabs(x);
    // Both limits are exclusive: 0.001 is written as 1.000e-3 and 10000 as 1.000e+4, while 9999
    // stays plain.
    if (x == 0 || (a > 0.001 && a < 10000))
        std::snprintf(buffer, sizeof buffer, "%g", x);
    else
        std::snprintf(buffer, sizeof buffer, "%.3e", x);
    std::string text = buffer;
    // Exponent digits as few as needed: "1.000e+04" reads "1.000e+4".
    const std::size_t e = text.find('e');
    if (e != std::string::npos && e + 2 < text.size()) {
        // Skips the "e" and the sign. The loop then removes leading zeros but always leaves one
        // digit.
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0')
            text.erase(digits, 1);
    }
    return ToU16(text);
}

// Returns the index just behind word n, which can serve as start for the next call. 0 means no
// such word, and out is then empty. For "ab  cd" and n = 2, out is "cd" and the result 6.
int GetWord(const std::u16string &text, std::u16string &out, int n, int start) {
    std::size_t i = start < 0 ? 0 : Ix(start);
    for (int k = 1; k <= n; ++k) {
        while (i < text.size() && IsWordBlank(text[i]))
            ++i;
        if (i >= text.size()) {
            out.clear();
            return 0;
        }
        const std::size_t begin = i;
        while (i < text.size() && !IsWordBlank(text[i]))
            ++i;
        if (k == n) {
            out = text.substr(begin, i - begin);
            return static_cast<int>(i);
        }
    }
    out.clear();
    return 0;
}

double SourcePeakVoltage(const SupplySource &source) {
    // For kind 5 and waveforms 1 to 3 the direction plays no part. In the remaining cases it is a
    // factor, so a direction of 0 makes the source dead.
    if (source.kind == 5 || (source.waveform >= 1 && source.waveform <= 3))
        return std::abs(source.amplitude);
    return std::abs(source.amplitude * source.direction);
}

// The result has one list per element, in the same order. With 3 nodes and the elements 1-2 and
// 2-3, the nodes have 1, 2 and 1 ends, so the lists are {1} and {3}.
std::vector<std::vector<int>> FreeEnds(int nodes, const std::vector<std::pair<int, int>> &elements) {
    // Node numbers outside 1 to nodes are ignored, both when counting and when reporting, which
    // keeps the indexing below in range.
    const auto held = [nodes](int node) { return node >= 1 && node <= nodes; };
    // Slot 0 is unused, since nodes count from 1. An element with both ends on the same node
    // counts twice there, so that node is not free.
    std::vector<int> ends(static_cast<std::size_t>(std::max(nodes, 0)) + 1, 0);
    for (const auto &[first, second] : elements)
        for (int node : {first, second})
            if (held(node))
                ++ends[static_cast<std::size_t>(node)];
    std::vector<std::vector<int>> free(elements.size());
    for (std::size_t e = 0; e < elements.size(); ++e)
        for (int node : {elements[e].first, elements[e].second})
            if (held(node) && ends[static_cast<std::size_t>(node)] <= 1)
                free[e].push_back(node);
    return free;
}

std::u16string SupplyRefusal(const std::vector<SupplySource> &sources, int noSupplyLine) {
    // A source of kind 6 with a blank voltage settles the matter at once: no refusal, whatever the
    // other sources are like.
    for (const SupplySource &source : sources)
        if (source.kind == 6 && source.voltageBlank)
            return u"";
    std::vector<int> dead;
    std::vector<const SupplySource *> free, freeLive;
    for (const SupplySource &source : sources) {
        // With noSupplyLine set, sources of kind 6 do not count and cannot prevent the refusal.
        if (noSupplyLine > 0 && source.kind == 6)
            continue;
        const bool live = SourcePeakVoltage(source) > 0;
        // One source with a voltage and no free end is enough for the circuit to pass.
        if (source.freeEnds.empty() && live)
            return u"";
        if (source.freeEnds.empty())
            dead.push_back(source.id);
        else
            (live ? freeLive : free).push_back(&source);
    }
    // Sources lacking both a voltage and a connection are named only when there is nothing better
    // to report. If that list is empty too, DeadSupplyText gets an empty list and says that there
    // is no source.
    if (freeLive.empty() && dead.empty())
        freeLive = free;
    std::u16string text;
    // Loose live sources take precedence over dead ones: with source 1 connected at 0 V and source
    // 2 at 5 V with a free end at node 4, only source 2 is named.
    if (!freeLive.empty()) {
        const std::string tail = ": no current reaches the LED dice, so the lamp gives no light and no heat and "
                                 "there is nothing to run. Join ";
        const auto ends = [](const SupplySource &source) {
            std::string at = source.freeEnds.size() == 1 ? "node " : "nodes ";
            for (std::size_t i = 0; i < source.freeEnds.size(); ++i)
                at += (i == 0 ? "" : " and ") + std::to_string(source.freeEnds[i]);
            return at;
        };
        if (freeLive.size() == 1) {
            const SupplySource &source = *freeLive.front();
            const bool one = source.freeEnds.size() == 1;
            text = ToU16("The voltage source of the driving circuit (ID=" + std::to_string(source.id) + ") has " +
                         (one ? "a free end at " : "free ends at ") + ends(source) + tail +
                         (one ? "its free end" : "its free ends") + " to the circuit on the Circuit page.");
        } else {
            std::string list;
            for (const SupplySource *source : freeLive)
                list += (list.empty() ? "ID=" : ", ID=") + std::to_string(source->id) + " at " + ends(*source);
            text = ToU16("The voltage sources of the driving circuit have free ends (" + list + ")" + tail +
                         "a source's free ends to the circuit on the Circuit page.");
        }
    } else {
        text = DeadSupplyText(dead);
    }
    return text + (noSupplyLine > 0 ? u" " + circuit_text::NoSupplyText(noSupplyLine) + u"." : u"");
}

std::u16string DeadSupplyText(const std::vector<int> &sourceIds) {
    // The tail breaks off after "Give ", so each return must complete the sentence.
    const std::string tail = ": no current reaches the LED dice, so the lamp gives no light and no heat and there "
                             "is nothing to run. Give ";
    if (sourceIds.empty())
        return ToU16("The driving circuit has no voltage source" + tail + "it one on the Circuit page.");
    std::string ids;
    for (int id : sourceIds)
        ids += (ids.empty() ? "ID=" : ", ID=") + std::to_string(id);
    const bool one = sourceIds.size() == 1;
    // For the ids 2 and 5 the text starts "Every voltage source of the driving circuit (ID=2,
    // ID=5) is at 0 V".
    const std::string sources = one ? "The voltage source" : "Every voltage source";
    return ToU16(sources + " of the driving circuit (" + ids + ") is at 0 V" + tail + (one ? "the source" : "a source") +
                 " a voltage (A) on the Circuit page.");
}
