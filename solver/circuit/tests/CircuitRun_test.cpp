// The circuit run against closed forms (RC and RL step responses in backward
// Euler and against the exponential, a diode with a series resistor and a
// half-wave rectifier against the Shockley equation, the periodic steady state
// of a pulsed RC), against ngspice in batch mode with backward Euler where it is
// installed, the step settings, switches, the stop by the progress callback, the
// result sections and the mended faults of the run.

#include "solver/circuit/CircuitRun.h"
#include "circuit/CircuitSectionText.h"

#include "phosphor/services/Sectext.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "solver/model/tests/SolverTesting.h"
#include "solver/circuit/tests/CircuitFixtures.h"
#include "solver/circuit/tests/Ngspice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace circuit_testing;
using solver_testing::TempFolder;

namespace {

constexpr double Pi = 3.141592653589793;

// A 10 V step through 1 kohm into 1 uF (element 3: "C") or 1 H ("L"), the
// source's first node grounded: tau = 1 ms either way.
std::string StepCircuit(const char *kind) {
    const bool inductor = kind[0] == 'L';
    return ElectricSection(3,
                           {{1, 1, 2, ElementIdealSource, "", "10"},
                            {2, 2, 3, ElementResistor, "1000"},
                            {3, 3, 1, inductor ? ElementInductor : ElementCapacitor, "1"}},
                           {1});
}

// The lines of a section of a text file, without the section line and "#End".
std::vector<std::string> SectionLines(const std::string &text, const std::string &name) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == name) {
            inside = true;
        } else if (inside && line == "#End") {
            break;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<int> progressCalls;
int stopAfter = -1;

bool RecordProgress(std::int32_t value) {
    progressCalls.push_back(value);
    return !(value > 0 && stopAfter >= 0 && static_cast<int>(progressCalls.size()) > stopAfter);
}

}  // namespace

// Backward Euler on tau = 1 ms with 10 us steps: every column equals the
// recurrence's closed form E (1 - (1 + dt/tau)^-k), and the curve lies within
// the method's error of the exponential.
TEST(CircuitRun, RcAndRlStepResponses) {
    const double e = 10, tau = 1e-3, dt = 1e-5;
    for (const char *kind : {"C", "L"}) {
        SCOPED_TRACE(kind);
        Bench bench;
        ASSERT_EQ(bench.Load(StepCircuit(kind)), "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, 5e-3, dt));
        ASSERT_EQ(bench.Columns(), 501);
        EXPECT_EQ(run.stepsPerPeriod, 1);
        EXPECT_GE(run.fewestNewtonSteps, 6);
        EXPECT_LT(run.mostNewtonSteps, 1000);
        const bool inductor = kind[0] == 'L';
        // The first column is the state before the first step: all zero.
        EXPECT_EQ(bench.Node(3, 1), 0);
        EXPECT_EQ(bench.Current(2, 1), 0);
        for (int k = 2; k <= bench.Columns(); ++k) {
            const double t = bench.TimeS(k);
            const double q = std::pow(1 + dt / tau, -(k - 1));
            // Capacitor: its voltage rises; inductor: its voltage falls.
            const double recurrence = inductor ? e * q : e * (1 - q);
            const double exact = inductor ? e * std::exp(-t / tau) : e * (1 - std::exp(-t / tau));
            EXPECT_NEAR(t, (k - 1) * dt, 1e-12);
            EXPECT_NEAR(bench.Node(3, k), recurrence, 1e-7 * e);
            EXPECT_NEAR(bench.Node(3, k), exact, 2.5e-3 * e);
            // The loop current through the resistor and the third element.
            const double current = inductor ? e / 1000 * (1 - q) : e / 1000 * q;
            EXPECT_NEAR(std::fabs(bench.Current(2, k)), current, 1e-7 * e / 1000);
            EXPECT_NEAR(std::fabs(bench.Current(3, k)), current, 1e-7 * e / 1000);
        }
    }
}

// 5 V through 50 ohm into one or two diodes (the chain's second node is the
// anode, reversed chains turned round by their state): the current solves
// E = I R + n V(I) with the Shockley V(I).
TEST(CircuitRun, DiodeWithSeriesResistorFollowsShockley) {
    const Shockley diode;
    struct Case {
        const char *name;
        int count;
        int state;
        int first, second;
    };
    const Case cases[] = {{"one diode", 1, 1, 1, 3}, {"two diodes", 2, 1, 1, 3}, {"reversed chain", 1, -1, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Part chain{3, c.first, c.second, ElementDiodeChain, "Shockley"};
        chain.count = c.count;
        chain.state = c.state;
        Bench bench;
        ASSERT_EQ(bench.Load(ElectricSection(3,
                                             {{1, 1, 2, ElementIdealSource, "", "5"},
                                              {2, 2, 3, ElementResistor, "50"},
                                              chain},
                                             {1}),
                             ShockleyLedSection("Shockley")),
                  "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, 3e-3, 1e-3));
        const double expected = diode.SeriesCurrent(5, 50, c.count);
        EXPECT_NEAR(std::fabs(bench.Current(2, bench.Columns())), expected, 1e-4 * expected);
        EXPECT_NEAR(std::fabs(bench.Current(3, bench.Columns())), expected, 1e-4 * expected);
        EXPECT_NEAR(bench.Node(3, bench.Columns()), c.count * diode.Voltage(expected), 1e-4);
    }
}

// A 50 Hz sine of 5 V through a diode into 50 ohm: at every column the current
// solves the series equation at the source's value, and nothing flows backwards.
TEST(CircuitRun, HalfWaveRectifierFollowsShockley) {
    const Shockley diode;
    Bench bench;
    ASSERT_EQ(bench.Load(ElectricSection(3,
                                         {{1, 1, 2, ElementIdealSource, "", "5", "50", 2},
                                          {2, 3, 2, ElementDiodeChain, "Shockley"},
                                          {3, 3, 1, ElementResistor, "50"}},
                                         {1}),
                         ShockleyLedSection("Shockley")),
              "");
    TCircuitRun run(bench.circuit);
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, 0.04, 1e-4));
    EXPECT_EQ(run.stepsPerPeriod, 200);
    ASSERT_EQ(bench.Columns(), 401);
    const double peak = diode.SeriesCurrent(5, 50);
    for (int k = 1; k <= bench.Columns(); ++k) {
        const double source = 5 * std::sin(2 * Pi * 50 * bench.TimeS(k));
        EXPECT_NEAR(bench.Node(3, k) / 50, diode.SeriesCurrent(source, 50), 1e-4 * peak) << "t=" << bench.TimeS(k);
        // Backwards only the leak of the curve's first interval from the origin.
        EXPECT_GE(bench.Node(3, k), -1e-5);
    }
}

// A 50 Hz square wave (pulse ratio 2) into RC with tau = P/4, run until its
// periodic state: the top of the capacitor voltage is E / (1 + a) with a the
// backward-Euler decay over half a period, (1 + dt/tau)^-(f/2).
TEST(CircuitRun, PulsedRcReachesItsPeriodicState) {
    Bench bench;
    ASSERT_EQ(bench.Load(ElectricSection(3,
                                         {{1, 1, 2, ElementIdealSource, "", "10", "50", 3, 1, 1, "2"},
                                          {2, 2, 3, ElementResistor, "1000"},
                                          {3, 3, 1, ElementCapacitor, "5"}},
                                         {1})),
              "");
    TCircuitRun run(bench.circuit);
    // The end time lies before the start: periodic mode.
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, true, nullptr, nullptr, -0.001, 1e-4));
    ASSERT_EQ(run.stepsPerPeriod, 200);
    EXPECT_GT(run.periods, 1);
    EXPECT_LT(run.periods, 50);
    EXPECT_LT(run.elementChange, 1e-4);
    EXPECT_LT(run.nodeChange, 1e-3);
    EXPECT_EQ(bench.circuit.history.columns, 201);
    const double tau = 5e-3, dt = 0.02 / 200;
    const double a = std::pow(1 + dt / tau, -100);
    double top = 0;
    for (int k = 1; k <= 201; ++k)
        top = std::max(top, bench.Node(3, k));
    EXPECT_NEAR(top, 10 / (1 + a), 1e-3);
    // Column 0 of the capacitor voltage holds its mean over the period: E / 2.
    EXPECT_NEAR(bench.circuit.history.nodeSeries[3][0], 5, 0.01);
}

// A switch (open, state 1) in series with the resistor closes at 1 ms, which a
// step of 0.5 ms lands on exactly: it still switches, at the end of that step.
TEST(CircuitRun, SwitchClosesOnAStepThatEndsAtItsTime) {
    Bench bench;
    ASSERT_EQ(bench.Load(ElectricSection(4,
                                         {{1, 1, 2, ElementIdealSource, "", "10"},
                                          {2, 2, 3, ElementSwitch, "1"},
                                          {3, 3, 4, ElementResistor, "1000"},
                                          {4, 4, 1, ElementCapacitor, "1"}},
                                         {1})),
              "");
    TCircuitRun run(bench.circuit);
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, 4e-3, 5e-4));
    ASSERT_EQ(bench.Columns(), 9);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(bench.Node(4, k), 0, 1e-9) << k;
    // From the step after 1 ms on the capacitor charges: k = 4 is t = 1.5 ms.
    const double q = 1 / (1 + 0.5);
    for (int k = 4; k <= 9; ++k)
        EXPECT_NEAR(bench.Node(4, k), 10 * (1 - std::pow(q, k - 3)), 1e-6) << k;
    EXPECT_EQ(bench.circuit.Element(2).switchState, -1);
}

// Steps per period of a 50 Hz source, and the end of a full-time run.
TEST(CircuitRun, StepsPerPeriodAndTheLastStep) {
    struct Case {
        const char *name;
        bool sine;
        double full, step;
        int f, columns;
        double last, lastStep;
    };
    const Case cases[] = {
        {"1 ms step: 20 a period", true, 0.02, 1e-3, 20, 21, 0.02, 1e-3},
        {"0.1 ms step: 200 a period", true, 0.02, 1e-4, 200, 201, 0.02, 1e-4},
        {"5 ms step: 20 a period", true, 0.02, 5e-3, 20, 21, 0.02, 1e-3},
        {"0.0105 s: a last half step", false, 0.0105, 1e-3, 1, 12, 0.0105, 5e-4},
        {"0.01 s: no step of rounding", false, 0.01, 1e-3, 1, 11, 0.01, 1e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        ASSERT_EQ(bench.Load(ElectricSection(3,
                                             {{1, 1, 2, ElementIdealSource, "", "10", "50", c.sine ? 2 : 1},
                                              {2, 2, 3, ElementResistor, "1000"},
                                              {3, 3, 1, ElementCapacitor, "1"}},
                                             {1})),
                  "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, c.full, c.step));
        EXPECT_EQ(run.stepsPerPeriod, c.f);
        ASSERT_EQ(bench.Columns(), c.columns);
        EXPECT_GE(bench.circuit.history.columns, c.columns);
        EXPECT_NEAR(bench.TimeS(c.columns), c.last, 1e-12);
        EXPECT_NEAR(bench.TimeS(c.columns) - bench.TimeS(c.columns - 1), c.lastStep, 1e-12);
        EXPECT_DOUBLE_EQ(bench.circuit.t, c.full);
    }
}

// The progress callback gets 0, then each new percent of the columns (1 to
// 100, whatever their count), then -1; false stops the loop at once and the
// file is still written with the columns recorded so far, its report headed
// by the stop. A stop answered at the last step ends nothing: the run is whole.
TEST(CircuitRun, CallbackStopsTheRunAndTheFileIsWritten) {
    Bench bench;
    ASSERT_EQ(bench.Load(StepCircuit("C")), "");
    TempFolder folder;
    const std::u16string file = platform::Utf8ToUtf16(folder.File("circuit.in"));
    const std::string stoppedLine = platform::Utf16ToUtf8(circuit_text::StoppedRunLine);
    TCircuitRun run(bench.circuit);
    const auto report = [&] { return SectionLines(solver_testing::ReadBytes(folder.File("circuit.in")), "#Report"); };

    // 501 and 251 columns recorded: no hundredth of them divides them.
    for (const double fullTime : {5e-3, 2.5e-3}) {
        progressCalls.clear();
        stopAfter = -1;
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, &RecordProgress, &file, fullTime, 1e-5));
        ASSERT_EQ(progressCalls.size(), 102u) << fullTime;
        EXPECT_EQ(progressCalls.front(), 0);
        for (std::size_t k = 1; k <= 100; ++k)
            EXPECT_EQ(progressCalls[k], static_cast<int>(k)) << fullTime;
        EXPECT_EQ(progressCalls.back(), -1);
        EXPECT_FALSE(run.stopped);
        ASSERT_FALSE(report().empty());
        EXPECT_EQ(report()[0], "Integral Result of Last Period:");
    }

    progressCalls.clear();
    stopAfter = 3;
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, &RecordProgress, &file, 5e-3, 1e-5));
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(progressCalls, (std::vector<int>{0, 1, 2, 3, -1}));
    EXPECT_EQ(bench.Columns(), 16);
    const std::vector<std::string> rows =
        SectionLines(solver_testing::ReadBytes(folder.File("circuit.in")), "#TimeDependency");
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], "16");
    ASSERT_GE(report().size(), 2u);
    EXPECT_EQ(report()[0], stoppedLine);
    EXPECT_EQ(report()[1], "Integral Result of Last Period:");

    // The stop answered at the 100th percent, the last step.
    progressCalls.clear();
    stopAfter = 101;
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, &RecordProgress, &file, 5e-3, 1e-5));
    EXPECT_EQ(progressCalls.size(), 102u);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(bench.Columns(), 501);
    ASSERT_FALSE(report().empty());
    EXPECT_EQ(report()[0], "Integral Result of Last Period:");
    stopAfter = -1;
}

// "#TimeDependency": the count, then per column the time in ms, the node
// potentials, the element currents and the light power, in "%12.6e"; "#Report"
// with the element powers over the last period; "#Spectrum" as a table block.
TEST(CircuitRun, ResultSections) {
    const Shockley diode;
    Bench bench;
    ASSERT_EQ(bench.Load(ElectricSection(3,
                                         {{7, 1, 2, ElementIdealSource, "", "5"},
                                          {8, 2, 3, ElementResistor, "50"},
                                          {9, 1, 3, ElementDiodeChain, "Shockley", "", "", 1, 1, 2}},
                                         {1}),
                         ShockleyLedSection("Shockley")),
              "");
    TempFolder folder;
    const std::u16string file = platform::Utf8ToUtf16(folder.File("circuit.in"));
    TCircuitRun run(bench.circuit);
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, &file, 2e-3, 1e-3));
    const std::string text = solver_testing::ReadBytes(folder.File("circuit.in"));

    const std::vector<std::string> rows = SectionLines(text, "#TimeDependency");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "3");
    const double i = diode.SeriesCurrent(5, 50, 2);
    const double v = diode.Voltage(i);
    // Time, 3 potentials, 3 currents and the light power of both diodes (mW).
    std::istringstream last(rows[3]);
    std::vector<double> values;
    for (double x = 0; last >> x;)
        values.push_back(x);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(rows[3].substr(0, 13), "2.000000e+00 ");
    EXPECT_NEAR(values[3], 2 * v, 2e-6 * 5);
    EXPECT_NEAR(std::fabs(values[6]), i, 1e-5 * i);
    EXPECT_NEAR(values[7], 2 * 0.3 * v * i * 1000, 1e-3 * 0.6 * v * i * 1000);
    // The first column is the state before the first step.
    EXPECT_EQ(rows[1], "0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
                       "0.000000e+00 0.000000e+00");

    const std::vector<std::string> report = SectionLines(text, "#Report");
    ASSERT_EQ(report.size(), 10u);
    EXPECT_EQ(report[0], "Integral Result of Last Period:");
    EXPECT_EQ(report[1], " ");
    const double pR = i * i * 50, pD = 2 * v * i, light = 0.3 * pD;
    // The number between a line's known start and end.
    auto middle = [](const std::string &line, const std::string &start, const std::string &end) {
        EXPECT_EQ(line.substr(0, start.size()), start) << line;
        EXPECT_GE(line.size(), start.size() + end.size()) << line;
        if (line.size() < start.size() + end.size())
            return 0.0;
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
        return std::stod(line.substr(start.size(), line.size() - start.size() - end.size()));
    };
    // "%8.8ls": the power right-aligned in 8 places.
    EXPECT_EQ(report[2].size(), std::string("ID=  8: Full Power =").size() + 8 + std::string(" W   (R=50)").size());
    EXPECT_NEAR(middle(report[2], "ID=  8: Full Power =", " W   (R=50)"), pR, 1e-3 * pR);
    EXPECT_NEAR(middle(report[3], "ID=  9: Full Power =", " W   (D=Shockley)"), pD, 1e-3 * pD);
    EXPECT_NEAR(middle(report[4], "Full Power: ", " W"), pR + pD, 1e-3 * (pR + pD));
    EXPECT_EQ(report[5], " ");
    EXPECT_NEAR(middle(report[6], "ID=  9: Light Power=", " W   (Shockley x 2)"), light, 1e-3 * light);
    EXPECT_NEAR(middle(report[7], "Light Power: ", " W"), light, 1e-3 * light);
    EXPECT_EQ(report[8], " ");
    EXPECT_NEAR(middle(report[9], "Eficiency: ", " %"), 100 * light / (pR + pD), 0.05);

    const std::vector<std::string> spectrum = SectionLines(text, "#Spectrum");
    ASSERT_GE(spectrum.size(), 2u);
    EXPECT_EQ(spectrum[0].substr(0, 20), "Version=1;IsOk=Y;N=4");
}

// The same netlists through ngspice in batch mode with backward Euler (Gear of
// order 1) and its step held at ours; its curve, interpolated at our columns,
// agrees to 1e-4 of the curve's largest value.
TEST(CircuitRun, MatchesNgspice) {
    const std::string ngspice = FindNgspice();
    if (ngspice.empty())
        GTEST_SKIP() << "ngspice is not installed";
    const std::string model = ".options method=gear maxord=1 trtol=1e6\n";
    struct Case {
        const char *name;
        std::string electric, led, netlist;
        double full, step;
        int node;
    };
    const Case cases[] = {
        {"RC", StepCircuit("C"), "",
         "* RC\nV1 2 0 DC 10\nR1 2 3 1000\nC1 3 0 1u IC=0\n" + model +
             ".tran 1e-5 5e-3 0 1e-5 uic\n.control\nrun\nwrdata OUT v(3)\n.endc\n.end\n",
         5e-3, 1e-5, 3},
        {"RL", StepCircuit("L"), "",
         "* RL\nV1 2 0 DC 10\nR1 2 3 1000\nL1 3 0 1 IC=0\n" + model +
             ".tran 1e-5 5e-3 0 1e-5 uic\n.control\nrun\nwrdata OUT v(3)\n.endc\n.end\n",
         5e-3, 1e-5, 3},
        {"half-wave rectifier",
         ElectricSection(3,
                         {{1, 1, 2, ElementIdealSource, "", "5", "50", 2},
                          {2, 3, 2, ElementDiodeChain, "Shockley"},
                          {3, 3, 1, ElementResistor, "50"}},
                         {1}),
         ShockleyLedSection("Shockley"),
         "* rectifier\nV1 2 0 SIN(0 5 50)\nD1 2 3 dmod\nR1 3 0 50\n.model dmod D(IS=1e-12 N=2)\n" + model +
             ".tran 1e-5 0.04 0 1e-5\n.control\nrun\nwrdata OUT v(3)\n.endc\n.end\n",
         0.04, 1e-4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // No "//" in the path: ngspice reads it as the start of a comment.
        const std::string path = std::filesystem::path(folder.File("x")).parent_path().string();
        const Curve reference = RunNgspice(ngspice, path, c.netlist);
        ASSERT_GT(reference.t.size(), 100u) << solver_testing::ReadBytes(folder.File("ngspice.log"))
                                            << solver_testing::ReadBytes(folder.File("reference.cir"));
        double scale = 0;
        for (double v : reference.v)
            scale = std::max(scale, std::fabs(v));
        Bench bench;
        ASSERT_EQ(c.led.empty() ? bench.Load(c.electric) : bench.Load(c.electric, c.led), "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, c.full, c.step));
        for (int k = 2; k <= bench.Columns(); ++k)
            EXPECT_NEAR(bench.Node(c.node, k), reference.At(bench.TimeS(k)), 1e-4 * scale) << "t=" << bench.TimeS(k);
    }
}

// Regressions: a full time equal to the start time ends after the
// first column; a periodic run that reaches no periodic state ends after
// MaxPeriods periods with a warning; a history beyond its limit and a step of
// no length are refused with their reasons.
TEST(CircuitRun, Issue17RunsThatNeverEnded) {
    solver_testing::CatalogMessages messages;
    {
        SCOPED_TRACE("full time = start time");
        Bench bench;
        ASSERT_EQ(bench.Load(StepCircuit("C")), "");
        TempFolder folder;
        const std::u16string file = platform::Utf8ToUtf16(folder.File("circuit.in"));
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, &file, 0, 1e-3));
        EXPECT_EQ(bench.Columns(), 1);
        const std::vector<std::string> rows =
            SectionLines(solver_testing::ReadBytes(folder.File("circuit.in")), "#TimeDependency");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "1");
    }
    {
        SCOPED_TRACE("no periodic state");
        // tau = 1e4 s against a 20 ms period: 0.2 V more every period.
        Bench bench;
        ASSERT_EQ(bench.Load(ElectricSection(3,
                                             {{1, 1, 2, ElementIdealSource, "", "1e5", "50", 2},
                                              {2, 2, 3, ElementResistor, "1e5"},
                                              {3, 3, 1, ElementCapacitor, "1e5"}},
                                             {1})),
                  "");
        // A sine of 1e5 V around 0 charges nothing on average: make it offset.
        bench.circuit.Element(1).waveform = 3;
        bench.circuit.Element(1).r = u"1.5";
        TCircuitRun run(bench.circuit);
        messages.Take();
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, true, nullptr, nullptr, -0.001, 1e-3));
        EXPECT_EQ(run.periods, TCircuitRun::MaxPeriods);
        EXPECT_GT(run.nodeChange, 1e-3);
        EXPECT_EQ(messages.Take(),
                  (std::vector<std::string>{"Warning: The circuit reached no periodic state in 1000 periods."}));
    }
    struct Refused {
        const char *name;
        double full, step;
        std::string message;
    };
    const Refused refused[] = {
        {"history beyond its limit", 1e4, 1e-4,
         "Error: Too many time steps for the circuit history (1e8); the limit is 10000000 steps and 100000000 "
         "values."},
        {"step of no length", 1, 0, "Error: Invalid time step of the circuit."},
        {"negative step", 1, -1e-3, "Error: Invalid time step of the circuit."},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.name);
        Bench bench;
        ASSERT_EQ(bench.Load(StepCircuit("C")), "");
        TCircuitRun run(bench.circuit);
        messages.Take();
        EXPECT_FALSE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, c.full, c.step));
        EXPECT_EQ(platform::Utf16ToUtf8(run.error), c.message);
        EXPECT_EQ(messages.Take(), std::vector<std::string>{c.message});
    }
}

// Regression: "Full Power" is the signed mean of U I, so a
// capacitor in its periodic state takes nothing and the efficiency is the
// light over what the resistor and the diode take.
TEST(CircuitRun, Issue17FullPowerIsTheSignedMean) {
    Bench bench;
    // The capacitor beside the diode through a wire: two nodes hold one element.
    ASSERT_EQ(bench.Load(ElectricSection(4,
                                         {{1, 1, 2, ElementIdealSource, "", "5", "50", 2},
                                          {2, 2, 3, ElementResistor, "100"},
                                          {3, 3, 4, ElementCapacitor, "10"},
                                          {4, 1, 3, ElementDiodeChain, "Shockley"},
                                          {5, 1, 4, ElementWire, ""}},
                                         {1}),
                         ShockleyLedSection("Shockley")),
              "");
    TempFolder folder;
    const std::u16string file = platform::Utf8ToUtf16(folder.File("circuit.in"));
    TCircuitRun run(bench.circuit);
    ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, &file, 0.1, 1e-5));
    const std::vector<std::string> report =
        SectionLines(solver_testing::ReadBytes(folder.File("circuit.in")), "#Report");
    ASSERT_GE(report.size(), 5u);
    auto power = [](const std::string &line) {
        const std::size_t at = line.find('=', 8);
        return std::stod(line.substr(at + 1, line.find(" W") - at - 1));
    };
    const double resistor = power(report[2]), capacitor = power(report[3]), diode = power(report[4]);
    EXPECT_GT(resistor, 1e-3);
    EXPECT_GT(diode, 1e-3);
    // What is left is backward Euler's own loss in the capacitor; the mean of
    // |U I| would be far from 0.
    EXPECT_LT(std::fabs(capacitor), 2e-3 * resistor);
    const TCircuitHistory &history = bench.circuit.history;
    double magnitude = 0;
    for (int k = history.column - run.stepsPerPeriod + 1; k <= history.column; ++k)
        magnitude += std::fabs(bench.Node(3, k) * bench.Current(3, k));
    EXPECT_GT(magnitude / run.stepsPerPeriod, 0.05 * resistor);
    EXPECT_NEAR(std::stod(report[5].substr(12)), resistor + capacitor + diode, 1e-3 * resistor);
    // What the elements take is what the source gives: the mean of its U I.
    double given = 0;
    for (int k = history.column - run.stepsPerPeriod + 1; k <= history.column; ++k)
        given += (bench.Node(2, k) - bench.Node(1, k)) * bench.Current(1, k);
    given /= run.stepsPerPeriod;
    EXPECT_GT(run.supplyPowerW, resistor);
    EXPECT_NEAR(run.supplyPowerW, std::fabs(given), 0.01 * run.supplyPowerW);
}

// Regression: spectra on different grids are summed on one grid
// that covers them, with their weights, and are not changed themselves.
TEST(CircuitRun, Issue17SpectraOfDifferentGrids) {
    Tarray_one a, b, sum;
    a.min = 400;
    a.max = 500;
    ASSERT_TRUE(a.SetSize(10));
    b.min = 450;
    b.max = 650;
    ASSERT_TRUE(b.SetSize(40));
    for (int i = 0; i <= a.N; ++i)
        a.values[static_cast<std::size_t>(i)] = 1;
    for (int i = 0; i <= b.N; ++i)
        b.values[static_cast<std::size_t>(i)] = b.XAt(i) / 100;
    const Tarray_one aBefore = a, bBefore = b;
    SumSpectra({{&a, 2}, {&b, 3}}, sum);
    EXPECT_TRUE(sum.IsOk);
    EXPECT_DOUBLE_EQ(sum.min, 400);
    EXPECT_DOUBLE_EQ(sum.max, 650);
    EXPECT_EQ(sum.N, 50);
    auto at = [&sum](double wl) { return sum.values[static_cast<std::size_t>(std::lround((wl - sum.min) / sum.step))]; };
    EXPECT_NEAR(at(420), 2, 1e-12);
    EXPECT_NEAR(at(475), 2 + 3 * 4.75, 1e-12);
    EXPECT_NEAR(at(600), 3 * 6, 1e-12);
    EXPECT_EQ(a.values, aBefore.values);
    EXPECT_EQ(b.values, bBefore.values);
    // Nothing to sum: an empty table.
    SumSpectra({}, sum);
    EXPECT_FALSE(sum.IsOk);
    EXPECT_FALSE(sum.HasValues());
}

// Regression: 3 V over an LED whose curve starts at 10 mA and
// 2.8 V: forward it carries the 20 mA of its last point; backward nothing (the
// chain's iteration ran away to some hundred mA), also in periodic mode.
TEST(CircuitRun, Issue17ReverseBiasedChainCarriesNothing) {
    const std::string leds = "%LED\nVersion=3;\nN=1;\nName=Blue;\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;\n#Ivpc\n"
                             "N=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n2.8 10 5.6 0.2\n3.0 20 18 0.3\n%END\n";
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        Bench bench;
        // The chain beside the source through a wire: two nodes hold one element.
        ASSERT_EQ(bench.Load(ElectricSection(3,
                                             {{7, 1, 2, ElementIdealSource, "", "3"},
                                              {9, forward ? 1 : 3, forward ? 3 : 1, ElementDiodeChain, "Blue"},
                                              {8, 2, 3, ElementWire, ""}},
                                             {1}),
                             leds),
                  "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, -0.001, 1e-3));
        EXPECT_GT(run.periods, 1);
        EXPECT_LT(run.mostNewtonSteps, 1000);
        EXPECT_NEAR(std::fabs(bench.Current(2, bench.Columns())), forward ? 0.020 : 0, 1e-6);
    }
}

namespace {

using CircuitSolverFn = const char16_t *(*)(const char16_t *, const char16_t *, bool (*)(std::int32_t), double,
                                            double, double);

}  // namespace

// CircuitSolver of the real library on a circuit file as the circuit editor
// writes it: the file is replaced by the result sections; a callback that
// answers false stops the loop, still gets -1, and the file holds what was
// computed; a run refused for its history names the reason.
TEST(CircuitRun, CircuitSolverExport) {
    platform::SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.LoadFromFolder(platform::ExecutableFolder(), "Beamcore", &error)) << error;
    const auto circuitSolver = library.Function<CircuitSolverFn>("CircuitSolver");
    ASSERT_NE(circuitSolver, nullptr);
    const std::u16string host = platform::Utf8ToUtf16(platform::ExecutableFolder() + "beamrun");
    TempFolder folder;
    const std::string path = folder.File("circuit.in");
    const std::u16string file = platform::Utf8ToUtf16(path);
    const std::string input = "%Functions\n%END\n" + ShockleyLedSection("Shockley") +
                              ElectricSection(3,
                                              {{1, 1, 2, ElementIdealSource, "", "5", "50", 2},
                                               {2, 2, 3, ElementResistor, "50"},
                                               {3, 1, 3, ElementDiodeChain, "Shockley"}},
                                              {1});

    solver_testing::WriteBytes(path, input);
    progressCalls.clear();
    stopAfter = -1;
    EXPECT_EQ(platform::Utf16ToUtf8(circuitSolver(host.c_str(), file.c_str(), &RecordProgress, 300, 0.04, 1e-4)),
              "");
    EXPECT_EQ(progressCalls.front(), 0);
    EXPECT_EQ(progressCalls.back(), -1);
    ASSERT_GE(progressCalls.size(), 3u);
    EXPECT_EQ(progressCalls[progressCalls.size() - 2], 100);
    std::string text = solver_testing::ReadBytes(path);
    EXPECT_EQ(text.find("%Electric"), std::string::npos);
    std::vector<std::string> rows = SectionLines(text, "#TimeDependency");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "401");
    EXPECT_FALSE(SectionLines(text, "#Report").empty());
    EXPECT_EQ(SectionLines(text, "#Spectrum")[0].substr(0, 17), "Version=1;IsOk=Y;");

    solver_testing::WriteBytes(path, input);
    progressCalls.clear();
    stopAfter = 2;
    EXPECT_EQ(platform::Utf16ToUtf8(circuitSolver(host.c_str(), file.c_str(), &RecordProgress, 300, 0.04, 1e-4)),
              "");
    stopAfter = -1;
    EXPECT_EQ(progressCalls, (std::vector<int>{0, 1, 2, -1}));
    rows = SectionLines(solver_testing::ReadBytes(path), "#TimeDependency");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "9");
    EXPECT_EQ(SectionLines(solver_testing::ReadBytes(path), "#Report")[0],
              platform::Utf16ToUtf8(circuit_text::StoppedRunLine));

    solver_testing::WriteBytes(path, input);
    EXPECT_EQ(platform::Utf16ToUtf8(circuitSolver(host.c_str(), file.c_str(), nullptr, 300, 1e6, 1e-4)),
              "Error: Too many time steps for the circuit history (1e10); the limit is 10000000 steps and "
              "100000000 values.");
}

// A circuit without capacitors, inductors or switches is not solved again at
// the steps where its sources repeat themselves once a solve has settled; its
// figures are still those of a solve at every step, bit for bit (a pulse's off
// steps included, where the current keeps falling towards nothing). The
// reference steps the circuit as a run does, solving at every step.
TEST(CircuitRun, RepeatedStepsGiveTheFiguresOfASolveAtEveryStep) {
    struct Case {
        const char *name;
        int waveform, direction, chain;
        std::string amplitude, frequency, ratio;
    } cases[] = {
        {"pulse", 3, 1, 1, "5", "50", "2"},
        {"short pulse over two diodes", 3, 1, 2, "6", "50", "7"},
        {"pulse turned round", 3, -1, 1, "5", "50", "2"},
        {"steady", 1, 1, 1, "5", "", ""},
        {"sine", 2, 1, 1, "5", "50", ""},
    };
    const double h = 0.05, step = 1e-4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string electric =
            ElectricSection(3,
                            {{1, 1, 2, ElementIdealSource, "", c.amplitude, c.frequency, c.waveform, c.direction, 1,
                              c.ratio},
                             {2, 3, 2, ElementDiodeChain, "Shockley", "", "", 1, 1, c.chain},
                             {3, 3, 1, ElementResistor, "50"}},
                            {1});
        Bench bench, reference;
        ASSERT_EQ(bench.Load(electric, ShockleyLedSection("Shockley")), "");
        ASSERT_EQ(reference.Load(electric, ShockleyLedSection("Shockley")), "");
        TCircuitRun run(bench.circuit);
        ASSERT_TRUE(run.Run(TCircuitRun::Fresh, false, nullptr, nullptr, h, step));

        TCircuit &circuit = reference.circuit;
        TCircuitRun solver(circuit);
        ASSERT_TRUE(solver.AllocateState());
        double dt = step;
        if (const double period = CircuitSourcePeriod(circuit); period > 0)
            dt = period / std::trunc(period / step);
        int fewest = 0, most = 0;
        ASSERT_GT(bench.Columns(), 400);
        for (int k = 2; k <= bench.Columns(); ++k) {
            if (h - circuit.t <= dt * (1 + 1e-9)) {
                dt = std::max(h - circuit.t, 1e-8);
                circuit.t = h;
            } else {
                circuit.t += dt;
            }
            circuit.dt = dt;
            int steps = 0;
            solver.SolveTime(1e-9, 2.0, steps);
            fewest = fewest > 0 ? std::min(fewest, steps) : steps;
            most = std::max(most, steps);
            ASSERT_EQ(bench.circuit.history.nodeSeries[0][static_cast<std::size_t>(k)], circuit.t * 1000) << k;
            for (int i = 1; i <= circuit.NNodes(); ++i)
                ASSERT_TRUE(SameBits({bench.Node(i, k)}, {circuit.V[static_cast<std::size_t>(i)]}))
                    << "node " << i << " at column " << k << ": " << bench.Node(i, k) << " against "
                    << circuit.V[static_cast<std::size_t>(i)];
            for (int e = 1; e <= circuit.NElements(); ++e)
                ASSERT_TRUE(SameBits({bench.Current(e, k)}, {circuit.I[static_cast<std::size_t>(e)]}))
                    << "element " << e << " at column " << k << ": " << bench.Current(e, k) << " against "
                    << circuit.I[static_cast<std::size_t>(e)];
        }
        EXPECT_EQ(circuit.t, h);
        EXPECT_EQ(run.fewestNewtonSteps, fewest);
        EXPECT_EQ(run.mostNewtonSteps, most);
    }
}
