/*
 * Turns rows of typed coordinates into points, separate lines or one chain of lines in a document,
 * and runs the tool window in which they are typed. Apply copies the grid into rows,
 * ApplyPointsList converts them and changes the document, and the row statuses then travel back
 * into grid column 0, from which PaintStatus colours the cells. Grid changes made by the code
 * itself run with showingRows set, so that the itemChanged handler does not take them for typing
 * and wipe the status just written.
 */
#include "geometry/editor/PointsList.h"

#include "foundation/FDialogs.h"
#include "foundation/MntStrGrid.h"
#include "foundation/Utils.h"
#include "geometry/model/DwComplete.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// In document units: a typed point this close to an existing one counts as already there.
constexpr float SamePointTolerance = 0.001f;

// Where the window stood when it was closed last; (-1, -1) before.
QPoint rememberedPosition(-1, -1);

// Counts the coordinate cells only; the grid has one column more, because its column 0 holds the
// status.
int ColumnCount(int tab) { return tab == LinesTab ? 4 : 2; }

// Cells holding only spaces count as empty, so such a row is skipped instead of being reported as
// a bad number.
bool RowUsed(const PointsListRow &row, int columns) {
    for (int c = 0; c < columns; ++c)
        if (!row.cells[c].trimmed().isEmpty()) return true;
    return false;
}

// A line between two document positions unless one joins them already.
void JoinOnce(DwgComplete &doc, float x1, float y1, float x2, float y2, QString &status,
              QString &error) {
    // n stays 0 when no line joins the two positions; otherwise the row keeps the "N" its caller
    // gave it.
    int n = 0;
    doc.FindLineByCoords(n, x1, y1, x2, y2);
    if (n != 0) return;
    // Exact mode covers just this one call and is off afterwards.
    doc.ExactMode = true;
    const int before = doc.LineCount;
    doc.AddLineByCoords(error, x1, y1, x2, y2);
    doc.ExactMode = false;
    // The line count is compared as well, so a call that reports no error but adds nothing still
    // leaves "N".
    if (error.isEmpty() && doc.LineCount > before) status = QStringLiteral("Y");
}

} // namespace

// Works in two passes over the same rows, so one bad number anywhere prevents every change. An
// empty message comes back both on success and when cells failed to convert; in the second case
// the digits in the statuses tell the user.
PointsListMessage ApplyPointsList(DwgComplete &doc, int tab, std::vector<PointsListRow> &rows) {
    const int columns = ColumnCount(tab);
    for (PointsListRow &row : rows) row.status.clear();

    // Pass 1 converts every used row; the document is touched only when all do.
    std::vector<std::array<float, 4>> values(rows.size());
    bool failed = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!RowUsed(rows[r], columns)) continue;
        for (int c = 0; c < columns; ++c) {
            bool ok = false;
            TextToSingle(rows[r].cells[c], values[r][c], ok);
            if (!ok) {
                // Digits add up along the row: bad cells at indexes 1 and 3 give "24", which are
                // also their grid columns.
                rows[r].status += QString::number(c + 1);
                failed = true;
            }
            // The document's Y runs downwards.
            if (c % 2 == 1) values[r][c] = -values[r][c];
        }
    }
    // Leaves before StoreUndo, so a refused list touches neither the drawing nor the undo state.
    if (failed) return {};

    PointsListMessage message;
    // Must come before the first change, since the state stored here is what undo returns to.
    doc.StoreUndo();
    int given = 0;
    bool havePrevious = false;
    float px = 0, py = 0;
    QString error;
    // The first error ends the loop: the failing row keeps "N", later rows keep an empty status,
    // and what earlier rows created stays.
    for (std::size_t r = 0; r < rows.size() && error.isEmpty(); ++r) {
        if (!RowUsed(rows[r], columns)) continue;
        PointsListRow &row = rows[r];
        const std::array<float, 4> &v = values[r];
        row.status = QStringLiteral("N");
        ++given;
        if (tab == PointsTab) {
            int n = 0;
            // The search runs after the earlier rows were added, so a point typed twice is created
            // once and its second row stays "N".
            doc.FindPointWithin(n, v[0], v[1], SamePointTolerance);
            if (n == 0) {
                doc.AppendPoint(v[0], v[1]);
                doc.ChangedGeometry();
                row.status = QStringLiteral("Y");
            }
        } else if (tab == LinesTab) {
            JoinOnce(doc, v[0], v[1], v[2], v[3], row.status, error);
        } else {
            // The first used row only starts the chain. Three rows A, B and C give the lines A-B
            // and B-C with statuses S, Y, Y; blank rows between them do not break the chain.
            if (!havePrevious)
                row.status = QStringLiteral("S");
            else
                JoinOnce(doc, px, py, v[0], v[1], row.status, error);
            // The end point moves on even when the line was there already, so the next segment
            // starts from this row.
            havePrevious = true;
            px = v[0];
            py = v[1];
        }
    }
    // A document error takes precedence over the hint about too few points.
    if (!error.isEmpty())
        message = {error, QStringLiteral("Points List")};
    else if (tab == PolylineTab && given < 2)
        message = {QStringLiteral("At least two points required."), QStringLiteral("Polyline")};
    // Rows that changed nothing (refused, or points already there) leave no undo step.
    doc.WithdrawUndo();
    // Told only after the withdrawal, so the listener sees the final undo state.
    if (doc.OnUndoStateChanged) doc.OnUndoStateChanged();
    doc.UpdatePointMarks(false);
    doc.Redraw();
    return message;
}

// Keeps a reference to the document, which must therefore outlive the window.
TFormPointsList::TFormPointsList(QWidget *page, DwgComplete &doc)
    : QWidget(page, Qt::Tool), doc(doc) {
    setObjectName(QStringLiteral("FormPointsList"));
    setWindowTitle(QStringLiteral("Points List"));
    // Rows typed for one drawing never wait for the next: a closed list is freed.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(260, 200);

    tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("TabControlMode"));
    tabs->addTab(QStringLiteral("Points"));
    tabs->addTab(QStringLiteral("Lines"));
    tabs->addTab(QStringLiteral("Polyline"));

    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("StringGridPoints"));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    // Lets eventFilter see key presses before the table handles them.
    grid->installEventFilter(this);
    SetGridFixedCols(grid, 1);

    working = new QLabel(QStringLiteral("Working..."), this);
    working->setObjectName(QStringLiteral("PanelWorking"));
    working->setAlignment(Qt::AlignCenter);
    working->setFrameShape(QFrame::Panel);
    working->hide();

    auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton *apply = button("ButtonApply", "Apply");
    QPushButton *clear = button("ButtonClear", "Clear");
    QPushButton *closeButton = button("ButtonClose", "Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(grid, 1);
    layout->addWidget(working);
    layout->addLayout(buttons);

    SetColumns();
    ResetGrid(grid);
    resize(300, 280);
    if (rememberedPosition.x() >= 0 && rememberedPosition.y() >= 0) move(rememberedPosition);

    connect(apply, &QPushButton::clicked, this, &TFormPointsList::Apply);
    connect(clear, &QPushButton::clicked, this, &TFormPointsList::ClearList);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Statuses are dropped with the tab because their digits name columns of the old layout. Going
    // from "Lines" to another tab also discards the text of the two removed columns.
    connect(tabs, &QTabBar::currentChanged, this, [this] {
        SetColumns();
        ClearStatusMarks();
    });
    // Editing a cell drops its row's status.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Clearing column 0 below fires this signal again; the column test ends that second call.
        if (showingRows || item->column() == 0) return;
        Cell(item->row(), 0)->setText(QString());
        PaintStatus(item->row());
    });
}

// The table has no item for a cell nobody has filled, so one is made on demand and then belongs to
// the table. Status cells are enabled only, which keeps the user from editing them.
QTableWidgetItem *TFormPointsList::Cell(int row, int column) {
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == 0) item->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, column, item);
    }
    return item;
}

void TFormPointsList::SetColumns() {
    const bool lines = tabs->currentIndex() == LinesTab;
    grid->setColumnCount(lines ? 5 : 3);
    QStringList headers{QString()};
    if (lines)
        headers << QStringLiteral("X1") << QStringLiteral("Y1") << QStringLiteral("X2")
                << QStringLiteral("Y2");
    else
        headers << QStringLiteral("X") << QStringLiteral("Y");
    grid->setHorizontalHeaderLabels(headers);
    grid->setColumnWidth(0, 20);
}

// Returns one entry per grid row, blank ones included, so that ShowRows can match statuses to rows
// by index.
std::vector<PointsListRow> TFormPointsList::Rows() const {
    std::vector<PointsListRow> rows(std::size_t(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 1; c < grid->columnCount() && c <= 4; ++c)
            if (const QTableWidgetItem *item = grid->item(r, c)) rows[std::size_t(r)].cells[c - 1] = item->text();
    return rows;
}

void TFormPointsList::ShowRows(const std::vector<PointsListRow> &rows) {
    showingRows = true;
    for (int r = 0; r < grid->rowCount() && r < int(rows.size()); ++r) {
        Cell(r, 0)->setText(rows[std::size_t(r)].status);
        PaintStatus(r);
    }
    showingRows = false;
}

// A cell whose column number is in its row's status is red.
void TFormPointsList::PaintStatus(int row) {
    // Restores the earlier value instead of false, because ShowRows and ClearStatusMarks call this
    // in a loop with the flag already set.
    const bool was = showingRows;
    showingRows = true;
    Cell(row, 0)->setBackground(palette().button());
    const QString status = Cell(row, 0)->text();
    // A status of "24" reddens columns 2 and 4, while "Y", "N" and "S" leave the row white.
    const bool digits = !status.isEmpty() && status.at(0).isDigit();
    for (int c = 1; c < grid->columnCount(); ++c)
        Cell(row, c)->setBackground(digits && status.contains(QString::number(c)) ? QColor(255, 0, 0)
                                                                                  : QColor(Qt::white));
    showingRows = was;
}

void TFormPointsList::ClearStatusMarks() {
    showingRows = true;
    for (int r = 0; r < grid->rowCount(); ++r) {
        Cell(r, 0)->setText(QString());
        PaintStatus(r);
    }
    showingRows = false;
}

void TFormPointsList::Apply() {
    ClearStatusMarks();
    working->show();
    setEnabled(false);
    // Gives the "Working..." label a chance to be painted before the blocking call; user input is
    // held back meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::vector<PointsListRow> rows = Rows();
    const PointsListMessage message = ApplyPointsList(doc, tabs->currentIndex(), rows);
    working->hide();
    // Enabled again before the focus call at the end, as a disabled widget cannot take the focus.
    setEnabled(true);
    ShowRows(rows);
    if (!message.text.isEmpty()) ErrorBox(this, message.text, message.caption);
    grid->setFocus();
}

void TFormPointsList::ClearList() {
    // A single blank row counts as an empty list and is not asked about; more than one row is,
    // even if all are blank.
    const bool hasText = grid->rowCount() > 1 || RowHasText(grid, 0);
    if (hasText && YesNoBox(this, QStringLiteral("Clear list?"), QStringLiteral("Points")) != MrYes)
        return;
    if (hasText) ResetGrid(grid);
}

bool TFormPointsList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == grid && event->type() == QEvent::KeyPress) {
        bool changed = false;
        // A key that GridKeyEvent handled stops here; others go on to the table.
        if (GridKeyEvent(grid, static_cast<QKeyEvent *>(event), changed)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPointsList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    grid->setFocus();
}

void TFormPointsList::closeEvent(QCloseEvent *event) {
    // Read while the window still exists, since closing frees it.
    rememberedPosition = pos();
    doc.Editor().FocusEditorWindow();
    QWidget::closeEvent(event);
}
