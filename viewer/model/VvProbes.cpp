/*
 * Keeps the tables of point, frame, trace, line and diagram probes, and adds, finds, moves,
 * deletes, reads and writes their rows. Rows count from 1, and 0 stands for no row in the selected
 * indexes as well as in results. Adding or selecting a probe first clears the selection of all
 * tables, so at most one probe is selected at a time. Computed traces lie in a separate table and
 * are tied to their probes by id, so the link survives when rows move up after a deletion. The
 * view file holds the probes in its settings part and the traces in its frame part.
 */
#include "viewer/model/VvProbes.h"

#include "viewer/model/RWUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viewer {

namespace {

// Row n sits at position n - 1. Without the first test, 0 would pass the second and callers would
// index before the start of the table.
template <class T> bool InTable(const std::vector<T> &table, int n) {
    return n >= 1 && std::size_t(n) <= table.size();
}

// After row n of a table was deleted: an index on it becomes 0, one past it moves up.
void FollowDeletedRow(std::uint16_t &index, int n) {
    // With row 5 selected, deleting row 3 makes it 4, deleting row 5 makes it 0 and deleting row 7
    // leaves it at 5.
    if (index == n)
        index = 0;
    else if (index > n)
        --index;
}

// Deletes row n of a table, keeping the selected index on its row; false when n is no row.
template <class T> bool DeleteRow(std::vector<T> &table, int n, std::uint16_t &selected) {
    if (!InTable(table, n))
        return false;
    // Erasing keeps the order of the other rows, so one adjustment of the index is enough.
    table.erase(table.begin() + (n - 1));
    FollowDeletedRow(selected, n);
    return true;
}

// Appends a probe unless the table is full; its row number, or 0 when full.
template <class Probe> int AppendRow(std::vector<Probe> &table, Probe probe) {
    if (table.size() >= std::size_t(ViewProbes::MaxProbes))
        return 0;
    table.push_back(std::move(probe));
    return int(table.size());
}

// n when it is a row of the table, else 0 (no selection).
template <class T> std::uint16_t RowOrNone(const std::vector<T> &table, int n) {
    return std::uint16_t(InTable(table, n) ? n : 0);
}

// The point of row n of an (x, y) probe table; (0, 0) and false when n is no row.
template <class Probe>
bool GetRowXY(const std::vector<Probe> &table, int n, float &x, float &y) {
    // Zeroed before the test, so a caller that ignores the result still gets defined values.
    x = y = 0;
    if (!InTable(table, n))
        return false;
    x = table[std::size_t(n - 1)].x;
    y = table[std::size_t(n - 1)].y;
    return true;
}

// Coordinates are stored as floats. Marking the view as modified is left to the caller, which
// learns from the result whether anything was written.
template <class Probe> bool SetRowXY(std::vector<Probe> &table, int n, double x, double y) {
    if (!InTable(table, n))
        return false;
    table[std::size_t(n - 1)].x = float(x);
    table[std::size_t(n - 1)].y = float(y);
    return true;
}

// The ends of row n of a segment probe table; zeros and false when n is no row.
template <class Probe>
bool GetRowEnds(const std::vector<Probe> &table, int n, float &x1, float &y1, float &x2,
                float &y2) {
    x1 = y1 = x2 = y2 = 0;
    if (!InTable(table, n))
        return false;
    const Probe &p = table[std::size_t(n - 1)];
    x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
    return true;
}

// Distances stay squared to save the root, so limits are squared as well: a tolerance of 3 is
// compared as 9.
double DistanceSqr(double x1, double y1, double x2, double y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

// The probe of a side-keeping table nearest to (x, y) on the given side,
// below the squared tolerance; 0 when none.
template <class Probe>
int NearestOnSide(const std::vector<Probe> &table, std::uint8_t side, double x, double y,
                  double tolerance) {
    int found = 0;
    // The limit shrinks with each hit. The comparison below is strict, so of two equally near
    // probes the lower row wins, and a tolerance of 0 finds nothing.
    double best = tolerance * tolerance;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].side != side)
            continue;
        const double d = DistanceSqr(table[i].x, table[i].y, x, y);
        if (d < best) {
            best = d;
            found = int(i + 1);
        }
    }
    return found;
}

// The segment's box widened by margin strictly holds the point.
bool InWidenedBox(float x1, float y1, float x2, float y2, double margin, double x, double y) {
    // The margin matters for level and upright segments, whose own box has no thickness. A segment
    // at y = 2 with margin 0.5 accepts points with y between 1.5 and 2.5, both excluded.
    return x > std::min(x1, x2) - margin && x < std::max(x1, x2) + margin &&
           y > std::min(y1, y2) - margin && y < std::max(y1, y2) + margin;
}

float SegmentDistanceSqr(float x1, float y1, float x2, float y2, double x, double y) {
    return PointSegDistSqr({x1, y1}, {x2, y2}, {float(x), float(y)});
}

// The segment probe nearest to (x, y) below the squared tolerance among those
// keep accepts, looking only inside each segment's box widened by margin; 0 when none.
template <class Probe, class Keep>
int NearestSegment(const std::vector<Probe> &table, double x, double y, double tolerance,
                   double margin, Keep keep) {
    int found = 0;
    double best = tolerance * tolerance;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Probe &p = table[i];
        // The cheap tests come first; the distance is computed just for segments whose widened box
        // holds the point.
        if (!keep(p) || !InWidenedBox(p.x1, p.y1, p.x2, p.y2, margin, x, y))
            continue;
        const double d = SegmentDistanceSqr(p.x1, p.y1, p.x2, p.y2, x, y);
        if (d < best) {
            best = d;
            found = int(i + 1);
        }
    }
    return found;
}

}  // namespace

// The base is created first. With the counter at 0, the first trace probe gets id 1.
void ViewProbes::Create(bool modelOnly, platform::IniFile *settings) {
    ViewTexts::Create(modelOnly, settings);
    ClearProbeSelection();
    ActiveProbeKind = ProbeNone;
    TraceIdCounter = 0;
}

void ViewProbes::Destroy() {
    ClearProbeTables();
    ViewTexts::Destroy();
}

// Levels other than the two named leave the probes alone. After ClearData the id counter runs on,
// so new trace probes don't repeat earlier ids; ClearAll starts it over.
void ViewProbes::Clear(int level) {
    ViewTexts::Clear(level);
    if (level != ClearAll && level != ClearData)
        return;
    ClearProbeTables();
    ClearProbeSelection();
    ActiveProbeKind = ProbeNone;
    LinePlacing = 0;
    if (level == ClearAll)
        TraceIdCounter = 0;
}

// Leaves the selected indexes as they are, so Clear resets them right after; otherwise they would
// point into empty tables.
void ViewProbes::ClearProbeTables() {
    pointProbes.clear();
    traceProbes.clear();
    traceValues.clear();
    frameProbes.clear();
    lineProbes.clear();
    diagramProbes.clear();
}

// Also puts the trace half back to the right, so code that wants another half must set it after
// this call.
void ViewProbes::ClearProbeSelection() {
    selectedPointProbe = selectedTraceProbe = pointedTraceProbe = newTraceProbe = 0;
    selectedFrameProbe = selectedLineProbe = selectedDiagramProbe = 0;
    selectedTraceHalf = SideRight;
}

// Values lie frame by frame, variables counted from 1 within each: with 10 variables, variable 2
// of frame 3 is at 2 * 10 + 2 = 22.
int ViewProbes::FrameValueIndex(int frame, int variable) const {
    return (frame - 1) * VariableCount() + variable;
}

// Pairs and trace probes refer to variables by name, so both must change together or the probes
// would no longer match their pair.
void ViewProbes::RenameVariable(const std::string &oldName, const std::string &newName) {
    for (auto &[first, second] : vectorPairs) {
        if (first == oldName)
            first = newName;
        // Tested separately from the first name, because a pair may name the same variable twice.
        if (second == oldName)
            second = newName;
    }
    for (TraceProbeType &p : traceProbes) {
        bool changed = false;
        if (p.vx == oldName) {
            p.vx = newName;
            changed = true;
        }
        if (p.vy == oldName) {
            p.vy = newName;
            changed = true;
        }
        // The flag is only raised here; a recount that was already due stays due.
        p.needsRecount = p.needsRecount || changed;
    }
}

// Drops vector pairs and trace probes whose variables are gone. In a pair a null name is accepted
// as a component left out.
void ViewProbes::PurgeMissingVariables() {
    auto known = [&](const std::string &name) { return IsNullName(name) || VariableExists(name); };
    // Runs from the end, so an erase moves only pairs already looked at.
    for (std::size_t i = vectorPairs.size(); i-- > 0;) {
        if (known(vectorPairs[i].first) && known(vectorPairs[i].second))
            continue;
        vectorPairs.erase(vectorPairs.begin() + std::ptrdiff_t(i));
        // Parameters go with their pair to keep both tables in step; the table of parameters may
        // be the shorter one.
        if (i < vectorParams.size())
            vectorParams.erase(vectorParams.begin() + std::ptrdiff_t(i));
        // activePair counts from 1 and i from 0. Removing i = 1 turns active pair 2 into 0 and
        // active pair 3 into 2.
        if (activePair == i + 1)
            activePair = 0;
        else if (activePair > i + 1)
            --activePair;
    }
    // Downwards, because DeleteTraceProbe moves the later rows up. The reference p must not be
    // used after that call.
    for (int n = int(traceProbes.size()); n >= 1; --n) {
        const TraceProbeType &p = traceProbes[std::size_t(n - 1)];
        if (FindVariable(p.vx) < 0 || FindVariable(p.vy) < 0)
            DeleteTraceProbe(n);
    }
}

// The row is appended before the selection is touched, so a full table returns 0 and leaves the
// old selection standing. The new index is set last because selected is one of the members that
// ClearProbeSelection zeroes.
template <class Probe>
int ViewProbes::AddProbeRow(std::vector<Probe> &table, Probe probe, std::uint16_t &selected) {
    const int n = AppendRow(table, std::move(probe));
    if (n == 0)
        return 0;
    ClearProbeSelection();
    selected = std::uint16_t(n);
    SetModified();
    return n;
}

// Marks the view as modified only when a row was really removed, and passes that on so callers can
// update their own state.
template <class Probe>
bool ViewProbes::DeleteProbeRow(std::vector<Probe> &table, int n, std::uint16_t &selected) {
    if (!DeleteRow(table, n, selected))
        return false;
    SetModified();
    return true;
}

template <class Probe>
void ViewProbes::ClearProbeRows(std::vector<Probe> &table, std::uint16_t &selected) {
    table.clear();
    selected = 0;
    SetModified();
}

// A number that is no row clears the selection of all tables, which makes 0 the way to deselect.
template <class Probe>
void ViewProbes::SelectProbeRow(const std::vector<Probe> &table, int n, std::uint16_t &selected) {
    ClearProbeSelection();
    selected = RowOrNone(table, n);
}

// Moves a probe by pixels, using the side stored in its row.
template <class Probe>
bool ViewProbes::ShiftProbeRow(std::vector<Probe> &table, int n, int dx, int dy) {
    if (!InTable(table, n))
        return false;
    Probe &p = table[std::size_t(n - 1)];
    ShiftXY(p.side, dx, dy, p.x, p.y);
    SetModified();
    return true;
}

// Turns a shift in pixels into model units. The left half shows the model mirrored, so moving
// right there lowers x: with scale 50 and dx = 10 the step is 0.2, taking x = 1 to 1.2 on the
// right and to 0.8 on the left.
void ViewProbes::ShiftXY(std::uint8_t side, int dx, int dy, float &x, float &y) const {
    // Without a positive scale the division below has no meaning, so the point stays where it is.
    if (scale <= 0)
        return;
    const double step = dx / double(scale);
    x = float(side == SideRight ? x + step : x - step);
    y = float(y + dy / double(scale));
    // In a symmetric model a shift stops at the axis instead of crossing into negative x.
    if (symmetric && x < 0)
        x = 0;
}

// Point probes ---------------------------------------------------------------

int ViewProbes::AddPointProbe(std::uint8_t side, double x, double y) {
    return AddProbeRow(pointProbes, PointProbeType{side, float(x), float(y)}, selectedPointProbe);
}

void ViewProbes::DeletePointProbe(int n) {
    DeleteProbeRow(pointProbes, n, selectedPointProbe);
}

void ViewProbes::DeleteAllPointProbes() {
    ClearProbeRows(pointProbes, selectedPointProbe);
}

bool ViewProbes::GetPointProbeXY(int n, float &x, float &y) const {
    return GetRowXY(pointProbes, n, x, y);
}

void ViewProbes::SetPointProbeXY(int n, double x, double y) {
    if (SetRowXY(pointProbes, n, x, y))
        SetModified();
}

void ViewProbes::MoveSelectedPointProbe(std::uint8_t side, double x, double y) {
    // Also catches a selection of 0, for which the index below would wrap round to a huge number.
    if (!InTable(pointProbes, selectedPointProbe))
        return;
    // The side is replaced along with the place, so a probe dragged across the axis changes
    // halves.
    pointProbes[selectedPointProbe - 1u] = {side, float(x), float(y)};
    SetModified();
}

void ViewProbes::ShiftPointProbe(int n, int dx, int dy) {
    ShiftProbeRow(pointProbes, n, dx, dy);
}

void ViewProbes::SelectPointProbe(int n) {
    SelectProbeRow(pointProbes, n, selectedPointProbe);
}

int ViewProbes::FindPointProbeAt(double x, double y) const {
    // Probes stored for the other half are ignored even if their coordinates match.
    return NearestOnSide(pointProbes, CurrentSide(), x, y, Tolerance());
}

// Frame probes ---------------------------------------------------------------

int ViewProbes::AddFrameProbe(std::uint8_t side, double x, double y) {
    FrameProbeType p;
    p.side = side;
    p.x = float(x);
    p.y = float(y);
    const int n = AddProbeRow(frameProbes, std::move(p), selectedFrameProbe);
    // Raised with each change to the number or place of frame probes in this section; when the
    // table was full nothing changed and the flag is left alone.
    if (n != 0)
        FrameValuesDirty = true;
    return n;
}

void ViewProbes::DeleteFrameProbe(int n) {
    if (DeleteProbeRow(frameProbes, n, selectedFrameProbe))
        FrameValuesDirty = true;
}

void ViewProbes::DeleteAllFrameProbes() {
    ClearProbeRows(frameProbes, selectedFrameProbe);
    FrameValuesDirty = true;
}

bool ViewProbes::GetFrameProbeXY(int n, float &x, float &y) const {
    return GetRowXY(frameProbes, n, x, y);
}

void ViewProbes::SetFrameProbeXY(int n, double x, double y) {
    // For a number that is no row, neither the dirty flag nor the modified mark is set.
    if (!SetRowXY(frameProbes, n, x, y))
        return;
    FrameValuesDirty = true;
    SetModified();
}

void ViewProbes::MoveSelectedFrameProbe(std::uint8_t side, double x, double y) {
    if (!InTable(frameProbes, selectedFrameProbe))
        return;
    FrameProbeType &p = frameProbes[selectedFrameProbe - 1u];
    p.side = side;
    p.x = float(x);
    p.y = float(y);
    FrameValuesDirty = true;
    SetModified();
}

void ViewProbes::ShiftFrameProbe(int n, int dx, int dy) {
    if (ShiftProbeRow(frameProbes, n, dx, dy))
        FrameValuesDirty = true;
}

void ViewProbes::SelectFrameProbe(int n) {
    SelectProbeRow(frameProbes, n, selectedFrameProbe);
}

int ViewProbes::FindFrameProbeAt(double x, double y) const {
    return NearestOnSide(frameProbes, CurrentSide(), x, y, Tolerance());
}

// Trace probes ---------------------------------------------------------------

bool ViewProbes::ActivePairNames(std::string &vx, std::string &vy) const {
    // Pair numbers count from 1 and 0 means none. On false both names are left as the caller had
    // them.
    if (activePair < 1 || activePair > vectorPairs.size())
        return false;
    vx = vectorPairs[activePair - 1u].first;
    vy = vectorPairs[activePair - 1u].second;
    return true;
}

// Returns 1 when no vector pair is active, 2 when one of its components is a null name, and 0 when
// traces can be made from it.
int ViewProbes::CheckTraceVectors() const {
    std::string vx, vy;
    if (!ActivePairNames(vx, vy))
        return 1;
    return IsNullName(vx) || IsNullName(vy) ? 2 : 0;
}

// Compares names rather than a pair number, so a probe keeps matching when its pair moves to
// another place in the table.
bool ViewProbes::TraceProbeMatchesVectors(int n) const {
    std::string vx, vy;
    if (!InTable(traceProbes, n) || !ActivePairNames(vx, vy))
        return false;
    const TraceProbeType &p = traceProbes[std::size_t(n - 1)];
    return p.vx == vx && p.vy == vy;
}

// Visible means that the probe belongs to the active pair and to the current frame; frame 0 marks
// a probe for all frames.
bool ViewProbes::IsTraceProbeVisible(int n) const {
    if (!TraceProbeMatchesVectors(n))
        return false;
    const std::uint16_t frame = traceProbes[std::size_t(n - 1)].frame;
    return frame == 0 || frame == currentFrame;
}

int ViewProbes::GetVisibleTraceProbesCount() const {
    int count = 0;
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        count += IsTraceProbeVisible(n) ? 1 : 0;
    return count;
}

// Looks for probes of the active pair that are tied to a frame other than the current one.
bool ViewProbes::HasTraceProbesOnOtherFrames() const {
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        if (TraceProbeMatchesVectors(n) && !IsTraceProbeVisible(n))
            return true;
    return false;
}

// Lists table rows, not visible numbers: with rows 1, 3 and 4 visible the result is "1,3,4".
std::string ViewProbes::GetVisibleTraceProbesList() const {
    std::string list;
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        if (IsTraceProbeVisible(n))
            list += (list.empty() ? "" : ",") + std::to_string(n);
    return list;
}

// Counts visible probes only: with rows 1, 3 and 4 visible, k = 2 gives row 3. A k below 1 or
// above their count gives 0.
int ViewProbes::TraceProbeByVisibleNumber(int k) const {
    int seen = 0;
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        if (IsTraceProbeVisible(n) && ++seen == k)
            return n;
    return 0;
}

// The reverse of TraceProbeByVisibleNumber: with rows 1, 3 and 4 visible, row 3 gives 2. For a
// hidden row the result is the number of visible ones before it, so row 2 gives 1.
int ViewProbes::TraceProbeVisibleNumber(int n) const {
    int seen = 0;
    for (int i = 1; i <= std::min(n, int(traceProbes.size())); ++i)
        seen += IsTraceProbeVisible(i) ? 1 : 0;
    return seen;
}

int ViewProbes::AddTraceProbe(double x, double y) {
    std::string vx, vy;
    // Checked before the counter moves, so a refused probe uses up no id.
    if (traceProbes.size() >= std::size_t(MaxProbes) || !ActivePairNames(vx, vy))
        return 0;
    TraceProbeType p;
    // The id ties the probe to its entry in traceValues and stays the same when its row number
    // changes.
    p.id = ++TraceIdCounter;
    p.frame = TraceAllFrames ? 0 : currentFrame;
    p.x = float(x);
    p.y = float(y);
    p.vx = vx;
    p.vy = vy;
    traceProbes.push_back(std::move(p));
    const int n = int(traceProbes.size());
    // Has to come before the next two assignments, since it zeroes both indexes and resets the
    // half.
    ClearProbeSelection();
    selectedTraceProbe = newTraceProbe = std::uint16_t(n);
    selectedTraceHalf = CurrentSide();
    SetModified();
    return n;
}

// The selected and the new probe follow their rows, while the pointed one is simply dropped. Trace
// values of the deleted probe stay in their table until ReadWriteTraceValues removes them before
// writing.
void ViewProbes::DeleteTraceProbe(int n) {
    if (!DeleteProbeRow(traceProbes, n, selectedTraceProbe))
        return;
    FollowDeletedRow(newTraceProbe, n);
    pointedTraceProbe = 0;
}

// Probes of other vector pairs are kept in both cases; allFrames only adds those of the active
// pair that belong to other frames. The loop runs downwards because each deletion renumbers the
// rows after it.
void ViewProbes::DeleteTraceProbes(bool allFrames) {
    for (int n = int(traceProbes.size()); n >= 1; --n)
        if (allFrames ? TraceProbeMatchesVectors(n) : IsTraceProbeVisible(n))
            DeleteTraceProbe(n);
}

bool ViewProbes::GetTraceProbeXY(int n, float &x, float &y) const {
    return GetRowXY(traceProbes, n, x, y);
}

void ViewProbes::SetTraceProbeXY(int n, double x, double y) {
    if (SetRowXY(traceProbes, n, x, y))
        SetModified();
}

void ViewProbes::ShiftTraceProbe(int n, int dx, int dy) {
    if (!InTable(traceProbes, n))
        return;
    TraceProbeType &p = traceProbes[std::size_t(n - 1)];
    // A selected probe moves according to the half it was picked in, because its trace can be
    // shown on both; any other uses the current side.
    const std::uint8_t side = selectedTraceProbe == n ? selectedTraceHalf : CurrentSide();
    ShiftXY(side, dx, dy, p.x, p.y);
    SetModified();
}

// Asks for a new computation of the trace without marking the view as modified.
void ViewProbes::MarkTraceProbeChanged(int n) {
    if (InTable(traceProbes, n))
        traceProbes[std::size_t(n - 1)].needsRecount = true;
}

void ViewProbes::SelectTraceProbe(int n) {
    SelectProbeRow(traceProbes, n, selectedTraceProbe);
    // Set after SelectProbeRow, which resets the half to the right.
    selectedTraceHalf = CurrentSide();
}

// Independent of the selection, which stays as it is.
void ViewProbes::SetPointedTraceProbe(int n) {
    pointedTraceProbe = RowOrNone(traceProbes, n);
}

// The pointer leads into the traceValues vector, so it must not be kept across a change to that
// table. It is null for a probe without computed values.
const TraceValuesType *ViewProbes::TraceValuesOf(int n) const {
    const int index = TraceValuesIndex(n);
    return index > 0 ? &traceValues[std::size_t(index - 1)] : nullptr;
}

// Searches in two steps, first the probes' own points, then the lines of their traces. It is not
// const because a hit records the half in which it was made.
int ViewProbes::FindTraceProbeAt(double x, double y) {
    const double tolerance = Tolerance();
    int found = 0;
    double best = tolerance * tolerance;
    for (int n = 1; n <= int(traceProbes.size()); ++n) {
        if (!IsTraceProbeVisible(n))
            continue;
        const TraceProbeType &p = traceProbes[std::size_t(n - 1)];
        const double d = DistanceSqr(p.x, p.y, x, y);
        if (d < best) {
            best = d;
            found = n;
        }
    }
    // Traces are tried only when no probe point was within reach, so a point wins even over a
    // nearer line.
    if (found == 0 && tolerance > 0) {
        // The size of one pixel in model units: 0.02 at scale 50.
        const double pixel = 1.0 / scale;
        const PointF at{float(x), float(y)};
        float nearest = std::numeric_limits<float>::max();
        for (int n = 1; n <= int(traceProbes.size()); ++n) {
            const TraceValuesType *t = TraceValuesOf(n);
            if (!IsTraceProbeVisible(n) || !traceProbes[std::size_t(n - 1)].shown || !t)
                continue;
            const double wx = 0.02 * (t->xmax - t->xmin), wy = 0.02 * (t->ymax - t->ymin);
            // A quick rejection by the trace's extents, widened by 2 percent: a trace 10 wide is
            // still examined 0.2 beyond either end.
            if (x < t->xmin - wx || x > t->xmax + wx || y < t->ymin - wy || y > t->ymax + wy)
                continue;
            for (const std::vector<TracePointType> *list : {&t->forward, &t->backward}) {
                // A direction with two points or fewer is passed over.
                if (list->size() <= 2)
                    continue;
                PointF previous{(*list)[0].x, (*list)[0].y};
                for (std::size_t k = 1; k < list->size(); ++k) {
                    const PointF q{(*list)[k].x, (*list)[k].y};
                    // Steps of at most a pixel are merged: previous stays where it is, so a run of
                    // tiny steps is tested as one longer segment.
                    if (std::abs(q.x - previous.x) <= pixel && std::abs(q.y - previous.y) <= pixel)
                        continue;
                    // This test applies the tolerance, which is why nearest can start at the
                    // largest float.
                    if (NearSegmentTest(previous, q, at, float(tolerance))) {
                        const float d = PointSegDistSqr(previous, q, at);
                        if (d < nearest) {
                            nearest = d;
                            found = n;
                        }
                    }
                    previous = q;
                }
            }
        }
    }
    if (found != 0)
        selectedTraceHalf = CurrentSide();
    return found;
}

// Probes that are not visible now keep their own setting.
void ViewProbes::ShowAllTraces(bool shown) {
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        if (IsTraceProbeVisible(n))
            traceProbes[std::size_t(n - 1)].shown = shown;
    SetModified();
}

void ViewProbes::ToggleTraceShown(int n) {
    if (!InTable(traceProbes, n))
        return;
    traceProbes[std::size_t(n - 1)].shown = !traceProbes[std::size_t(n - 1)].shown;
    SetModified();
}

// The outputs are set first, so a number that is no row reports no points, frame 0 and not shown.
// Points in either direction are enough for hasPoints.
void ViewProbes::GetTraceProbeState(int n, bool &hasPoints, int &frame, bool &shown) const {
    hasPoints = false;
    frame = 0;
    shown = false;
    if (!InTable(traceProbes, n))
        return;
    const TraceValuesType *t = TraceValuesOf(n);
    hasPoints = t && (!t->forward.empty() || !t->backward.empty());
    frame = traceProbes[std::size_t(n - 1)].frame;
    shown = traceProbes[std::size_t(n - 1)].shown;
}

bool ViewProbes::TraceProbeIdExists(std::int32_t id) const {
    return std::any_of(traceProbes.begin(), traceProbes.end(),
                       [id](const TraceProbeType &p) { return p.id == id; });
}

// Takes a row of traceProbes and returns a row of traceValues, found by id because the two tables
// need not have the same order; 0 when there is none.
int ViewProbes::TraceValuesIndex(int n) const {
    if (!InTable(traceProbes, n))
        return 0;
    const std::int32_t id = traceProbes[std::size_t(n - 1)].id;
    for (std::size_t i = 0; i < traceValues.size(); ++i)
        if (traceValues[i].probeId == id)
            return int(i + 1);
    return 0;
}

// The index is a row of traceValues as TraceValuesIndex returns it, not a probe number.
void ViewProbes::DeleteTraceValues(int index) {
    if (InTable(traceValues, index))
        traceValues.erase(traceValues.begin() + (index - 1));
}

// Empties the names but keeps the row, so the numbers of the later probes don't change.
void ViewProbes::FreeTraceProbe(int n) {
    if (!InTable(traceProbes, n))
        return;
    traceProbes[std::size_t(n - 1)].vx.clear();
    traceProbes[std::size_t(n - 1)].vy.clear();
}

// Line probes ----------------------------------------------------------------

void ViewProbes::SelectLineProbe(int n) {
    SelectProbeRow(lineProbes, n, selectedLineProbe);
}

void ViewProbes::SetLineProbeStart(double x, double y) {
    lineStartX = float(x);
    lineStartY = float(y);
    lineStartSide = CurrentSide();
}

int ViewProbes::AddLineProbe(double x1, double y1, double x2, double y2, int side) {
    LineProbeType p;
    // A negative side asks for the half that is current now.
    p.side = side < 0 ? CurrentSide() : std::uint8_t(side);
    // A line needs at least its two ends as points.
    p.points = std::max<std::uint16_t>(DefaultLinePoints, 2);
    p.x1 = float(x1), p.y1 = float(y1), p.x2 = float(x2), p.y2 = float(y2);
    return AddProbeRow(lineProbes, std::move(p), selectedLineProbe);
}

void ViewProbes::DeleteLineProbe(int n) {
    DeleteProbeRow(lineProbes, n, selectedLineProbe);
}

void ViewProbes::DeleteAllLineProbes() {
    ClearProbeRows(lineProbes, selectedLineProbe);
}

void ViewProbes::SetLineProbeVariable(int n, const std::string &name) {
    if (!InTable(lineProbes, n))
        return;
    lineProbes[std::size_t(n - 1)].variable = name;
    SetModified();
}

std::string ViewProbes::GetLineProbeVariable(int n) const {
    return InTable(lineProbes, n) ? lineProbes[std::size_t(n - 1)].variable : std::string();
}

void ViewProbes::SetLineProbeEnds(int n, double x1, double y1, double x2, double y2) {
    if (!InTable(lineProbes, n))
        return;
    LineProbeType &p = lineProbes[std::size_t(n - 1)];
    p.x1 = float(x1), p.y1 = float(y1), p.x2 = float(x2), p.y2 = float(y2);
    SetModified();
}

bool ViewProbes::GetLineProbeEnds(int n, float &x1, float &y1, float &x2, float &y2) const {
    return GetRowEnds(lineProbes, n, x1, y1, x2, y2);
}

void ViewProbes::MoveSelectedLineProbeEnd(std::uint8_t side, double x, double y) {
    if (!InTable(lineProbes, selectedLineProbe))
        return;
    LineProbeType &p = lineProbes[selectedLineProbe - 1u];
    // The end nearer to the new place moves. For a line from (0, 0) to (10, 0) and a target of (4,
    // 1) the squares are 17 and 37, so the first end goes there; on a tie the second does.
    if (DistanceSqr(p.x1, p.y1, x, y) < DistanceSqr(p.x2, p.y2, x, y))
        p.x1 = float(x), p.y1 = float(y);
    else
        p.x2 = float(x), p.y2 = float(y);
    p.side = side;
}

int ViewProbes::GetLineProbePoints(int n) {
    if (!InTable(lineProbes, n))
        return 0;
    // Asking for the count also makes it the default, so the next line probe added takes over the
    // same number.
    DefaultLinePoints = lineProbes[std::size_t(n - 1)].points;
    return DefaultLinePoints;
}

void ViewProbes::SetLineProbePoints(int n, int points) {
    if (!InTable(lineProbes, n))
        return;
    // The count is stored in 16 bits, so it is limited before the cast: 1 becomes 2 and 70000
    // becomes 65535.
    DefaultLinePoints = std::uint16_t(std::clamp(points, 2, 65535));
    lineProbes[std::size_t(n - 1)].points = DefaultLinePoints;
    SetModified();
}

// Part 1 moves the first end, 2 the second and 3 both. In a symmetric model each end stops at the
// axis on its own, so a line pushed against it may change its length and slope.
void ViewProbes::ShiftLineProbe(int n, int part, int dx, int dy) {
    if (!InTable(lineProbes, n))
        return;
    LineProbeType &p = lineProbes[std::size_t(n - 1)];
    if (part == 1 || part == 3)
        ShiftXY(p.side, dx, dy, p.x1, p.y1);
    if (part == 2 || part == 3)
        ShiftXY(p.side, dx, dy, p.x2, p.y2);
    SetModified();
}

// Ends take precedence over the line between them, so an end can be grabbed even where another
// probe's line passes closer.
int ViewProbes::FindLineProbeAt(double x, double y) const {
    const double tolerance = Tolerance();
    const std::uint8_t side = CurrentSide();
    int found = 0;
    double best = tolerance * tolerance;
    for (std::size_t i = 0; i < lineProbes.size(); ++i) {
        const LineProbeType &p = lineProbes[i];
        if (p.side != side)
            continue;
        // Both ends compete for the same limit, so the nearest end of all probes on this side
        // wins.
        for (double d : {DistanceSqr(p.x1, p.y1, x, y), DistanceSqr(p.x2, p.y2, x, y)})
            if (d < best) {
                best = d;
                found = int(i + 1);
            }
    }
    if (found != 0 || tolerance <= 0)
        return found;
    // The margin is five pixels in model units, 0.1 at scale 50.
    return NearestSegment(lineProbes, x, y, tolerance, 5.0 / scale,
                          [side](const LineProbeType &p) { return p.side == side; });
}

void ViewProbes::FreeLineProbe(int n) {
    if (InTable(lineProbes, n))
        lineProbes[std::size_t(n - 1)].variable.clear();
}

// Diagram probes -------------------------------------------------------------

void ViewProbes::SelectDiagramProbe(int n) {
    SelectProbeRow(diagramProbes, n, selectedDiagramProbe);
}

bool ViewProbes::DiagramProbeExists(std::int32_t angle) const {
    return std::any_of(diagramProbes.begin(), diagramProbes.end(),
                       [angle](const DiagramProbeType &p) { return p.angle == angle; });
}

// The angle identifies a diagram probe. If it is already present, the given ends are ignored and
// the existing row is just selected; otherwise the new row is sorted in by angle.
int ViewProbes::AddDiagramProbe(std::int32_t angle, double x1, double y1, double x2, double y2) {
    if (!DiagramProbeExists(angle)) {
        if (diagramProbes.size() >= std::size_t(MaxProbes))
            return 0;
        diagramProbes.push_back({angle, float(x1), float(y1), float(x2), float(y2)});
        std::stable_sort(diagramProbes.begin(), diagramProbes.end(),
                         [](const DiagramProbeType &a, const DiagramProbeType &b) {
                             return a.angle < b.angle;
                         });
        SetModified();
    }
    // Sorting may have moved the new row away from the end, so its number is looked up. The loop
    // needs no bound because the angle is certainly in the table by now.
    int n = 0;
    while (diagramProbes[std::size_t(n)].angle != angle)
        ++n;
    SelectDiagramProbe(n + 1);
    return n + 1;
}

std::int32_t ViewProbes::GetDiagramProbeAngle(int n) const {
    return InTable(diagramProbes, n) ? diagramProbes[std::size_t(n - 1)].angle : 0;
}

bool ViewProbes::GetDiagramProbeLine(int n, float &x1, float &y1, float &x2, float &y2) const {
    return GetRowEnds(diagramProbes, n, x1, y1, x2, y2);
}

void ViewProbes::DeleteDiagramProbe(int n) {
    DeleteProbeRow(diagramProbes, n, selectedDiagramProbe);
}

void ViewProbes::DeleteAllDiagramProbes() {
    ClearProbeRows(diagramProbes, selectedDiagramProbe);
}

// Diagram probes carry no side, so the filter accepts each of them.
int ViewProbes::FindDiagramProbeAt(double x, double y) const {
    const double tolerance = Tolerance();
    if (tolerance <= 0)
        return 0;
    return NearestSegment(diagramProbes, x, y, tolerance, 5.0 / scale,
                          [](const DiagramProbeType &) { return true; });
}

// View-file part -------------------------------------------------------------

void ViewProbes::ReadWrite(int kind) {
    // The base part comes first in the file, so the order must be the same for reading and
    // writing.
    ViewTexts::ReadWrite(kind);
    if (kind == KindCategory)
        ReadWriteProbeSettings();
    else if (kind == KindFrame)
        ReadWriteTraceValues();
}

namespace {

// A table's count; on reading the table is sized from it.
template <class T> void ReadWriteCount(std::vector<T> &table, std::uint16_t &count) {
    // On writing this is the count that goes out; on reading BsWord replaces it. After a failed
    // read the table becomes empty, so the caller's loop has nothing to do. New rows hold default
    // values, which remain in fields an older file lacks.
    count = std::uint16_t(table.size());
    BsWord(count);
    if (BsMode() == BsRead)
        table.assign(BsOk() ? count : 0, T{});
}

void ReadWriteSideByte(ViewMain &view, std::uint8_t &side) {
    bool right = side != SideLeft;
    view.ReadWriteSide(right);
    side = right ? SideRight : SideLeft;
}

}  // namespace

// The same statements read and write, so their order is the file's layout. The version tests must
// admit just the fields a file of that version has, or everything after them is read from the
// wrong place.
void ViewProbes::ReadWriteProbeSettings() {
    const bool reading = BsMode() == BsRead;
    const std::uint16_t version = fileVersion;
    // The selected numbers belong to the tables about to be replaced.
    if (reading)
        ClearProbeSelection();
    BsMark("Probes");
    std::uint16_t count = 0;
    ReadWriteCount(pointProbes, count);
    for (PointProbeType &p : pointProbes) {
        ReadWriteSideByte(*this, p.side);
        BsCoordinate(p.x);
        BsCoordinate(p.y);
    }
    if (version >= 7) {
        // The counter is stored with the probes, so probes added after loading continue the
        // numbering.
        if (version >= 19)
            BsInteger(TraceIdCounter);
        ReadWriteCount(traceProbes, count);
        for (TraceProbeType &p : traceProbes) {
            if (version < 9)
                BsSkip(1);
            if (version >= 19)
                BsInteger(p.id);
            if (version >= 20)
                BsWord(p.frame);
            BsString(p.vx);
            BsString(p.vy);
            BsCoordinate(p.x);
            BsCoordinate(p.y);
            BsBoolean(p.shown);
            if (version < 19)
                BsSkip(16);
            if (version < 21)
                BsSkip(1);
            if (version >= 10)
                BsBoolean(p.needsRecount);
            // While a model is being applied, stored traces are not relied on and each probe is
            // marked for a new computation.
            if (reading && applyingModel)
                p.needsRecount = true;
            if (version <= 18) {
                // An older file kept the trace inline: skipped.
                std::uint16_t points = 0;
                BsWord(points);
                // From version 11 a second count follows, and it replaces the first for the loop
                // below.
                if (version >= 11)
                    BsWord(points);
                // Stops at the first error, so a damaged count can't keep the loop running to its
                // end.
                for (std::uint16_t k = 0; k < points && BsOk(); ++k)
                    BsSkip(version >= 14 ? 24 : 8);
            }
        }
        if (version <= 16)
            BsSkip(2);
        BsWord(TraceWidth);
        // BsCardinal works on an unsigned variable, so the colour goes through a copy and is cast
        // back.
        std::uint32_t color = std::uint32_t(TraceColor);
        BsCardinal(color);
        TraceColor = TColor(color);
        if (version >= 14) {
            BsWord(TraceColorMode);
            BsWord(TraceContrast);
        }
        BsInteger(TraceArrowLength);
        BsInteger(TraceArrowStep);
        BsInteger(TraceArrowAngle);
        if (version >= 20)
            BsBoolean(TraceAllFrames);
    }
    ReadWriteCount(frameProbes, count);
    for (FrameProbeType &p : frameProbes) {
        ReadWriteSideByte(*this, p.side);
        BsCoordinate(p.x);
        BsCoordinate(p.y);
    }
    if (reading)
        FrameValuesDirty = true;
    ReadWriteCount(lineProbes, count);
    for (LineProbeType &p : lineProbes) {
        ReadWriteSideByte(*this, p.side);
        BsWord(p.points);
        BsString(p.variable);
        BsCoordinate(p.x1);
        BsCoordinate(p.y1);
        BsCoordinate(p.x2);
        BsCoordinate(p.y2);
        // Brings a smaller stored count up to the minimum that AddLineProbe keeps.
        if (reading)
            p.points = std::max<std::uint16_t>(p.points, 2);
    }
    if (version >= 25) {
        ReadWriteCount(diagramProbes, count);
        for (DiagramProbeType &p : diagramProbes) {
            BsInteger(p.angle);
            BsSingle(p.x1);
            BsSingle(p.y1);
            BsSingle(p.x2);
            BsSingle(p.y2);
        }
        // Restores the order by angle that AddDiagramProbe keeps; rows with equal angles stay in
        // file order.
        if (reading)
            std::stable_sort(diagramProbes.begin(), diagramProbes.end(),
                             [](const DiagramProbeType &a, const DiagramProbeType &b) {
                                 return a.angle < b.angle;
                             });
    } else if (reading) {
        // Files before version 25 have no diagram probes, so those of the previous view must not
        // remain.
        diagramProbes.clear();
    }
    // A read that failed part way leaves rows with default or partial contents, so all five tables
    // are emptied together.
    if (reading && !BsOk()) {
        pointProbes.clear();
        traceProbes.clear();
        frameProbes.clear();
        lineProbes.clear();
        diagramProbes.clear();
    }
}

void ViewProbes::ReadWriteTraceValues() {
    const bool reading = BsMode() == BsRead;
    const std::uint16_t version = fileVersion;
    // Before version 19 the frame part has no traces: reading just empties the table and writing
    // puts out nothing.
    if (version < 19) {
        if (reading)
            traceValues.clear();
        return;
    }
    BsMark("TraceValuesStart");
    // Values whose probe was deleted are dropped here, before the count is taken, so that the file
    // holds no trace without an owner.
    if (!reading)
        std::erase_if(traceValues, [this](const TraceValuesType &t) {
            return !TraceProbeIdExists(t.probeId);
        });
    std::uint16_t count = 0;
    ReadWriteCount(traceValues, count);
    for (TraceValuesType &t : traceValues) {
        BsInteger(t.probeId);
        BsSingle(t.xmin);
        BsSingle(t.xmax);
        BsSingle(t.ymin);
        BsSingle(t.ymax);
        for (std::vector<TracePointType> *list : {&t.forward, &t.backward}) {
            // The count is held in 16 bits; on reading it is replaced by the stored one and
            // checked before the list is sized from it.
            std::uint16_t points = std::uint16_t(list->size());
            BsWord(points);
            // The stored lists are thinned to MaxTracePoints: a longer one is damage.
            if (reading && points > MaxTracePoints)
                BsSetError(BsBadFormat);
            // After an error the list is left empty, so the loop below reads no points.
            if (reading)
                list->assign(BsOk() ? points : 0, TracePointType{});
            for (TracePointType &p : *list) {
                BsSingle(p.x);
                BsSingle(p.y);
                BsDouble(p.speed);
                BsInteger(p.cell);
                // No later operation may index outside the cells of the frame.
                if (reading && (p.cell < 0 || p.cell > NCells()))
                    p.cell = 0;
            }
        }
        // Ends the loop at the first error; what was read up to then is discarded below.
        if (!BsOk())
            break;
    }
    BsMark("TraceValuesEnd");
    // Partly read traces are not kept. The probes themselves remain, and GetTraceProbeState then
    // reports them as having no points.
    if (reading && !BsOk())
        traceValues.clear();
}

}  // namespace viewer
