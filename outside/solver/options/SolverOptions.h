#pragma once

#include <string>
#include <vector>

// The options of a run of the solver library as a table a front can iterate:
// beamrun builds its command line and help from it, a settings page its fields.
// Each entry says where its value goes in the library.

enum class TSolverOptionTarget {
    Parameter,        // SetParameter of `type`, as the item "key=value;"
    TemperatureFile,  // SetParameter type 4, the text itself
    Flag,             // SetFlag of `type` before the run, when on
    Threads,          // SetNumThread
    Sectors,          // the sector count of StartSolver
    HeatMode,         // HeatSolver with this mode in place of RayTracing
    Circuit,          // CircuitSolver on the project in place of a run
    CircuitFullTime,  // CircuitSolver's full time, given in ms
    CircuitTimeStep,  // CircuitSolver's time step, given in ms
    ModuleOption,     // a line of the module options file "options.mod"
};

struct TSolverOption {
    const char *key;       // the solver's own key where it has one
    const char *fallback;  // default text; "" when the option is off or the front decides
    // "count" (real >= 0), "rays" (real, whole part >= 1), "final rays" (real,
    // whole part > 10), "integer", "real", "flag" (Y or N), "positive"
    // (integer >= 1), "mode" (integer 1..6), "facets" (0, or 3..20), "time"
    // (real > 0), "growth" (real >= 1), "file", or "switch" (no value: on when
    // given).
    const char *kind;
    TSolverOptionTarget target;
    int type;  // SetParameter or SetFlag type; 0 otherwise
    const char *help;
    // What a settings page calls the option, with its unit ("Rays per pass",
    // "Far-field radius, mm"); the key stays the solver's name for it.
    const char *caption;
};

// Every option, in the order beamrun shows them; run parameters in the order
// the solver reads them.
const std::vector<TSolverOption> &SolverOptions();

// The table index of a key, -1 when unknown.
int SolverOptionIndex(const std::string &key);

// "" when the text is a value of the option's kind, else what it takes
// ("a real", "Y or N", ...).
std::string SolverOptionValueError(const TSolverOption &option, const std::string &text);

// The same for a run of the heat mode (0 ray tracing): the bound of the final
// pass's rays holds only where a final pass runs (heat modes 3 to 6); any other
// run takes any count there and never reads it.
std::string SolverOptionValueError(const TSolverOption &option, const std::string &text, int heatMode);

// The value a run uses for the text where the solver clamps it (Nmesh to
// 20..1000), "" where it uses the text as it is.
std::string SolverOptionValueUsed(const TSolverOption &option, const std::string &text);

// Why a run of the heat mode (0 ray tracing), or the circuit run, does not read
// the option ("only an unsteady heat run starts from a temperature file"); ""
// when it reads it.
std::string SolverOptionUnread(const TSolverOption &option, int heatMode, bool circuit);

// Values in table order, each its option's fallback.
std::vector<std::string> DefaultSolverOptionValues();

// The parameter text of SetParameter type 1, 2 or 3 ("key=value;" items) from
// values in table order. The type-2 text carries the ambient temperature "T"
// as "T0".
std::string SolverParameterText(int type, const std::vector<std::string> &values);
