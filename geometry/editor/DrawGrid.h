#pragma once

#include "geometry/model/GridPanel.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class DwgComplete;

// The interval counts the Grids page gives with one click.
constexpr int IntervalCountButtons[] = {2, 5, 10, 15, 20, 25, 30};
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class TPBoxEv;

// The "Grids" page (page 3 "GRID"): how every block is meshed. Six sub-modes, each
// a drawing mode of its own, pick edges or blocks in the paint box; the parameter
// panel gives edges their intervals and refinement and blocks their triangle-grid
// options. Applying a setting regenerates the grids that are out of date; while
// the mesh generator runs the host window is disabled and Esc stops it.
class TFormGrid final : public QWidget {
  public:
    // copyGridMode: the main window's setting of the "Copy" radio (ranges when set).
    TFormGrid(TPBoxEv &adapter, DwgComplete &document, bool &copyGridMode, QWidget *parent = nullptr);
    ~TFormGrid() override;

    QWidget *PaintBoxGrid() const { return paintBox; }
    // The debug points file; empty when cancelled. Tests replace it.
    std::function<QString()> AskPointsFile;

    // ---- The panel ----
    void ApplyGridParam(bool store);
    void DisplayGlobalGridParam();
    void DisplayGridParam(std::int32_t edge, int block);
    void InspectScreen();
    void SetStageCopyGrid(int stage);
    void SetStageAutoGridByBlock(int stage);
    void SetGridNParts(int n);
    void SetPlusMinusGridParts(int step);
    void AddGridDensPower(double delta);
    void ChangeCoeffValue(double delta);
    bool CanApplyGridParam() const;
    void AfterDrawAllGrids();
    // Matching marks set on "Mismatched Edges" that wait for Apply or Cancel, and
    // their fate: applied as Apply does, or put back as Cancel does.
    bool MatchingPending() const { return unappliedMatching; }
    void SettleMatching(bool apply);
    // Grid parameters typed (or stepped) in the panel and not yet applied, and
    // their fate: applied as Apply does, or the values held shown again.
    bool GridParamPending() const;
    void SettleGridParam(bool apply);
    // What waits for Apply on the page, one line each ("Matching marks on the
    // Grids page wait for Apply."), empty when nothing does.
    QStringList PendingLines() const;

    // ---- The sub-modes' drawing modes ----
    void GridByEdgesMode(std::uint8_t event);
    void AutoGridMode(std::uint8_t event);
    void GridByBlockMode(std::uint8_t event);
    void AutoGridByBlocksMode(std::uint8_t event);
    void MismatchedEdgesMode(std::uint8_t event);
    void CopyGridsMode(std::uint8_t event);

  protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    QWidget *BuildModeTabs();
    void BuildSubModePanels(QVBoxLayout *column);
    QWidget *BuildParamPanel();
    void MainPageChanged(int pageEvent);
    void SubModeChanged();
    int SubMode() const;
    GridPanelEntry Entry() const;
    // Runs a command that may start the mesh generator: no second command, Esc stops it.
    void RunBusy(const std::function<void()> &work);
    void ShowGenerationError(const QString &message, const QString &caption);
    void SetCurrentBlock(int block);
    void ApplyMatching();
    void CancelMatching();
    void ReadDebugPoints();
    std::int32_t FirstSelectedEdge();

    TPBoxEv &adapter;
    DwgComplete &document;
    bool &copyGridMode;

    QButtonGroup *modeTabs = nullptr;
    std::vector<QWidget *> subModeSheets;
    QWidget *paramPanel = nullptr;
    QWidget *paintBox = nullptr;
    QLabel *totalCells = nullptr;
    QLabel *blockId = nullptr;

    QGroupBox *groupInterval = nullptr;
    QGroupBox *groupRefinement = nullptr;
    QGroupBox *groupTGrid = nullptr;
    QGroupBox *groupAutoType = nullptr;
    QGroupBox *groupBlockScope = nullptr;
    QGroupBox *groupEdgeScope = nullptr;
    QLineEdit *editNParts = nullptr;
    QLineEdit *editPower = nullptr;
    QLineEdit *editCoeff = nullptr;
    QWidget *coeffSteps = nullptr;
    QButtonGroup *law = nullptr;
    QRadioButton *advFront = nullptr;
    QRadioButton *delaunay = nullptr;
    QRadioButton *tryQGrids = nullptr;
    QRadioButton *allTGrids = nullptr;
    QRadioButton *blockSelected = nullptr;
    QRadioButton *blockAll = nullptr;
    QButtonGroup *edgeScope = nullptr;
    QAbstractButton *apply = nullptr;
    QAbstractButton *store = nullptr;
    QAbstractButton *points = nullptr;

    QRadioButton *matchAllowed = nullptr;
    QRadioButton *matchRequired = nullptr;
    QAbstractButton *applyMatching = nullptr;
    QAbstractButton *cancelMatching = nullptr;
    QAbstractButton *selectBlock = nullptr;
    QAbstractButton *selectEdges = nullptr;
    QLabel *escBlock = nullptr;
    QRadioButton *copyIntervals = nullptr;
    QRadioButton *copyRanges = nullptr;
    QAbstractButton *selectSource = nullptr;
    QAbstractButton *selectDestination = nullptr;
    QLabel *escSource = nullptr;
    QAbstractButton *selectBlocks = nullptr;
    QAbstractButton *selectBaseEdge = nullptr;
    QLabel *escBlocks = nullptr;

    bool eventsEnabled = false;
    int currentBlock = 0;
    int copyStage = 1;
    int autoStage = 1;
    bool unappliedMatching = false;
    // What the typed fields showed when last filled or applied.
    QString shownNParts, shownPower, shownCoeff;
    // A setting is being applied: a second command waits for it.
    bool busy = false;
};
