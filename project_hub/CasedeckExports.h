#pragma once

#include <cstdint>

// The exports of libCasedeck.so, the project hub that the host shell loads and
// the circuit library binds by name. Texts are zero-terminated UTF-16; a returned
// text belongs to the hub and stays valid until the next call of the same export.
// Window handles are void* holding a QWidget*. Integer results: 1 success, 0 failure.
extern "C" {
// Page types: 1 "Lamp", 2 "Dice", 4 "Materials", 6 "LED Characteristics",
// 7 "Phosphor", 8 "Conversion", 9 "Circuit", 10 "Solver"; any other opens nothing.
// Opens the page's editor inside pageWindow and returns the tab caption ("" for
// no page). When the editor's library or entry is missing, the page window shows
// a notice ("libLED.so not found in <folder>.") instead.
using PrjCfgOpenPageFn = const char16_t *(*)(std::int32_t pageType, void *applicationWindow,
                                             void *pageWindow);
// Tells the page's library that its page is shown, then the previous LED,
// phosphor or conversion page that it was left.
using PrjCfgOnShowPageFn = void (*)(std::int32_t pageType);
using PrjCfgCloseAllPagesFn = void (*)();

// Project-wide operations over every editor library, in the hub's fixed order.
using PrjCfgCreateNewFn = void (*)();
// 1 when the file was handed to the libraries; 0 when it is not a project file
// (the message "<file> is not a project file." was shown and nothing changed).
using PrjCfgLoadFromFileFn = std::int32_t (*)(const char16_t *file);
// Writes every library's sections into a temporary file in the file's folder and
// renames it over the file only when all succeeded: 1. Otherwise 0, the old file
// is left as it was and a message names the library that failed. Sections of a
// missing library are carried over from the project file opened last.
using PrjCfgSaveToFileFn = std::int32_t (*)(const char16_t *file);
// The sum of every library's change counter; counters only grow.
using PrjCfgGetNChangesFn = std::int32_t (*)();
// Private, for the host shell: the sum of PrjCfgGetNChanges as of the last new,
// load or successful save of the project, whoever asked for it (the Solver page
// saves before a run); -1 before any.
using PrjCfgGetSavedNChangesFn = std::int32_t (*)();
// 1 when the lamp and then the dice geometry passed their checks.
using PrjCfgCheckDataFn = std::int32_t (*)();
using PrjCfgGetNChangesActiveGeometryFn = std::int32_t (*)();
// Appends the dice geometry as "%ActiveGeometry" with its block sections: 1 on success.
using PrjCfgSaveActiveGeometryFn = std::int32_t (*)(const char16_t *file);
// Appends "%Functions", then "%LED": 1 when both were written.
using PrjCfgSaveFunctAndLEDFn = std::int32_t (*)(const char16_t *file);

using PrgCfgDefaultFileExtFn = const char16_t *(*)();  // ".kvr"
using PrgCfgGetFeaturesFn = const char16_t *(*)();     // "slvLED|LED;slvLENS|Lens;"
using PrjCfgVerInfoFn = const char16_t *(*)();         // "2.0   (18-APR-2012)"
using PrjCfgMainCaptionFn = const char16_t *(*)();     // "Casedeck"
using PrjCfgAboutFn = const char16_t *(*)();           // three lines joined by "\r"

// Declares the user-function groups and adds "Tools;Functions" (Ctrl+F) through Comm.
using PrgCfgMakeMainMenuFn = void (*)();
// "Tools;Functions": the modal function editor, then the phosphor and LED
// editors re-read the functions. Other paths do nothing.
using PrgCfgOnMainMenuClickFn = void (*)(void *applicationWindow, const char16_t *itemPath);
}
