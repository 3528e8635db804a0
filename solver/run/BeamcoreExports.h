#pragma once

#include <cstdint>

// The exports of libBeamcore.so, as beamrun, the Solver page and the tests bind
// them by name. Texts are zero-terminated UTF-16; a returned text belongs to the
// library and stays valid until the next call into it.
extern "C" {
using BeamcoreMessageFn = void (*)(const char16_t *line);
using BeamcoreIterationProc = void (*)(std::int32_t iteration, double residual, double value);
using BeamcoreTimeProc = void (*)(double timeS, double residual, double value);
using BeamcorePlainProc = void (*)();
// Returns false to stop the circuit run.
using BeamcoreCircuitProgressFn = bool (*)(std::int32_t percent);

using StartSolverFn = const char16_t *(*)(const char16_t *hostPath, const char16_t *project,
                                          BeamcoreMessageFn callback, std::int32_t sectors, double temperatureK);
using EndSolverFn = const char16_t *(*)();
using GetProgressIndexFn = std::int32_t (*)(std::int32_t *stage);
using SetParameterFn = bool (*)(const char16_t *text, std::int32_t type);
using SetProcedureFn = void (*)(BeamcoreIterationProc p1, BeamcoreIterationProc p2, BeamcoreTimeProc p3,
                                BeamcoreTimeProc p4, BeamcorePlainProc p5);
using SetFlagFn = bool (*)(std::int32_t value, std::int32_t type);
using SetNumThreadFn = std::int32_t (*)(std::int32_t n);
using RayTracingFn = bool (*)();
using HeatSolverFn = bool (*)(std::int32_t mode);
using GetLedTemperatureFn = double (*)(std::int32_t die);
using CircuitSolverFn = const char16_t *(*)(const char16_t *hostPath, const char16_t *file,
                                            BeamcoreCircuitProgressFn progress, double temperatureK,
                                            double fullTimeS, double timeStepS);
// Private, for the circuit editor's check.
using CircuitDriveRefusalFn = const char16_t *(*)(const char16_t *hostPath, const char16_t *file,
                                                  double temperatureK);
}
