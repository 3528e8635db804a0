/*
 * Turns the argument list and the run settings stored in the project into one filled options
 * struct, and writes the texts that describe it. Parsing starts from a default for each option,
 * lays the command line over them, then lets stored project values fill the places left open; the
 * typed fields such as heatMode and flags are derived from the value texts after that merge. The
 * values and sources arrays run parallel to SolverOptions(), so one index serves the table entry,
 * the value and its origin. The settings line reads both the arrays and the typed fields, so it
 * belongs after a successful parse.
 */
#include "apps/beamrun/BeamrunOptions.h"

#include "platform/NumberText.h"

#include <cstdint>

namespace {

// A heat mode of 0, however written ("0", "+0", "00"): plain ray tracing, on
// the command line and stored in the project alike.
bool IsRayTracingMode(const std::string &value) {
    std::int32_t mode = -1;
    // Text that does not parse is not mode 0, so a heat value that is no number goes on to the
    // ordinary value check and gets its error there.
    return platform::ParseInt32(value, mode) && mode == 0;
}

// The fallback carries a meaning at some calls: 0 for the heat mode is ray tracing, and -1 for the
// lens facets leaves the count to options.mod.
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
        // The limit counts the indent as well: with an indent of 25 and a width of 80 a line holds
        // 55 characters of text. A longer word stands alone on its line, unsplit, since a break
        // comes only after some text.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            // The indent goes before the second and later lines only; the caller has already
            // filled the first line up to that column.
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    return out + line + "\n";
}

// The project's stored values in the place of the defaults, where the command
// line gave none. The run kind is one choice: a kind given on the command line
// drops the project's, and the project's driving circuit runs alone, as on the
// Solver page.
void TakeProjectSettings(const std::vector<std::string> &stored, TBeamrunOptions &options) {
    using Source = TBeamrunOptions::Source;
    const std::vector<std::string> defaults = DefaultSolverOptionValues();
    // Values are matched by position, so a list of another length cannot be lined up with the
    // table. The empty list of a reader that found no settings ends here too, and the options stay
    // as they were.
    if (stored.size() != defaults.size())
        return;
    // The cast assumes that the key is in the table: a negative index would become a huge one and
    // run past the arrays. A rename of one of these three keys in the table must be made here as
    // well.
    const auto at = [](const char *key) { return static_cast<std::size_t>(SolverOptionIndex(key)); };
    const std::size_t heat = at("heat"), circuit = at("circuit"), temperatureFile = at("temperature-file");
    const bool kindGiven =
        options.sources[heat] == Source::CommandLine || options.sources[circuit] == Source::CommandLine;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        // A stored value equal to the default keeps the source Default, so the settings line does
        // not list it as coming from the project.
        if (options.sources[k] == Source::CommandLine || stored[k] == defaults[k])
            continue;
        // With --circuit given and heat=3 stored, the heat mode stays at its default; taking it
        // would make the parser refuse the run as a mix of the two kinds.
        if (kindGiven && (k == heat || k == circuit))
            continue;
        // The circuit run takes no temperature file, so a stored one must not turn a plain
        // --circuit into an error.
        if (options.sources[circuit] == Source::CommandLine && k == temperatureFile)
            continue;
        options.values[k] = stored[k];
        options.sources[k] = Source::Project;
    }
    // Done after the loop, when all three values are settled whatever their order in the table. A
    // project holding both circuit=Y and heat=3 gets its heat mode put back to the default here. A
    // temperature file from the command line is kept, and the parser then reports the conflict.
    if (options.values[circuit] == "Y" && options.sources[circuit] == Source::Project) {
        for (const std::size_t k : {heat, temperatureFile})
            if (options.sources[k] == Source::Project) {
                options.values[k] = defaults[k];
                options.sources[k] = Source::Default;
            }
    }
}

}  // namespace

// Builds one line from the run kind, the values by origin, the values this run does not read, and
// a closing remark on the rest. A project in heat mode 3 run with --Nray=200000 begins "Settings:
// heat mode 3 (project); from the command line: Nray=200000", provided such a run reads Nray.
std::string BeamrunSettingsLine(const TBeamrunOptions &options, const std::string &projectUnread) {
    using Source = TBeamrunOptions::Source;
    const auto &table = SolverOptions();
    const auto sourceOf = [&](const char *key) {
        const int k = SolverOptionIndex(key);
        // An unknown key or a struct whose sources were never filled counts as Default instead of
        // reading outside the array.
        return k >= 0 && static_cast<std::size_t>(k) < options.sources.size() ? options.sources[static_cast<std::size_t>(k)]
                                                                                : Source::Default;
    };
    const auto where = [](Source source) {
        return source == Source::CommandLine ? std::string("command line")
               : source == Source::Project   ? std::string("project")
                                             : std::string("default");
    };
    std::string kind;
    Source kindSource = Source::Default;
    if (options.circuit) {
        kind = "the driving circuit";
        kindSource = sourceOf("circuit");
    } else if (options.heatMode > 0) {
        kind = "heat mode " + std::to_string(options.heatMode);
        kindSource = sourceOf("heat");
    } else {
        kind = "ray tracing";
        // Ray tracing is the heat option at 0, so its origin is that of heat: --heat=0 reads "ray
        // tracing (command line)".
        kindSource = sourceOf("heat");
    }
    std::string line = "Settings: " + kind + " (" + where(kindSource) + ")";
    std::string unread;
    for (const Source source : {Source::CommandLine, Source::Project}) {
        std::string listed;
        for (std::size_t k = 0; k < table.size() && k < options.sources.size(); ++k) {
            const std::string key = table[k].key;
            // These two are already named as the run kind. Values with the source Default match
            // neither pass of the outer loop and are covered by the closing words.
            if (options.sources[k] != source || key == "heat" || key == "circuit")
                continue;
            const std::string item = key + "=" + options.values[k];
            // A value without effect in this kind of run moves to a list shared by both origins,
            // with the reason behind it, so the lists by origin name only what the run reads.
            if (const std::string why = SolverOptionUnread(table[k], options.heatMode, options.circuit);
                !why.empty()) {
                unread += (unread.empty() ? "" : ", ") + item + " (" + why + ")";
                continue;
            }
            const std::string used = SolverOptionValueUsed(table[k], options.values[k]);
            listed += (listed.empty() ? "" : ", ") + item + (used.empty() ? "" : " (" + used + " used)");
        }
        if (!listed.empty())
            line += "; from the " + where(source) + ": " + listed;
    }
    if (!unread.empty())
        line += "; not read by this run: " + unread;
    if (!projectUnread.empty())
        return line + "; the rest at their defaults, as the project's own settings were not read: " + projectUnread;
    return line + "; the rest at their defaults.";
}

// An unknown key gives an empty text. Before parsing, when values is still empty, a known key
// gives the default of the table.
std::string TBeamrunOptions::Value(const std::string &key) const {
    const int i = SolverOptionIndex(key);
    if (i < 0)
        return "";
    const auto k = static_cast<std::size_t>(i);
    return k < values.size() ? values[k] : SolverOptions()[k].fallback;
}

std::string TBeamrunOptions::ParameterText(int type) const { return SolverParameterText(type, values); }

// Works in a fixed order: arguments, project settings, heat mode, checks that depend on it, typed
// fields, then conflicts between options. The struct is reset at the start, and after an error it
// holds whatever was filled by then, so it is fit for a run only when the result is empty.
std::string ParseBeamrunOptions(const std::vector<std::string> &arguments, int threadsDefault,
                                TBeamrunOptions &options, const ProjectSettingsReader &readProject) {
    using Source = TBeamrunOptions::Source;
    options = TBeamrunOptions();
    options.values = DefaultSolverOptionValues();
    options.sources.assign(options.values.size(), Source::Default);
    std::vector<std::size_t> given;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Help does not end the loop: the arguments after it are still checked, so an unknown
        // option behind --help is an error.
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--no-progress") {
            options.progress = false;
            continue;
        }
        // Here come the arguments that are not long options, and the bare "--". Whatever starts
        // with a dash is refused, except a single "-", which is taken as a project name like other
        // plain text.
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
        // Without an equals sign find gives npos, and substr then takes the whole name, so both
        // spellings share this lookup.
        const int k = SolverOptionIndex(name.substr(0, eq));
        if (k < 0)
            return "unknown option --" + name.substr(0, eq);
        const TSolverOption &option = SolverOptions()[static_cast<std::size_t>(k)];
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        } else if (std::string(option.kind) == "switch") {
            // A switch written alone means yes and does not use up the next argument, so a project
            // path right after it is still read as the project.
            value = "Y";
        } else {
            if (i + 1 >= arguments.size())
                return "option --" + name + " needs a value";
            // The next argument is the value whatever it looks like, even with leading dashes;
            // moving i on keeps the loop from reading it a second time.
            value = arguments[++i];
        }
        // --heat=0: plain ray tracing, in place of the project's heat mode.
        if (option.target == TSolverOptionTarget::HeatMode && IsRayTracingMode(value))
            value.clear();
        // A value whose bound depends on the run is checked once the run is known.
        else if (const std::string takes = SolverOptionValueError(option, value, 0); !takes.empty())
            return "--" + name + " takes " + takes + (value.empty() ? "" : ", not " + value);
        // A repeated option overwrites the earlier value, so the last one counts. For --heat=0 the
        // stored text is empty but the source is CommandLine, which is what keeps the project's
        // heat mode out.
        options.values[static_cast<std::size_t>(k)] = value;
        options.sources[static_cast<std::size_t>(k)] = Source::CommandLine;
        given.push_back(static_cast<std::size_t>(k));
    }
    // The reader is called only when a project is named and no help was asked for. It has to wait
    // for the end of the loop, as the project may stand before or after the options.
    if (readProject && !options.help && !options.project.empty())
        TakeProjectSettings(readProject(options.project), options);
    // Read after the project's settings are merged and before the checks below, which need the
    // mode the run will really have.
    options.heatMode = IntValue(options.Value("heat"), 0);
    // Second check of the values that were set. The first one passed 0 as the heat mode because
    // --heat might still follow or come from the project, and stored project values have not been
    // checked until now.
    for (std::size_t k = 0; k < options.values.size(); ++k) {
        const std::string &value = options.values[k];
        // The run kind left empty is ray tracing (--heat=0).
        if (options.sources[k] == Source::Default || (SolverOptions()[k].target == TSolverOptionTarget::HeatMode &&
                                                       (value.empty() || IsRayTracingMode(value))))
            continue;
        const std::string takes = SolverOptionValueError(SolverOptions()[k], value, options.heatMode);
        if (takes.empty())
            continue;
        if (options.sources[k] == Source::CommandLine)
            return std::string("--") + SolverOptions()[k].key + " takes " + takes + ", not " + value;
        // The user did not type this value, so the message says where it comes from and names both
        // ways to change it.
        return std::string("the project's run setting ") + SolverOptions()[k].key + "=" + value + " takes " + takes +
               " in this run; give --" + SolverOptions()[k].key + " or change it on the Solver page";
    }
    // When the option holds no number the caller's default is used, and a default of 0 or less
    // becomes 1.
    options.threads = IntValue(options.Value("threads"), threadsDefault > 0 ? threadsDefault : 1);
    options.sectors = IntValue(options.Value("sectors"), 1);
    options.temperatureFile = options.Value("temperature-file");
    options.circuit = options.Value("circuit") == "Y";
    platform::ParseDouble(options.Value("circuit-time"), options.circuitTimeMs);
    platform::ParseDouble(options.Value("circuit-step"), options.circuitStepMs);
    // Only flags whose value is exactly Y are collected; N and an empty text both leave the flag
    // out.
    for (std::size_t i = 0; i < SolverOptions().size(); ++i)
        if (SolverOptions()[i].target == TSolverOptionTarget::Flag && options.values[i] == "Y")
            options.flags.push_back(SolverOptions()[i].type);
    options.photometricFile = options.Value("photometric-file");
    // The fallback must be -1 and not 0, because 0 is a real override that turns the faceted lens
    // off.
    options.lensFacets = IntValue(options.Value("lens-facets"), -1);
    // --circuit with --heat=0 passes, as the mode is 0. When circuit=Y comes from the project, its
    // stored heat mode and temperature file were already dropped, so only a temperature file from
    // the command line can lead here.
    if (options.circuit && (options.heatMode != 0 || !options.temperatureFile.empty()))
        return options.sources[static_cast<std::size_t>(SolverOptionIndex("circuit"))] == Source::Project
                   ? "the project's run settings run the driving circuit alone (circuit=Y), which takes no "
                     "--temperature-file; give --heat=N for a heat run"
                   : "--circuit runs the driving circuit alone; it takes no --heat or --temperature-file";
    // Checked last, so a mistake in the options is reported before a missing project. Help needs
    // no project.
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
        "The run settings the project holds (its \"%Solver\" section, as the Solver page\n"
        "saves them: Nray=200000;, heat=3; ...) are the defaults of the run; the options\n"
        "below override them, and --heat or --circuit replaces the project's run kind\n"
        "(--heat=0 ray-traces a project stored in a heat mode).\n"
        "Without a project setting an option has the default shown. The summary says\n"
        "which settings the run used and where each came from.\n"
        "\n"
        "A run has one outcome: an error in a step ends it before any result is\n"
        "written, and the files of earlier runs stay as they were; otherwise it\n"
        "succeeds (what does not end it is a warning). A die at 0 mA is switched off:\n"
        "it emits nothing, and a preliminary pass skips it with a word. A lamp that\n"
        "cannot make light is refused before anything runs: every die at 0 mA, or,\n"
        "driven by its circuit, every voltage source at 0 V (the refusal names them).\n"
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
        "\"Error:\" line; 2 bad command line (or a run setting of the project that does\n"
        "not fit the run); 3 the solver library could not be loaded.\n"
        "\n"
        "Options (--KEY=VALUE or --KEY VALUE; run parameters under the solver's own keys;\n"
        "a project setting takes the place of the default shown):\n"
        "  --no-progress          plain message lines only, no progress display\n"
        "  -h, --help             this text\n";
    // The option list comes from the table, so a new option appears here without a change. A kind
    // not named below is shown as taking a number, "=N".
    for (const TSolverOption &option : SolverOptions()) {
        const std::string kind = option.kind;
        const std::string placeholder = kind == "switch" ? ""
                                        : kind == "flag" ? "=Y|N"
                                        : kind == "real" || kind == "time" || kind == "growth" ? "=X"
                                        : kind == "file" ? "=FILE"
                                                         : "=N";
        std::string left = std::string("  --") + option.key + placeholder;
        // The left column is 25 wide. A key of 16 characters with "=FILE" makes 4 + 16 + 5 = 25,
        // which leaves no gap, so its help starts on the next line; 24 characters still fit with
        // one space.
        if (left.size() < 25)
            left.resize(25, ' ');
        else
            left += "\n" + std::string(25, ' ');
        std::string help = option.help;
        if (option.target == TSolverOptionTarget::HeatMode)
            help += "; 0 plain ray tracing (for a project stored in a heat mode)";
        // The default thread count is known only to the caller, so it is taken from the argument
        // and not from the table.
        if (option.target == TSolverOptionTarget::Threads)
            help += " (default " + std::to_string(threadsDefault) + ")";
        else if (*option.fallback)
            help += std::string(" (default ") + option.fallback + ")";
        text += left + Wrapped(help, 25, 80);
    }
    return text;
}
