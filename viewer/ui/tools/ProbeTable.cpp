/*
 * Builds and drives the shared parts of a probe window: chart and table pages, the point list, the
 * variable tabs with their menu, table saving, and the bottom list that can be dragged or hidden.
 * The widgets hang on Qt parents, so callers get plain pointers and delete nothing themselves. The
 * tabs hold the choice of variable; the menu merely sets the tab index and copies its check marks
 * from it. Dragging and hiding are run by two QObjects that watch events of widgets they do not
 * own. Those widgets are held by reference and must live as long as their watcher.
 */
#include "viewer/ui/tools/ProbeTable.h"

#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/tools/FBounds.h"
#include "viewer/ui/tools/FrChart.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTabBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

// Needs a panelTop without a layout, because it installs one there. The returned pointers stay
// valid as long as panelTop keeps these children.
ProbeChartPages BuildProbeChartPages(QWidget *panelTop, const char *pagesName,
                                     const char *chartName) {
    ProbeChartPages top{};
    top.pages = new QTabWidget(panelTop);
    top.pages->setObjectName(pagesName);
    // This page and the table page start without a parent; addTab below hands both to the tab
    // widget, which then owns them.
    auto *graph = new QWidget;
    graph->setObjectName("TabSheetGraph");
    top.tabVariables = new QTabBar(graph);
    top.tabVariables->setObjectName("TabControlChart");
    top.tabVariables->setContextMenuPolicy(Qt::CustomContextMenu);
    top.chart = new TFrameChart(graph);
    top.chart->setObjectName(chartName);
    auto *graphLayout = new QVBoxLayout(graph);
    graphLayout->setContentsMargins(2, 2, 2, 2);
    graphLayout->addWidget(top.tabVariables);
    graphLayout->addWidget(top.chart, 1);
    auto *table = new QWidget;
    table->setObjectName("TabSheetTable");
    top.memoTable = new QPlainTextEdit(table);
    top.memoTable->setObjectName("MemoTable");
    top.memoTable->setReadOnly(true);
    top.memoTable->setLineWrapMode(QPlainTextEdit::NoWrap);
    top.copy = new QPushButton("Copy all to clipboard", table);
    top.copy->setObjectName("BitBtnPointsToClipboard");
    top.save = new QPushButton("Save to file", table);
    top.save->setObjectName("BitBtnPointsSaveToFile");
    auto *tableButtons = new QHBoxLayout;
    tableButtons->addWidget(top.copy);
    tableButtons->addWidget(top.save);
    tableButtons->addStretch(1);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->addWidget(top.memoTable, 1);
    tableLayout->addLayout(tableButtons);
    top.pages->addTab(graph, "Graph");
    top.pages->addTab(table, "Table");
    auto *topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(top.pages);
    return top;
}

QTableWidget *ProbeGrid(QWidget *parent, const char *name, const QStringList &headings) {
    auto *grid = new QTableWidget(0, int(headings.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headings);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    // Row height follows the grid's font, with 6 pixels to spare, so larger fonts are not cut off.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setColumnWidth(0, 40);
    return grid;
}

// Column 1 becomes current when editing starts. With no current row, currentRow() is -1 and the
// maximum turns it into row 0.
void SetGridEditing(QTableWidget &grid, bool editing) {
    grid.setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    grid.setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    if (editing)
        grid.setCurrentCell(std::max(grid.currentRow(), 0), 1);
}

QString CoordinateText(double value) { return QString::fromStdString(FormatFloatG(2, value)); }

// A cell without an item is read as empty text, so a null item is never dereferenced.
bool CellNumber(const QTableWidget &grid, int row, int column, double &value) {
    const QTableWidgetItem *item = grid.item(row, column);
    bool ok = false;
    TextToDouble(item ? item->text() : QString(), value, ok);
    return ok;
}

int ShownVariable(const ViewComplete &view, int shown) {
    // The && keeps k from counting hidden variables. With A, hidden B and C, shown 1 gives k = 0
    // at A, skips B, and reaches k = 1 at C, so 2 is returned. A negative shown matches nothing,
    // as k is at least 0 when compared.
    for (int v = 0, k = -1; v < view.VariableCount(); ++v)
        if (!ViewParam::IsHiddenVariable(view.variables[std::size_t(v)].name) && ++k == shown)
            return v;
    return -1;
}

void FillVariableTabs(QTabBar &tabs, QMenu &menu, const QStringList &names) {
    // Must be read before the tabs are removed, since it is what the new names are matched
    // against. Removing and adding tabs also emits currentChanged, so receivers can see
    // half-filled tabs.
    const QString previous = tabs.count() > 0 ? tabs.tabText(tabs.currentIndex()) : QString();
    while (tabs.count() > 0)
        tabs.removeTab(0);
    menu.clear();
    int current = 0;
    for (int i = 0; i < names.size(); ++i) {
        tabs.addTab(names[i]);
        QAction *item = menu.addAction(names[i]);
        item->setObjectName("MenuVar_" + QString::number(i + 1));
        item->setCheckable(true);
        // The index is captured by value and belongs to this filling; menu.clear() drops the old
        // actions together with their connections.
        QObject::connect(item, &QAction::triggered, &tabs, [&tabs, i] { tabs.setCurrentIndex(i); });
        // There is no break, so if several names match, the last one wins.
        if (!previous.isEmpty() && SameLeadingName(previous.toStdString(), names[i].toStdString()))
            current = i;
    }
    tabs.setCurrentIndex(current);
}

void ConnectVariablesMenu(QTabBar &tabs, QMenu &menu) {
    tabs.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&tabs, &QTabBar::customContextMenuRequested, &menu, [&tabs, &menu](QPoint at) {
        const QList<QAction *> items = menu.actions();
        // The checks are set afresh at each popup, because the tab may have been changed by a
        // click and a triggered item toggles its own check.
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(i == tabs.currentIndex());
        menu.popup(tabs.mapToGlobal(at));
    });
}

int CompareShownNames(const QStringList &listed, const QStringList &shown) {
    if (listed.size() != shown.size())
        return 2;
    int difference = 0;
    for (int i = 0; i < listed.size(); ++i)
        if (listed[i] != shown[i]) {
            if (!SameLeadingName(listed[i].toStdString(), shown[i].toStdString()))
                return 2;
            // The loop goes on after a difference of 1, as a later name may still raise the result
            // to 2.
            difference = 1;
        }
    return difference;
}

void CopyTableToClipboard(QWidget *owner, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    InfoBox(owner, "Table has been copied to clipboard.", "Probes");
}

bool SaveTableLines(QWidget *owner, const QString &fileName, const QStringList &lines) {
    const QString error = WriteTextLines(fileName, lines);
    if (!error.isEmpty())
        ErrorBox(owner, error, "Probes");
    return error.isEmpty();
}

// An empty name means no file was chosen, and nothing is written. The result of the save is
// dropped because SaveTableLines has already shown any error.
void AskAndSaveTable(QWidget *owner, const QStringList &lines) {
    const QString file = CommonDialogs().SaveFileName(owner, "Save to file", QString(), "*.txt files (*.txt)");
    if (!file.isEmpty())
        SaveTableLines(owner, file, lines);
}

void SetMemoTabStops(QPlainTextEdit &memo, const QList<int> &widths) {
    // One stop for the widest column keeps every column aligned.
    int widest = 0;
    for (int w : widths)
        widest = std::max(widest, w);
    // The widths count characters: 5, 9 and 7 give a stop every 11 average character widths. An
    // empty list gives 2.
    memo.setTabStopDistance(memo.fontMetrics().averageCharWidth() * (widest + 2));
}

namespace {

// Gives the list its starting height when the splitter is first laid out,
// keeps the sizes of a drag's start and puts them back when the drag ends
// where the window does not take it.
class ListDragRule : public QObject {
  public:
    // The splitter must already hold both widgets, as handle(1) is the handle between them.
    ListDragRule(QSplitter &splitter, QWidget &window, int listHeight, int minList, int minRest)
        : QObject(&splitter), splitter(splitter), window(window), listHeight(listHeight),
          minList(minList), minRest(minRest) {
        splitter.installEventFilter(this);
        splitter.handle(1)->installEventFilter(this);
        // Each accepted move becomes the new fallback, so a refused one returns to the last
        // accepted sizes. With a window 600 high and minRest 200, a list of 400 is refused and 399
        // passes, if above minList.
        connect(&splitter, &QSplitter::splitterMoved, this, [this] {
            const int list = this->splitter.sizes().value(1);
            if (list <= this->minList || this->window.height() - list <= this->minRest)
                this->splitter.setSizes(dragStart);
            else
                dragStart = this->splitter.sizes();
        });
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only the first resize places the list; later ones must not undo the user's drag.
        if (watched == &splitter && event->type() == QEvent::Resize && !placed) {
            placed = true;
            const int height = static_cast<QResizeEvent *>(event)->size().height() - splitter.handleWidth();
            // With 500 pixels, a handle of 5 and a list of 150, the top gets 345. The lower bound
            // of 1 keeps the top's size positive when the list alone would fill the splitter.
            splitter.setSizes({std::max(height - listHeight, 1), listHeight});
        } else if (watched != &splitter && event->type() == QEvent::MouseButtonPress) {
            // The other watched object is the handle. The filter runs before the handle sees the
            // press, so these are the sizes before any movement.
            dragStart = splitter.sizes();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QSplitter &splitter;
    QWidget &window;
    int listHeight, minList, minRest;
    bool placed = false;
    QList<int> dragStart;
};

}  // namespace

QSplitter *ProbeListSplitter(QWidget &window, QWidget &top, QWidget &list, int listHeight, int minList,
                             int minRest) {
    auto *splitter = new QSplitter(Qt::Vertical, &window);
    splitter->setObjectName("SplitterXYList");
    splitter->addWidget(&top);
    splitter->addWidget(&list);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The smaller value is taken so that a list meant to start below minList can still have its
    // starting height.
    list.setMinimumHeight(std::min(listHeight, minList));
    // Owned by the splitter through its QObject parent. It has to come after both addWidget calls,
    // which create the handle it watches.
    new ListDragRule(*splitter, window, listHeight, minList, minRest);
    return splitter;
}

// The timer starts on the toggled signal, so a box that is already checked at this point does not
// start it.
BottomListAutohide::BottomListAutohide(QWidget &window, QWidget &top, QWidget &bottom, QWidget &status,
                                       QCheckBox &box)
    : QObject(&window), window(window), top(top), bottom(bottom), status(status), box(box),
      timer(new QTimer(this)) {
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [this] { Tick(QCursor::pos()); });
    connect(&box, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            timer->start();
        } else {
            timer->stop();
            ShowList(true);
        }
    });
    // Makes Qt send hover events to the status line even without mouse tracking; the filter below
    // relies on them.
    status.setAttribute(Qt::WA_Hover);
    status.installEventFilter(this);
    box.installEventFilter(this);
}

// This step can only hide the list; bringing it back is left to the event filter, the box and
// Stop().
void BottomListAutohide::Tick(QPoint globalMouse) {
    if (!box.isChecked() || bottom.isHidden())
        return;
    const bool outside = !QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(globalMouse);
    // If the top part ends at screen height 400, the limit is 398: a pointer at 397 hides the
    // list, one at 398 keeps it.
    const int topBottom = top.mapToGlobal(QPoint(0, top.height())).y() - 2;
    if (outside || globalMouse.y() < topBottom)
        ShowList(false);
}

void BottomListAutohide::ShowList(bool visible) {
    // Returns when the list is already in the wanted state, so the window is not resized twice for
    // one change.
    if (bottom.isHidden() != visible)
        return;
    // The top part keeps its size: the window grows or shrinks by the list.
    if (!visible)
        listHeight = bottom.geometry().bottom() - top.geometry().bottom();
    // The height is measured before this call, while the geometry still holds, and is used again
    // when the list returns. Both geometries are relative to their parents, so top and bottom need
    // the same one.
    bottom.setVisible(visible);
    window.resize(window.width(), window.height() + (visible ? listHeight : -listHeight));
}

// The box keeps its check mark, so the timer stays off until the box is toggled on again.
void BottomListAutohide::Stop() {
    timer->stop();
    ShowList(true);
}

// The events are passed on, so the status line and the box still react as usual.
bool BottomListAutohide::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == &status || watched == &box) &&
        (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::HoverEnter))
        ShowList(true);
    return QObject::eventFilter(watched, event);
}

}  // namespace viewer
