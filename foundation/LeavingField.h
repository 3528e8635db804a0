#pragma once

#include <functional>

class QWidget;

// Calls `left` whenever the user leaves the field (a line edit, or an editable
// combo box) inside its window: Return or Enter, or the focus moving on to
// another control by Tab, a click or the page closing. Turning to another window
// or a popup opening over the field is no leaving: the text stays as typed until
// the user comes back (Qt's editingFinished fires on those too).
void OnLeavingField(QWidget *field, std::function<void()> left);
