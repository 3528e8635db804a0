#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The suite's message and input boxes. Model code calls these functions; what
// actually shows the box is the installed DialogService: the Qt forms
// (TFormDialog, TFormInput) in a program, a scripted answerer in tests. There is
// one service per process (foundation/DialogSlot.h), whichever library asks.
// Where none is installed, or no box can be shown, a box is said on stderr and
// answered with its default, the answer that loses nothing: OK for the boxes
// that only inform, Cancel for the questions.

// Box kinds.
enum : int {
    DlgNote = 1,         // information, no buttons, closes itself after 1.5 s
    DlgInfo = 2,         // information, OK
    DlgError = 3,        // stop, OK
    DlgWarning = 4,      // exclamation, OK
    DlgYesNo = 5,        // question, Yes No
    DlgWarnYesNo = 6,    // exclamation, Yes No
    DlgYesNoCancel = 7,  // question, Yes No Cancel
    DlgPrint = 8,        // printer, Yes No
    DlgYesNoPlain = 9    // question, Yes No, no keypad shortcut
};

// Box results.
enum : int { MrOk = 0, MrYes = 1, MrNo = 2, MrCancel = 3, MrEsc = 4 };

class DialogService {
  public:
    virtual ~DialogService() = default;
    virtual int ShowDialogBox(QWidget *owner, int kind, const QString &text,
                              const QString &caption) = 0;
    // Returns true when accepted; text holds the trimmed entry then.
    virtual bool InputText(QWidget *owner, const QString &caption, const QString &prompt,
                           QString &text) = 0;
    // A question box whose buttons carry the caller's captions (at most four).
    // Returns the pressed button 1..4, 0 when the box was closed otherwise; the
    // default says it on stderr and answers 0.
    virtual int AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons,
                               int defaultButton, const QString &caption);
    // A longer read-only text in a window of its own whose bounds are kept
    // under the position key; the default writes it to stderr.
    virtual void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                              const QString &text);
};

// Installs the service of the process (nullptr: the stderr default); returns the
// previous one. The service is not owned.
DialogService *SetDialogService(DialogService *service);
// The service of the process; null when none is installed.
DialogService *InstalledDialogService();
// Where this library's boxes go: its own road (SetLibraryDialogRoad), else the
// service of the process, else stderr.
DialogService *CurrentDialogService();
// The service that says boxes on stderr and answers their default.
DialogService *StderrDialogService();
// How many boxes of any library of the process were said on stderr so far.
int BoxesSaidOnStderr();

// A library that hands its boxes to another library of the host first (the
// geometry library to the Dialog library, whose boxes the host can gather) sets
// that road here, for its own calls only; the road ends in the service of the
// process. nullptr removes it. Returns the previous road.
DialogService *SetLibraryDialogRoad(DialogService *road);

int ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption);
int NoteBox(QWidget *owner, const QString &text, const QString &caption);
int InfoBox(QWidget *owner, const QString &text, const QString &caption);
int ErrorBox(QWidget *owner, const QString &text, const QString &caption);
int WarningBox(QWidget *owner, const QString &text, const QString &caption);
int YesNoBox(QWidget *owner, const QString &text, const QString &caption);
int YesNoCancelBox(QWidget *owner, const QString &text, const QString &caption);

// buttons: the captions separated by backslashes; only the first four are used.
int AskWithButtons(QWidget *owner, const QString &text, const QString &buttons, int defaultButton,
                   const QString &caption);
void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                  const QString &text);

// Accepted: ok is true and text the trimmed entry. Otherwise ok is false and text unchanged.
void InputText(QWidget *owner, const QString &caption, const QString &prompt, bool &ok,
               QString &text);
