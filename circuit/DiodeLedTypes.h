#pragma once

#include <map>
#include <string>
#include <vector>

// Which LED types the diodes of a circuit name. A diode (an element of kind 3,
// an LED of the lamp or a plain diode) takes its current-voltage curve from the
// LED type its value names, so a circuit that runs needs those types whether or
// not a die holds them. The circuit editor's Check and the solver's runs ask
// their own circuit the same question here, so they call the same diode.
namespace circuit_text {

// The element kind of a diode (chain), in the editor's circuit and the solver's.
inline constexpr int DiodeKind = 3;

// An element of a circuit as the question sees it.
struct TypedElement {
    int id = 0;
    int kind = 0;
    std::u16string value;
};

// Each LED type a diode names, with the ID of the first diode, in element
// order, that names it (exactly, as the LED list looks names up).
using LedTypeDiodes = std::map<std::u16string, int>;
LedTypeDiodes DiodesByLedType(const std::vector<TypedElement> &elements);

// The run's refusal of a diode whose LED type is not in the list; line 0 when
// the circuit is not a file's (the editor's, before it is saved).
std::u16string InvalidDiodeText(int id, int line, const std::u16string &ledType);

}  // namespace circuit_text
