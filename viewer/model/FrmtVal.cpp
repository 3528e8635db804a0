/*
 * Turns a format code into a printf format, prints the value with it and tidies the text: padding
 * goes, a decimal comma from the locale becomes a point, and the exponent is shortened. F2 becomes
 * %20.2F, so 1.5 gives 1.50.
 */
#include "viewer/model/FrmtVal.h"

#include <cctype>
#include <cstdio>

namespace viewer {

namespace {

std::string Trimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string FormatByCode(const std::string &code, double value) {
    std::string format;
    if (!code.empty() && code[0] == 'A')
        format = "%12.5G";
    else if (code.size() >= 2 && (code[0] == 'F' || code[0] == 'E') &&
             std::isdigit(static_cast<unsigned char>(code[1])))
        format = std::string("%20.") + code[1] + code[0];
    if (format.empty())
        return "";
    // Nine decimals of the largest double take about 320 characters, which fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    std::string text = Trimmed(buffer);
    if (const std::size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    const std::size_t e = text.find('E');
    if (e == std::string::npos)
        return text;
    // "1.500E+003" to "1.500E3": signs and leading zeros of the exponent go, a
    // minus stays, and an exponent of zero keeps one "0".
    std::size_t i = e + 1;
    // 1.50E-05 keeps its minus, loses the 0 and stops at 5, giving 1.50E-5; 1.00E+00 loses
    // everything after E and gets one 0 back.
    while (i < text.size() && (text[i] == '+' || text[i] == '0' || text[i] == '-')) {
        if (text[i] == '-')
            ++i;
        else
            text.erase(i, 1);
    }
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        text.insert(i, "0");
    return text;
}

}  // namespace viewer
