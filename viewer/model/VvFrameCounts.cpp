// Work done in every frame of the displayed category: frame probe values,
// traces of probes that belong to all frames, and removing a user variable.
// Each frame is loaded from its temporary stream, worked on and stored back;
// the displayed frame is loaded again at the end.

#include "viewer/model/DebugProc.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

namespace viewer {

namespace {

void DropValueColumn(std::vector<double> &values, std::size_t &width, std::size_t rows,
                     std::size_t column) {
    // A column number beyond this frame's width leaves the values and the width as they are.
    if (column >= width)
        return;
    // The table lies row after row and the gap is closed in place; the write position never passes
    // the read position, so no copy is needed. With 2 rows of width 3 and column 1, entries 0 to 5
    // become 0, 2, 3, 5 and the width becomes 2.
    std::size_t to = 0;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < width; ++c)
            if (c != column)
                values[to++] = values[r * width + c];
    --width;
    values.resize(rows * width);
}

}  // namespace

// Takes a 1-based variable number and returns an empty string on success, otherwise an error text.
// The value column goes frame by frame, the variable's entry in the lists once; both must name the
// same variable, or the names would no longer match the columns.
std::string ViewComplete::DeleteUserVariable(int n) {
    if (n < 1 || n > VariableCount() || !IsUserVariable(LeadingName(VariableName(n))))
        return "Invalid variable number.";
    if (contentKind != ContentResults || currentCategory == 0)
        return "No results are shown.";
    const int remembered = currentFrame;
    // What is shown stays when it cannot be parked first.
    if (std::string parked = TryStoreCurrent(); !parked.empty())
        return parked;
    try {
        for (const FrameItemType &frame : frames) {
            ReadPart(frame.stream, KindFrame);
            DropValueColumn(cellValues, nCellValues, cells.size(), std::size_t(n - 1));
            WritePart(frame.stream, KindFrame);
        }
        // These calls come after the loop and run once, with the zero-based index that was used
        // for the value column.
        DeleteVariable(n - 1);
        DeleteLimitsColumn(n - 1);
        PurgeMissingVariables();
        // The loop leaves the last frame in the working tables, so the displayed one has to be
        // brought back.
        ReloadFrame(remembered);
    } catch (const FatalErrorException &e) {
        return LoadFailed(e.what());
    }
    // The probes' value tables are sized by the number of variables, which has just changed.
    FrameValuesDirty = true;
    SetModified();
    return "";
}

// Rebuilds the value table of every frame probe by visiting the frames in turn and looking up the
// variables at the probe's point.
void ViewComplete::CountFrameProbeValues() {
    if (contentKind != ContentResults || frames.empty()) {
        FrameValuesDirty = false;
        return;
    }
    ++redrawLock;
    const int variableCount = VariableCount();
    const int frameCount = int(frames.size());
    const int remembered = currentFrame;
    const bool several = frameCount > 1;
    try {
        // Changes to the displayed frame that are not stored yet would be lost once the loop reads
        // other frames over it.
        if (storePending)
            StoreCurrent();
        if (several)
            pendingFrame = std::uint16_t(remembered);
        for (FrameProbeType &p : frameProbes)
            p.values.assign(std::size_t(variableCount) * std::size_t(frameCount), {});
        // At most 100 variables are looked up. With 120 variables and 3 frames a probe gets 360
        // entries, of which 300 are filled and 60 keep their default.
        std::vector<FoundValueType> items(std::size_t(std::min(variableCount, 100)));
        for (std::size_t v = 0; v < items.size(); ++v)
            items[v].variable = std::int32_t(v);
        for (int frame = 1; frame <= frameCount; ++frame) {
            if (progress)
                progress->ShowBar(float(frame) / float(frameCount));
            // A single frame is in memory already and needs no reading.
            if (several)
                ReadPart(frames[std::size_t(frame - 1)].stream, KindFrame);
            for (FrameProbeType &p : frameProbes) {
                std::int32_t cell, c1, c2, c3;
                bool found = false;
                FindValuesAt(0, int(items.size()), p.x, p.y, items.data(), cell, c1, c2, c3,
                             found);
                for (std::size_t v = 0; v < items.size(); ++v) {
                    // Frame, variable and resulting index are all counted from 1, hence the shifts
                    // by one.
                    FrameProbeValueType &value =
                        p.values[std::size_t(FrameValueIndex(frame, int(v + 1)) - 1)];
                    value.value = items[v].value;
                    // One lookup serves all variables of the probe, so they share the flag. The
                    // value is copied either way, so check the flag before using it.
                    value.found = found;
                }
            }
        }
        if (several && remembered >= 1)
            ReadPart(frames[std::size_t(remembered - 1)].stream, KindFrame);
    } catch (const FatalErrorException &e) {
        LoadFailed(e.what());
    }
    // Reached after success and after a caught load failure alike, so the redraw lock is given
    // back in both cases.
    pendingFrame = 0;
    FrameValuesDirty = false;
    --redrawLock;
}

bool ViewComplete::CountTraceProbe(int n, bool mayAbort) {
    return CountTraceProbes({n}, mayAbort);
}

// Counts the given 1-based probes. The result is false when the displayed frame could not be
// stored, the user stopped the count or a frame failed to load; an empty list or a view without
// results gives true.
bool ViewComplete::CountTraceProbes(const std::vector<int> &probes, bool mayAbort) {
    if (probes.empty() || contentKind != ContentResults)
        return true;
    bool allFrames = false;
    for (int n : probes)
        allFrames = allFrames || (n >= 1 && n <= int(traceProbes.size()) &&
                                  traceProbes[std::size_t(n - 1)].frame == 0);
    bool completed = true;
    // Without a probe for all frames (frame 0) the data in memory is enough. The new traces are
    // then marked for storing later instead of being written at once.
    if (frames.size() <= 1 || !allFrames) {
        for (int n : probes)
            CountTrace(n);
        storePending = true;
    } else {
        const int remembered = currentFrame;
        // An Esc pressed before the count does not stop it.
        if (escapePressed)
            escapePressed();
        // What is shown stays when it cannot be parked first.
        completed = TryStoreCurrent().empty();
        if (completed) {
            try {
                const int frameCount = int(frames.size());
                for (int frame = 1; frame <= frameCount; ++frame) {
                    // Esc is looked at between frames, so a frame is either counted and stored
                    // completely or not touched. Frames finished before the stop keep their new
                    // traces.
                    if (mayAbort && escapePressed && escapePressed()) {
                        completed = false;
                        break;
                    }
                    if (progress)
                        progress->ShowBar(float(frame) / float(frameCount));
                    ReadPart(frames[std::size_t(frame - 1)].stream, KindFrame);
                    // The count must see the frame just read as the current one, without lengths
                    // or a cell position carried over from the frame before.
                    currentFrame = std::uint16_t(frame);
                    vectorLengthsStale = true;
                    lastFoundCell = 0;
                    for (int n : probes) {
                        const std::uint16_t own = n >= 1 && n <= int(traceProbes.size())
                                                      ? traceProbes[std::size_t(n - 1)].frame
                                                      : 0;
                        // With 3 frames and probes belonging to frames 0 and 2, the first is
                        // counted in frames 1, 2 and 3, the second in frame 2.
                        if (own == 0 || own == frame)
                            CountTrace(n);
                    }
                    WritePart(frames[std::size_t(frame - 1)].stream, KindFrame);
                }
                // Also reached after a stop by Esc, so the user gets the same frame back.
                currentFrame = std::uint16_t(remembered);
                vectorLengthsStale = true;
                ReloadFrame(remembered);
            } catch (const FatalErrorException &e) {
                LoadFailed(e.what());
                completed = false;
            }
        }
    }
    newTraceProbe = 0;
    return completed;
}

// Recounts the traces that are flagged and visible; hidden ones are passed over. The count cannot
// be stopped with Esc, and the panel is opened only when there is work to do.
void ViewComplete::RecountTraces(bool withWaitPanel) {
    std::vector<int> flagged;
    for (int n = 1; n <= int(traceProbes.size()); ++n)
        if (traceProbes[std::size_t(n - 1)].needsRecount && IsTraceProbeVisible(n))
            flagged.push_back(n);
    if (flagged.empty())
        return;
    if (withWaitPanel && waitPanel)
        waitPanel("Counting traces...");
    CountTraceProbes(flagged, false);
    if (withWaitPanel && waitPanel)
        waitPanel("");
}

}  // namespace viewer
