#pragma once

#include <string>
#include <string_view>

namespace pagekit {

// Names of materials and LED types are words of the word-read sections, items
// of "name|caption;" lists and keys of "key=value;" texts, so they may hold no
// blank, ";", "|", "=" or line break and may not begin with "#" (a function) or
// "%" (a section).
inline constexpr char16_t NameRefusal[] = u"Name must not contain blanks or ; | = characters.";

bool IsValidName(std::u16string_view name);

// A number typed with "," or "." as decimal point; the whole text must be the
// number (blanks around it are ignored). On success normalized holds it with ".".
bool ParseDecimal(std::u16string_view text, double &value, std::u16string &normalized);

// A field value: a number (normalized to ".") or "#" and a function name.
bool ParseNumberOrFunction(std::u16string_view text, std::u16string &normalized);

}  // namespace pagekit
