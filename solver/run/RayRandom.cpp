/*
 * Splits one multiplicative random sequence among threads. Begin starts each stream a fixed block
 * of draws after the previous one, and End moves the shared seed on by the total drawn, as if a
 * single stream had drawn it all.
 */
#include "solver/run/RayRandom.h"

#include "solver/model/SolverUtils.h"

#include <algorithm>

namespace {

// Both factors must already be reduced, so that the product fits in 64 bits.
std::int64_t MulMod(std::int64_t a, std::int64_t b) { return a * b % TRandomStream::Modulus; }

}  // namespace

void TRandomStream::Reset(std::int64_t s) {
    s %= Modulus;
    if (s < 0)
        s += Modulus;
    // Zero would stay zero under multiplication, so it is replaced.
    seed = s == 0 ? 28 : s;
    draws = 0;
}

void TRandomStream::Skip(std::uint64_t n) { seed = MulMod(seed, ParkMillerPower(n)); }

std::int64_t ParkMillerPower(std::uint64_t n) {
    // The multiplicative group has order m - 1, so exponents reduce modulo it.
    n %= static_cast<std::uint64_t>(TRandomStream::Modulus - 1);
    // Square-and-multiply: n = 5 (binary 101) multiplies in base^1 and base^4; n = 0 gives 1.
    std::int64_t result = 1;
    std::int64_t base = TRandomStream::Multiplier;
    while (n > 0) {
        if (n & 1)
            result = MulMod(result, base);
        base = MulMod(base, base);
        n >>= 1;
    }
    return result;
}

void TRandomStreams::Begin(int nThreads) {
    const int n = std::max(nThreads, 1);
    startSeed = RandomSeed();
    streams.assign(static_cast<std::size_t>(n), Slot());
    // Streams stay disjoint while none draws more than block numbers.
    const std::uint64_t block = static_cast<std::uint64_t>(TRandomStream::Modulus - 1) / static_cast<std::uint64_t>(n);
    const std::int64_t jump = ParkMillerPower(block);
    std::int64_t seed = startSeed;
    for (int t = 0; t < n; ++t) {
        streams[static_cast<std::size_t>(t)].stream.Reset(seed);
        seed = MulMod(seed, jump);
    }
}

void TRandomStreams::End() {
    // Without open streams the shared seed stays untouched.
    if (streams.empty())
        return;
    std::uint64_t total = 0;
    for (const Slot &slot : streams)
        total += slot.stream.Draws();
    SetRandomSeed(MulMod(startSeed, ParkMillerPower(total)));
    streams.clear();
}
