#include "apps/beamrun/BeamrunOptions.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstdint>

const std::vector<TRunParameterSpec> &RunParameterSpecs() {
    static const std::vector<TRunParameterSpec> specs = {
        {"Nray", 1, "1000000", "count", "rays traced in a ray-tracing pass"},
        {"Nmesh", 1, "50", "integer",
         "far-field grid: Nmesh x Nmesh squares over the hemisphere of directions (20..1000)"},
        {"Imin", 1, "0.01", "real", "a ray whose weight falls to this or below ends"},
        {"Radius", 1, "1000", "real", "far-field radius in mm; must exceed the lamp's corner distance"},
        {"T", 1, "300", "real", "ambient temperature in K, also the dice temperature (sets T0 too)"},
        {"RefInd", 1, "1", "real", "refractive index of the medium around the lamp"},
        {"Distr", 1, "0", "integer", "heterostructure check of the optical set-up"},
        {"alpha", 2, "100000", "real",
         "heat transfer coefficient in W/m^2/K of outer surfaces without a condition"},
        {"Residial", 2, "0.001", "real", "tolerance of the inner iterations of a heat step"},
        {"Iter", 2, "10000", "integer", "inner iterations per heat step"},
        {"Nray1", 2, "100000", "count", "rays per die of the preliminary pass (heat modes 3 and 4)"},
        {"Nray2", 2, "100000", "count", "rays of the final pass after a heat run (heat modes 3 to 6)"},
        {"StIter", 2, "100", "integer", "iterations of the steady loop"},
        {"StRelax", 2, "0.9", "real", "relaxation factor of the steady loop"},
        {"StResidial", 2, "0", "real", "convergence tolerance of the steady loop in K"},
        {"TimeMax", 3, "0", "real", "end time of an unsteady run in ms"},
        {"SaveStep", 3, "1", "real", "interval of saved frames of an unsteady run in ms"},
        {"DeltaMax", 3, "1", "real", "largest time step in ms"},
        {"DeltaMin", 3, "0.1", "real", "smallest time step in ms"},
        {"IncreaseStep", 3, "1.2", "real", "growth factor of the time step"},
        {"HighStep", 3, "5", "real", "stored with the run parameters"},
        {"Limit", 3, "N", "flag", "Y: limit the time step of an unsteady run"},
        {"Kvasi", 3, "N", "flag", "Y: quasi-steady unsteady run"},
    };
    return specs;
}

namespace {

int SpecIndex(const std::string &key) {
    const auto &specs = RunParameterSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (key == specs[i].key)
            return static_cast<int>(i);
    return -1;
}

bool CheckValue(const TRunParameterSpec &spec, const std::string &text) {
    if (std::string(spec.kind) == "flag")
        return text == "Y" || text == "N";
    if (std::string(spec.kind) == "integer") {
        std::int32_t value = 0;
        return platform::ParseInt32(text, value);
    }
    double value = 0;
    if (!platform::ParseDouble(text, value) || !std::isfinite(value))
        return false;
    return std::string(spec.kind) != "count" || value >= 0;
}

bool ParseCount(const std::string &text, int low, int &value) {
    std::int32_t n = 0;
    if (!platform::ParseInt32(text, n) || n < low)
        return false;
    value = n;
    return true;
}

}  // namespace

std::string TBeamrunOptions::Value(const std::string &key) const {
    const int i = SpecIndex(key);
    if (i < 0)
        return "";
    return static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)]
                                                        : RunParameterSpecs()[static_cast<std::size_t>(i)].fallback;
}

std::string TBeamrunOptions::ParameterText(int type) const {
    std::string text;
    const auto &specs = RunParameterSpecs();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].type != type)
            continue;
        text += specs[i].key;
        text += "=" + Value(specs[i].key) + ";";
        // The type-2 text carries the ambient temperature as "T0".
        if (type == 2 && std::string(specs[i].key) == "alpha")
            text += "T0=" + Value("T") + ";";
    }
    return text;
}

std::string ParseBeamrunOptions(const std::vector<std::string> &arguments, int threadsDefault,
                                TBeamrunOptions &options) {
    options = TBeamrunOptions();
    options.threads = threadsDefault > 0 ? threadsDefault : 1;
    for (const TRunParameterSpec &spec : RunParameterSpecs())
        options.values.emplace_back(spec.fallback);

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--no-progress") {
            options.progress = false;
            continue;
        }
        if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
            if (!argument.empty() && argument[0] == '-' && argument != "-")
                return "unknown option " + argument;
            if (!options.project.empty())
                return "only one project file can be run (" + options.project + ", " + argument + ")";
            options.project = argument;
            continue;
        }
        // "--name=value" or "--name value".
        std::string name = argument.substr(2);
        std::string value;
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        } else {
            if (i + 1 >= arguments.size())
                return "option --" + name + " needs a value";
            value = arguments[++i];
        }
        if (name == "heat") {
            if (!ParseCount(value, 1, options.heatMode) || options.heatMode > 6)
                return "--heat takes a mode from 1 to 6, not " + value;
        } else if (name == "threads") {
            if (!ParseCount(value, 1, options.threads))
                return "--threads takes a count of at least 1, not " + value;
        } else if (name == "sectors") {
            if (!ParseCount(value, 1, options.sectors))
                return "--sectors takes a count of at least 1, not " + value;
        } else if (name == "temperature-file") {
            if (value.empty())
                return "--temperature-file needs a file name";
            options.temperatureFile = value;
        } else if (const int k = SpecIndex(name); k >= 0) {
            const TRunParameterSpec &spec = RunParameterSpecs()[static_cast<std::size_t>(k)];
            if (!CheckValue(spec, value))
                return "--" + name + " takes " +
                       (std::string(spec.kind) == "flag" ? std::string("Y or N") : "a " + std::string(spec.kind)) +
                       ", not " + value;
            options.values[static_cast<std::size_t>(k)] = value;
        } else {
            return "unknown option --" + name;
        }
    }
    if (!options.help && options.project.empty())
        return "no project file given";
    return "";
}

std::string BeamrunHelp(int threadsDefault) {
    std::string text =
        "Usage: beamrun [options] PROJECT.kvr\n"
        "\n"
        "Runs the solver library libBeamcore.so (from beamrun's own folder) on a lamp\n"
        "project: StartSolver reads the project (grids, materials, LED dice, circuit,\n"
        "phosphors and optics), then one run: ray tracing (the default) or a heat run.\n"
        "Messages of the solver are printed as they come; on a terminal a progress bar\n"
        "shows the stage and its percentage. Results are written beside the project:\n"
        "<name>_rtr.cgs (ray tracing), <name>_ht.cgs (heat), <name>_nst.cgs (unsteady\n"
        "frames), <name>.ffr and <name>_first.ffr (far field) and <name>.ies (photometry).\n"
        "\n"
        "Ctrl-C sets the solver's stop flag: the run ends at its next check and beamrun\n"
        "exits with status 1. Exit status: 0 success; 1 the run failed, was stopped or\n"
        "the solver sent an \"Error:\" line; 2 bad command line; 3 the solver library\n"
        "could not be loaded.\n"
        "\n"
        "Run:\n"
        "  --heat MODE            heat run instead of ray tracing: 1 steady, 2 unsteady,\n"
        "                         3 steady with ray tracing and a preliminary pass,\n"
        "                         4 unsteady with ray tracing and a preliminary pass,\n"
        "                         5 steady with ray tracing, 6 unsteady with ray tracing\n"
        "  --threads N            threads of the ray loop and the colour step (default: " +
        std::to_string(threadsDefault) +
        ",\n"
        "                         the cores of this machine)\n"
        "  --sectors N            azimuthal sectors of the axisymmetric lamp (default 1)\n"
        "  --temperature-file F   results file whose temperature field starts the heat run\n"
        "  --no-progress          plain message lines only, no progress display\n"
        "  -h, --help             this text\n"
        "\n"
        "Run parameters, under the solver's own keys (--KEY=VALUE or --KEY VALUE):\n";
    for (const TRunParameterSpec &spec : RunParameterSpecs()) {
        std::string left = std::string("  --") + spec.key + "=" +
                           (std::string(spec.kind) == "flag" ? "Y|N" : std::string(spec.kind == std::string("real") ? "X" : "N"));
        if (left.size() < 25)
            left.resize(25, ' ');
        else
            left += " ";
        text += left + spec.help + " (default " + spec.fallback + ")\n";
    }
    return text;
}
