#pragma once

class QLabel;
class QWidget;

// Focuses control only when it and every parent up to its window are shown and
// enabled (focusing a hidden control would fail or steal focus oddly).
void SafeSetFocus(QWidget *control);

// Stacks group boxes from top to bottom: sets the box's visibility and its top to
// the running top (each only when it differs) and advances top by the box's height
// when the box is visible.
void StackGroupBox(int &top, QWidget *groupBox, bool visible);

// Places label left of control with the gap (5 when below 5), sized to its
// caption: beside the control and vertically centred on it when both share a
// parent, else at the right edge of the label's parent; never left of 1. A
// label that a layout places is left to the layout. Nothing unless both exist.
// The one rule of the editor pages' named controls.
void PlaceLabel(const QWidget *control, QLabel *label, int gap);
