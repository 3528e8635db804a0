/*
 * Loads neighbouring shared libraries from this library's own folder and fills function pointers
 * from their named entries. The Comm, Dialog and hub binders make one attempt and keep its
 * outcome, while the list binder looks its entries up again at every call. Bind has to run before
 * the pointers are used, and its result covers only what that binder requires, so optional
 * pointers need their own null test.
 */
#include "geometry/editor/HostLibraries.h"

#include "platform/ProgramFolder.h"

#include <utility>

// The folder of this library itself: the program folder when installed, and a
// folder of its own when a test copies the library beside fake neighbours.
std::string HostLibraryFolder() {
    // The address of this very function tells ModuleFolder which loaded module to look up, so the
    // answer follows the library and not the running program.
    return platform::ModuleFolder(reinterpret_cast<const void *>(&HostLibraryFolder));
}

namespace {

template <typename Fn>
void BindEntry(const platform::SharedLibrary &library, const char *name, Fn &entry) {
    // Fn is deduced from the pointer being filled, so the member's declared type alone decides the
    // signature the entry is called with.
    entry = library.Function<Fn>(name);
}

}  // namespace

bool CommLibrary::Bind() {
    if (!tried) {
        // Set before the load, so a failed attempt counts too and a library that is absent is not
        // searched for at each call.
        tried = true;
        if (library.LoadFromFolder(HostLibraryFolder(), "Comm")) {
            BindEntry(library, "CmStartComm", StartComm);
            BindEntry(library, "CmStopComm", StopComm);
            BindEntry(library, "CmAddProcOnMessage", AddProcOnMessage);
            BindEntry(library, "CmAddProcOnKeybord", AddProcOnKeybord);
            BindEntry(library, "CmFitWindows", FitWindows);
            BindEntry(library, "CmRegWindowAsParentFit", RegWindowAsParentFit);
            BindEntry(library, "CmUnRegWindow", UnRegWindow);
            BindEntry(library, "CmRegWindowAsParent", RegWindowAsParent);
            BindEntry(library, "CmPaintCaptions", PaintCaptions);
            BindEntry(library, "CmShowWaitPanel", ShowWaitPanel);
            BindEntry(library, "CmHideWaitPanel", HideWaitPanel);
            BindEntry(library, "CmSetWaitPanelProgress", SetWaitPanelProgress);
            BindEntry(library, "CmIsWaitPanelVisible", IsWaitPanelVisible);
            BindEntry(library, "CmEnableMainWindow", EnableMainWindow);
            BindEntry(library, "CmProcessMessages", ProcessMessages);
        }
    }
    // Docking needs both ends of the tie.
    return RegWindowAsParentFit && UnRegWindow;
}

bool DialogLibrary::Bind() {
    if (!tried) {
        tried = true;
        if (library.LoadFromFolder(HostLibraryFolder(), "Dialog")) {
            BindEntry(library, "DlgInformation", Information);
            BindEntry(library, "DlgInformationAutoHide", InformationAutoHide);
            BindEntry(library, "DlgStop", Stop);
            BindEntry(library, "DlgExclamation", Exclamation);
            BindEntry(library, "DlgYesNo", YesNo);
            BindEntry(library, "DlgYesNoExclamation", YesNoExclamation);
            BindEntry(library, "DlgYesNoCancel", YesNoCancel);
            BindEntry(library, "DlgPrintYesNo", PrintYesNo);
        }
    }
    // True says only that the library loaded; a single message box entry can still be null.
    return library.IsLoaded();
}

ListLibrary::ListLibrary(std::string libraryName, std::string count, std::string list, std::string add,
                         std::string dropped)
    : name(std::move(libraryName)), countEntry(std::move(count)), listEntry(std::move(list)), addEntry(std::move(add)),
      droppedEntry(std::move(dropped)) {}

ListLibrary::State ListLibrary::Bind() {
    // A loaded library is not loaded again, but its entries are rebound below, so Usable reflects
    // the lookup just made.
    if (!library.IsLoaded() && !library.LoadFromFolder(HostLibraryFolder(), name))
        return FileMissing;
    BindEntry(library, countEntry.c_str(), GetNChanges);
    BindEntry(library, listEntry.c_str(), GetList);
    if (!addEntry.empty()) BindEntry(library, addEntry.c_str(), Add);
    if (!droppedEntry.empty()) BindEntry(library, droppedEntry.c_str(), GetDropped);
    return GetNChanges && GetList ? Usable : EntryMissing;
}

std::string ListLibrary::Problem() const {
    const std::string file = "lib" + name + ".so";
    // Tests in the same order as Bind and names the first failure only. It reads what Bind left
    // behind, so before the first Bind it reports the file as not found.
    if (!library.IsLoaded()) return file + " not found.";
    if (!GetNChanges) return file + " - function " + countEntry + " not found.";
    if (!GetList) return file + " - function " + listEntry + " not found.";
    return std::string();
}

bool HubLibrary::Bind() {
    if (!tried) {
        tried = true;
        if (library.LoadFromFolder(HostLibraryFolder(), "Casedeck"))
            BindEntry(library, "PrgCfgGetFeatures", GetFeatures);
    }
    return GetFeatures != nullptr;
}
