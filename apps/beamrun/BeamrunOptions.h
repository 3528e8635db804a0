#pragma once

#include "outside/solver/options/SolverOptions.h"

#include <string>
#include <vector>

// The command line of beamrun, the batch front of the solver library: one
// project file and options, each run parameter under the solver's own key
// ("--Nray=200000" or "--Nray 200000").

struct TBeamrunOptions {
    std::string project;
    // 0: ray tracing; 1..6: a heat run of that mode.
    int heatMode = 0;
    int threads = 1;
    int sectors = 1;
    std::string temperatureFile;
    // --circuit: CircuitSolver in place of a run; times in ms, 0 for the project's own.
    bool circuit = false;
    double circuitTimeMs = 0;
    double circuitStepMs = 0;
    // SetFlag types to set before the run.
    std::vector<int> flags;
    // Module options: "" as options.mod says, else "Y" or "N"; -1 as options.mod says.
    std::string photometricFile;
    int lensFacets = -1;
    bool progress = true;
    bool help = false;
    // The value text of each solver option, in SolverOptions() order.
    std::vector<std::string> values;

    // The parameter text of SetParameter type 1, 2 or 3 ("key=value;" items).
    std::string ParameterText(int type) const;
    // The value of a key (as given or its default).
    std::string Value(const std::string &key) const;
};

// Parses the arguments (without the program name); the default thread count
// is threadsDefault. An empty text on success, else the error for the user.
std::string ParseBeamrunOptions(const std::vector<std::string> &arguments, int threadsDefault,
                                TBeamrunOptions &options);

// The --help text.
std::string BeamrunHelp(int threadsDefault);
