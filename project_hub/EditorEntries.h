#pragma once

// The entries of the libraries the hub drives, with the types their own export
// headers give. The circuit library has no header yet: its entries are declared
// here as the hub calls them.
#include "geometry/editor/GeometryExports.h"
#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "outside/functions/FunctionsExports.h"
#include "outside/led/LEDExports.h"
#include "outside/materials/MaterialsExports.h"
#include "outside/solver/SolverExports.h"
#include "phosphor/module/GlowmixExports.h"

#include <cstdint>

extern "C" {
using ElShowEditorFn = void (*)(void *applicationWindow, void *pageWindow);
using ElOnShowPageFn = void (*)();
using ElCloseEditorFn = void (*)();
using ElClearFn = void (*)();
using ElLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using ElSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
using ElGetNChangesFn = std::int32_t (*)();
}

namespace hub {
// Every library's load and save, and every change counter, have one type each.
using FileSectionFn = GmLoadFromFileFn;
using CountFn = GmGetNChangesFn;
}  // namespace hub
