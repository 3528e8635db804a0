#pragma once

#include <string>

class TLogMaster;

// The solver library's message catalog and its three reporting routines. A report
// names a kind ("ER" error, "WR" warning, "MS" message) and a text: a catalog code
// such as "#ER_IFV" (a "#" and fewer than 9 characters) is looked up in the list
// of its kind and its "%ls" slots take the argument texts; an unknown code gives
// "<list name> <code>."; any other text is sent as it stands, with only its "%ls"
// slots filled when arguments are given. Errors get "Error: " and warnings
// "Warning: " in front. Each line is built by the caller's thread and handed to
// the host's callback under the message lock; another kind sends nothing.

// Clears the three lists of the log and fills them with the solver's catalog:
// "Message" (32 entries), "Error" (105 taken of 106: "#ER_NSL" is refused) and
// "Warning" (22). From then on the log's own reports (ReportMessage of the shared
// optics code) reach the host callback the same way.
void FillSolverCatalog(TLogMaster &log);

// The finished line for a report of one type (1 message, 2 warning, 3 error).
std::u16string FormatSolverLine(const TLogMaster &catalog, int type, const std::u16string &text,
                                bool withArguments, const std::u16string &arg1,
                                const std::u16string &arg2);

// The error line of a code with its argument texts, without "Error: ", for a
// caller that says it in its own way; nothing is reported.
std::u16string SolverErrorText(const char16_t *code, const std::u16string &arg1, const std::u16string &arg2);
// Reports a code or text without arguments.
void SolverReport(const char *kind, const char16_t *text);
// Reports with two argument texts.
void SolverReportTexts(const char16_t *first, const char *kind, const char16_t *text,
                       const char16_t *second);
// Reports an error whose first argument is a number (a line number, a count).
void SolverReportError(int number, const char16_t *text, const char16_t *second);
