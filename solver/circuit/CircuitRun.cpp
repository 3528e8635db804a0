/*
 * Steps a circuit through time and turns the recorded currents into die waveforms, mean powers and
 * a result file. A run prepares or restores the circuit's state. Each time step then imposes the
 * source voltages, repeats a linearised nodal solve until the potentials settle, toggles the
 * switches due and records one column of history. The history is reused as a ring, so a periodic
 * run holds about one source period and compares its means from pass to pass. Afterwards the last
 * period's columns feed the dice, from which light, spectrum and report follow. Potentials,
 * currents and circuit time live in the circuit itself, so a later run can continue from them or
 * go back to the saved state.
 */
#include "solver/circuit/CircuitRun.h"

#include "circuit/CircuitSectionText.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "platform/Utf16.h"
#include "solver/model/DiceDrive.h"
#include "solver/model/LedTypes.h"
#include "solver/model/SolverChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Index conversion for the lists that count from 1. A negative index would wrap to a huge one, so
// callers must pass 0 or more.
std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// True for a diode chain whose first diode has a die. The order of the tests matters: diodes[1]
// exists only once NDiodes() is at least 1.
bool IsChain(const TCircuitElement &element) {
    return element.type == ElementDiodeChain && element.NDiodes() >= 1 && element.diodes[1].die;
}

// Trapezoidal mean of the series over columns first..last against the time
// series; the last value when the columns span no time.
double PeriodMean(const std::vector<double> &y, const std::vector<double> &time, int first, int last) {
    // Weighting by the step length matters because the last step of a run can be shorter. Times 0,
    // 1, 3 with values 2, 4, 4 give (3 + 8) / 3 = 3.67, where a plain average would give 3.33.
    double sum = 0, span = 0;
    for (int k = first; k < last; ++k) {
        const double h = time[Ix(k + 1)] - time[Ix(k)];
        sum += h * (y[Ix(k)] + y[Ix(k + 1)]) / 2;
        span += h;
    }
    return span > 0 ? sum / span : y[Ix(last)];
}

// Compares each series' new mean with the one kept in column 0, then stores the new mean there. It
// must therefore run once per period: a second call on the same columns would return 0. After
// AllocateHistory column 0 is 0, so the first call returns the size of the largest mean, not a
// change.
double PeriodChange(std::vector<std::vector<double>> &series, std::size_t from, const std::vector<double> &time,
                    int first, int last) {
    double largest = 0;
    for (std::size_t s = from; s < series.size(); ++s) {
        std::vector<double> &y = series[s];
        const double mean = PeriodMean(y, time, first, last);
        largest = std::max(largest, std::fabs(mean - y[0]));
        y[0] = mean;
    }
    return largest;
}

// Column 0 holds the means and is no sample, hence first >= 1. Series 0 of the nodes is the time
// axis, so a history without node series has no valid span.
bool ValidSpan(const TCircuitHistory &history, int first, int last) {
    return first >= 1 && first <= last && last <= history.columns && !history.nodeSeries.empty();
}

}  // namespace

// Stricter than comparing values: 0.0 and -0.0 differ, while a NaN equals its own copy. The test
// for empty lists keeps memcmp away from the null pointers that empty vectors may return.
bool SameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// ---- the history -------------------------------------------------------------------

double ElementPeriodChange(TCircuitHistory &history, int first, int last) {
    // A span outside the history reads as no change. Element series 0 is skipped below because
    // elements count from 1.
    if (!ValidSpan(history, first, last))
        return 0;
    return PeriodChange(history.elementSeries, 1, history.nodeSeries[0], first, last);
}

double NodePeriodChange(TCircuitHistory &history, int first, int last) {
    if (!ValidSpan(history, first, last))
        return 0;
    // Series 0 is the time itself, whose mean moves on by a period every period.
    return PeriodChange(history.nodeSeries, 1, history.nodeSeries[0], first, last);
}

// Seconds per period of the ideal sources with a sine or pulse waveform, or -1 without one. With
// several, the last in element order decides, and a frequency that is not positive and finite puts
// -1 back. 50 Hz gives 0.02 s.
double CircuitSourcePeriod(const TCircuit &circuit) {
    double period = -1;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementIdealSource || (element.waveform != 2 && element.waveform != 3))
            continue;
        const double frequency = TextToDouble(element.w);
        period = frequency > 0 && std::isfinite(frequency) ? 1 / frequency : -1;
    }
    return period;
}

// Resamples the parts onto one grid that covers all their ranges at the finest step among them,
// then adds them by weight. The sum is cleared first, so it must not be one of the parts. Parts
// with no intervals, a wrong value count or an empty range are skipped in both loops by the same
// test.
void SumSpectra(const std::vector<TWeightedSpectrum> &parts, Tarray_one &sum) {
    sum.Clear();
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, step = lo;
    for (const TWeightedSpectrum &part : parts) {
        const Tarray_one &s = *part.spectrum;
        if (s.N < 1 || static_cast<int>(s.values.size()) != s.N + 1 || !(s.max > s.min))
            continue;
        lo = std::min(lo, s.min);
        hi = std::max(hi, s.max);
        step = std::min(step, (s.max - s.min) / s.N);
    }
    // Without a usable part lo is still plus infinity and hi minus infinity, so the sum stays
    // cleared and IsOk is not set here.
    if (!(hi > lo))
        return;
    // Ranges 400..700 with 300 intervals and 380..780 with 200 give lo 380, hi 780, step 1 and n =
    // 400. Subtracting 1e-9 keeps a quotient such as 400.0000000001 from being rounded up to 401.
    const int n = static_cast<int>(std::clamp(std::ceil((hi - lo) / step - 1e-9), 1.0, 100000.0));
    sum.min = lo;
    sum.max = hi;
    if (!sum.SetSize(n))
        return;
    for (const TWeightedSpectrum &part : parts) {
        const Tarray_one &s = *part.spectrum;
        if (s.N < 1 || static_cast<int>(s.values.size()) != s.N + 1 || !(s.max > s.min))
            continue;
        const double sStep = (s.max - s.min) / s.N;
        // A grid point that rounding puts just past an end of the part still counts as that end;
        // the clamp below brings it back into range.
        const double edge = 1e-9 * sStep;
        for (int i = 0; i <= n; ++i) {
            const double x = sum.XAt(i);
            if (x < s.min - edge || x > s.max + edge)
                continue;
            const double u = std::clamp((x - s.min) / sStep, 0.0, static_cast<double>(s.N));
            // Keeps k + 1 inside the N + 1 values at the upper end. For N = 100 and u = 100, k
            // becomes 99 and w becomes 1, which picks values[100] exactly.
            const int k = std::min(static_cast<int>(u), s.N - 1);
            const double w = u - k;
            sum.values[Ix(i)] += part.weight * ((1 - w) * s.values[Ix(k)] + w * s.values[Ix(k + 1)]);
        }
    }
    sum.IsOk = true;
}

// ---- the run --------------------------------------------------------------------------

bool TCircuitRun::AllocateState() {
    // Prepares a fresh run at t = 0 with all potentials and currents zero. The vectors get one
    // entry more than the count because entry 0 is unused. On failure the circuit's own state has
    // not been touched yet.
    const int n = circuit.NNodes();
    const std::size_t nodes = Ix(n) + 1, elements = Ix(circuit.NElements()) + 1;
    if (!matrix.Resize(n, 0) || !work.Init(n)) {
        error = u"Error: Not enough memory for the circuit solver.";
        SendMessageText(error);
        return false;
    }
    circuit.V.assign(nodes, 0.0);
    circuit.dVdt.assign(nodes, 0.0);
    circuit.I.assign(elements, 0.0);
    circuit.previousI.assign(elements, 0.0);
    circuit.U.assign(elements, 0.0);
    circuit.t = 0;
    for (int i = 1; i <= n; ++i)
        circuit.Node(i).accepted = circuit.Node(i).saved = 0;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        element.sourceCurrent = 0;
        // A chain whose first solve swings back keeps this resistance: a fresh
        // run takes nothing from the last one.
        element.chainResistance = TCircuitElement().chainResistance;
        if (element.type == ElementSwitch)
            element.switchState = element.state;
    }
    // Must follow the loop above: which nodes share an equation depends on the switch states just
    // reset.
    circuit.NumberNodes();
    // The fresh state is what a later restore goes back to.
    AcceptStep();
    return true;
}

// Saves the present state as the one RestoreStep returns to. The time loop of Run does not call
// this, so a restore goes back to the start of the last run that was fresh or continued, not to
// the last time step.
void TCircuitRun::AcceptStep() {
    circuit.lastAccepted = circuit.t;
    for (int i = 1; i <= circuit.NNodes(); ++i)
        circuit.Node(i).saved = circuit.Node(i).accepted;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        element.savedCurrent = circuit.previousI[Ix(e)];
        element.savedSwitchState = element.switchState;
    }
}

// Counterpart of AcceptStep. V is set along with accepted so that the first solve starts from the
// saved potentials, and the rates of change start from zero.
void TCircuitRun::RestoreStep() {
    circuit.t = circuit.lastAccepted;
    for (int i = 1; i <= circuit.NNodes(); ++i) {
        TCircuitNode &node = circuit.Node(i);
        node.accepted = node.saved;
        circuit.V[Ix(i)] = node.saved;
        circuit.dVdt[Ix(i)] = 0;
    }
    bool renumber = false;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        // The current of the accepted step, so that the first column and the
        // inductors start from it.
        circuit.previousI[Ix(e)] = circuit.I[Ix(e)] = element.savedCurrent;
        // Only the sign of a switch state tells closed (below 0) from open, so a change of sign is
        // what alters the topology. The comparison has to come before the state is overwritten on
        // the next line.
        if ((element.switchState < 0) != (element.savedSwitchState < 0))
            renumber = true;
        element.switchState = element.savedSwitchState;
    }
    if (renumber)
        circuit.NumberNodes();
}

// Column 0 of each series is the slot for its mean, hence one entry more than the columns. Its
// starting 0 is what PeriodChange first compares with. When memory runs out the history is left
// empty rather than half built.
bool TCircuitRun::AllocateHistory(int columns) {
    TCircuitHistory &history = circuit.history;
    history.Clear();
    const std::size_t nodes = Ix(circuit.NNodes()) + 1, elements = Ix(circuit.NElements()) + 1;
    try {
        history.nodeSeries.assign(nodes, std::vector<double>(Ix(columns) + 1, 0.0));
        history.elementSeries.assign(elements, std::vector<double>(Ix(columns) + 1, 0.0));
    } catch (const std::bad_alloc &) {
        history.Clear();
        return false;
    }
    history.columns = columns;
    history.column = 0;
    return true;
}

// Stores the present solution as one column, the time in milliseconds: 0.02 s becomes 20. A column
// outside the history is ignored.
void TCircuitRun::RecordColumn(int column) {
    TCircuitHistory &history = circuit.history;
    if (column < 1 || column > history.columns)
        return;
    history.nodeSeries[0][Ix(column)] = circuit.t * 1000;
    for (int i = 1; i <= circuit.NNodes(); ++i)
        history.nodeSeries[Ix(i)][Ix(column)] = circuit.V[Ix(i)];
    for (int e = 1; e <= circuit.NElements(); ++e) {
        history.elementSeries[Ix(e)][Ix(column)] = circuit.I[Ix(e)];
        // The previous current moves on here, once per recorded column and not at each Newton
        // iteration. AcceptStep later saves it from here, so a step that is not recorded would
        // leave it behind.
        circuit.previousI[Ix(e)] = circuit.I[Ix(e)];
    }
}

// Gives each die of the chains its current over columns first..last. The diodes of a chain are in
// series and share the element's current; where neighbouring diodes use the same die, its table is
// set once. Diodes without a die are passed over, which is no failure.
bool TCircuitRun::FillDieCurrents(int first, int last) {
    const TCircuitHistory &history = circuit.history;
    if (!ValidSpan(history, first, last))
        return false;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementDiodeChain)
            continue;
        TDie *previous = nullptr;
        for (int d = 1; d <= element.NDiodes(); ++d) {
            TDie *die = element.Diode(d).die;
            if (!die || die == previous)
                continue;
            if (!die->waveform.SetTable(history.elementSeries[Ix(e)].data(), history.nodeSeries[0].data(), first,
                                        last))
                return false;
            previous = die;
        }
    }
    return true;
}

// The latest switch time strictly between the two times, or -1 when there is none. The stored
// values are milliseconds, so 5 becomes 0.005 s. Since -1 lies before any circuit time, a run
// without pending switches does not wait for one.
double TCircuitRun::LastSwitchTime(double from, double to) const {
    double latest = -1;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementSwitch)
            continue;
        const double time = TextToDouble(element.value) * 0.001;
        if (time > from && time < to)
            latest = std::max(latest, time);
    }
    return latest;
}

// Run calls this after the solve, so a switch takes effect from the following step.
void TCircuitRun::ToggleSwitches() {
    bool flipped = false;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementSwitch)
            continue;
        // A switch time on the step's end belongs to this step: with an open
        // interval a time that a step lands on exactly would never switch.
        const double time = TextToDouble(element.value) * 0.001;
        // With t = 0.010 and dt = 0.002 a time of 0.010 switches now, while 0.008 belonged to the
        // step before. The half-open interval keeps a time shared by two steps from toggling
        // twice.
        if (time > circuit.t - circuit.dt && time <= circuit.t) {
            element.switchState = element.switchState < 0 ? 1 : -1;
            flipped = true;
        }
    }
    if (flipped)
        circuit.NumberNodes();
}

// With a solution, moves V towards it; without one, only imposes the fixed potentials, which
// SolveTime uses to bring in the sources' new values before the first solve. Returns the largest
// undamped change, or without a solution the largest ground potential found.
double TCircuitRun::UpdatePotentials(bool withSolution, double *outputTolerance) {
    std::vector<double> &V = circuit.V;
    const int n = circuit.NNodes();
    auto equation = [this](int node) { return Ix(circuit.Node(node).equation); };
    double largest = 0;
    if (withSolution) {
        for (int i = 1; i <= n; ++i) {
            const double delta = matrix.Row(i).x - V[Ix(i)];
            largest = std::max(largest, std::fabs(delta));
            // With a damping of 0.99 a node at 1 V whose solution is 2 V moves to 1.99 V. The
            // remainder shrinks by the same factor at each further iteration.
            V[Ix(i)] += circuit.damping * delta;
        }
    }
    // Fixed potentials are written to the node that stands for the equation. Grounds come before
    // ideal sources, so where both share an equation the source's value stays.
    for (int g = 1; g <= circuit.NGrounds(); ++g) {
        const int node = circuit.Ground(g);
        if (!withSolution)
            largest = std::max(largest, std::fabs(V[Ix(node)]));
        V[equation(node)] = 0;
    }
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementIdealSource)
            continue;
        V[equation(element.node1)] = 0;
        V[equation(element.node2)] = element.SourceValue(circuit.t);
    }
    // Spreads each equation's potential to all nodes joined to it. This has to follow the fixed
    // potentials, or wired nodes would keep older values.
    for (int i = 1; i <= n; ++i)
        V[Ix(i)] = V[equation(i)];
    if (withSolution)
        for (int i = 1; i <= n; ++i)
            circuit.dVdt[Ix(i)] = (V[Ix(i)] - circuit.Node(i).accepted) / circuit.dt;
    if (!withSolution && outputTolerance)
        *outputTolerance = std::max(0.85 * largest, 1e-6);
    return largest;
}

// One Newton iteration: builds a linear system around the present V and leaves its solution in the
// rows' x, while V stays unchanged. A row means d * x + the sum of its entries times their x + c =
// 0. Returns the root mean square distance between V and x, 0 when there is nothing to solve, or
// NaN when the solution is not finite.
double TCircuitRun::SolveStep() {
    const int n = circuit.NNodes();
    if (n < 1 || matrix.Count() < n)
        return 0;
    const std::vector<double> &V = circuit.V;
    auto equation = [this](int node) { return circuit.Node(node).equation; };
    for (int i = 1; i <= n; ++i)
        matrix.Row(i).Clear();

    // Residual: the currents of the elements into their nodes.
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type < ElementResistor || element.type > ElementSource)
            continue;
        // This first sweep must be complete before the ideal sources are handled, because their
        // currents are read from the sums in c.
        const double current = element.Current(false, e, circuit);
        matrix.Row(equation(element.node1)).c += current;
        matrix.Row(equation(element.node2)).c -= current;
    }
    // An ideal source carries what the rest of its nodes do not.
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementIdealSource)
            continue;
        const double a = matrix.Row(equation(element.node1)).c;
        const double b = matrix.Row(equation(element.node2)).c;
        // The two ends should carry opposite currents of equal size. For 2 and -1.999 the
        // difference of 0.001 is within 0.1 % of 3.999, so the mean 1.9995 is taken. For 2 and -1
        // the larger end decides and gives 2.
        if (std::fabs(std::fabs(a) - std::fabs(b)) <= 0.001 * (std::fabs(a) + std::fabs(b)))
            element.sourceCurrent = (a - b) / 2;
        else
            element.sourceCurrent = std::fabs(a) > std::fabs(b) ? a : -b;
        // Called for its side effect: it stores the current just found as the element's current,
        // which RecordColumn later copies to the history.
        element.Current(false, e, circuit);
    }
    // Linearisation: the companion conductances.
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type < ElementResistor || element.type > ElementSource)
            continue;
        const double g = element.Current(true, e, circuit);
        const int a = equation(element.node1), b = equation(element.node2);
        // With both ends in one equation the terms would cancel. A conductance that is zero,
        // negative or not finite stays out of the matrix, while the element's current remains in
        // c.
        if (a == b || !(g > 0) || !std::isfinite(g))
            continue;
        const double u = V[Ix(b)] - V[Ix(a)];
        TSparseRow &rowA = matrix.Row(a);
        TSparseRow &rowB = matrix.Row(b);
        // Replaces the current by its tangent, current + g * (new u - u). With g = 0.5, u = 4 and
        // a current of 2, c receives 2 - 2 = 0, so a proportional element acts through its
        // conductance alone; what is left in c comes from offsets and curvature.
        rowA.d -= g;
        rowA.Add(g, b);
        rowA.c -= g * u;
        rowB.d -= g;
        rowB.Add(g, a);
        rowB.c += g * u;
    }
    // A node joined to another takes its potential.
    for (int i = 1; i <= n; ++i) {
        const int k = equation(i);
        if (k == i)
            continue;
        // Gives the equation -x(i) + x(k) = 0. The element currents were added to row k, so
        // nothing is lost by clearing this one.
        TSparseRow &row = matrix.Row(i);
        row.Clear();
        row.d = -1;
        row.Add(1, k);
    }
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementIdealSource)
            continue;
        // The source's two equations are replaced by fixed potentials, 0 V and its voltage. This
        // must come after the conductances, which would otherwise add to these rows.
        TSparseRow &first = matrix.Row(equation(element.node1));
        first.Clear();
        first.d = -1000;
        TSparseRow &second = matrix.Row(equation(element.node2));
        second.Clear();
        second.d = -1000;
        second.c = 1000 * element.SourceValue(circuit.t);
    }
    for (int g = 1; g <= circuit.NGrounds(); ++g) {
        const int node = circuit.Ground(g);
        TSparseRow &row = matrix.Row(equation(node));
        row.Clear();
        row.d = -1000;
        // Uses V rather than 0 because UpdatePotentials may have given this equation an ideal
        // source's value after grounding it; the row then repeats that value instead of
        // contradicting it.
        row.c = 1000 * V[Ix(node)];
    }
    // A node that nothing conducts to (only open switches) keeps its potential.
    for (int i = 1; i <= n; ++i) {
        TSparseRow &row = matrix.Row(i);
        if (row.d == 0 && row.Count() == 0) {
            // The equation -x + V = 0 returns the present potential. Without it the row would be
            // all zeros and the matrix singular.
            row.d = -1;
            row.c = V[Ix(i)];
        }
    }

    matrix.SaveDiagonal();
    double firstResidual = 0;
    // Each pass starts again from the saved diagonal, so the relaxation does not build up. The
    // passes end at a residual below 1e-9 or 100000 times smaller than the first one: from 0.01
    // that means below 1e-7.
    for (int pass = 1; pass <= 100; ++pass) {
        matrix.RestoreDiagonal();
        matrix.Relax(1e-6, n);
        const double r = SolveBiCGStab(matrix, 50, 50, 0.01, 500, n, work);
        if (!std::isfinite(r))
            break;
        if (pass == 1)
            firstResidual = r;
        if (r < 1e-9 || r < 1e-5 * firstResidual)
            break;
    }

    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = matrix.Row(i).x;
        // One bad value discards the whole solution. The NaN returned makes SolveTime stop before
        // V is touched.
        if (!std::isfinite(x)) {
            // The next solution starts from the present potentials again.
            for (int k = 1; k <= n; ++k)
                matrix.Row(k).x = V[Ix(k)];
            return std::numeric_limits<double>::quiet_NaN();
        }
        sum += (V[Ix(i)] - x) * (V[Ix(i)] - x);
    }
    return std::sqrt(sum / n);
}

// Lists the numbers one solve passes to the next in a fixed order, so two lists taken from the
// same circuit can be compared entry by entry. Switch states and rates of change are not in it;
// Run uses it only for circuits without capacitors, inductors and switches.
void TCircuitRun::SolveState(std::vector<double> &state) const {
    state.clear();
    state.insert(state.end(), circuit.V.begin(), circuit.V.end());
    state.insert(state.end(), circuit.I.begin(), circuit.I.end());
    state.insert(state.end(), circuit.U.begin(), circuit.U.end());
    for (int i = 1; i <= circuit.NNodes(); ++i) {
        state.push_back(circuit.Node(i).accepted);
        state.push_back(i <= matrix.Count() ? matrix.Row(i).x : 0.0);
    }
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        state.push_back(element.sourceCurrent);
        state.push_back(element.chainResistance);
        for (int d = 1; d <= element.NDiodes(); ++d) {
            state.push_back(element.diodes[Ix(d)].voltage);
            state.push_back(element.diodes[Ix(d)].conductance);
        }
    }
}

// Solves one time step at the present circuit time. At least 6 iterations are made, so a small
// first change does not end the loop early. With second at 0 or below the tolerance is ignored and
// only a change under 1e-12 ends it.
void TCircuitRun::SolveTime(double tolerance, double second, int &steps) {
    UpdatePotentials(false);
    // Stays at 1000 when the limit is reached or a solution is not finite. The potentials reached
    // by then are accepted in either case.
    steps = 1000;
    for (int k = 1; k <= 1000; ++k) {
        const double change = SolveStep();
        if (!std::isfinite(change))
            break;
        UpdatePotentials(true);
        if (k >= 6 && ((second > 0 && change < tolerance) || change < 1e-12)) {
            steps = k;
            break;
        }
    }
    for (int i = 1; i <= circuit.NNodes(); ++i)
        circuit.Node(i).accepted = circuit.V[Ix(i)];
}

bool TCircuitRun::Run(int mode, bool periodic, CircuitProgress progress, const std::u16string *file, double h,
                      double d) {
    // Clears the figures of an earlier run before anything can be refused. The two changes start
    // at 1, above the limits of the steady-state test, so they cannot pass before being measured.
    stop = false;
    stopped = false;
    supplyPowerW = 0;
    periods = 0;
    elementChange = nodeChange = 1;
    fewestNewtonSteps = mostNewtonSteps = 0;
    error.clear();
    auto refuse = [this](const std::u16string &text) {
        error = text;
        SendMessageText(text);
        return false;
    };
    // Written as !(d > 0) so that NaN is refused too. An infinite h passes here and fails at the
    // column limit below.
    if (!(d > 0) || !std::isfinite(d) || std::isnan(h))
        return refuse(u"Error: Invalid time step of the circuit.");
    // Periodic sources get at least 20 steps a period, the period a whole number of them.
    const double period = CircuitSourcePeriod(circuit);
    int f = 1;
    if (period > 0) {
        // A period of 0.02 s with d = 0.0003 s gives 66 steps of 0.000303 s. With d = 0.005 s only
        // 4 would fit, so 20 steps of 0.001 s are used. Without a period f stays 1 and d is kept.
        const double steps = std::trunc(period / d);
        f = steps < 20 ? 20 : static_cast<int>(std::min(steps, static_cast<double>(MaxColumns)));
        d = period / f;
    }
    stepsPerPeriod = f;

    // A matrix or work space of another size belongs to another circuit, so the state is built
    // afresh whatever mode was asked for.
    if (mode == Fresh || matrix.Count() != circuit.NNodes() || work.size != circuit.NNodes()) {
        if (!AllocateState())
            return false;
    } else if (mode == Restore) {
        RestoreStep();
    } else {
        AcceptStep();
    }

    // Full time up to h, or (with the flag, or an end before the start) until
    // the periodic steady state.
    const bool fullTime = h >= circuit.t && !periodic;
    periodic = !fullTime;
    // One column for the start and one for a remainder step. From 0 to 1 ms at 0.3 ms: 3 + 2 = 5
    // columns for 0, 0.3, 0.6, 0.9 and 1.0. When the span is a whole number of steps the last
    // column can stay unused.
    const double columns = fullTime ? std::trunc((h - circuit.t) / d) + 2 : f + 1.0;
    const double values = columns * static_cast<double>(circuit.NNodes() + circuit.NElements() + 1);
    // The negated comparisons also refuse infinite and NaN counts, before either is cast to int.
    // The 1 added to the values' count is the time series.
    if (!(columns <= static_cast<double>(MaxColumns)) || !(values <= static_cast<double>(MaxValues)))
        return refuse(FormatPattern(u"Error: Too many time steps for the circuit history (%ls); the limit is %i "
                                    u"steps and %i values.",
                                    {FormatCompactText(columns, 6), static_cast<int>(MaxColumns),
                                     static_cast<int>(MaxValues)}));
    if (!AllocateHistory(static_cast<int>(columns)))
        return refuse(u"Error: Not enough memory for the circuit history.");
    TCircuitHistory &history = circuit.history;
    // Column 1 is the start state, before any step, so f steps fill f + 1 columns.
    RecordColumn(1);
    history.column = 1;

    double dt = d;
    circuit.dt = dt;
    const double latestSwitch = LastSwitchTime(circuit.t, h);
    // The callback hears each new percent of the history's columns once.
    int shownPercent = 0;
    if (progress)
        progress(0);

    // Without capacitors, inductors or switches the circuit keeps nothing from
    // one step to the next but its last solution, which starts the next solve.
    // A solve that left that state bit for bit as it found it gives it again at
    // every following step with the same sources (a pulse's flat parts, a
    // steady supply): those steps take it as it is, with the figures of a
    // solve at each step.
    bool memoryless = true;
    for (int e = 1; e <= circuit.NElements(); ++e)
        if (const int type = circuit.Element(e).type;
            type == ElementCapacitor || type == ElementInductor || type == ElementSwitch)
            memoryless = false;
    std::vector<double> sources, solvedSources, before, after;
    bool settled = false;

    bool result = false;
    // A full time that is not after the start time ends after the first column.
    if (fullTime && !(h > circuit.t))
        stop = true;
    while (!stop) {
        // The last step ends on the full time; a remainder within rounding of a
        // whole step is that step.
        if (h > circuit.t && h - circuit.t <= dt * (1 + 1e-9)) {
            // A remainder of 0.0004 s with dt = 0.001 s makes a last step of 0.0004 s. The lower
            // bound keeps the division by dt in UpdatePotentials finite. Setting t to h itself
            // avoids the rounding of many additions. A periodic run that reaches h ends here as
            // well.
            dt = std::max(h - circuit.t, 1e-8);
            circuit.t = h;
            stop = true;
        } else {
            circuit.t += dt;
        }
        circuit.dt = dt;
        if (memoryless) {
            // The source voltages at the new time. Together with an unchanged state they decide
            // whether the solve can be skipped.
            sources.clear();
            for (int e = 1; e <= circuit.NElements(); ++e)
                if (circuit.Element(e).type >= ElementSource)
                    sources.push_back(circuit.Element(e).SourceValue(circuit.t));
        }
        if (!memoryless || !settled || !SameBits(sources, solvedSources)) {
            if (memoryless)
                SolveState(before);
            SolveTime(1e-9, 2.0, newtonSteps);
            fewestNewtonSteps = fewestNewtonSteps > 0 ? std::min(fewestNewtonSteps, newtonSteps) : newtonSteps;
            mostNewtonSteps = std::max(mostNewtonSteps, newtonSteps);
            if (memoryless) {
                SolveState(after);
                // Settled means that this solve gave back its own starting state. Skipped steps
                // leave newtonSteps and the state as they are, and any change of a source voltage
                // forces a solve again.
                settled = SameBits(before, after);
                solvedSources.swap(sources);
            }
        }
        ToggleSwitches();

        // The ring starts over at column 1 when full. With f = 20 the first pass takes 20 steps
        // after the start column and later passes take 21, yet the 21 columns still span 20 steps,
        // one period.
        if (++history.column > history.columns)
            history.column = 1;
        RecordColumn(history.column);
        if (history.column == history.columns) {
            ++periods;
            const int first = std::max(history.column - f, 1);
            if (periodic) {
                elementChange = ElementPeriodChange(history, first, history.column);
                nodeChange = NodePeriodChange(history, first, history.column);
            }
            result = FillDieCurrents(first, history.column);
        }
        // The first period's changes are measured against zero, so at least two periods are
        // needed. Waiting for the latest switch keeps the state before it from being taken as the
        // final one.
        if (periodic && periods > 1 && circuit.t > latestSwitch && elementChange < 1e-4 && nodeChange < 1e-3)
            stop = true;
        if (periodic && !stop && periods >= MaxPeriods && history.column == history.columns) {
            SendMessageText(FormatPattern(u"Warning: The circuit reached no periodic state in %i periods.",
                                          {MaxPeriods}));
            stop = true;
        }
        // 100 only at the last step: the history keeps room for a remainder step.
        const int percent =
            stop ? 100 : std::min(static_cast<int>(static_cast<long long>(history.column) * 100 / history.columns), 99);
        // In a periodic run the percentage falls back when the columns wrap, and a value of 0 is
        // then passed on as 1, which leaves 0 to mark the start.
        if (progress && percent != shownPercent) {
            shownPercent = percent;
            // A stop answered at the last step ends nothing: the run is whole.
            if (!progress(std::max(percent, 1))) {
                stopped = !stop;
                stop = true;
            }
        }
    }
    // Marks the end of the stepping; the results are computed and written after it. Refused runs
    // return before the opening 0 and send neither.
    if (progress)
        progress(-1);

    // The power taken by resistors, capacitors, chains and inductors together. Sources are left
    // out, as they deliver it.
    const std::vector<double> powers = MeanElementPowers(f);
    for (int e = 1; e <= circuit.NElements(); ++e)
        if (const int type = circuit.Element(e).type; type >= ElementResistor && type <= ElementInductor)
            supplyPowerW += powers[Ix(e)];
    // WriteResults sets the die currents itself. Without a file, a run that never filled its last
    // column still needs them, and then all recorded columns are used.
    if (file)
        result = WriteResults(*file, f);
    else if (!result)
        result = FillDieCurrents(1, history.column);
    // The circuit time becomes h even when the run ended before it, so a continued run counts on
    // from there.
    if (h > 0)
        circuit.t = h;
    return result;
}

// ---- the result sections -----------------------------------------------------------------

std::vector<double> TCircuitRun::MeanElementPowers(int f) const {
    // Averages voltage times current over the last f columns with equal weights, column 1
    // excepted. For f = 20 and index 21 these are columns 2 to 21, one period without counting its
    // first instant twice. Despite its name, energy ends up holding watts.
    const TCircuitHistory &history = circuit.history;
    const int index = history.column;
    const int m = circuit.NElements();
    std::vector<double> energy(Ix(m) + 1, 0.0);
    int samples = 0;
    for (int k = std::max(index - f + 1, 2); k <= index; ++k) {
        ++samples;
        for (int e = 1; e <= m; ++e) {
            const TCircuitElement &element = circuit.Element(e);
            // Node 2 minus node 1, the same direction in which the currents are counted, so a
            // resistor's power comes out positive.
            const double u = history.nodeSeries[Ix(element.node2)][Ix(k)] - history.nodeSeries[Ix(element.node1)][Ix(k)];
            // Signed: what a capacitor or an inductor takes it gives back.
            energy[Ix(e)] += u * history.elementSeries[Ix(e)][Ix(k)];
        }
    }
    for (double &e : energy)
        e /= std::max(samples, 1);
    return energy;
}

bool TCircuitRun::WriteResults(const std::u16string &file, int f) {
    TCircuitHistory &history = circuit.history;
    const int index = history.column;
    // The averages and spectra below work on the waveforms set here, so this comes first. All
    // figures are ready and checked before the file is opened, so a refused drive leaves an
    // existing file as it was.
    if (!FillDieCurrents(std::max(index - f, 1), index))
        return false;
    TDice &dice = circuit.dice;
    for (int i = 1; i <= dice.Count(); ++i) {
        TDie &die = dice.Die(i);
        TDie::AveragePowers(die.curve, die.meanCurrent, 0, 0, die.waveform, die.meanHeat, die.meanLight);
        double light = 0;
        if (die.led && TDie::BuildSpectrum(die.spectrum, die.waveform, *die.led, die.curve, light))
            die.UpdatePhotonEnergy();
    }
    // A report of more light than input would pass an impossible figure.
    if (const std::u16string refusal = ImpossibleDriveRefusal(dice); !refusal.empty()) {
        error = u"Error: " + refusal;
        SendMessageText(error);
        return false;
    }

    // Sectext's writer leaves the cause of a failed open, write or close in errno.
    errno = 0;
    // errno was cleared just before so that an older error is not reported as the cause.
    const int out = SectextOpen(file.c_str(), u"w");
    if (out < 1)
        return CannotWrite(file);
    // Single writes are not checked here; the checked close at the end decides whether the file is
    // complete.
    auto line = [out](const std::u16string &text) { SectextWriteLine(text.c_str(), out); };
    const int n = circuit.NNodes(), m = circuit.NElements();

    const std::vector<double> energy = MeanElementPowers(f);
    line(u"#TimeDependency");
    // The row count, then one row per column: time in ms, node potentials, element currents and
    // last the light of all chains at that instant.
    line(FormatPattern(u"%i", {index}));
    for (int k = 1; k <= index; ++k) {
        std::u16string row = FormatPattern(u"%12.6e ", {history.nodeSeries[0][Ix(k)]});
        for (int i = 1; i <= n; ++i)
            row += FormatPattern(u"%12.6e ", {history.nodeSeries[Ix(i)][Ix(k)]});
        for (int e = 1; e <= m; ++e)
            row += FormatPattern(u"%12.6e ", {history.elementSeries[Ix(e)][Ix(k)]});
        double light = 0;
        for (int e = 1; e <= m; ++e) {
            const TCircuitElement &element = circuit.Element(e);
            const double current = history.elementSeries[Ix(e)][Ix(k)];
            // Currents up to 0.1 mA count as dark. The die's curve is read in milliamperes, so
            // 0.35 A is looked up as 350.
            if (!IsChain(element) || std::fabs(current) <= 0.0001)
                continue;
            for (int d = 1; d <= element.NDiodes(); ++d) {
                const TDie *die = element.diodes[Ix(d)].die;
                double v = 0, wpe = 0, power = 0, slope = 0;
                if (die)
                    die->curve.AtCurrent(std::fabs(current) * 1000, v, wpe, power, slope);
                light += power;
            }
        }
        line(row + FormatPattern(u"%12.6e", {light}));
    }
    line(u"#End");

    line(u"#Report");
    if (stopped)
        line(circuit_text::StoppedRunLine);
    line(u"Integral Result of Last Period:");
    line(u" ");
    double fullPower = 0;
    for (int e = 1; e <= m; ++e) {
        const TCircuitElement &element = circuit.Element(e);
        static const char16_t *const kinds[] = {u"", u"(R=%ls)", u"(C=%ls)", u"(D=%ls)", u"(L=%ls)"};
        // Also keeps the type within the five entries of kinds, whose first is a placeholder for
        // wires.
        if (element.type < ElementResistor || element.type > ElementInductor)
            continue;
        line(FormatPattern(u"ID=%3.1i: ", {element.id}) +
             FormatPattern(u"Full Power =%8.8ls W   ", {FormatCompactText(energy[Ix(e)], 4)}) +
             FormatPattern(kinds[element.type], {element.value}));
        fullPower += energy[Ix(e)];
    }
    line(FormatPattern(u"Full Power: %ls W", {FormatCompactText(fullPower, 4)}));
    line(u" ");
    double lightPower = 0;
    std::vector<TWeightedSpectrum> spectra;
    for (int e = 1; e <= m; ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (!IsChain(element))
            continue;
        double chain = 0;
        for (int d = 1; d <= element.NDiodes(); ++d)
            if (const TDie *die = element.diodes[Ix(d)].die)
                chain += die->meanLight;
        // The first die stands for the whole chain in type name and spectrum, weighted by the
        // number of diodes, while the light above is summed over each diode's own die.
        const TDie &die = *element.diodes[1].die;
        line(FormatPattern(u"ID=%3.1i: ", {element.id}) +
             FormatPattern(u"Light Power=%8.8ls W   (", {FormatCompactText(chain, 4)}) + die.typeName +
             FormatPattern(u" x %i)", {element.NDiodes()}));
        lightPower += chain;
        spectra.push_back({&die.spectrum, static_cast<double>(element.NDiodes())});
    }
    line(FormatPattern(u"Light Power: %ls W", {FormatCompactText(lightPower, 4)}));
    // Dice the circuit leaves dark are said beside the figures, as the lamp run
    // says them; beamrun shows the report's warnings.
    std::vector<TDarkDie> dark;
    for (int e = 1; e <= m; ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (IsChain(element) && DieIsDark(*element.diodes[1].die))
            dark.push_back(DarkDie(*element.diodes[1].die, &element));
    }
    if (!dark.empty())
        line(DarkDiceLine(dark));
    // A circuit read without its supply ran on its own sources: said beside
    // the figures, as the lamp runs say it.
    if (const std::u16string warning = NoSupplyWarning(circuit, true); !warning.empty())
        line(warning);
    for (const std::u16string &warning : reportWarnings)
        line(u"Warning: " + warning);
    // Skips the ratio when the elements took no net power, which avoids a division by zero. 3 W of
    // light from 10 W gives 30 %.
    if (fullPower > 1e-16) {
        line(u" ");
        line(FormatPattern(u"Eficiency: %ls %%", {FormatCompactText(100 * lightPower / fullPower, 4)}));
    }
    // A die outside its I-V data makes the light power an extrapolation: said
    // beside it, as the lamp runs say it.
    for (int i = 1; i <= dice.Count(); ++i)
        if (const std::u16string warning = ExtrapolationLine(dice.Die(i)); !warning.empty()) {
            line(u" ");
            line(warning);
            SendMessageText(warning);
        }
    line(u"#End");

    // Copies of the dice spectra summed on one grid.
    Tarray_one sum;
    SumSpectra(spectra, sum);
    sum.Write(out, u"#Spectrum", u"#End");
    // CannotWrite returns false after recording the error, so the expression is true only when the
    // close succeeded.
    return SectextCloseChecked(out) || CannotWrite(file);
}

TDarkDie TCircuitRun::DarkDie(const TDie &die, const TCircuitElement *chain) const {
    const TCircuitHistory &history = circuit.history;
    // Once the history has been full, all its columns hold samples; before that only those up to
    // the present one do.
    const int recorded = periods > 0 ? history.columns : history.column;
    // The chain's forward voltage over the period: never above zero and
    // below it at some time is reverse (a supply turned round, on or off).
    double highest = -HUGE_VAL, lowest = HUGE_VAL;
    int count = 1;
    if (chain && chain->type == ElementDiodeChain) {
        const auto potential = [&](int node, int k) {
            return node >= 1 && node <= circuit.NNodes() && Ix(node) < history.nodeSeries.size()
                       ? history.nodeSeries[Ix(node)][Ix(k)]
                       : 0.0;
        };
        for (int k = 1; k <= recorded; ++k) {
            // A chain with state -1 points the other way: node 2 at 0 V and node 1 at 5 V give -1
            // * (0 - 5) = 5 V forward.
            const double forward = chain->state * (potential(chain->node2, k) - potential(chain->node1, k));
            highest = std::max(highest, forward);
            lowest = std::min(lowest, forward);
        }
        count = std::max(chain->count, 1);
    }
    // Without a chain or samples the extremes are still infinite. Setting them to 0 leads to the
    // cause NoCurrent and a voltage of 0.
    if (!(recorded > 0 && std::isfinite(highest) && std::isfinite(lowest)))
        highest = lowest = 0;
    // Within a microvolt of none: no voltage reaches the element.
    const DarkCause cause = highest >= 1e-6  ? DarkCause::TooLittle
                            : lowest < -1e-6 ? DarkCause::Reverse
                                             : DarkCause::NoCurrent;
    // The voltage is given per diode: 12 V at most across a chain of 5 is reported as 2.4 V.
    return {&die, cause, highest / count};
}

bool TCircuitRun::CannotWrite(const std::u16string &file) {
    // Taken before any text is built, since those calls may change errno. A cause of 0 means that
    // no system error was recorded. The error is only stored here, not posted to the host.
    const int cause = errno;
    error = u"Error: Can not write file " + file + u": " +
            platform::Utf8ToUtf16(cause != 0 ? std::strerror(cause) : "the file is incomplete") + u".";
    return false;
}
