#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace viewer {

class BottomListAutohide;
class TFrameChart;
class TFrameMove;

// "Line probe": the line probes of the category; the selected one is sampled
// into a chart of the chosen variable along the line and a table of every
// shown variable at each sample. At most one exists; while it does, the
// picture shows line probes.
class TFormLinProbe : public ToolForm {
  public:
    TFormLinProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormLinProbe() override;
    static TFormLinProbe *Instance();

    void ReloadProbesList();
    void RefreshProbesList();
    void PositionList(int n);
    void DisplayPanelStatus();
    void EditXY();
    bool ApplyEdit();
    void CancelEdit();
    void DeleteCurrent();
    void DeleteAll();
    void SwapEnds();
    void ApplyNPointsProc(int n);
    void ShowProbeChart();
    bool SaveTable(const QString &fileName);
    QStringList TableLines() const;
    int CurrentRow() const;

    // The list's autohide step (the 250 ms timer passes the mouse position).
    void TimerAutohideTick(QPoint globalMouse);
    void ShowBottomList(bool visible);

    QTableWidget &ProbesGrid() { return *gridProbes; }
    TFrameChart &Chart() { return *chart; }
    QTabBar &VariableTabs() { return *tabVariables; }

  protected:
    void FirstShow() override;
    void Closing() override;
    bool CanClose() const override;
    void changeEvent(QEvent *event) override;

  private:
    // Everything a chart and its table are computed from: a redraw that changes
    // none of it (a zoom, a pan) keeps them shown. The names carry the units
    // and the user variables; the value source is "Point" or "Cells".
    struct ChartInputs {
        std::uint32_t values = 0;
        int category = 0, frame = 0, probe = 0, points = 0, variable = -1;
        std::uint16_t valueSource = 0;
        std::string names;
        float ends[4] = {};
        bool refine = false;
        bool operator==(const ChartInputs &) const = default;
    };
    ChartInputs CurrentChartInputs() const;

    void FillTabs();
    void SetActiveVariable();
    void FillList(int current);
    void InspectScreen();
    void ApplyMoveProc(int dx, int dy);
    bool CheckBusy();
    int TabVariable() const;

    QStringList variableNames;
    bool editMode = false;
    bool quiet = false;
    bool closing = false;
    bool activated = false;
    int computing = 0;
    std::optional<ChartInputs> shownInputs;
    QTabWidget *pages = nullptr;
    QTabBar *tabVariables = nullptr;
    TFrameChart *chart = nullptr;
    QPlainTextEdit *memoTable = nullptr;
    QTableWidget *gridProbes = nullptr;
    QWidget *panelTop = nullptr, *panelBottom = nullptr, *groupMove = nullptr;
    QSplitter *splitter = nullptr;
    TFrameMove *frameMove = nullptr;
    QRadioButton *moveEnd1 = nullptr, *moveEnd2 = nullptr;
    QToolButton *swapButton = nullptr, *deleteButton = nullptr, *deleteAllButton = nullptr;
    QCheckBox *checkRefine = nullptr, *checkAutohide = nullptr;
    QPushButton *editButton = nullptr, *applyButton = nullptr, *cancelButton = nullptr;
    QLabel *panelStatus = nullptr;
    QMenu *menuVariables = nullptr;
    BottomListAutohide *autohide = nullptr;
};

}  // namespace viewer
