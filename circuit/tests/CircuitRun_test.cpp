#include "circuit/CircuitRun.h"
#include "circuit/CircuitSectionText.h"

#include "circuit/CircuitFile.h"
#include "circuit/WText.h"
#include "circuit/tests/DialogCapture.h"
#include "platform/Clock.h"
#include "platform/Utf16.h"
#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;
const std::u16string Example = u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr";

std::u16string WriteText(const QTemporaryDir &folder, const char *name, const std::string &text) {
    const QString path = folder.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path.toStdU16String();
}

// A window for the run: answers the dialog, records the wait texts, and sets the
// stop flag at the chosen call of its event processing.
struct TestHost : CircuitRunHost {
    explicit TestHost(ONet &net) : net(net) {}
    std::u16string AskRunSettings(const std::u16string &text) override {
        asked = text;
        return answer;
    }
    void EnableRun(bool enabled) override { runEnabled = enabled; }
    void ShowWaitPanel(bool shown) override { waitShown = shown; }
    void SetWaitText(const std::u16string &text) override { waitTexts.push_back(text); }
    void ProcessEvents() override {
        if (onEvents)
            onEvents();
        if (++events == stopAt || (!stopOnText.empty() && !waitTexts.empty() && waitTexts.back() == stopOnText))
            net.stop = true;
        if (nested)
            nested->RunProgress(50);
    }
    void ShowResults() override {
        if (!copyTo.isEmpty())
            QFile::copy(QString::fromStdU16String(CircuitInputFile()), copyTo);
    }

    ONet &net;
    std::u16string answer = u"300;Run=Y;";
    std::u16string asked;
    std::vector<std::u16string> waitTexts;
    bool runEnabled = true, waitShown = false;
    int events = 0, stopAt = -1;
    std::u16string stopOnText;  // or at the call that shows this text
    QString copyTo;
    CircuitRun *nested = nullptr;  // called back from inside the event processing
    std::function<void()> onEvents;
};

// The rows of "#TimeDependency" in a results file, as numbers.
std::vector<std::vector<double>> TimeRows(const QString &path) {
    std::ifstream in(path.toStdString());
    std::string line;
    while (std::getline(in, line) && line.rfind("#TimeDependency", 0) != 0) {
    }
    std::getline(in, line);
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(std::stoi(line)));
    for (auto &row : rows) {
        std::getline(in, line);
        std::istringstream words(line);
        for (double v; words >> v;)
            row.push_back(v);
    }
    return rows;
}

struct RunFixture : ::testing::Test {
    void SetUp() override {
        libs.Bind(BinDir + "/casedeck");
        ASSERT_TRUE(libs.rw.IsLoaded());
        ASSERT_TRUE(libs.led.LoadFromFile(Example, u"%LED"));
        ASSERT_EQ(LoadCircuitFile(net, linc, libs.rw, Example, u"%Electric").circuit, 0);
        ASSERT_TRUE(capture.Ready());
        settings.fullTimeMs = 10;
        settings.timeStepMs = 0.1;
    }
    bool InputFileExists() const { return QFile::exists(QString::fromStdU16String(CircuitInputFile())); }

    electric::CircuitLibs libs;
    ONet net;
    OLedLinc linc;
    RunSettings settings;
    DialogCapture capture;
    TestHost host{net};
};

}  // namespace

TEST(CircuitResults, ReadsSectionsAndRefusesDamage) {
    electric::TRwLib rw;
    ASSERT_TRUE(rw.Load(BinDir + "/libSectext.so"));
    QTemporaryDir folder;
    const std::string series = "#TimeDependency\n2\n0 1 2 3 4\n0.5 5 6 7 8\n#End\n";
    const std::string report = "#Report\nIntegral Result of Last Period:\n \nFull Power: 1 W\n#End\n";
    struct Case {
        const char *name;
        std::string text;
        bool ok;
        int T, N;
        std::size_t reportLines;
    };
    const Case cases[] = {
        {"whole, spectrum of maximum 4", series + report + "#Spectrum\nVersion=1;IsOk=Y;N=2;min=380;max=780;\n1 4 2\n#End\n",
         true, 2, 2, 3},
        {"spectrum of zeros dropped", series + report + "#Spectrum\nIsOk=Y;N=2;min=380;max=780;\n0 0 0\n#End\n", true,
         2, 0, 3},
        {"no spectrum", series + report, false, 2, 0, 3},
        {"report without #End", series + "#Report\na\nb\n", false, 2, 0, 2},
        {"series cut short", "#TimeDependency\n2\n0 1 2 3 4\n0.5 5\n", false, 2, 0, 0},
        {"count beyond the file", "#TimeDependency\n2000000000\n0 1 2 3 4\n", false, 0, 0, 0},
        {"negative count", "#TimeDependency\n-3\n#End\n" + report, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OResult results;
        EXPECT_EQ(ReadCircuitResults(rw, WriteText(folder, "r.in", c.text), 1, 2, results), c.ok);
        EXPECT_EQ(results.T, c.T);
        EXPECT_EQ(results.N, c.N);
        EXPECT_EQ(results.report.size(), c.reportLines);
        if (c.T == 2) {
            EXPECT_EQ(results.nodeSeries[0][2], 0.5);
            EXPECT_EQ(results.nodeSeries[2][1], 2);
            EXPECT_EQ(results.elementSeries[1][1], 3);
            EXPECT_EQ(results.elementSeries[0][1], 4) << "the light power";
        }
        if (c.N == 2) {
            EXPECT_EQ(results.spectrum, (std::vector<double>{0.25, 1, 0.5}));
            EXPECT_EQ(results.spectrumMax, 780);
        }
    }
    OResult results;
    EXPECT_FALSE(ReadCircuitResults(rw, u"/nonexistent/r.in", 1, 2, results));
}

TEST(CircuitResults, RunSettingsTexts) {
    RunSettings settings;
    ParseRunSettings(u"310,5;Run=Y;", settings);
    EXPECT_TRUE(settings.run);
    EXPECT_EQ(settings.temperatureK, 310.5);
    ParseRunSettings(u"290;Run=N;", settings);
    EXPECT_FALSE(settings.run);
    EXPECT_EQ(settings.temperatureK, 290);
    EXPECT_FALSE(settings.sweepGiven);
    ParseRunSettings(u"300;start=280;end=320;step=10;Run=Y;", settings);
    EXPECT_TRUE(settings.sweepGiven);
    EXPECT_EQ(settings.sweep[1], 320);
    EXPECT_EQ(TemperatureText(300), u"300");
    EXPECT_EQ(TemperatureText(293.15), u"293.1");
}

// The progress texts; the events run once even when the callback comes again
// from inside them; the stop flag answers false.
TEST(CircuitResults, ProgressCallback) {
    ONet net;
    OLedLinc linc;
    electric::CircuitLibs libs;
    RunSettings settings;
    TestHost host(net);
    CircuitRun run(net, linc, libs, settings, host);
    host.nested = &run;
    EXPECT_TRUE(run.RunProgress(45));
    EXPECT_EQ(host.events, 1);
    EXPECT_EQ(host.waitTexts, (std::vector<std::u16string>{u"Completed: 45%", u"Completed: 50%"}));
    host.nested = nullptr;
    net.stop = true;
    EXPECT_FALSE(run.RunProgress(-1));
    EXPECT_EQ(host.waitTexts.back(), u"Save results ...");
}

// The example's supply, resistor and LED through the real solver and LED
// libraries: the three result sections read into series equal to the file's,
// the timing message from the injected clock, the input file gone afterwards.
TEST_F(RunFixture, SolvesTheExampleCircuit) {
    QTemporaryDir folder;
    host.copyTo = folder.filePath("results.in");
    std::uint32_t ticks = 1000;
    platform::ScopedTickSource clock([&] { return std::exchange(ticks, 2234); });

    // While the host's messages run, Comm's count holds the hub's New, Open and exit.
    bool hubHeld = true;
    host.onEvents = [&] { hubHeld = hubHeld && !libs.comm.CanClose(); };
    EXPECT_EQ(CircuitRun(net, linc, libs, settings, host).Run(CircuitInputFile()), CircuitRun::Outcome::Solved);
    EXPECT_TRUE(hubHeld);
    EXPECT_GT(host.events, 0);
    EXPECT_TRUE(libs.comm.CanClose()) << "released after the run";
    EXPECT_EQ(host.asked, u"300");
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].entry, u"DlgInformation");
    EXPECT_EQ(capture.boxes[0].text, u"Calculation time: 1.234 s.");
    EXPECT_EQ(capture.boxes[0].caption, u"Circuit");
    EXPECT_FALSE(InputFileExists());
    EXPECT_TRUE(host.runEnabled);
    EXPECT_FALSE(host.waitShown);
    EXPECT_EQ(host.waitTexts.front(), u"Completed:  0%");
    EXPECT_EQ(host.waitTexts.back(), u"Save results ...");

    const OResult &r = net.results;
    const auto rows = TimeRows(host.copyTo);
    ASSERT_EQ(r.T, static_cast<int>(rows.size()));
    ASSERT_GT(r.T, 50);
    ASSERT_EQ(r.n, 3);
    ASSERT_EQ(r.m, 3);
    for (int q = 1; q <= r.T; ++q) {
        const std::vector<double> &row = rows[static_cast<std::size_t>(q - 1)];
        ASSERT_EQ(row.size(), 8u);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(r.nodeSeries[static_cast<std::size_t>(i)][static_cast<std::size_t>(q)], row[static_cast<std::size_t>(i)]);
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(r.elementSeries[static_cast<std::size_t>(j)][static_cast<std::size_t>(q)], row[static_cast<std::size_t>(3 + j)]);
        EXPECT_EQ(r.elementSeries[0][static_cast<std::size_t>(q)], row[7]);
    }
    // 5 V over 5.6 Ohm and a forward LED: a current of some tens of mA at the end.
    const double current = r.elementSeries[2][static_cast<std::size_t>(r.T)];
    EXPECT_GT(std::fabs(current), 0.01);
    EXPECT_LT(std::fabs(current), 0.9);
    EXPECT_FALSE(r.report.empty());
    EXPECT_EQ(r.report.front(), u"Integral Result of Last Period:");
    ASSERT_GT(r.N, 0);
    EXPECT_EQ(*std::max_element(r.spectrum.begin(), r.spectrum.end()), 1.0);
}

// The solver's word on a stop heads the report and is said in the box: a stop
// in the time loop leaves partial results said to be partial; one answered at
// the last step, or none, leaves the whole run with no such word.
TEST_F(RunFixture, StopKeepsPartialResultsAndSaysSoOnlyWhenItEndedTheLoop) {
    const std::u16string stopped = circuit_text::StoppedRunLine;
    const auto run = [&](int stopAt) {
        host.stopAt = stopAt;
        host.events = 0;
        capture.boxes.clear();
        EXPECT_EQ(CircuitRun(net, linc, libs, settings, host).Run(CircuitInputFile()), CircuitRun::Outcome::Solved);
        EXPECT_EQ(host.waitTexts.back(), u"Save results ...");
        EXPECT_FALSE(InputFileExists());
        EXPECT_EQ(capture.boxes.size(), 1u);
        if (capture.boxes.empty())
            return std::u16string();
        EXPECT_EQ(capture.boxes[0].entry, u"DlgInformation");
        EXPECT_EQ(capture.boxes[0].text.rfind(u"Calculation time: ", 0), 0u);
        return capture.boxes[0].text;
    };

    const std::u16string whole = run(-1);
    const int fullT = net.results.T;
    EXPECT_EQ(whole.find(stopped), std::u16string::npos);
    EXPECT_EQ(net.results.report.front(), u"Integral Result of Last Period:");

    const std::u16string early = run(3);
    EXPECT_GT(net.results.T, 0);
    EXPECT_LT(net.results.T, fullT / 2) << "the time loop ended early";
    EXPECT_NE(early.find(u"\n" + stopped), std::u16string::npos) << platform::Utf16ToUtf8(early);
    ASSERT_GE(net.results.report.size(), 2u);
    EXPECT_EQ(net.results.report.front(), stopped);
    EXPECT_EQ(net.results.report[1], u"Integral Result of Last Period:");

    // The stop answered at the last step's call.
    host.stopOnText = u"Completed: 100%";
    const std::u16string atTheEnd = run(-1);
    host.stopOnText.clear();
    EXPECT_EQ(host.waitTexts[host.waitTexts.size() - 2], u"Completed: 100%");
    EXPECT_EQ(net.results.T, fullT);
    EXPECT_EQ(atTheEnd.find(stopped), std::u16string::npos) << platform::Utf16ToUtf8(atTheEnd);
    EXPECT_EQ(net.results.report.front(), u"Integral Result of Last Period:");
    host.stopAt = -1;
}

// Refusals and failures: another computation running, the dialog cancelled
// (its temperature kept), no solver library in the program folder.
TEST_F(RunFixture, RefusedCancelledAndMissingSolver) {
    libs.comm.BeginCounts();
    EXPECT_EQ(CircuitRun(net, linc, libs, settings, host).Run(CircuitInputFile()), CircuitRun::Outcome::Refused);
    libs.comm.EndCounts();
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Computation are running.");
    EXPECT_EQ(capture.boxes[0].caption, u"Warning");
    EXPECT_TRUE(host.asked.empty());

    host.answer = u"310;Run=N;";
    EXPECT_EQ(CircuitRun(net, linc, libs, settings, host).Run(CircuitInputFile()), CircuitRun::Outcome::Cancelled);
    EXPECT_EQ(settings.temperatureK, 310);
    host.answer = u"310;Run=Y;";

    QTemporaryDir empty;
    libs.hostPath = empty.filePath("casedeck").toStdString();
    CircuitRun run(net, linc, libs, settings, host);
    EXPECT_EQ(run.Run(CircuitInputFile()), CircuitRun::Outcome::Failed);
    EXPECT_EQ(host.asked, u"310");
    EXPECT_EQ(run.Message(), u"Error: Library is not loaded.");
    ASSERT_EQ(capture.boxes.size(), 2u);
    EXPECT_EQ(capture.boxes[1].entry, u"DlgStop");
    EXPECT_EQ(capture.boxes[1].text, u"Error: Library is not loaded.");
    EXPECT_EQ(capture.boxes[1].caption, u"Circuit");
    EXPECT_FALSE(InputFileExists());
    EXPECT_FALSE(net.results.HasSeries());
}

// Contacts are numbered from one: a diode of an unknown LED type is refused
// before the run wherever it stands, the last contact included.
TEST_F(RunFixture, ADiodeOfAnUnknownLedTypeIsRefusedWhereverItStands) {
    ASSERT_GE(net.NContacts(), 2);
    for (const int place : {1, net.NContacts()}) {
        ONet changed = net;
        OContact &diode = changed.Contact(place);
        diode.kind = 3;
        ASSERT_TRUE(diode.SetText(ContactText::C, u"Nowhere"));
        capture.boxes.clear();
        EXPECT_EQ(CircuitRun(changed, linc, libs, settings, host).Run(CircuitInputFile()), CircuitRun::Outcome::Refused)
            << "contact " << place;
        ASSERT_EQ(capture.boxes.size(), 1u) << "contact " << place;
        EXPECT_EQ(capture.boxes[0].text, u"Error: Invalid diod (ID=" + QString::number(diode.id).toStdU16String() +
                                             u"): its LED type \"Nowhere\" is not in section %LED.");
        EXPECT_FALSE(InputFileExists());
    }
}

// An input file the disk refuses (a file-size limit, as a full temporary
// folder) fails the run as a write of the circuit library, cause named, before
// the solver reads a file cut short.
TEST_F(RunFixture, AnInputFileTheDiskRefusesIsNamedWithItsCause) {
    CircuitRun run(net, linc, libs, settings, host);
    {
        platform::testing::FileSizeLimit cut(100);
        EXPECT_EQ(run.Run(CircuitInputFile()), CircuitRun::Outcome::Failed);
    }
    const std::u16string expected = u"Error: Can not write file " + CircuitInputFile() + u": File too large.";
    EXPECT_EQ(run.Message(), expected);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, expected);
    EXPECT_EQ(capture.boxes[0].caption, u"Circuit");
    EXPECT_FALSE(InputFileExists());
    EXPECT_FALSE(net.results.HasSeries());
}
