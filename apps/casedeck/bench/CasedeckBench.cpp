// Speed of the shell's big operations (Google Benchmark): opening and saving a
// big project through the hub's exports, and the time from creating casedeck's
// main window to its first paint. Runs over the libraries of the build's program
// folder, on the offscreen platform; every message box is answered at once.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/HostLibraries.h"
#include "foundation/RWUtils.h"
#include "geometry/model/DwComplete.h"
#include "geometry/model/tests/TestServices.h"
#include "outside/dialog/DialogExports.h"
#include "project_hub/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

HostLibraries libraries;
QTemporaryDir *workFolder = nullptr;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The example lamp with its drawing replaced by a drawing of 50,000 points (a
// 250 x 200 lattice over 5 x 5 mm) and 20,000 lines, written by the geometry model.
std::string MakeBigProject() {
    const QString geometryFile = workFolder->filePath("geometry.kvr");
    {
        TestEditor editor;
        TestHub hub;
        DwgComplete drawing(&editor, &hub);
        drawing.Clear(1);
        drawing.DuplicateCheck = false;
        QString error;
        for (int row = 0; row < 200; ++row)
            for (int column = 0; column < 250; ++column)
                drawing.AppendPoint(0.02f * column, 0.025f * row);
        // Neighbours along the rows: 249 lines a row.
        for (int k = 0; k < 20000; ++k) {
            const int first = (k / 249) * 250 + k % 249 + 1;
            drawing.AddLine(first, first + 1, error);
        }
        SerOpen(SerTextWrite, geometryFile, QStringLiteral("%Geometry"), nullptr);
        drawing.ExchangeDocument();
        SerClose();
    }
    const std::vector<std::string> sections = {"%Geometry", "%Functions", "%Materials",
                                               "%ActiveGeometry", "%LED", "%Glowmix",
                                               "%Electric", "%Solver"};
    const std::string example = ReadAll(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
    std::string project = ReadAll(geometryFile.toStdString());
    // The lamp's solver sections follow its drawing in the example.
    const std::string lamp = hub::SectionStretch(example, "%Geometry", sections);
    const std::size_t grids = lamp.find("%GRIDS");
    if (grids != std::string::npos)
        project += lamp.substr(grids);
    for (std::size_t i = 1; i < sections.size(); ++i)
        project += hub::SectionStretch(example, sections[i], sections);
    const std::string path = workFolder->filePath("big.kvr").toStdString();
    std::ofstream(path, std::ios::binary) << project;
    return path;
}

std::u16string Utf16(const std::string &text) { return QString::fromStdString(text).toStdU16String(); }

void BM_OpenBigProject(benchmark::State &state) {
    static const std::u16string file = Utf16(MakeBigProject());
    for (auto _ : state)
        benchmark::DoNotOptimize(libraries.loadFromFile(file.c_str()));
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdU16String(file)).size());
}
BENCHMARK(BM_OpenBigProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveBigProject(benchmark::State &state) {
    const std::u16string file = Utf16(MakeBigProject());
    libraries.loadFromFile(file.c_str());
    const std::u16string copy = Utf16(workFolder->filePath("saved.kvr").toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(libraries.saveToFile(copy.c_str()));
}
BENCHMARK(BM_SaveBigProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the window's paints.
class PaintWatch : public QObject {
  public:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

void BM_FirstPaintedWindow(benchmark::State &state) {
    for (auto _ : state) {
        CasedeckWindow window(libraries);
        PaintWatch watch;
        window.installEventFilter(&watch);
        window.show();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintedWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A box would mean the project did not load as measured: say so on stderr.
std::int32_t AnswerAtOnce(void *, const char16_t *, const char16_t *text, const char16_t *) {
    std::fprintf(stderr, "box: %s\n", QString::fromUtf16(text).toUtf8().constData());
    return DlgResultOk;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir folder;
    workFolder = &folder;
    std::string error;
    if (!libraries.Load(LUCIDRA_BIN_DIR, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    platform::SharedLibrary dialog;
    if (dialog.LoadFromFolder(LUCIDRA_BIN_DIR, "Dialog"))
        if (auto capture = dialog.Function<DlgSetCaptureFn>("DlgSetCapture"))
            capture(&AnswerAtOnce, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
