#include "phosphor/pages/FieldGate.h"

#include "phosphor/services/Visual.h"
#include "phosphor/services/Wstring.h"

std::u16string StoreCheckedFields(ICOMPONENT &registry, std::uint8_t group, Wstring_base &stored,
                                  FieldCheck check) {
    Wbuffer edited(registry.Collect(group).c_str());
    const std::vector<FieldRefusal> refusals = check(stored, edited);
    stored.Assign(edited.Text());
    std::u16string text;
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
        text += (text.empty() ? u"" : u"\n") + refusal.text;
    }
    return text;
}
