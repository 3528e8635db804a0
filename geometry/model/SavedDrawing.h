#pragma once

#include <string>

// Check's verdict on a drawing as a project file holds it, for a run that has
// the file alone (beamrun). The file's grids and blocks were written from the
// drawing as it was at the save, which need not have passed Check (a save does
// not ask for it): they may belong to a drawing that is no longer there.
//
// The drawing is read from its section (`section`: "%Geometry" or
// "%ActiveGeometry") as the editor opens it and validated as Check validates
// it, without meshing. Returns, in UTF-8 and without "Error: ":
// - for a fault, Check's own words: the fault, the objects it marked and the
//   cure;
// - for a drawing that passes but whose blocks the file holds no current grid
//   of (a closed outline drawn and saved unchecked, an edge moved by hand in
//   the file), those blocks and where to mesh them, in the run's words for a
//   block without a grid;
// - "" when the file's grids are the drawing's, or when the section cannot be
//   read as a drawing (the solver's readers name what is wrong with it).
// Reads the file only; nothing is written.
std::string SavedDrawingRefusal(const std::string &projectPath, const std::string &section);
