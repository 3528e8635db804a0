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
// Every setting back to its default; the change count becomes 0.
using RtClearFn = void (*)();
// Reads the settings from the named section of file ("%Solver"); an absent
// section keeps the defaults. The file becomes the project the page runs.
using RtLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Appends the section with one "key=value;" line per setting to file.
using RtSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Edits of the settings since the last clear, load or save.
using RtGetNChangesFn = std::int32_t (*)();
}
