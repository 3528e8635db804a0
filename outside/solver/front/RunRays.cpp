#include "outside/solver/front/RunRays.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

const std::string TotalLabel = " Total rays:";
const std::string FailedLabel = " Failed rays:";

// The count after the label, -1 when the rest is no count.
std::int64_t CountAfter(const std::string &text, std::size_t from) {
    while (from < text.size() && text[from] == ' ')
        ++from;
    std::int64_t value = 0;
    std::size_t end = from;
    for (; end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && end - from < 18; ++end)
        value = value * 10 + (text[end] - '0');
    return end > from && end == text.size() ? value : -1;
}

// "Ray Tracing Stopped at P %: D of N rays.": N, -1 for any other line.
std::int64_t PlannedOfStopLine(const std::string &text) {
    const std::string start = "Ray Tracing Stopped at ", end = " rays.";
    if (text.rfind(start, 0) != 0 || text.size() < start.size() + end.size() ||
        text.compare(text.size() - end.size(), end.size(), end) != 0)
        return -1;
    const std::size_t of = text.rfind(" of ");
    if (of == std::string::npos || of < start.size())
        return -1;
    return CountAfter(text.substr(0, text.size() - end.size()), of + 4);
}

// A count as a reader takes it in: 9100000 as "9.1 M", 20000000 as "20 M";
// below a million as it is.
std::string Rounded(std::int64_t n) {
    if (n < 1000000)
        return std::to_string(n);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(n) / 1e6);
    std::string shown = text;
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0)
        shown.resize(shown.size() - 2);
    return shown + " M";
}

}  // namespace

void TRunRays::Take(const std::string &line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.rfind(TotalLabel, 0) == 0) {
        // A new pass: its own failed count follows.
        total = CountAfter(text, TotalLabel.size());
        failed = -1;
        planned = plannedNext;
        plannedNext = -1;
    } else if (text.rfind(FailedLabel, 0) == 0 && total >= 0) {
        failed = CountAfter(text, FailedLabel.size());
    } else if (const std::int64_t n = PlannedOfStopLine(text); n >= 0) {
        plannedNext = n;
    } else if (text == "Ray Tracing Completed.") {
        plannedNext = -1;
    }
}

std::string TRunRays::StoppedText() const {
    if (!Stopped())
        return "";
    const std::int64_t done = std::max<std::int64_t>(total, 0);
    const std::int64_t percent = planned > 0 ? std::min<std::int64_t>(done * 100 / planned, 100) : 0;
    return "stopped at " + std::to_string(percent) + " %: " + Rounded(done) + " of " + Rounded(planned) + " rays";
}
