/*
 * Checks the row helpers and the keyboard handling that turn a QTableWidget into an editable
 * points grid with a fixed status column. GridKeyPress takes character codes and GridKeyDown takes
 * Qt key codes; both set the key to 0 when they consume it and overwrite the changed flag.
 * GridKeyEvent accepts a QKeyEvent and returns whether it was consumed. Marked rows, which carry a
 * group text in column 0, divide the grid, so adding and deleting rows depends on the neighbouring
 * rows.
 */
#include "foundation/MntStrGrid.h"

#include <QKeyEvent>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A points grid: a status column (fixed) and X, Y.
struct Grid {
    QTableWidget grid{0, 3};
    Grid(std::initializer_list<std::initializer_list<const char *>> rows = {{"", "", ""}}) {
        SetGridFixedCols(&grid, 1);
        grid.setRowCount(int(rows.size()));
        int r = 0;
        for (auto row : rows) {
            int c = 0;
            for (const char *text : row)
                grid.setItem(r, c++, new QTableWidgetItem(QString::fromUtf8(text)));
            ++r;
        }
        grid.setCurrentCell(0, 1);
    }
    QString Text(int row, int col) const {
        const QTableWidgetItem *item = grid.item(row, col);
        // A missing item gives a text of its own, so it cannot pass for an empty cell.
        return item ? item->text() : QString("<none>");
    }
    // x is the column and y the row, the reverse of the argument order of setCurrentCell.
    QPoint Cursor() const { return QPoint(grid.currentColumn(), grid.currentRow()); }
};

TEST(MntStrGrid, RowQueries) {
    Grid g({{"Y", " ", ""}, {"\nGroup", "", ""}, {"", "", "2.5"}});
    EXPECT_FALSE(RowHasText(&g.grid, 0));  // the status column does not count
    EXPECT_TRUE(RowHasText(&g.grid, 2));
    EXPECT_FALSE(IsMarkedRow(&g.grid, 0));
    EXPECT_TRUE(IsMarkedRow(&g.grid, 1));
    EXPECT_FALSE(IsMarkedRow(&g.grid, 7));
    ClearGridRow(&g.grid, 2);
    EXPECT_EQ(g.Text(2, 2), "");
    ResetGrid(&g.grid);
    EXPECT_EQ(g.grid.rowCount(), 1);
    EXPECT_EQ(g.Text(0, 0), "");
    EXPECT_EQ(g.Cursor(), QPoint(1, 0));
    AppendGridRow(&g.grid);
    EXPECT_EQ(g.Cursor(), QPoint(1, 1));
    // The appended row has its items at once, and its status cell is read-only.
    EXPECT_FALSE(g.grid.item(1, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(g.grid.item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST(MntStrGrid, TabAndEnter) {
    struct Case {
        const char *name;
        // row and col are the start cell; the next fields must hold afterwards. From row 2, column
        // 2, the following row 3 is marked, so the new row takes index 3 and the group moves to 4.
        int key, row, col;
        int nRows, cursorRow, cursorCol;
        bool changed;
    };
    // Rows: 0 plain, 1 plain, 2 plain, 3 marked, 4 plain.
    const Case cases[] = {
        {"next column", '\t', 0, 1, 5, 0, 2, false},
        {"wrap to next row", '\r', 0, 2, 5, 1, 1, false},
        {"last cell of last row appends", '\r', 4, 2, 6, 5, 1, true},
        {"before a marked row inserts", '\t', 2, 2, 6, 3, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g({{"", "a", "b"}, {"", "c", "d"}, {"", "e", "f"}, {"\nGroup", "", ""}, {"", "g", "h"}});
        g.grid.setCurrentCell(c.row, c.col);
        int key = c.key;
        // Starts with the opposite value, so the check fails unless GridKeyPress sets the flag
        // either way.
        bool changed = !c.changed;
        GridKeyPress(&g.grid, key, changed);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(g.grid.rowCount(), c.nRows);
        EXPECT_EQ(g.Cursor(), QPoint(c.cursorCol, c.cursorRow));
        EXPECT_EQ(g.Text(c.cursorRow, 1), c.changed ? "" : g.Text(c.cursorRow, 1));
    }
    Grid g;
    // A character other than Tab and Enter stays in key for the caller, and changed is still
    // reset.
    int key = 'x';
    bool changed = true;
    GridKeyPress(&g.grid, key, changed);
    EXPECT_EQ(key, 'x');
    EXPECT_FALSE(changed);
}

TEST(MntStrGrid, EnterBeforeAMarkedLastRowInsertsBeforeIt) {
    Grid g({{"", "a", "b"}, {"\nGroup", "", ""}});
    g.grid.setCurrentCell(0, 2);
    int key = '\r';
    bool changed = false;
    GridKeyPress(&g.grid, key, changed);
    ASSERT_EQ(g.grid.rowCount(), 3);
    EXPECT_EQ(g.Text(0, 1), "a");
    EXPECT_EQ(g.Text(1, 1), "");
    EXPECT_EQ(g.Text(2, 0), "\nGroup");
    EXPECT_EQ(g.Cursor(), QPoint(1, 1));
    EXPECT_TRUE(changed);
}

TEST(MntStrGrid, DownInsertDelete) {
    struct Case {
        const char *name;
        // Delete on b, directly under the marked row, empties the row instead of removing it: four
        // rows stay, read as a,,,c. Delete on c in row 3 removes it, and the cursor goes to row 2,
        // the new last row.
        int key, row;
        int nRows, cursorRow;
        bool changed, consumed;
        const char *firstTexts;  // column 1 of every row, joined
    };
    // Rows: a, \nGroup, b, c.
    const Case cases[] = {
        {"down moves", Qt::Key_Down, 0, 4, 1, false, true, "a,,b,c"},
        {"down on last row appends", Qt::Key_Down, 3, 5, 4, true, true, "a,,b,c,"},
        {"insert", Qt::Key_Insert, 2, 5, 2, true, true, "a,,,b,c"},
        {"insert on last row appends", Qt::Key_Insert, 3, 5, 4, true, true, "a,,b,c,"},
        {"delete removes and moves up", Qt::Key_Delete, 3, 3, 2, true, true, "a,,b"},
        {"delete under a marked row empties", Qt::Key_Delete, 2, 4, 2, true, true, "a,,,c"},
        {"delete on a marked row does nothing", Qt::Key_Delete, 1, 4, 1, false, true, "a,,b,c"},
        {"other keys pass", Qt::Key_Up, 2, 4, 2, false, false, "a,,b,c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g({{"", "a", "1"}, {"\nGroup", "", ""}, {"", "b", "2"}, {"", "c", "3"}});
        g.grid.setCurrentCell(c.row, 1);
        int key = c.key;
        bool changed = !c.changed;
        GridKeyDown(&g.grid, key, changed);
        // A consumed key need not change the grid: Down between rows and Delete on a marked row
        // give key 0 and changed false.
        EXPECT_EQ(key == 0, c.consumed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(g.grid.rowCount(), c.nRows);
        EXPECT_EQ(g.grid.currentRow(), c.cursorRow);
        QStringList texts;
        for (int r = 0; r < g.grid.rowCount(); ++r)
            texts << g.Text(r, 1);
        EXPECT_EQ(texts.join(','), c.firstTexts);
    }
}

TEST(MntStrGrid, DeleteOnOnlyDataRowEmptiesIt) {
    // With one row the count cannot drop, so Delete clears the cells, the status N included.
    Grid g({{"N", "1.5", "2"}});
    int key = Qt::Key_Delete;
    bool changed = false;
    GridKeyDown(&g.grid, key, changed);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(g.grid.rowCount(), 1);
    EXPECT_EQ(g.Text(0, 0), "");
    EXPECT_EQ(g.Text(0, 1), "");

    Grid top({{"", "a", ""}, {"", "b", ""}});
    // Of two rows, the first is really removed: b moves up and the cursor keeps its cell.
    top.grid.setCurrentCell(0, 2);
    DeleteGridRow(&top.grid);
    EXPECT_EQ(top.grid.rowCount(), 1);
    EXPECT_EQ(top.Text(0, 1), "b");
    EXPECT_EQ(top.Cursor(), QPoint(2, 0));
}

TEST(MntStrGrid, KeyEventsForAFilter) {
    Grid g({{"", "a", "b"}});
    g.grid.setCurrentCell(0, 2);
    bool changed = false;
    // Return in the last cell appends a row and is consumed; the letter is not, and it resets
    // changed to false.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(GridKeyEvent(&g.grid, &enter, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(g.grid.rowCount(), 2);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(GridKeyEvent(&g.grid, &letter, changed));
    EXPECT_FALSE(changed);
}

}  // namespace
