// What each block-parameter editor library gives the exports it shares with the
// other (EpExports.cpp).
#pragma once

#include <cstdint>

class BlockParamForm;

// A new parameter form of this library's kind.
BlockParamForm *MakeEditorForm();
// 3 where bounds have parameters (lamps), 1 for block parameters only (dice).
std::int32_t EditorBoundKinds();
