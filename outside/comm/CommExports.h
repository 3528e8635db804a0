#pragma once

#include <cstdint>

// The exports of libComm.so: the host's common services, bound by name from the
// program folder. Docking of editor windows into host pages, the wait panel,
// progress and busy marks on the main window, message and key hooks, the count of
// running computations, menu entries of the host and a safe halt.
//
// Texts are zero-terminated UTF-16. Window handles are void* holding a QWidget*.
// Every export returns a 32-bit integer: a flag (1 true, 0 false) where a result
// is described, else 1 when done and 0 when it could not be done (no such window,
// no QApplication). Widgets are handled on the GUI thread: the wait panel, the
// progress marks, CmEnableMainWindow and CmHalt may be called from any thread
// (from another one the work is posted to the GUI thread and 1 returned), the
// counts too; the other exports return 0 off the GUI thread.
//
// The host shell hands Comm its main window with CmSetHost; without it Comm acts
// on the window given to CmStoreMainHandle, or on nothing, and never crashes.
extern "C" {

// Menu clicks: the item's path as given to CmAddMenuItem ("Tools;Functions").
using CmMenuClickFn = void (*)(const char16_t *itemPath);
// Private, for the host shell: its QMainWindow (null to forget it) and the
// procedure called for clicks on menu items added by CmAddMenuItem (may be null).
// Items added before the host was set are put into its menu bar now.
using CmSetHostFn = std::int32_t (*)(void *mainWindow, CmMenuClickFn onMenuClick);
// Adds a menu item: a path of menu titles and the item's caption separated by ";"
// ("Tools;Functions"; menus are found by title, "&" ignored, or created before
// "Help"), and a shortcut in QKeySequence's portable form ("Ctrl+F", "" for none).
// Returns 1 when the item is in the host's menu bar, 0 when it is kept until a
// host is set (or the path is empty). A path added before ("&" ignored) is the
// same item: nothing is added and its first shortcut stays.
using CmAddMenuItemFn = std::int32_t (*)(const char16_t *itemPath, const char16_t *shortcut);
// Closes the host the normal way: a close is posted to the host's main window,
// whose close handling asks to save and may refuse; without a host the top-level
// windows are asked to close. Never ends the process at once.
using CmHaltFn = std::int32_t (*)();

// Start and end of the service for one editor; calls nest. When the last start
// is ended, the hooks are removed.
using CmStartCommFn = std::int32_t (*)();
using CmStopCommFn = std::int32_t (*)();
// The main window when no host was set (ignored while a host is set).
using CmStoreMainHandleFn = std::int32_t (*)(void *mainWindow);

// Hooks, through an application event filter. A message procedure sees every
// event of the GUI thread: message = the QEvent type number, value1 = the
// receiving QObject*, value2 = the QEvent*; nonzero means handled (the event is
// consumed). A key procedure sees each typed character once (first UTF-16 unit
// of a key press's text); nonzero means handled. Adding a procedure twice keeps
// one.
using CmMessageProc = std::int32_t (*)(std::uint32_t message, std::intptr_t value1,
                                       std::intptr_t value2);
using CmKeyProc = std::int32_t (*)(char16_t key);
using CmAddProcOnMessageFn = std::int32_t (*)(CmMessageProc procedure);
using CmAddProcOnKeybordFn = std::int32_t (*)(CmKeyProc procedure);

// The child becomes a borderless child widget of the parent, fills it and follows
// its size (the caller shows it).
using CmRegWindowAsParentFitFn = std::int32_t (*)(void *window, void *parent);
// The window becomes a tool window of the parent's top-level window: it stays
// above it and closes with it; its size and position are its own.
using CmRegWindowAsParentFn = std::int32_t (*)(void *window, void *parent);
// The tie made by either function above ends (the window keeps its parent).
using CmUnRegWindowFn = std::int32_t (*)(void *window);
// Every fitted window is resized to its parent now.
using CmFitWindowsFn = std::int32_t (*)();
// The same, for hosts that call it from a timer.
using CmProcessTimerFn = std::int32_t (*)();
// The window's position (pixels, in its parent or on the screen); the last one
// known when the window is gone, 0 when it was never seen.
using CmGetWindowXYFn = std::int32_t (*)(void *window, std::int32_t *x, std::int32_t *y);
using CmSetWindowXYFn = std::int32_t (*)(void *window, std::int32_t x, std::int32_t y);
// The tied windows are repainted.
using CmPaintCaptionsFn = std::int32_t (*)();

// flag 0 disables the main window, 1 enables it.
using CmEnableMainWindowFn = std::int32_t (*)(std::int32_t flag);

// The wait panel: an overlay in the middle of the main window with the text and a
// progress bar (a top-level panel without a main window). Showing it again
// replaces the text; it is painted before the call returns.
using CmShowWaitPanelFn = std::int32_t (*)(const char16_t *text);
using CmHideWaitPanelFn = std::int32_t (*)();
// 1 while the panel is shown.
using CmIsWaitPanelVisibleFn = std::int32_t (*)();
// percent 0..100 (clamped) on the panel's progress bar.
using CmSetWaitPanelProgressFn = std::int32_t (*)(std::int32_t percent);

// Progress in the main window's status bar: percent 0..100 (clamped) shows it,
// below 0 hides it.
using CmShowProgressFn = std::int32_t (*)(std::int32_t percent);
// A busy mark (a moving bar) in the main window's status bar: 1 on, 0 off.
using CmAnimationFn = std::int32_t (*)(std::int32_t on);

// Pending events of the GUI thread are processed; a call from inside such
// processing does nothing.
using CmProcessMessagesFn = std::int32_t (*)();

// Running computations: Begin and End nest; CmCanClose is 1 when none is open.
// An End without a Begin does nothing.
using CmBeginCountsFn = std::int32_t (*)();
using CmEndCountsFn = std::int32_t (*)();
using CmCanCloseFn = std::int32_t (*)();
}
