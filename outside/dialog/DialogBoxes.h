#pragma once

#include "outside/dialog/DialogExports.h"

#include <cstdint>

namespace dialog {

// The boxes behind the exports (GUI thread only). Answers are the results of
// DialogExports.h.
enum class BoxKind {
    Information,
    InformationAutoHide,
    Stop,
    Exclamation,
    YesNo,
    YesNoExclamation,
    YesNoCancel,
    PrintYesNo,
    TerminateYesNo,
    YesNoYesToAllNoToAll
};

// Shows the box (owner null: the main window), or hands it to the capture. The
// entry name is only for the capture.
std::int32_t ShowBox(const char16_t *entry, BoxKind kind, void *owner, const char16_t *text,
                     const char16_t *caption);

// The owner of boxes shown without one.
void SetMainWindow(void *window);
// A null procedure ends capturing.
void SetCapture(DlgCaptureFn capture, void *context);
// A null procedure ends gathering the one-button boxes.
void SetGather(DlgCaptureFn gather, void *context);

}  // namespace dialog
