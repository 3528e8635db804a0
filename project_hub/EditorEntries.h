#pragma once

// The entries of the libraries the hub drives, with the types their own export
// headers give.
#include "circuit/ElectricExports.h"
#include "geometry/editor/GeometryExports.h"
#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "outside/functions/FunctionsExports.h"
#include "outside/led/LEDExports.h"
#include "outside/materials/MaterialsExports.h"
#include "outside/solver/SolverExports.h"
#include "phosphor/module/GlowmixExports.h"

namespace hub {
// Every library's load and save, and every change counter, have one type each.
using FileSectionFn = GmLoadFromFileFn;
using CountFn = GmGetNChangesFn;
// What waits on a library's page, and what becomes of it.
using PendingEditFn = GmGetPendingEditFn;
using SettleEditFn = GmSettlePendingEditFn;
}  // namespace hub
