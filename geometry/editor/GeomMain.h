#pragma once

#include "geometry/editor/DrawSettings.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DwgComplete;
class QAbstractButton;
class TFormTransport;
class TFormGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QCheckBox;
class QKeyEvent;
class QPainter;
class TFormGeom;
class TPBoxEv;

// What the main window needs of the library that opened it: Comm, the host's
// windows, the close permission and the block-parameter library's answer.
class GeomMainHost {
  public:
    virtual ~GeomMainHost() = default;
    virtual void StartComm() = 0;
    virtual void StopComm() = 0;
    // Docks a page form into the child panel (Comm's fitting tie, or a plain child).
    virtual void DockPage(QWidget *page, QWidget *panel) = 0;
    virtual void FitWindows() = 0;
    virtual void EnableMainWindow(bool enable) = 0;
    virtual QWidget *ApplicationWindow() = 0;
    // Set only by the editor's close: the window refuses every other close.
    virtual bool CloseAllowed() const = 0;
    // Bit 0: the block-parameter library edits blocks, bit 1: bounds.
    virtual int BoundsExists() = 0;
    // The windows that count as the editor's own (the hooks act only while one is active).
    virtual void SetEditorWindows(const std::vector<QWidget *> &windows) = 0;
    // The Blocks page was made: its parameter editing and hover search.
    virtual void SetUpBlocksPage(TFormTransport &) {}
    // After the page's own check passed: what the run still refuses of this
    // drawing alone ("" for nothing), and the note of a pass.
    virtual QString RunRefusal() { return {}; }
    virtual QString CheckPassedNote() { return QStringLiteral("Check geometry successful."); }
};

// TFormGeomMain: the geometry editor's main window, docked into the host's page.
// The upper strip holds the cursor read-out, Options, Notes and the coordinate
// edit box; the lower strip the page tabs Geometry, Blocks and Grids with their
// tools and, to the right, the view controls. Between them PanelChildWindows
// receives the three page windows. The window owns the editor's settings (read at
// creation, written at close), the keyboard hook, the tool-bar commands and the
// reading and writing of the geometry section. The document and the adapter are
// the library's; the window only uses them. Failures come as message boxes in the
// editor's words; nothing is thrown.
class TFormGeomMain final : public QWidget {
  public:
    TFormGeomMain(GeomMainHost &host, DwgComplete &document, TPBoxEv &adapter, const QString &editorName,
                  const QString &unitLabel, std::int32_t editorFlags);
    ~TFormGeomMain() override;

    // The window of the running editor (the keyboard hook's target); null when none.
    static TFormGeomMain *Current();

    // ---- Published operations ----
    // Appends the section to the file; false on a serializer error (no message).
    bool SaveToFile(const QString &fileName, const QString &sectionName);
    // Reads the section; a serializer error empties the drawing and shows the
    // serializer's box. False on an error other than a missing section.
    bool ReadFromFile(const QString &fileName, const QString &sectionName);
    // An empty drawing with the settings' defaults; no change counted.
    void MakeEmptyFile();
    // An empty drawing that counts as one change.
    void MakeNewFile();
    void InspectScreen();
    void DisplayMouseXY();
    void DisplayInfoOfSelected();
    void SetActivePage(int page);
    // The Geometry page once the window was shown.
    TFormGeom *GeometryPage() const { return formGeom; }
    TFormTransport *BlocksPage() const;
    TFormGrid *GridPage() const;
    // Current page of the tabs (1..3).
    int ActivePage() const;
    // Writes the settings back (the close does it too).
    void WriteSettings();
    const DrawSettings &Settings() const { return settings; }

    // The keyboard hook for Comm: blank, Esc and Enter go to the current drawing mode.
    static std::int32_t EditorKeyHook(char16_t key);
    // Whether the hook acts: set by the library (the editor's window is active).
    static std::function<bool()> IsEditorWindowActive;

    // ---- Commands (the tool bar's, also called by tests) ----
    void GridStepChange(bool increase);
    void FindById();
    void ApplyEdit();
    void SelectColour(int code);
    void SelectPenWidth(int width);
    // Options and Notes: the dialogs over the document.
    void EditOptionsCommand();
    void EditNotesCommand();
    // Closes the import window (every command but the import's own calls it first).
    void BeforeAnyAction();
    // Ctrl+Z and Ctrl+Y work as the Geometry page's Undo and Redo buttons while
    // the drawing has the focus or the mouse; true when the key was taken.
    bool UndoRedoKey(const QKeyEvent &key);

  protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void BuildTopStrip(QWidget *strip);
    QWidget *BuildGeometryTools();
    QWidget *BuildBlocksTools();
    QWidget *BuildGridsTools();
    QWidget *BuildViewControls();
    QToolButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        bool checkable = false);
    void FirstShow();
    void ApplySettings();
    // The tab changed by any means (click, Ctrl+Tab, arrow keys): the import window
    // closes, and leaving the Geometry page needs a passing check, else the
    // Geometry page stays in front.
    void PageTabChanged(int index);
    // Leaving the Grids page by its tab: what waits there is applied or dropped
    // as the user answers (the host's question where the host knows it); false
    // when the user cancelled or an Apply was refused, and the page stays.
    bool SettleGridPage();
    void PictureTimerStep();
    void HintTimerStep();
    void ClearErrors();
    void Redraw();
    void ThrottledRedraw();
    void ApplySelectFilters();
    void ApplyHintMask();
    void FillEditBox();
    void EditKindChosen(int index);
    void EditTabChanged(int index);
    void PaintColours(QPainter &painter);
    void ColourClick(QPoint at);
    void SetAxisToggled(bool down);
    void Zoom(double factor);

    GeomMainHost &host;
    DwgComplete &document;
    TPBoxEv &adapter;
    QString editorName;
    QString unitLabel;
    std::int32_t editorFlags;
    DrawSettings settings;

    bool firstShowDone = false;
    bool interfaceEvents = false;
    bool pictureTimerEnabled = true;
    bool closing = false;
    QString lastIdList;
    int newObjectKind = -1;
    QString newObjectText;
    std::array<QRect, 13> colourCells{};
    // The colour cell framed in the palette: the last selected object's or the active one.
    int shownColour = 1;

    QWidget *panelMain = nullptr;
    QWidget *panelChildWindows = nullptr;
    QWidget *panelXY = nullptr;
    QLabel *labelXY = nullptr;
    QTabBar *tabControlEdit = nullptr;
    QComboBox *comboBoxEdit = nullptr;
    QLineEdit *editXY = nullptr;
    QToolButton *bitBtnApplyEdit = nullptr;
    QTabWidget *pageControl = nullptr;
    QWidget *panelViewControls = nullptr;
    QWidget *paintBoxColors = nullptr;
    QWidget *panelSelFilters = nullptr;
    QWidget *groupSides = nullptr;
    QComboBox *comboBoxBackground = nullptr;
    QSlider *trackBarGeomGridContrast = nullptr;
    QLabel *labelGeomGridContrast = nullptr;
    QSlider *trackBarCoinsMarkSize = nullptr;
    QLabel *labelCoinsMarkSize = nullptr;
    QSlider *trackBarGridsContrast = nullptr;
    QCheckBox *checkBoxMaterialInGrids = nullptr;
    std::array<QCheckBox *, 5> infoBoxes{};
    QLabel *hintLabel = nullptr;
    QTimer *pictureTimer = nullptr;
    QTimer *hintTimer = nullptr;

    TFormGeom *formGeom = nullptr;
    QPointer<QWidget> formTransport;
    QPointer<QWidget> formGrid;
    int activePage = 1;
};
