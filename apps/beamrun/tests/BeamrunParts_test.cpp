// The pieces beamrun runs around the solver: the module options it hands over,
// the circuit times it reads from the project, the result files it lists.

#include "apps/beamrun/CircuitTimes.h"
#include "apps/beamrun/MessageDisplay.h"
#include "apps/beamrun/ModuleOptions.h"
#include "apps/beamrun/ResultFiles.h"
#include "apps/beamrun/tests/BeamrunRunner.h"
#include "platform/SafeFileSet.h"
#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

TEST(ModuleOptions, FileValuesAndOverrides) {
    struct Case {
        const char *file, *photometric;
        int facets;
        const char *expected;
    };
    const Case cases[] = {
        {"", "", -1, "SaveIES=N;\n"},
        {"SaveIES=Y;\n", "", -1, "SaveIES=Y;\n"},
        {"SaveIES=Y;\r\n", "N", -1, "SaveIES=N;\n"},
        {"SaveIES=N;\nSaveIES=Y;\n", "", -1, "SaveIES=Y;\n"},
        {"ModLens=Y;N=5;\nModLens=N;N=9;\nModLens=Y;N=7;\n", "", -1, "SaveIES=N;\nModLens=Y;N=7;\n"},
        {"SaveIES=Y;ModLens=Y;N=5;\n", "", 0, "SaveIES=Y;\n"},
        {"", "Y", 12, "SaveIES=Y;\nModLens=Y;N=12;\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ModuleOptionsText(c.file, c.photometric, c.facets), c.expected);
    }
}

TEST(ModuleOptions, PrivateHostFolder) {
    const std::filesystem::path program = std::filesystem::path(platform::ExecutableFolder()) / "beamrun";
    std::string error;
    THostFolder unchanged;
    EXPECT_EQ(unchanged.Prepare(program.string(), "", -1, error), program.string());

    std::filesystem::path folder;
    {
        THostFolder host;
        const std::filesystem::path path = host.Prepare(program.string(), "N", 4, error);
        ASSERT_FALSE(path.empty()) << error;
        folder = path.parent_path();
        EXPECT_NE(folder, program.parent_path());
        EXPECT_EQ(path.filename(), "beamrun");
        EXPECT_EQ(beamrun_testing::ReadText((folder / "options.mod").string()), "SaveIES=N;\nModLens=Y;N=4;\n");
        EXPECT_TRUE(std::filesystem::exists(folder / "libSectext.so"));
        EXPECT_TRUE(std::filesystem::exists(folder / "libCurvebank.so"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// An options file that cannot be written whole is said with its file and
// cause, and the private folder goes with the object.
TEST(ModuleOptions, AnOptionsFileCutShortIsSaid) {
    const std::filesystem::path program = std::filesystem::path(platform::ExecutableFolder()) / "beamrun";
    std::filesystem::path folder;
    {
        THostFolder host;
        std::string error;
        {
            const platform::testing::FileSizeLimit limit(4);
            EXPECT_EQ(host.Prepare(program.string(), "Y", 3, error), "");
        }
        const std::size_t at = error.find("/options.mod: File too large.");
        ASSERT_NE(at, std::string::npos) << error;
        EXPECT_EQ(error.rfind("Can not write file ", 0), 0u) << error;
        folder = std::filesystem::path(error.substr(19, at - 19));
        EXPECT_EQ(folder.filename().string().rfind("beamrun-host-", 0), 0u) << error;
        EXPECT_FALSE(std::filesystem::exists(folder / "options.mod"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(CircuitTimes, FromTheLinkingSection) {
    double full = 100, step = 0.01;
    EXPECT_EQ(ReadCircuitTimes("%Electric\nMaxTime=5;\n%END\n%LedLinking\nVersion=3;\nCurrentSettings=0;\nChartTime=1;\n"
                               "MaxTime=2,5e+01;\r\nTimeStep=0;\nNblock=1\nID=1;Led=W;|c=0;\n%END\n",
                               full, step),
              "");
    EXPECT_DOUBLE_EQ(full, 25);
    EXPECT_DOUBLE_EQ(step, 0.01);
    // Read as the editor reads it: blanks and the keys' case are the user's.
    EXPECT_EQ(ReadCircuitTimes("%LedLinking\r\nversion=3\r\n maxtime = 4 ;\r\nTIMESTEP=0.5;\r\nNblock=0\r\n%END\r\n", full,
                               step),
              "");
    EXPECT_DOUBLE_EQ(full, 4);
    EXPECT_DOUBLE_EQ(step, 0.5);
    // A damaged section leaves the times and says where and why.
    EXPECT_EQ(ReadCircuitTimes("%LedLinking\nVersion=3\nTimeStep=1.0000e-02;\nMaxTime=x;\nNblock=0\n%END\n", full, step),
              "Error: Section %LedLinking cannot be read: line 4: the value of MaxTime is not a number.");
    EXPECT_DOUBLE_EQ(full, 4);
    EXPECT_DOUBLE_EQ(step, 0.5);
    EXPECT_EQ(ReadCircuitTimes("no sections", full, step), "");
    EXPECT_DOUBLE_EQ(full, 4);
}

// A run's files are the ones its own commit put in place: a file another
// process made or wrote again meanwhile is not counted, nor one left alone.
TEST(ResultFiles, OnlyWhatThisRunsCommitWrote) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("result_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string project = (folder / "lamp.kvr").string();
    beamrun_testing::WriteText((folder / "lamp_rtr.cgs").string(), "old run");
    beamrun_testing::WriteText((folder / "lamp.ies").string(), "old run");
    const TResultFiles files(project);
    EXPECT_EQ(files.Path(".ffr"), (folder / "lamp.ffr").string());
    platform::SafeFileSet set;
    for (const char *suffix : {"_rtr.cgs", ".ffr"}) {
        platform::SafeFile &file = set.Add();
        ASSERT_TRUE(file.Open(files.Path(suffix)) && file.Write("new run"));
    }
    ASSERT_TRUE(set.Commit());
    // Another process's files, made or changed after the commit.
    beamrun_testing::WriteText((folder / "lamp_ht.cgs").string(), "foreign");
    beamrun_testing::WriteText((folder / "lamp.ies").string(), "foreign");
    EXPECT_TRUE(files.Written(".ffr"));
    EXPECT_FALSE(files.Written(".ies"));
    EXPECT_FALSE(files.Written("_ht.cgs"));
    EXPECT_EQ(files.WrittenFiles(),
              (std::vector<std::string>{(folder / "lamp_rtr.cgs").string(), (folder / "lamp.ffr").string()}));
    // A run that began after that commit wrote nothing.
    EXPECT_TRUE(TResultFiles(project).WrittenFiles().empty());
    std::filesystem::remove_all(folder);
}

TEST(MessageDisplay, DetailOnTheBar) {
    std::FILE *f = std::tmpfile();
    {
        TMessageDisplay display(f, true);
        display.Progress(3, 40);
        display.Detail("steady iteration 3, residual 0.01 (target 0)");
        display.Progress(3, 50);
        display.Progress(5, 0);
        display.Finish();
    }
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(f);
    EXPECT_NE(text.find("40% heat: steady iteration 3, residual 0.01 (target 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("50% heat: steady iteration 3"), std::string::npos) << text;
    // A new stage starts without the old detail.
    EXPECT_NE(text.find("0% colour\r"), std::string::npos) << text;
}
