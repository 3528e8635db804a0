// Speed of the phosphor optics: one Mie sphere by size parameter (the cost per
// series term should not grow with x) and the build of a phosphor's optics over
// its size distribution, reported per wavelength and size point.
#include "phosphor/model/MieTheory.h"
#include "phosphor/model/Phosphor.h"

#include <benchmark/benchmark.h>

#include <numbers>

namespace {

void SetSphere(TMieTheory &mie, double x) {
    mie.matrixIndex = 1.5;
    mie.particleIndex = 1.8;
    mie.wavelengthNm = 450;
    mie.absorptionPerCm = 10;
    mie.radiusUm = x * mie.wavelengthNm / (2 * std::numbers::pi * mie.matrixIndex * 1000);
}

void MieSphere(benchmark::State &state, bool pattern) {
    TMieTheory mie;
    SetSphere(mie, static_cast<double>(state.range(0)));
    long long terms = 0;
    for (auto _ : state) {
        mie.Compute(pattern);
        benchmark::DoNotOptimize(mie.Qsca);
        terms += mie.nTerms;
    }
    // items = series terms: time per term is the inverse of items_per_second.
    state.SetItemsProcessed(terms);
    state.counters["terms"] = mie.nTerms;
}

void BM_MieSphere(benchmark::State &state) { MieSphere(state, false); }
void BM_MieSphereWithPattern(benchmark::State &state) { MieSphere(state, true); }

BENCHMARK(BM_MieSphere)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_MieSphereWithPattern)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// A typical garnet phosphor: particles 5 ± 1.5 µm, n = 1.83 in a silicone of
// n = 1.41, all optics by Mie theory (301 wavelengths, 10 pattern rows).
const char16_t *const Garnet =
    u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;"
    u"AbsCfType=0;AbsCfC=100;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
    u"GFctrType=1;SctSctType=1;AbsSctType=1;PtrnType=3;Conc=1e8;EffRefInd=1;";

void BM_BuildPhosphorOptics(benchmark::State &state) {
    const bool pattern = state.range(0) != 0;
    TPhosphor p;
    p.params.Assign(Garnet);
    p.BuildSizeDistribution(false);
    p.BuildMatrixIndex(false);
    p.BuildPhosphorIndex(false);
    p.BuildAbsorption(false);
    int nSizes = 0;
    for (int i = 0; i < p.sizeDistribution.N; ++i)
        if ((p.sizeDistribution.y[i] + p.sizeDistribution.y[i + 1]) / 2 >= 0.001)
            ++nSizes;
    for (auto _ : state) {
        const std::u16string error = p.BuildMie(true, true, true, pattern);
        if (!error.empty())
            state.SkipWithError("BuildMie failed");
    }
    // items = wavelength and size points of the 301-wavelength grid.
    state.SetItemsProcessed(state.iterations() * 301LL * nSizes);
    state.counters["sizes"] = nSizes;
}

BENCHMARK(BM_BuildPhosphorOptics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
