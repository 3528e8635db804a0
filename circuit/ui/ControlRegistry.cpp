/*
 * Keeps three lists that bind text names to edits, radio groups and check boxes, each with its own
 * capacity. Adding first clears out bindings whose control is gone, then checks for room, stores
 * the binding and fills the control. Reading and setting look the control up by name on each call,
 * so nothing is held on to between calls. A failed read warns and returns a fallback, whereas a
 * failed set only returns false.
 */
#include "circuit/ui/ControlRegistry.h"

#include "circuit/WText.h"
#include "circuit/ui/RadioGroup.h"
#include "foundation/CtrlUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace electric {

namespace {

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }

// The first live control bound under the name.
template <class Control, class Bindings, class Member>
Control *FindIn(const Bindings &bindings, const std::u16string &name, Member member) {
    // Testing the guarded pointer as well as the name lets the search pass over a destroyed
    // control and reach a later one bound under the same name. Among live duplicates the first
    // added wins.
    for (const auto &binding : bindings)
        if (binding.name == name && binding.*member)
            return (binding.*member).data();
    return nullptr;
}

}  // namespace

// The warn callback is called without a test, so it must not be empty: calling an empty
// std::function throws.
ICOMPONENT::ICOMPONENT(int maxEdits, int maxRadioGroups, int maxCheckBoxes, Warn warn)
    : maxEdits(maxEdits), maxRadioGroups(maxRadioGroups), maxCheckBoxes(maxCheckBoxes), warn(std::move(warn)) {}

// A QPointer turns null when its object is destroyed. A binding added with a null control looks
// the same and is removed too; a lost label alone doesn't remove an edit.
void ICOMPONENT::DropClosed() {
    std::erase_if(edits, [](const IEDIT &b) { return !b.edit; });
    std::erase_if(radioGroups, [](const IRADIOGROUP &b) { return !b.group; });
    std::erase_if(checkBoxes, [](const ICHECKBOX &b) { return !b.box; });
}

bool ICOMPONENT::AddEdit(QLineEdit *edit, QLabel *label, const std::u16string &name, const std::u16string &caption,
                         const std::u16string &text) {
    // Must run before the count, or the controls of a closed form would still fill the list and
    // the next form's would be turned away.
    DropClosed();
    if (NEdits() >= maxEdits) {
        warn(u"Warning: ICOMPONENT: Full edit list.");
        return false;
    }
    // A null control is stored as well and the call returns true, but the name can't be found and
    // the place is freed by the next Add call of any kind.
    edits.push_back({name, edit, label});
    if (edit)
        edit->setText(Q(text));
    if (label)
        label->setText(Q(caption));
    PlaceLabel(edit, label, 10);
    return true;
}

bool ICOMPONENT::AddRadioGroup(TRadioGroup *group, const std::u16string &name, const std::u16string &caption,
                               int index) {
    DropClosed();
    if (NRadioGroups() >= maxRadioGroups) {
        warn(u"Warning: ICOMPONENT: Full radio list.");
        return false;
    }
    radioGroups.push_back({name, group});
    if (group) {
        group->SetItemIndex(index);
        // An empty caption keeps the title the group already has; AddEdit, in contrast, writes an
        // empty caption into its label.
        if (!caption.empty())
            group->setTitle(Q(caption));
    }
    return true;
}

bool ICOMPONENT::AddCheckBox(QCheckBox *box, const std::u16string &name, const std::u16string &caption, bool state) {
    DropClosed();
    if (NCheckBoxes() >= maxCheckBoxes) {
        warn(u"Warning: ICOMPONENT: Full check list.");
        return false;
    }
    checkBoxes.push_back({name, box});
    if (box) {
        box->setChecked(state);
        if (!caption.empty())
            box->setText(Q(caption));
    }
    return true;
}

QLineEdit *ICOMPONENT::FindEdit(const std::u16string &name) const { return FindIn<QLineEdit>(edits, name, &IEDIT::edit); }

TRadioGroup *ICOMPONENT::FindRadioGroup(const std::u16string &name) const {
    return FindIn<TRadioGroup>(radioGroups, name, &IRADIOGROUP::group);
}

QCheckBox *ICOMPONENT::FindCheckBox(const std::u16string &name) const {
    return FindIn<QCheckBox>(checkBoxes, name, &ICHECKBOX::box);
}

// The text is read leniently, so 1,5 gives 1.5 and abc gives 0. A missing edit gives 0 too, and
// only the warning tells the cases apart.
double ICOMPONENT::GetEditValue(const std::u16string &name) {
    if (QLineEdit *edit = FindEdit(name))
        return WTextToDouble(edit->text().toStdU16String());
    warn(u"Warning: Edit " + name + u" not found");
    return 0;
}

std::u16string ICOMPONENT::GetEditText(const std::u16string &name) {
    if (QLineEdit *edit = FindEdit(name))
        return edit->text().toStdU16String();
    warn(u"Warning: Edit " + name + u" not found");
    return {};
}

// -1 stands for a missing group, so callers should check it before using the result as an index.
int ICOMPONENT::GetRadioIndex(const std::u16string &name) {
    if (TRadioGroup *group = FindRadioGroup(name))
        return group->ItemIndex();
    warn(u"Warning: RadioGroup " + name + u" not found");
    return -1;
}

bool ICOMPONENT::GetCheckState(const std::u16string &name) {
    if (QCheckBox *box = FindCheckBox(name))
        return box->isChecked();
    warn(u"Warning: CheckBox " + name + u" not found");
    return false;
}

bool ICOMPONENT::SetEditText(const std::u16string &name, const std::u16string &text) {
    QLineEdit *edit = FindEdit(name);
    if (edit)
        edit->setText(Q(text));
    return edit != nullptr;
}

bool ICOMPONENT::SetRadioIndex(const std::u16string &name, int index) {
    TRadioGroup *group = FindRadioGroup(name);
    if (group)
        group->SetItemIndex(index);
    return group != nullptr;
}

bool ICOMPONENT::SetCheckState(const std::u16string &name, bool state) {
    QCheckBox *box = FindCheckBox(name);
    // setChecked emits toggled when the state changes, so slots connected to the box run before
    // this returns.
    if (box)
        box->setChecked(state);
    return box != nullptr;
}

}  // namespace electric
