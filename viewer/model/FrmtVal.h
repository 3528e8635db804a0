#pragma once

#include <string>

namespace viewer {

// Value format codes of labels and probes: "A" automatic, "F0".."F5" fixed
// decimals, "E2".."E6" exponent. An unknown code gives an empty text.
std::string FormatByCode(const std::string &code, double value);

// The codes in the order the format lists show them.
constexpr const char *FormatCodes = "A;F0;F1;F2;F3;F4;F5;E2;E3;E4;E5;E6";

}  // namespace viewer
