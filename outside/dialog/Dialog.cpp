// Dialog: the suite's message and question boxes for libraries that bind them by
// name. The boxes are the foundation's forms; the four-answer question is ours.
// Results and the capture hook are described in DialogExports.h.

#include "outside/dialog/DialogBoxes.h"
#include "platform/Export.h"
#include "platform/NumberText.h"
#include "platform/Utf16.h"

#include <cmath>
#include <string>

using dialog::BoxKind;
using dialog::ShowBox;

// An exception ends inside the export and becomes a plain result. For the one-button boxes that is
// OK (0), the same answer the user could have given.
LUCIDRA_EXPORT std::int32_t DlgInformation(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgInformation", BoxKind::Information, owner, text, caption);
    } catch (...) {
        return DlgResultOk;
    }
}

LUCIDRA_EXPORT std::int32_t DlgInformationAutoHide(void *owner, const char16_t *text,
                                                   const char16_t *caption) {
    try {
        // The name passed along is the export's own. A capture or gatherer can tell this box from
        // DlgInformation by it, since the kind itself is not handed over.
        return ShowBox(u"DlgInformationAutoHide", BoxKind::InformationAutoHide, owner, text, caption);
    } catch (...) {
        return DlgResultOk;
    }
}

LUCIDRA_EXPORT std::int32_t DlgStop(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgStop", BoxKind::Stop, owner, text, caption);
    } catch (...) {
        return DlgResultOk;
    }
}

LUCIDRA_EXPORT std::int32_t DlgExclamation(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgExclamation", BoxKind::Exclamation, owner, text, caption);
    } catch (...) {
        return DlgResultOk;
    }
}

// A question that fails answers Cancel (-2) and not OK: callers take 0 or more as yes, so an error
// must come out below 0.
LUCIDRA_EXPORT std::int32_t DlgYesNo(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgYesNo", BoxKind::YesNo, owner, text, caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgYesNoExclamation(void *owner, const char16_t *text,
                                                const char16_t *caption) {
    try {
        return ShowBox(u"DlgYesNoExclamation", BoxKind::YesNoExclamation, owner, text, caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgYesNoCancel(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgYesNoCancel", BoxKind::YesNoCancel, owner, text, caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgPrintYesNo(void *owner, const char16_t *text, const char16_t *caption) {
    try {
        return ShowBox(u"DlgPrintYesNo", BoxKind::PrintYesNo, owner, text, caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgTerminateYesNo(void *owner, const char16_t *text,
                                              const char16_t *caption) {
    try {
        // Shares its form kind with DlgYesNoExclamation; the entry name is what keeps the two
        // apart for a capture.
        return ShowBox(u"DlgTerminateYesNo", BoxKind::TerminateYesNo, owner, text, caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgYesNoYesToAllNoToAll(void *owner, const char16_t *text,
                                                    const char16_t *caption) {
    try {
        // Has its own form when widgets can be used. On the stderr path it is asked as Yes No
        // Cancel, so the two "to all" answers cannot come from there.
        return ShowBox(u"DlgYesNoYesToAllNoToAll", BoxKind::YesNoYesToAllNoToAll, owner, text,
                       caption);
    } catch (...) {
        return DlgResultCancel;
    }
}

LUCIDRA_EXPORT std::int32_t DlgSetHandleMain(void *applicationWindow) {
    try {
        // Held as a guarded pointer: once the window is destroyed, boxes without an owner get a
        // null parent.
        dialog::SetMainWindow(applicationWindow);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t IsRealInString(const char16_t *text) {
    try {
        std::string s = platform::Utf16ToUtf8(
            std::u16string_view(text ? text : u"", platform::Utf16Length(text)));
        // Empty text and text of blanks and tabs alone stop here with 0. Past this point a
        // non-blank character exists, so the search from the end must succeed.
        const auto first = s.find_first_not_of(" \t");
        if (first == std::string::npos)
            return 0;
        // For "  1,5 " the first non-blank is at 2 and the last at 4, so the length is 4 - 2 + 1 =
        // 3 and "1,5" remains.
        s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
        // The comma is a decimal sign, not a thousands separator: "1,234" is tested as 1.234.
        for (char &c : s)
            if (c == ',')
                c = '.';
        double value = 0;
        // Infinity and NaN do not count as real numbers, even if the parser takes them.
        return platform::ParseDouble(s, value) && std::isfinite(value) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t DlgSetCapture(DlgCaptureFn capture, void *context) {
    try {
        // The context is kept as a bare pointer and passed back at each captured box, so it must
        // stay valid until the capture is replaced or ended.
        dialog::SetCapture(capture, context);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t DlgSetGather(DlgCaptureFn gather, void *context) {
    try {
        // The gatherer is asked before the capture. With both set, DlgStop goes to the gatherer
        // and DlgYesNo to the capture.
        dialog::SetGather(gather, context);
        return 1;
    } catch (...) {
        return 0;
    }
}
