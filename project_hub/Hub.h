#pragma once

#include "project_hub/EditorLibrary.h"
#include "project_hub/ProjectFile.h"
#include "project_hub/ProjectLock.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hub {

// A box a library showed while the hub gathered them.
struct LibraryBox {
    std::string caption, text;
};

// The project hub: names the pages, opens each editor library in its page,
// forwards page changes, and runs new, load, save, count and check over every
// library in fixed orders. It holds no model data. Libraries are loaded from one
// folder on first use; a missing library or entry is skipped (its page shows why).
//
// It does keep what the project file is: its path, a lock that tells other
// casedecks it is open here, and its fingerprint as last read or written, so
// that a save never replaces a file that changed meanwhile without asking.
class Hub {
  public:
    explicit Hub(std::string folder);
    ~Hub();

    // The tab caption, "" for types without a page.
    std::u16string OpenPage(int pageType, void *applicationWindow, void *pageWindow);
    void OnShowPage(int pageType);
    void CloseAllPages();

    // Every library empty, no project file.
    void CreateNew();
    // Every library starts empty and reads its section. False, with the previous
    // project still open, when the file is not a project file, when it is open in
    // another casedeck and the user did not take it read-only, or when parts of it
    // could not be read or are not in the file (every save writes all of them)
    // and the user chose to keep the previous project (one box names the file
    // and the parts). Opened with those parts empty instead, the
    // project counts as changed and must be saved under a new name; a drawing
    // read whole keeps its materials by name when the part listing them is lost.
    bool LoadFromFile(const std::u16string &file);
    // False (with the message shown) when any library failed, when another
    // casedeck holds the file (a project opened read-only is saved onto itself
    // once the other let it go), or when the file is the open project and it was
    // read damaged or changed on disk, and the user did not agree to replace it;
    // the old file stays.
    bool SaveToFile(const std::u16string &file);
    int GetNChanges();
    // Of those, the changes the libraries' last loads made themselves.
    int NReadChanges();
    // The change sum as the project file last was new, loaded or saved; -1 before.
    int SavedNChanges() const { return savedNChanges; }
    // What the host shell shows beyond the change counters.
    enum ProjectFlags {
        ReadOnlyFlag = 1,  // open in another casedeck: saves need a new name
        NewNameFlag = 2,   // read damaged: the first save needs a new name
        ChangedFlag = 4    // differs from the file though no counter moved
    };
    int ProjectState() const;
    bool CheckData();
    // The blocks of the lamp and the dice geometry that have no grid, as the
    // solver will name them, with where to mesh them; empty when none.
    std::u16string BlocksWithoutGridNote();
    // What keeps every run of the project from its start, for Check: the
    // blocks without a grid, and dice that all stand at 0 mA. "" when nothing.
    std::u16string RunRefusalNote();
    bool RunStopsBeforeFarField();
    // The circuit's note that no run can make light, "" when none.
    std::u16string DriveRefusal();
    // What waits on the editor pages, one line each ("" when nothing): only what
    // waits for an Apply when some does (*asks true then).
    std::u16string PendingEdit(bool *asks);
    // Every library stores what it stores without asking, then applies or drops
    // what waits for Apply.
    void SettlePendingEdit(bool apply);
    int GetNChangesActiveGeometry();
    bool SaveActiveGeometry(const std::u16string &file);
    // While Check holds its copies: the dice drawing's copy, 1 with text its
    // file, 0 with text why it could not be written; -1 ("") when no copy is
    // held, or without the dice library.
    int ActiveGeometryCheckCopy(std::u16string &text);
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
        // The section the library appends after its own and reads back with it; null when none.
        const char16_t *trailer;
        // The library appends the solver's sections after its own, and never reads them back.
        bool solverSections;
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
    // A Yes No question (a warning when the answer may lose data); true on Yes.
    bool Ask(const std::string &text, bool warning);
    static const std::vector<std::string> &SectionNames();

    struct PartRead {
        const ProjectPart *part;
        bool present;         // the file has the section
        bool trailerPresent;  // and the section after it (true when none belongs to it)
        bool read;            // the library took it
        bool blocked;         // it could not read it here (its temporary copy failed), file or not
        std::vector<LibraryBox> boxes;
        // The section of the part the file ends inside (no end line), "" when none:
        // the file was cut there.
        std::string cutIn;
        // The solver's sections the library writes after its own that the file lacks.
        std::vector<std::string> absent;
    };
    // Why a part the library took is damaged all the same; "" when it is not.
    static std::string IncompleteText(const PartRead &part);
    // What the part's library said, each line under the section it is about.
    static std::string BoxesOf(const PartRead &part);
    // Puts linesBetween back into the file a save has just written.
    bool PutBackLinesBetween(const std::string &path, std::string *error);
    void ClearLibrary(LibraryId id);
    // Names a drawing gives its blocks, for the library that lists them
    // (Materials or LED) to hold without properties.
    struct KeptNames {
        LibraryId library;
        std::vector<std::string> names;
    };
    void KeepNames(const KeptNames &kept);
    // The library empty, then reading only its own section (own, whole): what it
    // appends after it was cut or is not in the file.
    void ReadOwnSection(const ProjectPart &part, const std::string &own);
    void ClearLibraries();
    // Clears every library, then lets each read its section of file (whose
    // bytes are text), gathering the boxes they show.
    // Reads every part of text; lines after its last "%END" are taken off it
    // and kept, with those between sections, for the next save.
    std::vector<PartRead> ReadParts(const std::u16string &file, std::string &text);
    // The geometry libraries make their grids as their save will; when the save
    // would leave out grids the file holds, the user is asked before anything is
    // written. False when the user cancelled.
    bool AgreeToLostGrids();
    // Lets every library append its sections; false with *error naming the one that failed.
    bool WriteParts(const std::string &path, std::string *error);
    // What the pages show, held while another project is tried: kept, the
    // project before came back and the pages show it as they did.
    void HoldPages();
    void ReleasePages(bool kept);
    // Since the last new, load or save (or since the first count).
    bool Changed();
    void RestoreFrom(const std::string &file);

    std::string folder;
    std::vector<std::unique_ptr<EditorLibrary>> libraries;
    void *hostWindow = nullptr;
    int lastShownPage = 0;
    // Sections of libraries that cannot save, kept from the last opened file so
    // that a save carries them over unchanged.
    std::map<std::string, std::string> carriedSections;
    // Lines the user wrote between the opened file's sections, put back by every save.
    std::vector<LinesBetween> linesBetween;
    int savedNChanges = -1;
    int firstNChanges = -1;

    std::string projectPath;  // canonical; "" for a new project
    FileFingerprint projectPrint;
    ProjectLock lock;
    bool readOnly = false;
    bool newNameNeeded = false;
    bool changedUncounted = false;
};

}  // namespace hub
