#pragma once

#include "phosphor/Convers.h"

#include <cstdint>
#include <vector>

// Random numbers of the ray threads. The solver has one Park-Miller generator
// (multiplier 16807, modulus 2^31 - 1, SolverUtils.h) that every draw would
// otherwise take a lock for. A ray pass gives each thread an unlocked stream of
// that same generator instead:
//
// - stream 0 starts at the generator's seed, so a one-thread pass draws exactly
//   the numbers the locked generator would have given, in the same order;
// - stream t of T starts t * floor((2^31 - 2) / T) draws further on (block
//   splitting by jump-ahead, a^n mod m), so the threads draw disjoint stretches
//   of the one sequence until a stream has used up its block;
// - after the pass the generator moves on by the total number of draws, so the
//   next pass (or anything else that draws) continues behind this one.
//
// With several threads the rays a thread gets depend on the schedule, so results
// are reproducible number by number only with one thread, as with the lock.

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
// thread, outside the parallel region; Stream(t) is used by thread t only.
class TRandomStreams {
  public:
    // Takes the process-wide generator's seed and makes n streams (at least 1).
    void Begin(int nThreads);
    // Hands the seed back, moved on by the draws of all streams.
    void End();

    int Count() const { return static_cast<int>(streams.size()); }
    TRandomStream &Stream(int t) { return streams[static_cast<std::size_t>(t)].stream; }

  private:
    // One cache line per stream, so the threads do not share lines.
    struct alignas(64) Slot {
        TRandomStream stream;
    };
    std::vector<Slot> streams;
    std::int64_t startSeed = 28;
};
