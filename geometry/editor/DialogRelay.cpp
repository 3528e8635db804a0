#include "geometry/editor/DialogRelay.h"

#include "geometry/editor/HostLibraries.h"

DialogRelay::DialogRelay(DialogLibrary &dialogLibrary, DialogService *previous)
    : dialog(dialogLibrary), fallback(previous) {}

int DialogRelay::ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption) {
    // The four informing boxes share one signature.
    DlgStopFn box = nullptr;
    switch (kind) {
    case DlgNote:
        box = dialog.InformationAutoHide;
        break;
    case DlgInfo:
        box = dialog.Information;
        break;
    case DlgError:
        box = dialog.Stop;
        break;
    case DlgWarning:
        box = dialog.Exclamation;
        break;
    default:
        break;  // questions keep the previous service: their answers differ in kind
    }
    if (!box) return fallback->ShowDialogBox(owner, kind, text, caption);
    box(owner, reinterpret_cast<const char16_t *>(text.utf16()),
        reinterpret_cast<const char16_t *>(caption.utf16()));
    return MrOk;
}

bool DialogRelay::InputText(QWidget *owner, const QString &caption, const QString &prompt,
                            QString &text) {
    return (textInput ? textInput : fallback)->InputText(owner, caption, prompt, text);
}
