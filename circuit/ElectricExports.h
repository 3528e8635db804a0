#pragma once

#include <cstdint>

// The exports of libElectric.so, as the hub binds them by name. Texts are
// zero-terminated UTF-16; a returned text belongs to the library. Windows are
// void* holding a QWidget*. Loads and saves return 1 on success and 0 on failure;
// a save appends its sections to the file it is given.
extern "C" {
// Opens the circuit page inside pageWindow (docked through Comm when it is there).
using ElShowEditorFn = void (*)(void *applicationWindow, void *pageWindow);
// The page was shown: the die list follows the dice geometry; false when its dump
// could not be read (the user was told).
using ElOnShowPageFn = bool (*)();
// Edits since the last load, clear or save count.
using ElGetNChangesFn = std::int32_t (*)();
// Of those, the ones the last load made itself (a supply the file lacked): the
// project differs from its file though the user edited nothing.
using ElGetNReadChangesFn = std::int32_t (*)();
// A new project's circuit: the built-in element alone, no dice, no undo history.
using ElClearFn = void (*)();
// Reads the circuit section and "%LedLinking"; a missing section keeps the
// built-in element alone (or no dice) and still succeeds.
using ElLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Appends the circuit section and "%LedLinking".
using ElSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Closes the page's windows; the circuit stays in memory.
using ElCloseEditorFn = void (*)();
// The hub tries to open another project and may read this one back: ElHoldView
// notes the die chosen on the page, ElReleaseView (kept 1: this project was read
// back) chooses it again when the die list is filled next; kept 0 leaves the
// page as the load made it.
using ElHoldViewFn = void (*)();
using ElReleaseViewFn = void (*)(std::int32_t kept);
// Private, for the host's Check: "" or why no run can make light (every die
// set by hand at 0 mA, every source at 0 V, or no current forward through any
// die as the solver's first solve of the circuit finds) or give figures that
// hold (a die's I-V data give it more light than it takes), or that the drive
// could not be checked (a run holds the solver, or its period is too long to
// solve at once): never a pass then.
using ElGetDriveRefusalFn = const char16_t *(*)();
// Private, for the host's Check: "" or the run's refusal of the Dice page's
// dice against the die list as it would be saved, with its cure.
using ElGetLinkingRefusalFn = const char16_t *(*)();
// Private, for the host's Check: 0 when no diode of the circuit names the
// LED type; else the first such diode's element ID in *id and 1 when the
// circuit drives the dice (currents from its simulation: the lamp's run takes
// the diode's curve from the type, so a fault of it refuses the run though no
// die holds it), 2 when it does not (only the circuit's own run needs it).
using ElGetLedTypeDiodeFn = std::int32_t (*)(const char16_t *name, std::int32_t *id);
// Writes "Electric.txt" into the current folder: 0 written, -1 not.
using AboutDllFn = std::int32_t (*)();

// Entries kept for old callers; nothing calls them and their results are fixed.
using ElCheckAllFn = const char16_t *(*)(std::int32_t);
using ElKvasiStationarFn = const char16_t *(*)(std::int32_t, std::int32_t);
using ElNonStationarFn = const char16_t *(*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t, std::int32_t);
using ElStartParameterFn = void (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                    std::int32_t);
using ElEnabledFn = void (*)(std::int32_t);
using ElGetPowerFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
using ElSetTemperatureFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t);
using ElRunSolverFn = void (*)();
using ElFixResultFn = void (*)();
using ElPeriodFn = double (*)();
using ElCurrentSettingsFn = std::int32_t (*)();
using ElRestoreResultsFn = void (*)(std::int32_t);
}

// Exported variables (void*, a QWidget* or null while the window is closed):
// _FormTest, _Form1, _FormColor, _FormElement, _FormLink, _FormSolver.
