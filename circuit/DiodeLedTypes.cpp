/*
 * Finds the LED types that a circuit's diodes name and words the refusal of a diode whose type is
 * not in the LED list.
 */
#include "circuit/DiodeLedTypes.h"

#include <string>

namespace circuit_text {

LedTypeDiodes DiodesByLedType(const std::vector<TypedElement> &elements) {
    LedTypeDiodes diodes;
    for (const TypedElement &element : elements)
        if (element.kind == DiodeKind && !element.value.empty())
            diodes.emplace(element.value, element.id);  // the first keeps its place
    return diodes;
}

std::u16string InvalidDiodeText(int id, int line, const std::u16string &ledType) {
    // Digits and the minus sign are ASCII, so widening them one by one gives valid UTF-16.
    const auto number = [](int n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    return u"Invalid diod (ID=" + number(id) + u")" +
           (line > 0 ? u". Section %Electric, line " + number(line) : std::u16string()) + u": its LED type \"" + ledType +
           u"\" is not in section %LED.";
}

}  // namespace circuit_text
