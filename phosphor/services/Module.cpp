/*
 * Provides the module's shared service objects, sends reports through the shared log and passes
 * progress calls to an installed sink. The number overloads of ReportMessage convert their
 * arguments and end in the text overload, which fills the log's pending message and posts it. The
 * progress functions share one sink pointer and do nothing while it is null.
 */
#include "phosphor/services/Module.h"

#include "phosphor/services/Binders.h"
#include "phosphor/services/LogMaster.h"
#include "phosphor/services/Numerics.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"

#include <cstring>
#include <string>

namespace {

// Not owned: nothing here deletes it, so whoever installs a sink must remove it before destroying
// it.
CalculationProgressSink *progressSink = nullptr;

std::u16string IntText(int n) { return FormatPattern(u"%i", {n}); }

}  // namespace

// Built on the first call, so it is ready even when another static initializer asks for it.
TLogMaster &ModuleLog() {
    static TLogMaster log;
    return log;
}

Trandom &ModuleRandom() {
    static Trandom random;
    return random;
}

TDialogLib &ModuleDialogLib() {
    static TDialogLib lib;
    return lib;
}

TCommLib &ModuleCommLib() {
    static TCommLib lib;
    return lib;
}

TFunctLib &ModuleFunctLib() {
    static TFunctLib lib;
    return lib;
}

void ReportMessage(const char *kind, const char16_t *code, const char16_t *arg1,
                   const char16_t *arg2) {
    TLogMaster &log = ModuleLog();
    const std::string k = kind ? kind : "";
    if (k == "ER")
        log.SetError(code, 2);
    else if (k == "WR")
        log.SetWarning(code, 2);
    else if (k == "MS")
        log.SetMessage(code, 2);
    else
        return;
    log.SetArgText(1, arg1);
    log.SetArgText(2, arg2);
    // Posted without characters, so the receiver has to take text and arguments from this log's
    // own fields.
    log.PostToWindow(false);
}

void ReportMessage(const char *kind, const char16_t *code, int arg1, int arg2) {
    // The temporary strings live until the call returns, which keeps both pointers valid
    // throughout the report.
    ReportMessage(kind, code, IntText(arg1).c_str(), IntText(arg2).c_str());
}

void ReportMessage(const char *kind, const char16_t *code, int arg1, const char16_t *arg2) {
    ReportMessage(kind, code, IntText(arg1).c_str(), arg2);
}

void ReportInvalidLine(int file) { ReportDamagedLine(file, u"the line cannot be read."); }

CalculationProgressSink *SetCalculationProgressSink(CalculationProgressSink *sink) {
    CalculationProgressSink *previous = progressSink;
    progressSink = sink;
    return previous;
}

void ShowCalculationWait(const char16_t *text) {
    if (progressSink)
        progressSink->ShowWait(text ? text : u"");
}

void SetCalculationProgress(int percent) {
    if (progressSink)
        progressSink->SetProgress(percent);
}

void HideCalculationWait() {
    if (progressSink)
        progressSink->HideWait();
}
