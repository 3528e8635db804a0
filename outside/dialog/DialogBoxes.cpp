#include "outside/dialog/DialogBoxes.h"

#include "foundation/FDialogs.h"
#include "foundation/FormDialog.h"
#include "outside/dialog/FormYesToAll.h"
#include "platform/Utf16.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace dialog {

namespace {

struct Module {
    QPointer<QWidget> mainWindow;
    DlgCaptureFn capture = nullptr;
    void *captureContext = nullptr;
    DlgCaptureFn gather = nullptr;
    void *gatherContext = nullptr;
};

// Made on the first call, not when the library is loaded.
Module &State() {
    static Module module;
    return module;
}

QString ToQString(const char16_t *text) {
    return QString::fromUtf16(text ? text : u"", static_cast<qsizetype>(platform::Utf16Length(text)));
}

// Boxes are widgets: only on the thread of a QApplication.
bool HaveWidgets() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The foundation's form kind; the four-answer question is asked as Yes No Cancel
// where no form can be shown.
int FormKind(BoxKind kind) {
    switch (kind) {
    case BoxKind::Information: return DlgInfo;
    case BoxKind::InformationAutoHide: return DlgNote;
    case BoxKind::Stop: return DlgError;
    case BoxKind::Exclamation: return DlgWarning;
    case BoxKind::YesNo: return DlgYesNo;
    case BoxKind::YesNoExclamation: return DlgWarnYesNo;
    case BoxKind::YesNoCancel: return DlgYesNoCancel;
    case BoxKind::PrintYesNo: return DlgPrint;
    case BoxKind::TerminateYesNo: return DlgWarnYesNo;
    case BoxKind::YesNoYesToAllNoToAll: return DlgYesNoCancel;
    }
    return DlgInfo;
}

std::int32_t FromFormResult(int formKind, int result) {
    switch (result) {
    case MrOk: return DlgResultOk;
    case MrYes: return DlgResultYes;
    case MrNo: return DlgResultNo;
    default: return formKind >= DlgNote && formKind <= DlgWarning ? DlgResultOk : DlgResultCancel;
    }
}

bool IsOneButton(BoxKind kind) {
    return kind == BoxKind::Information || kind == BoxKind::InformationAutoHide ||
           kind == BoxKind::Stop || kind == BoxKind::Exclamation;
}

}  // namespace

std::int32_t ShowBox(const char16_t *entry, BoxKind kind, void *owner, const char16_t *text,
                     const char16_t *caption) {
    const Module &m = State();
    if (m.gather && IsOneButton(kind))
        return m.gather(m.gatherContext, entry, text ? text : u"", caption ? caption : u"");
    if (m.capture)
        return m.capture(m.captureContext, entry, text ? text : u"", caption ? caption : u"");
    const QString boxText = ToQString(text), boxCaption = ToQString(caption);
    const int formKind = FormKind(kind);
    // Where no box can be shown here the foundation says it on stderr and
    // answers its default.
    if (!HaveWidgets())
        return FromFormResult(formKind, StderrDialogService()->ShowDialogBox(nullptr, formKind, boxText, boxCaption));
    QWidget *boxOwner = owner ? static_cast<QWidget *>(owner) : m.mainWindow.data();
    if (kind == BoxKind::YesNoYesToAllNoToAll) {
        TFormYesToAll form(boxOwner, boxText, boxCaption);
        form.exec();
        return form.Result();
    }
    // The host's service, the one every library of the process shows its boxes with.
    return FromFormResult(formKind, ShowingDialogService()->ShowDialogBox(boxOwner, formKind, boxText, boxCaption));
}

void SetMainWindow(void *window) { State().mainWindow = static_cast<QWidget *>(window); }

void SetCapture(DlgCaptureFn capture, void *context) {
    State().capture = capture;
    State().captureContext = capture ? context : nullptr;
}

void SetGather(DlgCaptureFn gather, void *context) {
    State().gather = gather;
    State().gatherContext = gather ? context : nullptr;
}

}  // namespace dialog
