// Speed of counting a user variable over every frame: V = SQRT(dTdx^2+dTdy^2)
// on a triangulated rectangle of 10^6 cells in three frames, each frame loaded
// from its temporary stream, counted and stored back. Reported: cell
// evaluations per second and milliseconds per frame.
//
//   viewer_bench --benchmark_filter=CountUserVariable

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int FrameCount = 3;

// nx by ny squares, each split into two triangles; gradients at the points.
void WriteGradients(const std::string &path, int nx, int ny) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    const int np = (nx + 1) * (ny + 1), nc = 2 * nx * ny;
    for (int frame = 0; frame < FrameCount; ++frame) {
        std::fprintf(out, "#version 5\n A time=%d \n Temperature \n \n #materials \n 1 \n1 Glass\n  #end \n", frame);
        std::fprintf(out, "#points \n%d  \n", np);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                std::fprintf(out, "%g %g\n", i * 0.01, j * 0.01);
        std::fprintf(out, "#end \n#blocks \n 1 \n ID=1 %%GRID1 kind=1 mat=1 Ncells=%d \n #end \n", nc);
        std::fprintf(out, "#boundaries \n0  \n#end \n\n#cuvette' boundaries\n 0 \n\n#end \n#cells \n%d  \n", nc);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                int a = j * (nx + 1) + i + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
                double x = i * 0.01, y = j * 0.01;
                std::fprintf(out, "%g %g 3 %d %d %d\n", x + 0.0067, y + 0.0033, a, b, c);
                std::fprintf(out, "%g %g 3 %d %d %d\n", x + 0.0033, y + 0.0067, a, c, d);
            }
        std::fprintf(out, "#end \n#points_values \n 2 dTdx dTdy \n");
        for (int p = 0; p < np; ++p)
            std::fprintf(out, "%.4e %.4e\n", frame + p * 1e-4, p * 1e-6);
        std::fprintf(out, "#end \n#cells_values \n 0 \n#end \n#BOUNDARIES\n 0 \n #end\n");
        std::fprintf(out, " #Vectors \n dTdx dTdy #end \n #TEXT \n\n #end \n");
    }
    std::fclose(out);
}

void CountUserVariable(benchmark::State &state) {
    const int nx = int(state.range(0)), ny = nx / 2;
    const std::string root = (std::filesystem::temp_directory_path() /
                              ("viewer_bench_uv_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(root);
    const std::string file = root + "results.cgs";
    WriteGradients(file, nx, ny);
    viewer::InitWorkDirAt(root, 1);
    viewer::BsInit();
    viewer::ViewComplete view;
    view.Create(false, nullptr);
    std::string error;
    view.ReadResultsFile(file, "", error, false);
    if (error.empty())
        error = view.LoadCategory(1);
    if (error.empty())
        error = view.AddUserVariable("V = SQRT(dTdx^2+dTdy^2)");
    if (!error.empty() || view.frames.size() != FrameCount) {
        state.SkipWithError(error.c_str());
    } else {
        // Counting it again is the same work over the frames, without the
        // one-off widening of the value table.
        for (auto _ : state) {
            error = view.EditUserVariable(true, view.VariableCount(), "V = SQRT(dTdx^2+dTdy^2)");
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        const double cells = 2.0 * nx * ny;
        state.SetItemsProcessed(std::int64_t(double(state.iterations()) * cells * FrameCount));
        state.counters["cells per frame"] = cells;
        state.counters["frames"] = FrameCount;
    }
    view.Destroy();
    std::filesystem::remove_all(root);
}

BENCHMARK(CountUserVariable)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
