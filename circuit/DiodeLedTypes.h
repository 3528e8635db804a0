#pragma once

#include <string>
#include <vector>

// Which LED types the diodes of a circuit name. A diode (an element of kind 3,
// an LED of the lamp or a plain diode) takes its current-voltage curve from the
// LED type its value names, so a circuit that runs needs those types whether or
// not a die holds them. The circuit editor's Check and the solver's runs ask
// their own circuit the same question here, so they call the same diode.
namespace circuit_text {

// An element of a circuit as the question sees it.
struct TypedElement {
    int id = 0;
    int kind = 0;  // 3 diode
    std::u16string value;
};

// The first diode, in element order, whose value names the LED type (exactly,
// as the LED list looks names up); null when none does.
const TypedElement *DiodeNamingLedType(const std::vector<TypedElement> &elements, const std::u16string &ledType);

}  // namespace circuit_text
