/*
 * Turns key presses into cursor moves and row edits on a QTableWidget. GridKeyEvent sends Tab,
 * Return and Enter to GridKeyPress and other keys to GridKeyDown; these set the current cell or
 * call the row functions that add, empty or remove rows. The grid itself holds the shared state:
 * the fixed column count as a dynamic property, the cursor as the current cell, a group line as
 * text in column 0. Handlers answer through their reference parameters, and a key still nonzero on
 * return goes on to the grid.
 */
#include "foundation/MntStrGrid.h"

#include <QKeyEvent>
#include <QTableWidget>

#include <algorithm>

namespace {

const char *const FixedColsProperty = "FixedCols";

// The inner max keeps the clamp range valid for a grid without columns. With 5 columns and 7 fixed
// ones the result is the last column, 4.
int FirstEditableCol(const QTableWidget *grid) {
    return std::clamp(GridFixedCols(grid), 0, std::max(grid->columnCount() - 1, 0));
}

void PutCursor(QTableWidget *grid, int row) {
    if (row >= 0 && row < grid->rowCount() && grid->columnCount() > 0)
        grid->setCurrentCell(row, FirstEditableCol(grid));
}

// True while a cell editor is open in the grid.
bool IsEditing(const QTableWidget *grid) {
    // Qt parents an open cell editor directly to the viewport; a visible widget placed in a cell
    // counts as well.
    for (QWidget *w : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow())
            return true;
    return false;
}

}  // namespace

void SetGridFixedCols(QTableWidget *grid, int nFixedCols) {
    if (grid)
        grid->setProperty(FixedColsProperty, std::max(nFixedCols, 0));
}

int GridFixedCols(const QTableWidget *grid) {
    return grid ? std::max(grid->property(FixedColsProperty).toInt(), 0) : 0;
}

// Out-of-range rows give false, so callers may pass row - 1 or row + 1 unchecked.
bool IsMarkedRow(const QTableWidget *grid, int row) {
    if (!grid || row < 0 || row >= grid->rowCount() || grid->columnCount() == 0)
        return false;
    const QTableWidgetItem *first = grid->item(row, 0);
    return first && first->text().startsWith(QLatin1Char('\n'));
}

void ClearGridRow(QTableWidget *grid, int row) {
    if (!grid || row < 0 || row >= grid->rowCount())
        return;
    const int nFixed = GridFixedCols(grid);
    for (int col = 0; col < grid->columnCount(); ++col) {
        // An existing item is reused and keeps its flags; the fixed column flags below go only to
        // items created here.
        if (QTableWidgetItem *item = grid->item(row, col)) {
            item->setText(QString());
            continue;
        }
        auto *item = new QTableWidgetItem();
        if (col < nFixed)
            item->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, col, item);
    }
}

// Starts behind the fixed columns, so a row number or status alone does not count as text.
bool RowHasText(const QTableWidget *grid, int row) {
    if (!grid || row < 0 || row >= grid->rowCount())
        return false;
    for (int col = GridFixedCols(grid); col < grid->columnCount(); ++col)
        if (const QTableWidgetItem *item = grid->item(row, col))
            if (!item->text().trimmed().isEmpty())
                return true;
    return false;
}

void ResetGrid(QTableWidget *grid) {
    if (!grid)
        return;
    grid->setRowCount(1);
    ClearGridRow(grid, 0);
    PutCursor(grid, 0);
}

void AppendGridRow(QTableWidget *grid) {
    if (!grid)
        return;
    const int row = grid->rowCount();
    grid->insertRow(row);
    ClearGridRow(grid, row);
    PutCursor(grid, row);
}

void InsertGridRow(QTableWidget *grid) {
    if (!grid)
        return;
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount() - 1) {
        AppendGridRow(grid);
        return;
    }
    // The insertion pushes the old cursor row down, so the cursor is set again onto the new row.
    grid->insertRow(row);
    ClearGridRow(grid, row);
    PutCursor(grid, row);
}

void DeleteGridRow(QTableWidget *grid) {
    if (!grid)
        return;
    if (grid->rowCount() < 2) {
        if (grid->rowCount() == 0)
            grid->setRowCount(1);
        ClearGridRow(grid, 0);
        return;
    }
    const int row = grid->currentRow();
    if (row < 0)
        return;
    // Taken before removeRow, which may itself move the current cell. The max keeps the cursor off
    // the fixed columns.
    const int col = std::max(grid->currentColumn(), FirstEditableCol(grid));
    grid->removeRow(row);
    // Removing row 3 puts the cursor on row 2; removing row 0 leaves it on row 0, formerly row 1.
    grid->setCurrentCell(std::max(row - 1, 0), col);
}

void GridKeyPress(QTableWidget *grid, int &key, bool &changed) {
    changed = false;
    if (!grid || (key != '\t' && key != '\r'))
        return;
    // Cleared before the cursor check, so the key counts as handled even without a current cell.
    key = 0;
    const int row = grid->currentRow(), col = grid->currentColumn();
    if (row < 0 || col < 0)
        return;
    if (col < grid->columnCount() - 1) {
        grid->setCurrentCell(row, col + 1);
        return;
    }
    if (row == grid->rowCount() - 1) {
        AppendGridRow(grid);
        changed = true;
    } else if (IsMarkedRow(grid, row + 1)) {
        // Straight before the marked row, even when it is the last row: the new row
        // belongs to the group above it.
        grid->insertRow(row + 1);
        ClearGridRow(grid, row + 1);
        PutCursor(grid, row + 1);
        changed = true;
    } else {
        PutCursor(grid, row + 1);
    }
}

void GridKeyDown(QTableWidget *grid, int &key, bool &changed) {
    changed = false;
    if (!grid)
        return;
    const int row = grid->currentRow();
    switch (key) {
    case Qt::Key_Down:
        key = 0;
        // Without a cursor, Down enters the first row; an empty grid falls through to the append.
        if (row < 0 && grid->rowCount() > 0) {
            PutCursor(grid, 0);
        } else if (row < grid->rowCount() - 1) {
            grid->setCurrentCell(row + 1, std::max(grid->currentColumn(), 0));
        } else {
            AppendGridRow(grid);
            changed = true;
        }
        break;
    case Qt::Key_Insert:
        key = 0;
        InsertGridRow(grid);
        changed = true;
        break;
    case Qt::Key_Delete:
        // The key stays nonzero here, so an open editor still receives Delete.
        if (row < 0 || IsEditing(grid))
            break;
        key = 0;
        if (IsMarkedRow(grid, row))
            break;
        // Under a group line the row is emptied instead of removed, so the group keeps a row. For
        // row 0 the test gets -1 and is false.
        if (IsMarkedRow(grid, row - 1))
            ClearGridRow(grid, row);
        else
            DeleteGridRow(grid);
        changed = true;
        break;
    default:
        break;
    }
}

bool GridKeyEvent(QTableWidget *grid, const QKeyEvent *event, bool &changed) {
    changed = false;
    if (!grid || !event || event->type() != QEvent::KeyPress)
        return false;
    int key = 0;
    switch (event->key()) {
    case Qt::Key_Tab:
        key = '\t';
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = '\r';
        break;
    default:
        key = event->key();
        GridKeyDown(grid, key, changed);
        return key == 0;
    }
    GridKeyPress(grid, key, changed);
    return key == 0;
}
