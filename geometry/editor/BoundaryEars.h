#pragma once

#include <string>

// The solver follows each boundary stretch of a block cell by cell and takes
// one side of a cell per stretch. A triangle with two or three sides on one
// stretch (an ear at a corner of a polyline, or the one triangle of a tiny
// block) breaks that walk, and the launch refuses such a mesh as an invalid
// splitting. SplitBoundaryEars splits every such triangle at its centroid into
// three, each with at most one side on the boundary, and fixes the neighbours
// and the stretches' cell lists so that each stretch still runs cell by cell.
//
// The text is the mesh file (nodes, triangles with their neighbours, the
// stretches' cell lists, then the two-sided groups). A mesh without such
// triangles, or one this routine cannot read, is left as it is; returns
// whether the text was changed.
bool SplitBoundaryEars(std::string &meshText);

// The same on a mesh file, rewritten whole when it changes; false only when
// the file could not be read or rewritten.
bool SplitBoundaryEarsInFile(const std::string &path);
