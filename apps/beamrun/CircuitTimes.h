#pragma once

#include <string>

// The run times the circuit editor keeps with a project: "MaxTime" (full time)
// and "TimeStep" of its "%LedLinking" section, in ms, read as the editor reads
// them. Each is left as it is when the section or its key is missing or holds
// no time above 0. The result is empty, or the error line of a damaged section
// (its name, line and cause): the times are then left as they are.
std::string ReadCircuitTimes(const std::string &projectText, double &fullTimeMs, double &timeStepMs);
