/*
 * Routes each message, question and input box to a dialog service and supplies the one that writes
 * to stderr when no other is set. The free functions ask CurrentDialogService on every call, so a
 * newly set service or road takes effect with the next box. The installed service and the stderr
 * count live in the process-wide slot, while the road belongs to this copy of the code.
 */
#include "foundation/FDialogs.h"

#include "foundation/DialogSlot.h"

#include <cstdio>

namespace {

// Default result of a box that nobody answered: OK boxes give OK, the others Cancel.
int UnansweredResult(int kind) { return kind >= DlgInfo && kind <= DlgWarning ? MrOk : MrCancel; }

const char *Separator(const QString &caption) { return caption.isEmpty() ? "" : ": "; }

// The count is atomic because every library of the process adds to the same one.
void CountSaid() { ProcessDialogSlot().saidOnStderr.fetch_add(1); }

// Says each box on stderr; a question says the answer it takes.
class StderrService final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        const int answer = UnansweredResult(kind);
        std::fprintf(stderr, "%s%s%s%s\n", qPrintable(caption), Separator(caption), qPrintable(text),
                     kind >= DlgYesNo && kind <= DlgYesNoPlain ? " [answered Cancel]" : "");
        CountSaid();
        return answer;
    }
    // Leaves the entry alone and returns false, so the free InputText keeps the caller's text.
    bool InputText(QWidget *, const QString &caption, const QString &prompt, QString &) override {
        std::fprintf(stderr, "%s%s%s [nothing entered]\n", qPrintable(caption), Separator(caption),
                     qPrintable(prompt));
        CountSaid();
        return false;
    }
};

}  // namespace

// Used by each service that does not override it, StderrService included. 0 stands for no button,
// since pressed buttons count from 1.
int DialogService::AskWithButtons(QWidget *, const QString &text, const QStringList &buttons, int,
                                  const QString &caption) {
    std::fprintf(stderr, "%s%s%s [%s] [answered with none]\n", qPrintable(caption), Separator(caption),
                 qPrintable(text), qPrintable(buttons.join('|')));
    CountSaid();
    return 0;
}

void DialogService::ShowInfoText(QWidget *, const QString &, const QString &caption,
                                 const QString &text) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(caption), qPrintable(text));
    CountSaid();
}

namespace {

// This library's own road to the service of the process (one per copy of the
// foundation, by design: only the library itself sets it).
DialogService *&LibraryRoad() {
    // Returned by reference, so that SetLibraryDialogRoad can assign through it.
    static DialogService *road = nullptr;
    return road;
}

}  // namespace

DialogService *SetDialogService(DialogService *service) {
    // Exchanged in one atomic step, so two callers installing at once each get the service they
    // really replaced.
    return ProcessDialogSlot().service.exchange(service);
}

DialogService *InstalledDialogService() { return ProcessDialogSlot().service.load(); }

DialogService *StderrDialogService() {
    static StderrService fallback;
    return &fallback;
}

int BoxesSaidOnStderr() { return ProcessDialogSlot().saidOnStderr.load(); }

// The caller can hand the returned road back later to restore it. The road is not owned and must
// outlive its use here.
DialogService *SetLibraryDialogRoad(DialogService *road) {
    DialogService *previous = LibraryRoad();
    LibraryRoad() = road;
    return previous;
}

// Never returns null, so the functions below call through the result unchecked. A road that passes
// boxes on from this same library should use InstalledDialogService, because this function would
// return the road itself again.
DialogService *CurrentDialogService() {
    if (DialogService *road = LibraryRoad())
        return road;
    DialogService *service = InstalledDialogService();
    return service ? service : StderrDialogService();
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
    // "Save\Discard\Cancel" becomes three captions, and a fifth caption would be dropped. Empty
    // parts are kept, so button numbers still match the positions in the text.
    return CurrentDialogService()->AskWithButtons(owner, text, buttons.split('\\').mid(0, 4),
                                                  defaultButton, caption);
}

void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                  const QString &text) {
    CurrentDialogService()->ShowInfoText(owner, positionKey, caption, text);
}

void InputText(QWidget *owner, const QString &caption, const QString &prompt, bool &ok,
               QString &text) {
    // The service edits a copy, so whatever it leaves there after a cancel never reaches the
    // caller. Trimming here covers a service that returns the entry with blanks around it.
    QString entry = text;
    ok = CurrentDialogService()->InputText(owner, caption, prompt, entry);
    if (ok)
        text = entry.trimmed();
}
