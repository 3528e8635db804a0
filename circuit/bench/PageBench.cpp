// Speed of the circuit page on a project of 5,000 elements and 5,000 nodes at
// full HD: opening it (the sections loaded, the history's first state, the page
// built and its first picture) and one step of a node drag with the pointer.
#include "circuit/CircuitSections.h"
#include "circuit/LedLinkingSection.h"
#include "circuit/bench/LargeCircuit.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/FormTest.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Adjacent string literals join here, so LUCIDRA_BIN_DIR has to be a literal and not a variable.
const std::string Host = LUCIDRA_BIN_DIR "/casedeck";

// Both benchmarks build it before their timed loop, so writing the file is not measured. The
// temporary folder is deleted with this object, which must therefore outlive each module that uses
// its paths.
struct LargeProject {
    LargeProject() {
        ONet net;
        BuildLargeCircuit(net);
        file = QDir(folder.path()).filePath("large.kvr").toStdU16String();
        WriteCircuitSection(net, file, u"%Electric");
        // An empty die list, so the file has a linking section beside the circuit.
        WriteLedLinking(OLedLinc(), file, u"%LedLinking");
    }
    QTemporaryDir folder;
    std::u16string file;
};

// The page on its drawing tab, the paint box about full HD.
void ShowDrawing(TFormTest &form) {
    form.findChild<QAbstractButton *>("RadioButtonCircuit")->click();
    form.resize(2200, 1300);
    form.show();
}

void BM_OpenPage(benchmark::State &state) {
    LargeProject project;
    for (auto _ : state) {
        // Module and form are made anew in each pass, and their destruction is timed too. The form
        // holds on to the module, so it is declared after it and destroyed first.
        ElectricModule module(Host);
        module.iniFile = QDir(project.folder.path()).filePath("casedeck.ini").toStdString();
        module.LoadFromFile(project.file, u"%Electric");
        TFormTest form(module);
        ShowDrawing(form);
        // Delivers the events queued by the resize and show before the paint step.
        QApplication::processEvents();
        form.PaintStep();
        benchmark::DoNotOptimize(module.canvas.screen.constBits());
    }
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State &state) {
    LargeProject project;
    ElectricModule module(Host);
    module.iniFile = QDir(project.folder.path()).filePath("casedeck.ini").toStdString();
    module.LoadFromFile(project.file, u"%Electric");
    TFormTest form(module);
    ShowDrawing(form);
    QApplication::processEvents();
    QWidget *box = form.findChild<QWidget *>("PaintBox1");
    module.canvas.SetMode(4);
    module.canvas.selectedNode = module.net.NNodes() / 2;
    const QPoint at(box->width() / 2, box->height() / 2);
    // Sent once, outside the loop: the timed moves all belong to one drag that is never released.
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(box, &press);
    int dx = 0;
    for (auto _ : state) {
        // Offsets run 0 to 39 and then jump back to 0, so each move differs from the one before.
        const QPoint to = at + QPoint(dx++ % 40, 0);
        QMouseEvent move(QEvent::MouseMove, to, box->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(box, &move);
        benchmark::DoNotOptimize(module.canvas.screen.constBits());
    }

}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Must precede the application object, which picks its platform plugin when constructed; the 0
    // keeps a value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
