/*
 * Checks the random number streams of a ray pass against the process-wide generator. Begin derives
 * the streams from the current global seed, AddDraws collects how many numbers were used, and End
 * moves the global seed on by that sum. Tests that set the global seed restore it through a guard;
 * the others work on streams with seeds of their own.
 */
#include "solver/rays/RayRandom.h"

#include "solver/model/SolverUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

// Puts the process-wide generator back as the test found it.
class SeedGuard {
  public:
    SeedGuard() : saved(RandomSeed()) {}
    ~SeedGuard() { SetRandomSeed(saved); }

  private:
    std::int64_t saved;
};

TEST(RayRandom, FirstStreamDrawsTheLockedGeneratorsSequenceAndHandsItOn) {
    // Must come before SetRandomSeed, since the guard saves the seed it finds when constructed.
    SeedGuard guard;
    SetRandomSeed(28);
    TRandomStreams streams;
    streams.Begin(1);
    TRandomStream stream = streams.Stream(0);
    // The first number after loading: 28 x 16807 / (2^31 - 1).
    EXPECT_EQ(stream.Next(), 28.0 * 16807 / 2147483647.0);
    for (int i = 0; i < 999; ++i)
        stream.Next();
    // Reports 1 + 999 = 1000 draws, so after End the global generator gives number 1001, as in the
    // plain loop below.
    streams.AddDraws(stream.Draws());
    streams.End();
    const double afterPass = RandomUniform();

    SetRandomSeed(28);
    for (int i = 0; i < 1000; ++i)
        RandomUniform();
    EXPECT_EQ(afterPass, RandomUniform());
}

TEST(RayRandom, SkipIsTheSameAsDrawing) {
    for (std::uint64_t n : {0ull, 1ull, 2ull, 17ull, 1000ull, 65537ull}) {
        SCOPED_TRACE(n);
        TRandomStream drawn(12345), skipped(12345);
        for (std::uint64_t i = 0; i < n; ++i)
            drawn.Next();
        skipped.Skip(n);
        EXPECT_EQ(drawn.Seed(), skipped.Seed());
    }
    // The multiplier's order is the full period 2^31 - 2: a whole period returns.
    EXPECT_EQ(ParkMillerPower(2147483646ull), 1);
    EXPECT_EQ(ParkMillerPower(1), 16807);
}

TEST(RayRandom, ChunkStreamsStartBlocksApartAndTheSeedMovesOnByAllDraws) {
    SeedGuard guard;
    SetRandomSeed(99);
    const int n = 4;
    TRandomStreams streams;
    streams.Begin(n);
    ASSERT_EQ(streams.Count(), n);
    // Integer division: 2147483646 / 4 gives 536870911, and stream 3 starts 3 x 536870911 draws
    // on.
    const std::uint64_t block = 2147483646ull / n;
    for (int k = 0; k < n; ++k) {
        TRandomStream expected(99);
        expected.Skip(block * static_cast<std::uint64_t>(k));
        EXPECT_EQ(streams.Stream(k).Seed(), expected.Seed()) << k;
    }
    // The same chunk always gets the same stream; different chunks differ.
    EXPECT_EQ(streams.Stream(3).Next(), streams.Stream(3).Next());
    std::set<double> firsts;
    for (int k = 0; k < n; ++k)
        firsts.insert(streams.Stream(k).Next());
    EXPECT_EQ(firsts.size(), static_cast<std::size_t>(n));
    // End counts reported draws, not the Next calls above: 4 + 10 moves the seed by 14.
    streams.AddDraws(n);
    streams.AddDraws(10);
    streams.End();
    TRandomStream moved(99);
    moved.Skip(n + 10);
    EXPECT_EQ(RandomSeed(), moved.Seed());
}

TEST(RayRandom, SeedsOutsideThePeriodAreBroughtIntoIt) {
    // Zero and 2^31 - 1 are both 0 modulo 2^31 - 1, where a multiplicative generator would stick,
    // so 28 replaces them.
    EXPECT_EQ(TRandomStream(0).Seed(), 28);
    EXPECT_EQ(TRandomStream(2147483647).Seed(), 28);
    EXPECT_EQ(TRandomStream(-1).Seed(), 2147483646);
    TRandomStream stream(1);
    for (int i = 0; i < 100000; ++i) {
        const double u = stream.Next();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

}  // namespace
