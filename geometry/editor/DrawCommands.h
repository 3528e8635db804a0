#pragma once

#include <QString>

class DwgComplete;

// Commands of the editor's tool strips that work on the document alone, so the
// main window only wires its controls to them.

// The grid step after one plus or minus: the next entry of the step table, or
// the step doubled or halved beyond its ends.
float NextGridStep(float step, bool plus);
// The grid-step command: a hidden grid is only shown; else the step changes.
// The step is part of the section, so the change is counted. Redraws.
void ChangeGridStep(DwgComplete &doc, bool plus);

// Checks an id list typed by the user: ids of at most 9 digits separated by
// blanks, "," or ";". True with the ids as a comma list.
bool ParseIdList(const QString &text, QString &commaList);
// Finds and selects the objects of the list, brings them into view and returns
// the lines to show (joined by carriage returns), empty when all were shown.
// An invalid list returns "Invalid value." and changes nothing.
QString FindObjectsById(DwgComplete &doc, const QString &text);

// The kinds of the coordinate box, in the order of its list.
enum CoordKind : int { CkPoint = 0, CkLine, CkArc, CkCircle, CkSpline, CkPolyline, CkCount };
// The kind letter of a list index, ' ' for none.
char CoordKindLetter(int kind);
// The list index of a kind letter (P, L, A, C, S, E), -1 for "-" or unknown.
int CoordKindIndex(char letter);
// The template of a new object of the kind ("X= Y=" ...), empty for none.
QString CoordTemplate(int kind);
// Applies the coordinate box: to the single selected object, or (newObject) adds an
// object of the kind. A value whose model coordinate would leave the 32-bit float
// range is refused with that field's message; nothing changes on an error.
// Returns the error text, empty on success.
QString ApplyCoordinateText(DwgComplete &doc, bool newObject, int kind, const QString &text);

// The selection filters of the main window: points only drops the whole selection
// when it holds anything but points; lines only drops the selected points and keeps
// lines, arcs and curves. Sets the document's pickable kinds.
void ApplySelectFilter(DwgComplete &doc, bool pointsOnly, bool linesOnly);
