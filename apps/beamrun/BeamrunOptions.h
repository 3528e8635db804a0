#pragma once

#include "outside/solver/options/SolverOptions.h"

#include <functional>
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
    // Where each value came from, in the same order.
    enum class Source { Default, Project, CommandLine };
    std::vector<Source> sources;

    // The parameter text of SetParameter type 1, 2 or 3 ("key=value;" items).
    std::string ParameterText(int type) const;
    // The value of a key (as given or its default).
    std::string Value(const std::string &key) const;
};

// The run settings a project holds (its "%Solver" section as the Solver page
// saves it): a value text per option in SolverOptions() order, or none.
using ProjectSettingsReader = std::function<std::vector<std::string>(const std::string &project)>;

// Parses the arguments (without the program name); the default thread count
// is threadsDefault. The project's stored settings (readProject, when given)
// take the place of the options' defaults, and the command line overrides
// them; a run kind chosen on the command line (--heat, --circuit) replaces
// the project's. An empty text on success, else the error for the user.
std::string ParseBeamrunOptions(const std::vector<std::string> &arguments, int threadsDefault,
                                TBeamrunOptions &options, const ProjectSettingsReader &readProject = {});

// The settings the run used, for its summary: the run kind, then each value
// given on the command line or taken from the project, with where it came from;
// projectUnread, when not empty, is why the project's own settings were not read.
std::string BeamrunSettingsLine(const TBeamrunOptions &options, const std::string &projectUnread = {});

// The --help text.
std::string BeamrunHelp(int threadsDefault);
