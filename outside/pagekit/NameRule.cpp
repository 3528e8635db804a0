/*
 * Checks typed names and values. Names are judged as they stand, so a blank at either end refuses
 * them, while values are trimmed first; the normalized text is written only on success.
 */
#include "outside/pagekit/NameRule.h"

#include "platform/NumberText.h"
#include "platform/Utf16.h"

namespace pagekit {

namespace {

bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsValidName(std::u16string_view name) {
    if (name.empty() || name.front() == u'#' || name.front() == u'%')
        return false;
    for (char16_t c : name)
        if (IsBlankChar(c) || c == u';' || c == u'|' || c == u'=' || c == 0x00A0 || c == 0x2028 || c == 0x2029)
            return false;
    return true;
}

bool ParseDecimal(std::u16string_view text, double &value, std::u16string &normalized) {
    std::u16string number(Trimmed(text));
    // " 1,5 " is trimmed and becomes "1.5"; the parsed value and the normalized text both come
    // from this one string.
    for (char16_t &c : number)
        if (c == u',')
            c = u'.';
    if (number.empty() || !platform::ParseDouble(platform::Utf16ToUtf8(number), value))
        return false;
    normalized = number;
    return true;
}

bool ParseNumberOrFunction(std::u16string_view text, std::u16string &normalized) {
    const std::u16string_view value = Trimmed(text);
    if (!value.empty() && value.front() == u'#') {
        // "#" alone names no function, hence the minimum of two characters: "#f" passes, "#" and
        // "#a b" are refused.
        if (value.size() < 2 || value.find_first_of(u"; |=") != std::u16string_view::npos)
            return false;
        normalized = value;
        return true;
    }
    double number = 0;
    return ParseDecimal(value, number, normalized);
}

}  // namespace pagekit
