// User variables: a formula over the other variables and the cell centre,
// counted in every frame of the displayed category. Frames are parked in their
// temporary streams, so each one is loaded, counted and stored in turn.

#include "viewer/model/Compile.h"
#include "viewer/model/DebugProc.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

namespace viewer {

namespace {

// Frees the compiler tables whatever way an operation ends.
struct CompilerTables {
    CompilerTables() { AllocCompilerTables(); }
    ~CompilerTables() { FreeCompilerTables(); }
    // A copy would free the shared tables a second time.
    CompilerTables(const CompilerTables &) = delete;
    CompilerTables &operator=(const CompilerTables &) = delete;
};

// These names stand for the cell centre in formulas, so IsNameUsed reports them as taken in either
// case.
bool IsCoordinateName(const std::string &name) {
    return name == "x" || name == "y" || name == "X" || name == "Y";
}

}  // namespace

bool ViewComplete::IsNameUsed(const std::string &definition) const {
    const std::string name = LeadingName(definition);
    if (IsCoordinateName(name))
        return true;
    for (const ParamItemType &v : variables)
        if (SameLeadingName(v.name, name))
            return true;
    return false;
}

// The order of declaration must match the slot numbers in SetCompilerInputs: variables first, then
// x, then y. An excluded name is still declared, which keeps the later slots in place, and is then
// forbidden so that a formula can't refer to its own variable.
void ViewComplete::PrepareCompiler(const std::string &excludedName) {
    ResetCompiler();
    // Short names, so that "T" of "T,[K]" can be used in a formula.
    for (const ParamItemType &v : variables)
        DeclareVariable(LeadingName(v.name));
    DeclareVariable("x");
    DeclareVariable("y");
    if (!excludedName.empty())
        ForbidName(excludedName);
}

// Loads one cell, numbered from 1, into the formula inputs. A variable with point values gets
// their mean over the cell's vertices, so 1, 2, 3 and 6 give 3; otherwise the cell's own value is
// used, and a variable with no column in this frame counts as 0.
void ViewComplete::SetCompilerInputs(int n, std::int32_t cell) {
    const CellItemType &c = cells[std::size_t(cell - 1)];
    const std::int32_t *vertex = cellVertices.data() + c.vertexStart;
    const double *cellRow = cellValues.data() + std::size_t(cell - 1) * nCellValues;
    for (int v = 0; v < n; ++v) {
        double value = 0;
        if (std::size_t(v) < nPointValues && c.n > 0) {
            // Entries 1..n are the distinct vertices; entry 0 repeats the last.
            double sum = 0;
            for (int k = 1; k <= c.n; ++k)
                sum += pointValues[std::size_t(vertex[k] - 1) * nPointValues + std::size_t(v)];
            value = sum / c.n;
        } else if (std::size_t(v) < nCellValues) {
            value = cellRow[v];
        }
        SetSlotValue(v + 1, value);
    }
    SetSlotValue(n + 1, c.cx);
    // The sign is turned, so y in a formula runs opposite to the stored cy.
    SetSlotValue(n + 2, -c.cy);
}

// Stops at the first cell that fails. The results are then partly unset or left from an earlier
// frame, so callers must not store them.
std::string ViewComplete::RunOverCells(int n, std::vector<double> &results) {
    results.resize(cells.size());
    for (std::int32_t cell = 1; cell <= NCells(); ++cell) {
        SetCompilerInputs(n, cell);
        std::string error = RunProgram(results[std::size_t(cell - 1)]);
        if (!error.empty())
            return error;
    }
    return "";
}

// The column counts from 0, while the variable numbers used by the callers start at 1. There must
// be one value per cell.
void ViewComplete::SetValueColumn(int column, const std::vector<double> &values) {
    ++valuesVersion;
    for (std::size_t c = 0; c < cells.size(); ++c)
        cellValues[c * nCellValues + std::size_t(column)] = values[c];
}

// Values lie cell after cell, so a new column shifts every row but the first and the table is
// rebuilt. From width 2 to 3, the second cell's values move from 2 and 3 to 3 and 4, and its new
// value goes to 5.
void ViewComplete::AppendValueColumn(const std::vector<double> &values) {
    ++valuesVersion;
    const std::size_t width = nCellValues;
    std::vector<double> widened(cells.size() * (width + 1));
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::copy_n(cellValues.begin() + std::ptrdiff_t(c * width), width,
                    widened.begin() + std::ptrdiff_t(c * (width + 1)));
        widened[c * (width + 1) + width] = values[c];
    }
    cellValues = std::move(widened);
    nCellValues = width + 1;
}

void ViewComplete::DropLastValueColumn() {
    ++valuesVersion;
    if (nCellValues == 0)
        return;
    // Rows are packed in place from the front. Each one moves to a lower position, so no row is
    // overwritten before it has been read.
    const std::size_t width = nCellValues - 1;
    for (std::size_t c = 0; c < cells.size(); ++c)
        std::copy_n(cellValues.begin() + std::ptrdiff_t(c * nCellValues), width,
                    cellValues.begin() + std::ptrdiff_t(c * width));
    cellValues.resize(cells.size() * width);
    nCellValues = width;
}

// Name, limits, formula and displayed content are checked before any frame is touched. The new
// column is then added to the frames one by one, and the variable itself is registered after all
// of them have succeeded.
std::string ViewComplete::AddUserVariable(const std::string &definition) {
    const std::string name = LeadingName(definition);
    if (IsNameUsed(definition))
        return "Name " + name + " already used.";
    if (VariableCount() >= MaxValueColumns || nCellValues >= std::size_t(MaxValueColumns))
        return "Too many variables.";
    CompilerTables tables;
    PrepareCompiler("");
    std::string error = CompileExpression(definition);
    if (!error.empty())
        return error;
    if (contentKind != ContentResults || currentCategory == 0)
        return "No results are shown.";
    // Taken before the variable is added, so n is the number of inputs, and the new variable gets
    // number n + 1.
    const int n = VariableCount();
    const int remembered = currentFrame;
    std::vector<double> results;
    std::size_t completed = 0;
    // What is shown stays when it cannot be parked first.
    if (std::string parked = TryStoreCurrent(); !parked.empty())
        return parked;
    try {
        ResetVariableLimits(n + 1);
        for (; completed < frames.size(); ++completed) {
            ReadPart(frames[completed].stream, KindFrame);
            error = RunOverCells(n, results);
            if (!error.empty())
                break;
            // A frame stored before this variable existed may hold fewer columns.
            if (nCellValues != std::size_t(n))
                FatalError("Invalid file format.");
            AppendValueColumn(results);
            UpdateBlockLimits(n + 1);
            WritePart(frames[completed].stream, KindFrame);
        }
        // The failing frame was never written back, so just the completed ones are undone. If the
        // third frame fails, completed is 2 and the first two lose the added column.
        if (!error.empty()) {
            for (std::size_t f = 0; f < completed; ++f) {
                ReadPart(frames[f].stream, KindFrame);
                if (nCellValues == std::size_t(n + 1))
                    DropLastValueColumn();
                WritePart(frames[f].stream, KindFrame);
            }
            ResetVariableLimits(n + 1);
        } else {
            AddVariable(definition, UsedNames());
        }
        ReloadFrame(remembered);
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    // Set after an undone attempt too, since frames may have been rewritten.
    FrameValuesDirty = true;
    return error;
}

// Without recount this only checks the number, the name and the formula and changes nothing. With
// it, the column is recounted in each frame and the definition replaced.
std::string ViewComplete::EditUserVariable(bool recount, int n, const std::string &definition) {
    if (n < 1 || n > VariableCount() || !IsUserVariable(LeadingName(VariableName(n))))
        return "Invalid variable number.";
    const std::string oldName = LeadingName(VariableName(n));
    const std::string newName = LeadingName(definition);
    // An unchanged name would clash with the variable being edited, so it is looked up only when
    // it differs.
    if (newName != oldName && IsNameUsed(definition))
        return "Name " + newName + " already used.";
    CompilerTables tables;
    PrepareCompiler(oldName);
    std::string error = CompileExpression(definition);
    if (!error.empty() || !recount)
        return error;
    if (contentKind != ContentResults || currentCategory == 0)
        return "No results are shown.";
    const std::string usedNames = UsedNames();
    const int remembered = currentFrame;
    std::vector<double> results;
    // What is shown stays when it cannot be parked first.
    if (std::string parked = TryStoreCurrent(); !parked.empty())
        return parked;
    try {
        ResetVariableLimits(n);
        for (const FrameItemType &frame : frames) {
            ReadPart(frame.stream, KindFrame);
            // Column n must exist to be overwritten. Missing columns of later variables are
            // tolerated, because SetCompilerInputs reads them as 0.
            if (nCellValues < std::size_t(n))
                FatalError("Invalid file format.");
            error = RunOverCells(VariableCount(), results);
            if (!error.empty())
                break;
            SetValueColumn(n - 1, results);
            UpdateBlockLimits(n);
            RenameVariable(oldName, newName);
            WritePart(frame.stream, KindFrame);
        }
        // The definition is replaced even when the count failed, with valuesValid telling the two
        // cases apart.
        ParamItemType &variable = variables[std::size_t(n - 1)];
        variable.name = definition;
        variable.usedNames = usedNames;
        variable.valuesValid = error.empty();
        // The old values of the frames already recounted are gone, so there is nothing to go back
        // to. The column is zeroed in all frames that have it, rather than left half new and half
        // old.
        if (!error.empty())
            ZeroValueColumn(n, oldName, newName);
        ReloadFrame(remembered);
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    FrameValuesDirty = true;
    return error;
}

// Equal names leave the probes alone, which lets ClearUserVariable pass the same name twice.
void ViewComplete::RenameVariable(const std::string &oldName, const std::string &newName) {
    if (oldName != newName)
        ViewProbes::RenameVariable(oldName, newName);
}

// Loads frames over the displayed one, so the caller must have parked it first and must call
// ReloadFrame afterwards. Frames too narrow to hold the column are skipped and not rewritten.
void ViewComplete::ZeroValueColumn(int n, const std::string &oldName, const std::string &newName) {
    for (const FrameItemType &frame : frames) {
        ReadPart(frame.stream, KindFrame);
        if (nCellValues < std::size_t(n))
            continue;
        SetValueColumn(n - 1, std::vector<double>(cells.size(), 0.0));
        RenameVariable(oldName, newName);
        WritePart(frame.stream, KindFrame);
    }
    ZeroVariableLimits(n);
    variables[std::size_t(n - 1)].valuesValid = false;
}

// Brings back the frame shown before the loop over all frames. A number outside the list loads
// nothing, but the category is stored either way, so that changes to its variables are kept.
void ViewComplete::ReloadFrame(int remembered) {
    if (remembered >= 1 && remembered <= int(frames.size())) {
        ReadPart(frames[std::size_t(remembered - 1)].stream, KindFrame);
        if (NCells() > 0)
            UpdateBlockLimits(0);
    }
    StoreCategory(currentCategory);
}

// Keeps the variable and its column and just sets the values to zero. A number out of range is
// ignored without an error.
std::string ViewComplete::ClearUserVariable(int n) {
    if (n < 1 || n > VariableCount())
        return "";
    if (contentKind != ContentResults || currentCategory == 0)
        return "No results are shown.";
    const int remembered = currentFrame;
    // What is shown stays when it cannot be parked first.
    if (std::string parked = TryStoreCurrent(); !parked.empty())
        return parked;
    try {
        ZeroValueColumn(n, "", "");
        ReloadFrame(remembered);
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    return "";
}

void ViewComplete::ApplyModelVariables(const std::string &definitions,
                                       std::vector<std::string> &notRecounted) {
    // The counts work on a displayed frame of this category.
    contentKind = ContentResults;
    currentFrame = 0;
    if (!frames.empty()) {
        ReadPart(frames[0].stream, KindFrame);
        currentFrame = 1;
    }
    // After the first failure no further definition is tried, since a later formula may use the
    // variable that failed. With three definitions and an error in the second, the second and
    // third are reported.
    bool failed = false;
    std::size_t from = 0;
    while (from < definitions.size()) {
        std::size_t end = definitions.find('\\', from);
        if (end == std::string::npos)
            end = definitions.size();
        const std::string definition = definitions.substr(from, end - from);
        from = end + 1;
        if (!failed) {
            // FindVariable counts from 0 and EditUserVariable from 1. A name held by a variable
            // that isn't a user variable goes to AddUserVariable, which refuses it as used.
            const int index = FindVariable(LeadingName(definition));
            const std::string error =
                index >= 0 && IsUserVariable(LeadingName(definition))
                    ? EditUserVariable(true, index + 1, definition)
                    : AddUserVariable(definition);
            failed = !error.empty();
            if (!failed)
                continue;
        }
        notRecounted.push_back(NameOfPair(definition));
    }
}

}  // namespace viewer
