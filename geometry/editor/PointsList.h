#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class DwgComplete;
class QLabel;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// Tabs of the points list.
enum PointsListTab : int { PointsTab = 0, LinesTab = 1, PolylineTab = 2 };

// One row of the list: X, Y (and X2, Y2 on the "Lines" tab) in user coordinates,
// and the row's status: "" untouched, "Y" created, "N" already there, "S" the
// first point of a polyline, or the numbers of the columns that did not convert.
struct PointsListRow {
    std::array<QString, 4> cells;
    QString status;
};

// What Apply has to tell the user, empty when nothing.
struct PointsListMessage {
    QString text;
    QString caption;
};

// Checks every row with text, then (when none failed) creates the points, the
// lines or one chain of lines in the document, marking each row.
PointsListMessage ApplyPointsList(DwgComplete &doc, int tab, std::vector<PointsListRow> &rows);

// The modeless "Points List" tool window over a document.
class TFormPointsList final : public QWidget {
  public:
    TFormPointsList(QWidget *page, DwgComplete &doc);

    void Apply();
    void ClearList();
    // Drops every status mark (after undo and redo, and when the tab changes).
    void ClearStatusMarks();

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void SetColumns();
    std::vector<PointsListRow> Rows() const;
    void ShowRows(const std::vector<PointsListRow> &rows);
    void PaintStatus(int row);
    QTableWidgetItem *Cell(int row, int column);

    DwgComplete &doc;
    QTabBar *tabs;
    QTableWidget *grid;
    QLabel *working;
    bool showingRows = false;
};
