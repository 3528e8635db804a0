/*
 * Passes message boxes to the Dialog library and turns its results into the answers of the dialog
 * service. ShowDialogBox picks the entry by box kind, and AnswerOf translates the number that
 * comes back. Calls without such an entry go to the showing service with their arguments
 * unchanged.
 */
#include "geometry/editor/DialogRelay.h"

#include "foundation/FormDialog.h"
#include "geometry/editor/HostLibraries.h"

namespace {

// The Dialog entry of a box kind; all share one signature.
DlgStopFn EntryOf(const DialogLibrary &dialog, int kind) {
    switch (kind) {
    case DlgNote: return dialog.InformationAutoHide;
    case DlgInfo: return dialog.Information;
    case DlgError: return dialog.Stop;
    case DlgWarning: return dialog.Exclamation;
    case DlgYesNo: return dialog.YesNo;
    case DlgWarnYesNo: return dialog.YesNoExclamation;
    case DlgYesNoCancel: return dialog.YesNoCancel;
    case DlgPrint: return dialog.PrintYesNo;
    default: return nullptr;
    }
}

// A Dialog result as the box's answer: 0 or more is yes (OK for the boxes that
// only inform).
int AnswerOf(int kind, std::int32_t result) {
    // Boxes that only inform give OK whatever the library returned, so this test has to come
    // before the result is looked at.
    if (kind >= DlgNote && kind <= DlgWarning) return MrOk;
    if (result >= 0) return MrYes;
    // Of the negative results only the two "no" values mean no; any other counts as cancel.
    return result == DlgResultNo || result == DlgResultNoToAll ? MrNo : MrCancel;
}

}  // namespace

// Only a reference is kept, so the library structure must outlive the relay.
DialogRelay::DialogRelay(DialogLibrary &dialogLibrary) : dialog(dialogLibrary) {}

int DialogRelay::ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption) {
    // Looked up at each call, so a change to the library's entries takes effect with the next box.
    const DlgStopFn box = EntryOf(dialog, kind);
    if (!box) return ShowingDialogService()->ShowDialogBox(owner, kind, text, caption);
    // utf16() points into the strings' own zero-ended data, which stays valid for the duration of
    // the call.
    return AnswerOf(kind, box(owner, reinterpret_cast<const char16_t *>(text.utf16()),
                              reinterpret_cast<const char16_t *>(caption.utf16())));
}

bool DialogRelay::InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &text) {
    return ShowingDialogService()->InputText(owner, caption, prompt, text);
}

int DialogRelay::AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons,
                                int defaultButton, const QString &caption) {
    return ShowingDialogService()->AskWithButtons(owner, text, buttons, defaultButton, caption);
}

void DialogRelay::ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                               const QString &text) {
    ShowingDialogService()->ShowInfoText(owner, positionKey, caption, text);
}
