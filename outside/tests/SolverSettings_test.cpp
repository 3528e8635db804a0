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

// The settings are one keyed record: a setting given again with another
// value, on its line or another, refuses the section naming the line, the key
// and both values; with the same value it is the one setting.
TEST(SolverSettings, ASettingGivenTwiceIsRefusedOrTakenOnce) {
    TempFolder folder;
    const std::string file = folder.File("lamp.kvr");
    const struct {
        const char *lines;
        const char *nray;  // the value taken, when not refused
        const char *refusal;
    } cases[] = {
        {"Nray=3000;Nray=4000;", "", "Section %Solver, line 3: the key \"Nray\" is given twice, as 3000 and as 4000."},
        {"Nray=3000;\nT=300;\nnray = 4000;", "",
         "Section %Solver, line 5: the key \"nray\" is given twice, as 3000 and as 4000 (first on line 3)."},
        {"Nray=3000;Nmesh=5;\nNmesh=6;", "",
         "Section %Solver, line 4: the key \"Nmesh\" is given twice, as 5 and as 6 (first on line 3)."},
        {"Nray=3000;Nray=3000;", "3000", ""},
        {"Nray=3000; NRAY = 3E3 ;\nNray=3000;", "3000", ""},
        // A key no setting has is kept as written, not judged.
        {"Foo=1;\nFoo=2;\nNray=3000;", "3000", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        WriteBytes(file, std::string("x\n%Solver\n") + c.lines + "\n%END\n");
        TSolverSettings settings;
        ASSERT_TRUE(settings.Apply({{Option("Nmesh"), "20"}}).empty());
        std::vector<std::string> warnings;
        std::string refusal;
        EXPECT_EQ(LoadSolverSection(settings, file, "%Solver", &warnings, &refusal), *c.refusal == 0);
        EXPECT_EQ(refusal, c.refusal);
        if (*c.refusal) {
            // Nothing of the section or of the earlier settings is taken, and
            // Save writes the section back as the user wrote it.
            EXPECT_EQ(settings.Value(Option("Nmesh")), TSolverSettings().Value(Option("Nmesh")));
            EXPECT_EQ(settings.Value(Option("Nray")), TSolverSettings().Value(Option("Nray")));
            std::vector<std::string> written;
            std::istringstream lines(c.lines);
            for (std::string line; std::getline(lines, line);)
                written.push_back(line);
            EXPECT_EQ(settings.Lines(), written);
            continue;
        }
        EXPECT_EQ(settings.Value(Option("Nray")), c.nray);
        for (const std::string &warning : warnings)
            EXPECT_EQ(warning.find("Nray"), std::string::npos) << warning;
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
