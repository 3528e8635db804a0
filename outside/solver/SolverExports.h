#pragma once

#include <cstdint>

// The exports of libSolver.so, the Solver page of the host shell, as the hub
// binds them by name. Texts are zero-terminated UTF-16. Window handles are
// void* holding a QWidget*. Integer results of loads and saves: 1 success,
// 0 failure.
extern "C" {
// Creates the page (on the first call) inside pageWindow and shows it;
// applicationWindow owns the page's message boxes.
using RtShowQuiroFn = void (*)(void *applicationWindow, void *pageWindow);
// The page widget, nullptr before RtShowQuiro.
using RtGetHandleFn = void *(*)();
// The host shows the page again.
using RtOnShowPageFn = void (*)();
// Closes the page window (a run in progress is stopped first); the settings stay.
using RtCloseFn = void (*)();
// Every setting back to its default, unknown lines dropped, no project file.
using RtClearFn = void (*)();
// Reads the settings from the named section of file ("%Solver"): one
// "key=value;" line per setting ("," or "." in numbers); lines of unknown keys
// are kept for the next save, a value that is not of its setting's kind keeps
// the default. An absent section gives the defaults; 0 when the file cannot be
// read. The file becomes the project the page runs.
using RtLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Appends the section, one "key=value;" line per setting in the option table's
// order, the kept lines and "%END", to file (the hub's temporary file; the page
// finds it again under the project's name after the hub's rename).
using RtSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// The hub tries to open another project and may come back to this one: until
// RtReleaseRun the page keeps the run it shows (log, result files, figures),
// whatever the hub clears, loads and saves (a copy kept aside) meanwhile.
using RtHoldRunFn = void (*)();
// kept 1: the project before the hold came back (its section was read again):
// the page shows its run and runs its file, edited when it was before the hold.
// kept 0: the project loaded meanwhile stays, and the page forgets the run.
using RtReleaseRunFn = void (*)(std::int32_t kept);
// The settings' change count: it only grows (every stored change, load or
// clear that changed a value adds one).
using RtGetNChangesFn = std::int32_t (*)();
// Private, for the project hub: "Settings typed on the Solver page wait for
// Apply." with *asks 1 while the page's fields differ from the stored settings
// by the user's typing, else "". RtSettlePendingEdit applies them (apply 1; a
// value refused leaves them typed and the page's status says why) or shows the
// stored settings again (0).
using RtGetPendingEditFn = const char16_t *(*)(std::int32_t *asks);
using RtSettlePendingEditFn = void (*)(std::int32_t apply);
// Private, for the project hub's check: the run's own refusal of a far field
// that cannot hold a lamp of lampSize (mm, as the lamp's grids give it) with
// the stored settings, with the radius that would; "" when it holds it, or when
// a run of these settings sets up no far field (the heat alone, the circuit).
// A refusal is the page's: its next Run that the check stops says it so.
using RtGetFarFieldRefusalFn = const char16_t *(*)(double lampSize);
}
