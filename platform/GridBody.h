#pragma once

#include "platform/TextCursor.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One block's mesh as "%GRIDS" holds it after the block's "%GRID" label:
// "points=", "cells=", "type=", the nodes, "%", the cells, "%", the boundary
// stretches and "0". Coordinates are as written (no scale); tables are
// counted from 1, slot 0 unused.
struct GridMesh {
    int nodesPerCell = 0;  // 4 for "type=rectangle", 3 for "type=triangle"
    std::vector<double> x, y;
    // Per cell: node numbers and neighbour codes (a cell number, or 0 or less
    // for the block's boundary), nodesPerCell of each.
    std::vector<std::array<int, 4>> cellNodes, neighbours;
    // Per stretch: its cells in order, from slot 1.
    std::vector<std::vector<int>> bounds;
    // Per stretch: the file's line of its cell count, from slot 1.
    std::vector<int> boundLines;
};

// The one reading and check of a block's mesh, shared by the solver's grid
// reader and the geometry editor's open, so that a body one refuses the other
// never takes without a word. Counts must match the body, cells name nodes of
// the block, neighbours name each other, stretches name cells that lie on
// them. `in` is a cursor over `body` (the body of "%GRIDS", a view into the
// whole project text `file`), just after the label. Returns "" with *mesh
// filled, or the solver's error text naming the section and the file's line
// ("Error: Cells not found. Section %GRIDS, line 339."); *mesh is then partly
// filled.
std::string ReadGridMesh(TextCursor &in, std::string_view file, std::string_view body, std::string_view label,
                         GridMesh *mesh);

// Every mesh of a drawing's "%GRIDS" read as the solver reads it: the
// section's body within the stretch of `drawingSection`, tokens up to "%END",
// and each token equal to a label that a "#GRID" item of the drawing's
// "%BLOCKS" names (or, without such items, one of `labels`) reads a mesh.
// Damage besides a mesh's own: a label read twice, a "%GRID" label no block
// names, a mesh whose count of boundary stretches differs from the count of
// its block's "#LINES", a stretch whose ends are not those of the drawing's
// edge that "#LINES" gives it (a grid made another block's, "#LINES" turned
// round), a "#BLOCK" item without "#GRID", and a block whose grid "%GRIDS"
// does not hold (`missing`; the solver names those together). `took` (when
// given) receives each mesh that reads whole and fits. The faults with their
// labels and error texts, in file order (blocks without a grid last); with
// stopAtFirst the reading ends at the first. With takeMisfits a mesh that
// reads whole but lies off its block's edges (a fault with `misfit`) goes to
// `took` as well and does not end the reading: the caller refuses it in its
// own order. Empty when all read (or when the file holds no "%GRIDS" for the
// drawing).
struct GridFault {
    std::string label;
    std::string error;
    bool missing = false;
    std::string section = "%GRIDS";  // the section the error names
    // For a mesh off its block's edges, the error's words from " does not fit
    // the block: " on, without the file's positions; "" for other faults.
    std::string misfit = "";
};
std::vector<GridFault> ReadGridsSection(std::string_view file, std::string_view drawingSection,
                                        const std::vector<std::string> &labels,
                                        const std::function<void(const std::string &, GridMesh &)> &took,
                                        bool stopAtFirst, bool takeMisfits = false);
std::vector<GridFault> CheckGridsSection(std::string_view file, std::string_view drawingSection,
                                         const std::vector<std::string> &labels);

// The two ends of each line, arc and spline of a drawing (`drawingSection`),
// by edge ID, with their points' numbers: where its blocks' grids must run.
// Records that cannot be read are left out.
struct DrawnEnd {
    double x = 0, y = 0;
    int point = 0;
};
std::map<int, std::array<DrawnEnd, 2>> DrawingEdgeEndsOf(std::string_view file, std::string_view drawingSection);

// "Error: Grid in 1 block not found: "Lens" (ID=2). Mesh it on the Grids page
// of the lamp geometry.", for the blocks given as ""Lens" (ID=2)" of the drawing
// section (the dice's for "%ActiveGeometry").
std::string BlocksWithoutGridText(const std::vector<std::string> &blocks, std::string_view drawingSection);

// The grid label of a "#GRID" item's name ("#GR2" gives "%GRID2"), as the
// solver matches it; "%GRID0" when the name holds no number.
std::string GridLabelOfName(std::string_view name);

}  // namespace platform
