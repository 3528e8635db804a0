#include "outside/pagekit/DroppedNames.h"

namespace pagekit {

std::u16string DroppedNames::Since(int change) const {
    std::u16string names;
    for (const auto &[name, at] : dropped) {
        if (at < change)
            continue;
        // A name dropped, added again and dropped once more is said once.
        const std::u16string item = name + u';';
        if ((u';' + names).find(u';' + item) == std::u16string::npos)
            names += item;
    }
    return names;
}

}  // namespace pagekit
