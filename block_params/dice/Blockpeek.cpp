// libBlockpeek.so: the dice's block parameter editor. The shared Ep exports are
// in EpExports.cpp.

#include "block_params/EpLibrary.h"
#include "block_params/dice/EdBlockParam.h"

BlockParamForm *MakeEditorForm() { return new blockpeek::TFormBlockParam; }

// Block parameters only.
std::int32_t EditorBoundKinds() { return 1; }
