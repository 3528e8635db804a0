/*
 * Jump-ahead arithmetic for a multiplicative generator, in which n draws multiply the seed by the
 * nth power of the multiplier. Begin takes the global seed, Stream derives a chunk's start from
 * it, and End writes it back moved on by the counted draws.
 */
#include "solver/rays/RayRandom.h"

#include "solver/model/SolverUtils.h"

#include <algorithm>

namespace {

// Both factors stay below 2^31, so the product fits in 64 bits.
std::int64_t MulMod(std::int64_t a, std::int64_t b) { return a * b % TRandomStream::Modulus; }

}  // namespace

void TRandomStream::Reset(std::int64_t s) {
    s %= Modulus;
    if (s < 0)
        s += Modulus;
    seed = s == 0 ? 28 : s;
    draws = 0;
}

void TRandomStream::Skip(std::uint64_t n) { seed = MulMod(seed, ParkMillerPower(n)); }

std::int64_t ParkMillerPower(std::uint64_t n) {
    // The multiplicative group has order m - 1, so exponents reduce modulo it.
    n %= static_cast<std::uint64_t>(TRandomStream::Modulus - 1);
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

void TRandomStreams::Begin(std::int64_t n) {
    nBlocks = std::max<std::int64_t>(n, 1);
    startSeed = RandomSeed();
    block = static_cast<std::uint64_t>(TRandomStream::Modulus - 1) / static_cast<std::uint64_t>(nBlocks);
    draws = 0;
}

TRandomStream TRandomStreams::Stream(std::int64_t k) const {
    TRandomStream stream(startSeed);
    // With 2000 blocks of 1073741 draws, k = 3 skips 3221223.
    stream.Skip(block * static_cast<std::uint64_t>(std::clamp<std::int64_t>(k, 0, nBlocks - 1)));
    return stream;
}

void TRandomStreams::End() {
    if (nBlocks == 0)
        return;
    SetRandomSeed(MulMod(startSeed, ParkMillerPower(draws.load())));
    // A second End then leaves the generator alone.
    nBlocks = 0;
}
