#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace viewer {

class TFrameMove;

// "Point probe": the point probes of the category with their coordinates
// (y shown as the physical y), edited together or moved by the arrow pad, and
// the value of every shown variable at the selected probe in this frame. At
// most one exists; while it does, the picture shows point probes.
class TFormPointProbe : public ToolForm {
  public:
    TFormPointProbe(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    ~TFormPointProbe() override;
    static TFormPointProbe *Instance();

    void ReloadProbesList();
    void RefreshProbesList();
    void PositionList(int n);
    void EditXY();
    // Checks every row, then writes them all; false (with its box) on bad input.
    bool ApplyEdit();
    void CancelEdit();
    void DeleteCurrent();
    void DeleteAll();
    void ShowProbeValues();
    int CurrentRow() const;
    QString ValueText(int row) const;
    QTableWidget &ProbesGrid() { return *gridProbes; }

  protected:
    void FirstShow() override;
    void Closing() override;
    bool CanClose() const override;

  private:
    void FillList(int current);
    void InspectScreen();
    void ApplyMoveProc(int dx, int dy);

    QStringList variableNames;
    bool editMode = false;
    bool quiet = false;
    QTableWidget *gridProbes = nullptr;
    QTableWidget *gridValues = nullptr;
    QWidget *groupValues = nullptr;
    QLabel *panelStatus = nullptr;
    QWidget *panelMove = nullptr;
    TFrameMove *frameMove = nullptr;
    QPushButton *editButton = nullptr, *applyButton = nullptr, *cancelButton = nullptr;
    QToolButton *deleteButton = nullptr, *deleteAllButton = nullptr;
};

}  // namespace viewer
