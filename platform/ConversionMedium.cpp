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
    const std::u16string &name =
        use.user.blockName.empty() || use.user.blockName == u"-" ? u"No Name" : use.user.blockName;
    return u"Section %BLOCKSPARAMETERS: block \"" + name + u"\" (ID=" + Digits(use.user.id) +
           u") is filled with the conversion medium " + quoted;
}

}  // namespace

MediaVerdict JudgeMedia(std::vector<MediumUse> uses, const std::vector<HeldMedium> &media) {
    std::stable_sort(uses.begin(), uses.end(), [](const MediumUse &a, const MediumUse &b) {
        return a.user.layer != b.user.layer ? !a.user.layer : a.user.id < b.user.id;
    });
    MediaVerdict verdict;
    for (const MediumUse &use : uses) {
        const auto held =
            std::find_if(media.begin(), media.end(), [&](const HeldMedium &m) { return m.name == use.medium; });
        if (held != media.end()) {
            if (!held->holdsPhosphor)
                verdict.warnings.push_back(u"Conversion medium " + use.medium + u" holds no phosphor: it converts "
                                           u"nothing. " + UserText(use) +
                                           u", which section %Conversion holds without a phosphor, so the light "
                                           u"passes it unconverted. Tick the medium's phosphors on the Conversion "
                                           u"page if it is to convert.");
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
        verdict.warnings.clear();
        return verdict;
    }
    return verdict;
}

}  // namespace platform
