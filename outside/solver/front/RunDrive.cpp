/*
 * Picks a run's drive and certain warnings out of its message lines, handed over one at a time and
 * in order. Take matches each line against fixed openings: the warnings first, wherever they
 * stand, then the drive block, whose indented lines count only while inBlock is set. The block's
 * opening sets that flag; the supply line, an extrapolation or dark dice warning, or a line that
 * is no die's clears it. Lines that match nothing are dropped, and LampFigureRows later turns what
 * was kept into rows.
 */
#include "outside/solver/front/RunDrive.h"

#include "platform/NumberText.h"

#include <algorithm>

namespace {

// Matched exactly from the line's first character, so the blanks at either end count: the block's
// own lines are indented by one.
const std::string Opening = "Drive of the LED dice: ";
const std::string Supply = " Supply power: ";
const std::string Extrapolated = "Warning: Extrapolated beyond the I-V data: ";
const std::string Dark = "Warning: Dark LED dice, no light from them in the figures: ";
const std::string ParameterWarning = "Warning: Section ";
const std::string ClearMedium = "Warning: Conversion medium ";
const std::string HoldsNo = " holds no phosphor";
const std::string ConvertsNothing = ": it converts nothing.";
const std::string PhosphorWarning = "Warning: Phosphor ";
const std::string RayleighChosen = ": Rayleigh theory is chosen for ";

std::string WithoutFullStop(std::string text) {
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

}  // namespace

void TRunDrive::Take(const std::string &line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.rfind(Extrapolated, 0) == 0) {
        extrapolations.push_back(WithoutFullStop(text.substr(Extrapolated.size())));
        inBlock = false;
        return;
    }
    if (text.rfind(Dark, 0) == 0) {
        darkDice = WithoutFullStop(text.substr(Dark.size()));
        inBlock = false;
        return;
    }
    if (const std::size_t end = text.find(HoldsNo);
        text.rfind(ClearMedium, 0) == 0 && end != std::string::npos && text.find(ConvertsNothing, end) != std::string::npos) {
        // With the colon right after "phosphor" the medium has none; words between them, as in
        // "holds no phosphor with a concentration above 0: it converts nothing.", mean that its
        // phosphors are at 0.
        const bool noPhosphor = text.compare(end, HoldsNo.size() + ConvertsNothing.size(), HoldsNo + ConvertsNothing) == 0;
        const std::string medium = "\"" + text.substr(ClearMedium.size(), end - ClearMedium.size()) + "\"" +
                                   (noPhosphor ? " (no phosphor)" : " (phosphor concentration 0)");
        if (std::find(clearMedia.begin(), clearMedia.end(), medium) == clearMedia.end())
            clearMedia.push_back(medium);
        // Counts repeats of a medium already listed too, since LampFigureRows chooses "warnings"
        // or "warning" by it.
        ++clearMediumWarnings;
        return;
    }
    if (const std::size_t end = text.find(RayleighChosen);
        text.rfind(PhosphorWarning, 0) == 0 && end != std::string::npos) {
        const std::string phosphor = text.substr(PhosphorWarning.size(), end - PhosphorWarning.size());
        if (std::find(rayleighOutOfRange.begin(), rayleighOutOfRange.end(), phosphor) == rayleighOutOfRange.end())
            rayleighOutOfRange.push_back(phosphor);
        return;
    }
    for (const char *section : {"%BLOCKSPARAMETERS, line ", "%BOUNDSPARAMETERS, line "})
        // Only a section the drawing's copy was taken over; an ID naming
        // nothing leaves the parameters as they were.
        if (text.rfind(ParameterWarning + section, 0) == 0 && text.find(" is taken over ") != std::string::npos) {
            const std::size_t colon = text.find(':', ParameterWarning.size());
            const std::size_t taken = text.find(" is taken over ");
            // The drawing's section name starts after the last "; " before " is taken over ".
            const std::size_t drawing = text.rfind("; ", taken) + 2;
            passedOver.push_back("the drawing's (" + text.substr(drawing, taken - drawing) + "), not those of " +
                                 text.substr(ParameterWarning.size(), colon - ParameterWarning.size()));
            return;
        }
    if (text.rfind(Opening, 0) == 0) {
        mode = text.substr(Opening.size());
        if (!mode.empty() && mode.back() == '.')
            mode.pop_back();
        // A later block replaces the earlier one with its extrapolations and dark dice; the
        // passed-over sections, clear media and phosphors gather over the whole run.
        dice.clear();
        extrapolations.clear();
        darkDice.clear();
        supplyKnown = false;
        inBlock = true;
        return;
    }
    if (!inBlock)
        return;
    // Skipped without closing the block, because the supply line may still follow.
    if (text.rfind(" Electrical input", 0) == 0)
        return;
    if (text.rfind(Supply, 0) == 0) {
        std::string watts = text.substr(Supply.size());
        // " 2.0000 W" leaves "2.0000" to parse; text that is no number leaves the supply unknown.
        if (watts.size() > 2 && watts.compare(watts.size() - 2, 2, " W") == 0)
            watts.resize(watts.size() - 2);
        supplyKnown = platform::ParseDouble(watts, supplyPowerW);
        // The last line of the block.
        inBlock = false;
        return;
    }
    // A die's line: its names, then after the last ": " its numbers (names may
    // hold ": " themselves, the numbers never do).
    const std::size_t split = text.rfind(": ");
    if (text.rfind(" \"", 0) != 0 || split == std::string::npos) {
        inBlock = false;
        return;
    }
    // The first substr drops the indent, so the name begins at its quote.
    dice.push_back({text.substr(1, split - 1), text.substr(split + 2)});
}
