/*
 * Holds the process-wide solver object and the host-facing calls that start a job, set its
 * parameters and flags, and end its run. Parameter texts pass through small readers that store
 * each value found in the shared parameters. A job begins with StartSolver, which binds the
 * libraries and reads the project; parameters and flags follow, then one run, and EndRun releases
 * the run's data. After that a new StartSolver is needed, though the parameters and the dice carry
 * over.
 */
#include "solver/run/Solver.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/ResultOutput.h"
#include "solver/model/SolverUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The value of key in a parameter string of "key=value;" items (keys exact; a
// text after the last ";" is no item).
bool GetParamValue(const std::u16string &text, std::u16string_view key, std::u16string &value) {
    // Scans item by item and stops at the first match, so of a repeated key the first counts. With
    // "T=300;Iter=5;" and key "Iter", end is 5 and the item "T=300" fails; start moves to 6, and
    // "Iter=5" gives "5". An item without "=" is skipped, and a value may itself hold "=".
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
            return false;
        const std::u16string_view item(text.data() + start, end - start);
        const std::size_t eq = item.find(u'=');
        if (eq != std::u16string_view::npos && item.substr(0, eq) == key) {
            value.assign(item.substr(eq + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The result says whether the key was present, not whether its value was usable: a value that is
// not finite leaves target as it was and still returns true.
bool ReadReal(const std::u16string &text, std::u16string_view key, double &target) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    const double x = TextToDouble(value);
    if (std::isfinite(x))
        target = x;
    return true;
}

bool ReadInt(const std::u16string &text, std::u16string_view key, int &target) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    target = TextToInt(value);
    return true;
}

// A real truncated to a count (ray counts may exceed 32 bits).
bool ReadCount(const std::u16string &text, std::u16string_view key, std::int64_t &target) {
    double x = 0;
    if (!ReadReal(text, key, x))
        return false;
    // The limit lies below 2^63 (about 9.22e18), since casting a double outside the 64-bit range
    // is undefined. A value of 2500000.9 becomes 2500000. For a value that is not finite, ReadReal
    // leaves x at 0, so the count becomes 0 rather than keeping its old value.
    constexpr double limit = 9.0e18;
    target = std::isfinite(x) ? static_cast<std::int64_t>(std::clamp(std::trunc(x), -limit, limit)) : 0;
    return true;
}

bool ReadFlag(const std::u16string &text, std::u16string_view key, bool &target) {
    std::u16string value;
    if (!GetParamValue(text, key, value))
        return false;
    // The match is exact: "y", "1" or an empty value all clear the flag.
    target = value == u"Y";
    return true;
}

// The OpenMP runtime takes static TLS: keep it for the life of the process so
// that loading and unloading this library stays clean and repeatable.
void PinOpenMpRuntime() { dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); }

}  // namespace

TSolver &Solver() {
    // The lambda runs once, on the first call, so the runtime is pinned before the solver is
    // constructed. The solver holds atomics and cannot be copied; returning a temporary builds it
    // directly in the static.
    static TSolver solver = [] {
        PinOpenMpRuntime();
        return TSolver();
    }();
    return solver;
}

void TSolverFlags::Clear() {
    stopComputations = false;
    stopRayPass = false;
    stopCoupling = false;
    stopLoop = false;
    callProcedure5 = false;
    localConversionTemperature = false;
}

// Forgets only the project and its readiness; the grids, dice and parameters are left alone.
void TSolver::Reset() {
    projectFile.clear();
    jobReady = false;
}

std::u16string TSolver::StartSolver(const std::u16string &hostPath, const std::u16string &project,
                                    SolverMessageCallback callback, int sectors, double temperatureK) {
    SetRandomSeed(InitialRandomSeed);
    std::u16string error = Start(callback, hostPath, project);
    if (!error.empty())
        return error;
    // Set between Start and Setup because Setup sizes and fills the grid values with the sectors
    // and temperature. When Start fails, both keep their earlier values, as does the temperature
    // when the one given is not finite.
    parameters.sectors = std::max(sectors, 1);
    if (std::isfinite(temperatureK))
        parameters.temperature = temperatureK;
    return Setup(project);
}

bool TSolver::SetParameter(const std::u16string &text, int type) {
    TRunParameters &p = parameters;
    // The &= does not short-circuit, so the keys after a missing one are still read. A false
    // result therefore means a partly applied text, not an untouched set of parameters.
    bool all = true;
    switch (type) {
    case 1:
        all &= ReadCount(text, u"Nray", p.nRays);
        all &= ReadInt(text, u"Nmesh", p.nMesh);
        all &= ReadReal(text, u"Imin", p.iMin);
        all &= ReadReal(text, u"Radius", p.radius);
        all &= ReadReal(text, u"T", p.temperature);
        all &= ReadReal(text, u"RefInd", p.refractiveIndex);
        all &= ReadInt(text, u"Distr", p.distribution);
        SetAmbientTemperature(p.temperature);
        return all;
    case 2:
        // Type 2 drops a temperature file given before, so type 4 must come after type 2 for the
        // file to be used.
        p.temperatureFile = false;
        all &= ReadReal(text, u"alpha", p.alpha);
        all &= ReadReal(text, u"T0", p.t0);
        all &= ReadReal(text, u"Residial", p.residual);
        all &= ReadInt(text, u"Iter", p.iterations);
        all &= ReadCount(text, u"Nray1", p.nRays1);
        all &= ReadCount(text, u"Nray2", p.nRays2);
        all &= ReadInt(text, u"StIter", p.steadyIterations);
        all &= ReadReal(text, u"StRelax", p.steadyRelaxation);
        all &= ReadReal(text, u"StResidial", p.steadyResidual);
        // "Parallel" is optional: its absence does not make the result false, and it falls back to
        // 0 instead of keeping its value.
        if (!ReadInt(text, u"Parallel", p.parallel))
            p.parallel = 0;
        SetAmbientTemperature(p.t0);
        return all;
    case 3:
        all &= ReadReal(text, u"TimeMax", p.timeMax);
        all &= ReadReal(text, u"SaveStep", p.saveStep);
        all &= ReadReal(text, u"DeltaMax", p.deltaMax);
        all &= ReadReal(text, u"DeltaMin", p.deltaMin);
        all &= ReadReal(text, u"IncreaseStep", p.increaseStep);
        all &= ReadReal(text, u"HighStep", p.highStep);
        all &= ReadFlag(text, u"Limit", p.limit);
        all &= ReadFlag(text, u"Kvasi", p.kvasi);
        return all;
    case 4:
        // The whole text is the file name here, not a list of "key=value;" items.
        p.temperatureFileName = text;
        p.temperatureFile = true;
        return true;
    default:
        return false;
    }
}

// The dice take the ambient temperature too: a plain ray-tracing run builds
// their curves, powers and spectra at their own temperatures.
void TSolver::SetAmbientTemperature(double temperatureK) {
    // Types 1 and 2 both end here, so the later of the two calls decides the ambient and dice
    // temperatures, even when its own temperature key was missing.
    parameters.ambientTemperature = temperatureK;
    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).T = temperatureK;
}

// Start clears these flags, so one set before StartSolver is lost. Setup polls stopComputations
// between its steps and gives up with a text when it is set.
bool TSolver::SetFlag(bool value, int type) {
    switch (type) {
    case 0:
        flags.stopComputations = value;
        return true;
    case 1:
        flags.stopRayPass = value;
        flags.stopCoupling = value;
        return true;
    case 2:
        flags.stopLoop = value;
        return true;
    case 3:
        flags.callProcedure5 = value;
        return true;
    case 4:
        flags.localConversionTemperature = value;
        return true;
    default:
        return false;
    }
}

int TSolver::SetNumThread(int n) {
    // Out-of-range requests are adjusted, not refused: 0 gives 1 and 1000 gives 256. The caller
    // learns the number in force from the return value.
    nThreads = std::clamp(n, 1, MaxThreads);
    return nThreads;
}

void TSolver::SetProcedure(HeatIterationProc p1, HeatIterationProc p2, HeatTimeProc p3, HeatTimeProc p4,
                           PlainProc p5) {
    procedure1 = p1;
    procedure2 = p2;
    procedure3 = p3;
    procedure4 = p4;
    procedure5 = p5;
}

double TSolver::GetLedTemperature(int die) const {
    // Dice count from 1; -1 marks a number outside the list.
    return die >= 1 && die <= dice.Count() ? dice.Die(die).T : -1;
}

std::vector<std::string> TSolver::RunInputs() const {
    std::vector<std::string> inputs = {platform::Utf16ToUtf8(projectFile)};
    if (parameters.temperatureFile)
        inputs.push_back(platform::Utf16ToUtf8(parameters.temperatureFileName));
    return inputs;
}

void TSolver::EndRun() {
    // Results a run did not commit are not kept: the earlier ones stay.
    ResultOutput().Cancel();
    SetStage(StageEnded);
    SetProgress(0, 7);
    // The dice stay (their temperatures are read after the run); their
    // curves and photon sampling tables are made again by the next run.
    for (int i = 1; i <= dice.Count(); ++i)
        dice.Die(i).ReleaseRunData();
    // RunInputs takes the project path from here, so it has to be called before the run is ended.
    projectFile.clear();
    SetMessageCallback(nullptr);
    jobReady = false;
    // The next run needs a new StartSolver, which reads both grids again.
    lampGrid.Clear();
    AddProgressDone(1);
    heat.lampProblem.Destroy();
    heat.diceProblem.Destroy();
    AddProgressDone(1);
    scene.Reset();
    AddProgressDone(1);
    farField.Clear();
    AddProgressDone(1);
    overlap.Destroy();
    AddProgressDone(1);
    diceGrid.Clear();
    AddProgressDone(1);
}
