#include "apps/beamrun/BeamrunOptions.h"

#include "platform/NumberText.h"

#include <cstdint>

namespace {

int IntValue(const std::string &text, int fallback) {
    std::int32_t value = 0;
    return platform::ParseInt32(text, value) ? value : fallback;
}

// Breaks a help text into lines of at most `width` characters after `indent`.
std::string Wrapped(const std::string &text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos)
            to = text.size();
        const std::string word = text.substr(from, to - from);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    return out + line + "\n";
}

}  // namespace

std::string TBeamrunOptions::Value(const std::string &key) const {
    const int i = SolverOptionIndex(key);
    if (i < 0)
        return "";
    const auto k = static_cast<std::size_t>(i);
    return k < values.size() ? values[k] : SolverOptions()[k].fallback;
}

std::string TBeamrunOptions::ParameterText(int type) const { return SolverParameterText(type, values); }

std::string ParseBeamrunOptions(const std::vector<std::string> &arguments, int threadsDefault,
                                TBeamrunOptions &options) {
    options = TBeamrunOptions();
    options.values = DefaultSolverOptionValues();
    std::vector<std::size_t> given;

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
        const int k = SolverOptionIndex(name.substr(0, eq));
        if (k < 0)
            return "unknown option --" + name.substr(0, eq);
        const TSolverOption &option = SolverOptions()[static_cast<std::size_t>(k)];
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        } else if (std::string(option.kind) == "switch") {
            value = "Y";
        } else {
            if (i + 1 >= arguments.size())
                return "option --" + name + " needs a value";
            value = arguments[++i];
        }
        // A value whose bound depends on the run is checked once the run is known.
        if (const std::string takes = SolverOptionValueError(option, value, 0); !takes.empty())
            return "--" + name + " takes " + takes + (value.empty() ? "" : ", not " + value);
        options.values[static_cast<std::size_t>(k)] = value;
        given.push_back(static_cast<std::size_t>(k));
    }
    options.heatMode = IntValue(options.Value("heat"), 0);
    for (const std::size_t k : given) {
        const std::string &value = options.values[k];
        if (const std::string takes = SolverOptionValueError(SolverOptions()[k], value, options.heatMode);
            !takes.empty())
            return std::string("--") + SolverOptions()[k].key + " takes " + takes + ", not " + value;
    }
    options.threads = IntValue(options.Value("threads"), threadsDefault > 0 ? threadsDefault : 1);
    options.sectors = IntValue(options.Value("sectors"), 1);
    options.temperatureFile = options.Value("temperature-file");
    options.circuit = options.Value("circuit") == "Y";
    platform::ParseDouble(options.Value("circuit-time"), options.circuitTimeMs);
    platform::ParseDouble(options.Value("circuit-step"), options.circuitStepMs);
    for (std::size_t i = 0; i < SolverOptions().size(); ++i)
        if (SolverOptions()[i].target == TSolverOptionTarget::Flag && options.values[i] == "Y")
            options.flags.push_back(SolverOptions()[i].type);
    options.photometricFile = options.Value("photometric-file");
    options.lensFacets = IntValue(options.Value("lens-facets"), -1);
    if (options.circuit && (options.heatMode != 0 || !options.temperatureFile.empty()))
        return "--circuit runs the driving circuit alone; it takes no --heat or --temperature-file";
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
        "frames), <name>.ffr and <name>_first.ffr (far field), <name>.ies (photometry)\n"
        "and <name>_circuit.txt (the driving circuit's run).\n"
        "\n"
        "The first Ctrl-C ends the current loop (a ray pass, the steady or unsteady heat\n"
        "loop, the circuit's time loop) and keeps what it computed: the results are\n"
        "written. In the preliminary ray pass of a heat run it ends the run without a\n"
        "heat result, and the files of earlier runs stay as they were. A second\n"
        "Ctrl-C stops the run at once, without results; a third ends\n"
        "beamrun. After the run beamrun lists the result files this run wrote and, when\n"
        "it wrote the far field, prints the lamp's figures last: luminous flux, radiant\n"
        "flux out, luminous efficacy of the source, x, y, CCT, Duv and colour rendering\n"
        "index (the flux figures come from the photometric file).\n"
        "\n"
        "Exit status: 0 success; 1 the run failed, was stopped or the solver sent an\n"
        "\"Error:\" line; 2 bad command line; 3 the solver library could not be loaded.\n"
        "\n"
        "Options (--KEY=VALUE or --KEY VALUE; run parameters under the solver's own keys):\n"
        "  --no-progress          plain message lines only, no progress display\n"
        "  -h, --help             this text\n";
    for (const TSolverOption &option : SolverOptions()) {
        const std::string kind = option.kind;
        const std::string placeholder = kind == "switch" ? ""
                                        : kind == "flag" ? "=Y|N"
                                        : kind == "real" || kind == "time" ? "=X"
                                        : kind == "file" ? "=FILE"
                                                         : "=N";
        std::string left = std::string("  --") + option.key + placeholder;
        if (left.size() < 25)
            left.resize(25, ' ');
        else
            left += "\n" + std::string(25, ' ');
        std::string help = option.help;
        if (option.target == TSolverOptionTarget::Threads)
            help += " (default " + std::to_string(threadsDefault) + ")";
        else if (*option.fallback)
            help += std::string(" (default ") + option.fallback + ")";
        text += left + Wrapped(help, 25, 80);
    }
    return text;
}
