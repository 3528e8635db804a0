/*
 * Solves the steady or transient heat balance of a lamp grid coupled to a separate grid of LED
 * dice, and turns the solution into wall temperatures, gradients, surface heat columns and output
 * frames. InitTemperatures settles the bound conditions, SetupHeat assembles the matrix from them,
 * and HeatStep then reuses that matrix step after step, adding sources and time terms to saved
 * diagonals. One vector of unknowns holds the lamp cells sector by sector and then the dice cells,
 * so dice cell i stands at sectors * lamp cells + i. Cells, nodes, bounds and column entries are
 * counted from 1.
 */
#include "solver/heat/HeatRun.h"

#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/GridModel.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Pi = 3.141592653589793;

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

TValue *Column(TValueGroup &group, const std::u16string &name) {
    const int i = group.IndexOf(name);
    return i >= 0 ? &group.Item(i) : nullptr;
}

// Because entries start at 1, n entries need n + 1 values, hence the strict comparison: 210
// entries pass with a count of 211 and fail with 210. The parameter is long long so that callers
// can pass sectors * cells without int overflow, after widening one factor.
bool Holds(const TValue *column, long long entries) { return column && column->Count() > entries; }

void Post(const std::string &line) { SendMessageUtf8(line); }

// Die numbers in these names start at 1 while the dies vector starts at 0, so I_1 belongs to
// dies[0]. AddDieSourceValues and SumDieSources both build their names here and so stay in step.
std::u16string DieColumnName(int i) { return u"I_" + platform::Utf8ToUtf16(std::to_string(i)); }

}  // namespace

// Only bounds of kind 0 get a default, so conditions given earlier survive. A two-sided bound off
// the axis stays at 0, which SetupHeat treats as continuity. SetupHeat reads these kinds, so this
// has to run before it.
bool THeatRun::InitTemperatures() {
    stopped = false;
    if (!lamp.UpdateMaterialProperties(settings.ambientK))
        return false;
    for (int j = 1; j <= lamp.bounds.Count(); ++j) {
        TBound &bound = lamp.bounds.At(j);
        if (bound.heatKind != 0)
            continue;
        if (bound.IsOnAxis()) {
            bound.heatKind = -2;
        } else if (bound.sides == 1) {
            bound.heatKind = -1;
            bound.heatValue1 = settings.ambientK;
            bound.heatValue2 = settings.alpha;
            bound.heatValue3 = 0;
        }
    }
    // Comes after the loop so that kind 10 replaces whatever kind the bound had or was just given.
    if (heterostructure >= 1 && heterostructure <= lamp.bounds.Count())
        lamp.bounds.At(heterostructure).heatKind = 10;
    lamp.MarkBoundNodes(true, heterostructure >= 1 ? heterostructure : -1);
    ledTemperature = settings.ambientK;
    return true;
}

// Assembles conduction first, then one contribution per bound, then the dice coupling, and checks
// the matrix only when all of them are in. Any early return leaves the matrix incomplete, so a
// false result means that HeatStep must not be run on it.
bool THeatRun::SetupHeat(bool firstTime) {
    if (!lamp.UpdateMaterialProperties(settings.ambientK))
        return false;
    TValue *kapaColumn = Column(lamp.cellValues, u"kapa");
    TValue *t = Column(lamp.cellValues, u"T");
    const int nCells = lamp.whole.NCells();
    const int nDice = dice.whole.NCells();
    const int sectors = std::max(lamp.sectors, 1);
    // The lamp's T column carries the dice unknowns behind the lamp cells. With 2 sectors of 100
    // cells and 10 dice cells it needs 210 entries, while kapa is held once per plane cell and
    // needs only 100.
    if (!Holds(kapaColumn, nCells) || !Holds(t, static_cast<long long>(sectors) * nCells + nDice)) {
        Post("Warning: Value not found.");
        return false;
    }
    const double *kapa = kapaColumn->data.data();

    // A changed number of sectors or cells forces a new allocation even when the caller says this
    // is not the first time, because the old rows would no longer match the unknowns.
    if (firstTime || lampProblem.matrix.Count() != sectors * nCells + nDice) {
        lampProblem.Destroy();
        diceProblem.Destroy();
        lampProblem.sectors = sectors;
        if (!lampProblem.AllocateMatrix(lamp.whole, 'N', nDice))
            return false;
        // Carries the reallocation on to the node rows and the solver work arrays below, which
        // also depend on the grid size.
        firstTime = true;
    } else {
        lampProblem.ResetMatrix();
    }
    // A negative area leaves a half-built matrix: the set-up stops there.
    if (!lampProblem.AddPlaneConduction(lamp.whole, kapa, kapa) ||
        !lampProblem.AddAzimuthalConduction(lamp.whole, kapa))
        return false;
    lampProblem.BuildNodeRows(lamp.whole, kapa, kapa, firstTime);
    if (!diceProblem.BuildNodeRows(dice.whole, nullptr, nullptr, firstTime))
        return false;

    for (int j = 1; j <= lamp.bounds.Count(); ++j) {
        TBound &bound = lamp.bounds.At(j);
        lampProblem.InitBound(lamp.whole, kapa, kapa, bound);
        // Between two cells only continuity (0) and resistance (4) make sense here, so another
        // kind on an inner bound falls back to 0. The heterostructure is exempt, as it keeps kind
        // 10. The new kind is written into the bound and therefore lasts beyond this call.
        if (bound.sides == 2 && j != heterostructure && bound.heatKind != 0 && bound.heatKind != 4) {
            bound.heatKind = 0;
            Post("Warning: Boundary conditional for intristic bound ID=" + std::to_string(bound.id) +
                 " was changed to default.");
        } else if (bound.sides == 1 && (bound.heatKind == 0 || bound.heatKind == 4)) {
            // Kinds 0 and 4 need a cell on the far side. An outer bound has none, so it becomes an
            // ambient one.
            bound.heatKind = -1;
            Post("Warning: Boundary conditional for external bound ID=" + std::to_string(bound.id) +
                 " was changed to default.");
        }
        bool ok = true;
        switch (bound.heatKind) {
        case 0:
            ok = lampProblem.AddBoundContinuity(lamp.whole, bound);
            break;
        case 3:
            ok = lampProblem.AddBoundHeatExchange(lamp.whole, bound, bound.heatValue1, bound.heatValue2,
                                                  bound.heatValue3, t->data.data());
            break;
        case 4:
            ok = lampProblem.AddBoundResistance(lamp.whole, bound, bound.heatValue1);
            break;
        case -1:
            ok = lampProblem.AddBoundAmbient(lamp.whole, bound, settings.ambientK, settings.alpha);
            break;
        // Kinds such as -2 (axis) and 10 (heterostructure) add no terms here. No term means no
        // flow through the bound; the heterostructure gets its exchange from AddDiceCoupling after
        // the loop.
        default:
            break;
        }
        if (!ok)
            return false;
    }
    // Ties the dice rows to the lamp cells through the overlap shares, so shares must be filled
    // before the set-up.
    if (heterostructure >= 1 && heterostructure <= lamp.bounds.Count())
        lampProblem.AddDiceCoupling(lamp.whole, lamp.bounds.At(heterostructure), kapa, shares);

    // Every row, the dice rows of every sector included, and no zero diagonal.
    if (!lampProblem.matrix.Check(-1)) {
        Post("Error: Invalid matrix of the heat transfer linear solver.");
        return false;
    }
    if (firstTime && !lampProblem.work.Init(lampProblem.unknownCount))
        return false;
    // This snapshot holds conduction and bound terms without any source. HeatStep returns to it at
    // the start of each step, which keeps sources and time terms from piling up.
    lampProblem.matrix.SaveDiagonal();
    return true;
}

void THeatRun::AddDieSourceValues() {
    const int entries = (lamp.whole.NCells() + dice.whole.NCells()) * std::max(lamp.sectors, 1);
    // One extra value for the unused slot 0: with 2 sectors, 100 lamp cells and 10 dice cells
    // there are 220 entries and 221 zeros.
    const std::vector<double> zeros(Ix(entries) + 1, 0.0);
    for (int i = 1; i <= static_cast<int>(dies.size()); ++i) {
        const std::u16string name = DieColumnName(i);
        lamp.cellValues.Add(name, name, u"[W/mm^3]", name, zeros.data(), entries + 1);
    }
}

void THeatRun::SumDieSources() {
    TValue *sum = Column(lamp.cellValues, u"I");
    if (!sum)
        return;
    // Cleared first because AddScaledValue is called once per die to build up the sum; old
    // contents would otherwise be counted again on the next heat step.
    std::fill(sum->data.begin(), sum->data.end(), 0.0);
    for (int i = 1; i <= static_cast<int>(dies.size()); ++i)
        lamp.AddScaledValue(dies[Ix(i - 1)].lightPower, DieColumnName(i));
}

// Spreads the power of each die evenly over the cells of its block. The row constants are added
// to, not set, so HeatStep restores the diagonals before it calls this, while the two dice columns
// are cleared here and can be refilled at will.
void THeatRun::SetDiceHeatSources() {
    TValue *power = Column(dice.cellValues, u"Power");
    TValue *light = Column(dice.cellValues, u"LightPower");
    const int nDice = dice.whole.NCells();
    if (power)
        std::fill(power->data.begin(), power->data.end(), 0.0);
    if (light)
        std::fill(light->data.begin(), light->data.end(), 0.0);
    const int first = std::max(lamp.sectors, 1) * lamp.whole.NCells();
    for (const THeatDie &die : dies) {
        // The negated comparison also turns away a NaN area, which a plain test for area <= 0
        // would let through to the division.
        if (die.block < 1 || die.block > dice.NBlocks() || !(die.area > 0))
            continue;
        const double q = die.heatPower / die.area;
        for (int c = 1; c <= nDice; ++c) {
            const TCell &cell = dice.whole.CellAt(c);
            if (cell.block != die.block)
                continue;
            // Power density times cell area, with the factor 1000 that HeatStep also applies to
            // the volume source. A die of 2 W on 4 mm^2 has q = 0.5, so a cell of 0.1 mm^2 adds
            // 0.1 * 0.5 * 1000 = 50. The range test lets the columns below be filled even when no
            // matrix has been set up.
            if (first + c <= lampProblem.matrix.Count())
                lampProblem.matrix.RowOf(first + c).c += cell.area * q * 1000;
            if (Holds(power, c))
                power->data[Ix(c)] = q;
            if (Holds(light, c))
                light->data[Ix(c)] = die.lightPower / die.area;
        }
    }
}

// HeatStep does not call this, so refreshing the die temperatures after a step is left to the
// caller; HeatFirstStep does it itself.
void THeatRun::UpdateDiceTemperatures() {
    for (THeatDie &die : dies)
        die.temperature = dice.BlockTemperature(die.block);
}

void THeatRun::CopyTemperatureToDice() {
    TValue *from = Column(lamp.cellValues, u"T");
    TValue *to = Column(dice.cellValues, u"T");
    const int first = std::max(lamp.sectors, 1) * lamp.whole.NCells();
    const int nDice = dice.whole.NCells();
    if (!Holds(from, first + nDice) || !Holds(to, nDice))
        return;
    // Skips the lamp unknowns: with 200 of them, dice cell 3 takes entry 203.
    for (int i = 1; i <= nDice; ++i)
        to->data[Ix(i)] = from->data[Ix(first + i)];
}

// Works in three stages: node temperatures of the dice grid, then the area-weighted mean dice
// temperature for each edge and sector of the bound, then lamp node values interpolated from those
// means. HeatStep calls CopyTemperatureToDice first, since the dice T column is the source, and
// runs ReconstructFields before this so that the wall values are the last ones written to the
// nodes.
void THeatRun::UpdateHeterostructureWall() {
    TValue *diceT = Column(dice.cellValues, u"T");
    TValue *diceNodes = Column(dice.nodeValues, u"T");
    TValue *lampNodes = Column(lamp.nodeValues, u"T");
    const int sectors = std::max(lamp.sectors, 1);
    const int nNodes = lamp.whole.NNodes();
    if (!Holds(diceT, dice.whole.NCells()) || !Holds(diceNodes, dice.whole.NNodes()) ||
        !Holds(lampNodes, static_cast<long long>(sectors) * nNodes)) {
        Post("Warning: Value not found.");
        return;
    }
    if (diceProblem.nodeMatrix.Count() == dice.whole.NNodes())
        diceProblem.ComputeNodeTemperatures(dice, diceT->data.data(), diceNodes->data.data(), false, 1);
    if (heterostructure < 1 || heterostructure > lamp.bounds.Count())
        return;
    TBound &bound = lamp.bounds.At(heterostructure);
    TValue *wall = Column(bound.values, u"Tw");
    TValue *area = Column(bound.values, u"S");
    // A chain of N points has N - 1 edges, edge e running from chain[e] to chain[e + 1].
    const int edges = bound.N() - 1;
    if (edges < 1 || !Holds(wall, static_cast<long long>(sectors) * edges) ||
        !Holds(area, static_cast<long long>(sectors) * edges))
        return;
    std::fill(wall->data.begin(), wall->data.end(), 0.0);
    std::fill(area->data.begin(), area->data.end(), 0.0);
    for (const TDiceShare &share : shares) {
        if (share.ring < 1 || share.ring > edges || share.sector < 1 || share.sector > sectors ||
            share.cell < 1 || share.cell >= diceT->Count())
            continue;
        // Sectors follow one another in blocks of edges entries: ring 2 of sector 3 with 5 edges
        // goes to 2 + 2 * 5 = 12.
        const std::size_t at = Ix(share.ring + (share.sector - 1) * edges);
        wall->data[at] += diceT->data[Ix(share.cell)] * share.area;
        area->data[at] += share.area;
    }
    for (int k = 1; k <= sectors; ++k) {
        double *tw = wall->data.data() + Ix((k - 1) * edges);
        const double *s = area->data.data() + Ix((k - 1) * edges);
        for (int e = 1; e <= edges; ++e)
            if (s[e] >= 1e-10)
                tw[e] /= s[e];
        double *nodes = lampNodes->data.data() + Ix((k - 1) * nNodes);
        auto put = [&](int chainNode, double value) {
            const int node = bound.chain[Ix(chainNode)].id;
            if (node < 1 || node > nNodes)
                return;
            nodes[node] = value;
            const int link = lamp.whole.NodeAt(node).link;
            // A node can be linked to a second one, which gets the same value so that the pair
            // agrees; a link outside 1..nNodes is ignored.
            if (link >= 1 && link <= nNodes)
                nodes[link] = value;
        };
        // The two end nodes touch a single edge, so they take its mean unchanged.
        put(1, tw[1]);
        put(edges + 1, tw[edges]);
        for (int e = 2; e <= edges; ++e) {
            const TPoint &p0 = bound.chain[Ix(e - 1)];
            const TPoint &p1 = bound.chain[Ix(e)];
            const TPoint &p2 = bound.chain[Ix(e + 1)];
            const double l0 = std::hypot(p1.x - p0.x, p1.y - p0.y);
            const double l1 = std::hypot(p2.x - p1.x, p2.y - p1.y);
            // Linear interpolation between the midpoints of the two edges, so each edge is
            // weighted by the length of the other and the shorter, nearer one counts more. With l0
            // = 1 at 300 K and l1 = 3 at 340 K the node gets (3 * 300 + 1 * 340) / 4 = 310 K. Two
            // edges of zero length leave the node as it was.
            if (l0 + l1 > 0)
                put(e, (l1 * tw[e - 1] + l0 * tw[e]) / (l0 + l1));
        }
    }
}

// Derives everything that depends on the cell temperatures, so it has to follow each change of the
// lamp's T. Within a sector the node temperatures come first and the gradient after them.
void THeatRun::ReconstructFields() {
    TValue *t = Column(lamp.cellValues, u"T");
    TValue *nodes = Column(lamp.nodeValues, u"T");
    const int sectors = std::max(lamp.sectors, 1);
    if (t && Holds(nodes, static_cast<long long>(sectors) * lamp.whole.NNodes())) {
        for (int k = 1; k <= sectors; ++k) {
            lampProblem.ComputeNodeTemperatures(lamp, t->data.data(), nodes->data.data(), true, k);
            ComputeGradient(lamp, k);
        }
    }
    lamp.ComputeGradT();
    if (t)
        lampProblem.ComputeBoundFlows(lamp, t->data.data());
}

// A start frame opens the file with "w" and so replaces old contents; the dice part is always
// appended after the lamp part. With no file name nothing happens and framesWritten keeps its
// value.
void THeatRun::WriteFrames(const std::u16string &label, bool start) {
    if (unsteadyFile.empty())
        return;
    const std::u16string &text = WriteDiceReport();
    // Once a frame fails, the short circuit skips all later ones, so the file never continues past
    // a gap. A start frame sets this aside and begins anew.
    framesWritten = (framesWritten || start) &&
                    lamp.WriteResult(unsteadyFile, start ? "w" : "a", 0, 'A', label, u"Temperature", u"") &&
                    dice.WriteResult(unsteadyFile, "a", 0, 'P', label, u"Active Region", text);
}

// Each step starts from the diagonals saved by SetupHeat, adds sources and time terms, saves that
// state again, and then iterates: cross diffusion is computed from the latest solution and the
// system is solved anew. The result is returned but not stored in ledTemperature, which is the
// value handed back when a column is missing or the matrix does not fit.
double THeatRun::HeatStep(bool write, int innerIterations, double dt, double t, double tolerance) {
    stopped = false;
    if (lightHeat) {
        SumDieSources();
        lamp.cellValues.Scale(u"I", u"Power", 1);
    }
    TValue *temperature = Column(lamp.cellValues, u"T");
    TValue *buffer = Column(lamp.cellValues, u"bufer");
    TValue *nodeT = Column(lamp.nodeValues, u"T");
    TValue *kapa = Column(lamp.cellValues, u"kapa");
    TSparseMatrix &matrix = lampProblem.matrix;
    const int n = lampProblem.unknownCount;
    const int sectors = std::max(lamp.sectors, 1);
    if (!Holds(temperature, n) || !Holds(buffer, n) || !Holds(kapa, lamp.whole.NCells()) ||
        !Holds(nodeT, static_cast<long long>(sectors) * lamp.whole.NNodes()) || matrix.Count() != n) {
        Post("Warning: Value not found.");
        return ledTemperature;
    }

    lampProblem.LoadTemperature(lamp);
    lamp.CopyValue(u"T", u"T_old");
    // The start of an unsteady run (dt = -1) begins at ambient temperature everywhere, in place of
    // what was just loaded. The steady loop (dt = -11) falls outside this range and goes on from
    // the previous temperatures.
    if (dt > -10 && dt < 0)
        for (int u = 1; u <= n; ++u)
            matrix.RowOf(u).x = settings.ambientK;
    matrix.RestoreDiagonal();
    SetDiceHeatSources();
    TValue *power = Column(lamp.cellValues, u"Power");
    // The light heat is used only once the caller has declared the dice light valid; until then
    // the lamp cells get no volume source.
    if (lightHeat && diceLightValid && Holds(power, static_cast<long long>(sectors) * lamp.whole.NCells()))
        lampProblem.AddVolumeSource(lamp, power->data.data(), 1000);
    if (dt > 0)
        lampProblem.AddTransientTerms(lamp, dt);
    // Survives only if no solve takes place, since the first inner iteration replaces it.
    heatResidual = lampProblem.ResidualNorm(temperature->data.data());
    // Second snapshot, now with sources and time terms. Cross diffusion and Relax alter the
    // diagonals and constants in every inner iteration, and each iteration must begin from this
    // state.
    matrix.SaveDiagonalB();

    const double f = dt < -11 ? 1e-4 : 1e-7;
    lampProblem.relaxation = 0.99;
    for (int i = 1; i <= innerIterations; ++i) {
        if (stopComputations && *stopComputations) {
            // Leaves before StoreTemperature, so the lamp's T column still holds the temperatures
            // from before the step.
            stopped = true;
            return 0;
        }
        // The coupling stop is milder: it waits until three iterations are done, and the solution
        // reached is stored and returned as usual.
        if (stopCoupling && *stopCoupling && i > 3)
            break;
        matrix.RestoreDiagonalB();
        lampProblem.CopySolution(buffer->data.data());
        for (int k = 1; k <= sectors; ++k)
            lampProblem.ComputeNodeTemperatures(lamp, buffer->data.data(), nodeT->data.data(), true, k);
        // Cross diffusion needs node temperatures, which in turn come from the solution, so it
        // lags one iteration behind. This is why the linear system is solved repeatedly.
        lampProblem.AddCrossDiffusion(lamp.whole, kapa->data.data(), kapa->data.data(), nodeT->data.data());
        // Has to follow the cross terms, since it scales the final diagonal of this iteration.
        matrix.Relax(f, n);
        const double r = SolveBiCGStab(matrix, lampProblem.iterationLimit, lampProblem.iterationLimit,
                                       lampProblem.tolerance, lampProblem.relaxation, n, lampProblem.work);
        if (i == 1)
            heatResidual = r;
        if (procedure1)
            procedure1(i, r, tolerance);
        // A NaN residual fails both tests and would run the budget out.
        if ((i >= 3 && r < tolerance) || r < 1e-12 || !std::isfinite(r))
            break;
    }

    // The mean LED temperature and the derived fields are taken from the lamp grid, so the
    // solution must be stored there first. The mean is also read before AverageSectors runs.
    lampProblem.StoreTemperature(lamp);
    const double result = lamp.MeanLedTemperature();
    ReconstructFields();
    if (write) {
        char label[64];
        // The label gives the time at the end of the step: t = 2 and dt = 0.5 make "time=2.5".
        std::snprintf(label, sizeof label, "time=%1.6g", dt + t);
        CopyTemperatureToDice();
        UpdateHeterostructureWall();
        lamp.AverageSectors();
        WriteFrames(platform::Utf8ToUtf16(label), dt < 0);
    }
    return result;
}

// Nothing is solved here, and CopyTemperatureToDice is not called either, so both the lamp's T and
// the dice grid's T must already hold the loaded values.
double THeatRun::HeatFirstStep() {
    stopped = false;
    lamp.CopyValue(u"T", u"T_old");
    UpdateDiceTemperatures();
    ReconstructFields();
    UpdateHeterostructureWall();
    lamp.AverageSectors();
    ledTemperature = lamp.MeanLedTemperature();
    WriteFrames(u"time=0", true);
    return ledTemperature;
}

// Needs the dice Power column, which SetDiceHeatSources fills. W is added to rather than cleared,
// so power already on the bound is kept.
double THeatRun::AddDicePowerToBound() {
    if (heterostructure < 1 || heterostructure > lamp.bounds.Count())
        return 0;
    TValue *power = Column(dice.cellValues, u"Power");
    TBound &bound = lamp.bounds.At(heterostructure);
    TValue *w = Column(bound.values, u"W");
    const int edges = bound.N() - 1;
    if (!power || !w || edges < 1)
        return 0;
    double sum = 0;
    for (const TDiceShare &share : shares) {
        const int at = share.ring + edges * (share.sector - 1);
        if (share.cell < 1 || share.cell >= power->Count() || share.ring < 1 || share.ring > edges || at < 1 ||
            at >= w->Count())
            continue;
        const double p = share.area * power->data[Ix(share.cell)];
        // The bound gets a thousandth of the amount that goes into the returned sum: a share of
        // 0.2 on a cell with Power 0.5 adds 0.0001 to W and 0.1 to the sum.
        w->data[Ix(at)] += p * 0.001;
        sum += p;
    }
    return sum;
}

// Adds to the target column without clearing it, so a cell with several powered edges collects
// from all of them. If a needed column is missing or too short, nothing is changed.
void THeatRun::DistributeBoundPower(const std::u16string &name, bool perArea,
                                    const std::vector<bool> &carriesPower) {
    TValue *target = Column(lamp.cellValues, name);
    TValue *kapa = Column(lamp.cellValues, u"kapa");
    TValue *area = Column(lamp.cellValues, u"S");
    TValue *volume = Column(lamp.cellValues, u"Volume");
    const int nCells = lamp.whole.NCells();
    const int sectors = std::max(lamp.sectors, 1);
    const long long all = static_cast<long long>(sectors) * nCells;
    if (!Holds(target, all) || !Holds(kapa, nCells) || !Holds(area, nCells) || (!perArea && !Holds(volume, all)))
        return;
    // A cell outside the grid or without area counts as 0, so on a one-sided bound the whole power
    // goes to the first cell.
    auto share = [&](int c) { return c >= 1 && c <= nCells && area->data[Ix(c)] > 0 ? kapa->data[Ix(c)] / area->data[Ix(c)] : 0.0; };
    for (int j = 1; j <= lamp.bounds.Count(); ++j) {
        // The flags are indexed by bound number, so slot 0 is unused, and a bound past the end of
        // a non-empty vector does not take part.
        if (!carriesPower.empty() && (Ix(j) >= carriesPower.size() || !carriesPower[Ix(j)]))
            continue;
        TBound &bound = lamp.bounds.At(j);
        TValue *w = Column(bound.values, u"W");
        const int edges = bound.N() - 1;
        if (edges < 1 || !Holds(w, static_cast<long long>(sectors) * edges))
            continue;
        for (int k = 1; k <= sectors; ++k) {
            for (int e = 1; e <= edges; ++e) {
                const int c1 = bound.SideCell(1, e);
                const int c2 = bound.sides == 2 ? bound.SideCell(2, e) : 0;
                const double b = share(c1);
                const double u = share(c2);
                // The tiny addend prevents 0 / 0 when neither side conducts. Shares of 3 and 1
                // give the fractions 0.75 and 0.25.
                const double d = b + u + 1e-32;
                const double p = w->data[Ix(e + (k - 1) * edges)];
                double f1 = b / d, f2 = u / d;
                double div1 = 0, div2 = 0;
                if (perArea) {
                    const TPoint &pa = bound.chain[Ix(e)];
                    const TPoint &pb = bound.chain[Ix(e + 1)];
                    // Area swept by the edge around the axis, divided among the sectors: length *
                    // 2 * Pi * mean radius. An edge of length 2 at radius 1 with 4 sectors gives 2
                    // * Pi * 2 / 4 = Pi.
                    double face = std::hypot(pb.x - pa.x, pb.y - pa.y) * Pi * (pa.x + pb.x) / sectors;
                    // An edge lying on the axis sweeps no area; its fractions are zeroed so that
                    // the floor value cannot blow the result up.
                    if (face < 1e-16) {
                        face = 1e-16;
                        f1 = f2 = 0;
                    }
                    div1 = div2 = face;
                } else {
                    if (c1 >= 1 && c1 <= nCells)
                        div1 = volume->data[Ix(c1 + (k - 1) * nCells)];
                    if (c2 >= 1 && c2 <= nCells)
                        div2 = volume->data[Ix(c2 + (k - 1) * nCells)];
                }
                if (c1 >= 1 && c1 <= nCells && div1 > 0)
                    target->data[Ix(c1 + (k - 1) * nCells)] += f1 * p / div1;
                if (c2 >= 1 && c2 <= nCells && div2 > 0)
                    target->data[Ix(c2 + (k - 1) * nCells)] += f2 * p / div2;
            }
        }
    }
}

// Temperature columns are marked for run modes below 7 and light columns from 3 upwards, so modes
// 3 to 6 get both. Earlier marks are wiped first, so extra marks must be set after this call.
void THeatRun::MarkOutputValues() {
    dice.ClearOutputMarks();
    lamp.ClearOutputMarks();
    if (runMode < 7) {
        dice.cellValues.MarkForOutput(u"T", 1);
        dice.nodeValues.MarkForOutput(u"T", 1);
        dice.cellValues.MarkForOutput(u"Power", 1);
    }
    dice.cellValues.MarkForOutput(u"Radius", 1);
    dice.cellValues.MarkForOutput(u"LightPower", 1);
    if (runMode < 7) {
        lamp.cellValues.MarkForOutput(u"T", 1);
        lamp.nodeValues.MarkForOutput(u"T", 1);
        for (const char16_t *name : {u"kapa", u"dTdx", u"dTdy", u"gradT"})
            lamp.cellValues.MarkForOutput(name, 1);
    }
    if (runMode >= 3)
        for (const char16_t *name : {u"I", u"RefInd", u"AbsCf"})
            lamp.cellValues.MarkForOutput(name, 1);
}

// The dice power must reach the bound's W before it is distributed from there, and the Qsurf marks
// must follow MarkOutputValues, which would clear them.
double THeatRun::ApplySurfaceHeat(const std::vector<bool> &carriesPower) {
    const double total = AddDicePowerToBound();
    DistributeBoundPower(u"Qsurf1", false, carriesPower);
    DistributeBoundPower(u"Qsurf2", true, carriesPower);
    MarkOutputValues();
    lamp.cellValues.MarkForOutput(u"Qsurf1", 1);
    lamp.cellValues.MarkForOutput(u"Qsurf2", 1);
    return total;
}

// Rebuilds the text and both power totals from scratch. The returned reference is to the report
// member, so the next call overwrites what it refers to.
const std::u16string &THeatRun::WriteDiceReport() {
    report.clear();
    totalHeatPower = 0;
    totalLightPower = 0;
    auto line = [this](const std::u16string &text) { report += text + u"\n"; };
    auto number = [](double x) { return FormatCompactText(x, 6); };
    for (const THeatDie &die : dies) {
        totalHeatPower += die.heatPower;
        totalLightPower += die.lightPower;
        // A die whose block lies outside the dice grid is still listed, with an empty material
        // name.
        const std::u16string material =
            die.block >= 1 && die.block <= dice.NBlocks() ? dice.Block(die.block).material : std::u16string();
        line(u"{B+CN}{10}ID=" + platform::Utf8ToUtf16(std::to_string(die.id)) + u": " + material + u";{B-CB}");
        line(u"{9} Area=" + number(die.area) + u", [mm^2];");
        if (runMode < 7) {
            line(u"{9} Heat Power=" + number(die.heatPower) + u", [W];");
            line(u"{9} Current=" + number(die.current) + u", [mA];");
            line(u"{9} Temperature=" + number(die.temperature) + u", [K];");
        }
        line(u"{9} Light Power=" + number(die.lightPower) + u", [W];");
    }
    line(u"{B+CN}{10}Summary:{B-CB}");
    if (runMode < 7)
        line(u"{9} Heat Power=" + number(totalHeatPower) + u", [W];");
    line(u"{9} Light Power=" + number(totalLightPower) + u", [W];");
    return report;
}
