// The formula compiler and user variables. The input is a definition
// ("name = expression"). Compiled alone, it is run on extreme inputs: a run
// that succeeds gives a finite value. Added as a user variable to a small
// result of two categories, it is counted in every frame; deleted again, every
// frame holds what it held before.

#include "fuzz/ViewerSupport.h"
#include "viewer/model/Compile.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One frame of two triangles with T and Q at the points.
std::string Frame(const std::string &category, int number, double t) {
    // The counts in the text must agree with what follows them: four points, two cells that name
    // points by number from 1, and one line of values for each point.
    std::string text = "#version 5\r\nP f" + std::to_string(number) + "\r\n" + category + "\r\n";
    text += "#materials\r\n1\r\n1 Glass\r\n#end\r\n#points\r\n4\r\n0 0\r\n1 0\r\n0 1\r\n1 1\r\n#end\r\n";
    text += "#blocks\r\n1\r\nID=1 B1 kind=1 mat=1 NCells=2\r\n#end\r\n";
    text += "#boundaries\r\n0\r\n#end\r\n#cuvette' boundaries\r\n0\r\n#end\r\n";
    text += "#cells\r\n2\r\n0.3 0.3 3 1 2 3\r\n0.7 0.7 3 2 4 3\r\n#end\r\n#points_values\r\n2 T Q\r\n";
    // T runs through t * -1, 0, t and 2t, so t = 301 gives -301, 0, 301 and 602: a formula meets
    // negative, zero and positive values. Q is simply 0 to 3.
    for (int p = 0; p < 4; ++p)
        text += std::to_string(t * (p - 1)) + " " + std::to_string(p) + "\r\n";
    return text + "#end\r\n#cells_values\r\n0\r\n#end\r\n#BOUNDARIES\r\n0\r\n#end\r\n#vectors\r\nT Q #end\r\n";
}

// The order matters: tables first, then the reset, then the names, which must be declared before a
// definition that uses them is compiled. A refused definition skips the runs but still reaches the
// freeing of the tables.
void RunOnExtremes(const std::string &definition) {
    viewer::AllocCompilerTables();
    viewer::ResetCompiler();
    for (const char *name : {"T", "Q", "x", "y"})
        viewer::DeclareVariable(name);
    if (viewer::CompileExpression(definition).empty()) {
        // Ten values against three make 30 runs. Products of 1e308 overflow, 5e-324 is the
        // smallest positive double, exp(709.8) is too large for a double and exp(-745.2) rounds to
        // zero.
        const double extremes[] = {0.0, -0.0, 1.0, -1.0, 1e308, -1e308, 1e-308, 5e-324, 709.8, -745.2};
        for (double a : extremes)
            for (double b : {0.0, 1e308, -1.0}) {
                // Odd slots take a and even slots take b, so two operands can differ within one
                // run.
                for (int slot = 1; slot <= 4; ++slot)
                    viewer::SetSlotValue(slot, slot % 2 ? a : b);
                double value = 0;
                // A run may refuse with a message; only one that reports success must leave a
                // finite value.
                if (viewer::RunProgram(value).empty() && !std::isfinite(value))
                    fuzz::Fail("a formula run gave a value that is not finite");
            }
    }
    viewer::FreeCompilerTables();
}

// One row per frame: the cell values, the point values, then the variable count, so a leftover
// variable shows even if the values agree. The category is loaded first because v.frames belongs
// to it. The last frame of the last category stays loaded.
std::vector<std::vector<double>> Frames(viewer::ViewComplete &v) {
    std::vector<std::vector<double>> values;
    for (int c = 1; c <= int(v.categories.size()); ++c) {
        if (!v.LoadCategory(c).empty())
            fuzz::Fail("a category does not load");
        for (int f = 1; f <= int(v.frames.size()); ++f) {
            if (!v.LoadFrame(f).empty())
                fuzz::Fail("a frame does not load");
            values.push_back(v.cellValues);
            values.back().insert(values.back().end(), v.pointValues.begin(), v.pointValues.end());
            values.back().push_back(double(v.VariableCount()));
        }
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string definition = fuzz::Bytes(data, size);
    fuzz::StartViewer();
    RunOnExtremes(definition);

    // Written once per process, since it does not depend on the input. Each frame has its own t
    // (301, 302, 0.001, 0.002), so frames that get mixed up differ in their values.
    static const std::string results = [] {
        std::string text;
        for (int f = 1; f <= 2; ++f)
            text += Frame("Heat", f, 300 + f) + Frame("Light", f, 1e-3 * f);
        return fuzz::WriteFile("results.cgs", text);
    }();
    fuzz::FuzzView fv;
    viewer::ViewComplete &v = fv.view;
    std::string error;
    v.ReadResultsFile(results, "", error, false);
    if (!error.empty())
        fuzz::Fail("the fixed results do not read: " + error);
    const auto before = Frames(v);
    // Frames() left the last frame current; the count and the addition below start from the first
    // one.
    if (!v.LoadCategory(1).empty() || !v.LoadFrame(1).empty())
        fuzz::Fail("the first frame does not load");
    const int n = v.VariableCount();
    // A message means the definition was refused. That is a valid end for an input, as long as
    // every frame is as before.
    if (!v.AddUserVariable(definition).empty()) {
        if (Frames(v) != before)
            fuzz::Fail("a refused variable changed the frames");
        return 0;
    }
    if (v.VariableCount() != n + 1)
        fuzz::Fail("an added variable is not counted");
    for (int f = 1; f <= int(v.frames.size()); ++f)
        if (!v.LoadFrame(f).empty() || v.nCellValues != std::size_t(n + 1))
            fuzz::Fail("a frame lacks the added variable");
    // Variables are numbered from 1 and the new one comes last: with n = 2 it is number 3.
    if (!v.DeleteUserVariable(n + 1).empty())
        fuzz::Fail("an added variable was not deleted");
    if (Frames(v) != before)
        fuzz::Fail("added and deleted, a variable changed the frames");
    return 0;
}
