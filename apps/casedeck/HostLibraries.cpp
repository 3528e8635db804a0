/*
 * Binds the shell to its two libraries at run time and keeps their exports as typed function
 * pointers, looked up by name. Load takes Comm first and carries on without it, then the hub,
 * whose failure ends the load with a message. Load has to succeed before the hub's pointers are
 * used.
 */
#include "apps/casedeck/HostLibraries.h"

#include "platform/ProgramFolder.h"

#include <filesystem>

bool HostLibraries::Load(const std::string &folder_, std::string *error) {
    // The closing slash matters below: a file name is appended directly, and the message cuts one
    // character off the end.
    folder = platform::AddSlash(folder_);
    // Without Comm the pages are not docked and there is no Tools menu; the
    // shell still works.
    if (comm.LoadFromFolder(folder, "Comm")) {
        cmSetHost = comm.Function<CmSetHostFn>("CmSetHost");
        cmCanClose = comm.Function<CmCanCloseFn>("CmCanClose");
    }
    std::string why;
    if (!hub.LoadFromFolder(folder, "Casedeck", &why)) {
        // The error_code form of exists does not throw; a failed lookup counts as not found. The
        // loader's own reason is kept when the file is there.
        std::error_code missing;
        *error = std::filesystem::exists(folder + "libCasedeck.so", missing)
                     ? why
                     : "libCasedeck.so not found in " + folder.substr(0, folder.size() - 1) + ".";
        return false;
    }
    openPage = hub.Function<PrjCfgOpenPageFn>("PrjCfgOpenPage");
    onShowPage = hub.Function<PrjCfgOnShowPageFn>("PrjCfgOnShowPage");
    closeAllPages = hub.Function<PrjCfgCloseAllPagesFn>("PrjCfgCloseAllPages");
    createNew = hub.Function<PrjCfgCreateNewFn>("PrjCfgCreateNew");
    loadFromFile = hub.Function<PrjCfgLoadFromFileFn>("PrjCfgLoadFromFile");
    saveToFile = hub.Function<PrjCfgSaveToFileFn>("PrjCfgSaveToFile");
    getNChanges = hub.Function<PrjCfgGetNChangesFn>("PrjCfgGetNChanges");
    getSavedNChanges = hub.Function<PrjCfgGetSavedNChangesFn>("PrjCfgGetSavedNChanges");
    getProjectState = hub.Function<PrjCfgGetProjectStateFn>("PrjCfgGetProjectState");
    checkData = hub.Function<PrjCfgCheckDataFn>("PrjCfgCheckData");
    getBlocksWithoutGrid = hub.Function<PrjCfgGetBlocksWithoutGridFn>("PrjCfgGetBlocksWithoutGrid");
    getPendingEdit = hub.Function<PrjCfgGetPendingEditFn>("PrjCfgGetPendingEdit");
    settlePendingEdit = hub.Function<PrjCfgSettlePendingEditFn>("PrjCfgSettlePendingEdit");
    // The PrgCfg spelling here and in the two menu entries is part of the looked-up name.
    defaultFileExt = hub.Function<PrgCfgDefaultFileExtFn>("PrgCfgDefaultFileExt");
    verInfo = hub.Function<PrjCfgVerInfoFn>("PrjCfgVerInfo");
    mainCaption = hub.Function<PrjCfgMainCaptionFn>("PrjCfgMainCaption");
    about = hub.Function<PrjCfgAboutFn>("PrjCfgAbout");
    makeMainMenu = hub.Function<PrgCfgMakeMainMenuFn>("PrgCfgMakeMainMenu");
    onMainMenuClick = hub.Function<PrgCfgOnMainMenuClickFn>("PrgCfgOnMainMenuClick");
    return true;
}
