// libBlocktune.so: the lamp's block and bound parameter editor. Every export
// runs on the host's window thread and ends in a catch-all.

#include "block_params/EpModule.h"
#include "block_params/lamp/EdBlockParam.h"
#include "platform/Export.h"

#include <cstdint>

namespace {

BlockParamForm *MakeForm() { return new blocktune::TFormBlockParam; }

EpModule &Module() {
    static EpModule module(MakeForm, __DATE__);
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
        return u"";
    }
}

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
        return 0;
    }
}

// Block and bound parameters.
LUCIDRA_EXPORT std::int32_t EpBoundsExists() { return 3; }

LUCIDRA_EXPORT const char16_t *EpGetVersion() {
    try {
        return Module().Version();
    } catch (...) {
        return u"";
    }
}

// Kept for hosts that pass their geometry window; nothing uses it.
LUCIDRA_EXPORT void EpGeomHandle(std::int32_t) {}
