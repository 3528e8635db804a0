// Field lines of the active vector pair: adaptive fourth-order Runge-Kutta
// steps from a trace probe's start point, forward and backward through the
// mesh of the frame in the layers, thinned to at most 2,000 points a direction.

#include "viewer/model/VvProbes.h"

#include "viewer/model/TrigUtils.h"

#include <algorithm>
#include <cmath>

namespace viewer {

// Moves (x, y) by one Runge-Kutta step of length h in time. The velocity is taken as linear over
// the triangle holding the start, and all four stages use that triangle even if they leave it.
// When the start is outside the mesh, found is false and the position, cell and speed stay
// untouched. The cell returned is the one where the step began, not where it ended.
void ViewProbes::TraceStep(int direction, int vxVariable, int vyVariable, double h, double &x,
                           double &y, bool &found, std::int32_t &cell, double &speed) {
    std::int32_t foundCell, corner[3];
    bool inside = false;
    FindValuesAt(0, 0, x, y, nullptr, foundCell, corner[0], corner[1], corner[2], inside);
    found = inside;
    if (!inside)
        return;
    const CellItemType &c = cells[std::size_t(foundCell - 1)];
    TTriangle fx, fy;
    for (int i = 0; i < 3; ++i) {
        // Corner number 0 stands for the cell's centre, which takes its position and values from
        // the cell instead of from a mesh point.
        const bool centre = corner[i] == 0;
        const double px = centre ? c.cx : points[std::size_t(corner[i] - 1)].x;
        const double py = centre ? c.cy : points[std::size_t(corner[i] - 1)].y;
        fx.x[i] = fy.x[i] = px;
        fx.y[i] = fy.y[i] = py;
        auto value = [&](int variable) {
            if (!centre)
                return GetValue(variable, corner[i], foundCell);
            return std::size_t(variable) < nCellValues ? CellValue(foundCell, variable) : 0.0;
        };
        fx.value[i] = value(vxVariable);
        fy.value[i] = value(vyVariable);
    }
    TrianglePlane(fx);
    TrianglePlane(fy);
    const double s = direction == 1 ? 1.0 : -1.0;
    // Model y is the physical y negated.
    auto field = [&](double qx, double qy, double &vx, double &vy) {
        // The stages are displacements, already multiplied by h and the direction sign. In a
        // uniform field of vx = vy = 2 with h = 0.1, a forward step raises x by 0.2 and lowers y
        // by 0.2.
        vx = s * h * TriangleInterpolate(fx, qx, qy);
        vy = -s * h * TriangleInterpolate(fy, qx, qy);
    };
    double k1x, k1y, k2x, k2y, k3x, k3y, k4x, k4y;
    field(x, y, k1x, k1y);
    field(x + k1x / 2, y + k1y / 2, k2x, k2y);
    field(x + k2x / 2, y + k2y / 2, k3x, k3y);
    field(x + k3x, y + k3y, k4x, k4y);
    x += (k1x + 2 * k2x + 2 * k3x + k4x) / 6;
    y += (k1y + 2 * k2y + 2 * k3y + k4y) / 6;
    // The speed is taken at the new position but from the old triangle, and without h or the sign.
    const double vx = TriangleInterpolate(fx, x, y), vy = TriangleInterpolate(fy, x, y);
    speed = std::sqrt(vx * vx + vy * vy);
    cell = foundCell;
}

namespace {

// The box must already hold a point; CountTrace sets it to the start point first.
void Widen(TraceValuesType &t, const TracePointType &p) {
    t.xmin = std::min(t.xmin, p.x);
    t.xmax = std::max(t.xmax, p.x);
    t.ymin = std::min(t.ymin, p.y);
    t.ymax = std::max(t.ymax, p.y);
}

}  // namespace

// Spreads the kept points evenly over the recorded ones by adding up a ratio and copying whenever
// the rounded sum changes. With 6,000 recorded and 2,000 kept, the second, fifth and eighth points
// go to slots 1, 2 and 3.
void ViewProbes::ThinTrace(const std::vector<TracePointType> &recorded,
                           const TracePointType &start, std::vector<TracePointType> &list) {
    const std::size_t count = std::min<std::size_t>(recorded.size(), MaxTracePoints);
    list.assign(count, TracePointType{});
    if (count == 0)
        return;
    list[0] = start;
    const double ratio = double(count) / double(recorded.size());
    double sum = 0;
    std::size_t last = 0;
    for (std::size_t k = 1; k <= recorded.size(); ++k) {
        sum += ratio;
        const std::size_t r = std::size_t(std::nearbyint(sum));
        if (r == last)
            continue;
        last = r;
        if (r < count)
            list[r] = recorded[k - 1];
    }
    // Slots that rounding did not reach are filled with the end point, and the last slot always
    // holds it, so the line keeps its full length.
    for (std::size_t k = last; k < count; ++k)
        list[k] = recorded.back();
    list[count - 1] = recorded.back();
}

// Rebuilds both directions of one probe's line. Without a complete vector pair it returns before
// needsRecount is cleared, so the recount stays due.
void ViewProbes::CountTrace(int n) {
    if (n < 1 || n > int(traceProbes.size()))
        return;
    int vxVariable, vyVariable;
    VectorPairIndices(activePair, vxVariable, vyVariable);
    if (vxVariable < 0 || vyVariable < 0)
        return;
    TraceProbeType &probe = traceProbes[std::size_t(n - 1)];
    probe.needsRecount = false;
    const double x0 = probe.x, y0 = probe.y;
    FoundValueType start[2];
    start[0].variable = vxVariable;
    start[1].variable = vyVariable;
    std::int32_t startCell, c1, c2, c3;
    bool found = false;
    FindValuesAt(0, 2, x0, y0, start, startCell, c1, c2, c3, found);
    // The magnitudes must be up to date before largestMagnitude is read, since the speed limits
    // below are fractions of it.
    if (vectorLengthsStale || magnitudes.size() != std::size_t(NCells()))
        ComputeLengths();
    const double vmax = largestMagnitude;
    const double s0 = std::hypot(start[0].value, start[1].value);
    // A field of zero (or not finite) speed gives no direction to follow.
    if (!found || !(s0 >= 1e-6 * vmax) || !(s0 > 0) || !std::isfinite(s0)) {
        if (int index = TraceValuesIndex(n); index > 0) {
            traceValues[std::size_t(index - 1)].forward.clear();
            traceValues[std::size_t(index - 1)].backward.clear();
        }
        return;
    }
    // Squared, because it is compared with a squared distance: a mean cell size of 2 allows an
    // error of 0.1, stored as 0.01.
    const double tg = 0.05 * meanCellSize * 0.05 * meanCellSize;
    std::vector<std::uint8_t> visits(std::size_t(NCells()) + 1);
    bool leftStart[2] = {false, false};
    bool boxSet = false;
    std::vector<TracePointType> recorded;
    recorded.reserve(1000);

    for (int direction = 1; direction <= 2; ++direction) {
        // The first step covers about half a cell: size 4 at speed 2 gives h = 1, a distance of 2.
        double h = 0.5 * CellSize(startCell) / s0;
        double stepsInCell = 0;
        int slowSteps = 0;
        double px = x0, py = y0;
        double speed = s0, previousSpeed = s0;
        std::int32_t cell = startCell, previousCell = 0;
        std::fill(visits.begin(), visits.end(), 0);
        recorded.clear();
        bool recordedLast = false;
        for (bool stop = false; !stop;) {
            const double p0x = px, p0y = py;
            const double cellSize = CellSize(cell);
            const double c2size = cellSize * cellSize, tc = 0.05 * 0.05 * c2size;
            bool stepFound = false;
            std::int32_t stepCell = cell;
            double stepSpeed = speed;
            // Step doubling; a run of halvings that never meets the tolerance
            // (a field that is not finite, say) ends the direction.
            int halvings = 0;
            bool accepted = false;
            while (!accepted) {
                // One full step and two half steps start from the same point, and the distance
                // between their ends estimates the error.
                double x1 = p0x, y1 = p0y, x2 = p0x, y2 = p0y;
                bool f;
                std::int32_t ignoredCell;
                double ignoredSpeed;
                TraceStep(direction, vxVariable, vyVariable, h, x1, y1, f, ignoredCell,
                          ignoredSpeed);
                TraceStep(direction, vxVariable, vyVariable, h / 2, x2, y2, f, ignoredCell,
                          ignoredSpeed);
                TraceStep(direction, vxVariable, vyVariable, h / 2, x2, y2, stepFound, stepCell,
                          stepSpeed);
                const double e = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
                const double m = (x2 - p0x) * (x2 - p0x) + (y2 - p0y) * (y2 - p0y);
                // Besides the error limits, a step may not be longer than the cell. The half-step
                // result is kept as the more accurate one, and the next try uses twice the h.
                if (e <= tg && e <= tc && m <= c2size) {
                    px = x2, py = y2;
                    h *= 2;
                    // The count is kept in units of the current h, so doubling h halves it and
                    // halving h doubles it.
                    stepsInCell = std::floor(stepsInCell / 2);
                    accepted = true;
                } else {
                    h /= 2;
                    stepsInCell *= 2;
                    if (++halvings > MaxStepHalvings ||
                        h * std::max(speed, s0) < MinStepFraction * cellSize)
                        break;
                }
            }
            // An accepted end point is not looked up until the next step starts from it. If it
            // turns out to be outside the mesh, that step finds nothing and the point is taken
            // back, so the line ends inside. Speed far below that at entry to the current cell
            // ends the line too.
            if (!accepted || !stepFound || stepSpeed < 1e-6 * previousSpeed) {
                if (recordedLast)
                    recorded.pop_back();
                break;
            }
            speed = stepSpeed;
            cell = stepCell;
            recordedLast = false;
            // A point is recorded only after moving more than a quarter cell in x or y, so tiny
            // steps do not fill the list.
            const double quarter = 0.25 * CellSize(cell);
            if (recorded.empty() || std::abs(px - recorded.back().x) > quarter ||
                std::abs(py - recorded.back().y) > quarter) {
                recorded.push_back({speed, float(px), float(py), cell});
                recordedLast = true;
            }
            stepsInCell += 1;
            // Very slow flow gets 500 steps in a cell. Otherwise the limit is a path of ten cell
            // sizes, but at least 100 steps: size 4, speed 2 and h = 0.01 allow 2,000.
            if (speed <= 1e-4 * vmax)
                stop = ++slowSteps > 500;
            else
                stop = stepsInCell > std::max(100.0, 10 * CellSize(cell) / (speed * h));
            if (cell != previousCell) {
                stepsInCell = 0;
                slowSteps = 0;
                std::uint8_t &visit = visits[std::size_t(cell)];
                // Coming back to a cell already visited ends the direction, so a closed field line
                // is not followed round and round.
                if (visit > 0)
                    stop = true;
                if (visit < 255)
                    ++visit;
                if (cell != startCell)
                    leftStart[direction - 1] = true;
                previousCell = cell;
                previousSpeed = speed;
            }
        }
        // A line that never left the start cell is not stored; the block after the loop empties
        // what an earlier count left there.
        if (!leftStart[direction - 1])
            continue;
        int index = TraceValuesIndex(n);
        if (index == 0) {
            traceValues.push_back({});
            traceValues.back().probeId = probe.id;
            index = int(traceValues.size());
        }
        // The reference is taken after push_back, which may move the entries.
        TraceValuesType &trace = traceValues[std::size_t(index - 1)];
        std::vector<TracePointType> &list = direction == 1 ? trace.forward : trace.backward;
        if (recorded.empty()) {
            list.clear();
            continue;
        }
        ThinTrace(recorded, {recorded.front().speed, float(x0), float(y0), startCell}, list);
        // The first direction stored restarts the box at the start point, dropping the old extent;
        // the second only widens it.
        if (!boxSet) {
            trace.xmin = trace.xmax = float(x0);
            trace.ymin = trace.ymax = float(y0);
            boxSet = true;
        }
        for (const TracePointType &p : list)
            Widen(trace, p);
    }
    if (int index = TraceValuesIndex(n); index > 0) {
        TraceValuesType &trace = traceValues[std::size_t(index - 1)];
        if (!leftStart[0])
            trace.forward.clear();
        if (!leftStart[1])
            trace.backward.clear();
    }
}

}  // namespace viewer
