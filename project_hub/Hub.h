#pragma once

#include "project_hub/EditorLibrary.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hub {

// The project hub: names the pages, opens each editor library in its page,
// forwards page changes, and runs new, load, save, count and check over every
// library in fixed orders. It holds no model data. Libraries are loaded from one
// folder on first use; a missing library or entry is skipped (its page shows why).
class Hub {
  public:
    explicit Hub(std::string folder);
    ~Hub();

    // The tab caption, "" for types without a page.
    std::u16string OpenPage(int pageType, void *applicationWindow, void *pageWindow);
    void OnShowPage(int pageType);
    void CloseAllPages();

    void CreateNew();
    // False (with the message shown) when the file is not a project file.
    bool LoadFromFile(const std::u16string &file);
    // False (with the message shown) when any library failed; the old file stays.
    bool SaveToFile(const std::u16string &file);
    int GetNChanges();
    // The change sum as the project file last was new, loaded or saved; -1 before.
    int SavedNChanges() const { return savedNChanges; }
    bool CheckData();
    int GetNChangesActiveGeometry();
    bool SaveActiveGeometry(const std::u16string &file);
    bool SaveFunctAndLED(const std::u16string &file);

    void MakeMainMenu();
    void OnMainMenuClick(void *applicationWindow, const std::u16string &itemPath);

    void AttachHost(void *applicationWindow) { hostWindow = applicationWindow; }

  private:
    enum LibraryId { Geometry, Rotashape, Functions, Curvebank, Materials, Led, Glowmix, Electric,
                     Solver, Comm, Dialog, NLibraries };
    // One library's part of the project file.
    struct ProjectPart {
        LibraryId library;
        const char *prefix;  // of its entries: "Gm" gives GmLoadFromFile
        const char16_t *section;
    };
    static constexpr int NParts = 8;
    static const ProjectPart fileOrder[NParts];
    static const ProjectPart clearOrder[NParts];

    EditorLibrary &Library(LibraryId id);
    // Calls the entry when the library has it; its result is not used.
    template <typename Fn, typename... Args>
    void Call(LibraryId id, const char *entry, Args... args) {
        if (auto fn = Library(id).Entry<Fn>(entry))
            fn(args...);
    }
    // Opens a page's editor, or puts the reason it cannot into the page.
    template <typename Fn>
    bool ShowEditor(LibraryId id, const char *entry, void *applicationWindow, void *pageWindow);
    void Message(const std::string &text);
    static const std::vector<std::string> &SectionNames();

    std::string folder;
    std::vector<std::unique_ptr<EditorLibrary>> libraries;
    void *hostWindow = nullptr;
    int lastShownPage = 0;
    // Sections of libraries that cannot save, kept from the last opened file so
    // that a save carries them over unchanged.
    std::map<std::string, std::string> carriedSections;
    int savedNChanges = -1;
};

}  // namespace hub
