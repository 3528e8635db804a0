// Stand-ins for the geometry library's neighbours in tests: the informing boxes
// of Dialog (recorded, answered at once), the list entries of Materials and LED
// (a list the test sets) and the hub's feature list. Built as libDialog.so,
// libMaterials.so, libLED.so and libCasedeck.so in a folder of their own; the
// test copies those it wants beside copies of the geometry libraries and reads
// the records through FakeLastBox.
#include "platform/Export.h"

#include <cstdint>
#include <string>

namespace {

std::u16string lastBox;
std::int32_t boxCount = 0;
std::u16string list;
std::int32_t listChanges = 0;

std::u16string Text(const char16_t *text) { return text ? std::u16string(text) : std::u16string(); }

std::int32_t Record(const char16_t *kind, const char16_t *text, const char16_t *caption) {
    lastBox = Text(kind) + u"|" + Text(caption) + u"|" + Text(text);
    ++boxCount;
    return 0;
}

}  // namespace

LUCIDRA_EXPORT std::int32_t DlgInformation(void *, const char16_t *text, const char16_t *caption) {
    return Record(u"Information", text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgInformationAutoHide(void *, const char16_t *text, const char16_t *caption) {
    return Record(u"InformationAutoHide", text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgStop(void *, const char16_t *text, const char16_t *caption) {
    return Record(u"Stop", text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgExclamation(void *, const char16_t *text, const char16_t *caption) {
    return Record(u"Exclamation", text, caption);
}
// "kind|caption|text" of the last box, and how many boxes were shown.
LUCIDRA_EXPORT const char16_t *FakeLastBox() { return lastBox.c_str(); }
LUCIDRA_EXPORT std::int32_t FakeBoxCount() { return boxCount; }

LUCIDRA_EXPORT std::int32_t MtGetNChanges() { return listChanges; }
LUCIDRA_EXPORT const char16_t *MtGetMaterialsList() { return list.c_str(); }
// A damaged LED library lacks its change count.
#ifndef FAKE_WITHOUT_LED_COUNT
LUCIDRA_EXPORT std::int32_t LdGetNChanges() { return listChanges; }
#endif
LUCIDRA_EXPORT const char16_t *LdGetLEDsList() { return list.c_str(); }
// A new list counts as one change.
LUCIDRA_EXPORT void FakeSetList(const char16_t *items) {
    list = Text(items);
    ++listChanges;
}

LUCIDRA_EXPORT const char16_t *PrgCfgGetFeatures() { return u"slvLED|LED;slvLENS|Lens;"; }
