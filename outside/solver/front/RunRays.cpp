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

// A count as a reader takes it in, in millions when the pass's total is, so
// both counts of a stop read alike: 9100000 as "9.1 M", 952547 as "0.95 M",
// 20000000 as "20 M". Cut, not rounded: a pass is never shown as further on
// than it got. Below a million of a total, counts are shown as they are.
std::string Rounded(std::int64_t n, bool millions) {
    if (!millions || n <= 0)
        return std::to_string(std::max<std::int64_t>(n, 0)) + (millions ? " M" : "");
    // One decimal from a million up; below it, two significant digits.
    int decimals = 1;
    std::int64_t scale = 100000;
    while (n / scale < 10 && scale > 1) {
        scale /= 10;
        ++decimals;
    }
    const std::int64_t digits = n / scale;
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    std::string fraction = std::to_string(digits % unit);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return std::to_string(digits / unit) + (fraction.empty() ? "" : "." + fraction) + " M";
}

// "Warning: N rays were ended in conversion medium Warm white, which ..."
// (or "1 ray was ended in ..."), and "Warning: N rays left a layer of
// conversion medium Warm white still scattered ...": the count and "conversion
// medium Warm white"; a count of -1 for any other line.
struct TRaysInMedia {
    std::int64_t rays = -1;
    std::string media;
};
TRaysInMedia RaysOfWarning(const std::string &text, const char *one, const char *many, const char *after) {
    const std::string start = "Warning: ";
    if (text.rfind(start, 0) != 0)
        return {};
    for (const std::string said : {std::string(many), std::string(one)})
        if (const std::size_t at = text.find(said, start.size()); at != std::string::npos) {
            const std::size_t from = at + said.size() - std::string("conversion medi").size();
            const std::size_t end = text.find(after, from);
            if (end == std::string::npos)
                return {};
            return {CountAfter(text.substr(0, at), start.size()), text.substr(from, end - from)};
        }
    return {};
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
        endless = layerBound = 0;
        endlessMedia.clear();
        layerBoundMedia.clear();
        planned = plannedNext;
        plannedNext = -1;
    } else if (text.rfind(FailedLabel, 0) == 0 && total >= 0) {
        failed = CountAfter(text, FailedLabel.size());
    } else if (const std::int64_t n = PlannedOfStopLine(text); n >= 0) {
        plannedNext = n;
    } else if (text == "Ray Tracing Completed.") {
        plannedNext = -1;
    } else if (total >= 0) {
        const TRaysInMedia endlessRays = RaysOfWarning(text, " ray was ended in conversion medi",
                                                       " rays were ended in conversion medi", ", which scattered ");
        const TRaysInMedia boundRays = RaysOfWarning(text, " ray left a layer of conversion medi",
                                                     " rays left a layer of conversion medi", " still scattered after ");
        if (endlessRays.rays >= 0) {
            endless = endlessRays.rays;
            endlessMedia = endlessRays.media;
        } else if (boundRays.rays >= 0) {
            layerBound = boundRays.rays;
            layerBoundMedia = boundRays.media;
        }
    }
}

std::string TRunRays::StoppedText() const {
    if (!Stopped())
        return "";
    const std::int64_t done = std::max<std::int64_t>(total, 0);
    const std::int64_t percent = planned > 0 ? std::min<std::int64_t>(done * 100 / planned, 100) : 0;
    const bool millions = planned >= 1000000;
    return "stopped at " + std::to_string(percent) + " %: " + Rounded(done, millions) + " of " +
           Rounded(planned, millions) + " rays";
}
