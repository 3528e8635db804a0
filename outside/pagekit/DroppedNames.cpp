#include "outside/pagekit/DroppedNames.h"

#include <algorithm>

namespace pagekit {

std::u16string DroppedNames::Since(int change) const {
    std::u16string names;
    // Counts only grow between a read and a clear, so the log is in count
    // order: the edits since the change are its tail.
    const auto from = std::partition_point(dropped.begin(), dropped.end(),
                                           [change](const auto &entry) { return entry.second < change; });
    for (auto it = from; it != dropped.end(); ++it) {
        const std::u16string &name = it->first;
        // A name dropped, added again and dropped once more is said once.
        const std::u16string item = name + u';';
        if ((u';' + names).find(u';' + item) == std::u16string::npos)
            names += item;
    }
    return names;
}

}  // namespace pagekit
