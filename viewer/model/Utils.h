#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// Small routines of the viewer's own (the ones it shares with the rest of the
// suite are foundation's): tick timing, number texts with "." whatever the
// locale, and splitting and comparing texts.

// The tick counter in milliseconds with the top bit cleared.
std::int32_t GetTicks();
// True when stored + interval < now; a counter that wrapped below the stored
// tick first restarts it. Callers restart the interval themselves.
bool TicksPassed(std::int32_t &storedTick, std::int32_t intervalMs);

// First "," to "."; the "+" signs and leading zeros of the exponent dropped
// (1.5E-005 -> 1.5E-5, 1E+000 -> 1E0).
std::string TidyFloatText(const std::string &text);
// n decimals in fixed notation for 0.01 < |x| < 10000, else n significant
// digits; trailing fraction zeros cut.
std::string FormatFloatG(int digits, double x);
std::string FormatFloat4(double x);
std::string FormatG12(double x);
std::string FormatE30(double x);

void AppendListItem(std::string &list, const std::string &item);
// Both parts empty when the separator does not occur.
void SplitPair(const std::string &text, char separator, std::string &head, std::string &tail);
void SplitThree(const std::string &text, char separator, std::string &first, std::string &middle,
                std::string &last);
bool SameTextUpper(const std::string &a, const std::string &b);
std::string StripQuotes(const std::string &text);
// The part before the first "=", trimmed.
std::string NameOfPair(const std::string &text);
// The part before the first "=", "," and ";", trimmed.
std::string LeadingName(const std::string &text);
bool SameLeadingName(const std::string &a, const std::string &b);

}  // namespace viewer
