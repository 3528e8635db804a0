#pragma once

#include <string>

// The user functions of the program folder's libFunctions.so bound for the
// builders (once; without the library functions evaluate as missing).
void BindUserFunctions();

// What the run says of a material line's user functions: "" when each key the
// run reads as a number or, beginning with "#", a function (COND, RHO, CP,
// RERFINDEX, ABSORINDEX) names one the list holds compiled, else
// "Material <name>: " and the first refusal.
std::u16string MaterialFunctionRefusal(const std::u16string &line);
