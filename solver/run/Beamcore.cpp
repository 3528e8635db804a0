// The exported interface of the solver library. Every export works on the one
// process-wide solver object; no exception leaves an export. A returned text
// stays valid until the next call into the library.

#include "platform/Export.h"
#include "platform/Utf16.h"
#include "solver/run/Solver.h"

#include <cstdint>
#include <string>

namespace {

std::u16string &ResultText() {
    static std::u16string text;
    return text;
}

const char16_t *Returned(std::u16string text) {
    ResultText() = std::move(text);
    return ResultText().c_str();
}

std::u16string Text(const char16_t *text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

LUCIDRA_EXPORT const char16_t *StartSolver(const char16_t *hostPath, const char16_t *project,
                                           SolverMessageCallback callback, std::int32_t sectors,
                                           double temperatureK) {
    try {
        return Returned(Solver().StartSolver(Text(hostPath), Text(project), callback, sectors, temperatureK));
    } catch (...) {
        return Returned(u"Error: Exception.");
    }
}

LUCIDRA_EXPORT const char16_t *EndSolver() { return u"End solver: Ok."; }

LUCIDRA_EXPORT std::int32_t GetProgressIndex(std::int32_t *stage) {
    if (stage)
        *stage = GetStage();
    return ProgressPercent();
}

LUCIDRA_EXPORT bool SetParameter(const char16_t *text, std::int32_t type) {
    try {
        return Solver().SetParameter(Text(text), type);
    } catch (...) {
        return false;
    }
}

LUCIDRA_EXPORT void SetProcedure(HeatIterationProc p1, HeatIterationProc p2, HeatTimeProc p3,
                                 HeatTimeProc p4, PlainProc p5) {
    Solver().SetProcedure(p1, p2, p3, p4, p5);
}

LUCIDRA_EXPORT bool SetFlag(std::int32_t value, std::int32_t type) {
    return Solver().SetFlag((value & 0xFF) != 0, type);
}

LUCIDRA_EXPORT std::int32_t SetNumThread(std::int32_t n) { return Solver().SetNumThread(n); }

LUCIDRA_EXPORT bool RayTracing() {
    try {
        return Solver().RayTracing();
    } catch (...) {
        Solver().EndRun();
        return false;
    }
}

LUCIDRA_EXPORT bool HeatSolver(std::int32_t mode) {
    try {
        return Solver().HeatSolver(mode);
    } catch (...) {
        Solver().EndRun();
        return false;
    }
}

LUCIDRA_EXPORT double GetLedTemperature(std::int32_t die) { return Solver().GetLedTemperature(die); }

LUCIDRA_EXPORT const char16_t *CircuitSolver(const char16_t *hostPath, const char16_t *file,
                                             CircuitProgressProc progress, double temperatureK,
                                             double fullTimeS, double timeStepS) {
    try {
        return Returned(Solver().CircuitSolver(Text(hostPath), Text(file), progress, temperatureK, fullTimeS,
                                               timeStepS));
    } catch (...) {
        return Returned(u"Error: Circuit solver has been crashed.");
    }
}

// Private, for the circuit editor's check: why no run can make light from the
// circuit file's driving circuit, solved once as a run's first solve; "" when
// a die gets current.
LUCIDRA_EXPORT const char16_t *CircuitDriveRefusal(const char16_t *hostPath, const char16_t *file,
                                                   double temperatureK) {
    try {
        return Returned(Solver().CircuitDriveRefusal(Text(hostPath), Text(file), temperatureK));
    } catch (...) {
        return Returned(u"");
    }
}
