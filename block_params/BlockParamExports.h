#pragma once

#include <cstdint>

// The exports of the block-parameter editor libraries: libBlocktune.so (lamps:
// block conversion media, bound optics and heat; eleven exports) and
// libBlockpeek.so (dice: block parameters as free lines; ten, no EpGeomHandle).
// The geometry editor binds them by name with these typedefs. Every export is
// called on the host's window thread and throws nothing.
//
// Texts are zero-terminated UTF-16; a text argument is copied at once and a null
// pointer counts as an empty text. A returned text belongs to the library: it
// stays valid until the next EpGetVersion, EpGetParam or EpFormatParam of the same
// library, and is never null. Window handles are void* holding a QWidget*.
extern "C" {

// Creates the library's one form as a borderless child at (0, 0) of
// parentWindow and shows it; applicationWindow is kept as the owner of the
// library's top-level windows. Call again only after EpClose.
using EpOpenFn = void (*)(void *applicationWindow, void *parentWindow);
// Closes and frees the form. Until then the form refuses every close request.
using EpCloseFn = void (*)();
// Shows the page of the mode (1 block parameters, 2 bound parameters; Blockpeek
// has one page whatever the mode) and writes its size in pixels to *width and
// *height; another mode (Blocktune) shows no page and leaves both unchanged. The
// form is then resized to *width by *height.
using EpSetModeFn = void (*)(std::int32_t mode, std::int32_t *width, std::int32_t *height);
// Shows a parameter text in the form; the edit counter is reset by Blocktune
// (0, or 1 for the bare words "Smooth", "Mirror", "Active" of older files).
using EpDisplayParamFn = void (*)(const char16_t *text);
// Enables or disables editing; false also clears the page (Blocktune: no kinds,
// no panels; Blockpeek: no lines). Called with "a selection exists".
using EpEnableFn = void (*)(std::int32_t flag);
// The parameter text built from the form (empty for Blocktune before EpSetMode).
using EpGetParamFn = const char16_t *(*)();
// The text of a block (kind 1) or bound (kind 2) as the host's information panel
// shows it: the text itself.
using EpFormatParamFn = const char16_t *(*)(std::int32_t kind, const char16_t *text);
// The edit counter: only a difference from a value noted earlier matters.
using EpGetNChangesFn = std::int32_t (*)();
// Pages offered: bit value 1 block parameters, 2 bound parameters (Blocktune 3,
// Blockpeek 1).
using EpBoundsExistsFn = std::int32_t (*)();
// The library's build date, "DD-MMM-YYYY" (month in English capitals).
using EpGetVersionFn = const char16_t *(*)();
// Blocktune only: keeps the geometry window's handle, which nothing uses.
using EpGeomHandleFn = void (*)(std::int32_t handle);
}
