/*
 * Gives the grid its named value columns for heat and material data, fills them, and derives
 * averages, changes and checks from them. AddHeatValues has to come first, because the other
 * methods look the columns up by name and return early, some with a warning or a failure value,
 * when one is missing. Entries count from 1, and cell j of sector k sits at j + (k - 1) * NCells.
 * A property travels from the text of its material line through GetMaterialParam, which yields a
 * number or a function index, to EvaluateProperty and then into the cell columns. CheckMaterials
 * looks for faults in the same lines without touching the columns.
 */
#include "solver/model/GridModel.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/UserFunctions.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr double Pi = 3.141592653589793;

// The value of key among the "key=value;" pairs of a materials line: pairs are
// the texts between consecutive ";" of the line with a ";" put in front, so a
// last pair without its closing ";" is never seen; a pair is split at its first
// "=" and the first pair with the key decides.
bool MaterialValue(const std::u16string &line, std::u16string_view key, std::u16string &value) {
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = line.find(u';', start);
        if (end == std::u16string::npos)
            return false;
        const std::u16string_view pair(line.data() + start, end - start);
        const std::size_t eq = pair.find(u'=');
        const std::u16string_view pairKey = pair.substr(0, eq);
        // The whole key must match exactly, so case and spaces count. In "NAME=Cu;COND=390;RHO=8"
        // COND gives "390", but RHO is not found.
        if (pairKey == key) {
            // A pair without "=" is all key: "OPAQUE;" is found with an empty value, which callers
            // can tell from a missing key by the result.
            value = eq == std::u16string_view::npos ? std::u16string() : std::u16string(pair.substr(eq + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The leading number of a text with every "," read as ".", 0 when there is none.
double WTextToDouble(const std::u16string &text) {
    std::u16string copy = text;
    // This makes "0,35" read as 0.35. A comma is therefore no thousands separator: "1,000" becomes
    // "1.000", that is 1.
    for (char16_t &c : copy)
        if (c == u',')
            c = u'.';
    return TextToDouble(copy);
}

// A property evaluated from a material key: the stored number, or the user
// function's value once its variables are set. -1 for a missing function, 0
// while the function library is not loaded. A result that is not finite counts
// as invalid (-1): the callers refuse values that are not positive.
template <typename SetVariables>
double EvaluateProperty(double value, int function, SetVariables &&setVariables) {
    // Zero is a valid stored number, so only a negative value leads on to the function.
    // GetMaterialParam returns -1 for "#name" values for this reason.
    if (value >= 0)
        return value;
    if (function == -1)
        return -1;
    TFunctLib &functions = ModuleFunctLib();
    if (!functions.IsLoaded())
        return 0;
    // The variables must be set before Execute, since the function reads them from the library and
    // takes no arguments here. A finite negative result is passed on unchanged.
    setVariables(functions);
    const double x = functions.Execute(function);
    return std::isfinite(x) ? x : -1;
}

// Returns null when the group has no such column, without a message; the caller decides whether
// that matters.
TValue *FindColumn(TValueGroup &group, const std::u16string &name) {
    const int at = group.IndexOf(name);
    return at < 0 ? nullptr : &group.Item(at);
}

// No range check: callers keep i between 1 and Count() - 1. Count() is one past the last entry, as
// entry 0 is not used by the loops here.
double &Entry(TValue &column, int i) { return column.data[static_cast<std::size_t>(i)]; }

}  // namespace

// Creates the columns in three lengths: c entries for values shared by the sectors, n * c for
// values per sector, and n * c plus the extra entries for the temperatures and their work columns.
// With c = 100, 4 sectors and 3 extras these are 100, 400 and 403, and cell 7 of sector 3 is entry
// 207. A sector count below 1 is taken as 1, so that later divisions by it hold.
bool TGrid::AddHeatValues(int extraCount, int nSectors, double ambientK) {
    const int n = nSectors > 0 ? nSectors : 1;
    sectors = n;
    const int c = whole.NCells();
    const int nNodes = whole.NNodes();
    const int perSector = n * c;
    const int all = perSector + (extraCount > 0 ? extraCount : 0);
    cellValues.SetCapacity(n + 30);
    nodeValues.SetCapacity(n + 2);

    struct Column {
        const char16_t *name;
        double initial;
        const char16_t *unit;
        int entries;
        const char16_t *defineName;
    };
    const double t0 = ambientK;
    const Column columns[] = {
        {u"T_show", t0, u"[K]", c, u"T"},
        {u"T", t0, u"[K]", all, nullptr},
        {u"W", 0, u"[W]", perSector, nullptr},
        {u"I_show", 0, u"[W/mm^3]", c, u"Qvolume"},
        {u"I", 0, u"[W/mm^3]", perSector, u"Qvolume"},
        {u"Volume", 0, u"[mm^3]", perSector, nullptr},
        {u"cell", 0, u"[-]", c, nullptr},
        {u"S", 0, u"[mm^2]", c, nullptr},
        {u"bufer", 0, u"[]", all, nullptr},
        {u"T_old", 0, u"[K]", all, nullptr},
        {u"dT", 0, u"[K]", all, nullptr},
        {u"deltaT", 0, u"[K]", all, nullptr},
        {u"res", 0, u"[K]", all, nullptr},
        {u"kapa", 1, u"[W/m/K]", c, u"HeatCond"},
        {u"density", 1, u"[kg/m^3]", c, nullptr},
        {u"Cp", 1, u"[J/kg/K]", c, nullptr},
        {u"tau", 1, u"[W*s/K/m^3]", c, nullptr},
        {u"RefInd", 1, u"[-]", c, u"RefractiveIndex"},
        {u"AbsCf", 0, u"[1/cm]", c, u"AbsorptionCoefficient"},
        {u"dTdx", 0, u"[K/m]", perSector, nullptr},
        {u"dTdy", 0, u"[K/m]", perSector, nullptr},
        {u"gradT", 0, u"[K/m]", perSector, nullptr},
        {u"Power", 0, u"[W/m/mm^2]", perSector, nullptr},
        {u"Qsurf1", 0, u"[W/mm^3]", perSector, nullptr},
        {u"Qsurf2", 0, u"[W/mm^2]", perSector, nullptr},
        {u"Qtotal", 0, u"[W/mm^3]", perSector, nullptr},
    };
    for (const Column &column : columns) {
        cellValues.AddConst(column.name, column.initial, column.unit, column.entries);
        if (column.defineName)
            cellValues.SetDefineName(column.name, column.defineName);
    }
    nodeValues.AddConst(u"T_show", t0, u"[K]", nNodes);
    nodeValues.SetDefineName(u"T_show", u"T");
    nodeValues.AddConst(u"T", t0, u"[K]", n * nNodes);

    // These lookups are used without a null test because the loop above has just added all three
    // columns. Renaming one in the table means renaming it here too.
    TValue &area = *FindColumn(cellValues, u"S");
    TValue &number = *FindColumn(cellValues, u"cell");
    TValue &volume = *FindColumn(cellValues, u"Volume");
    for (int j = 1; j <= c; ++j) {
        const TCell &cell = whole.CellAt(j);
        Entry(area, j) = cell.area;
        Entry(number, j) = j;
        // The ring volume of one sector: 2 pi x S / n (Pappus).
        const double v = 2 * Pi * cell.centre.x * cell.area / n;
        // The sectors are equal slices, so each gets the same volume. For a centre at x = 10, an
        // area of 2 and 4 sectors, v is 2 * pi * 10 * 2 / 4, about 31.4.
        for (int k = 1; k <= n; ++k)
            Entry(volume, j + (k - 1) * c) = v;
    }
    cellValues.MarkForOutput(u"S", 1);
    cellValues.MarkForOutput(u"Volume", 1);
    cellValues.MarkForOutput(u"cell", 1);
    for (int b = 1; b <= bounds.Count(); ++b)
        bounds.At(b).AddValues(n);
    return true;
}

// Accepts the name only from the first pair of the line, unlike MaterialValue, which searches them
// all. On false the caller's name is left as it was.
bool TGrid::GetMaterialName(int i, std::u16string &name) const {
    if (i < 1 || i > materials.Count())
        return false;
    const std::u16string &line = materials.Line(i - 1);
    const std::size_t end = line.find(u';');
    if (end == std::u16string::npos)
        return false;
    const std::u16string_view pair(line.data(), end);
    const std::size_t eq = pair.find(u'=');
    if (eq == std::u16string_view::npos || pair.substr(0, eq) != u"NAME")
        return false;
    name.assign(pair.substr(eq + 1));
    return true;
}

// Material numbers start at 1 while the lines are stored from 0. The result has to be read
// together with function: -1 with a function index means "evaluate the function", and -1 with
// function -1 means there is no usable value.
double TGrid::GetMaterialParam(int i, const std::u16string &key, int &function) const {
    function = -1;
    if (i < 1 || i > materials.Count())
        return -1;
    std::u16string value;
    if (!MaterialValue(materials.Line(i - 1), key, value))
        return -1;
    // The flag is turned into 1 or -1 before the number parsing below. Any value but exactly "N"
    // counts as opaque, even an empty one, while a material without the key has already returned
    // -1 and is not opaque.
    if (key == u"OPAQUE")
        return value == u"N" ? -1 : 1;
    if (!value.empty() && value[0] == u'#') {
        function = ModuleFunctLib().FuncIndex(value.c_str() + 1);
        return -1;
    }
    const double x = WTextToDouble(value);
    return std::isfinite(x) ? x : -1;
}

double TGrid::IsOpaqueMaterial(int i) const {
    int function = -1;
    return GetMaterialParam(i, u"OPAQUE", function);
}

// Evaluates the five properties of each block's material in each of its cells and stores them in
// the columns. It stops with a message at the first cell whose conductivity, density or heat
// capacity is not positive; cells handled before that, and the failing one, already hold their new
// values.
bool TGrid::UpdateMaterialProperties(double temperatureK) {
    TValue *kapaColumn = cellValues.Get(u"kapa");
    TValue *densityColumn = cellValues.Get(u"density");
    TValue *cpColumn = cellValues.Get(u"Cp");
    TValue *tauColumn = cellValues.Get(u"tau");
    TValue *absColumn = cellValues.Get(u"AbsCf");
    TValue *indexColumn = cellValues.Get(u"RefInd");
    if (!kapaColumn || !densityColumn || !cpColumn || !tauColumn || !absColumn || !indexColumn)
        return false;
    const TValue *temperature = FindColumn(cellValues, u"T");

    for (int b = 1; b <= NBlocks(); ++b) {
        const TGridBlock &block = Block(b);
        const int m = block.materialIndex;
        int fCond, fRho, fCp, fIndex, fAbs;
        const double cond = GetMaterialParam(m, u"COND", fCond);
        const double rho = GetMaterialParam(m, u"RHO", fRho);
        const double cp = GetMaterialParam(m, u"CP", fCp);
        const double refIndex = GetMaterialParam(m, u"RERFINDEX", fIndex);
        const double absorption = GetMaterialParam(m, u"ABSORINDEX", fAbs);
        const bool opaque = IsOpaqueMaterial(m) > 0;

        for (int k = 1; k <= block.NCells(); ++k) {
            const int j = block.cellOffset + k;
            // One range test against kapa serves the other five columns as well, because
            // AddHeatValues creates all six with the same number of entries.
            if (j < 1 || j > whole.NCells() || j >= kapaColumn->Count())
                continue;
            const TPoint &centre = whole.CellAt(j).centre;
            // Since j stays within NCells, this is the temperature of the first sector. The
            // argument temperatureK stands in only when column T is missing or too short.
            const double cellT = temperature && j < temperature->Count()
                                     ? temperature->data[static_cast<std::size_t>(j)]
                                     : temperatureK;
            auto atCell = [&](TFunctLib &f) {
                f.SetGlobalVar(1, u"x", centre.x);
                f.SetGlobalVar(1, u"y", centre.y);
                f.SetGlobalVar(1, u"T", cellT);
            };
            // The optical properties are evaluated at the one temperature passed in, not at the
            // cell's own, and get no position.
            auto atWavelength = [&](TFunctLib &f) {
                f.SetGlobalVar(2, u"T", temperatureK);
                f.SetGlobalVar(2, u"wl", 400);
            };
            const double kapa = EvaluateProperty(cond, fCond, atCell);
            const double density = EvaluateProperty(rho, fRho, atCell);
            const double heat = EvaluateProperty(cp, fCp, atCell);
            double n = EvaluateProperty(refIndex, fIndex, atWavelength);
            double a = EvaluateProperty(absorption, fAbs, atWavelength);
            // For opaque materials the zeros replace whatever the line or a function gave for
            // index and absorption.
            if (opaque) {
                n = 0;
                a = 0;
            }
            Entry(*kapaColumn, j) = kapa;
            Entry(*densityColumn, j) = density;
            Entry(*cpColumn, j) = heat;
            // Heat capacity per volume: J/kg/K times kg/m^3 gives the W*s/K/m^3 of the tau column,
            // so 900 * 2700 is 2.43e6.
            Entry(*tauColumn, j) = heat * density;
            Entry(*absColumn, j) = a;
            Entry(*indexColumn, j) = n;
            if (kapa <= 0 || density <= 0 || heat <= 0) {
                SendMessageText(
                    FormatPattern(u"Error: Invalid parameter in material \"%ls\".", {block.material}));
                return false;
            }
        }
    }
    return true;
}

std::u16string MaterialFunctionRefusal(const std::u16string &line) {
    // The open keeps a material by its name alone when "%Materials" cannot be
    // read: its first missing property would not tell the user what happened.
    bool nameAlone = true;
    for (std::size_t start = 0; start < line.size() && nameAlone;) {
        // The min turns "not found" into the end of the line, so a last pair without its ";" is
        // looked at here, though MaterialValue skips it. Blank pairs do not count as properties,
        // and an empty line counts as a name alone.
        const std::size_t end = std::min(line.find(u';', start), line.size());
        const std::u16string_view pair(line.data() + start, end - start);
        nameAlone = pair.find_first_not_of(u' ') == std::u16string_view::npos || pair.substr(0, 5) == u"NAME=";
        start = end + 1;
    }
    if (nameAlone) {
        std::u16string name;
        MaterialValue(line, u"NAME", name);
        return u"Material " + name +
               u": the material holds its name alone, without properties, as the open keeps a material when "
               u"section %Materials cannot be read. Give it its properties on the Materials page, or mend its "
               u"record in section %Materials and open the project again.";
    }
    // Only "#" values are examined, in this order, and the first refusal wins. Missing or plain
    // numeric properties pass here; UpdateMaterialProperties is where conductivity, density and
    // heat capacity are tested for being positive.
    static const char16_t *const Keys[] = {u"COND", u"RHO", u"CP", u"RERFINDEX", u"ABSORINDEX"};
    TFunctLib &functions = ModuleFunctLib();
    for (const char16_t *key : Keys) {
        std::u16string value;
        if (!MaterialValue(line, key, value) || value.empty() || value[0] != u'#')
            continue;
        if (std::u16string refusal = functions.UseRefusal(value); !refusal.empty()) {
            std::u16string name;
            MaterialValue(line, u"NAME", name);
            return u"Material " + name + u": " + refusal;
        }
    }
    return u"";
}

// The added text is a sentence of its own, so the refusal passed in should already end with its
// full stop. The three functions below join their texts the same way.
std::u16string UnusedMaterialWarning(const std::u16string &refusal) {
    return refusal + u" No block uses the material: the run leaves it out.";
}

std::u16string UnusedLedTypeWarning(const std::u16string &refusal) {
    return refusal + u" No die uses the LED type: the run leaves it out.";
}

// Adds to the unused-type warning instead of replacing it, so the user reads both that this run
// goes on without the type and that the circuit still refers to it.
std::u16string CircuitOnlyLedTypeWarning(const std::u16string &refusal, int diodeId) {
    return UnusedLedTypeWarning(refusal) +
           FormatPattern(u" The diode (ID=%i) of the circuit uses it: the circuit's own run refuses it.", {diodeId});
}

std::u16string DiodeLedTypeRefusal(const std::u16string &refusal, int diodeId) {
    return refusal + FormatPattern(u" The diode (ID=%i) of the driving circuit uses the LED type.", {diodeId});
}

// Sorts the faults by whether the material is in use: an unused one yields a warning, a used one
// the refusal. With faults in 1 (unused), 2 and 3 (both used), the result is one warning and the
// refusal of 2. The scan continues after a refusal so that later warnings are still collected. The
// predicate gets numbers from 1.
MaterialFunctionFaults FindMaterialFunctionFaults(const std::vector<std::u16string> &lines,
                                                  const std::function<bool(int)> &used) {
    MaterialFunctionFaults faults;
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
        const std::u16string fault = MaterialFunctionRefusal(lines[static_cast<std::size_t>(n - 1)]);
        if (fault.empty())
            continue;
        if (!used(n))
            faults.warnings.push_back(UnusedMaterialWarning(fault));
        else if (faults.refusal.empty())
            faults.refusal = fault;
    }
    return faults;
}

// An empty result means nothing was refused. Block indices are checked first, and a bad one
// returns at once, before any material line is examined or any warning sent.
std::u16string TGrid::CheckMaterials() const {
    // One slot more than there are materials, so that a material's number from 1 can index it
    // directly.
    std::vector<bool> held(static_cast<std::size_t>(materials.Count()) + 1, false);
    for (int b = 1; b <= NBlocks(); ++b) {
        const int m = Block(b).materialIndex;
        if (m < 1 || m > materials.Count())
            return FormatPattern(u"Material #%i not found.", {m});
        held[static_cast<std::size_t>(m)] = true;
    }
    std::vector<std::u16string> lines;
    for (int m = 1; m <= materials.Count(); ++m)
        lines.push_back(materials.Line(m - 1));
    const MaterialFunctionFaults faults =
        FindMaterialFunctionFaults(lines, [&held](int m) { return held[static_cast<std::size_t>(m)]; });
    // Warnings are sent before the refusal is returned, so the user sees them in either case.
    for (const std::u16string &warning : faults.warnings)
        SendMessageText(u"Warning: " + warning);
    return faults.refusal;
}

// Clears the marks of all columns, including those AddHeatValues sets on S, Volume and cell;
// whoever wants these in the output must mark them again.
void TGrid::ClearOutputMarks() {
    for (int i = 0; i < cellValues.Count(); ++i)
        cellValues.Item(i).outputFlag = 0;
    for (int i = 0; i < nodeValues.Count(); ++i)
        nodeValues.Item(i).outputFlag = 0;
}

void TGrid::ComputeGradT() {
    TValue *dx = FindColumn(cellValues, u"dTdx");
    TValue *dy = FindColumn(cellValues, u"dTdy");
    TValue *g = FindColumn(cellValues, u"gradT");
    if (!dx || !dy || !g)
        return;
    // The bound is exclusive, hence the + 1. Only the first NCells entries are filled, which is
    // the first sector; components 3 and 4 give 5.
    const int n = std::min({whole.NCells() + 1, dx->Count(), dy->Count(), g->Count()});
    for (int i = 1; i < n; ++i)
        Entry(*g, i) = std::hypot(Entry(*dx, i), Entry(*dy, i));
}

void TGrid::CopyValue(const std::u16string &source, const std::u16string &target) {
    TValue *s = cellValues.Get(source);
    TValue *t = cellValues.Get(target);
    if (!s || !t) {
        SendMessageText(u"Warning: value not found");
        return;
    }
    // Only the entries both columns have are copied. From T to T_show that is the first sector
    // alone, and a longer target keeps its remaining entries.
    const int m = std::min(s->Count(), t->Count());
    for (int i = 1; i < m; ++i)
        Entry(*t, i) = Entry(*s, i);
}

void TGrid::AddScaledValue(double x, const std::u16string &source) {
    TValue *s = cellValues.Get(source);
    TValue *t = cellValues.Get(u"I");
    if (!s || !t) {
        SendMessageText(u"Warning: value not found");
        return;
    }
    const int m = std::min(s->Count(), t->Count());
    for (int i = 1; i < m; ++i)
        Entry(*t, i) += x * Entry(*s, i);
}

namespace {

// The change T - T_old into deltaT (and T relaxed when relax is set); the norm
// sqrt(sum d^2 / m) over the first sector's lamp cells, m the entry count.
double ChangeNorm(TGrid &grid, bool relax, double factor) {
    TValue *t = FindColumn(grid.cellValues, u"T");
    TValue *old = FindColumn(grid.cellValues, u"T_old");
    TValue *delta = FindColumn(grid.cellValues, u"deltaT");
    // A norm cannot be negative, so -1 tells the caller that a column is missing.
    if (!t || !old || !delta) {
        SendMessageText(u"Warning: Value not found");
        return -1;
    }
    const int m = std::min(t->Count(), old->Count());
    const int c = grid.whole.NCells();
    double sum = 0;
    // The loop runs over the other sectors and the extra entries too, since they need their deltaT
    // and relaxation as well; only the sum is limited to the first sector.
    for (int i = 1; i < m; ++i) {
        const double d = Entry(*t, i) - Entry(*old, i);
        if (i < delta->Count())
            Entry(*delta, i) = d;
        // Uses d as taken before relaxing, so deltaT and the norm show the full change. With 300
        // in T_old, 310 in T and factor 0.3, T becomes 303 and deltaT is 10.
        if (relax)
            Entry(*t, i) = Entry(*old, i) + factor * d;
        if (i <= c)
            sum += d * d;
    }
    return m > 0 ? std::sqrt(sum / m) : 0;
}

}  // namespace

// Leaves T as it is but still rewrites deltaT.
double TGrid::TemperatureChange() { return ChangeNorm(*this, false, 1); }

// A factor of 1 keeps the new temperatures and 0 goes back to T_old. T_old is not updated, so a
// second call relaxes the already relaxed values again.
double TGrid::RelaxTemperature(double x) { return ChangeNorm(*this, true, x); }

void TGrid::AverageSectors() {
    const int n = sectors > 0 ? sectors : 1;
    const int c = whole.NCells();
    const int nNodes = whole.NNodes();
    auto mean = [n](const TValue &from, int j, int stride) {
        double sum = 0;
        for (int k = 1; k <= n; ++k) {
            const int at = j + (k - 1) * stride;
            if (at < from.Count())
                sum += from.data[static_cast<std::size_t>(at)];
        }
        return sum / n;
    };
    auto showFrom = [&](TValueGroup &group, const char16_t *show, const char16_t *source, int count) {
        TValue *target = FindColumn(group, show);
        const TValue *from = FindColumn(group, source);
        if (!target || !from)
            return;
        // The count is also the distance between sectors, so it must be the cell count for cell
        // columns and the node count for node columns.
        for (int j = 1; j <= count && j < target->Count(); ++j)
            Entry(*target, j) = mean(*from, j, count);
    };
    showFrom(cellValues, u"T_show", u"T", c);
    showFrom(cellValues, u"I_show", u"I", c);
    showFrom(nodeValues, u"T_show", u"T", nNodes);
    for (const char16_t *name : {u"dTdx", u"dTdy", u"gradT", u"Qsurf1", u"Qsurf2", u"Qtotal"}) {
        TValue *column = FindColumn(cellValues, name);
        if (!column)
            continue;
        for (int j = 1; j <= c && j < column->Count(); ++j)
            Entry(*column, j) = mean(*column, j, c);
    }
}

// Weights each cell's temperature by its volume over all sectors of the blocks whose features
// contain "slvLED". 350 K in 1 mm^3 and 330 K in 3 mm^3 give 335 K. It relies on AddHeatValues for
// both the volumes and the sector count.
double TGrid::MeanLedTemperature() {
    const TValue *t = FindColumn(cellValues, u"T");
    const TValue *volume = FindColumn(cellValues, u"Volume");
    if (!t || !volume) {
        SendMessageText(u"Warning: Value not found");
        return 0;
    }
    const int c = whole.NCells();
    double sumTV = 0, sumV = 0;
    for (int b = 1; b <= NBlocks(); ++b) {
        const TGridBlock &block = Block(b);
        if (block.features.find(u"slvLED") == std::u16string::npos)
            continue;
        for (int k = 1; k <= sectors; ++k) {
            for (int i = 1; i <= block.NCells(); ++i) {
                const int at = block.cellOffset + i + (k - 1) * c;
                if (at < 1 || at >= t->Count() || at >= volume->Count())
                    continue;
                const double v = volume->data[static_cast<std::size_t>(at)];
                sumTV += t->data[static_cast<std::size_t>(at)] * v;
                sumV += v;
            }
        }
    }
    // Guards the division when no block matches or the volumes are zero; the caller then gets 0
    // along with a warning.
    if (sumV >= 1e-16)
        return sumTV / sumV;
    SendMessageText(u"Warning: Total LED emitting area is zero.");
    return 0;
}

// Weights by cell area and reads the first sector only, so unlike MeanLedTemperature the distance
// from the axis has no influence. A bad block number, a missing T column or a block without area
// gives -1.
double TGrid::BlockTemperature(int i) {
    if (i < 1 || i > NBlocks())
        return -1;
    const TValue *t = FindColumn(cellValues, u"T");
    if (!t)
        return -1;
    const TGridBlock &block = Block(i);
    double sumTA = 0, sumA = 0;
    for (int k = 1; k <= block.NCells(); ++k) {
        const int at = block.cellOffset + k;
        if (at < 1 || at >= t->Count())
            continue;
        const double area = block.CellAt(k).area;
        sumTA += area * t->data[static_cast<std::size_t>(at)];
        sumA += area;
    }
    return sumA < 1e-16 ? -1 : sumTA / sumA;
}

// Moves by the negated arguments, so the point (dx, dy, dz) becomes the origin: with dx = 5 a node
// at x = 8 goes to 3. The value columns are not recomputed, which matters for Volume, as
// AddHeatValues derives it from the centre's x.
void TGrid::Translate(double dx, double dy, double dz) {
    TPoint v;
    v.x = -dx;
    v.y = -dy;
    v.z = -dz;
    for (int b = 1; b <= NBlocks(); ++b)
        Block(b).Translate(v);
    // The merged grid and the bound chains are moved separately from the blocks; leaving one out
    // would put them out of line with each other.
    whole.Translate(v);
    for (int b = 1; b <= bounds.Count(); ++b) {
        for (TPoint &p : bounds.At(b).chain) {
            p.x += v.x;
            p.y += v.y;
            p.z += v.z;
        }
    }
    // Comes after all the moves so that the bounds are updated from the final coordinates.
    for (int b = 1; b <= NBlocks(); ++b)
        Block(b).UpdateBounds();
    whole.UpdateBounds();
}
