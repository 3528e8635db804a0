/*
 * Checks how command-line arguments become the settings of a run, and how solver messages are laid
 * out as text. ParseBeamrunOptions fills a TBeamrunOptions and returns an error text, which is
 * empty on success. The filled object then yields the parameter texts, single values and a
 * one-line summary of where each setting came from. A callback can supply a project's stored
 * values between the defaults and the command line. The later tests feed message lines to a
 * TMessageDisplay that writes to a temporary file, and compare the text read back or the errors it
 * remembers.
 */
#include "apps/beamrun/BeamrunOptions.h"

#include "apps/beamrun/MessageDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// With only a project file given, every other setting keeps its default. The thread count has no
// fixed default: it is the second argument of ParseBeamrunOptions, here 8.
TEST(BeamrunOptions, DefaultsMakeCompleteParameterTexts) {
    TBeamrunOptions options;
    // Stops the test if parsing fails, since the checks below would then read options that were
    // not fully set.
    ASSERT_EQ(ParseBeamrunOptions({"lamp.kvr"}, 8, options), "");
    EXPECT_EQ(options.project, "lamp.kvr");
    EXPECT_EQ(options.heatMode, 0);
    EXPECT_EQ(options.threads, 8);
    EXPECT_EQ(options.sectors, 1);
    EXPECT_TRUE(options.progress);
    // The whole text is compared, so the order of the keys, their exact spelling and the semicolon
    // after the last value are all part of what is checked. Renaming or reordering a key breaks
    // this test.
    EXPECT_EQ(options.ParameterText(1), "Nray=1000000;Nmesh=50;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;");
    EXPECT_EQ(options.ParameterText(2), "alpha=100000;T0=300;Residial=0.001;Iter=10000;Nray1=100000;"
                                        "Nray2=100000;StIter=100;StRelax=0.9;StResidial=0;");
    EXPECT_EQ(options.ParameterText(3), "TimeMax=0;SaveStep=1;DeltaMax=1;DeltaMin=0.1;IncreaseStep=1.2;"
                                        "HighStep=5;Limit=N;Kvasi=N;");
}

// Mixes the two ways of giving a value, "--key=value" and "--key value", in one call, with
// switches that take no value. The project file is the argument left over that is neither an
// option nor the value of one.
TEST(BeamrunOptions, Values) {
    TBeamrunOptions options;
    ASSERT_EQ(ParseBeamrunOptions({"--Nray=2e5", "--threads", "3", "--heat=4", "--T", "310.5", "--Limit=Y",
                                   "--sectors", "12", "--no-progress", "--temperature-file", "t.cgs", "a.kvr"},
                                  8, options),
              "");
    // The value is kept as typed: 2e5 is not rewritten as 200000.
    EXPECT_EQ(options.Value("Nray"), "2e5");
    // An explicit --threads 3 wins over the 8 handed in as the default.
    EXPECT_EQ(options.threads, 3);
    EXPECT_EQ(options.heatMode, 4);
    EXPECT_EQ(options.sectors, 12);
    EXPECT_FALSE(options.progress);
    EXPECT_EQ(options.temperatureFile, "t.cgs");
    // One --T option feeds two texts under two names: T in the first text and T0 in the second.
    // The semicolon in the searched text makes sure the value ends there, so 310.55 would not
    // match.
    EXPECT_NE(options.ParameterText(1).find("T=310.5;"), std::string::npos);
    EXPECT_NE(options.ParameterText(2).find("T0=310.5;"), std::string::npos);
    EXPECT_NE(options.ParameterText(3).find("Limit=Y;"), std::string::npos);
}

// Each case holds one faulty command line and the exact message it must give. The messages name
// the option and repeat the value as typed, so a user can find it in a long command line.
TEST(BeamrunOptions, Errors) {
    struct Case {
        std::vector<std::string> arguments;
        const char *error;
    };
    // Two kinds of check on Nray2 are told apart here. Its form is checked in any run: x is
    // refused without a heat mode and -1 with heat mode 1, both as "takes a count". The bound is
    // exclusive and belongs to the final pass, so 10 itself fails with heat mode 3. The mode
    // stands after Nray2 in one case and before it in the next, so the bound cannot be checked
    // while the arguments are still being read.
    const Case cases[] = {
        {{}, "no project file given"},
        {{"a.kvr", "b.kvr"}, "only one project file can be run (a.kvr, b.kvr)"},
        {{"--Nray=-5", "a.kvr"}, "--Nray takes a count of at least 1, not -5"},
        {{"--Nray=0", "a.kvr"}, "--Nray takes a count of at least 1, not 0"},
        {{"--Nray2=10", "--heat=3", "a.kvr"}, "--Nray2 takes a count above 10, not 10"},
        {{"--heat=6", "--Nray2=5", "a.kvr"}, "--Nray2 takes a count above 10, not 5"},
        {{"--Nray2=x", "a.kvr"}, "--Nray2 takes a count, not x"},
        {{"--Nray2=-1", "--heat=1", "a.kvr"}, "--Nray2 takes a count, not -1"},
        {{"--Nmesh=2.5", "a.kvr"}, "--Nmesh takes an integer, not 2.5"},
        {{"--Radius=1,5", "a.kvr"}, "--Radius takes a real, not 1,5"},
        {{"--Kvasi=yes", "a.kvr"}, "--Kvasi takes Y or N, not yes"},
        {{"--heat=7", "a.kvr"}, "--heat takes 0 (ray tracing) or a mode from 1 to 6, not 7"},
        {{"--threads=0", "a.kvr"}, "--threads takes a count of at least 1, not 0"},
        {{"--temperature-file=", "a.kvr"}, "--temperature-file takes a file name"},
        {{"--bogus=1", "a.kvr"}, "unknown option --bogus"},
        {{"-x", "a.kvr"}, "unknown option -x"},
        {{"a.kvr", "--Nray"}, "option --Nray needs a value"},
    };
    // Fresh options for each case, so nothing set by one faulty command line can reach the next.
    for (const Case &c : cases) {
        TBeamrunOptions options;
        EXPECT_EQ(ParseBeamrunOptions(c.arguments, 4, options), c.error);
    }
    TBeamrunOptions options;
    // Help needs no project file, although an empty command line is refused above for lacking one.
    EXPECT_EQ(ParseBeamrunOptions({"--help"}, 4, options), "");
    EXPECT_TRUE(options.help);
}

// The final pass's rays are bounded only where a final pass runs: a ray-
// tracing run, a circuit run and heat modes 1 and 2 never read them.
TEST(BeamrunOptions, FinalPassRaysAreCheckedOnlyWhereAFinalPassRuns) {
    // Mode 0 adds no --heat option and so stands for the default, ray tracing.
    for (int mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        std::vector<std::string> arguments = {"--Nray2=5", "a.kvr"};
        // Odd modes insert the option at index 1 and even ones at index 0. Mode 3 gives "--Nray2=5
        // --heat=3 a.kvr" and mode 4 gives "--heat=4 --Nray2=5 a.kvr", so both orders are tried
        // among the modes that must refuse the value and among those that must accept it.
        if (mode > 0)
            arguments.insert(arguments.begin() + (mode % 2), "--heat=" + std::to_string(mode));
        TBeamrunOptions options;
        EXPECT_EQ(ParseBeamrunOptions(arguments, 4, options),
                  mode >= 3 ? "--Nray2 takes a count above 10, not 5" : "");
    }
    TBeamrunOptions options;
    // Even 0 passes here: it has the form of a count, and the circuit run does not apply the
    // bound.
    EXPECT_EQ(ParseBeamrunOptions({"--circuit", "--Nray2=0", "a.kvr"}, 4, options), "");
}

namespace {

// The stored settings of a project, as the Solver page saves them: every
// option at its default but the given ones.
std::vector<std::string> Stored(const std::vector<std::pair<const char *, const char *>> &values) {
    // Starts from the full list of defaults because the stored settings are one value per option,
    // found by position and not by key.
    std::vector<std::string> stored = DefaultSolverOptionValues();
    // The keys must name existing options, as the index is used directly. If a key is given twice,
    // the later value stays.
    for (const auto &[key, value] : values)
        stored[static_cast<std::size_t>(SolverOptionIndex(key))] = value;
    return stored;
}

}  // namespace

// The project's stored run settings are the run's defaults; the command line
// overrides them; a run kind given there replaces the project's; the project's
// driving circuit runs alone, as on the Solver page; a stored value that does
// not fit the run is refused, naming the project.
TEST(BeamrunOptions, ProjectSettingsAreTheDefaults) {
    using Source = TBeamrunOptions::Source;
    // One project with its stored settings, the command line it is run with, and the outcome. The
    // fields after the error are compared only when the expected error is empty, so their values
    // in the failing cases have no effect.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> stored;
        std::vector<std::string> arguments;
        const char *error;
        int heatMode;
        bool circuit;
        // The value held for Nray as text, whether or not the run reads it: the first case expects
        // 200000 although heat mode 3 reports Nray as not read.
        const char *nRay;
        // The full summary line: the kind of run and its source, then values from the command
        // line, from the project and those not read with the reason, and last the remark on the
        // defaults. Groups without entries are left out.
        const char *settings;
    };
    // A name that begins with "which" continues the case before it. The source counts, not whether
    // a value differs from the default: --Nray=1000000 equals the default and is still listed as
    // from the command line, and a stored heat of 0 is reported as "project" where nothing stored
    // gives "default".
    const Case cases[] = {
        {"the project's", {{"Nray", "200000"}, {"heat", "3"}}, {"a.kvr"}, "", 3, false, "200000",
         "Settings: heat mode 3 (project); not read by this run: Nray=200000 (a heat run traces Nray1 and Nray2 "
         "rays); the rest at their defaults."},
        {"the command line over the project's",
         {{"Nray", "200000"}, {"Nmesh", "40"}},
         {"--Nray=1000000", "a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (default); from the command line: Nray=1000000; from the project: Nmesh=40; the "
         "rest at their defaults."},
        {"a heat mode given replaces the project's circuit",
         {{"circuit", "Y"}},
         {"--heat=1", "a.kvr"}, "", 1, false, "1000000",
         "Settings: heat mode 1 (command line); the rest at their defaults."},
        {"a circuit given replaces the project's heat run",
         {{"heat", "4"}, {"temperature-file", "t.cgs"}},
         {"--circuit", "a.kvr"}, "", 0, true, "1000000",
         "Settings: the driving circuit (command line); the rest at their defaults."},
        {"the project's circuit runs alone",
         {{"heat", "2"}, {"circuit", "Y"}, {"threads", "3"}},
         {"a.kvr"}, "", 0, true, "1000000",
         "Settings: the driving circuit (project); not read by this run: threads=3 (the circuit run reads only T "
         "and its times); the rest at their defaults."},
        {"a stored run kind beamrun does not know", {{"heat", "abc"}}, {"a.kvr"},
         "the project's run setting heat=abc takes 0 (ray tracing) or a mode from 1 to 6 in this run; give --heat "
         "or change it on the Solver page",
         0, false, "1000000", ""},
        {"a stored value that does not fit the run",
         {{"heat", "3"}, {"Nray2", "5"}},
         {"a.kvr"},
         "the project's run setting Nray2=5 takes a count above 10 in this run; give --Nray2 or change it on the "
         "Solver page",
         3, false, "1000000", ""},
        {"which the command line mends", {{"heat", "3"}, {"Nray2", "5"}}, {"--heat=1", "a.kvr"}, "", 1, false,
         "1000000",
         "Settings: heat mode 1 (command line); not read by this run: Nray2=5 (only heat modes 3 to 6 make a final "
         "pass); the rest at their defaults."},
        {"a heat-mode project ray-traced", {{"heat", "3"}, {"Nray2", "5"}}, {"--heat=0", "a.kvr"}, "", 0, false,
         "1000000",
         "Settings: ray tracing (command line); not read by this run: Nray2=5 (only heat modes 3 to 6 make a final "
         "pass); the rest at their defaults."},
        {"heat settings a ray-tracing run does not read",
         {{"heat", "4"}, {"Nray1", "2000"}, {"StIter", "3"}, {"TimeMax", "5"}, {"Nmesh", "40"}},
         {"--heat=0", "a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (command line); from the project: Nmesh=40; not read by this run: Nray1=2000 (only "
         "heat modes 3 and 4 make a preliminary pass), StIter=3 (only a heat run reads it), TimeMax=5 (only an "
         "unsteady heat run reads it); the rest at their defaults."},
        {"heat 0 written with a sign", {{"heat", "3"}}, {"--heat=+0", "a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (command line); the rest at their defaults."},
        {"heat 0 written with a leading zero", {{"heat", "3"}}, {"--heat=00", "a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (command line); the rest at their defaults."},
        {"heat 1 written with a sign", {}, {"--heat=+1", "a.kvr"}, "", 1, false, "1000000",
         "Settings: heat mode 1 (command line); the rest at their defaults."},
        {"a project stored as ray tracing", {{"heat", "0"}}, {"a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (project); the rest at their defaults."},
        {"a far-field grid beyond its limit", {{"Nmesh", "5000"}}, {"--Nray=2e4", "a.kvr"}, "", 0, false, "2e4",
         "Settings: ray tracing (default); from the command line: Nray=2e4; from the project: Nmesh=5000 (1000 "
         "used); the rest at their defaults."},
        {"a temperature file a steady run does not read",
         {{"heat", "4"}, {"temperature-file", "t.cgs"}},
         {"--heat=3", "a.kvr"}, "", 3, false, "1000000",
         "Settings: heat mode 3 (command line); not read by this run: temperature-file=t.cgs (only an unsteady "
         "heat run starts from a temperature file); the rest at their defaults."},
        {"which an unsteady run reads", {{"heat", "4"}, {"temperature-file", "t.cgs"}}, {"a.kvr"}, "", 4, false,
         "1000000", "Settings: heat mode 4 (project); from the project: temperature-file=t.cgs; the rest at their "
         "defaults."},
        // What each run kind leaves unread, given on the command line.
        {"ray settings a heat run without rays does not read", {},
         {"--heat=1", "--Nmesh=20", "--Imin=0.3", "--RefInd=1.5", "--Radius=10", "--Distr=1", "--T=310",
          "--photometric-file=N", "a.kvr"},
         "", 1, false, "1000000",
         "Settings: heat mode 1 (command line); from the command line: T=310; not read by this run: "
         "photometric-file=N (heat modes 1 and 2 trace no rays), Nmesh=20 (heat modes 1 and 2 trace no rays), "
         "Imin=0.3 (heat modes 1 and 2 trace no rays), Radius=10 (heat modes 1 and 2 trace no rays), RefInd=1.5 "
         "(heat modes 1 and 2 trace no rays), Distr=1 (heat modes 1 and 2 trace no rays); the rest at their "
         "defaults."},
        {"which a heat run with rays reads", {},
         {"--heat=5", "--Nmesh=20", "--Imin=0.3", "--skip-ray-pass", "a.kvr"}, "", 5, false, "1000000",
         "Settings: heat mode 5 (command line); from the command line: skip-ray-pass=Y, Nmesh=20, Imin=0.3; the "
         "rest at their defaults."},
        {"lamp settings the circuit run does not read", {},
         {"--circuit", "--Nray=5000", "--Nmesh=20", "--Imin=0.3", "--T=310", "--circuit-time=5", "a.kvr"}, "", 0,
         true, "5000",
         "Settings: the driving circuit (command line); from the command line: circuit-time=5, T=310; not read by "
         "this run: Nray=5000 (the circuit run reads only T and its times), Nmesh=20 (the circuit run reads only T "
         "and its times), Imin=0.3 (the circuit run reads only T and its times); the rest at their defaults."},
        {"circuit settings a lamp run does not read", {},
         {"--circuit-step=0.5", "--skip-ray-pass", "a.kvr"}, "", 0, false, "1000000",
         "Settings: ray tracing (default); not read by this run: circuit-step=0.5 (only the circuit run reads it), "
         "skip-ray-pass=Y (only a heat run has heat steps to cut); the rest at their defaults."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Receives the project name passed to the callback, to show that the settings were asked
        // for and for which file.
        std::string asked;
        TBeamrunOptions options;
        // The callback stands in for reading the project file: it is given the project's name and
        // returns one stored value per option.
        EXPECT_EQ(ParseBeamrunOptions(c.arguments, 4, options,
                                      [&](const std::string &project) {
                                          asked = project;
                                          return Stored(c.stored);
                                      }),
                  c.error);
        // Checked before the error cases are skipped, because a stored value can be refused only
        // after the project's settings were fetched.
        EXPECT_EQ(asked, "a.kvr");
        // A non-empty expected error ends the case here, as the options of a refused run are not
        // compared.
        if (*c.error)
            continue;
        EXPECT_EQ(options.heatMode, c.heatMode);
        EXPECT_EQ(options.circuit, c.circuit);
        EXPECT_EQ(options.Value("Nray"), c.nRay);
        EXPECT_EQ(BeamrunSettingsLine(options), c.settings);
    }
    // A project without settings (or none read) leaves every default.
    TBeamrunOptions options;
    // An empty list is accepted in place of one value per option and means that the project stores
    // no settings.
    ASSERT_EQ(ParseBeamrunOptions({"a.kvr"}, 4, options, [](const std::string &) { return std::vector<std::string>(); }),
              "");
    // There is one source entry per solver option, in a list as long as SolverOptions().
    EXPECT_EQ(options.sources, std::vector<Source>(SolverOptions().size(), Source::Default));
    EXPECT_EQ(BeamrunSettingsLine(options), "Settings: ray tracing (default); the rest at their defaults.");
}

// Walks the option table itself, so an option added there without a help line makes this test
// fail.
TEST(BeamrunOptions, HelpNamesEveryKey) {
    const std::string help = BeamrunHelp(6);
    for (const TSolverOption &option : SolverOptions())
    {
        // The line break and the two blanks tie the match to the start of a help line, so a key
        // merely mentioned inside another option's description does not count.
        const std::string start = std::string("\n  --") + option.key;
        const std::size_t at = help.find(start);
        // Must stop the test and not just record a failure: the position is used as an index
        // below, and npos would point outside the text.
        ASSERT_NE(at, std::string::npos) << option.key;
        // A switch takes no value; every other option shows the form of its value.
        EXPECT_EQ(help[at + start.size()] == '=', std::string(option.kind) != "switch") << option.key;
    }
    // The 6 handed to BeamrunHelp must appear in the text, so the help shows the value of this
    // call and not a fixed number.
    EXPECT_NE(help.find("(default 6)"), std::string::npos);
}

namespace {

// Sends the lines through a display and returns everything it wrote, so the tests can compare the
// result as one string.
std::string Shown(const std::vector<std::string> &lines) {
    std::FILE *f = std::tmpfile();
    TMessageDisplay display(f, false);
    for (const std::string &line : lines)
        display.Line(line);
    // Completes a step that is still open: "Open:+" with nothing after it gets its line break only
    // once it is known that no closing follows. It must therefore come before the file is read
    // back.
    display.Finish();
    // A stream opened for both writing and reading needs a repositioning between the two; this
    // also takes the reading back to the start.
    std::rewind(f);
    std::string text;
    // The character is held as an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

}  // namespace

// A "+" at the end of a line opens a step and a "+" at the start of a line closes it; the display
// joins the two on one line where it can, and the marks themselves are not shown.
TEST(MessageDisplay, ContinuationLines) {
    EXPECT_EQ(Shown({"Reading File:+", "+Ok.", "plain"}), "Reading File:Ok.\nplain\n");
    // An opening that ends in a word or a quote keeps a blank before its closing.
    EXPECT_EQ(Shown({"Write to \"/x/l_rtr.cgs\"+", "+Error."}), "Write to \"/x/l_rtr.cgs\" Error.\n");
    // Only the opening's last character decides on the blank: a colon, as in "Reading File:", gets
    // none, while the dots here do.
    EXPECT_EQ(Shown({"Calculation CRI ...+", "+Ok."}), "Calculation CRI ... Ok.\n");
    // An error message that ends a step starts its own line, also after the progress.
    EXPECT_EQ(Shown({"Write to \"/x/l_rtr.cgs\"+", "+Error: \"/x/l.ies\" could not be written."}),
              "Write to \"/x/l_rtr.cgs\"\nError: \"/x/l.ies\" could not be written.\n");
    // A closing after other lines says its step again with the outcome.
    EXPECT_EQ(Shown({"Lamp:+", "other", "+Error."}), "Lamp:\nother\nLamp:Error.\n");
    // A step that is never closed still ends with a line break.
    EXPECT_EQ(Shown({"Open:+"}), "Open:\n");
    // A closing of no step: "Ok." of nothing is left out; no line begins with "+".
    EXPECT_EQ(Shown({" Electrical input: 1.0675 W", "+Ok.", "+Error."}), " Electrical input: 1.0675 W\nError.\n");
    // A lone "+" carries no text either as an opening or as a closing, so nothing is written, not
    // even an empty line.
    EXPECT_EQ(Shown({"+", "+"}), "");
}

// The display remembers errors as lines pass through it: whether there was one, the first of any
// kind, and separately the first failed write.
TEST(MessageDisplay, ErrorLines) {
    TMessageDisplay display(std::tmpfile(), false);
    // The word must begin the line to count, so a warning that quotes an error does not mark the
    // run as failed.
    display.Line("Warning: Error: not at the start");
    EXPECT_FALSE(display.ErrorSeen());
    display.Line("Error: Main grid not found.");
    EXPECT_TRUE(display.ErrorSeen());
    // An error of another kind sets ErrorSeen but leaves WriteError empty.
    EXPECT_EQ(display.WriteError(), "");
    // A write that fails after another error is still a failed write.
    display.Line("Error: Can not write file /x/l.ies: Input/output error.");
    // A second failed write shows that the first is kept: WriteError below still names l.ies and
    // not l.ffr, and FirstError still gives the missing grid.
    display.Line("Error: Can not write file /x/l.ffr: File too large.");
    EXPECT_EQ(display.FirstError(), "Error: Main grid not found.");
    EXPECT_EQ(display.WriteError(), "Error: Can not write file /x/l.ies: Input/output error.");
}
