/*
 * Moves a page's typed field texts into its stored text through a check, and keeps the page's
 * change count in step. Texts are gathered from the registry, checked, refused fields are set back
 * on screen, and only then is the group collected. The refused and unchanged keys that result are
 * what TakeBack needs.
 */
#include "phosphor/pages/FieldGate.h"

#include "phosphor/services/Visual.h"
#include "phosphor/services/Wstring.h"

#include <algorithm>

std::vector<FieldRefusal> StoreCheckedFields(ICOMPONENT &registry, std::uint8_t group, Wstring_base &stored,
                                             const FieldCheck &check, std::vector<std::u16string> *unchanged) {
    TypedFields typed;
    for (int i = 1; i <= registry.NEdits(); ++i)
        if (IEDIT &entry = registry.Edit(i); entry.groupFlag == group)
            typed[entry.key.Str()] = entry.GetText();
    for (int i = 1; i <= registry.NComboBoxes(); ++i)
        if (ICOMBOBOX &entry = registry.ComboBox(i); entry.groupFlag == group)
            typed[entry.key.Str()] = entry.GetText();
    // Must run before the Assign below, which replaces the stored values compared here.
    if (unchanged)
        for (const auto &[key, text] : typed) {
            std::u16string value;
            if (stored.GetParam(key.c_str(), value) && value == text)
                unchanged->push_back(key);
        }
    const std::vector<FieldRefusal> refusals = check(stored, typed);
    for (const FieldRefusal &refusal : refusals) {
        std::u16string value;
        stored.GetParam(refusal.key.c_str(), value);
        int kind = 0, number = 0;
        if (registry.FindKind(refusal.key.c_str(), kind, number)) {
            if (kind == 1)
                registry.Edit(number).SetText(value.c_str());
            else if (kind == 2)
                registry.ComboBox(number).SelectText(value.c_str());
        }
    }
    // Collect reads the fields again, so the refused ones must already show their old values.
    stored.Assign(registry.Collect(group).c_str());
    return refusals;
}

std::u16string RefusalText(const std::vector<FieldRefusal> &refusals) {
    std::u16string text;
    std::vector<std::u16string> said;
    // Fields refused by one rule together say it once.
    for (const FieldRefusal &refusal : refusals)
        if (std::find(said.begin(), said.end(), refusal.text) == said.end()) {
            // Refusals with texts A, B, A give "A\nB", in order of first appearance.
            text += (text.empty() ? u"" : u"\n") + refusal.text;
            said.push_back(refusal.text);
        }
    return text;
}

int UnstoredEdits::TakeBack(const std::vector<FieldRefusal> &refusals, const std::vector<std::u16string> &unchanged) {
    int taken = 0;
    // A refused key counted 3 times adds 3; a key never counted adds nothing. Counts of accepted
    // fields are cleared without being returned, so the caller keeps them.
    for (const FieldRefusal &refusal : refusals)
        if (const auto count = counts.find(refusal.key); count != counts.end())
            taken += count->second;
    for (const std::u16string &key : unchanged)
        if (const auto count = counts.find(key); count != counts.end())
            taken += count->second;
    counts.clear();
    return taken;
}
