#pragma once

#include "viewer/ui/tools/ToolForm.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabBar;
class QToolButton;

namespace viewer {

class BottomListAutohide;
class TFrameChart;

// The polar abscissa of a sample at (x, y) of a far-field picture of radius
// r: sign(x) x arcsin(distance / r) in degrees, rounded to tenths, the sine
// held just inside -1..1.
double DiagramAbscissa(double x, double y, double radius);

// "Radiation Pattern": rays through the centre of a far-field picture at
// whole-degree angles; the chosen variable along the selected ray is drawn
// as a polar diagram over the emission angle. 0 and 90 are added at the
// first opening. At most one exists.
class TFormDiagNapr : public ToolForm {
  public:
    TFormDiagNapr(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);
    static TFormDiagNapr *Instance();

    // Adds the angle of the edit; false (with its box) when refused.
    bool AddByAngleValue();
    void DeleteSelected();
    void DeleteAll();
    void PositionDiagramWindow(int n);
    void ShowProbeChart();
    QStringList Angles() const;
    int CurrentRow() const;
    TFrameChart &Chart() { return *chart; }
    QTabBar &VariableTabs() { return *tabVariables; }
    BottomListAutohide &Autohide() { return *autohide; }

  protected:
    void FirstShow() override;
    void Closing() override;
    bool CanClose() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void AddByAngle(int angle);
    void FillList(int current);

    double x0 = 0, y0 = 0, radius = 1;
    int computing = 0;
    QListWidget *listProbes = nullptr;
    QWidget *groupAdd = nullptr;
    QLineEdit *editAngle = nullptr;
    QToolButton *deleteButton = nullptr, *deleteAllButton = nullptr;
    QTabBar *tabVariables = nullptr;
    TFrameChart *chart = nullptr;
    QLabel *panelStatus = nullptr;
    QCheckBox *checkAutohide = nullptr;
    QMenu *menuVariables = nullptr;
    BottomListAutohide *autohide = nullptr;
};

}  // namespace viewer
