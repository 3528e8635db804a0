// libBlocktune.so: the lamp's block and bound parameter editor. The shared Ep
// exports are in EpExports.cpp.

#include "block_params/EpLibrary.h"
#include "block_params/lamp/EdBlockParam.h"
#include "platform/Export.h"

BlockParamForm *MakeEditorForm() { return new blocktune::TFormBlockParam; }

// Block and bound parameters.
std::int32_t EditorBoundKinds() { return 3; }

// Kept for hosts that pass their geometry window; nothing uses it.
LUCIDRA_EXPORT void EpGeomHandle(std::int32_t) {}
