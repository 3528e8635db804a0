// The exports of the project hub. Each is a thin wrapper over the one Hub object,
// made on the first call with the folder this library was loaded from (the
// program folder), and ends in a catch-all: nothing is thrown across.
#include "project_hub/CasedeckExports.h"
#include "project_hub/Hub.h"
#include "project_hub/Texts.h"
#include "platform/Export.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <string>

namespace {

// Never destroyed: destroying it would unload the editor libraries from an exit
// handler, after the host's QApplication is gone and while their own exit
// handlers may still be due. The process's exit finishes them in order.
hub::Hub &TheHub() {
    static hub::Hub *instance =
        new hub::Hub(platform::ModuleFolder(reinterpret_cast<const void *>(&TheHub)));
    return *instance;
}

std::u16string Text(const char16_t *text) {
    return text ? std::u16string(text, platform::Utf16Length(text)) : std::u16string();
}

// The five texts the hub hands out, each valid until the next call of its export.
std::u16string pageCaption;
std::u16string returnedText[5];
enum { FileExtSlot, FeaturesSlot, VersionSlot, CaptionSlot, AboutSlot };

const char16_t *Returned(int slot, const char16_t *text) {
    returnedText[slot] = text;
    return returnedText[slot].c_str();
}

}  // namespace

LUCIDRA_EXPORT const char16_t *PrjCfgOpenPage(std::int32_t pageType, void *applicationWindow,
                                              void *pageWindow) {
    try {
        pageCaption.clear();
        pageCaption = TheHub().OpenPage(pageType, applicationWindow, pageWindow);
        return pageCaption.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT void PrjCfgOnShowPage(std::int32_t pageType) {
    try {
        TheHub().OnShowPage(pageType);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void PrjCfgCloseAllPages() {
    try {
        TheHub().CloseAllPages();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void PrjCfgCreateNew() {
    try {
        TheHub().CreateNew();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgLoadFromFile(const char16_t *file) {
    try {
        return TheHub().LoadFromFile(Text(file)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgSaveToFile(const char16_t *file) {
    try {
        return TheHub().SaveToFile(Text(file)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgGetNChanges() {
    try {
        return TheHub().GetNChanges();
    } catch (...) {
        return 0;
    }
}

// Private, for the host shell: its own saves are not the only ones.
LUCIDRA_EXPORT std::int32_t PrjCfgGetSavedNChanges() {
    try {
        return TheHub().SavedNChanges();
    } catch (...) {
        return -1;
    }
}

// Private, for the host shell: what it shows beyond the change counters.
LUCIDRA_EXPORT std::int32_t PrjCfgGetProjectState() {
    try {
        return TheHub().ProjectState();
    } catch (...) {
        return 0;
    }
}

// Private, for the host shell: what waits on the editor pages.
LUCIDRA_EXPORT const char16_t *PrjCfgGetPendingEdit(std::int32_t *asks) {
    static std::u16string text;
    try {
        bool waitsForApply = false;
        text = TheHub().PendingEdit(&waitsForApply);
        if (asks)
            *asks = waitsForApply ? 1 : 0;
        return text.c_str();
    } catch (...) {
        if (asks)
            *asks = 0;
        return u"";
    }
}

LUCIDRA_EXPORT void PrjCfgSettlePendingEdit(std::int32_t apply) {
    try {
        TheHub().SettlePendingEdit(apply != 0);
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgCheckData() {
    try {
        return TheHub().CheckData() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Private, for the host shell: what no run gets past (the blocks without a
// grid, every die at 0 mA), for Check's status.
LUCIDRA_EXPORT const char16_t *PrjCfgGetBlocksWithoutGrid() {
    static std::u16string note;
    try {
        note = TheHub().RunRefusalNote();
        return note.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgGetNChangesActiveGeometry() {
    try {
        return TheHub().GetNChangesActiveGeometry();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgSaveActiveGeometry(const char16_t *file) {
    try {
        return TheHub().SaveActiveGeometry(Text(file)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgGetActiveGeometryCheckCopy(const char16_t **text) {
    static std::u16string copyText;
    try {
        const int held = TheHub().ActiveGeometryCheckCopy(copyText);
        *text = copyText.c_str();
        return held;
    } catch (...) {
        copyText.clear();
        *text = copyText.c_str();
        return -1;
    }
}

LUCIDRA_EXPORT std::int32_t PrjCfgSaveFunctAndLED(const char16_t *file) {
    try {
        return TheHub().SaveFunctAndLED(Text(file)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT const char16_t *PrgCfgDefaultFileExt() {
    try {
        return Returned(FileExtSlot, hub::DefaultFileExtText);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *PrgCfgGetFeatures() {
    try {
        return Returned(FeaturesSlot, hub::FeaturesText);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *PrjCfgVerInfo() {
    try {
        return Returned(VersionSlot, hub::VerInfoText);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *PrjCfgMainCaption() {
    try {
        return Returned(CaptionSlot, hub::MainCaptionText);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *PrjCfgAbout() {
    try {
        return Returned(AboutSlot, hub::AboutText);
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT void PrgCfgMakeMainMenu() {
    try {
        TheHub().MakeMainMenu();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void PrgCfgOnMainMenuClick(void *applicationWindow, const char16_t *itemPath) {
    try {
        TheHub().OnMainMenuClick(applicationWindow, Text(itemPath));
    } catch (...) {
    }
}
