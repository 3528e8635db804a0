#pragma once

class QWidget;

// Focuses control only when it and every parent up to its window are shown and
// enabled (focusing a hidden control would fail or steal focus oddly).
void SafeSetFocus(QWidget *control);

// Stacks group boxes from top to bottom: sets the box's visibility and its top to
// the running top (each only when it differs) and advances top by the box's height
// when the box is visible.
void StackGroupBox(int &top, QWidget *groupBox, bool visible);
