#pragma once

#include <cstdint>

// The exports of libGeometry.so (the lamp geometry) and libRotashape.so (the dice
// geometry): one source built twice, each library with its own document, so the
// hub binds both by name with the same typedefs. Every export is called on the
// host's window thread. Texts are zero-terminated UTF-16 and are copied on entry.
// Window handles are void* holding a QWidget*. Lengths are in the unit given at
// opening ("mm" for the lamp, "um" for the dice).
extern "C" {

// Opens the editor in pageWindow: its main window (coordinate strip, the
// Geometry, Blocks and Grids pages, the view controls) is docked through Comm's
// CmRegWindowAsParentFit when libComm.so is in the program folder, otherwise
// parented directly. It shows the library's drawing: the one loaded or made
// before, else an empty one with the defaults below (no change counted). flags: bit 0 axisymmetric (1 for the lamp, 0 for the dice),
// bit 1 multi-block. blockParamLibrary is the file name of the block-parameter
// editor library. pageWidth and pageHeight (in the length unit) and digits
// (decimals of coordinates) are the defaults of every new drawing; editorName
// names the editor ("Geometry", "Rotashape") and its settings section
// "Draw-<editorName>" in the settings file named after the host program with
// ".ini". The other exports work before the first open too (on a drawing
// without a window).
using GmOpenGeometryEditorFn = void (*)(void *applicationWindow, void *pageWindow, std::int32_t flags,
                                        const char16_t *blockParamLibrary, const char16_t *lengthUnit,
                                        std::int32_t pageWidth, std::int32_t pageHeight,
                                        std::int32_t digits, const char16_t *editorName);
// Closes the editor window and its tool windows and writes its settings; the
// drawing stays for the other exports.
using GmCloseGeometryEditorFn = void (*)();
// A new empty drawing that counts as one change (GmGetNChanges gives 1).
using GmMakeNewGeometryFn = void (*)();
// The drawing's change counter (0 after a load).
using GmGetNChangesFn = std::int32_t (*)();
// The page came to the front (the first call after the library was loaded also
// fits the view to the page). When libMaterials.so's MtGetNChanges differs from
// the count last merged (a new, made or loaded drawing always merges), merges
// MtGetMaterialsList (items "name|caption;") into the drawing's materials; blocks
// lose materials no longer listed. Without libMaterials.so of the program folder,
// or without one of its two entries, the box "libMaterials.so not found." (or
// "... - function MtGetNChanges not found.") goes through Dialog and nothing
// changes.
using GmOnShowPageFn = void (*)();
// The same with libLED.so's LdGetNChanges and LdGetLEDsList: the LED types are
// the materials of the dice. Without the library "libLED.so not found.", without
// an entry "libLED.so - function LdGetNChanges not found." (caption "Geometry"),
// at every call; nothing changes.
using GmOnShowPageLedFn = void (*)();
// Reads the drawing from the named section ("%Geometry", "%ActiveGeometry").
// 1 on success, also when the section is absent (then the drawing is empty); 0
// when the file cannot be read or the section is damaged (the drawing is then
// empty, and the message goes through Dialog).
using GmLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Appends the drawing under the section name, then the solver sections "%GRIDS",
// "%BLOCKS", "%BLOCKSPARAMETERS" and "%BOUNDSPARAMETERS". 1 on success, 0 when
// the file could not be written (no message).
using GmSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Checks the drawing and prepares its grids; the fault ("Geometry") or the grid
// message ("Grids") goes through Dialog. 1 when the drawing passed, else 0.
using GmCheckDataFn = std::int32_t (*)();
// Private, for the project hub's check: the radius of the lamp's heterostructure
// (the one edge whose bound parameter has OPTIC=Active, the larger x of its
// ends), in the drawing's units; 0 when the drawing names none.
using GmGetHeterostructureRadiusFn = double (*)();
// Private, for the project hub's check: the dice drawing's next checks take
// the lamp's heterostructure radius (in the lamp's units, mm; 0: not known, the
// outline need only lie on one circle).
using GmSetHeterostructureRadiusFn = void (*)(double radius);
// Private, for the project hub's check: the lamp's size as the run's far field
// must hold it (the farthest corner of the box round its grid nodes from the
// axis's origin, mm), on the grids a save writes. -1 for the dice drawing, or
// when a grid is missing or cannot be read (the run then fails before its far
// field).
using GmGetLampSizeFn = double (*)();
// The library's version text: always empty.
using GmGetVersionFn = const char16_t *(*)();
// 1 when a block of the drawing carries the material (its solver name), else 0.
using GmIsMaterialUsedFn = std::int32_t (*)(const char16_t *materialName);
// Renames the material in the drawing's list and in every block tagged with it.
using GmRenameMaterialFn = void (*)(const char16_t *oldName, const char16_t *newName);
// Checks the drawing (no wait panel, no box); when it is valid, writes the text
// description of the frame (low 16 bits) to the file, replacing it. Returns the
// check's fault text, "I/O error." when the file could not be written, or the
// empty text on success; an invalid drawing leaves the file untouched.
using GmExportToTextFileFn = const char16_t *(*)(const char16_t *file, std::int32_t frame);
// Private, for the project hub: what waits for the page's Apply or Cancel (clicks
// on the Blocks page, a block name typed, matching marks on the Grids page), one
// line each, else ""; *asks is then 1. They are no change of the drawing yet, and
// a save leaves the clicks out. The same pair of entries, with its own prefix, is
// what every editor library with a page tells the hub of what waits on it.
using GmGetPendingEditFn = const char16_t *(*)(std::int32_t *asks);
// Private, for the project hub: apply 1 keeps what waits as Apply does (a name
// the page refuses stays waiting), 0 drops it as Cancel does.
using GmSettlePendingEditFn = void (*)(std::int32_t apply);
// Private, for the project hub: the blocks whose grid a save leaves out, one
// a line, each as Check and the solver name it ("Lens" (ID=2)); "" when every
// block has its grid.
using GmGetBlocksWithoutGridFn = const char16_t *(*)();
// Private, for the project hub, before it writes the project: makes the grids
// as the save will, and returns the question to ask when the save would leave
// out grids the file last read or written holds ("Save without the grids of 4
// blocks?", then the blocks and why, one paragraph); "" when it would not.
// GmSaveToFile itself never asks.
using GmGetGridsLostBySaveFn = const char16_t *(*)();
// Private, for the project hub, around the reading of another project: the
// library keeps which blocks the open project's file holds grids for, and gets
// it back with kept = 1 when that project comes back (read from a copy the hub
// wrote aside, which is no project file); kept = 0 when the other one stays.
using GmHoldFileFn = void (*)();
using GmReleaseFileFn = void (*)(std::int32_t kept);
// Private, for the project hub, around its Check: the checks in between that
// read the drawing as a save writes it (GmCheckData's grids, GmGetLampSize)
// share one copy, written at the first of them; a failed write stays failed
// for each. The release drops it.
using GmHoldCheckCopyFn = void (*)();
using GmReleaseCheckCopyFn = void (*)();
// Private, for the project hub, while it holds the copy: the copy's file for
// a reader in another library, written if not yet (or anew after an edit)
// and removed at the release. 1 with *text the file; 0 with *text why it
// could not be written ("Can not write file <file>: <cause>."); -1 with *text
// "" when no copy is held.
using GmGetCheckCopyFileFn = std::int32_t (*)(const char16_t **text);
}
