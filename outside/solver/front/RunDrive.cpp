#include "outside/solver/front/RunDrive.h"

namespace {

const std::string Opening = "Drive of the LED dice: ";

}  // namespace

void TRunDrive::Take(const std::string &line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.rfind(Opening, 0) == 0) {
        mode = text.substr(Opening.size());
        if (!mode.empty() && mode.back() == '.')
            mode.pop_back();
        dice.clear();
        inBlock = true;
        return;
    }
    if (!inBlock)
        return;
    // A die's line: its names, then after the last ": " its numbers (names may
    // hold ": " themselves, the numbers never do).
    const std::size_t split = text.rfind(": ");
    if (text.rfind(" \"", 0) != 0 || split == std::string::npos) {
        inBlock = false;
        return;
    }
    dice.push_back({text.substr(1, split - 1), text.substr(split + 2)});
}
