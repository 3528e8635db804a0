// The ray pass with a scripted physics: each ray's random numbers come from
// its own index, so the tallies do not depend on the threads.

#include "solver/rays/RayPass.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/SolverChannel.h"
#include "solver/photometry/Colorimetry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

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

int CountOf(const std::vector<std::string> &all, const std::string &line) {
    return static_cast<int>(std::count(all.begin(), all.end(), line));
}

// Uniform numbers of ray i, stream k (SplitMix64).
double Uniform(std::int64_t i, int k) {
    std::uint64_t z = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(k) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
}

// A point source at the origin emitting isotropically at one wavelength; in
// the "lamp" a ray loses a share of its weight, and some rays are converted.
class ScriptedPhysics : public TRayPhysics {
  public:
    double wavelength = 555;
    double loss = 0;            // share of the weight absorbed
    double converted = 0;       // share of rays converted to 600 nm
    std::int64_t failEmission = 0;  // every n-th ray fails to emit (0: none)
    bool loseAll = false;
    std::int64_t lostDirectionRay = 0;  // this ray leaves along no direction
    std::int64_t stopAt = 0;
    std::atomic<bool> *stopFlag = nullptr;
    bool stopCutsRay = false;  // the walk ends the ray at the stop
    // Every n-th ray is lost to a medium that scatters it without end, every
    // m-th to the drawing (0: none).
    std::int64_t endlessEvery = 0, lostEvery = 0;
    // Every k-th traced ray left a layer at its bound (0: none).
    std::int64_t boundEvery = 0;
    int begun = 0;
    int ended = 0;

    void BeginPass(int, std::int64_t) override { ++begun; }
    void EndPass() override { ++ended; }

    bool Emit(int, std::int64_t i, TRayState &ray) override {
        if (failEmission && i % failEmission == 0)
            return false;
        const double z = 2 * Uniform(i, 0) - 1;
        const double phi = 2 * Pi * Uniform(i, 1);
        const double r = std::sqrt(std::max(0.0, 1 - z * z));
        ray.direction.x = r * std::cos(phi);
        ray.direction.y = r * std::sin(phi);
        ray.direction.z = z;
        ray.wavelength = wavelength;
        ray.weight = 1;
        index = i;
        return true;
    }
    bool Trace(int, TRayState &ray) override {
        // A user pressing Stop while this ray is traced.
        if (stopAt && stopFlag && index == stopAt) {
            stopFlag->store(true);
            if (stopCutsRay)
                return false;
        }
        endless = endlessEvery && index % endlessEvery == 0;
        bound = boundEvery && index % boundEvery == 0;
        if (loseAll || endless || (lostEvery && index % lostEvery == 0))
            return false;
        if (lostDirectionRay && index == lostDirectionRay)
            ray.direction.x = ray.direction.y = ray.direction.z = std::nan("");
        ray.weight *= 1 - loss;
        if (Uniform(index, 2) < converted)
            ray.wavelength = 600;
        return true;
    }

    const std::u16string *EndlessMedium(int) const override { return endless ? &warmWhite : nullptr; }
    const std::u16string *LayerBoundMedium(int) const override { return bound ? &glow : nullptr; }
    const std::u16string warmWhite = u"Warm white", glow = u"Glow";

  private:
    // The ray's index, recovered from its direction's z (exact for the script).
    std::int64_t currentIndex(const TRayState &) const { return index; }
    static thread_local std::int64_t index;
    static thread_local bool endless, bound;
};
thread_local std::int64_t ScriptedPhysics::index = 0;
thread_local bool ScriptedPhysics::endless = false;
thread_local bool ScriptedPhysics::bound = false;

class RayPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageCallback(Capture);
        TakeLines();
        ASSERT_TRUE(BuildFarFieldGrid(20, 1000, farField));
        TakeLines();
        ies.Init();
    }
    void TearDown() override { SetMessageCallback(nullptr); }

    TRayPassResult Pass(ScriptedPhysics &physics, std::int64_t nRays, int nThreads, int mode = 0,
                        bool iesSwitch = true) {
        BeginRayPass(farField, ies, mode, iesSwitch);
        settings.nRays = nRays;
        settings.nThreads = nThreads;
        settings.mode = mode;
        settings.stopRayPass = &stopRayPass;
        settings.stopComputations = &stopComputations;
        return RayRegion(physics, farField, ies, settings);
    }

    double Sum(TValueGroup &group, const char16_t *name) {
        const TValue &column = group.Item(group.IndexOf(name));
        double s = 0;
        for (double v : column.data)
            s += v;
        return s;
    }

    TFarField farField;
    TIesTallies ies;
    TRayPassSettings settings;
    std::atomic<bool> stopRayPass{false};
    std::atomic<bool> stopComputations{false};
};

}  // namespace

TEST_F(RayPassTest, EnergyBalanceAndSummary) {
    ScriptedPhysics physics;
    physics.loss = 0.25;
    physics.converted = 0.5;
    settings.powerScale = 2.0;
    const std::int64_t n = 40000;
    const TRayPassResult result = Pass(physics, n, 4);
    EXPECT_EQ(physics.begun, 1);
    EXPECT_EQ(physics.ended, 1);
    EXPECT_EQ(result.totalRays, n);
    EXPECT_EQ(result.failed, 0);
    EXPECT_FALSE(result.stopped);

    const TPassTallies &t = farField.tallies.pass;
    EXPECT_NEAR(t.emittedEnergy, n * 1239 / 555.0, 1e-9 * t.emittedEnergy);
    // Weights: what leaves plus what is absorbed is every ray.
    EXPECT_NEAR(t.raysTop + t.raysBottom + t.absorbed, n, 1e-9 * n);
    EXPECT_NEAR(t.absorbed, 0.25 * n, 1e-9 * n);
    EXPECT_NEAR(t.energyTop + t.energyBottom, t.energyOut, 1e-9 * t.energyOut);
    // Energy: what left (at its wavelength) plus what the lamp absorbed
    // (weight lost at the emitted wavelength) plus the Stokes shift.
    double stokes = 0, unconverted = 0;
    for (std::int64_t i = 1; i <= n; ++i) {
        if (Uniform(i, 2) < 0.5)
            stokes += 0.75 * (1239 / 555.0 - 1239 / 600.0);
        else
            unconverted += 0.75;
    }
    EXPECT_NEAR(t.withoutConversion, unconverted, 1e-9 * n);
    EXPECT_NEAR(t.emittedEnergy, t.energyOut + 0.25 * n * 1239 / 555.0 + stokes, 1e-9 * t.emittedEnergy);
    // The far field holds the power-scaled energy of every ray that left.
    EXPECT_NEAR(Sum(farField.top, u"W") + Sum(farField.bottom, u"W"), 2.0 * t.radiantOut, 1e-9 * t.radiantOut);
    EXPECT_NEAR(Sum(farField.top, u"W0") + Sum(farField.bottom, u"W0"), 2.0 * n * 1239 / 555.0,
                1e-9 * n * 1239 / 555.0 * 2);
    EXPECT_NEAR(farField.output.total, 2.0 * t.energyOut, 1e-9 * t.energyOut);
    double polar = 0;
    for (const TAngularBin &bin : farField.tallies.polar)
        polar += bin.total;
    EXPECT_NEAR(polar, 2.0 * t.energyOut, 1e-9 * t.energyOut);

    TakeLines();
    TPassReport report;
    report.inputPowerW = 10;
    report.lampDiameterM = 0.02;
    report.lampName = u"lamp";
    ASSERT_TRUE(RayPassSummary(result, settings, farField, ies, report));
    EXPECT_EQ(ProgressPercent(), 100);
    const std::vector<std::string> sent = TakeLines();
    ASSERT_GE(sent.size(), 14u);
    EXPECT_EQ(sent[0], "Ray Tracing Completed.");
    EXPECT_EQ(sent[1], "-----------------------------------------------");
    EXPECT_EQ(sent[2], "Summary:");
    EXPECT_EQ(sent[3], " Total rays:            40000");
    EXPECT_EQ(sent[4], " Failed rays:           0");
    EXPECT_EQ(sent[7], " Absorbed rays:                 25.00%");
    EXPECT_EQ(sent.back(), "-----------------------------------------------");
    EXPECT_EQ(farField.textLines.size(), 11u);
    EXPECT_EQ(platform::Utf16ToUtf8(farField.textLines[4]), " Absorpted rays(%):                25.00");
    EXPECT_EQ(platform::Utf16ToUtf8(farField.textLines[2]).rfind(" Rays to top hemisphere(%):", 0), 0u);
    // 683 lm/W x V-weighted watts: the top and bottom luminous columns over the rays.
    const double lumens = 683 * (Sum(farField.top, u"L") + Sum(farField.bottom, u"L")) / n;
    EXPECT_NE(platform::Utf16ToUtf8(ies.header).find("Flux=" + platform::Utf16ToUtf8(FormatCompactText(lumens, 5))),
              std::string::npos)
        << platform::Utf16ToUtf8(ies.header);
    EXPECT_NE(platform::Utf16ToUtf8(ies.header).find("LAMP=lamp;"), std::string::npos);
}

// One thread and several give the same tallies bit for bit: the chunks are
// added in their order whatever thread traced them.
TEST_F(RayPassTest, ThreadCountDoesNotChangeTallies) {
    ScriptedPhysics physics;
    physics.loss = 0.1;
    physics.converted = 0.3;
    Pass(physics, 30000, 1);
    const TPassTallies one = farField.tallies.pass;
    const TValueGroup top = farField.top;
    const TAngularBin output = farField.output;
    farField.ClearTallies();
    Pass(physics, 30000, 5);
    const TPassTallies five = farField.tallies.pass;
    EXPECT_EQ(one.energyOut, five.energyOut);
    EXPECT_EQ(one.raysTop, five.raysTop);
    EXPECT_EQ(one.luminousOut, five.luminousOut);
    const TValue &a = top.Item(top.IndexOf(u"W"));
    const TValue &b = farField.top.Item(farField.top.IndexOf(u"W"));
    ASSERT_EQ(a.Count(), b.Count());
    for (int c = 1; c < a.Count(); ++c)
        EXPECT_EQ(a.data[static_cast<std::size_t>(c)], b.data[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(output.Sample(555), farField.output.Sample(555));
    EXPECT_EQ(output.NSamples(), farField.output.NSamples());
}

// A stop during the pass: "Stop ray tracing." once, the pass ends early, and
// its summary counts what was traced.
TEST_F(RayPassTest, StopDuringPass) {
    ScriptedPhysics physics;
    physics.stopAt = 15000;
    physics.stopFlag = &stopRayPass;
    const TRayPassResult result = Pass(physics, 200000, 4);
    const std::vector<std::string> sent = TakeLines();
    EXPECT_EQ(CountOf(sent, "Stop ray tracing."), 1);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.tooManyLost);
    EXPECT_LT(result.totalRays, 200000);
    EXPECT_GT(result.totalRays, 0);
    EXPECT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
    std::vector<std::string> summary = TakeLines();
    EXPECT_EQ(CountOf(summary, " Total rays:            " + std::to_string(result.totalRays)), 1);
    // Not said to have completed: how far it came instead.
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary[0], platform::Utf16ToUtf8(RayPassStoppedLine(result.totalRays, 200000)));
    EXPECT_EQ(CountOf(summary, "Ray Tracing Completed."), 0);
    // The progress stays where the pass stopped.
    EXPECT_EQ(ProgressDone(), result.totalRays);
    EXPECT_LT(ProgressPercent(), 100);

    // Stop-computations: the summary is not given.
    stopComputations = true;
    EXPECT_FALSE(RayPassSummary(result, settings, farField, ies, TPassReport()));
    EXPECT_TRUE(TakeLines().empty());
}

// A ray that the stop ends in the middle of its walk is no ray of the pass:
// neither traced nor failed, so the figures of a pass that keeps its results
// stand on whole rays alone.
TEST_F(RayPassTest, ARayAStopCutShortIsNeitherTracedNorFailed) {
    for (std::atomic<bool> *flag : {&stopRayPass, &stopComputations}) {
        stopRayPass = stopComputations = false;
        ScriptedPhysics physics;
        physics.stopAt = 1234;
        physics.stopFlag = flag;
        physics.stopCutsRay = true;
        const TRayPassResult result = Pass(physics, 5000, 1);
        EXPECT_EQ(CountOf(TakeLines(), "Stop ray tracing."), 1);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.totalRays, 1233);
        EXPECT_EQ(result.failed, 0);
    }
    stopRayPass = stopComputations = false;
}

// More lost rays than a twentieth of the pass: the error once, no stop line.
TEST_F(RayPassTest, TooManyLostRays) {
    ScriptedPhysics physics;
    physics.loseAll = true;
    const TRayPassResult result = Pass(physics, 1000, 3);
    const std::vector<std::string> sent = TakeLines();
    EXPECT_EQ(CountOf(sent, "Error: Too many lost rays, very probably, incorrect geometry specification or "
                            "interpretation."),
              1);
    EXPECT_EQ(CountOf(sent, "Stop ray tracing."), 0);
    EXPECT_TRUE(result.tooManyLost);
    EXPECT_EQ(result.failed, 51);
    EXPECT_EQ(result.totalRays, 51);
    ASSERT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
    const std::vector<std::string> summary = TakeLines();
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary[0], "Ray Tracing Stopped at 5 %: 51 of 1000 rays.");
}

// Rays a medium scattered without end are counted among the failed rays and
// said after the summary (once, in the words the fronts read); when most of
// the lost rays are such, the lost-rays error names the medium, not the drawing.
TEST_F(RayPassTest, RaysScatteredWithoutEndAreCountedAndSaid) {
    const std::string geometry =
        "Error: Too many lost rays, very probably, incorrect geometry specification or interpretation.";
    const std::string medium = "Error: Too many lost rays, most of them scattered without end in conversion medium "
                               "Warm white, whose phosphors scatter too strongly for a ray to be followed to its end.";
    const struct Case {
        const char *name;
        std::int64_t endlessEvery, lostEvery, nRays;
        const std::string *error;  // null: the pass completes
        std::int64_t failed, endless;
    } cases[] = {
        {"a few, the pass completes", 100, 0, 1000, nullptr, 10, 10},
        // A pass of ten rays stops at its first lost ray.
        {"one in a tiny pass", 7, 0, 10, &medium, 1, 1},
        {"most of the lost", 2, 0, 1000, &medium, 51, 51},
        {"fewer than the drawing's", 7, 3, 1000, &geometry, 51, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPhysics physics;
        physics.endlessEvery = c.endlessEvery;
        physics.lostEvery = c.lostEvery;
        const TRayPassResult result = Pass(physics, c.nRays, 1);
        const std::vector<std::string> sent = TakeLines();
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(result.endless, c.endless);
        EXPECT_EQ(result.tooManyLost, c.error != nullptr);
        EXPECT_EQ(CountOf(sent, geometry), c.error == &geometry ? 1 : 0);
        EXPECT_EQ(CountOf(sent, medium), c.error == &medium ? 1 : 0);
        ASSERT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
        const std::vector<std::string> summary = TakeLines();
        const std::string warning = platform::Utf16ToUtf8(EndlessScatteringWarning(c.endless, {u"Warm white"}));
        EXPECT_EQ(CountOf(summary, warning), 1);
        // After the whole block, whose counts it speaks of.
        EXPECT_EQ(summary.back(), warning);
        EXPECT_EQ(warning.rfind("Warning: " + std::to_string(c.endless) +
                                    (c.endless == 1 ? " ray was" : " rays were") +
                                    " ended in conversion medium Warm white, which scattered ",
                                0),
                  0u);
    }
    // Traced rays a layer let go at its bound count among the traced rays and
    // are said last, with the layer's medium, on four threads as on one.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ScriptedPhysics physics;
        physics.endlessEvery = 100;
        physics.boundEvery = 3;
        const TRayPassResult result = Pass(physics, 1000, threads);
        TakeLines();
        EXPECT_FALSE(result.tooManyLost);
        EXPECT_EQ(result.failed, 10);
        // Every third ray but those of them lost (multiples of 300).
        EXPECT_EQ(result.layerBound, 333 - 3);
        EXPECT_EQ(result.layerBoundMedia, std::vector<std::u16string>{u"Glow"});
        ASSERT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
        const std::vector<std::string> summary = TakeLines();
        ASSERT_GE(summary.size(), 2u);
        EXPECT_EQ(summary[summary.size() - 2], platform::Utf16ToUtf8(EndlessScatteringWarning(10, {u"Warm white"})));
        EXPECT_EQ(summary.back(),
                  "Warning: 330 rays left a layer of conversion medium Glow still scattered after 10000 events in one "
                  "crossing: from there each was taken straight to a face of the layer, so the figures do not follow "
                  "the rest of their way through it. See the scattering cross sections of the medium's phosphors on "
                  "the Phosphor page.");
    }
    EXPECT_EQ(platform::Utf16ToUtf8(MediaText({u"A", u"B"})), "conversion media A, B");

    // A pass without such rays says nothing of them.
    ScriptedPhysics plain;
    ASSERT_TRUE(RayPassSummary(Pass(plain, 1000, 2), settings, farField, ies, TPassReport()));
    for (const std::string &line : TakeLines())
        EXPECT_EQ(line.find("scattered"), std::string::npos) << line;
}

// The stop line: the share truncated as the progress is, counts beyond 32 bits whole.
TEST(RayPassStoppedLine, SaysHowFarThePassCame) {
    EXPECT_EQ(platform::Utf16ToUtf8(RayPassStoppedLine(9100000, 20000000)),
              "Ray Tracing Stopped at 45 %: 9100000 of 20000000 rays.");
    EXPECT_EQ(platform::Utf16ToUtf8(RayPassStoppedLine(0, 1000)), "Ray Tracing Stopped at 0 %: 0 of 1000 rays.");
    EXPECT_EQ(platform::Utf16ToUtf8(RayPassStoppedLine(999, 1000)), "Ray Tracing Stopped at 99 %: 999 of 1000 rays.");
    EXPECT_EQ(platform::Utf16ToUtf8(RayPassStoppedLine(5000000000LL, 10000000000LL)),
              "Ray Tracing Stopped at 50 %: 5000000000 of 10000000000 rays.");
}

TEST_F(RayPassTest, FailedEmissionsAndRegistration) {
    ScriptedPhysics physics;
    physics.failEmission = 100;
    physics.lostDirectionRay = 7;
    const TRayPassResult result = Pass(physics, 1000, 1);
    const std::vector<std::string> sent = TakeLines();
    EXPECT_EQ(CountOf(sent, "Warning: Ray \u2116 7 registration failed."), 1);
    EXPECT_EQ(result.failed, 11);
    EXPECT_EQ(result.totalRays, 1000);
    // Their energy is not lost in the lamp: nothing else is.
    TakeLines();
    ASSERT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
    EXPECT_EQ(CountOf(TakeLines(), " Energy loss  :                  0.00%"), 1);
}

// Ten rays or fewer: only the counts, and no photometric data.
TEST_F(RayPassTest, TinyPass) {
    ScriptedPhysics physics;
    const TRayPassResult result = Pass(physics, 10, 2);
    ASSERT_TRUE(ies.active);
    TakeLines();
    EXPECT_TRUE(RayPassSummary(result, settings, farField, ies, TPassReport()));
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Ray Tracing Completed.", "-----------------------------------------------",
                                                     "Summary:", " Total rays:            10",
                                                     " Failed rays:           0"}));
    EXPECT_FALSE(ies.active);
    EXPECT_TRUE(farField.textLines.empty());
}

// Passes of the heat loops: mode 1 leaves the far field alone, mode 2 adds to
// the previous pass's sums.
TEST_F(RayPassTest, HeatLoopModes) {
    ScriptedPhysics physics;
    Pass(physics, 2000, 2, 1, false);
    EXPECT_EQ(Sum(farField.top, u"W"), 0);
    EXPECT_EQ(farField.output.NSamples(), 0);
    EXPECT_FALSE(ies.active);
    const double first = farField.tallies.pass.raysTop + farField.tallies.pass.raysBottom;
    EXPECT_NEAR(first, 2000, 1e-9);
    Pass(physics, 2000, 2, 2, false);
    EXPECT_NEAR(farField.tallies.pass.raysTop + farField.tallies.pass.raysBottom, 4000, 1e-9);
    Pass(physics, 2000, 2, 3, false);
    EXPECT_NEAR(farField.tallies.pass.raysTop + farField.tallies.pass.raysBottom, 2000, 1e-9);
    EXPECT_GT(Sum(farField.top, u"W"), 0);
}
