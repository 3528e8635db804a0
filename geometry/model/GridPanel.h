#pragma once

#include "geometry/model/GrdParam.h"

#include <QString>

#include <cstdint>
#include <vector>

class DwgComplete;
struct ModelPoint;

// The Grids page's parameter panel without its window: the texts and choices of
// the panel, their checks, the step buttons, and the application of a setting to
// the document followed by the regeneration of the grids that are out of date.

// Grids sub-modes (the document's numbers).
enum GridSubMode : int {
    GsmByBlock = 1,
    GsmAutoGrid = 2,
    GsmAutoByBlocks = 3,
    GsmByEdges = 4,
    GsmMismatched = 5,
    GsmCopy = 6
};

struct GridPanelEntry {
    int subMode = GsmByEdges;
    QString intervals;
    QString power = QStringLiteral("1.0");
    int law = 3;  // 1 forward, 2 back, 3 symmetry
    bool delaunay = true;
    QString coefficient = QStringLiteral("1.25");
    bool structuredAllowed = true;
    bool blockApplyAll = false;  // "Grid by Block": "Apply to" "All"
    int edgeScope = 0;           // "Grid by Edges": 0 selected, 1 empty, 2 all
};

// Checks the entry in the panel's order; returns the first error, empty when the
// setting may be applied. The ratio and law are read in "Grid by Block" only; a
// power out of 1..5 is brought into range with a note, and powerShown then holds
// the text the edit shows (else it is empty). A count of intervals must fit the
// 16-bit field (1..65535).
QString CheckGridParam(const GridPanelEntry &entry, EdgeGridRecType &setting, QString &note,
                       QString &powerShown);

// The up and down buttons: the count by one, an invalid text counting as 0,
// kept within 1..65535.
QString StepIntervals(const QString &text, int step);
// The power steps: one decimal, within 1..5 (an invalid text gives 1 without the step).
QString StepPower(const QString &text, double delta);
// The coefficient steps: two decimals, within 1..2 (an invalid text gives 1 without the step).
QString StepCoefficient(const QString &text, double delta);

// Applies a checked entry (one undo snapshot first): "Grid by Block" to the
// current block from its selected edge, "Auto Grid" to every edge from the first
// selected one, "Auto Grid By Blocks" to the selected blocks from the base edge,
// "Grid by Edges" by the scope from the first selected edge. Then the block grid
// options are stored and the out-of-date grids regenerated. A refusal ("No object
// selected.", "No empty edges found.", a count beyond the field) changes nothing.
struct GridApplyOutcome {
    QString error;  // also a message of the grid generation
    QString note;
    QString powerShown;
    bool scopeBackToSelected = false;  // an "Empty" application succeeded
    // The setting reached the document: an error after it is one of the grid
    // generation, and the document keeps the setting.
    bool stored = false;
};
GridApplyOutcome ApplyGridParam(DwgComplete &doc, const GridPanelEntry &entry, int currentBlock);

// The debug points file, read once: every non-empty line two numbers (x, y up),
// giving the model points (x, -y). On "Invalid line " + n no point is kept.
QString ReadDebugPoints(const QString &fileName, std::vector<ModelPoint> &points);

// ---- "Mismatched Edges": matching marks of edges shared by two blocks ----
// The page saves the marks when it is shown; changes stay unapplied until Apply.
// The selected edges get the mark ("Matched Grid Required") or lose it.
void SetSelectedMatching(DwgComplete &doc, bool required);
// Keeps the marks, gives every marked edge the setting with the most intervals
// among the blocks sharing it and regenerates; the generation message, empty on
// success. The undo snapshot before it holds the marks applied before.
QString ApplyMatching(DwgComplete &doc);
// Puts the saved marks back.
void CancelMatching(DwgComplete &doc);
// Exchanges the marks shown with the marks applied (twice is no change): what
// works on the drawing as applied (a save, a check) sees the applied marks
// for the life of a swap while marks wait.
void SwapCoinsideMarks(DwgComplete &doc);
// Another sub-mode is chosen: the saved marks come back (unapplied marks are
// dropped), then the grids that are out of date are regenerated, so the grids
// fit the marks that stay. The generation message.
QString LeaveSubMode(DwgComplete &doc, bool unappliedMatching);

// ---- "Copy Grids" ----
// A source block needs a grid: "No grid has been created in this block." otherwise.
QString CheckCopySource(const DwgComplete &doc, int block);
// Copies the source's edge settings to the destination (by the document's copy
// mode) and regenerates; the document's message (such as "Can't copy - blocks do
// not match.") or the generation message, empty on success.
QString CopyGrid(DwgComplete &doc, int source, int destination);
