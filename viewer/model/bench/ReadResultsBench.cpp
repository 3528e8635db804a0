// Speed of opening results: a triangulated rectangle of 10^6 triangle cells
// with two point and two cell variables, three frames, written in the solver's
// grammar, read into a complete view. Reported per file: bytes per second and
// the peak resident memory of the process.
//
//   viewer_bench [--benchmark_filter=Read/1000]

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Times the reading of a generated results file into a complete view. WriteResults builds the file
// in a directory of its own, Read loads it with the view cleared before each pass, and the
// directory is deleted at the end. Generating the file lies outside the timed loop, clearing the
// view inside it. The main function also runs benchmarks registered in other sources of the
// program.
constexpr int FrameCount = 3;

// nx by ny squares, each split into two triangles; values vary per frame.
void WriteResults(const std::string &path, int nx, int ny) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    const int np = (nx + 1) * (ny + 1), nc = 2 * nx * ny;
    for (int frame = 0; frame < FrameCount; ++frame) {
        std::fprintf(out, "#version 5\n A time=%d \n Temperature \n \n #materials \n 1 \n1 Glass\n  #end \n", frame);
        std::fprintf(out, "#points \n%d  \n", np);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                std::fprintf(out, "%f  %f \n", i * 0.01, j * 0.01);
        std::fprintf(out, "#end \n#blocks \n 1 \n ID=1 %%GRID1 kind=1 mat=1 Ncells=%d \n #end \n", nc);
        std::fprintf(out, "#boundaries \n0  \n#end \n\n#cuvette' boundaries\n 0 \n\n#end \n#cells \n%d  \n", nc);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Point numbers are 1-based and run along the rows. With nx = 2 the first square
                // has a = 1, b = 2, c = 5, d = 4, split along a-c into a, b, c and a, c, d.
                int a = j * (nx + 1) + i + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
                double x = i * 0.01, y = j * 0.01;
                std::fprintf(out, "%f  %f  3  %d  %d  %d \n", x + 0.0067, y + 0.0033, a, b, c);
                std::fprintf(out, "%f  %f  3  %d  %d  %d \n", x + 0.0033, y + 0.0067, a, c, d);
            }
        std::fprintf(out, "#end \n#points_values \n 2 T,[K] Q,[W] \n");
        for (int p = 0; p < np; ++p)
            std::fprintf(out, " %.4e  %.4e \n", 300.0 + frame + p * 1e-4, p * 1e-6);
        std::fprintf(out, "#end \n#cells_values \n 2 T,[K] Q,[W] \n");
        for (int c = 0; c < nc; ++c)
            std::fprintf(out, " %.4e  %.4e \n", 300.0 + frame + c * 1e-4, c * 1e-6);
        std::fprintf(out, "#end \n#BOUNDARIES\n 0 \n #end\n #Vectors \n dTdx dTdy #end \n #TEXT \n\n #end \n");
    }
    std::fclose(out);
}

void Read(benchmark::State &state) {
    // Argument 1000 gives 1000 x 500 squares, so 10^6 triangles; 100 gives 10^4.
    const int nx = int(state.range(0)), ny = nx / 2;
    // The process number keeps concurrent runs apart. The closing slash is needed because the file
    // name is simply appended.
    const std::string root = (std::filesystem::temp_directory_path() /
                              ("viewer_bench_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(root);
    const std::string file = root + "results.cgs";
    WriteResults(file, nx, ny);
    viewer::InitWorkDirAt(root, 1);
    viewer::BsInit();
    viewer::ViewComplete view;
    view.Create(false, nullptr);
    for (auto _ : state) {
        view.Clear(viewer::ViewMain::ClearAll);
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        // The frame count catches a read that stops short without reporting an error.
        if (!error.empty() || view.frames.size() != FrameCount) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    const auto bytes = std::int64_t(std::filesystem::file_size(file));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["cells per frame"] = 2.0 * nx * ny;
    state.counters["file MB"] = double(bytes) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process and never falls, so
    // a run's figure includes the runs before it.
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024;
    view.Destroy();
    std::filesystem::remove_all(root);
}

BENCHMARK(Read)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
