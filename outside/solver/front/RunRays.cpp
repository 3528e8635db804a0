#include "outside/solver/front/RunRays.h"

#include <cctype>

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

}  // namespace

void TRunRays::Take(const std::string &line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.rfind(TotalLabel, 0) == 0) {
        // A new pass: its own failed count follows.
        total = CountAfter(text, TotalLabel.size());
        failed = -1;
    } else if (text.rfind(FailedLabel, 0) == 0 && total >= 0) {
        failed = CountAfter(text, FailedLabel.size());
    }
}
