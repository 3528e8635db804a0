/*
 * One table describes each run option, and the functions after it answer questions from that
 * table: where a key stands, whether a text is a valid value, which value is used instead, and why
 * a run would not read the option. Values travel as a vector of strings parallel to the table,
 * filled with defaults by DefaultSolverOptionValues and turned into parameter text by
 * SolverParameterText. The row order therefore ties the table, the indices and the value vectors
 * together. Checks answer with an empty string when there is nothing to object to, otherwise with
 * a phrase to show the user.
 */
#include "outside/solver/options/SolverOptions.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The table is built on the first call and lives until the program ends, so references to it and
// to its rows stay valid.
const std::vector<TSolverOption> &SolverOptions() {
    using T = TSolverOptionTarget;
    // A row gives key, default, kind of value, target, type, help text and label. The kind must be
    // one of the words SolverOptionValueError tests, since an unknown word is checked as a plain
    // real. For Parameter rows the type selects the parameter text the row goes into, and the
    // order here is the order in that text. An empty default means that the option has none.
    static const std::vector<TSolverOption> options = {
        {"heat", "", "mode", T::HeatMode, 0,
         "heat run instead of ray tracing: 1 steady, 2 unsteady, 3 steady with ray tracing and a "
         "preliminary pass, 4 unsteady with ray tracing and a preliminary pass, 5 steady with ray "
         "tracing, 6 unsteady with ray tracing", "Run kind"},
        {"circuit", "", "switch", T::Circuit, 0,
         "run the project's driving circuit (its \"%Electric\" section) in place of a lamp run and write "
         "the circuit's results (time curves, powers, spectrum) to <name>_circuit.txt", "Driving circuit only"},
        {"circuit-time", "", "time", T::CircuitFullTime, 0,
         "full time of the circuit run in ms (default: the project's \"MaxTime\", else 100)", "Full time, ms"},
        {"circuit-step", "", "time", T::CircuitTimeStep, 0,
         "time step of the circuit run in ms (default: the project's \"TimeStep\", else 0.01)", "Time step, ms"},
        {"threads", "", "positive", T::Threads, 0,
         "threads of the ray loop and the colour step; by default as many as the machine has cores", "Threads"},
        {"sectors", "1", "positive", T::Sectors, 0, "azimuthal sectors of the axisymmetric lamp", "Azimuthal sectors"},
        {"temperature-file", "", "file", T::TemperatureFile, 4,
         "results file whose temperature field starts the heat run", "Start temperatures from file"},
        {"skip-ray-pass", "", "switch", T::Flag, 1,
         "set the stop-ray-pass flag at the start; every ray pass clears it again as it begins, so what "
         "stays is its twin, the stop-coupling flag: heat steps end their inner iterations after the "
         "third and unsteady steps are not halved (a quick, coarse heat run)", "Coarse heat steps"},
        {"local-conversion-temperature", "", "switch", T::Flag, 4,
         "phosphor conversion takes the temperature of the cell it happens in instead of T (heat modes "
         "3 to 6 switch this on themselves)", "Conversion at cell temperature"},
        {"photometric-file", "", "flag", T::ModuleOption, 0,
         "Y: write the photometric file <name>.ies, N: don't (default: as options.mod in beamrun's "
         "folder says; the shipped file has \"SaveIES=Y;\")", "Photometric file (.ies)"},
        {"lens-facets", "", "facets", T::ModuleOption, 0,
         "facets of a faceted lens, 3 to 20; 0 a round lens (default: as options.mod says, where "
         "a line \"ModLens=Y;N=6;\" asks for 6; the shipped file asks for none)", "Lens facets"},
        {"Nray", "1000000", "rays", T::Parameter, 1, "rays traced in a ray-tracing pass", "Rays per pass"},
        {"Nmesh", "50", "integer", T::Parameter, 1,
         "far-field grid: Nmesh x Nmesh squares over the hemisphere of directions (20..1000)",
         "Far-field squares per side"},
        {"Imin", "0.01", "real", T::Parameter, 1, "a ray whose weight falls to this or below ends",
         "Smallest ray weight"},
        {"Radius", "1000", "real", T::Parameter, 1,
         "far-field radius in mm; must exceed the lamp's corner distance", "Far-field radius, mm"},
        {"T", "300", "real", T::Parameter, 1,
         "ambient temperature in K, also the dice temperature (sets T0 too) and that of the circuit "
         "run", "Ambient temperature, K"},
        {"RefInd", "1", "real", T::Parameter, 1, "refractive index of the medium around the lamp",
         "Refractive index outside"},
        // The check keeps it in the emitter record, which no emission reads: every
        // pass emits from the dice by their own patterns.
        {"Distr", "0", "integer", T::Parameter, 1,
         "stored with the run parameters and handed to the heterostructure check; no run changes with it",
         "Emission distribution (stored only)"},
        {"alpha", "100000", "real", T::Parameter, 2,
         "heat transfer coefficient in W/m^2/K of outer surfaces without a condition",
         "Heat transfer coefficient, W/(m²·K)"},
        {"Residial", "0.001", "real", T::Parameter, 2, "tolerance of the inner iterations of a heat step",
         "Heat step tolerance"},
        {"Iter", "10000", "integer", T::Parameter, 2, "inner iterations per heat step", "Heat step iterations"},
        {"Nray1", "100000", "count", T::Parameter, 2,
         "rays per die of the preliminary pass (heat modes 3 and 4); below 10 there is no preliminary "
         "pass and the heat loop runs without the light's heat", "Rays per die, preliminary pass"},
        {"Nray2", "100000", "final rays", T::Parameter, 2,
         "rays of the final pass after a heat run (heat modes 3 to 6), more than 10", "Rays of the final pass"},
        {"StIter", "100", "integer", T::Parameter, 2, "iterations of the steady loop", "Steady iterations"},
        {"StRelax", "0.9", "real", T::Parameter, 2, "relaxation factor of the steady loop", "Steady relaxation factor"},
        {"StResidial", "0", "real", T::Parameter, 2, "convergence tolerance of the steady loop in K",
         "Steady tolerance, K"},
        {"TimeMax", "0", "real", T::Parameter, 3, "end time of an unsteady run in ms", "End time, ms"},
        {"SaveStep", "1", "real", T::Parameter, 3, "interval of saved frames of an unsteady run in ms",
         "Frame interval, ms"},
        {"DeltaMax", "1", "real", T::Parameter, 3,
         "largest temperature change in K that one time step of an unsteady run may make; a step that "
         "changes the temperature more is made again with half its length",
         "Largest ΔT per time step, K"},
        {"DeltaMin", "0.1", "real", T::Parameter, 3,
         "smallest temperature change in K per time step of an unsteady run; after a step that changes "
         "the temperature less, the next step is longer by the growth factor",
         "Smallest ΔT per time step, K"},
        {"IncreaseStep", "1.2", "growth", T::Parameter, 3, "growth factor of the time step, at least 1",
         "Time step growth factor"},
        {"HighStep", "5", "real", T::Parameter, 3, "stored with the run parameters", "High step (stored only)"},
        {"Limit", "N", "flag", T::Parameter, 3, "Y: limit the time step of an unsteady run", "Limit the time step"},
        {"Kvasi", "N", "flag", T::Parameter, 3, "Y: quasi-steady unsteady run", "Quasi-steady run"},
    };
    return options;
}

// Keys are compared whole and with case, so "Nray" does not match "Nray1" and "t" does not find
// "T". An unknown key gives -1, which a caller must test before using it as an index.
int SolverOptionIndex(const std::string &key) {
    const auto &options = SolverOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (key == options[i].key)
            return static_cast<int>(i);
    return -1;
}

// Returns what was expected, such as "Y or N", and not a full sentence; the caller has to add the
// option and the wrong text. Only the text itself is judged here, without regard to the kind of
// run.
std::string SolverOptionValueError(const TSolverOption &option, const std::string &text) {
    const std::string kind = option.kind;
    if (kind == "flag")
        return text == "Y" || text == "N" ? "" : "Y or N";
    // Only an empty name is refused; whether the file exists is not looked at.
    if (kind == "file")
        return text.empty() ? "a file name" : "";
    // A switch may stand alone, which arrives as empty text, or carry an explicit Y or N.
    if (kind == "switch")
        return text.empty() || text == "Y" || text == "N" ? "" : "no value";
    if (kind == "integer" || kind == "positive" || kind == "mode" || kind == "facets") {
        std::int32_t value = 0;
        // The parse result is tested before the value in each case below, so the 0 left by a
        // failed parse can't pass as the valid 0 of "facets".
        const bool integer = platform::ParseInt32(text, value);
        if (kind == "facets")
            return integer && (value == 0 || (value >= 3 && value <= 20)) ? "" : "0 or a count from 3 to 20";
        if (kind == "positive")
            return integer && value >= 1 ? "" : "a count of at least 1";
        // Callers take 0 as ray tracing before they get here; it is accepted all the same.
        if (kind == "mode")
            return integer && value >= 1 && value <= 6 ? "" : "0 (ray tracing) or a mode from 1 to 6";
        return integer ? "" : "an integer";
    }
    double value = 0;
    // Infinity and NaN are refused here for all the kinds that follow, so their range tests see
    // finite numbers only.
    const bool real = platform::ParseDouble(text, value) && std::isfinite(value);
    // A count may be 0 and need not be whole: 2.5 passes.
    if (kind == "count")
        return real && value >= 0 ? "" : "a count";
    // The solver takes the whole part: a pass of no rays makes nothing, and the
    // final pass of a heat run fails with 10 rays or fewer.
    if (kind == "rays")
        return real && std::trunc(value) >= 1 ? "" : "a count of at least 1";
    // The whole part decides: 10.9 becomes 10 and is refused, 11 is accepted.
    if (kind == "final rays")
        return real && std::trunc(value) > 10 ? "" : "a count above 10";
    if (kind == "time")
        return real && value > 0 ? "" : "a time above 0";
    if (kind == "growth")
        return real && value >= 1 ? "" : "a factor of at least 1";
    // Reached by "real" and by any kind not named above: a finite number is enough, whatever its
    // sign.
    return real ? "" : "a real";
}

// The same check with the run kind known. The strict limit on the final pass matters only in heat
// modes 3 to 6: a value of 5 for Nray2 is refused in mode 5 but accepted in mode 1, where no final
// pass reads it.
std::string SolverOptionValueError(const TSolverOption &option, const std::string &text, int heatMode) {
    const bool finalPass = heatMode >= 3 && heatMode <= 6;
    if (std::string(option.kind) == "final rays" && !finalPass) {
        // The kind is changed in a copy, because the row passed in may be the shared table's own.
        // The text must still be a count, so "abc" or -1 is refused in every mode.
        TSolverOption unread = option;
        unread.kind = "count";
        return SolverOptionValueError(unread, text);
    }
    return SolverOptionValueError(option, text);
}

// Tells which value takes the place of the given one, or nothing when the given one stands. Only
// Nmesh is ever replaced: 5 gives "20", 2000 gives "1000" and 50 gives "". Text that is no integer
// also gives "", as reporting it is left to SolverOptionValueError.
std::string SolverOptionValueUsed(const TSolverOption &option, const std::string &text) {
    // The far-field grid's bounds (solver/photometry/FarField.h).
    std::int32_t value = 0;
    if (std::string(option.key) != "Nmesh" || !platform::ParseInt32(text, value))
        return "";
    const std::int32_t used = std::clamp<std::int32_t>(value, 20, 1000);
    return used == value ? "" : std::to_string(used);
}

// Returns why the chosen run ignores the option, or "" when the run reads it. The order of the
// tests matters: a circuit run is settled first, whatever the heat mode, and options with a rule
// of their own come before the general rules by type, which would give them a wider or a wrong
// answer.
std::string SolverOptionUnread(const TSolverOption &option, int heatMode, bool circuit) {
    using T = TSolverOptionTarget;
    const std::string key = option.key;
    const bool circuitTime = option.target == T::CircuitFullTime || option.target == T::CircuitTimeStep;
    // The circuit solver is given the ambient temperature and its times, nothing else.
    if (circuit)
        return circuitTime || option.target == T::Circuit || key == "T" ? ""
                                                                         : "the circuit run reads only T and its times";
    if (circuitTime)
        return "only the circuit run reads it";
    // Modes 2, 4 and 6 are the unsteady ones. The test above 0 is needed because 0, ray tracing,
    // is even too.
    const bool unsteady = heatMode > 0 && heatMode % 2 == 0;
    // Heat modes 1 and 2 solve the heat alone: no ray, no far field, no photometry.
    const bool traces = heatMode == 0 || heatMode >= 3;
    if (option.target == T::TemperatureFile)
        return unsteady ? "" : "only an unsteady heat run starts from a temperature file";
    if (key == "skip-ray-pass")
        return heatMode > 0 ? "" : "only a heat run has heat steps to cut";
    if (key == "local-conversion-temperature" || key == "photometric-file")
        return traces ? "" : "heat modes 1 and 2 trace no rays";
    // The remaining options that are not parameters, such as threads or sectors, count as read by
    // any lamp run. Stopping here also keeps their type numbers away from the type rules below,
    // which are meant for parameters.
    if (option.target != T::Parameter)
        return "";
    // A heat run traces its passes with Nray1 and Nray2 rays in place of Nray.
    if (key == "Nray")
        return heatMode == 0 ? "" : "a heat run traces Nray1 and Nray2 rays";
    // Nray1 and Nray2 are of type 2, whose general rule below only rules out ray tracing. Without
    // their own tests, Nray1 would count as read in mode 5, which has no preliminary pass.
    if (key == "Nray1")
        return heatMode == 3 || heatMode == 4 ? "" : "only heat modes 3 and 4 make a preliminary pass";
    if (key == "Nray2")
        return heatMode >= 3 ? "" : "only heat modes 3 to 6 make a final pass";
    // T is left out of this rule because a heat run needs it without any rays: SolverParameterText
    // also writes it as T0 among the heat parameters. Nmesh in mode 2, by contrast, is reported as
    // unread.
    if (option.type == 1 && key != "T" && !traces)
        return "heat modes 1 and 2 trace no rays";
    if (option.type == 2 && heatMode == 0)
        return "only a heat run reads it";
    // In mode 5, for example, TimeMax gets this answer, while in mode 6 it falls through and
    // counts as read.
    if (option.type == 3 && !unsteady)
        return "only an unsteady heat run reads it";
    return "";
}

// Gives one entry per table row in table order, empty for options without a default, so an index
// from SolverOptionIndex fits this vector as well.
std::vector<std::string> DefaultSolverOptionValues() {
    std::vector<std::string> values;
    for (const TSolverOption &option : SolverOptions())
        values.emplace_back(option.fallback);
    return values;
}

// Joins the parameters of one type as "key=value;" in table order. With the defaults, type 2
// begins "alpha=100000;T0=300;Residial=0.001;". Values are copied as they stand, neither checked
// nor clamped, so a caller validates them first.
std::string SolverParameterText(int type, const std::vector<std::string> &values) {
    const auto &options = SolverOptions();
    // A vector shorter than the table is allowed: the rows past its end take their defaults. An
    // empty string inside the vector is not replaced and would be written as "key=;".
    const auto value = [&](std::size_t i) { return i < values.size() ? values[i] : std::string(options[i].fallback); };
    std::string text;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Both tests are needed, since the type numbers are used by other targets too:
        // skip-ray-pass is of type 1 but is a flag and must not appear among the parameters.
        if (options[i].target != TSolverOptionTarget::Parameter || options[i].type != type)
            continue;
        text += std::string(options[i].key) + "=" + value(i) + ";";
        // T0 has no row of its own; it repeats the value of T, which is a type 1 parameter, so the
        // ambient and the dice temperature agree in both texts. The index is used without a test
        // for -1, so the table must keep its "T" row.
        if (type == 2 && std::string(options[i].key) == "alpha")
            text += "T0=" + value(static_cast<std::size_t>(SolverOptionIndex("T"))) + ";";
    }
    return text;
}
