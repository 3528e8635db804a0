#pragma once

#include <cstdint>

// The exports of libDialog.so: the suite's message and question boxes, bound by
// name from the program folder. Texts are zero-terminated UTF-16 (a null text is
// taken as empty). Window handles are void* holding a QWidget*; a null owner
// stands for the window given to DlgSetHandleMain.
//
// Box results (32-bit): 0 or more means yes (or OK), below 0 means no or cancel.
// Callers commonly use -3 for "Dialog not bound", so no box returns it.
//
// Without a QApplication, or when called off its thread, the boxes are written to
// stderr and answered with their default (OK for the one-button boxes, cancel for
// the questions).
extern "C" {

enum : std::int32_t {
    DlgResultOk = 0,        // the one-button boxes
    DlgResultYes = 1,
    DlgResultYesToAll = 2,
    DlgResultNo = -1,
    DlgResultCancel = -2,   // Cancel, Esc or the box closed otherwise
    DlgResultNoToAll = -4
};

// (owner, text, caption) -> one of the results above.
using DlgInformationFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// Information that closes itself after 1.5 s; OK.
using DlgInformationAutoHideFn = std::int32_t (*)(void *owner, const char16_t *text,
                                                  const char16_t *caption);
// Error (stop image), OK.
using DlgStopFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// Warning (exclamation image), OK.
using DlgExclamationFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// Question, Yes No: DlgResultYes or DlgResultNo (DlgResultCancel when closed otherwise).
using DlgYesNoFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// Warning, Yes No.
using DlgYesNoExclamationFn = std::int32_t (*)(void *owner, const char16_t *text,
                                               const char16_t *caption);
// Question, Yes No Cancel.
using DlgYesNoCancelFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// Printer image, Yes No.
using DlgPrintYesNoFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
// "Stop the running work?" kind of question: warning, Yes No.
using DlgTerminateYesNoFn = std::int32_t (*)(void *owner, const char16_t *text,
                                             const char16_t *caption);
// Question, Yes, Yes to all, No, No to all (and Cancel): DlgResultYes,
// DlgResultYesToAll, DlgResultNo, DlgResultNoToAll or DlgResultCancel.
using DlgYesNoYesToAllNoToAllFn = std::int32_t (*)(void *owner, const char16_t *text,
                                                   const char16_t *caption);
// The window that owns boxes called with a null owner (the host's main window).
// Returns 1.
using DlgSetHandleMainFn = std::int32_t (*)(void *applicationWindow);
// 1 when the text, blanks at its ends aside, is one finite real number ("." or
// "," as the decimal sign, optional exponent); else 0.
using IsRealInStringFn = std::int32_t (*)(const char16_t *text);

// Private, for tests: while a capture is set no box is shown; every box calls it
// with the export's name ("DlgYesNo"), the text and the caption, and returns
// what it returns. A null capture shows boxes again. Returns 1.
using DlgCaptureFn = std::int32_t (*)(void *context, const char16_t *entry, const char16_t *text,
                                      const char16_t *caption);
using DlgSetCaptureFn = std::int32_t (*)(DlgCaptureFn capture, void *context);

// Private, for the project hub: while a gatherer is set, the one-button boxes
// (information, stop, exclamation) are not shown but handed to it with the same
// arguments as a capture, and answered with what it returns; questions are
// asked as usual. A null gatherer shows them again. Returns 1.
using DlgSetGatherFn = std::int32_t (*)(DlgCaptureFn gather, void *context);
}
