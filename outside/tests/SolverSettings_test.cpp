#include "outside/solver/ProjectFile.h"
#include "outside/solver/SolverSettings.h"
#include "outside/solver/options/SolverOptions.h"
#include "outside/tests/OutsideTesting.h"

#include <filesystem>
#include <sstream>

namespace {

using namespace outside_testing;

std::size_t Option(const char *key) { return static_cast<std::size_t>(SolverOptionIndex(key)); }

TEST(SolverSettings, SectionKeepsUnknownLinesAndWritesOneLinePerOptionInTableOrder) {
    TempFolder folder;
    const std::string file = folder.File("lamp.kvr");
    WriteBytes(file, "%LED\nNAME=x;\n%END\n%Solver\r\nNray=20000;\r\nFuture=7;\r\nT=310;\r\n%END\r\n");
    TSolverSettings settings;
    std::vector<std::string> warnings;
    ASSERT_TRUE(LoadSolverSection(settings, file, "%Solver", &warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Section %Solver, line 6: the key \"Future\" is not known; the line is kept as it is."});
    EXPECT_EQ(settings.Value(Option("Nray")), "20000");
    EXPECT_EQ(settings.Value(Option("T")), "310");
    EXPECT_EQ(settings.Value(Option("Nmesh")), "50");

    const std::string saved = folder.File("saved.kvr");
    ASSERT_TRUE(AppendSolverSection(settings, saved, "%Solver"));
    std::string expected = "%Solver\n";
    for (const TSolverOption &option : SolverOptions())
        expected += std::string(option.key) + "=" + settings.Value(Option(option.key)) + ";\n";
    expected += "Future=7;\n%END\n";
    EXPECT_EQ(ReadBytes(saved), expected);

    // Read back, the same settings and the same bytes.
    TSolverSettings again;
    ASSERT_TRUE(LoadSolverSection(again, saved, "%Solver", nullptr));
    EXPECT_EQ(again.Lines(), settings.Lines());
}

TEST(SolverSettings, AbsentSectionOrBadStoredValueGivesDefaults) {
    TempFolder folder;
    const std::string file = folder.File("lamp.kvr");
    // Keys in another case or with blanks are read; an unknown one is kept and named.
    WriteBytes(file, "x\n%Solver\nNray=many;\nImin=0,5;\n nMESH = 20; \nFoo=1;\n%END\n");
    TSolverSettings settings;
    std::vector<std::string> warnings;
    ASSERT_TRUE(LoadSolverSection(settings, file, "%Solver", &warnings));
    EXPECT_EQ(settings.Value(Option("Nray")), "1000000");
    EXPECT_EQ(settings.Value(Option("Imin")), "0.5");
    EXPECT_EQ(settings.Value(Option("Nmesh")), "20");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "Section %Solver, line 3: Nray takes a count of at least 1, not \"many\". The default is kept.");
    EXPECT_EQ(warnings[1], "Section %Solver, line 6: the key \"Foo\" is not known; the line is kept as it is.");
    EXPECT_EQ(settings.Lines().back(), "Foo=1;");

    WriteBytes(file, "%LED\n%END\n");
    ASSERT_TRUE(LoadSolverSection(settings, file, "%Solver", nullptr));
    EXPECT_EQ(settings.Lines(), TSolverSettings().Lines());
    EXPECT_FALSE(LoadSolverSection(settings, folder.File("missing.kvr"), "%Solver", nullptr));
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The section's lines for the settings in table order, then the kept ones.
std::vector<std::string> SavedLines(const TSolverSettings &settings, const std::vector<std::string> &kept) {
    std::vector<std::string> lines;
    for (const TSolverOption &option : SolverOptions())
        lines.push_back(std::string(option.key) + "=" + settings.Value(Option(option.key)) + ";");
    lines.insert(lines.end(), kept.begin(), kept.end());
    return lines;
}

// A hand-edited section is split into its items once, and the reading and
// the rule of a key given twice walk those items: every setting of a line is
// read, whatever stands beside it; a setting given again with the same value
// as read is the one setting; with another value the section is refused,
// that setting keeps its default and the others are read. What names no
// setting is said and kept, on a line without the settings, so a save writes
// every item back once.
TEST(SolverSettings, HandEditedSectionIsReadItemByItem) {
    TempFolder folder;
    const std::string file = folder.File("lamp.kvr");
    using Values = std::vector<std::pair<const char *, const char *>>;
    const struct {
        const char *name;
        const char *body;  // its first line is the file's line 3
        Values values;     // the rest at their defaults
        std::vector<std::string> warnings, kept;
        const char *refusal;
    } cases[] = {
        {"an unknown key before a setting", "Foo=1;Nray=4000;", {{"Nray", "4000"}},
         {"Section %Solver, line 3: the key \"Foo\" is not known; it is kept as written."}, {"Foo=1;"}, ""},
        {"two settings on a line", "Nray=3000;Nmesh=5;", {{"Nray", "3000"}, {"Nmesh", "5"}}, {}, {}, ""},
        {"a comma and a point", "Imin=0,02;\nImin=0.02;", {{"Imin", "0.02"}}, {}, {}, ""},
        {"blanks and case", "  nray = 2000 ;IMIN= 0,5 ;\t\n\n T=310", {{"Nray", "2000"}, {"Imin", "0.5"}, {"T", "310"}},
         {}, {}, ""},
        {"a known and an unknown key, each kept once", "Nmesh=30; Foo = 1 ;Nray=20;Bar=2",
         {{"Nmesh", "30"}, {"Nray", "20"}},
         {"Section %Solver, line 3: the key \"Foo\" is not known; it is kept as written.",
          "Section %Solver, line 3: the key \"Bar\" is not known; it is kept as written."},
         {"Foo = 1 ;Bar=2"}, ""},
        {"an item without \"=\"", "Nray=2000;verbose;\nquiet", {{"Nray", "2000"}},
         {"Section %Solver, line 3: \"verbose\" is no setting; it is kept as written.",
          "Section %Solver, line 4: \"quiet\" is no setting; the line is kept as it is."},
         {"verbose;", "quiet"}, ""},
        {"a value the setting refuses beside a good one", "Nmesh=abc;Nray=2000;", {{"Nray", "2000"}},
         {"Section %Solver, line 3: Nmesh takes an integer, not \"abc\". The default is kept."}, {}, ""},
        {"the same number written two ways", "Nray=3000; NRAY = 3E3 ;\nNray=3000;", {{"Nray", "3000"}}, {}, {}, ""},
        // A file name may hold ";": the rest of the line, less the final ";".
        {"a file name with \";\"", "temperature-file = /tmp/x;y.txt;\nNray=3000;", {{"temperature-file", "/tmp/x;y.txt"}, {"Nray", "3000"}},
         {}, {}, ""},
        {"a file name ending in \";\", after a setting", "Nray=3000;TEMPERATURE-FILE=/tmp/x;;",
         {{"temperature-file", "/tmp/x;"}, {"Nray", "3000"}}, {}, {}, ""},
        {"a file name without the final \";\"", "temperature-file=/tmp/a b.txt", {{"temperature-file", "/tmp/a b.txt"}},
         {}, {}, ""},
        {"an unknown key twice", "Foo=1;\nFoo=2;\nNray=3000;", {{"Nray", "3000"}},
         {"Section %Solver, line 3: the key \"Foo\" is not known; the line is kept as it is.",
          "Section %Solver, line 4: the key \"Foo\" is not known; the line is kept as it is."},
         {"Foo=1;", "Foo=2;"}, ""},
        // Refused: named as written, and the rest is read all the same.
        {"one line", "Nray=3000;Nray=4000;", {}, {}, {},
         "Section %Solver, line 3: the key \"Nray\" is given twice, as 3000 and as 4000. Nray keeps its default."},
        {"two lines, another case", "Nray=3000;\nT=320;\nnray = 4000;", {{"T", "320"}}, {}, {},
         "Section %Solver, line 5: the key \"nray\" is given twice, as 3000 and as 4000 (first on line 3). Nray keeps its default."},
        {"commas that differ", "Imin=0,02;Nray=500;\nImin=0,03;", {{"Nray", "500"}}, {}, {},
         "Section %Solver, line 4: the key \"Imin\" is given twice, as 0,02 and as 0,03 (first on line 3). Imin keeps its default."},
        {"with the other settings and an unknown key", "Nray=3000;Nmesh=5;\nNmesh=6;\nFoo=1;\nT=abc",
         {{"Nray", "3000"}},
         {"Section %Solver, line 5: the key \"Foo\" is not known; the line is kept as it is.",
          "Section %Solver, line 6: T takes a real, not \"abc\". The default is kept."},
         {"Foo=1;"}, "Section %Solver, line 4: the key \"Nmesh\" is given twice, as 5 and as 6 (first on line 3). Nmesh keeps its default."},
        {"every key given twice is named", "Radius=1200;Radius=1300;\nT=310;\nT=320;\nFoo=1;Nmesh=30;\nt=330",
         {{"Nmesh", "30"}},
         {"Section %Solver, line 6: the key \"Foo\" is not known; it is kept as written."},
         {"Foo=1;"},
         "Section %Solver, line 3: the key \"Radius\" is given twice, as 1200 and as 1300; line 5: the key \"T\" is "
         "given twice, as 310 and as 320 (first on line 4). Radius and T keep their defaults."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, std::string("x\n%Solver\n") + c.body + "\n%END\n");
        TSolverSettings settings;
        // What came before is no part of the reading.
        ASSERT_TRUE(settings.Apply({{Option("Radius"), "7"}}).empty());
        std::vector<std::string> warnings;
        std::string refusal;
        EXPECT_EQ(LoadSolverSection(settings, file, "%Solver", &warnings, &refusal), *c.refusal == 0);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(warnings, c.warnings);
        TSolverSettings expected;
        for (const auto &[key, value] : c.values)
            ASSERT_TRUE(expected.Apply({{Option(key), value}}).empty()) << key;
        EXPECT_EQ(settings.Values(), expected.Values());
        // Read again, the same lines are no change.
        const int changes = settings.NChanges();
        EXPECT_EQ(LoadSolverSection(settings, file, "%Solver", nullptr), *c.refusal == 0);
        EXPECT_EQ(settings.NChanges(), changes);

        std::vector<std::string> saved = settings.Lines();
        if (*c.refusal) {
            // Written back as the user wrote it until a setting is edited on
            // the page; then the settings as read, with the edit.
            EXPECT_EQ(saved, SplitLines(c.body));
            // Run applies the page as shown: the refused lines stay. The user's
            // Apply takes the page as shown, the same values or not.
            const int before = settings.NChanges();
            const std::string radius = settings.Value(Option("Radius"));
            ASSERT_TRUE(settings.Apply({{Option("Radius"), radius}}).empty());
            EXPECT_EQ(settings.NChanges(), before);
            EXPECT_EQ(settings.Lines(), SplitLines(c.body));
            ASSERT_TRUE(settings.Apply({{Option("Radius"), radius}}, true).empty());
            EXPECT_GT(settings.NChanges(), before);
            EXPECT_EQ(settings.Lines(), SavedLines(expected, c.kept));
            ASSERT_TRUE(settings.Apply({{Option("Radius"), "9"}}).empty());
            ASSERT_TRUE(expected.Apply({{Option("Radius"), "9"}}).empty());
            EXPECT_EQ(settings.Values(), expected.Values());
            saved = settings.Lines();
        }
        EXPECT_EQ(saved, SavedLines(expected, c.kept));
        // The saved lines read back to the same settings, refused no more, and
        // every kept item is named again, none as a setting.
        TSolverSettings again;
        std::vector<std::string> said;
        EXPECT_EQ(again.ReadLines(saved, &said, 3), "");
        EXPECT_EQ(again.Values(), settings.Values());
        EXPECT_EQ(again.Lines(), saved);
        for (const std::string &warning : said)
            EXPECT_EQ(warning.find(" takes "), std::string::npos) << warning;
    }
}

TEST(SolverSettings, ApplyTakesCommaOrPointAndRefusesAllWhenOneValueIsNoNumber) {
    TSolverSettings settings;
    EXPECT_EQ(settings.Apply({{Option("Imin"), " 0,02 "}, {Option("threads"), "2"}}), "");
    EXPECT_EQ(settings.Value(Option("Imin")), "0.02");
    EXPECT_EQ(settings.Value(Option("threads")), "2");
    const int changes = settings.NChanges();
    EXPECT_EQ(changes, 2);

    EXPECT_EQ(settings.Apply({{Option("T"), "320"}, {Option("Radius"), "1,2,3"}}),
              "Radius takes a real, not \"1,2,3\".");
    EXPECT_EQ(settings.Value(Option("T")), "300");
    EXPECT_EQ(settings.NChanges(), changes);

    // Options without a default may be left empty; the others may not.
    EXPECT_EQ(settings.Apply({{Option("threads"), ""}, {Option("heat"), ""}}), "");
    EXPECT_EQ(settings.Apply({{Option("Nmesh"), ""}}), "Nmesh takes an integer, not \"\".");
    // The count only grows, a clear included.
    settings.Clear();
    EXPECT_GT(settings.NChanges(), changes);
}

TEST(ProjectFile, FollowsTheSavedFileWhenItIsRenamedOverTheProject) {
    TempFolder folder;
    const std::string project = folder.File("lamp.kvr");
    const std::string temporary = folder.File(".lamp.kvr.saving");
    WriteBytes(project, "old");
    TProjectFile file;
    EXPECT_EQ(file.Current(), "");
    file.Remember(project);
    EXPECT_EQ(file.Current(), project);

    WriteBytes(temporary, "new");
    file.Remember(temporary);
    std::filesystem::rename(temporary, project);
    EXPECT_EQ(file.Current(), project);

    // A temporary file that never became the project is no project.
    WriteBytes(temporary, "failed save");
    file.Remember(temporary);
    std::filesystem::remove(temporary);
    EXPECT_EQ(file.Current(), "");
}

}  // namespace
