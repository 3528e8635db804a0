#pragma once

#include <functional>

class QWidget;

namespace pagekit {

// What a page does with values the user typed but did not apply, the same on
// every page: leaving a field stores it (Return or Enter, Tab, a click on
// another control, the page hidden), and until then the typing counts as a
// change of the project, so that Save, choosing another item and Exit never
// drop it unasked. Leaving a field is told by OnLeavingField (foundation).

// Calls `edited` on every edit the user makes in the control: typing in a line
// edit or an editable combo box, a choice picked in a combo box, a click on a
// check box. Changes made by the program (showing an item) are not edits.
void OnUserEdit(QWidget *control, std::function<void()> edited);

}  // namespace pagekit
