#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// Tokenizer of the solver's results text files: one module-level reader over
// one file at a time. Lines are 8-bit text of any length, ended by CR LF or LF;
// "!" starts a comment. Tokens are checked against an expected kind:
//   "A" anything, "I" integer, "R" integer or real, "key1|key2" keywords
//   (case-insensitive); a kind ending in "=" makes "=" the separator.
// Errors are returned as texts in the error argument, never raised; every
// routine does nothing while the error is set, so a reader chains calls and
// tests once. Messages carry the section and line ("Line 3, positions 1 - 4.").

// Opens the file and resets the counters; false when it cannot be opened.
bool OpenDataFile(const std::string &path);
void CloseDataFile();

void ReadToken(const std::string &kind, std::string &token, std::string &error);
// Fast paths for the bulk of a results file: the next token when it is a plain
// number ("I": digits only; "R": digits, one ".", an exponent). They return false
// and leave everything as it was for any other token (or the end of the file),
// and the caller takes the token with ReadToken, which gives the same value or
// the exact message.
bool ReadPlainInteger(std::int32_t &value);
bool ReadPlainReal(double &value);
// The next line straight from the file, trimmed, tabs as blanks; comments stay.
void ReadWholeLine(std::string &line);
// The text between the next two double quotes on the rest of the line.
void ReadQuotedText(std::string &text, std::string &error);
// The text between "(" and the next ")" on the rest of the line.
void ReadBracketText(std::string &text, std::string &error);
bool MoreOnLine();
// Forgets what is left of the current token line, so the next token comes
// from the next line (used when a reader goes back to whole lines).
void DropLineRest();
bool DataEof();
// The next raw line (without its line end); false at the end of the file.
bool ReadDataLine(std::string &line);
void TabsToSpaces(std::string &text);
// "Line <n>.\r": the prefix of the readers' own messages.
std::string LinePrefix();
void SetSectionName(const std::string &name);
// A "NAN" or "INF" value was read (and given as 0) since the file was opened.
bool NanFound();
float ReadProgress();
// Bytes of the file not read yet: what a count read from it may reserve for.
std::int64_t RemainingBytes();
std::int64_t LineCount();

// Number texts of a checked token: the whole text must convert, "," reads as ".".
bool TokenToDouble(const std::string &token, double &value);
bool TokenToInt(const std::string &token, std::int32_t &value);

}  // namespace viewer
