#pragma once

#include <string>

// The run times the circuit editor keeps with a project: "MaxTime" (full time)
// and "TimeStep" of its "%LedLinking" section, in ms. Each is left as it is
// when the section or its key is missing or holds no time above 0.
void ReadCircuitTimes(const std::string &projectText, double &fullTimeMs, double &timeStepMs);
