#pragma once

#include <functional>
#include <string>
#include <vector>

// The user functions of the program folder's libFunctions.so bound for the
// builders (once; without the library functions evaluate as missing).
void BindUserFunctions();

// What the run says of a material line's user functions: "" when each key the
// run reads as a number or, beginning with "#", a function (COND, RHO, CP,
// RERFINDEX, ABSORINDEX) names one the list holds compiled, else
// "Material <name>: " and the first refusal. A line of its name alone is
// refused as such.
std::u16string MaterialFunctionRefusal(const std::u16string &line);

// A material no block uses, or an LED type no die uses, is left out of a run:
// a fault of it stops neither the run nor Check, which both say it in these words.
std::u16string UnusedMaterialWarning(const std::u16string &refusal);
std::u16string UnusedLedTypeWarning(const std::u16string &refusal);
// A fault of an LED type no die holds but a diode of the running circuit names
// (its element ID): the circuit takes the diode's curve from it, so it refuses.
std::u16string DiodeLedTypeRefusal(const std::u16string &refusal, int diodeId);
// A fault of an LED type no die holds and only a diode of a circuit that does
// not drive the dice names: the lamp's run leaves it out, the circuit's own
// run refuses it.
std::u16string CircuitOnlyLedTypeWarning(const std::u16string &refusal, int diodeId);

// The user function faults of a list of material lines as the run takes them:
// the first of a material used(n) (n from 1) says a block holds is the
// refusal; each of a material no block holds is a warning. Callers say the
// warnings first.
struct MaterialFunctionFaults {
    std::u16string refusal;
    std::vector<std::u16string> warnings;
};
MaterialFunctionFaults FindMaterialFunctionFaults(const std::vector<std::u16string> &lines,
                                                  const std::function<bool(int)> &used);
