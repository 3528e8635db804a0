/*
 * Decides whether the conversion media a lamp uses are held by the project and convert light, and
 * words the result. JudgeMedia puts the uses in a fixed order, looks each medium up by name and
 * either stops with a refusal or collects warnings, whose text the helpers build from the user and
 * the medium's content. The two code functions turn a content into one character and back, and
 * must be changed together.
 */
#include "platform/ConversionMedium.h"

#include <algorithm>

namespace platform {

namespace {

std::u16string Digits(int n) {
    std::u16string digits;
    for (char c : std::to_string(n))
        digits += static_cast<char16_t>(c);
    return digits;
}

// "Section ...: block ... is filled with the conversion medium "name"".
std::u16string UserText(const MediumUse &use) {
    const std::u16string quoted = u"\"" + use.medium + u"\"";
    if (use.user.layer)
        return u"Section %BOUNDSPARAMETERS: the conversion layer on the heterostructure (bound ID=" +
               Digits(use.user.id) + u") is made of the conversion medium " + quoted;
    // An empty name and "-" both mean the block has no name, so the message shows "No Name" and
    // the ID tells such blocks apart.
    const std::u16string &name =
        use.user.blockName.empty() || use.user.blockName == u"-" ? u"No Name" : use.user.blockName;
    return u"Section %BLOCKSPARAMETERS: block \"" + name + u"\" (ID=" + Digits(use.user.id) +
           u") is filled with the conversion medium " + quoted;
}

// The run's warning for a used medium that converts nothing, with its cure.
std::u16string NothingConvertedText(const MediumUse &use, MediumContent content) {
    if (content == MediumContent::ZeroConcentration)
        return u"Conversion medium " + use.medium + u" holds no phosphor with a concentration above 0: it converts "
               u"nothing. " + UserText(use) + u", whose phosphors in section %Conversion all have concentration 0 "
               u"(Conc in section %Glowmix), so the light passes it unconverted. Give its phosphors a concentration "
               u"above 0 on the Phosphor page if it is to convert.";
    // Both contents without a phosphor end here and differ only in the cure: with no phosphor held
    // there is nothing to tick yet, so one has to be added first. JudgeMedia never passes
    // Converting, which would get this text too.
    return u"Conversion medium " + use.medium + u" holds no phosphor: it converts nothing. " + UserText(use) +
           u", which section %Conversion holds without a phosphor, so the light passes it unconverted. " +
           (content == MediumContent::NoPhosphorHeld
                ? u"Add a phosphor on the Phosphor page and tick it among the medium's phosphors on the Conversion "
                  u"page if it is to convert."
                : u"Tick the medium's phosphors on the Conversion page if it is to convert.");
}

}  // namespace

char16_t MediumContentCode(MediumContent content) {
    switch (content) {
    case MediumContent::NoPhosphor: return u'P';
    case MediumContent::NoPhosphorHeld: return u'N';
    case MediumContent::ZeroConcentration: return u'0';
    default: return u'C';
    }
}

// The inverse of MediumContentCode. An unknown character reads as Converting, so it leads to no
// warning.
MediumContent MediumContentOfCode(char16_t code) {
    switch (code) {
    case u'P': return MediumContent::NoPhosphor;
    case u'N': return MediumContent::NoPhosphorHeld;
    case u'0': return MediumContent::ZeroConcentration;
    default: return MediumContent::Converting;
    }
}

MediaVerdict JudgeMedia(std::vector<MediumUse> uses, const std::vector<HeldMedium> &media) {
    // Blocks come before layers, each group by rising ID: layer 2, block 7, block 3 becomes block
    // 3, block 7, layer 2. The sort is stable, so uses with equal IDs keep the caller's order.
    std::stable_sort(uses.begin(), uses.end(), [](const MediumUse &a, const MediumUse &b) {
        return a.user.layer != b.user.layer ? !a.user.layer : a.user.id < b.user.id;
    });
    MediaVerdict verdict;
    for (const MediumUse &use : uses) {
        // If a name is held twice, the first entry decides.
        const auto held =
            std::find_if(media.begin(), media.end(), [&](const HeldMedium &m) { return m.name == use.medium; });
        if (held != media.end()) {
            // Warnings are per use, not per medium: two blocks filled with the same phosphorless
            // medium give two.
            if (held->content != MediumContent::Converting)
                verdict.warnings.push_back(NothingConvertedText(use, held->content));
            continue;
        }
        std::u16string names;
        for (const HeldMedium &m : media)
            names += (names.empty() ? u"\"" : u", \"") + m.name + u"\"";
        // The first sentence is the run's own, which scripts may look for.
        verdict.refusal = u"Invalid conversion medium " + use.medium +
                          (use.user.layer ? u" in layer on heterostructure. " : u". ") + UserText(use) +
                          u", which section %Conversion does not hold (it holds " +
                          (names.empty() ? u"none" : names) + u"). Choose a held medium for the " +
                          (use.user.layer ? u"layer with Bounds Param" : u"block with Blocks Param") +
                          u" on the Blocks And Bounds tab of the lamp's Blocks page, or add \"" + use.medium +
                          u"\" with its phosphors on the Conversion page.";
        // Warnings gathered from earlier uses are dropped, so a refusal is returned alone.
        verdict.warnings.clear();
        return verdict;
    }
    return verdict;
}

}  // namespace platform
