// Speed of the ray-tracing pass on the shipped example lamp: rays per second
// with 1, 2, 4 and 8 threads (the pass alone: emission set-up, colours and
// files are outside the timing). Run it from the program folder (it binds the
// outside libraries from there) on an idle machine:
//
//   bin/solver_raytracing_bench [--benchmark_repetitions=3]

#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"
#include "solver/run/Solver.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void Ignore(const char16_t *) {}

bool StartExample(TSolver &solver, std::int64_t rays) {
    const std::u16string project = platform::Utf8ToUtf16(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    const std::u16string host = platform::Utf8ToUtf16(platform::ExecutableFolder() + "bench");
    if (!solver.StartSolver(host, project, &Ignore, 1, 300).empty())
        return false;
    solver.SetParameter(platform::Utf8ToUtf16("Nray=" + std::to_string(rays) +
                                              ";Nmesh=50;Imin=0.01;Radius=1000;T=300;RefInd=1;Distr=0;"),
                        1);
    solver.parameters.runMode = 7;
    return solver.CheckDiceAndCircuit() && solver.AverageDicePowers() && solver.SetupFarField();
}

void BM_RayPass(benchmark::State &state) {
    TSolver &solver = Solver();
    const std::int64_t rays = 1000000;  // the default run; 100 chunks of 10000 keep 8 threads busy
    if (!StartExample(solver, rays)) {
        state.SkipWithError("the example lamp could not be started");
        return;
    }
    solver.SetNumThread(static_cast<int>(state.range(0)));
    std::int64_t traced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = solver.InitEmission();
        state.ResumeTiming();
        if (!ready || !solver.TraceRays(0)) {
            state.SkipWithError("the pass failed");
            break;
        }
        traced += solver.raysTraced;
    }
    solver.EndRun();
    state.SetItemsProcessed(traced);
    state.counters["threads"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_RayPass)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
