#pragma once

#include "geometry/editor/BlocktuneFunc.h"
#include "geometry/editor/DialogRelay.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/editor/GeomMain.h"
#include "geometry/editor/HostLibraries.h"
#include "geometry/editor/InfBlocks.h"
#include "geometry/model/DwComplete.h"
#include "platform/SafeFile.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>
#include <memory>
#include <vector>

class TPBoxEv;

// What the host gives when it opens the editor.
struct EditorSettings {
    std::int32_t Flags = 0;  // bit 0 axisymmetric, bit 1 multi-block
    QString BlockParamLibrary;
    QString LengthUnit;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    std::int32_t Digits = 0;
    QString EditorName;
};

// The geometry library's editor: its document, and while the editor is open its
// paint-box adapter and main window docked into the host's page, plus the outside
// libraries it calls. One per library (lamp or dice). The document is made on the
// first call and lives as long as the library, so loading, saving and counting
// also work while the editor is closed; the adapter and the window live from
// OpenEditor to CloseEditor. Failures come back as results or boxes; nothing is
// thrown out of here on bad input.
class GeometrySession final : public GeomEditorServices,
                              public ProjectHubServices,
                              public MeshLaunchHost,
                              public GeomMainHost {
  public:
    // The library's one editor (never destroyed: its windows belong to the host).
    static GeometrySession &Instance();

    void OpenEditor(QWidget *applicationWindow, QWidget *parentWindow, const EditorSettings &settings);
    void CloseEditor();
    void MakeNew();
    std::int32_t ChangeCount();
    // led: the materials are the LED types of libLED.so, else the materials of libMaterials.so.
    void OnShowPage(bool led);
    bool Load(const QString &file, const QString &section);
    // After a read: the drawing's parameter sections in the file are ones the
    // solver reads; a refusal is shown and leaves the drawing empty, an ID that
    // names nothing is shown as a warning.
    bool SolverSectionsReadable(const QString &file, const QString &section);
    // After a read: a block whose grid in the file the solver refuses is named
    // with the solver's words and counts as without a grid.
    void DropDamagedGrids(const QString &file, const QString &section);
    // The drawing's parameter tables and keys, checked before the drawing is
    // read so that a damaged one is named as the solver names it.
    bool DrawingTablesReadable(const QString &file, const QString &section);
    bool Save(const QString &file, const QString &section);
    // Before a save writes: the grids are made as the save makes them, and the
    // question "Save without the grids of 4 blocks?" (with the blocks and why)
    // when the save would leave out grids that the file last read or written
    // holds; empty when it would not.
    QString GridsLostBySave();
    // The blocks whose grid a save leaves out (the marks as applied), as Check names them.
    QStringList BlocksWithoutGrid();
    // While the host reads another project and may come back to this one
    // (through a copy it wrote and reads back), the blocks the project file
    // holds grids for are kept: the copy is no project file.
    void HoldFile();
    void ReleaseFile(bool kept);
    // While the project's Check runs, its judgements (the grids' fit, the
    // lamp's size) read one copy written as saved: the first writes it, the
    // rest take it, or its failure, as it was. Dropped at the release.
    void HoldCheckCopy();
    void ReleaseCheckCopy();
    // The held copy's file for a judgement outside this library (the
    // circuit's of the dice): written if not yet, or anew after an edit, and
    // kept on the disk until the release. Held: true, with file or why it
    // could not be written ("Can not write file <file>: <cause>."); false
    // when no copy is held (no Check runs).
    bool CheckCopyFile(QString &file, QString &error);
    bool Check();
    // The first block whose grid, as a save writes it, the run would refuse
    // as off its edges: the run's words and the cure that works at the counts
    // the Grids page gives; a grid that could not be checked is said too; ""
    // when every grid fits.
    QString GridFitRefusal();
    // The lamp's size as the run's far field must hold it (platform::LampSize),
    // on the grids a save writes. -1 for the dice, or when a grid is missing
    // or cannot be read (the run then stops before its far field).
    double LampSize();
    // The lamp's heterostructure radius, as the run takes it (0 when none).
    double HeterostructureRadius();
    // The dice's checks measure their outline against it (mm; 0: not known).
    void SetHeterostructureRadius(double radius) { heterostructureRadius = radius; }
    // The drawing's fault text, else the text export of the frame (an empty
    // text when it was written, "I/O error." when it could not be).
    QString ExportToTextFile(const QString &file, int frame);
    bool IsMaterialUsed(const QString &name);
    void RenameMaterial(const QString &oldName, const QString &newName);
    // What waits on the Blocks and Grids pages for Apply or Cancel, one line
    // each (empty when nothing), and its fate.
    QStringList PendingEdits() const;
    void SettlePendingEdits(bool apply);

    DwgComplete &Document();
    TFormGeomMain *MainWindow() const { return mainWindow; }
    TPBoxEv *Adapter() const { return adapter.get(); }
    // The block-parameter editor's functions; none bound when its library failed.
    const EpFunctions &Ep() const { return blockParams.Ep(); }
    // The main window is shown and the process's active window is one of the editor's.
    bool IsEditorWindowActive() const;

    // ---- GeomEditorServices: the document draws on the adapter's bitmap ----
    bool HasPaintBox() const override;
    int PaintBoxWidth() const override;
    int PaintBoxHeight() const override;
    QImage *OffscreenBitmap() override;
    void FitBitmap() override;
    void Repaint() override;
    void SetActiveArea(int x1, int y1, int x2, int y2) override;
    void SetMirrorAxis(bool bothSides, int axisX) override;
    int MouseSide() const override;
    void SetHoverSearch(bool on) override;
    bool PauseHoverSearch() override;
    void FocusEditorWindow() override;
    QWidget *CurrentPageWindow() override;
    void ClearCheckOnRunInfo() override;
    void RunMeshGenerator(bool show, const QString &inputFile, const QString &outputFile, bool &ok,
                          const QString &coefficient, bool delaunay) override;
    QString MeshGeneratorError() override { return lastMeshError; }
    void CmEnableMainWindow(int enable) override;
    void CmProcessMessages() override;
    void CmShowWaitPanel(const QString &text) override;
    void CmSetWaitPanelProgress(int percent) override;
    void CmHideWaitPanel() override;

    // ---- ProjectHubServices ----
    QString PrgCfgGetFeatures() override;

    // ---- MeshLaunchHost ----
    bool WaitPanelVisible() override;
    void ShowWaitPanel(const QString &text) override { CmShowWaitPanel(text); }
    void HideWaitPanel() override { CmHideWaitPanel(); }
    void KeepAlive() override;
    QWidget *ErrorOwner() override { return CurrentPageWindow(); }

    // ---- GeomMainHost ----
    void StartComm() override;
    void StopComm() override;
    void DockPage(QWidget *page, QWidget *panel) override;
    void FitWindows() override;
    void EnableMainWindow(bool enable) override { CmEnableMainWindow(enable ? 1 : 0); }
    QWidget *ApplicationWindow() override { return applicationWindow; }
    bool CloseAllowed() const override { return closeAllowed; }
    int BoundsExists() override { return blockParams.BoundsExists(); }
    void SetEditorWindows(const std::vector<QWidget *> &windows) override;
    void SetUpBlocksPage(TFormTransport &page) override;
    QString RunRefusal() override;
    QString CheckPassedNote() override;
    // The search of what lies under the mouse (while the editor is open).
    HoverSearch *Hover() const { return hover.get(); }

  private:
    // The solver sections ("%GRIDS", "%BLOCKS" and the parameters) appended to the file.
    bool AppendSolverSections(const QString &file);
    // The drawing's section and the solver sections as a save writes them
    // into text; "" or why they could not be written. While Check holds a
    // copy (HoldCheckCopy), that copy and its failure.
    QString WrittenAsSaved(QByteArray &text);
    // The one writer of that copy: a scratch file in the process's exchange
    // folder, read back into text and removed before it returns; while Check
    // holds the copy, kept in kept until that goes.
    QString WriteScratchCopy(QByteArray &text, std::shared_ptr<platform::SafeFile> *kept = nullptr);
    QString DrawingSection() const;
    // Check's and the Solver page's first refusals: the grids as the run reads
    // them, and for the dice their rules in the run's order, the LED types
    // judged against `held` where given; "" when all pass.
    QString OutlineAndGridRefusal(const std::vector<std::string> *held = nullptr);
    GeometrySession();
    // Routes the library's message boxes through Dialog (once).
    void InstallDialogs();
    // An empty drawing with the host's defaults and no window; no change counted.
    void MakeEmpty();
    // Docks a window into a host window: Comm's fitting tie, or a plain child that
    // follows the host window's size.
    void Dock(QWidget *window, QWidget *parentWindow);
    void RedrawIfOpen();
    // Matching marks wait on the Grids page for Apply.
    bool MarksWait() const;

    EditorSettings settings;
    std::unique_ptr<DwgComplete> document;
    std::unique_ptr<TPBoxEv> adapter;
    std::unique_ptr<HoverSearch> hover;
    QPointer<TFormGeomMain> mainWindow;
    QPointer<QWidget> applicationWindow;
    std::vector<QPointer<QWidget>> editorWindows;
    bool closeAllowed = false;
    bool keepAliveBusy = false;
    // Change count of the materials (or LED) list last merged; -1 merges at the next show.
    std::int32_t listChangeMark = -1;
    // A save took the list into the drawing: the next show refreshes the page's list.
    bool listShowPending = false;
    // The list's change count when the drawing was last read.
    std::int32_t listReadMark = -1;
    // Materials (or LED types) of the drawing's own list that the project's
    // list did not hold when the project was read: the user's, kept through
    // every merge and save until the project's list holds one of the name.
    // Settled when the host's read ends (ReleaseFile), else at the first merge.
    struct OwnListed {
        QStringList read;  // the drawing's names as read
        QStringList own;
        bool settled = true;
        // The list's change count at the last settle: the names edits took
        // out of the list from there on were the project's in between.
        std::int32_t dropsFrom = 0;
    } ownListed, heldOwnListed;
    // listNames: the names the library's list holds now.
    void SettleOwnListed(ListLibrary &library, const QString &listNames);
    void NoteListAsRead();
    // The drawing's change count when its file was last read or written: the
    // lines of the blocks' records hold while it stays.
    std::int32_t recordsChangeMark = -1;
    // Merges the library's list into the drawing's materials, uncounted; true
    // when the drawing's list changed.
    bool TakeList(ListLibrary &library);
    // After a materials file replaced the drawing's list on the Blocks page:
    // its materials the project lacks join the project's list, and the
    // project's the file lacks come back, so that one list is shown, checked,
    // saved and run. The dice's LED types are made on the LED page only.
    void TakeMaterialsFile();
    // The names of the project's materials (or LED types) as the saved file holds them.
    std::vector<std::string> HeldNames();
    // This drawing is the dice ("%ActiveGeometry", the LED list's page): its
    // blocks with a material are the dice the solver drives.
    bool diceDrawing = false;
    double heterostructureRadius = 0;
    // The first page show after the library was loaded fits the view to the page.
    bool fitPageOnFirstShow = true;
    // A drawing was read since the last page show: the next one, with the drawing
    // area at its size, keeps the view the file gives unless the drawing falls out of it.
    bool viewCheckPending = false;
    // The blocks whose grid the project file holds, as last read or written:
    // a save asks before it leaves out one of them, also when the grid in
    // memory went before the save (a copy kept aside and read back).
    QStringList gridsInFile;
    // The launch's message of the last mesh generator run (empty after a mesh).
    QString lastMeshError;
    // The above while the host tries another project: the file of the project
    // that comes back when the host keeps it.
    QStringList heldGridsInFile;
    // The copy Check's judgements share (HoldCheckCopy), with the drawing's
    // change count it was written at: an edit in between writes it anew.
    struct CheckCopy {
        bool held = false;
        bool written = false;
        std::int32_t changeMark = -1;
        QByteArray text;
        QString error;
        // The copy on the disk, for the readers that take a file: removed
        // when it goes (the release, a copy written anew).
        std::shared_ptr<platform::SafeFile> file;
    } checkCopy;

    BlockParamLibraries blockParams;
    CommLibrary comm;
    DialogLibrary dialog;
    ListLibrary materials{"Materials", "MtGetNChanges", "MtGetMaterialsList", "MtAddMaterials", "MtGetDroppedNames"};
    ListLibrary leds{"LED", "LdGetNChanges", "LdGetLEDsList", {}, "LdGetDroppedNames"};
    ListLibrary media{"Glowmix", "LmGetNChanges", "LmListConversion"};
    ListLibrary clearMedia{"Glowmix", "LmGetNChanges", "LmListClearConversion"};
    HubLibrary hub;
    std::unique_ptr<DialogRelay> dialogRelay;
};
