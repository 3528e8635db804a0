#pragma once

#include "circuit/CircuitRun.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ElectricModule;
class TCurrentPage;
class TForm1;
class TPaintBox;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;

// The circuit page: tool buttons over the canvas, the element list, the display
// settings, the run parameters and the run itself. It edits the module's circuit
// through the canvas object and counts the user's changes.
class TFormTest : public QWidget, public CircuitRunHost {
  public:
    explicit TFormTest(ElectricModule &module, QWidget *parent = nullptr);
    ~TFormTest() override;

    // The stored settings into the panel, and the panel's values back (false
    // when a value was refused and the old one kept).
    void ShowSettings();
    bool ReadSettings();
    // The "Current" page's values into the blocks and the chart time, and the
    // run times from their fields (before a save).
    void StorePages();
    // The die list after a rebuild: the block at the 1-based position (else the
    // first) selected and shown.
    void FillDieList(int position = 1);
    TCurrentPage *CurrentPage() const { return currentPage; }
    TForm1 *Results() const;
    // The element list and canvas after the circuit changed outside the form.
    void RefreshCircuit();
    // The 500 ms step: the first one after opening starts a stand-alone page
    // (ElectricModule::StartStandAlone); each keeps the size and the hint box.
    void TimerStep();
    // Without Comm the form fills its parent.
    void FitToHost();
    // The paint timer's step: the canvas picture reaches the screen.
    void PaintStep();
    void RunSolver();
    // The element dialog for the selected element (or source); one change.
    void EditElement();
    // The colours dialog, not modal (one at a time).
    void ShowColors();
    // The link dialog once the circuit's LEDs agree with the dice (modal).
    void ShowLink();
    // The tool-button hint box: its text and place after the last timer step.
    QLabel *HintBox() const { return hintBox; }
    // The "Load " button's file question (empty: cancelled); tests answer it.
    std::function<QString()> askProjectFile;
    // The run under way (the page refuses everything but Stop meanwhile).
    bool Running() const { return running; }

    // CircuitRunHost
    std::u16string AskRunSettings(const std::u16string &temperatureText) override;
    void EnableRun(bool enabled) override;
    void ShowWaitPanel(bool shown) override;
    void SetWaitText(const std::u16string &text) override;
    void ProcessEvents() override;
    void ClearResultCurves() override;
    void ShowResults() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    struct Tool {
        const char *name;
        const char *glyph;
        int mode;
        int kind;
        int hint;
    };
    static const std::vector<Tool> &Tools();

    QWidget *MakeLeftColumn();
    QWidget *MakeSettingsGroup();
    QWidget *MakeToolBar();
    QWidget *MakeCanvasPanel();
    QWidget *MakeBottomBar();
    void ChooseTool(const Tool &tool);
    // A project's circuit ("%Electric") through the file question.
    void LoadClicked();
    void Step(int delta);
    void Changed();
    void UpdateButtons();
    // The hint label as the canvas's mode hint has it.
    void ShowModeHint();
    // The canvas fitted to the paint box after its size changed.
    void FitCanvas();
    void ShowTool();
    void Zoom(double factor);
    void ChoosePage();
    void ListClicked();
    // The selected element's curves in the results window (select modes only).
    void ShowElementResults();
    void MousePress(QMouseEvent *event);
    void MouseMove(QMouseEvent *event);
    void MouseRelease(QMouseEvent *event);
    void ShowPosition(double x, double y);
    // A time field into out; a text that is no number, or no time above 0, is
    // refused with a box, its typing no change, and the field shows out again.
    bool ReadTimeField(QLineEdit *edit, const std::u16string &field, double &out);
    // "Time step, ms:" and "Full Time, ms:" into the run settings.
    bool ReadRunTimes();
    void Warn(const std::u16string &text, const std::u16string &caption);
    // Hint index `hint` belongs to the button under the pointer from now on.
    void WatchForHint(QWidget *button, int hint);
    void PlaceHint();

    ElectricModule &module;
    bool showingSettings = false;
    // Changes counted for typing in "Time step, ms:" and "Full Time, ms:" since
    // each was last read: a refused text takes them back.
    int unstoredTimes[2] = {};
    bool running = false;
    bool leftDown = false;
    bool firstTick = true;

    QRadioButton *radioCurrent = nullptr;
    QRadioButton *radioCircuit = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *circuitSheet = nullptr;
    TCurrentPage *currentPage = nullptr;
    // A window of its own once Comm ties it: not freed with the page by itself.
    QPointer<TForm1> results;
    // No element's curves shown since the page opened: the next run places the window.
    bool resultsPlaced = false;
    QListWidget *list = nullptr;
    QPushButton *editButton = nullptr;
    QGroupBox *settingsGroup = nullptr;
    QToolButton *openSettings = nullptr;
    QToolButton *closeSettings = nullptr;
    QLineEdit *gridEdit = nullptr;
    QLineEdit *lineEdit = nullptr;
    QLineEdit *sizeEdit = nullptr;
    QSpinBox *gridUpDown = nullptr;
    QSpinBox *lineUpDown = nullptr;
    QSpinBox *sizeUpDown = nullptr;
    QCheckBox *showGrid = nullptr;
    QCheckBox *bindGrid = nullptr;
    QCheckBox *showNodeIds = nullptr;
    QCheckBox *showContactIds = nullptr;
    QLineEdit *stepEdit = nullptr;
    QLineEdit *timeEdit = nullptr;
    TPaintBox *paintBox = nullptr;
    QWidget *waitPanel = nullptr;
    QLabel *waitLabel = nullptr;
    QLabel *labelXY = nullptr;
    QLabel *labelComment = nullptr;
    QToolButton *undoButton = nullptr;
    QToolButton *redoButton = nullptr;
    QPushButton *runButton = nullptr;
    QTimer *timer = nullptr;
    QTimer *paintTimer = nullptr;
    std::vector<QWidget *> disabledDuringRun;
    QLabel *hintBox = nullptr;
    int hintIndex = -1, shownHintIndex = -1;
    bool overButton = false;
    QPoint pointer;  // in form coordinates
    int shownCursor = -1;
    std::vector<std::pair<QToolButton *, const Tool *>> toolButtons;
};
