// Speed of a compiled user-variable formula evaluated cell by cell, as the view
// model does over every frame: four slot values loaded, the program run, the
// value stored.
#include "viewer/model/Compile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_GradientMagnitudePerCell(benchmark::State &state) {
    const auto nCells = std::size_t(state.range(0));
    std::vector<double> dTdx(nCells), dTdy(nCells), x(nCells), y(nCells), v(nCells);
    for (std::size_t i = 0; i < nCells; ++i) {
        dTdx[i] = std::sin(double(i)) * 100;
        dTdy[i] = std::cos(double(i) * 0.7) * 50;
        // The coordinates form a grid 1000 cells wide with steps of 0.001, so cell 1234 gets x =
        // 0.234 and y = 0.001.
        x[i] = double(i % 1000) * 1e-3;
        y[i] = double(i / 1000) * 1e-3;
    }
    viewer::AllocCompilerTables();
    viewer::ResetCompiler();
    // The order of these names matters: the loop below fills slots 1 to 4 in the same order, so a
    // name moved here must move there too.
    for (const char *name : {"dTdx", "dTdy", "x", "y"})
        viewer::DeclareVariable(name);
    // An empty string means success. The formula reads only the two gradients, yet x and y are
    // loaded for each cell as well, so their cost is part of the measured time.
    if (!viewer::CompileExpression("V = SQRT(dTdx^2+dTdy^2)").empty()) {
        state.SkipWithError("formula did not compile");
        return;
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < nCells; ++i) {
            viewer::SetSlotValue(1, dTdx[i]);
            viewer::SetSlotValue(2, dTdy[i]);
            viewer::SetSlotValue(3, x[i]);
            viewer::SetSlotValue(4, y[i]);
            double value = 0;
            if (!viewer::RunProgram(value).empty())
                std::abort();
            v[i] = value;
        }
        // Nothing reads the results afterwards, so these two calls keep the compiler from dropping
        // the stores.
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    viewer::FreeCompilerTables();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(nCells));
}
BENCHMARK(BM_GradientMagnitudePerCell)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

