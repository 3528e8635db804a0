#pragma once

#include "phosphor/model/Convers.h"

#include <atomic>
#include <cstdint>

// Random numbers of the ray passes. The solver has one Park-Miller generator
// (multiplier 16807, modulus 2^31 - 1, SolverUtils.h) that every draw would
// otherwise take a lock for. A ray pass splits its period into one block per
// chunk of rays and gives each chunk an unlocked stream of that same generator:
//
// - stream k of n starts k * floor((2^31 - 2) / n) draws behind the
//   generator's seed (block splitting by jump-ahead, a^j mod m), so the
//   chunks draw disjoint stretches of the one sequence until a chunk has used
//   up its block, and a ray's numbers depend on its chunk, never on the thread
//   that traces it;
// - stream 0 starts at the seed itself, so the first chunk draws exactly the
//   numbers the locked generator would have given;
// - after the pass the generator moves on by the draws of all chunks, so the
//   next pass (or anything else that draws) continues behind this one.
//
// A pass of more than 2^31 - 2 draws in all repeats stretches of the sequence.

// One thread's stream: not locked, one thread per stream. Numbers in (0, 1).
class TRandomStream final : public UniformSource {
  public:
    static constexpr std::int64_t Multiplier = 16807;
    static constexpr std::int64_t Modulus = 2147483647;

    TRandomStream() = default;
    // A seed outside 1 .. 2^31 - 2 is brought into it (0 would repeat forever).
    explicit TRandomStream(std::int64_t seed) { Reset(seed); }

    void Reset(std::int64_t seed);
    double Uniform() override { return Next(); }
    double Next() {
        seed = seed * Multiplier % Modulus;
        ++draws;
        return static_cast<double>(seed) / static_cast<double>(Modulus);
    }
    // Moves the stream n draws on without drawing (not counted as draws).
    void Skip(std::uint64_t n);

    std::int64_t Seed() const { return seed; }
    std::uint64_t Draws() const { return draws; }

  private:
    std::int64_t seed = 28;
    std::uint64_t draws = 0;
};

// 16807^n mod (2^31 - 1), by squaring.
std::int64_t ParkMillerPower(std::uint64_t n);

// The streams of one ray pass (see above). Begin and End run on the driver's
// thread, outside the parallel region; Stream and AddDraws on any thread.
class TRandomStreams {
  public:
    // Takes the process-wide generator's seed and splits the period into n
    // blocks (at least 1).
    void Begin(std::int64_t nBlocks);
    // A stream from the start of block k (0..n-1).
    TRandomStream Stream(std::int64_t k) const;
    // Counts draws made from the streams.
    void AddDraws(std::uint64_t n) { draws.fetch_add(n, std::memory_order_relaxed); }
    // Hands the seed back, moved on by the draws counted.
    void End();

    std::int64_t Count() const { return nBlocks; }

  private:
    std::int64_t startSeed = 28;
    std::int64_t nBlocks = 0;
    std::uint64_t block = 0;
    std::atomic<std::uint64_t> draws{0};
};
