/*
 * Holds a whole file or a given text in memory and reads it forward by tokens or lines from one
 * shared position, so the two kinds of reading can be mixed. The free functions turn the tokens
 * into numbers and leave the target untouched on failure.
 */
#include "platform/TextCursor.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

bool TextCursor::Open(const std::string &path) {
    text.clear();
    position = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void TextCursor::OpenText(std::string newText) {
    text = std::move(newText);
    position = 0;
}

bool TextCursor::ReadToken(std::string &token) {
    token.clear();
    while (position < text.size() && IsBlank(text[position]))
        ++position;
    if (position >= text.size())
        return false;
    // The blank that ends a token is not consumed: after "12" is read from "12 ab", ReadLine gives
    // " ab".
    const std::size_t start = position;
    while (position < text.size() && !IsBlank(text[position]))
        ++position;
    token.assign(text, start, position - start);
    return true;
}

bool TextCursor::ReadLine(std::string &line) {
    line.clear();
    if (position >= text.size())
        return false;
    std::size_t end = text.find('\n', position);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
        end = text.size();
    std::size_t stop = end;
    // A CR is dropped only in front of an LF; on a last line without LF it stays in the text.
    if (stop > position && text[stop - 1] == '\r' && end < text.size())
        --stop;
    line.assign(text, position, stop - position);
    position = next;
    return true;
}

bool TextCursor::FindLineWith(std::string_view key, std::string &line) {
    // On success the position is just after the matching line; on failure the text is used up and
    // `line` is empty.
    while (ReadLine(line))
        if (line.find(key) != std::string::npos)
            return true;
    return false;
}

bool ParseIntToken(std::string_view token, int &value) {
    std::int32_t v = 0;
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    if (!platform::ParseInt32(token, v))
        return false;
    value = v;
    return true;
}

bool ParseRealToken(std::string_view token, double &value) {
    std::string copy(token);
    // Accepts a decimal comma: "+1,5" is parsed as "1.5".
    for (char &c : copy)
        if (c == ',')
            c = '.';
    if (!copy.empty() && copy.front() == '+')
        copy.erase(0, 1);
    double v = 0;
    if (!platform::ParseDouble(copy, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // No digits give 0, as does a number that ParseIntToken refuses, so 0 can not be told from a
    // failure. "12abc" gives 12.
    if (i == digits)
        return 0;
    int value = 0;
    std::string_view number = text.substr(start, i - start);
    return ParseIntToken(number, value) ? value : 0;
}
