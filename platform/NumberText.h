#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Locale-independent number text: "." is always the decimal point, whatever
// LC_NUMERIC says. Parsers take the whole text and fail on anything left over.

// Fixed notation with the given number of decimals, round half to even on the
// exact binary value (as printf does): FormatFixed(2.5, 0) == "2".
std::string FormatFixed(double value, int decimals);
// Scientific notation "d.dddE+xx" with the given number of significant digits.
std::string FormatScientific(double value, int significantDigits);
// Shortest text that reads back to the same double.
std::string FormatShortest(double value);

// Optional sign, digits, optional "." and fraction, optional exponent. No blanks,
// no comma, no "inf"/"nan"; a value out of the double's range fails.
bool ParseDouble(std::string_view text, double &value);
// Optional sign and decimal digits; a value outside the 32-bit range fails.
bool ParseInt32(std::string_view text, std::int32_t &value);
bool ParseInt64(std::string_view text, std::int64_t &value);

}  // namespace platform
