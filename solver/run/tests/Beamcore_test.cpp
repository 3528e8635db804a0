// The exported interface, tested against the real libBeamcore.so of the program
// folder (each test loads a fresh copy), and the run parameters through the
// solver object of the static library.

#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "solver/run/Solver.h"
#include "solver/run/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using MessageFn = void (*)(const char16_t *);
using StartSolverFn = const char16_t *(*)(const char16_t *, const char16_t *, MessageFn, std::int32_t, double);
using EndSolverFn = const char16_t *(*)();
using GetProgressIndexFn = std::int32_t (*)(std::int32_t *);
using SetParameterFn = bool (*)(const char16_t *, std::int32_t);
using SetFlagFn = bool (*)(std::int32_t, std::int32_t);
using SetNumThreadFn = std::int32_t (*)(std::int32_t);
using RayTracingFn = bool (*)();
using HeatSolverFn = bool (*)(std::int32_t);
using GetLedTemperatureFn = double (*)(std::int32_t);
using CircuitSolverFn = const char16_t *(*)(const char16_t *, const char16_t *, bool (*)(std::int32_t), double,
                                            double, double);

std::mutex linesLock;
std::vector<std::string> lines;

void Capture(const char16_t *line) {
    std::lock_guard<std::mutex> lock(linesLock);
    lines.push_back(platform::Utf16ToUtf8(line));
}

std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> lock(linesLock);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }
std::string U8(const char16_t *text) { return text ? platform::Utf16ToUtf8(text) : "<null>"; }

class BeamcoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(library.LoadFromFolder(platform::ExecutableFolder(), "Beamcore", &error)) << error;
        TakeLines();
        startSolver = Entry<StartSolverFn>("StartSolver");
        endSolver = Entry<EndSolverFn>("EndSolver");
        getProgressIndex = Entry<GetProgressIndexFn>("GetProgressIndex");
        setParameter = Entry<SetParameterFn>("SetParameter");
        setFlag = Entry<SetFlagFn>("SetFlag");
        setNumThread = Entry<SetNumThreadFn>("SetNumThread");
        rayTracing = Entry<RayTracingFn>("RayTracing");
        heatSolver = Entry<HeatSolverFn>("HeatSolver");
        getLedTemperature = Entry<GetLedTemperatureFn>("GetLedTemperature");
        circuitSolver = Entry<CircuitSolverFn>("CircuitSolver");
        ASSERT_NE(library.Symbol("SetProcedure"), nullptr);
    }

    template <typename Fn>
    Fn Entry(const char *name) {
        Fn fn = library.Function<Fn>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }

    int Stage() {
        std::int32_t stage = -99;
        getProgressIndex(&stage);
        return stage;
    }

    // The host path: any program name in the program folder.
    std::u16string HostPath() const { return U16(platform::ExecutableFolder() + "beamrun"); }

    platform::SharedLibrary library;
    StartSolverFn startSolver = nullptr;
    EndSolverFn endSolver = nullptr;
    GetProgressIndexFn getProgressIndex = nullptr;
    SetParameterFn setParameter = nullptr;
    SetFlagFn setFlag = nullptr;
    SetNumThreadFn setNumThread = nullptr;
    RayTracingFn rayTracing = nullptr;
    HeatSolverFn heatSolver = nullptr;
    GetLedTemperatureFn getLedTemperature = nullptr;
    CircuitSolverFn circuitSolver = nullptr;
};

TEST_F(BeamcoreTest, StateBeforeAnyJob) {
    std::int32_t stage = 7;
    EXPECT_EQ(getProgressIndex(&stage), 0);
    EXPECT_EQ(stage, -1);
    EXPECT_EQ(getProgressIndex(nullptr), 0);
    EXPECT_EQ(U8(endSolver()), "End solver: Ok.");
    EXPECT_EQ(getLedTemperature(0), -1);
    EXPECT_EQ(getLedTemperature(1), -1);
}

TEST_F(BeamcoreTest, NullCallbackIsRefused) {
    const std::u16string project = U16(std::string(SOLVER_TEST_DATA) + "/lamp.kvr");
    EXPECT_EQ(U8(startSolver(HostPath().c_str(), project.c_str(), nullptr, 1, 300)),
              "Error: Incorrect version of library solver.dll.");
    EXPECT_EQ(Stage(), 0);
    EXPECT_EQ(U8(endSolver()), "End solver: Ok.");
}

TEST_F(BeamcoreTest, SetParameterTakesWhatItFinds) {
    struct Case {
        const char *text;
        int type;
        bool result;
    };
    const Case cases[] = {
        {"Nray=2e6;Nmesh=40;Imin=0,02;Radius=500;T=310;RefInd=1.4;Distr=1;", 1, true},
        {"Nray=2e6;Nmesh=40;Imin=0.02;Radius=500;T=310;RefInd=1.4;", 1, false},  // no Distr
        {"Nray=2e6;Nmesh=40;Imin=0.02;Radius=500;T=310;RefInd=1.4;Distr=1", 1, false},  // no closing ";"
        {"alpha=1e5;T0=300;Residial=0.001;Iter=100;Nray1=1e5;Nray2=1e5;StIter=10;StRelax=0.9;StResidial=0;", 2, true},
        {"alpha=1e5;Residial=0.001;Iter=100;Nray1=1e5;Nray2=1e5;StIter=10;StRelax=0.9;StResidial=0;Parallel=1;", 2,
         false},
        {"TimeMax=10;SaveStep=1;DeltaMax=1;DeltaMin=0.1;IncreaseStep=1.2;HighStep=5;Limit=Y;Kvasi=N;", 3, true},
        {"TimeMax=10;SaveStep=1;DeltaMax=1;DeltaMin=0.1;IncreaseStep=1.2;HighStep=5;Limit=Y;", 3, false},
        {"/tmp/lamp_ht.cgs", 4, true},
        {"Nray=1;", 5, false},
        {"Nray=1;", 0, false},
        {"", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = U16(c.text);
        EXPECT_EQ(setParameter(text.c_str(), c.type), c.result);
    }
    EXPECT_FALSE(setParameter(nullptr, 1));
    EXPECT_TRUE(setParameter(nullptr, 4));
}

TEST_F(BeamcoreTest, FlagsAndThreads) {
    for (int type = 0; type <= 4; ++type) {
        EXPECT_TRUE(setFlag(1, type)) << type;
        EXPECT_TRUE(setFlag(0x100, type)) << type;  // only the low byte counts
    }
    EXPECT_FALSE(setFlag(1, 5));
    EXPECT_FALSE(setFlag(1, -1));
    EXPECT_EQ(setNumThread(0), 1);
    EXPECT_EQ(setNumThread(-5), 1);
    EXPECT_EQ(setNumThread(8), 8);
    EXPECT_EQ(setNumThread(1000000), 256);
}

// Sectext stays bound once bound (in this process), so this test runs before
// any job of the same process.
TEST_F(BeamcoreTest, MissingLibrariesAreNamed) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "lucidra_beamcore_empty";
    std::filesystem::create_directories(empty);
    const std::u16string host = U16((empty / "beamrun").string());
    EXPECT_EQ(U8(startSolver(host.c_str(), u"lamp.kvr", Capture, 1, 300)), "Error: Library Sectext.dll not found.");
    EXPECT_EQ(Stage(), 0);
    std::filesystem::remove_all(empty);
}

TEST_F(BeamcoreTest, MissingProjectFails) {
    const std::string missing = (std::filesystem::temp_directory_path() / "lucidra_no_such_project").string();
    const std::u16string project = U16(missing);
    EXPECT_EQ(U8(startSolver(HostPath().c_str(), project.c_str(), Capture, 0, 300)), "Error: File not found.");
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Project Filename: " + missing + ".kvr"}));
    EXPECT_EQ(Stage(), 1);
}

// A job on the lamp fixture: the start reads the project and sets it up; every
// run ends at stage 4 with the callback cleared.
TEST_F(BeamcoreTest, EveryRunEndsTheJob) {
    solver_testing::TempFolder folder;
    const std::string path = folder.File("lamp.kvr");
    solver_testing::WriteBytes(path, solver_testing::LampProject().Text());
    const std::u16string project = U16(path);
    ASSERT_EQ(U8(startSolver(HostPath().c_str(), project.c_str(), Capture, 4, 310)), "");
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Project Filename: " + path,
                                                      "Reading File:+", "+Ok.", "Lamp Grid Generation:+", "+Ok.",
                                                      "Dice Grid Generation:+", "+Ok."}));
    EXPECT_EQ(Stage(), 1);
    EXPECT_FALSE(rayTracing());
    EXPECT_EQ(Stage(), 4);
    std::int32_t stage = 0;
    EXPECT_EQ(getProgressIndex(&stage), 85);  // 6 of 7 release steps
    TakeLines();

    for (int mode : {1, 2, 3, 4, 5, 6, 0, 7}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(U8(startSolver(HostPath().c_str(), project.c_str(), Capture, 1, 300)), "");
        const bool ran = heatSolver(mode);
        if (mode < 1 || mode > 6) {
            EXPECT_FALSE(ran);
        }
        EXPECT_EQ(Stage(), 4);
        TakeLines();
        // The callback is cleared: a run without a job sends nothing.
        EXPECT_FALSE(rayTracing());
        EXPECT_TRUE(TakeLines().empty());
    }
    EXPECT_EQ(U8(endSolver()), "End solver: Ok.");
}

// The circuit is read, checked and run; the results replace the file.
TEST_F(BeamcoreTest, CircuitSolverFailsCleanly) {
    EXPECT_EQ(U8(circuitSolver(HostPath().c_str(), u"no_such_circuit.in", nullptr, 300, 1, 0.1)),
              "Error: File not found.");
    solver_testing::TempFolder folder;
    const std::string circuit = folder.File("circuit.in");
    const std::string electric = "%Electric\nVersion=6\n2\n1 0 0 0\n2 0 0 0\n2\n7 1 2  6 1 1 0 1 c=\nA=3 W= F= R=\n"
                                 "8 2 1  1 1 1 0 1 c=100\nA= W= F= R=\n1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n";
    solver_testing::WriteBytes(circuit, "%Functions\n%END\n%LED\nVersion=3;\nN=0;\n%END\n" + electric);
    EXPECT_EQ(U8(circuitSolver(HostPath().c_str(), U16(circuit).c_str(), nullptr, 300, 1, 0.1)), "");
    EXPECT_EQ(solver_testing::ReadBytes(circuit).rfind("#TimeDependency\r\n11\r\n", 0), 0u);
    solver_testing::WriteBytes(circuit, "%Functions\n%END\n%LED\nVersion=3;\nN=0;\n%END\n" +
                                            solver_testing::ReplaceFirst(electric, "c=100", "c=0"));
    EXPECT_EQ(U8(circuitSolver(HostPath().c_str(), U16(circuit).c_str(), nullptr, 300, 1, 0.1)),
              "Error: Resistance is zero (ID=8).");
    EXPECT_EQ(Stage(), -1);
}

// Run parameters keep their values from job to job; a missing key keeps its value.
TEST(TSolverParameters, ValuesPersistIntoTheNextJob) {
    TSolver solver;
    const TRunParameters defaults;
    EXPECT_EQ(solver.parameters.nRays, 1000000);
    EXPECT_EQ(solver.nThreads, 50);
    EXPECT_FALSE(solver.SetParameter(u"Nray=2.5e10;Nmesh=40;Imin=0,02;Radius=500;T=310;RefInd=1.4;", 1));
    EXPECT_EQ(solver.parameters.nRays, 25'000'000'000LL);
    EXPECT_EQ(solver.parameters.nMesh, 40);
    EXPECT_DOUBLE_EQ(solver.parameters.iMin, 0.02);
    EXPECT_DOUBLE_EQ(solver.parameters.ambientTemperature, 310);
    EXPECT_EQ(solver.parameters.distribution, defaults.distribution);

    EXPECT_TRUE(solver.SetParameter(u"/tmp/t.cgs", 4));
    EXPECT_TRUE(solver.parameters.temperatureFile);
    EXPECT_FALSE(solver.SetParameter(u"T0=290;", 2));
    EXPECT_FALSE(solver.parameters.temperatureFile);  // type 2 switches loading off
    EXPECT_DOUBLE_EQ(solver.parameters.ambientTemperature, 290);
    EXPECT_TRUE(solver.SetParameter(u"TimeMax=1;SaveStep=2;DeltaMax=3;DeltaMin=0.5;IncreaseStep=1.1;HighStep=4;"
                                    u"Limit=Y;Kvasi=y;",
                                    3));
    EXPECT_TRUE(solver.parameters.limit);
    EXPECT_FALSE(solver.parameters.kvasi);  // only "Y" is true

    // A new job (refused at once here) leaves them as they are.
    EXPECT_EQ(solver.Start(nullptr, u"/nowhere/host", u"p.kvr"), u"Error: Incorrect version of library solver.dll.");
    EXPECT_EQ(solver.parameters.nMesh, 40);
    EXPECT_DOUBLE_EQ(solver.parameters.deltaMin, 0.5);
}

TEST(TSolverParameters, OutputNames) {
    std::u16string names[6];
    MakeOutputNames(u"/data/lamp.kvr", names);
    EXPECT_EQ(names[0], u"/data/lamp_ht.cgs");
    EXPECT_EQ(names[1], u"/data/lamp_rtr.cgs");
    EXPECT_EQ(names[2], u"/data/lamp_nst.cgs");
    EXPECT_EQ(names[3], u"/data/lamp.ffr");
    EXPECT_EQ(names[4], u"/data/lamp_first.ffr");
    EXPECT_EQ(names[5], u"/data/lamp.ies");
    MakeOutputNames(u"lamp", names);
    EXPECT_EQ(names[0], u"lamp_ht.cgs");
    MakeOutputNames(u"/data/my.dir/lamp", names);
    EXPECT_EQ(names[0], u"/data/my.dir/lamp_ht.cgs");
}

}  // namespace
