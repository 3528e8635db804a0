// Stand-ins for the Comm and Dialog libraries with a chosen set of entries, for
// the binders' checks of required entries. Comm's entries do nothing; Dialog
// records its boxes.
#include "platform/Export.h"

#define ENTRY(name) LUCIDRA_EXPORT int name() { return 0; }

#if defined(FAKE_COMM)
ENTRY(CmRegWindowAsParentFit)
ENTRY(CmRegWindowAsParent)
ENTRY(CmUnRegWindow)
ENTRY(CmShowProgress)
ENTRY(CmBeginCounts)
ENTRY(CmEndCounts)
ENTRY(CmCanClose)
#if !defined(FAKE_NO_WAIT_PANEL)
ENTRY(CmShowWaitPanel)
#endif
ENTRY(CmHideWaitPanel)
ENTRY(CmAnimation)
ENTRY(CmSetWaitPanelProgress)
ENTRY(CmIsWaitPanelVisible)
ENTRY(CmAddProcOnMessage)
ENTRY(CmAddProcOnKeybord)
ENTRY(CmStoreMainHandle)
ENTRY(CmStartComm)
ENTRY(CmStopComm)
ENTRY(CmFitWindows)
#endif

#if defined(FAKE_DIALOG)
#include <cstdint>
#include <string>

// The boxes the library shows are recorded, and the question answered with a
// chosen value, so that tests can read what was asked.
namespace {
std::int32_t answer = 0;
std::int32_t counts[4] = {};  // questions, stop boxes, exclamation boxes, owner settings
std::u16string lastText, lastCaption;
void *lastOwner = nullptr;

std::int32_t Record(int kind, void *owner, const char16_t *text, const char16_t *caption) {
    ++counts[kind];
    lastOwner = owner;
    lastText = text ? text : u"";
    lastCaption = caption ? caption : u"";
    return kind == 0 ? answer : 0;
}
}  // namespace

ENTRY(DlgInformation)
ENTRY(DlgInformationAutoHide)
ENTRY(DlgYesNo)
ENTRY(DlgYesNoCancel)
ENTRY(DlgPrintYesNo)
ENTRY(DlgTerminateYesNo)
ENTRY(DlgYesNoYesToAllNoToAll)
ENTRY(IsRealInString)

LUCIDRA_EXPORT std::int32_t DlgYesNoExclamation(void *owner, const char16_t *text, const char16_t *caption) {
    return Record(0, owner, text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgStop(void *owner, const char16_t *text, const char16_t *caption) {
    return Record(1, owner, text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgExclamation(void *owner, const char16_t *text, const char16_t *caption) {
    return Record(2, owner, text, caption);
}
LUCIDRA_EXPORT std::int32_t DlgSetHandleMain(void *window) { return Record(3, window, u"", u""); }

// Test controls.
LUCIDRA_EXPORT void FakeDialogReset(std::int32_t newAnswer) {
    answer = newAnswer;
    for (std::int32_t &c : counts)
        c = 0;
    lastText.clear();
    lastCaption.clear();
    lastOwner = nullptr;
}
LUCIDRA_EXPORT std::int32_t FakeDialogCount(std::int32_t kind) { return kind >= 0 && kind < 4 ? counts[kind] : -1; }
LUCIDRA_EXPORT const char16_t *FakeDialogLastText() { return lastText.c_str(); }
LUCIDRA_EXPORT const char16_t *FakeDialogLastCaption() { return lastCaption.c_str(); }
LUCIDRA_EXPORT void *FakeDialogLastOwner() { return lastOwner; }
#endif
