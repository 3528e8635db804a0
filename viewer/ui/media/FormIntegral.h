#pragma once

#include <QDialog>
#include <QString>

class QCustomPlot;
class QCPGraph;
class QTabBar;
class QTabWidget;
class QTableWidget;

namespace viewer {

class ViewIntegral;

// Axis ends around the values min..max: a tenth of each end's size outside it,
// and a unit span around a constant (or no values at all).
void IntegralAxisRange(double minimum, double maximum, double &lower, double &upper);

// The column header of a series by its name ("Current, mA"); empty for names
// the table does not know.
QString IntegralHeader(const QString &seriesName);

// "Integral characteristics": the integral series of a loaded series of results
// files as a table and as five charts against the current "J": I-V and
// light-current, efficiencies, current densities, temperatures and differential
// resistance. The table and the chart picture go to the clipboard; the table to
// a text file.
class TFormIntegral : public QDialog {
  public:
    TFormIntegral(const ViewIntegral &view, QWidget *owner = nullptr);

    void FillTable();
    void FillChart();
    void SetTableColWidth();
    void CopyToClipboard();
    // The table as text: tab-separated cells, rows ended by CR LF.
    QString TableText() const;
    // Writes the table; a failure shows an error box and leaves no file.
    bool SaveTableTo(const QString &fileName);

  private:
    const ViewIntegral &view;
    QTabWidget *pages = nullptr;
    QTabBar *chartTabs = nullptr;
    QCustomPlot *chart = nullptr;
    QCPGraph *series1 = nullptr;
    QCPGraph *series2 = nullptr;
    QTableWidget *table = nullptr;
};

}  // namespace viewer
