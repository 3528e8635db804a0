#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace viewer {

class BottomListAutohide;
class TFrameChart;
class TFrameMove;

// "Frame probe": the frame probes of the category; for the selected one a
// chart of one variable over the frames and a table of every variable in
// every frame ("N/A" where the probe lies outside that frame's mesh). The
// values are counted over all frames when a probe or the variables changed.
// At most one exists; while it does, the picture shows frame probes.
class TFormFrameProbe : public ToolForm {
  public:
    TFormFrameProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormFrameProbe() override;
    static TFormFrameProbe *Instance();

    void ReloadProbesList();
    void RefreshProbesList();
    void PositionList(int n);
    void EditXY();
    bool ApplyEdit();
    void CancelEdit();
    void DeleteCurrent();
    void DeleteAll();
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

  private:
    void FillTabs();
    void FillList(int current);
    void InspectScreen();
    void ApplyMoveProc(int dx, int dy);
    int TabVariable() const;

    QStringList variableNames;
    bool editMode = false;
    bool quiet = false;
    bool closing = false;
    QTabWidget *pages = nullptr;
    QTabBar *tabVariables = nullptr;
    TFrameChart *chart = nullptr;
    QPlainTextEdit *memoTable = nullptr;
    QTableWidget *gridProbes = nullptr;
    QWidget *panelTop = nullptr, *panelBottom = nullptr, *groupMove = nullptr;
    QSplitter *splitter = nullptr;
    TFrameMove *frameMove = nullptr;
    QToolButton *deleteButton = nullptr, *deleteAllButton = nullptr;
    QCheckBox *checkAutohide = nullptr;
    QPushButton *editButton = nullptr, *applyButton = nullptr, *cancelButton = nullptr;
    QLabel *panelStatus = nullptr;
    QMenu *menuVariables = nullptr;
    BottomListAutohide *autohide = nullptr;
};

}  // namespace viewer
