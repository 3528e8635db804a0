#pragma once

#include <string>

// Module-wide objects of the optics code. Each shared library that links these
// sources (hidden visibility) has its own set; they are made on first use.

class TLogMaster;
class Trandom;
class TDialogLib;
class TCommLib;
class TFunctLib;

TLogMaster &ModuleLog();
Trandom &ModuleRandom();
TDialogLib &ModuleDialogLib();
TCommLib &ModuleCommLib();
TFunctLib &ModuleFunctLib();

// Reports a catalog code through the module log. kind "ER" is an error, "WR" a
// warning, "MS" a message; any other kind leaves the log as it was. The message
// takes two argument texts and is posted to the log's window, if any.
void ReportMessage(const char *kind, const char16_t *code, const char16_t *arg1,
                   const char16_t *arg2);
void ReportMessage(const char *kind, const char16_t *code, int arg1, int arg2);
void ReportMessage(const char *kind, const char16_t *code, int arg1, const char16_t *arg2);

// "Invalid file format" naming the line last read from the file (and the
// section, while a SectionReader reads one).
void ReportInvalidLine(int file);
// Progress of long calculations (the Mie computation): the library's page layer
// installs a sink while its editor exists; without one these do nothing.
class CalculationProgressSink {
  public:
    virtual ~CalculationProgressSink() = default;
    virtual void ShowWait(const std::u16string &text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void HideWait() = 0;
};

// Installs a sink (nullptr removes it); returns the previous one.
CalculationProgressSink *SetCalculationProgressSink(CalculationProgressSink *sink);
void ShowCalculationWait(const char16_t *text);
void SetCalculationProgress(int percent);
void HideCalculationWait();
