#pragma once

#include <cstdint>

// The exports of libMaterials.so: the materials of a project ("%Materials") and
// their page. Texts are zero-terminated UTF-16; a returned text belongs to the
// library and stays valid until the next call of the same export. Window
// handles are QWidget pointers. Integer results of load and save: 1 success,
// 0 failure.
//
// A material is one parameter line "NAME=<name>;COND=..;RHO=..;CP=..;
// RERFINDEX=..;ABSORINDEX=..;OPAQUE=N;" (units W/m/K, kg/m^3, J/kg/K, -, 1/cm);
// each value is a number or "#" and a user function of the "Materials" group
// (x, y, T). Lines are kept whole, so keys the page does not show survive.
extern "C" {
// Opens the page as a child of parentWindow (docked through Comm when present);
// applicationWindow owns the message boxes.
using MtShowMaterialsEditorFn = void (*)(void *applicationWindow, void *parentWindow);
// The page came to the front: the user-function lists are refreshed.
using MtOnShowPageFn = void (*)();
using MtCloseMaterialsEditorFn = void (*)();
// No materials; the change count becomes 0.
using MtClearFn = void (*)();
// Reads the named section ("%Materials"): a line "1 n" (version, count), then n
// lines beginning with "NAME=". A file without the section gives an empty set
// (1). A section cut short, with a line without "NAME=" or of a version above 4
// is refused (0, with a message) and the set is left empty.
using MtLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// The hub tries to open another project and may read this one back: MtHoldView
// notes the page's material, MtReleaseView (kept 1: this project was read back)
// selects it again; kept 0 leaves the page as the load made it.
using MtHoldViewFn = void (*)();
using MtReleaseViewFn = void (*)(std::int32_t kept);
// Appends the section to the file, with the properties typed on the page and
// not yet applied (a value the material cannot take is refused in a box).
using MtSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Edits since the last load or clear, and one more while the page holds typed
// properties not yet stored (a save does not reset it: the geometry library
// compares counts to see whether the list changed).
using MtGetNChangesFn = std::int32_t (*)();
// Private, for the project hub: a line saying that values typed on the page are
// not stored yet ("" when none), *asks 0: they are stored without asking, by
// MtSettlePendingEdit as leaving their field would (the argument is not used).
using MtGetPendingEditFn = const char16_t *(*)(std::int32_t *asks);
using MtSettlePendingEditFn = void (*)(std::int32_t apply);
// "name|name;" per material, in list order.
using MtGetMaterialsListFn = const char16_t *(*)();
// Private, for the geometry editor's merge: "name;name;" of the materials that
// the edits counted `change` or later (the edit that brought MtGetNChanges to
// it, and those after) took out of the list, by Delete or by Rename, since the
// last load or clear; each name once, also when it is in the list again.
using MtGetDroppedNamesFn = const char16_t *(*)(std::int32_t change);
// The project's check: 1 when every user function a material names is in the
// list and compiled, as the run takes it; else 0 after a stop box with the
// run's words ("Material <name>: ..."). As the run, it refuses only materials
// isUsed(name) says a block holds (all, without it): the faults of the others
// are said in one warning box, and pass.
using MtCheckDataFn = std::int32_t (*)(std::int32_t (*isUsed)(const char16_t *name));
// Private, for the geometry editor's materials file: each name of "name;name;"
// the set lacks is added as the page's New adds it (the page's default
// properties), one change each. The number added; a name the rule refuses is
// said in a stop box and left out.
using MtAddMaterialsFn = std::int32_t (*)(const char16_t *names);
}
