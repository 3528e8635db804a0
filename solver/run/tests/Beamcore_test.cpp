// The exported interface, tested against the real libBeamcore.so of the program
// folder (each test loads a fresh copy), and the run parameters through the
// solver object of the static library.

#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "solver/run/BeamcoreExports.h"
#include "solver/run/Solver.h"
#include "solver/rays/tests/LampFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex linesLock;
std::vector<std::string> lines;

// A flag that the host sets from its callback when a given line arrives, as
// a user pressing Stop at that moment.
struct FlagTrigger {
    std::string line;
    int type = -1;
    bool (*setFlag)(std::int32_t, std::int32_t) = nullptr;
} trigger;

void Capture(const char16_t *line) {
    const std::string text = platform::Utf16ToUtf8(line);
    {
        std::lock_guard<std::mutex> lock(linesLock);
        lines.push_back(text);
    }
    if (trigger.setFlag && text == trigger.line)
        trigger.setFlag(1, trigger.type);
}

bool Contains(const std::vector<std::string> &all, const std::string &line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

// The value of the summary line that starts with label, read as a number.
double SummaryValue(const std::vector<std::string> &all, const std::string &label) {
    for (const std::string &line : all)
        if (line.rfind(label, 0) == 0)
            return std::stod(line.substr(label.size()));
    return std::nan("");
}

int procedure5Calls = 0;
void CountProcedure5() { ++procedure5Calls; }
// The most inner iterations a heat step of the run made.
int mostHeatIterations = 0;
void KeepMostHeatIterations(std::int32_t iteration, double, double) {
    mostHeatIterations = std::max<int>(mostHeatIterations, iteration);
}

std::vector<std::string> TakeLines() {
    std::lock_guard<std::mutex> lock(linesLock);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }
std::string U8(const char16_t *text) { return text ? platform::Utf16ToUtf8(text) : "<null>"; }

// A die at 15 mA alone in air (every medium of index 1 and clear, so all its
// light leaves) of a type with curves at 300 and 400 K and a spectrum of two
// narrow lines of equal power at 450 and 650 nm.
solver_testing::LampProject BareDieInAir() {
    solver_testing::LampProject project;
    project.materials = "NAME=Chip;COND=150;RHO=2330;CP=700;RERFINDEX=1;ABSORINDEX=1e-12;OPAQUE=N;\n"
                        "NAME=Silicone;COND=0.2;RHO=1100;CP=1300;RERFINDEX=1;ABSORINDEX=1e-12;OPAQUE=N;\n";
    project.linking = solver_testing::ReplaceFirst(project.linking, "c=15;a=0;", "c=0;a=15;");
    project.functions.wavelength = {"TwoLines=exp(-((wl-450)/2)^2)+exp(-((wl-650)/2)^2)+0*T"};
    project.leds = "%LED\nVersion=3;\nN=1;\nName=Blue;\nPtDesc=0;SpDesc=1;SFunct=#TwoLines;IvDesc=2;\n"
                   "#Ivpc\nN=2;IsOk=Y;\nT=300;\n3\n0 0 0 0\n2.8 10 5.6 0.2\n3.0 20 18 0.3\n"
                   "T=400;\n3\n0 0 0 0\n2.6 10 3 0.115\n2.8 20 9 0.161\n%END\n";
    return project;
}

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
        setProcedure = Entry<SetProcedureFn>("SetProcedure");
        trigger = FlagTrigger();
    }

    void TearDown() override { trigger = FlagTrigger(); }

    // Starts a job on the project text written into the folder; "" or the error.
    std::string Start(const solver_testing::TempFolder &folder, const std::string &text, double temperatureK = 300) {
        const std::string path = folder.File("lamp.kvr");
        solver_testing::WriteBytes(path, text);
        const std::string error =
            U8(startSolver(HostPath().c_str(), U16(path).c_str(), Capture, 1, temperatureK));
        TakeLines();
        return error;
    }

    bool Parameter(const std::string &text, int type) { return setParameter(U16(text).c_str(), type); }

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
    SetProcedureFn setProcedure = nullptr;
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

// What the parameters do in a run: "Nray" rays are traced with the dice at
// "T"; "StIter" steady iterations are made; "TimeMax" ends an unsteady run;
// a temperature file (type 4) is loaded unless type 2 comes after it.
TEST_F(BeamcoreTest, ParametersActInTheRun) {
    solver_testing::TempFolder folder;
    const std::string project = BareDieInAir().Text();
    ASSERT_EQ(Start(folder, project), "");
    ASSERT_TRUE(Parameter("Nray=2500;Nmesh=20;Imin=0.01;Radius=1000;T=320;RefInd=1;Distr=0;", 1));
    setNumThread(2);
    ASSERT_TRUE(rayTracing()) << ::testing::PrintToString(TakeLines());
    std::vector<std::string> sent = TakeLines();
    EXPECT_TRUE(Contains(sent, " Total rays:            2500")) << ::testing::PrintToString(sent);
    EXPECT_EQ(getLedTemperature(1), 320);

    const std::string heat = "alpha=1e5;T0=300;Residial=0.001;Iter=100;Nray1=0;Nray2=0;StIter=3;StRelax=0.9;"
                             "StResidial=0;";
    ASSERT_EQ(Start(folder, project), "");
    ASSERT_TRUE(Parameter(heat, 2));
    ASSERT_TRUE(heatSolver(1));
    sent = TakeLines();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string &line) { return line.rfind(" iteration = ", 0) == 0; }),
              3);

    ASSERT_EQ(Start(folder, project), "");
    ASSERT_TRUE(Parameter("TimeMax=2;SaveStep=1;DeltaMax=1;DeltaMin=0.1;IncreaseStep=1.2;HighStep=5;Limit=N;"
                          "Kvasi=N;",
                          3));
    ASSERT_TRUE(Parameter(folder.File("missing_ht.cgs"), 4));
    ASSERT_TRUE(Parameter(heat, 2));  // switches the file off again
    ASSERT_TRUE(heatSolver(2));
    sent = TakeLines();
    EXPECT_TRUE(Contains(sent, "Maximum Time: 2.00."));
    EXPECT_FALSE(Contains(sent, "Loading temperature from file:+"));

    ASSERT_EQ(Start(folder, project), "");
    ASSERT_TRUE(Parameter(folder.File("missing_ht.cgs"), 4));
    EXPECT_FALSE(heatSolver(2));
    sent = TakeLines();
    EXPECT_TRUE(Contains(sent, "Loading temperature from file:+"));
    EXPECT_TRUE(Contains(sent, "+file not file."));
}

// What each flag does when the host sets it during a run: type 0 ends the
// run at once and it fails; types 1 and 2 skip the rest of the ray pass,
// which still sums up what it traced; type 2 also ends a heat loop after its
// step and the run goes on to its results; type 3 calls procedure 5 once.
TEST_F(BeamcoreTest, FlagsActInTheRun) {
    solver_testing::TempFolder folder;
    const std::string project = BareDieInAir().Text();
    const std::string rays = "Nray=200000;Nmesh=20;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;";
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(Start(folder, project), "");
        ASSERT_TRUE(Parameter(rays, 1));
        setNumThread(2);
        // The host's second thread: sets the flag once the pass is under way.
        std::atomic<bool> done{false};
        std::thread host([&] {
            std::int32_t stage = 0;
            while (!done) {
                const int percent = getProgressIndex(&stage);
                if (stage == 2 && percent >= 5) {
                    setFlag(1, type);
                    return;
                }
                std::this_thread::yield();
            }
        });
        const bool ran = rayTracing();
        done = true;
        host.join();
        const std::vector<std::string> sent = TakeLines();
        EXPECT_EQ(ran, type != 0);
        EXPECT_TRUE(Contains(sent, "Stop ray tracing."));
        // A pass a stop ended is not said to have completed: it says how far it came.
        EXPECT_FALSE(Contains(sent, "Ray Tracing Completed."));
        const double total = SummaryValue(sent, " Total rays:");
        if (type != 0) {
            EXPECT_LT(total, 200000);
            const auto stopped = std::find_if(sent.begin(), sent.end(), [](const std::string &line) {
                return line.rfind("Ray Tracing Stopped at ", 0) == 0;
            });
            ASSERT_NE(stopped, sent.end());
            EXPECT_NE(stopped->find(": " + std::to_string(static_cast<long long>(total)) + " of "), std::string::npos)
                << *stopped;
        }
        setFlag(0, type);
    }

    const std::string heat = "alpha=1e5;T0=300;Residial=0.001;Iter=100;Nray1=0;Nray2=0;StIter=5;StRelax=0.9;"
                             "StResidial=0;";
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(Start(folder, project), "");
        ASSERT_TRUE(Parameter(heat, 2));
        std::filesystem::remove(folder.File("lamp_ht.cgs"));
        trigger = {"Starting Steady-State Calculations.", type, setFlag};
        // A stop before the first iteration leaves nothing to keep: no heat
        // result is written either way, and a stop of the loop says so.
        const bool ran = heatSolver(1);
        const std::vector<std::string> sent = TakeLines();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(Contains(sent, "Stop steady-state calculations."));
        EXPECT_FALSE(Contains(sent, "Steady-State Calculations Completed."));
        EXPECT_EQ(Contains(sent, "No heat result was made: the run was stopped before its heat calculations; the "
                                 "result files of earlier runs are unchanged."),
                  type == 2);
        EXPECT_FALSE(std::filesystem::exists(folder.File("lamp_ht.cgs")));
        setFlag(0, type);
    }
    trigger = FlagTrigger();

    ASSERT_EQ(Start(folder, project), "");
    ASSERT_TRUE(Parameter(heat, 2));
    procedure5Calls = 0;
    setProcedure(nullptr, nullptr, nullptr, nullptr, CountProcedure5);
    ASSERT_TRUE(setFlag(1, 3));
    ASSERT_TRUE(heatSolver(1));
    EXPECT_EQ(procedure5Calls, 1);  // the steady loop calls it only on request
    setProcedure(nullptr, nullptr, nullptr, nullptr, nullptr);

    // Type 1 set between the start and the heat run holds in its steps: each
    // ends its inner iterations after the third.
    trigger = FlagTrigger();
    for (bool coarse : {false, true}) {
        SCOPED_TRACE(coarse);
        ASSERT_EQ(Start(folder, project), "");
        ASSERT_TRUE(Parameter("alpha=1e5;T0=300;Residial=1e-9;Iter=100;Nray1=0;Nray2=0;StIter=2;StRelax=0.9;"
                              "StResidial=0;",
                              2));
        ASSERT_TRUE(setFlag(coarse, 1));
        mostHeatIterations = 0;
        setProcedure(KeepMostHeatIterations, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(heatSolver(1));
        setProcedure(nullptr, nullptr, nullptr, nullptr, nullptr);
        const std::vector<std::string> sent = TakeLines();
        if (coarse)
            EXPECT_EQ(mostHeatIterations, 3) << ::testing::PrintToString(sent);
        else
            EXPECT_GT(mostHeatIterations, 3) << ::testing::PrintToString(sent);
    }
}

// A stop request belongs to the job it was made in: whatever flag a stopped
// run left set, the next job's loop goes its whole way and reports no stop.
TEST_F(BeamcoreTest, AStopDoesNotOutliveItsJob) {
    solver_testing::TempFolder folder;
    const std::string project = BareDieInAir().Text();
    const std::string heat = "alpha=1e5;T0=300;Residial=0.001;Iter=100;Nray1=0;Nray2=0;StIter=5;StRelax=0.9;"
                             "StResidial=0;";
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(setFlag(1, type));
        ASSERT_EQ(Start(folder, project), "");
        ASSERT_TRUE(Parameter(heat, 2));
        EXPECT_TRUE(heatSolver(1));
        const std::vector<std::string> sent = TakeLines();
        EXPECT_FALSE(Contains(sent, "Stop steady-state calculations.")) << ::testing::PrintToString(sent);
        const auto iterations = std::count_if(sent.begin(), sent.end(), [](const std::string &line) {
            return line.rfind(" iteration = ", 0) == 0;
        });
        EXPECT_EQ(iterations, 5);
        EXPECT_TRUE(Contains(sent, "Steady-State Calculations Completed."));
    }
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
    const std::string electric = "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n3\n7 1 2  6 1 1 0 1 c=\n"
                                 "A=3 W= F= R=\n8 2 3  1 1 1 0 1 c=100\nA= W= F= R=\n9 1 3  0 1 1 0 1 c=\n"
                                 "A= W= F= R=\n1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n";
    solver_testing::WriteBytes(circuit, "%Functions\n%END\n%LED\nVersion=3;\nN=0;\n%END\n" + electric);
    EXPECT_EQ(U8(circuitSolver(HostPath().c_str(), U16(circuit).c_str(), nullptr, 300, 1, 0.1)), "");
    EXPECT_EQ(solver_testing::ReadBytes(circuit).rfind("#TimeDependency\r\n11\r\n", 0), 0u);
    solver_testing::WriteBytes(circuit, "%Functions\n%END\n%LED\nVersion=3;\nN=0;\n%END\n" +
                                            solver_testing::ReplaceFirst(electric, "c=100", "c=0"));
    EXPECT_EQ(U8(circuitSolver(HostPath().c_str(), U16(circuit).c_str(), nullptr, 300, 1, 0.1)),
              "Error: Resistance is zero (ID=8).");
    EXPECT_EQ(Stage(), -1);
}

// Regressions on the bare die, 10^6 rays at "T" = 400 K: the die
// runs at 400 K, where its curve gives 6 mW of light at 15 mA and 2.7 V; all
// of that leaves the lamp, which takes the photon rate of the power over the
// photon count (a power-weighted photon energy loses 3.3 % of it with these
// lines); and no ray fails or goes missing.
TEST_F(BeamcoreTest, BareDieInAirAtTheAmbientTemperature) {
    solver_testing::TempFolder folder;
    ASSERT_EQ(Start(folder, BareDieInAir().Text()), "");
    ASSERT_TRUE(Parameter("Nray=1e6;Nmesh=30;Imin=0.01;Radius=1000;T=400;RefInd=1;Distr=0;", 1));
    EXPECT_EQ(getLedTemperature(1), 400);
    setNumThread(4);
    ASSERT_TRUE(rayTracing());
    const std::vector<std::string> sent = TakeLines();
    EXPECT_EQ(getLedTemperature(1), 400);
    EXPECT_TRUE(Contains(sent, " Failed rays:           0")) << ::testing::PrintToString(sent);
    EXPECT_EQ(SummaryValue(sent, " Total rays:"), 1e6);
    EXPECT_EQ(SummaryValue(sent, " Energy loss  :"), 0);
    EXPECT_EQ(SummaryValue(sent, " Absorbed rays:"), 0);
    // Lumens per electric watt over lumens per radiant watt: the radiant
    // power out over the electric power in.
    const double source = SummaryValue(sent, " Luminious Efficacy of a Source:");
    const double radiation = SummaryValue(sent, " Luminious Efficacy of Radiation:");
    ASSERT_GT(radiation, 0);
    EXPECT_NEAR(source / radiation, 6.0 / (2.7 * 15), 0.005 * 6.0 / (2.7 * 15));
    const std::string results = solver_testing::ReadBytes(folder.File("lamp_rtr.cgs"));
    EXPECT_NE(results.find("Light Power=0.006, [W];"), std::string::npos);
}

// The same project gives the same summary and the same files, byte for
// byte, at 1 and 4 threads: the example lamp, whose rays are
// converted and scattered, over three and a half chunks of rays.
TEST_F(BeamcoreTest, RunsRepeatAtAnyThreadCount) {
    solver_testing::TempFolder folder;
    const std::string example = solver_testing::ReadBytes(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    ASSERT_FALSE(example.empty());
    struct Run {
        std::vector<std::string> summary;
        std::string results, farField, ies;
    };
    // Each run in a freshly loaded library: the random generator is the
    // process's, and moves on from run to run.
    auto run = [&](int threads) {
        Run r;
        library.Unload();
        SetUp();
        EXPECT_EQ(Start(folder, example), "");
        EXPECT_TRUE(Parameter("Nray=35000;Nmesh=30;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;", 1));
        setNumThread(threads);
        EXPECT_TRUE(rayTracing());
        for (const std::string &line : TakeLines())
            if (line.rfind("Write to", 0) != 0)
                r.summary.push_back(line);
        r.results = solver_testing::ReadBytes(folder.File("lamp_rtr.cgs"));
        r.farField = solver_testing::ReadBytes(folder.File("lamp.ffr"));
        r.ies = solver_testing::ReadBytes(folder.File("lamp.ies"));
        return r;
    };
    const Run one = run(1);
    const Run four = run(4);
    EXPECT_TRUE(Contains(one.summary, " Total rays:            35000"));
    EXPECT_EQ(one.summary, four.summary);
    EXPECT_FALSE(one.results.empty());
    EXPECT_FALSE(one.farField.empty());
    EXPECT_FALSE(one.ies.empty());
    EXPECT_TRUE(one.results == four.results);
    EXPECT_TRUE(one.farField == four.farField);
    EXPECT_TRUE(one.ies == four.ies);
}

// A heat loop that fails for a reason other than a stop: the
// die's material conducts only up to 300.01 K, so the set-up of the second
// iteration refuses it. The run fails, says so, and writes nothing: the
// earlier results stay as they were.
TEST_F(BeamcoreTest, FailedHeatLoopWritesNothing) {
    solver_testing::TempFolder folder;
    solver_testing::LampProject project;
    project.functions.material = {"Cooling=(T<300.01)*150-(T>=300.01)+0*x+0*y"};
    project.materials = solver_testing::ReplaceFirst(project.materials, "NAME=Chip;COND=150;", "NAME=Chip;COND=#Cooling;");
    project.linking = solver_testing::ReplaceFirst(project.linking, "c=15;a=0;", "c=0;a=15;");
    ASSERT_EQ(Start(folder, project.Text()), "");
    ASSERT_TRUE(Parameter("alpha=1e5;T0=300;Residial=0.001;Iter=100;Nray1=0;Nray2=0;StIter=5;StRelax=0.9;"
                          "StResidial=0;",
                          2));
    solver_testing::WriteBytes(folder.File("lamp_ht.cgs"), "earlier\n");
    EXPECT_FALSE(heatSolver(1));
    const std::vector<std::string> sent = TakeLines();
    EXPECT_TRUE(Contains(sent, "Error: Invalid parameter in material \"Chip\".")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(Contains(sent, "Error: Heat calculations failed."));
    EXPECT_FALSE(Contains(sent, "Write to \"" + folder.File("lamp_ht.cgs") + "\"+"));
    EXPECT_EQ(solver_testing::ReadBytes(folder.File("lamp_ht.cgs")), "earlier\n");
    EXPECT_EQ(Stage(), 4);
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
