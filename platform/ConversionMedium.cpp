#include "platform/ConversionMedium.h"

#include <algorithm>

namespace platform {

std::u16string UnheldMediumRefusal(std::u16string_view medium, const MediumUser &user,
                                   const std::vector<std::u16string> &media) {
    if (std::find(media.begin(), media.end(), medium) != media.end())
        return {};
    const std::u16string quoted = u"\"" + std::u16string(medium) + u"\"";
    std::u16string held;
    for (const std::u16string &name : media)
        held += (held.empty() ? u"\"" : u", \"") + name + u"\"";
    const std::u16string id = [&] {
        std::u16string digits;
        for (char c : std::to_string(user.id))
            digits += static_cast<char16_t>(c);
        return digits;
    }();
    // The first sentence is the run's own, which scripts may look for.
    std::u16string text = u"Invalid conversion medium " + std::u16string(medium);
    if (user.layer) {
        text += u" in layer on heterostructure. Section %BOUNDSPARAMETERS: the conversion layer on the "
                u"heterostructure (bound ID=" + id + u")";
    } else {
        const std::u16string_view name = user.blockName.empty() || user.blockName == u"-" ? u"No Name" : user.blockName;
        text += u". Section %BLOCKSPARAMETERS: block \"" + std::u16string(name) + u"\" (ID=" + id + u")";
    }
    text += (user.layer ? u" is made of the conversion medium " : u" is filled with the conversion medium ") + quoted +
            u", which section %Conversion does not hold (it holds " + (held.empty() ? u"none" : held) +
            u"). Choose a held medium for the " + (user.layer ? u"layer with Bounds Param" : u"block with Blocks Param") +
            u" on the Blocks And Bounds tab of the lamp's Blocks page, or add " + quoted + u" on the Conversion page.";
    return text;
}

}  // namespace platform
