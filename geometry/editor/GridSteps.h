#pragma once

#include <QString>

// The grid-step ladder of the editor's "Increase Grid Step" and "Decrease Grid
// Step" buttons: the step moves to the next entry of a fixed table from the entry
// nearest to it; outside the table it is doubled or halved.
float NextGridStep(float step, bool increase);

// Reads an id list typed by the user: ids of at most 9 decimal digits separated
// by blanks, "," or ";". ok is false for any other character or a tenth digit in
// a row; otherwise the ids come back as a comma list ("12,345,7").
QString ParseIdList(const QString &text, bool &ok);
