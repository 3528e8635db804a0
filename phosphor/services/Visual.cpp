/*
 * Binds keyed entries to abstract controls and moves values between those controls and a
 * "key=value;" parameter string. A page registers its controls through ICOMPONENT, which wraps
 * them in entries, shows their defaults and places their labels; Restore then fills the entries of
 * one group flag from a string and Collect writes them back into one. Values live in the controls
 * themselves: an entry's own buffer is refreshed at the moment its text is asked for. Drop-down
 * lists and radio groups also remember a text they cannot show, so that restoring and collecting
 * again does not lose it. ICOMBOBOXSTECK points at entries the registry owns, so it must be used
 * before any of them is forgotten.
 */
#include "phosphor/services/Visual.h"

#include "phosphor/services/Module.h"

#include <cmath>

namespace {

// The caption with "$n$" codes turned into characters.
std::u16string LabelCaption(const char16_t *caption) {
    // A caption "[$176$C]" comes out as "[°C]", because ReplaceCodes turns the decimal code
    // between two markers into one character. A null caption counts as empty.
    Wbuffer text(caption ? caption : u"");
    text.ReplaceCodes(u'$');
    return text.Str();
}

void BindLabel(LabelControl *label, const char16_t *caption) {
    if (label)
        label->SetCaption(LabelCaption(caption));
}

// Returns the position plus one, so that 0 can mean "not found"; Edit(), ComboBox() and
// RadioGroup() subtract the one again and must not be called with 0.
template <typename Entry>
int IndexOfKey(const std::vector<std::unique_ptr<Entry>> &entries, const char16_t *key) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->key.Equals(key))
            return static_cast<int>(i) + 1;
    return 0;
}

constexpr int LabelGap = 10;

}  // namespace

// ---- entries -------------------------------------------------------------------

void IEDIT::SetText(const char16_t *text) {
    if (!edit)
        return;
    edit->SetText(text ? text : u"");
    // The colour is set again with each text, so a change of the read-only state shows up at the
    // next SetText and not before.
    edit->SetBackground(edit->ReadOnly() ? SilverColour : WindowColour);
}

const char16_t *IEDIT::GetText() {
    // The entry's buffer is emptied first, so an entry without a control yields an empty text. The
    // returned pointer refers to this buffer and holds until its text changes.
    Assign(u"");
    if (edit)
        Assign(edit->Text().c_str());
    return Text();
}

// Reads the control directly and leaves the entry's buffer alone. The reading is lenient: "1,5 mm"
// gives 1.5 and a text without a leading number gives 0.
double IEDIT::GetDouble() const { return edit ? TextToDouble(edit->Text()) : 0; }

void IEDIT::SetVisible(bool visible) {
    if (edit)
        edit->SetVisible(visible);
    if (label)
        label->SetVisible(visible);
}

bool ICOMBOBOX::SelectText(const char16_t *text) {
    if (!combo)
        return false;
    const std::u16string wanted = text ? text : u"";
    for (int i = 0; i < combo->ItemCount(); ++i)
        if (combo->Item(i) == wanted) {
            combo->SetItemIndex(i);
            return true;
        }
    // The selection is cleared before the text is set, so the item selected earlier cannot be
    // taken for the wanted one. On a drop-down list GetText returns the remembered text for as
    // long as the index stays below 0.
    combo->SetItemIndex(-1);
    combo->SetText(wanted);
    if (combo->IsDropDownList())
        remembered.Assign(wanted.c_str());
    return false;
}

const char16_t *ICOMBOBOX::GetText() {
    Assign(u"");
    // A drop-down list that does not hold the text it was asked to show (a
    // function the project names but no longer has) shows nothing; the value
    // stays that text, for Check to name, rather than becoming empty.
    if (combo)
        Assign(combo->IsDropDownList() && combo->ItemIndex() < 0 ? remembered.Text() : combo->Text().c_str());
    return Text();
}

void ICOMBOBOX::AddItem(const char16_t *text) {
    if (combo)
        combo->AddItem(text ? text : u"");
}

void ICOMBOBOX::BeginRefill() {
    if (!combo)
        return;
    // A drop-down list without a selection shows nothing: the text it was asked
    // to show stays remembered for the new items.
    if (!combo->IsDropDownList() || combo->ItemIndex() >= 0)
        remembered.Assign(combo->Text().c_str());
    // The items go only after the text has been saved above, since the text of a drop-down list
    // comes from its selected item.
    if (combo->ItemCount() > 0)
        combo->ClearItems();
}

bool ICOMBOBOX::EndRefill() {
    if (!combo)
        return false;
    // The match is made by text, not by index: with "B" shown from the items A, B and new items B,
    // C, the selection moves from index 1 to index 0.
    combo->SetItemIndex(-1);
    for (int i = 0; i < combo->ItemCount(); ++i)
        if (combo->Item(i) == remembered.Str()) {
            combo->SetItemIndex(i);
            return true;
        }
    combo->SetText(remembered.Str());
    return false;
}

void ICOMBOBOX::SetVisible(bool visible) {
    if (combo)
        combo->SetVisible(visible);
    if (label)
        label->SetVisible(visible);
}

void IRADIOBASE::RestoreText(const char16_t *text) {
    double x = 0;
    // The bound of 1e9 keeps the cast to int below within range. "2" and "2.0" are whole and name
    // item 2; "1.5", "x" and an empty text are not and become -1.
    const bool whole = text && TextToNumber(text, x) && x == std::trunc(x) && std::fabs(x) < 1e9;
    SetIndex(!text ? 0 : whole ? static_cast<int>(x) : -1);
    // SetIndex has already turned an index beyond the items into -1, so "7" in a group of three is
    // kept as text here. A missing key has no text to keep.
    if (text && GetIndex() < 0)
        KeepUnshown(text);
}

void IRADIOBASE::KeepUnshown(const char16_t *text) {
    // SetIndex clears holdsRemembered, so it has to run before the flag is set; the other way
    // round the kept text would be dropped at once.
    SetIndex(-1);
    remembered.Assign(text);
    holdsRemembered = true;
}

int IRADIOGROUP::GetIndex() const { return group ? group->ItemIndex() : -1; }

const char16_t *IRADIOGROUP::IndexText() {
    // Both conditions are needed: once the user picks an item the index is 0 or more and wins over
    // the kept text, although the flag is still set.
    if (GetIndex() < 0 && holdsRemembered)
        Assign(remembered.Text());
    else
        AssignInt(GetIndex());
    return Text();
}

void IRADIOGROUP::SetIndex(int n) {
    // Cleared even without a bound group, because any newly set index replaces the kept text.
    holdsRemembered = false;
    if (!group)
        return;
    if (n < 0 || n >= group->ItemCount())
        n = -1;
    group->SetItemIndex(n);
}

void IRADIOGROUP::Enable(bool enabled) {
    if (group)
        group->SetEnabled(enabled);
}

// ---- ICOMPONENT ----------------------------------------------------------------

ICOMPONENT::ICOMPONENT(int edits_, int combos, int radios, int checks, int grids)
    : maxEdits(edits_), maxComboBoxes(combos), maxRadioGroups(radios), maxCheckBoxes(checks),
      maxStringGrids(grids) {}

// Entries are held by pointer, so the address of an entry stays the same while more are
// registered. At the limit nothing is created and the control keeps its state.
bool ICOMPONENT::AddEdit(EditControl *edit, LabelControl *label, const char16_t *key, const char16_t *caption,
                         const char16_t *defaultText) {
    if (NEdits() >= maxEdits) {
        ReportMessage("WR", u"#CM0417", u"", u"");
        return false;
    }
    auto entry = std::make_unique<IEDIT>();
    entry->key.Assign(key);
    entry->edit = edit;
    entry->label = label;
    entry->SetText(defaultText);
    // The caption is set before the label is placed, so PlaceBeside works with the final text.
    BindLabel(label, caption);
    entry->PlaceLabel(LabelGap);
    edits.push_back(std::move(entry));
    return true;
}

bool ICOMPONENT::AddComboBox(ComboControl *combo, LabelControl *label, const char16_t *key,
                             const char16_t *caption, const char16_t *defaultText) {
    if (NComboBoxes() >= maxComboBoxes) {
        ReportMessage("WR", u"#CM0428", u"", u"");
        return false;
    }
    auto entry = std::make_unique<ICOMBOBOX>();
    entry->key.Assign(key);
    entry->combo = combo;
    entry->label = label;
    if (combo)
        combo->SetItemIndex(-1);
    // The default is looked up among the items present now. If a drop-down list is still empty,
    // the default is remembered and can be selected by a later refill.
    entry->SelectText(defaultText);
    BindLabel(label, caption);
    entry->PlaceLabel(LabelGap);
    comboBoxes.push_back(std::move(entry));
    return true;
}

bool ICOMPONENT::AddRadioGroup(RadioGroupControl *group, const char16_t *key, const char16_t *caption,
                               int defaultIndex) {
    if (NRadioGroups() >= maxRadioGroups) {
        ReportMessage("WR", u"#CM0441", u"", u"");
        return false;
    }
    auto entry = std::make_unique<IRADIOGROUP>();
    entry->key.Assign(key);
    entry->group = group;
    // The group must have its items by now: an index that is not below ItemCount() selects
    // nothing.
    entry->SetIndex(defaultIndex);
    if (group)
        group->SetCaption(caption ? caption : u"");
    radioGroups.push_back(std::move(entry));
    return true;
}

// The pointer stays owned by the registry and is valid until Forget drops the entry.
ICOMBOBOX *ICOMPONENT::FindComboBox(const char16_t *key) {
    const int i = IndexOfComboBox(key);
    if (i == 0) {
        ReportMessage("WR", u"#CM0000", u"ComboBox", key);
        return nullptr;
    }
    return &ComboBox(i);
}

double ICOMPONENT::GetEditValue(const char16_t *key) {
    const int i = IndexOfEdit(key);
    if (i == 0) {
        ReportMessage("WR", u"#CM0000", u"Edit", key);
        return 0;
    }
    IEDIT &entry = Edit(i);
    return entry.edit ? TextToDouble(entry.edit->Text()) : 0;
}

int ICOMPONENT::IndexOfEdit(const char16_t *key) const { return IndexOfKey(edits, key); }
int ICOMPONENT::IndexOfComboBox(const char16_t *key) const { return IndexOfKey(comboBoxes, key); }
int ICOMPONENT::IndexOfCheckBox(const char16_t *key) const { return IndexOfKey(checkBoxes, key); }
int ICOMPONENT::IndexOfRadioGroup(const char16_t *key) const { return IndexOfKey(radioGroups, key); }

bool ICOMPONENT::FindKind(const char16_t *key, int &kind, int &number) const {
    // The order of this array defines the kind numbers 1 to 4 that SetGroupFlag switches on. It
    // also settles a key used in two kinds: an edit wins over a combo box.
    const int found[] = {IndexOfEdit(key), IndexOfComboBox(key), IndexOfCheckBox(key), IndexOfRadioGroup(key)};
    for (int k = 0; k < 4; ++k)
        if (found[k] > 0) {
            kind = k + 1;
            number = found[k];
            return true;
        }
    kind = -1;
    number = -1;
    return false;
}

void ICOMPONENT::SetGroupFlag(const char16_t *key, std::uint8_t flag) {
    int kind = 0, number = 0;
    // An unknown key is ignored without a warning, and of several entries with the key just the
    // one found by FindKind gets the flag.
    if (!FindKind(key, kind, number))
        return;
    switch (kind) {
    case 1:
        Edit(number).groupFlag = flag;
        break;
    case 2:
        ComboBox(number).groupFlag = flag;
        break;
    case 3:
        checkBoxes[static_cast<std::size_t>(number - 1)]->groupFlag = flag;
        break;
    default:
        RadioGroup(number).groupFlag = flag;
        break;
    }
}

void ICOMPONENT::ShowNamed(const char16_t *key, bool visible) {
    // Unlike the lookups, this reaches every edit and combo box with the key, not just the first.
    // Radio groups and check boxes are left as they are.
    for (auto &entry : edits)
        if (entry->key.Equals(key))
            entry->SetVisible(visible);
    for (auto &entry : comboBoxes)
        if (entry->key.Equals(key))
            entry->SetVisible(visible);
}

void ICOMPONENT::Forget(const VisualControl *control) {
    // Without this test a null argument would erase the entries that were registered without a
    // control.
    if (!control)
        return;
    // Erasing moves later entries down, so numbers obtained earlier from an IndexOf method or
    // FindKind no longer hold afterwards.
    std::erase_if(edits, [control](const auto &entry) { return entry->edit == control; });
    std::erase_if(comboBoxes, [control](const auto &entry) { return entry->combo == control; });
    std::erase_if(radioGroups, [control](const auto &entry) {
        const auto *radio = dynamic_cast<const IRADIOGROUP *>(entry.get());
        return radio && radio->group == control;
    });
    std::erase_if(checkBoxes, [control](const auto &entry) { return entry->check == control; });
}

std::u16string ICOMPONENT::Collect(std::uint8_t flag) {
    std::u16string out;
    auto put = [&out](const Wstring &key, const char16_t *value) {
        out += key.Str();
        out += u'=';
        out += value;
        out += u';';
    };
    // The flag is compared as a whole value, not as a bit mask: entries with flag 3 are not
    // collected for flag 1.
    for (auto &entry : radioGroups)
        if (entry->groupFlag == flag)
            put(entry->key, entry->IndexText());
    for (auto &entry : comboBoxes)
        if (entry->groupFlag == flag)
            put(entry->key, entry->GetText());
    for (auto &entry : edits)
        if (entry->groupFlag == flag)
            put(entry->key, entry->GetText());
    return out;
}

void ICOMPONENT::Restore(const Wstring_base &parameters, std::uint8_t flag) {
    // Declared outside the lambda because the pointer that valueOf returns points into it; it
    // holds until the next lookup.
    std::u16string value;
    auto valueOf = [&](const Wstring &key) {
        value.clear();
        parameters.GetParam(key.Text(), value);
        return value.c_str();
    };
    // Radio groups need to tell a missing key (null, first item) from an empty value (nothing
    // selected, text kept). Combo boxes and edits below treat both as an empty text.
    for (auto &entry : radioGroups)
        if (entry->groupFlag == flag)
            entry->RestoreText(parameters.GetParam(entry->key.Text(), value) ? value.c_str() : nullptr);
    for (auto &entry : comboBoxes)
        if (entry->groupFlag == flag)
            entry->SelectText(valueOf(entry->key));
    for (auto &entry : edits)
        if (entry->groupFlag == flag)
            entry->SetText(valueOf(entry->key));
}

// ---- ICOMBOBOXSTECK ------------------------------------------------------------

void ICOMBOBOXSTECK::Reset() {
    count = 0;
    entries.fill(nullptr);
}

void ICOMBOBOXSTECK::Push(ICOMBOBOX *entry) {
    if (entry && count < Capacity)
        entries[static_cast<std::size_t>(count++)] = entry;
}

void ICOMBOBOXSTECK::Refill(const Wstrings &names) {
    for (int i = 0; i < count; ++i) {
        ICOMBOBOX *entry = entries[static_cast<std::size_t>(i)];
        // BeginRefill and EndRefill enclose the adding of the names: the first saves the text
        // before the items go, the second can find it only when the new items are in place.
        entry->BeginRefill();
        for (int j = 0; j < names.Count(); ++j)
            entry->AddItem(names.Text(j));
        entry->EndRefill();
    }
}
