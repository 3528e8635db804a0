#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> UTF-16 for texts that cross library boundaries. Bytes that are not
// valid UTF-8 are carried as the lone surrogates U+DC80..U+DCFF and restored on
// the way back, so any 8-bit text round-trips unchanged and nothing throws.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a zero-terminated UTF-16 text; 0 for nullptr.
std::size_t Utf16Length(const char16_t *text);

// LED type and material names are matched exactly. When two names differ only
// in the case of ASCII letters, the sentence that says so (with a leading
// blank), for the message that refuses the pair; "" otherwise.
std::u16string CaseOnlyDifference(std::u16string_view a, std::u16string_view b);

}  // namespace platform
