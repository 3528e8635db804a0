#pragma once

#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <string>

// The outside libraries the geometry library calls, bound by name from the
// program folder at their first use. Each binder keeps its library loaded for the
// life of the geometry library; an entry that is missing stays null and its
// callers skip it.

// Comm: docking of the editor's windows, the host's wait panel and the hooks.
struct CommLibrary {
    CmStartCommFn StartComm = nullptr;
    CmStopCommFn StopComm = nullptr;
    CmAddProcOnMessageFn AddProcOnMessage = nullptr;
    CmAddProcOnKeybordFn AddProcOnKeybord = nullptr;
    CmFitWindowsFn FitWindows = nullptr;
    CmRegWindowAsParentFitFn RegWindowAsParentFit = nullptr;
    CmUnRegWindowFn UnRegWindow = nullptr;
    CmRegWindowAsParentFn RegWindowAsParent = nullptr;
    CmPaintCaptionsFn PaintCaptions = nullptr;
    CmShowWaitPanelFn ShowWaitPanel = nullptr;
    CmHideWaitPanelFn HideWaitPanel = nullptr;
    CmSetWaitPanelProgressFn SetWaitPanelProgress = nullptr;
    CmIsWaitPanelVisibleFn IsWaitPanelVisible = nullptr;
    CmEnableMainWindowFn EnableMainWindow = nullptr;
    CmProcessMessagesFn ProcessMessages = nullptr;

    // Binds on the first call; true when docking is available.
    bool Bind();

  private:
    bool tried = false;
    platform::SharedLibrary library;
};

// Dialog: the message boxes and the questions.
struct DialogLibrary {
    DlgInformationFn Information = nullptr;
    DlgInformationAutoHideFn InformationAutoHide = nullptr;
    DlgStopFn Stop = nullptr;
    DlgExclamationFn Exclamation = nullptr;
    DlgYesNoFn YesNo = nullptr;
    DlgYesNoExclamationFn YesNoExclamation = nullptr;
    DlgYesNoCancelFn YesNoCancel = nullptr;
    DlgPrintYesNoFn PrintYesNo = nullptr;

    // Binds on the first call; true when the library is there.
    bool Bind();

  private:
    bool tried = false;
    platform::SharedLibrary library;
};

// A list library of the program folder: Materials (MtGetNChanges,
// MtGetMaterialsList) or LED (LdGetNChanges, LdGetLEDsList). Binding is tried
// again at every call while the library or an entry is missing.
struct ListLibrary {
    using CountFn = std::int32_t (*)();
    using ListFn = const char16_t *(*)();

    enum State { Usable, FileMissing, EntryMissing };

    using AddFn = std::int32_t (*)(const char16_t *names);
    using DroppedFn = const char16_t *(*)(std::int32_t change);

    // addEntry and droppedEntry, when given, are bound too but not needed for Usable.
    ListLibrary(std::string name, std::string countEntry, std::string listEntry, std::string addEntry = {},
                std::string droppedEntry = {});
    State Bind();
    // What Bind found wrong, in the editor's words: "libLED.so not found." or
    // "libLED.so - function LdGetNChanges not found."; empty when usable.
    std::string Problem() const;

    CountFn GetNChanges = nullptr;
    ListFn GetList = nullptr;
    // Adds the names ("name;name;") the list lacks; null without the entry.
    AddFn Add = nullptr;
    // The names edits counted `change` or later took out of the list
    // ("name;name;"); null without the entry.
    DroppedFn GetDropped = nullptr;

  private:
    std::string name;
    std::string countEntry;
    std::string listEntry;
    std::string addEntry;
    std::string droppedEntry;
    platform::SharedLibrary library;
};

// The hub's feature list (PrgCfgGetFeatures of libCasedeck.so); empty without it.
struct HubLibrary {
    using FeaturesFn = const char16_t *(*)();
    FeaturesFn GetFeatures = nullptr;
    bool Bind();

  private:
    bool tried = false;
    platform::SharedLibrary library;
};

// The folder the libraries are loaded from: the geometry library's own folder,
// which is the program folder.
std::string HostLibraryFolder();
