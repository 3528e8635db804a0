// Stand-ins for the Comm and Dialog libraries with a chosen set of entries, for
// the binders' checks of required entries. Every entry does nothing.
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
ENTRY(DlgInformation)
ENTRY(DlgInformationAutoHide)
ENTRY(DlgStop)
ENTRY(DlgExclamation)
ENTRY(DlgYesNo)
ENTRY(DlgYesNoExclamation)
ENTRY(DlgYesNoCancel)
ENTRY(DlgPrintYesNo)
ENTRY(DlgTerminateYesNo)
ENTRY(DlgYesNoYesToAllNoToAll)
ENTRY(DlgSetHandleMain)
ENTRY(IsRealInString)
#endif
