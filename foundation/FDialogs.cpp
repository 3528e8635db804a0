#include "foundation/FDialogs.h"

#include <cstdio>

namespace {

// Default result of a box that nobody answered: OK boxes give OK, the others Cancel.
int UnansweredResult(int kind) { return kind >= DlgInfo && kind <= DlgWarning ? MrOk : MrCancel; }

class StderrDialogService final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        std::fprintf(stderr, "%s%s%s\n", qPrintable(caption), caption.isEmpty() ? "" : ": ",
                     qPrintable(text));
        return UnansweredResult(kind);
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override {
        return false;
    }
};

}  // namespace

int DialogService::AskWithButtons(QWidget *, const QString &text, const QStringList &buttons, int,
                                  const QString &caption) {
    std::fprintf(stderr, "%s%s%s [%s]\n", qPrintable(caption), caption.isEmpty() ? "" : ": ",
                 qPrintable(text), qPrintable(buttons.join('|')));
    return 0;
}

void DialogService::ShowInfoText(QWidget *, const QString &, const QString &caption,
                                 const QString &text) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(caption), qPrintable(text));
}

namespace {

DialogService *&InstalledService() {
    static DialogService *service = nullptr;
    return service;
}

}  // namespace

DialogService *SetDialogService(DialogService *service) {
    DialogService *previous = InstalledService();
    InstalledService() = service;
    return previous;
}

DialogService *CurrentDialogService() {
    static StderrDialogService fallback;
    DialogService *service = InstalledService();
    return service ? service : &fallback;
}

int ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption) {
    return CurrentDialogService()->ShowDialogBox(owner, kind, text, caption);
}

int NoteBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgNote, text, caption);
}

int InfoBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgInfo, text, caption);
}

int ErrorBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgError, text, caption);
}

int WarningBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgWarning, text, caption);
}

int YesNoBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgYesNo, text, caption);
}

int YesNoCancelBox(QWidget *owner, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, DlgYesNoCancel, text, caption);
}

int AskWithButtons(QWidget *owner, const QString &text, const QString &buttons, int defaultButton,
                   const QString &caption) {
    return CurrentDialogService()->AskWithButtons(owner, text, buttons.split('\\').mid(0, 4),
                                                  defaultButton, caption);
}

void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                  const QString &text) {
    CurrentDialogService()->ShowInfoText(owner, positionKey, caption, text);
}

void InputText(QWidget *owner, const QString &caption, const QString &prompt, bool &ok,
               QString &text) {
    QString entry = text;
    ok = CurrentDialogService()->InputText(owner, caption, prompt, entry);
    if (ok)
        text = entry.trimmed();
}
