// The Ep exports both editor libraries share, over the form and the bound kinds
// each library gives (EpLibrary.h). Every export runs on the host's window
// thread and ends in a catch-all.

#include "block_params/EpLibrary.h"
#include "block_params/EpModule.h"
#include "platform/Export.h"

#include <cstdint>

namespace {

// The module is built inside the first export call that needs it, not at library load, so an
// exception from its constructor lands in that export's catch-all and the next call tries again.
// The date passed in is the day this source file was compiled.
EpModule &Module() {
    static EpModule module(MakeEditorForm, __DATE__);
    return module;
}

}  // namespace

LUCIDRA_EXPORT void EpOpen(void *applicationWindow, void *parentWindow) {
    try {
        Module().Open(applicationWindow, parentWindow);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void EpClose() {
    try {
        Module().Close();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void EpSetMode(std::int32_t mode, std::int32_t *width, std::int32_t *height) {
    try {
        Module().SetMode(mode, width, height);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void EpDisplayParam(const char16_t *text) {
    try {
        Module().DisplayParam(text);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void EpEnable(std::int32_t flag) {
    try {
        Module().Enable(flag);
    } catch (...) {
    }
}

LUCIDRA_EXPORT const char16_t *EpGetParam() {
    try {
        return Module().GetParam();
    } catch (...) {
        // A literal outlives the call, so even a failure returns a readable empty text and never
        // null.
        return u"";
    }
}

// The kind is ignored: block and bound texts take the same path.
LUCIDRA_EXPORT const char16_t *EpFormatParam(std::int32_t, const char16_t *text) {
    try {
        return Module().FormatParam(text);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT std::int32_t EpGetNChanges() {
    try {
        return Module().NChanges();
    } catch (...) {
        // The same value an unopened form gives.
        return 0;
    }
}

// Does not go through the module, so the answer is the same before EpOpen and after EpClose.
LUCIDRA_EXPORT std::int32_t EpBoundsExists() { return EditorBoundKinds(); }

LUCIDRA_EXPORT const char16_t *EpGetVersion() {
    try {
        return Module().Version();
    } catch (...) {
        return u"";
    }
}
