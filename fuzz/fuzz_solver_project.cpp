// The solver's project reading: the whole start through StartSolver, then the
// readers one by one (the sections of the outside libraries and the LED data,
// both grids with their parameters, the dice).

#include "fuzz/FuzzSupport.h"
#include "platform/ProgramFolder.h"
#include "solver/model/Dice.h"
#include "solver/model/GridModel.h"
#include "solver/run/Solver.h"

#include <filesystem>

namespace {

void IgnoreMessage(const char16_t *) {}

// The solver binds the outside libraries from its host's folder.
std::u16string HostPath() {
    static const std::u16string path = [] {
        for (const char *name : {"libSectext.so", "libCurvebank.so"}) {
            std::error_code ignored;
            std::filesystem::create_symlink(platform::ExecutableFolder() + name, fuzz::Folder() + name, ignored);
        }
        return fuzz::U16(fuzz::Folder() + "beamrun");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file = fuzz::WriteFile("lamp.kvr", fuzz::Bytes(data, size));
    const std::u16string project = fuzz::U16(file);
    {
        TSolver solver;
        solver.StartSolver(HostPath(), project, IgnoreMessage, 2, 300);
        solver.Reset();
    }
    {
        TSolver solver;
        if (solver.Start(IgnoreMessage, HostPath(), project).empty()) {
            solver.ReadProjectSections(project, false);
            solver.ReadProjectSections(project, true);
            solver.ReadProject(project);
            TDice dice;
            dice.ReadFromFile(project);
        }
        solver.Reset();
    }
    for (const char16_t *section : {u"%Geometry", u"%ActiveGeometry"}) {
        TGrid grid;
        grid.ReadGrid(file, section, 1);
    }
    return 0;
}
