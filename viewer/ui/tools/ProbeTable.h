#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

namespace viewer {

class TFrameChart;
class ViewComplete;

// Pieces the probe windows with a chart and a table share.

// The top of a probe window over a chart: "Graph" (the variable tabs over the
// chart) and "Table" (the values with their copy and save buttons), laid out
// in panelTop.
struct ProbeChartPages {
    QTabWidget *pages;
    QTabBar *tabVariables;
    TFrameChart *chart;
    QPlainTextEdit *memoTable;
    QPushButton *copy, *save;
};
ProbeChartPages BuildProbeChartPages(QWidget *panelTop, const char *pagesName,
                                     const char *chartName);

// A read-only list of whole rows with the given headings.
QTableWidget *ProbeGrid(QWidget *parent, const char *name, const QStringList &headings);
// Edit mode of a probe list: single cells editable, the cursor on the first
// coordinate; off, whole rows selected and nothing editable.
void SetGridEditing(QTableWidget &grid, bool editing);
// A coordinate as the lists show it.
QString CoordinateText(double value);
// The number in a cell of an edited list; false when it does not read.
bool CellNumber(const QTableWidget &grid, int row, int column, double &value);

// The variable (0-based) of the shown-th variable that is not hidden; -1 if none.
int ShownVariable(const ViewComplete &view, int shown);
// One tab and one menu item ("MenuVar_<n>", choosing the tab) per name; the
// tab whose leading name was current stays current, else the first.
void FillVariableTabs(QTabBar &tabs, QMenu &menu, const QStringList &names);

// A right click on the tabs pops the menu up at the mouse, the current tab's
// item checked.
void ConnectVariablesMenu(QTabBar &tabs, QMenu &menu);

// How the shown variables differ from a window's list: 0 not at all, 1 only
// in long names, 2 in names or number.
int CompareShownNames(const QStringList &listed, const QStringList &shown);

// The table text on the clipboard, said in a box.
void CopyTableToClipboard(QWidget *owner, const QString &text);
// Writes the lines with CR LF; a failure is an error box naming the file,
// with no partial file left. True when written.
bool SaveTableLines(QWidget *owner, const QString &fileName, const QStringList &lines);
// Asks for a "*.txt" file and writes the lines to it.
void AskAndSaveTable(QWidget *owner, const QStringList &lines);

// Tab stops of a table memo from its columns' widest texts.
void SetMemoTabStops(QPlainTextEdit &memo, const QList<int> &widths);

// The splitter between a probe window's top part and its bottom list, the
// list starting listHeight high. A drag is taken only when the list stays
// higher than minList pixels and more than minRest pixels of the window
// remain above it; otherwise both parts keep their sizes. A resize of the
// window goes to the top part.
QSplitter *ProbeListSplitter(QWidget &window, QWidget &top, QWidget &list, int listHeight, int minList,
                             int minRest);

// "Auto hide bottom list" of a probe window: every 250 ms while the box is
// checked, the bottom list is hidden when the pointer is outside the window
// or higher than 2 pixels above the top part's bottom; the pointer over the
// status line or the box, or unchecking the box, brings it back. The window
// grows or shrinks by the list (and the gap below the top part), so the top
// part keeps its size. Owned by the window.
class BottomListAutohide : public QObject {
  public:
    BottomListAutohide(QWidget &window, QWidget &top, QWidget &bottom, QWidget &status, QCheckBox &box);
    // One step of the timer with the pointer's screen position.
    void Tick(QPoint globalMouse);
    void ShowList(bool visible);
    void Stop();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget &window, &top, &bottom, &status;
    QCheckBox &box;
    QTimer *timer;
    int listHeight = 0;
};

}  // namespace viewer
