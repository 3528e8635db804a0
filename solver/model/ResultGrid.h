#pragma once

#include "solver/model/GridModel.h"

#include <string>

class TextCursor;

// Results text files (".cgs"): a sequence of frames, each one grid with its
// points, blocks, boundaries, cells, flagged value columns and a report text.
// The writer is TGrid::WriteResult. ReadResultFrame reads the file forward from
// the cursor: the next frame whose header lines contain version ("#version 5" or
// "#version 7"), the frame line text and the category ("Active Region" also
// matches "Active Zone"), and takes its cell column with the define name "T"
// into value (cell c at entry c). With readGeometry the block receives the
// frame's points and cells; without, the frame's cell count must equal the
// block's. Returns "" or the error text.
std::u16string ReadResultFrame(const std::u16string &category, const std::u16string &version,
                               TextCursor &in, const std::u16string &frameLine, TGridBlock *block,
                               TValue *value, bool readGeometry);
