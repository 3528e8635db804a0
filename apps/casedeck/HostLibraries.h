#pragma once

#include "outside/comm/CommExports.h"
#include "project_hub/CasedeckExports.h"
#include "platform/SharedLibrary.h"

#include <string>

// The libraries the host shell itself binds from its program folder: Comm (host
// services; optional) and the project hub (required). Entries that are missing
// stay null and their calls are skipped.
struct HostLibraries {
    // Loads libComm.so, then libCasedeck.so, from the folder. False with *error
    // set when the hub cannot be loaded.
    bool Load(const std::string &folder, std::string *error);

    std::string folder;
    platform::SharedLibrary comm;
    platform::SharedLibrary hub;

    CmSetHostFn cmSetHost = nullptr;
    CmCanCloseFn cmCanClose = nullptr;

    PrjCfgOpenPageFn openPage = nullptr;
    PrjCfgOnShowPageFn onShowPage = nullptr;
    PrjCfgCloseAllPagesFn closeAllPages = nullptr;
    PrjCfgCreateNewFn createNew = nullptr;
    PrjCfgLoadFromFileFn loadFromFile = nullptr;
    PrjCfgSaveToFileFn saveToFile = nullptr;
    PrjCfgGetNChangesFn getNChanges = nullptr;
    PrjCfgGetSavedNChangesFn getSavedNChanges = nullptr;
    PrjCfgGetProjectStateFn getProjectState = nullptr;
    PrjCfgCheckDataFn checkData = nullptr;
    PrjCfgGetBlocksWithoutGridFn getBlocksWithoutGrid = nullptr;
    PrjCfgGetPendingEditFn getPendingEdit = nullptr;
    PrjCfgSettlePendingEditFn settlePendingEdit = nullptr;
    PrgCfgDefaultFileExtFn defaultFileExt = nullptr;
    PrjCfgVerInfoFn verInfo = nullptr;
    PrjCfgMainCaptionFn mainCaption = nullptr;
    PrjCfgAboutFn about = nullptr;
    PrgCfgMakeMainMenuFn makeMainMenu = nullptr;
    PrgCfgOnMainMenuClickFn onMainMenuClick = nullptr;
};
