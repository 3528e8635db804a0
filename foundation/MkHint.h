#pragma once

#include <QList>

class QLabel;
class QWidget;

// Our own hint display for docked pages, where the toolkit's tooltips do not
// behave. Ten slots (1..10), one per window that shows hints; the main window uses
// slot 1, the geometry page slot 2. A control's hint is its toolTip(): windows
// that use this display swallow QEvent::ToolTip so that only one hint shows.
// Times come from platform::TickCountMs(), the cursor from GetMousePos().

constexpr int HintSlotCount = 10;

// Empties every slot.
void ResetHints();

// Called from a timer. When the cursor moved since the last call, looks up the hint
// under it: in each container the innermost control at the cursor; the control
// found in the last container that has one gives the text. A new text is noted with
// the tick. The hint shows (text with a blank each side, 16 pixels right of and
// below the cursor) once 1500 ms passed since the text changed, at once when the
// hint was hidden less than 200 ms ago or is still visible. An empty text hides it.
// Slots outside 1..10 and a null form or hint control are ignored.
void UpdateHint(int slot, QWidget *form, const QList<QWidget *> &containers, QLabel *hintControl);

// Hides the slot's hint control (noting the tick when it was visible).
void HideHint(int slot, QWidget *hintControl);
