/*
 * Turns numbers into short texts with a point as decimal sign, splits and compares names, and
 * measures tick intervals. The number routines print through Printed, which trims the padding, and
 * finish in TidyFloatText, so they share one exponent style. The name routines work on copies and
 * return trimmed parts.
 */
#include "viewer/model/Utils.h"

#include "platform/Clock.h"

#include <cmath>
#include <cstdio>

namespace viewer {

namespace {

std::string Trimmed(const std::string &text) {
    std::size_t first = 0, last = text.size();
    // The cast keeps bytes above 127 from counting as negative and being cut as blanks.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string Printed(const char *format, int digits, double x) {
    char text[400];
    std::snprintf(text, sizeof text, format, digits, x);
    return Trimmed(text);
}

std::string CommaToPoint(std::string text) {
    std::size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    return text;
}

// Cuts the zeros after the last non-zero fraction digit, and the point with them.
std::string CutFractionZeros(std::string text) {
    std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    std::size_t exponent = text.find_first_of("Ee", point);
    if (exponent == std::string::npos)
        exponent = text.size();
    // In "1.500E+10" the two zeros before the exponent go, giving "1.5E+10"; in "2.000" no
    // fraction digit is left, so the point goes too and "2" remains.
    std::size_t end = exponent;
    while (end > point + 1 && text[end - 1] == '0')
        --end;
    if (end == point + 1)
        end = point;
    return text.erase(end, exponent - end);
}

}  // namespace

// The masked counter stays non-negative and returns to 0 after 2^31 milliseconds, about 24.8 days.
std::int32_t GetTicks() { return std::int32_t(platform::TickCountMs() & 0x7FFFFFFFu); }

bool TicksPassed(std::int32_t &storedTick, std::int32_t intervalMs) {
    std::int32_t now = GetTicks();
    if (now < storedTick)
        storedTick = now;
    // The sum is taken in 64 bits because a tick near the 31-bit limit plus the interval would
    // overflow.
    return std::int64_t(storedTick) + intervalMs < now;
}

std::string TidyFloatText(const std::string &input) {
    std::string text = CommaToPoint(input);
    std::size_t exponent = text.find('E');
    if (exponent == std::string::npos)
        return text;
    std::size_t i = exponent + 1;
    // The bound keeps the last character, so an exponent of zeros ends as "0" and not as nothing.
    while (i + 1 < text.size()) {
        if (text[i] == '+' || text[i] == '0')
            text.erase(i, 1);
        else if (text[i] == '-')
            ++i;
        else
            break;
    }
    return text;
}

std::string FormatFloatG(int digits, double x) {
    double size = std::fabs(x);
    // With four digits 3.14159 gives "3.1416", 2.5 gives "2.5" and 12345.678 gives "1.235E4". Zero
    // takes the G branch and prints as "0".
    std::string text = size <= 0.01 || size >= 10000 ? Printed("%20.*G", digits, x)
                                                      : Printed("%20.*f", digits, x);
    return TidyFloatText(CutFractionZeros(CommaToPoint(text)));
}

std::string FormatFloat4(double x) { return FormatFloatG(4, x); }

std::string FormatG12(double x) { return TidyFloatText(Printed("%12.*G", 5, x)); }

std::string FormatE30(double x) { return TidyFloatText(Printed("%30.*E", 8, x)); }

void AppendListItem(std::string &list, const std::string &item) {
    if (!list.empty())
        list += ',';
    list += item;
}

void SplitPair(const std::string &text, char separator, std::string &head, std::string &tail) {
    // The first separator decides, so "a=b=c" gives "a" and "b=c". The text must not be the same
    // string as head, which is written before tail is cut from it.
    std::size_t at = text.find(separator);
    head = at == std::string::npos ? "" : text.substr(0, at);
    tail = at == std::string::npos ? "" : text.substr(at + 1);
}

void SplitThree(const std::string &text, char separator, std::string &first, std::string &middle,
                std::string &last) {
    std::size_t one = text.find(separator);
    // Without a separator the whole text lands in first, unlike in SplitPair. "a;b;c;d" gives "a",
    // "b" and "c;d".
    first = text.substr(0, one);
    middle.clear();
    last.clear();
    if (one == std::string::npos)
        return;
    std::size_t two = text.find(separator, one + 1);
    if (two == std::string::npos)
        return;
    middle = text.substr(one + 1, two - one - 1);
    last = text.substr(two + 1);
}

bool SameTextUpper(const std::string &a, const std::string &b) { return Upper(a) == Upper(b); }

std::string StripQuotes(const std::string &input) {
    std::string text = input;
    auto enclosed = [&](char quote) {
        return text.size() > 1 && text.front() == quote && text.back() == quote;
    };
    // Double quotes are taken off before single ones, so a text in single quotes inside double
    // ones loses both pairs; the other way round only the outer pair goes.
    if (enclosed('"'))
        text = text.substr(1, text.size() - 2);
    if (enclosed('\''))
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string NameOfPair(const std::string &text) { return Trimmed(text.substr(0, text.find('='))); }

std::string LeadingName(const std::string &text) {
    std::string name = text.substr(0, text.find('='));
    name = name.substr(0, name.find(','));
    return Trimmed(name.substr(0, name.find(';')));
}

// The comparison is case-sensitive, unlike SameTextUpper.
bool SameLeadingName(const std::string &a, const std::string &b) {
    return LeadingName(a) == LeadingName(b);
}

}  // namespace viewer
