#include "platform/KeyedRecord.h"

#include "platform/Utf16.h"

namespace platform {

namespace {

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
std::vector<KeyedItem<Char>> Items(std::basic_string_view<Char> record, Char separator) {
    std::vector<KeyedItem<Char>> items;
    for (std::size_t begin = 0; begin <= record.size();) {
        std::size_t end = record.find(separator, begin);
        if (end == std::basic_string_view<Char>::npos)
            end = record.size();
        const std::basic_string_view<Char> item = Trimmed(record.substr(begin, end - begin));
        begin = end + 1;
        if (item.empty())
            continue;
        const std::size_t equals = item.find(Char('='));
        if (equals == std::basic_string_view<Char>::npos)
            items.push_back({{}, item, false});
        else
            items.push_back({Trimmed(item.substr(0, equals)), Trimmed(item.substr(equals + 1)), true});
    }
    return items;
}

template <class Char>
bool SameKey(std::basic_string_view<Char> a, std::basic_string_view<Char> b, KeyCase keyCase) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](Char c) { return c >= Char('A') && c <= Char('Z') ? Char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (keyCase == KeyCase::Exact ? a[i] != b[i] : lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// The first item whose key an earlier item gave with another value: {earlier, later}.
template <class Char>
bool FindRepeated(std::basic_string_view<Char> record, KeyCase keyCase, Char separator, KeyedItem<Char> *earlier,
                  KeyedItem<Char> *later) {
    const std::vector<KeyedItem<Char>> items = Items(record, separator);
    for (std::size_t j = 1; j < items.size(); ++j) {
        if (!items[j].keyed)
            continue;
        for (std::size_t i = 0; i < j; ++i)
            if (items[i].keyed && SameKey(items[i].key, items[j].key, keyCase) && items[i].value != items[j].value) {
                *earlier = items[i];
                *later = items[j];
                return true;
            }
    }
    return false;
}

}  // namespace

std::string KeyGivenTwice(std::string_view key, std::string_view first, std::string_view again) {
    // An empty value would vanish from the sentence.
    const auto shown = [](std::string_view value) { return value.empty() ? std::string("\"\"") : std::string(value); };
    return "the key \"" + std::string(key) + "\" is given twice, as " + shown(first) + " and as " + shown(again) + ".";
}

std::u16string KeyGivenTwice(std::u16string_view key, std::u16string_view first, std::u16string_view again) {
    return Utf8ToUtf16(KeyGivenTwice(Utf16ToUtf8(key), Utf16ToUtf8(first), Utf16ToUtf8(again)));
}

std::vector<KeyedItem<char>> KeyedItems(std::string_view record, char separator) { return Items(record, separator); }

std::vector<KeyedItem<char16_t>> KeyedItems(std::u16string_view record, char16_t separator) {
    return Items(record, separator);
}

std::string RepeatedKeyCause(std::string_view record, KeyCase keyCase, char separator) {
    KeyedItem<char> earlier, later;
    if (!FindRepeated(record, keyCase, separator, &earlier, &later))
        return "";
    return KeyGivenTwice(later.key, earlier.value, later.value);
}

std::u16string RepeatedKeyCause(std::u16string_view record, KeyCase keyCase, char16_t separator) {
    KeyedItem<char16_t> earlier, later;
    if (!FindRepeated(record, keyCase, separator, &earlier, &later))
        return u"";
    return KeyGivenTwice(later.key, earlier.value, later.value);
}

}  // namespace platform
