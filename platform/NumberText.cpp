/*
 * Converts numbers with to_chars and from_chars, which ignore the locale. The formatters write
 * into a fixed buffer and return an empty string when the text does not fit; the parsers add the
 * checks from_chars lacks, for a leading plus and for leftover text.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

bool IsRealCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

template <typename Int>
bool ParseInteger(std::string_view text, Int &value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would pass as -5 once its plus is gone.
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   decimals < 0 ? 0 : decimals);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string FormatScientific(double value, int significantDigits) {
    char buffer[64];
    // One digit stands before the point: 3 significant digits give precision 2, so 12345 becomes
    // "1.23E+04".
    int precision = significantDigits > 1 ? significantDigits - 1 : 0;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, precision);
    if (ec != std::errc())
        return std::string();
    std::string text(buffer, end);
    for (char &c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

std::string FormatShortest(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

bool ParseDouble(std::string_view text, double &value) {
    if (text.empty())
        return false;
    // Keeps out "inf" and "nan", which from_chars would accept.
    for (char c : text)
        if (!IsRealCharacter(c))
            return false;
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return false;
    }
    // Parsed into a local, so value is unchanged on failure.
    double parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                     std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseInt32(std::string_view text, std::int32_t &value) { return ParseInteger(text, value); }

bool ParseInt64(std::string_view text, std::int64_t &value) { return ParseInteger(text, value); }

}  // namespace platform
