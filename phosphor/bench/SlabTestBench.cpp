// Speed of the Monte Carlo slab test: photons per second on one core through a
// typical conversion medium (the garnet phosphor of the optics benchmark with its
// emission and quenching, 100 µm of it, a blue Lambertian source).
#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Numerics.h"

#include <benchmark/benchmark.h>

namespace {

const char16_t *const GarnetMedium =
    u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;"
    u"AbsCfType=0;AbsCfC=100;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
    u"EmSpType=0;EmSpMax=560;EmSpD1=50;EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;"
    u"GFctrType=1;SctSctType=1;AbsSctType=1;PtrnType=3;Conc=1e8;EffRefInd=1;";

void BM_SlabTest(benchmark::State &state) {
    TPhosphorList phosphors;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(GarnetMedium);
    TConversList media;
    TConvers &medium = media.Add();
    medium.Name.Assign(u"Warm white");
    medium.lines.Add(u"Garnet");
    medium.used = true;
    std::u16string error;
    if (!media.Prepare(phosphors) || !media.BuildTables(300, phosphors, error)) {
        state.SkipWithError("the medium could not be built");
        return;
    }
    const long long nRays = state.range(0);
    Wstring settings(u"Spectrum=450;Distr=Lambertian;Temp=300;Length=100;AbsCoef=0.5;Current=0;");
    settings.SetParamInt(u"NRays", static_cast<int>(nRays));
    Trandom random;
    TrandomSource source(random);
    const TestProgress goOn = [](int) { return true; };
    for (auto _ : state) {
        if (!medium.RunTest(settings, goOn, source).empty())
            state.SkipWithError("the test failed");
    }
    // items = photons: items_per_second is the figure.
    state.SetItemsProcessed(state.iterations() * nRays);
    double interactions = 0;
    medium.resultLine.GetParamDouble(u"Cont", interactions);
    state.counters["interactions"] = interactions;
}

BENCHMARK(BM_SlabTest)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
