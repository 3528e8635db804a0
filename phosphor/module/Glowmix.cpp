// The exports of the phosphor library. Each one is a thin wrapper over the module
// (made on the first call) and ends in a catch-all: nothing is thrown across.
#include "phosphor/module/GlowmixExports.h"
#include "phosphor/module/GlowmixModule.h"
#include "phosphor/pages/PageFactory.h"
#include "platform/Export.h"

// "Version=1;Date=<build date>;", in a buffer that the next call overwrites.
LUCIDRA_EXPORT const char16_t *LmGetVersion() {
    try {
        return GlowmixModule().Version();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT void LmShowPhosphor(void *applicationWindow, void *parentWindow) {
    try {
        InstallPageFactory();
        GlowmixModule().ShowEditor(PhosphorPage, applicationWindow, parentWindow);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LmShowConversion(void *applicationWindow, void *parentWindow) {
    try {
        InstallPageFactory();
        GlowmixModule().ShowEditor(ConversionPage, applicationWindow, parentWindow);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LmOnShowPhosphorPage() {
    try {
        GlowmixModule().OnShowPhosphorPage();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LmOnShowConversionPage() {}

LUCIDRA_EXPORT void LmOnLeavePhosphorPage() {
    try {
        GlowmixModule().OnLeavePhosphorPage();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LmOnLeaveConversionPage() {}

LUCIDRA_EXPORT void LmReloadFormulas() {
    try {
        GlowmixModule().ReloadFormulas();
    } catch (...) {
    }
}

// 1 when both sections were read; otherwise 0, and a set whose section could not
// be read is empty (never the previous project's).
LUCIDRA_EXPORT std::int32_t LmLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        return GlowmixModule().LoadFromFile(file, section) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Appends the phosphor set under the section key and the media under
// "%Conversion"; 1 when both reached the file.
LUCIDRA_EXPORT std::int32_t LmSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        return GlowmixModule().SaveToFile(file, section) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t LmGetNChanges() {
    try {
        return GlowmixModule().NChanges();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void LmClear() {
    try {
        GlowmixModule().Clear();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void LmCloseEditors() {
    try {
        GlowmixModule().CloseEditors();
    } catch (...) {
    }
}

// The media names, each followed by ";".
LUCIDRA_EXPORT const char16_t *LmListConversion() {
    try {
        return GlowmixModule().ListConversion();
    } catch (...) {
        return u"";
    }
}

// The media that convert nothing, each as "<why><name>;".
LUCIDRA_EXPORT const char16_t *LmListClearConversion() {
    try {
        return GlowmixModule().ListClearConversion();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT std::int32_t LmCheckData() {
    try {
        return GlowmixModule().CheckData() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
