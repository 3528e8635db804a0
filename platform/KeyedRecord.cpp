/*
 * Splits keyed records into views and uses those items to find, report or fold repeated keys.
 * Items does the splitting, SameValue decides whether two values agree, and both the search and
 * the folding remember the first value of a key in a map under its lower-case form. The char and
 * char16_t functions share these templates. No text is copied into an item, so the record must
 * outlive the items and whatever is found in them.
 */
#include "platform/KeyedRecord.h"

#include "platform/Utf16.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace platform {

namespace {

// Only spaces and tabs go; a line end stays part of the text. Blank text comes back empty, which
// Items relies on to skip it.
template <class Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
    const auto blank = [](Char c) { return c == Char(' ') || c == Char('\t'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

template <class Char>
std::vector<KeyedItem<Char>> Items(std::basic_string_view<Char> record, Char separator,
                                   const std::function<bool(std::basic_string_view<Char>)> &restOfRecord = {}) {
    std::vector<KeyedItem<Char>> items;
    // The bound includes size(): after a final separator one more round sees an empty item and
    // skips it. For "a=1;" begin goes 0, 4, 5 and the loop ends.
    for (std::size_t begin = 0; begin <= record.size();) {
        std::size_t end = record.find(separator, begin);
        if (end == std::basic_string_view<Char>::npos)
            end = record.size();
        const std::basic_string_view<Char> item = Trimmed(record.substr(begin, end - begin));
        const std::basic_string_view<Char> piece = record.substr(begin, std::min(end + 1, record.size()) - begin);
        if (item.empty()) {
            begin = end + 1;
            continue;
        }
        const std::size_t equals = item.find(Char('='));
        if (equals == std::basic_string_view<Char>::npos) {
            // The key stays empty here, so callers must look at keyed: "=5" has an empty key too,
            // but is keyed.
            items.push_back({{}, item, false, piece});
        } else if (const std::basic_string_view<Char> key = Trimmed(item.substr(0, equals));
                   restOfRecord && restOfRecord(key)) {
            // Starts again from begin, since the value may run past the separator that ended item.
            // With a key File that restOfRecord takes, "File=a;b;" has item "File=a" and equals 4,
            // so the value starts at 5; one final separator is dropped and "a;b" is left. Blanks
            // are trimmed before that check, so a separator followed by blanks is still found.
            std::basic_string_view<Char> rest = Trimmed(record.substr(begin));
            const std::size_t value = static_cast<std::size_t>(item.data() - rest.data()) + equals + 1;
            const std::basic_string_view<Char> whole = record.substr(begin);
            if (!rest.empty() && rest.back() == separator)
                rest.remove_suffix(1);
            items.push_back({key, Trimmed(rest.substr(value)), true, whole});
            break;
        } else {
            items.push_back({key, Trimmed(item.substr(equals + 1)), true, piece});
        }
        begin = end + 1;
    }
    return items;
}

// The key as every reader compares it: ASCII letters in either case.
template <class Char>
std::basic_string<Char> Compared(std::basic_string_view<Char> key) {
    std::basic_string<Char> compared(key);
    for (Char &c : compared)
        if (c >= Char('A') && c <= Char('Z'))
            c = Char(c - 'A' + 'a');
    return compared;
}

// Values mean the same when their text is the same, or when both are
// numbers of the same value ("2e8" and "2E8", "0.5" and ".50").
template <class Char>
bool SameValue(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    // Equal text settles it first, so values that are no numbers can still agree.
    if (a == b)
        return true;
    // from_chars reads char only, so the text is narrowed first; a character outside printable
    // ASCII means it is no number.
    const auto number = [](std::basic_string_view<Char> text, double *x) {
        std::string narrow;
        for (Char c : text) {
            if (c < Char(0x20) || c > Char(0x7e))
                return false;
            narrow += static_cast<char>(c);
        }
        // from_chars refuses a leading plus, so it is taken off to let "+5" equal "5".
        if (!narrow.empty() && narrow.front() == '+')
            narrow.erase(0, 1);
        const char *end = narrow.data() + narrow.size();
        // The number must fill the whole text: "1 mm" is compared as text only, as is a number out
        // of the double's range.
        const auto [at, error] = std::from_chars(narrow.data(), end, *x);
        return !narrow.empty() && error == std::errc() && at == end;
    };
    double x = 0, y = 0;
    return number(a, &x) && number(b, &y) && x == y;
}

// The first item whose key an earlier item gave with another value: {earlier, later}.
// Until then every earlier item of a key has its first value, so comparing with
// that one is enough; a map keeps a hand-made line of many items cheap.
template <class Char>
bool FindRepeated(std::basic_string_view<Char> record, Char separator, KeyedItem<Char> *earlier,
                  KeyedItem<Char> *later) {
    std::map<std::basic_string<Char>, KeyedItem<Char>> first;
    for (const KeyedItem<Char> &item : Items(record, separator)) {
        if (!item.keyed)
            continue;
        // emplace leaves an existing entry alone, so at is the first item of the key either way.
        // In "Conc=1;conc=1.0;CONC=2" the second item agrees with 1, and the third is reported
        // against the first.
        const auto [at, added] = first.emplace(Compared(item.key), item);
        if (!added && !SameValue(at->second.value, item.value)) {
            *earlier = at->second;
            *later = item;
            return true;
        }
    }
    return false;
}

// The record without the items that give an earlier key again with the same
// value, each with its separator; the rest stays as written.
template <class Char>
std::basic_string<Char> Folded(std::basic_string_view<Char> record, Char separator) {
    std::map<std::basic_string<Char>, std::basic_string_view<Char>> first;
    std::basic_string<Char> folded;
    // Cuts the record itself instead of taking all items at once, so that blank pieces and items
    // without "=" are copied through unchanged.
    for (std::size_t begin = 0; begin < record.size();) {
        std::size_t end = record.find(separator, begin);
        // end goes past the separator, so a dropped item takes its separator along:
        // "Conc=1;X=2;conc=1.0;" becomes "Conc=1;X=2;".
        end = end == std::basic_string_view<Char>::npos ? record.size() : end + 1;
        const std::basic_string_view<Char> piece = record.substr(begin, end - begin);
        begin = end;
        bool again = false;
        if (const std::vector<KeyedItem<Char>> items = Items(piece, separator); items.size() == 1 && items[0].keyed) {
            const auto [at, added] = first.emplace(Compared(items[0].key), items[0].value);
            // A repeat with another value is not dropped; both items stay in the result.
            again = !added && SameValue(at->second, items[0].value);
        }
        if (!again)
            folded += piece;
    }
    return folded;
}

}  // namespace

std::string FoldedRecord(std::string_view record, char separator) {
    return Folded(record, separator);
}

std::u16string FoldedRecord(std::u16string_view record, char16_t separator) {
    return Folded(record, separator);
}

std::string KeyGivenTwice(std::string_view key, std::string_view first, std::string_view again,
                          std::string_view firstOn) {
    // An empty value would vanish from the sentence.
    const auto shown = [](std::string_view value) { return value.empty() ? std::string("\"\"") : std::string(value); };
    return "the key \"" + std::string(key) + "\" is given twice, as " + shown(first) + " and as " + shown(again) +
           (firstOn.empty() ? std::string() : " (first on " + std::string(firstOn) + ")") + ".";
}

std::u16string KeyGivenTwice(std::u16string_view key, std::u16string_view first, std::u16string_view again) {
    // Goes through UTF-8 so that the sentence is worded in one place.
    return Utf8ToUtf16(KeyGivenTwice(Utf16ToUtf8(key), Utf16ToUtf8(first), Utf16ToUtf8(again)));
}

bool SameKeyedValue(std::string_view a, std::string_view b) { return SameValue(a, b); }

std::vector<KeyedItem<char>> KeyedItems(std::string_view record, char separator,
                                        const std::function<bool(std::string_view key)> &restOfRecord) {
    return Items(record, separator, restOfRecord);
}

std::vector<KeyedItem<char16_t>> KeyedItems(std::u16string_view record, char16_t separator) {
    return Items(record, separator);
}

bool FindRepeatedKey(std::string_view record, KeyedItem<char> *earlier, KeyedItem<char> *later, char separator) {
    return FindRepeated(record, separator, earlier, later);
}

std::string RepeatedKeyCause(std::string_view record, char separator) {
    KeyedItem<char> earlier, later;
    if (!FindRepeated(record, separator, &earlier, &later))
        return "";
    // The key is shown as the later item spells it: "Conc=1;conc=2" names "conc".
    return KeyGivenTwice(later.key, earlier.value, later.value);
}

std::u16string RepeatedKeyCause(std::u16string_view record, char16_t separator) {
    KeyedItem<char16_t> earlier, later;
    if (!FindRepeated(record, separator, &earlier, &later))
        return u"";
    return KeyGivenTwice(later.key, earlier.value, later.value);
}

}  // namespace platform
