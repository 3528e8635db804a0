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
// Every library starts empty, then reads its section. 1 when the file was opened;
// 0 when the previous project stays open: the file is not a project file ("<file>
// is not a project file."), it is open in another casedeck and the user did not
// open it read-only, or parts of it could not be read (one box names them) and
// the user kept the previous project. A part is damaged also when a library took
// it though the file ends inside it (its last section has no "%END" line: the
// file was cut) or lacks a section the library writes with it; a file without
// one of the parts (every save writes all of them) is damaged likewise, the
// missing parts named. Opened anyway, a drawing read whole keeps its blocks'
// materials (the dice's LED types) as names without properties when the
// Materials (LED) part is lost.
using PrjCfgLoadFromFileFn = std::int32_t (*)(const char16_t *file);
// Writes every library's sections into a temporary file in the file's folder (the
// folder of the file a symbolic link names, also one that does not exist yet) and
// renames it over the file only when all succeeded: 1. Otherwise 0, the old file
// is left as it was and a message names the library that failed, or the cause
// ("Can not write file <file>: <cause>."). A file without write permission is
// refused, also for root. The open
// project's own file is replaced only after asking when it was read damaged or
// changed on disk since; a file open in another casedeck is refused, the open
// project too while it was opened read-only and the other still holds it. Sections of a
// missing library are carried over from the project file opened last.
using PrjCfgSaveToFileFn = std::int32_t (*)(const char16_t *file);
// The sum of every library's change counter; counters only grow.
using PrjCfgGetNChangesFn = std::int32_t (*)();
// Private, for the host shell: the sum of PrjCfgGetNChanges as of the last new,
// load or successful save of the project, whoever asked for it (the Solver page
// saves before a run); -1 before any.
using PrjCfgGetSavedNChangesFn = std::int32_t (*)();
// Private, for the host shell: flags of the open project beyond its counters.
// 1: it is open in another casedeck and was opened read-only; 2: it was read
// damaged, with parts left empty; either way a save needs a new name. 4: it
// differs from its file though no counter moved (read damaged, or kept after a
// refused open).
enum : std::int32_t { PrjCfgReadOnly = 1, PrjCfgNewNameNeeded = 2, PrjCfgChangedUncounted = 4 };
using PrjCfgGetProjectStateFn = std::int32_t (*)();
// Private, for the host shell: what waits on an editor page (typed and not yet
// left, a table cell being typed, clicks or marks not applied), one line each;
// "" when nothing does. *asks is 1 when some of it waits for its page's Apply:
// the text then names only that, and the host asks Apply, Discard or Cancel
// before it saves or lets the page or the project go. Otherwise the rest is
// stored without asking.
using PrjCfgGetPendingEditFn = const char16_t *(*)(std::int32_t *asks);
// Private, for the host shell: stores what is stored without asking (a value the
// page refuses is put back alone, and its page says why), then applies (apply 1)
// or drops (0) what waits for Apply. An Apply the page refuses leaves it waiting.
using PrjCfgSettlePendingEditFn = void (*)(std::int32_t apply);
// 1 when the lamp and then the dice geometry, the materials, the LED types and
// the phosphors passed their checks.
using PrjCfgCheckDataFn = std::int32_t (*)();
// Private, for the host shell: the blocks of the lamp and the dice geometry that
// have no grid, as the solver will name them, with where to mesh them ("Grid in
// 1 block not found: "Lens" (ID=2). Mesh it on the Grids page of the lamp
// geometry."), followed by the word that every die stands at 0 mA, where it
// does; "" when no run is kept from its start so.
using PrjCfgGetBlocksWithoutGridFn = const char16_t *(*)();
using PrjCfgGetNChangesActiveGeometryFn = std::int32_t (*)();
// Appends the dice geometry as "%ActiveGeometry" with its block sections: 1 on success.
using PrjCfgSaveActiveGeometryFn = std::int32_t (*)(const char16_t *file);
// Private, for the circuit's judgements in Check: the dice geometry's copy
// that Check holds, written once for all its judgements and removed when
// Check ends. 1 with *text the copy's file; 0 with *text why it could not be
// written ("Can not write file <file>: <cause>."); -1 with *text "" when no
// Check holds one (write a dump of your own then).
using PrjCfgGetActiveGeometryCheckCopyFn = std::int32_t (*)(const char16_t **text);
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
