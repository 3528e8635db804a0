#pragma once

#include "viewer/model/VvComplete.h"
#include "viewer/ui/InspectRules.h"
#include "viewer/ui/RecentFiles.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <array>
#include <ctime>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;

namespace viewer {

class SlotPaintBox;
class TFrameColor;
class TFrameLegend;
class TFrameMove;
class TFrameRefVect;
class TFrameRtf;
class TFrameWidth;
class VarTabStrip;
class MouseTools;
enum class ViewerTool;

// The results viewer's main window: the one view model `MainView`, its picture
// with zoom, pan, cursor values and the drawing tools, the categories box, the
// frames list and the variable tabs, the commands of the menus and buttons,
// opening and reloading results files with the writer's handshake, the recent
// files and the settings file "fieldscope.ini" (FieldscopeIni, opened by the
// caller before the window is made, as is the work folder).
//
// Boxes go through foundation's dialog service with the title "Glimra VIEW".
// The one 100 ms timer drives delayed redraws and the automatic reload by tick
// counts; tests call TimerTick directly.
class TFormFieldscopeDraw : public QMainWindow {
  public:
    explicit TFormFieldscopeDraw(QWidget *parent = nullptr);
    ~TFormFieldscopeDraw() override;

    // --- Files (opening, reloading, recent files) ---
    // The command-line argument: enclosing double quotes are dropped; opened
    // as File > Open does, a missing or unreadable file told in a box.
    void OpenCommandLineFile(const QString &argument);
    // ".cgs" opens as a new view, ".vf" as a view file; others open nothing.
    bool OpenFileByExt(const std::string &path);
    // Reads a results file; an empty path asks for one.
    void OpenAnyCgsFile(bool asPrevious, const std::string &path);
    void OpenAnyCgsFile(const std::string &path) { OpenAnyCgsFile(false, path); }
    // Reads the files as the frames of one view, each named after its file.
    void LoadMulti(const std::string &pathList);
    // Reloads the current file keeping category, frame and view settings.
    void ProceedReload(const QString &waitText);
    void ReadFromRecentFile(int n);
    // View and model files; an empty path asks. A view file shows the item it
    // was saved on; a model file's settings apply to the loaded results.
    void OpenViewFile(const std::string &path);
    void OpenViewFileAsModel(const std::string &path);
    // "Load Model As ": the last model file, forgotten when it is gone.
    void LoadLastModel();
    // Asks for a name unless the data came from a view file (not an archive's).
    void SaveViewFile(bool saveAs);
    void SaveViewFileAsModel();
    // The settings a model file holds, per category, in the information window;
    // an empty path asks.
    void ShowModelInfo(const std::string &path);

    // --- State ---
    void InspectScreen(int state);
    bool CheckBusy();
    // Closes the tool windows whose data change: 0 a variable tab, 1 the window
    // closes, a polyline or another category, 2 a file is read or saved.
    void CloseInfoWindows(int level);
    void SetStageTitle(int n, const QString &text);
    // The materials picture in place of the tab's variable, while the
    // material-colours window is open.
    void SetMaterialsPicture(bool on);
    // One step of the 100 ms timer; tests stop the timer and call it.
    void TimerTick();
    QTimer &TimerAll() { return timerAll; }
    // The work of the first show or activation, whichever comes first (tests
    // call it on a hidden window): the work folder, the maximised state and
    // the file named on the command line.
    void FirstActivation();
    // The program's arguments (QCoreApplication's unless set).
    void SetCommandLine(const QStringList &arguments) { commandLine = arguments; }
    // Writes the settings of the window (done on closing).
    void WriteSettings();

    // --- Navigation and mouse ---
    void ZoomAbout(int x, int y, double factor);
    void ApplyMovePictureProc(int dx, int dy);
    // The wheel over the picture: delta above 0 turns away from the user.
    void MouseWheel(int x, int y, int delta);
    void EnableMouse(bool enable);
    // Zoom, pan and resizing the window; off while a recording area is fixed,
    // so that the area stays where the user put it on the picture.
    void SetNavigationAllowed(bool allowed);
    bool MouseEnabled() const { return mouseEnabled; }
    // Mouse position on the picture, measured from the mirror axis.
    int SideX() const { return sideX; }
    int SideY() const { return sideY; }
    int MouseX() const { return mouseX; }
    int MouseY() const { return mouseY; }
    bool pictureDragAllowed = true;
    std::int32_t delayedDragEndTicks = -1;
    MouseTools &Tools() { return *mouseTools; }
    // Shows or hides the drawing tools.
    void MakeToolsVisible(bool visible);
    bool DrawToolsVisible() const;
    // A click at picture point (u, v) on the kind of probe whose window is
    // open: Shift adds, Alt moves the selected one, a plain click selects.
    void ProceedAddOrSelectProbe(double u, double v);
    // With "Bounds" down, a click near a boundary shows that boundary's data.
    void SelectBoundsAt(double u, double v);
    // Shift+click: the block and material of the cell under the mouse are
    // selected in their windows when these are open.
    void SelectCellUnderMouse();
    // Drops the pending first end of a line probe.
    void CancelLineProbeStart();

    ViewComplete &View() { return view; }
    const std::string &CurrentFile() const { return currentFile; }
    bool HasData() const { return dataLoaded; }
    int InspectState() const { return inspectState; }
    int ReloadHold() const { return reloadHold; }
    const RecentFiles &Recent() const { return recentFiles; }
    const std::string &LastModelFile() const { return lastModelFile; }
    TFrameLegend &Legend() { return *frameLegend; }
    TFrameRefVect &RefVect() { return *frameRefVect; }
    TFrameRtf &Report() { return *frameRtfMain; }
    // Refreshes the controls after a tool window changed the view.
    void InspectScreenCallback() { InspectScreen(inspectState); }
    // A tool window changed the variables: the tabs follow, the named one active.
    void VariablesChangedCallback(const std::string &name) {
        FillVarsTabs(name);
        SetActiveVariable();
    }
    void RedrawView() { view.Redraw(); }

    // --- Frame playing, recording and pictures (the media folder's commands) ---
    // Selects row (from 0) of the frames list and loads that frame; false when
    // the shown frame could not be parked and stays (its box told why).
    bool ShowListFrame(int row, bool redraw);
    int ListFrame() const;
    int ListFrameCount() const;
    bool RecordingActive() const { return recordingActive; }
    void SetRecordingActive(bool active) { recordingActive = active; }
    SlotPaintBox &PaintBoxMain() { return *paintBoxMain; }
    // Raised around commands that must not be interrupted by the automatic reload.
    void HoldReload(bool hold) { reloadHold += hold ? 1 : -1; }
    // Asked by CheckBusy: the frame player is playing.
    std::function<bool()> framesPlaying;
    // A file read from an archive: the archive is the current file, the caption
    // shows archive -> member, and it is not reloaded.
    void ShowArchiveMember(const std::string &archive, const std::string &shownName);
    void SetAddToRecentAllowed(bool allowed) { addToRecentAllowed = allowed; }

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Layout (DrawView.cpp).
    void BuildLayout();
    void BuildMenus();
    QWidget *BuildPanelTop();
    QWidget *BuildPanelBottom();
    QWidget *BuildPanelTools();
    QWidget *BuildPanelFrames();
    QWidget *BuildSideGroup(bool left);
    void ReadSettings();
    void PlaceOnFirstShow();
    void PositionPanels();

    // Files (DrawViewFiles.cpp).
    bool LoadData(const std::string &path, bool asPrevious);
    std::string ProceedReadData(const std::string &path, const std::string &frameName,
                                bool append);
    void ClearFileLoadedInfo();
    void DisplayLoadedFileName();
    void ResetControlsOnLoading();
    void AddFileToList(char kind, const std::string &path);
    void SetFilesList();
    bool CheckReadDataOk();
    void AutoReloadStep();
    bool AutoReloadCandidate() const;
    void ShowPanelReloading(bool visible);
    void ShowError(const std::string &text);
    void ShowNote(const QString &text);

    // View and model files (DrawViewViewFiles.cpp).
    void SaveView(bool model, bool ask);
    void ShowCategoryAndFrame(int category, int frame);
    void StoreFramePositions();
    void ShowFramesAsStored();

    // Frames, categories, tabs (DrawViewFrames.cpp).
    void AfterReadFile();
    void LoadCategoriaAndFillFrames(int n);
    // False when the shown frame could not be parked and stays (its box told why).
    bool LoadFrameFromList(bool redraw);
    void InspectButtonsMoveFrame(bool enabled);
    void SetFramesListVisible(bool visible);
    void FillVarsTabs(const std::string &name);
    void SetActiveVariable();
    // Parks what is shown in its temporary streams; false when the work folder
    // refused it (the box has said so) and what is shown must stay.
    bool StoreShown();
    void CategoryChanged(int index);
    void PolylineChanged(int index);
    void TabChanged();
    void ShowVariablesMenu(QPoint globalPos);
    void InstallFramesDelegate();
    // The legend's value mark follows the value under the cursor.
    void ShowLegendMark(bool found, double value);

    // Commands (DrawViewCommands.cpp).
    void OpenTool(ViewerTool which);
    // "Show materials": the material-colours window over the materials picture.
    void ShowMaterials(bool on);
    void SetHalfFlag(bool left, bool HalfItemsType::*flag, bool on);
    void SyncFrameButtons();
    void ApplyControlStates(const ControlStates &s);
    void BuildFloatingFrames();
    QWidget *BuildPanelRtf();
    void SetRtfVisible(bool visible);
    // Gives the side panel of a splitter its width.
    void PlaceSplitter(QSplitter &splitter, int sideWidth);

    // Navigation (DrawViewNavigation.cpp).
    void PaintBoxMouseMove(QMouseEvent *event);
    void ProceedMove(int x, int y, Qt::MouseButtons buttons);
    void PaintBoxMouseUp(QMouseEvent *event);
    void PaintBoxClick();
    void PaintBoxDblClick();
    void DisplayMouseXY();
    void HideCursorLabels();
    bool MouseOverPanel() const;

    // Probes on the picture (DrawViewProbes.cpp).
    void AddProbeAt(std::uint8_t kind, std::uint8_t side, double x, double y);
    void AddTraceProbeAt(double x, double y);
    void MoveProbeTo(std::uint8_t kind, std::uint8_t side, double x, double y);
    void SelectProbeAt(std::uint8_t kind, double x, double y);
    // False when Esc stopped it (mayAbort).
    bool CountTraceFromPicture(int n, bool mayAbort);

    ViewComplete view;
    std::unique_ptr<MouseTools> mouseTools;
    QTimer timerAll;

    // Window state.
    bool uiEventsEnabled = false;
    bool firstShowPending = true;
    bool firstActivatePending = true;
    QStringList commandLine;
    int timerDepth = -1;
    bool recordingActive = false;
    int inspectState = 0;
    std::array<QString, 5> stageTitles;
    QString variableFlags;
    bool addToRecentAllowed = false;
    bool multiFileLoaded = false;
    bool dataLoaded = false;
    bool materialsPicture = false;
    // The variable tab the user was on before the materials picture took the first one.
    std::string variableBeforeMaterials;
    // The last read failed and the results shown before it stayed.
    bool failedReadKeptResults = false;
    // Automatic reload runs only while 0; a full clear sets it to 1.
    int reloadHold = 1;
    int framesMarkAnchor = 0;
    // The category of the frames shown last: a frame of another one closes the
    // tool windows of the old.
    int framesCategory = 0;

    // Loaded file.
    std::string currentFile;
    std::string shownFileName;
    int loadedKind = 0;
    bool reloadAllowed = false;
    bool fromArchive = false;
    std::int64_t loadedFileAge = 0;
    // The age of the file the last read began on, kept also when it failed.
    std::int64_t readFileAge = 0;
    std::string appliedModelFile;
    RecentFiles recentFiles;
    std::string lastModelFile;
    int ageCheckTicks = 0;
    int quietTicks = -1;

    // Navigation.
    int mouseX = 0, mouseY = 0;
    Qt::MouseButtons mouseButtons;
    int sideX = 0, sideY = 0;
    int lastMoveX = 0, lastMoveY = 0;
    std::int32_t lastMoveTime = 0;
    bool mouseOverPicture = false;
    bool mouseEnabled = true;
    bool panHappened = false;
    bool releaseEndsDoubleClick = false;
    std::int32_t panEndTime = 0;
    bool movePending = false;
    std::int32_t delayedRedrawTicks = -1;
    std::int32_t delayedPopupTicks = -1;
    std::int32_t lastWheelTime = 0;
    bool wheelRedrawPending = false;

    // Controls.
    QLabel *labelCursorX = nullptr, *labelCursorY = nullptr;
    QLabel *panelWorking = nullptr;
    QComboBox *comboBoxPolylines = nullptr;
    QComboBox *comboBoxCategoria = nullptr;
    QToolButton *speedButtonRtf = nullptr;
    QWidget *panelUnderPaintBox = nullptr;
    SlotPaintBox *paintBoxMain = nullptr;
    QLabel *labelValue = nullptr;
    QLabel *panelReloading = nullptr;
    QLabel *panelVarCountError = nullptr;
    VarTabStrip *tabControlVariable = nullptr;
    QWidget *panelTools = nullptr;
    QWidget *panelFrames = nullptr;
    QListWidget *listBoxFrames = nullptr;
    QToolButton *speedButtonNextFrame = nullptr, *speedButtonPrevFrame = nullptr;
    QWidget *panelStatus = nullptr;
    QToolButton *speedButtonDrawTools = nullptr;
    QWidget *paintBoxStatus = nullptr;
    QLabel *panelStage = nullptr;
    QToolButton *speedButtonFrames = nullptr;
    QWidget *panelBottom = nullptr;
    QGroupBox *groupBoxLeftSide = nullptr, *groupBoxRightSide = nullptr;
    QWidget *panelMainButtons = nullptr;
    QWidget *panelMoveAndZoom = nullptr;
    QComboBox *comboBoxPresKind = nullptr;
    QToolButton *speedButtonMatColors = nullptr;
    QToolButton *speedButtonBounds = nullptr;
    QToolButton *speedButtonArrowValues = nullptr;
    QToolButton *speedButtonOpenWatch = nullptr;
    QToolButton *speedButtonVectScale = nullptr;
    QToolButton *speedButtonLegend = nullptr;
    QToolButton *speedButtonReload = nullptr;
    QCheckBox *checkBoxAutoReload = nullptr;
    QGroupBox *groupBoxPlane = nullptr;
    QToolButton *speedButtonProectionNormal = nullptr, *speedButtonProectionDiam = nullptr;
    QToolButton *speedButton3D = nullptr, *speedButton3dLed = nullptr;
    // Per side (0 left, 1 right): Flood, Contours, Vectors, Geom, Grid.
    std::array<std::array<QToolButton *, 5>, 2> sideButtons{};
    std::vector<QToolButton *> toolButtons;
    std::vector<QWidget *> navigationButtons;
    QMenu *popupMenuVariable = nullptr;
    TFrameLegend *frameLegend = nullptr;
    TFrameRefVect *frameRefVect = nullptr;
    QWidget *panelRtf = nullptr;
    QSplitter *splitterFrames = nullptr, *splitterRtf = nullptr;
    // The widths the user gave the frames list and the report.
    int framesWidth = 180, rtfWidth = 300;
    TFrameRtf *frameRtfMain = nullptr;
    TFrameColor *frameColorMain = nullptr;
    TFrameWidth *frameWidthMain = nullptr;
    TFrameMove *frameMoveMain = nullptr;
    QAction *menuItemVarsNamesLong = nullptr, *menuItemVarsNamesShort = nullptr;

    // Menus.
    QMenu *menuFile = nullptr;
    QAction *menuItemOpenAsPrevious = nullptr;
    QAction *menuItemOpenViewFile = nullptr, *menuItemSaveViewFile = nullptr,
            *menuItemSaveViewFileAs = nullptr;
    QAction *menuItemLoadModelAs = nullptr, *menuItemLoadModel = nullptr,
            *menuItemSaveModelAs = nullptr;
    std::array<QAction *, RecentFiles::Count> menuItemFiles{};
    QAction *menuItemFilesSeparator = nullptr;
    QAction *menuItemPicture = nullptr;
    std::vector<std::pair<QAction *, ViewerTool>> toolActions;
    QAction *menuItemFrameProbe = nullptr, *menuItemRadiationPattern = nullptr,
            *menuItemIntegral = nullptr;
};

}  // namespace viewer
