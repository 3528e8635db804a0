#include "platform/ConversionMedium.h"

#include <algorithm>

namespace platform {

std::u16string UnheldMediumRefusal(std::u16string_view medium, const MediumUser &user,
                                   const std::vector<HeldMedium> &media) {
    const auto held = std::find_if(media.begin(), media.end(), [&](const HeldMedium &m) { return m.name == medium; });
    if (held != media.end() && held->holdsPhosphor)
        return {};
    const std::u16string quoted = u"\"" + std::u16string(medium) + u"\"";
    std::u16string id;
    for (char c : std::to_string(user.id))
        id += static_cast<char16_t>(c);
    std::u16string who;
    if (user.layer) {
        who = u"Section %BOUNDSPARAMETERS: the conversion layer on the heterostructure (bound ID=" + id +
              u") is made of the conversion medium " + quoted;
    } else {
        const std::u16string_view name = user.blockName.empty() || user.blockName == u"-" ? u"No Name" : user.blockName;
        who = u"Section %BLOCKSPARAMETERS: block \"" + std::u16string(name) + u"\" (ID=" + id +
              u") is filled with the conversion medium " + quoted;
    }
    const std::u16string choose = user.layer ? u"the layer with Bounds Param" : u"the block with Blocks Param";
    const std::u16string where = u" on the Blocks And Bounds tab of the lamp's Blocks page";
    if (held != media.end())
        return u"Conversion medium " + std::u16string(medium) + u" holds no phosphor. " + who +
               u", which section %Conversion holds without a phosphor: its light would leave unconverted. Tick the "
               u"medium's phosphors on the Conversion page, or choose another medium for " + choose + where + u".";
    std::u16string names;
    for (const HeldMedium &m : media)
        names += (names.empty() ? u"\"" : u", \"") + m.name + u"\"";
    // The first sentence is the run's own, which scripts may look for.
    return u"Invalid conversion medium " + std::u16string(medium) +
           (user.layer ? u" in layer on heterostructure. " : u". ") + who +
           u", which section %Conversion does not hold (it holds " + (names.empty() ? u"none" : names) +
           u"). Choose a held medium for " + choose + where + u", or add " + quoted +
           u" with its phosphors on the Conversion page.";
}

}  // namespace platform
