#pragma once

class QTableWidget;
class QKeyEvent;

// Row editing in string grids (QTableWidget).
//
// How the classic string grid maps onto the table: its fixed header row is the
// table's horizontal header, so table row 0 is the first data row and every row
// number below is a table row. Fixed columns (status or number columns) are
// ordinary table columns at the left whose count is the grid's "FixedCols"
// property (SetGridFixedCols; 0 when never set); their cells are created neither
// editable nor selectable. A grid always keeps at least one data row.
//
// A marked row (a group line) is one whose first cell starts with a line feed.
// The cursor is the table's current cell.

void SetGridFixedCols(QTableWidget *grid, int nFixedCols);
int GridFixedCols(const QTableWidget *grid);

bool IsMarkedRow(const QTableWidget *grid, int row);
// Every cell of the row empty (cells that are missing are created).
void ClearGridRow(QTableWidget *grid, int row);
// True when a non-fixed cell of the row holds non-blank text.
bool RowHasText(const QTableWidget *grid, int row);

// One empty data row, the cursor on its first non-fixed cell.
void ResetGrid(QTableWidget *grid);
// A new empty row at the end, the cursor on its first non-fixed cell.
void AppendGridRow(QTableWidget *grid);
// An empty row at the cursor row (the rows from there move down), the cursor on
// its first non-fixed cell; on the last row (or without a cursor) AppendGridRow.
void InsertGridRow(QTableWidget *grid);
// Removes the cursor row, the cursor moving up one row (not above the first); with
// a single data row that row is only emptied.
void DeleteGridRow(QTableWidget *grid);

// Character keys: Tab (9) and Enter (13) move to the next cell, wrapping to the
// next row's first non-fixed cell; on the last row a row is appended, and before a
// marked row an empty row is inserted. A handled key is set to 0; changed tells
// whether rows were added.
void GridKeyPress(QTableWidget *grid, int &key, bool &changed);

// Qt key codes: Down (appends a row on the last row), Insert (InsertGridRow) and
// Delete (outside cell editing: nothing on a marked row, only emptying the row
// when the row above is marked, else DeleteGridRow). A handled key is set to 0;
// changed tells whether rows or texts changed.
void GridKeyDown(QTableWidget *grid, int &key, bool &changed);

// For a grid's key event filter: runs a key press through GridKeyPress (Tab,
// Return, Enter) or GridKeyDown (other keys); true when the event was handled and
// should be swallowed.
bool GridKeyEvent(QTableWidget *grid, const QKeyEvent *event, bool &changed);
