#include "circuit/DiodeLedTypes.h"

namespace circuit_text {

const TypedElement *DiodeNamingLedType(const std::vector<TypedElement> &elements, const std::u16string &ledType) {
    constexpr int DiodeKind = 3;
    for (const TypedElement &element : elements)
        if (element.kind == DiodeKind && !ledType.empty() && element.value == ledType)
            return &element;
    return nullptr;
}

}  // namespace circuit_text
