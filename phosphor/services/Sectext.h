#pragma once

#include <string>

class Wstring_base;
class Wbuffer;

// Module-wide binding of the outside sectioned-text library (libSectext.so), which
// reads and writes text files line by line and finds section lines. A file is a
// positive file number; 0 or less means not open. While the library is not bound
// every wrapper does nothing and returns 0, false or an empty result.

// Loads the library at an absolute path and binds its entries; true when bound
// (at once when already bound). A library that lacks a required entry is freed.
bool BindSectext(const std::string &libraryPath);
void SectextUnbind();
bool SectextIsBound();

// Mode "r", "w" (replace) or "a" (append); any other mode gives -1 without a call.
int SectextOpen(const char16_t *path, const char16_t *mode);
void SectextClose(int file);
// Closes the file; false when it was not open or what was written did not reach the disk.
bool SectextCloseChecked(int file);
// The next line into text; false at the end of the file.
bool SectextReadLine(Wstring_base &text, int file);
// The next blank-separated word; false when there is none.
bool SectextReadWord(Wstring_base &text, int file);
void SectextWrite(const char16_t *text, int file);
void SectextWriteLine(const char16_t *text, int file);
// Number of the line last read (for "Invalid file format. Line %ls.").
int SectextLineIndex(int file);
// Moves to the line after the next line holding name, searching forward.
bool SectextGoToSection(const char16_t *name, int file);
// Empties the file (opens it for writing, writes nothing, closes it).
bool SectextClearFile(const char16_t *path);

// Guarded forms: nothing for a file number below 1.
bool SectextReadLineIfOpen(Wstring_base &text, int file);
void SectextWriteLineIfOpen(const char16_t *text, int file);

// Reads lines into buffer until one contains key (true); false at the end of the
// file, at a line with "%END" or, when stop is longer than one character, at a
// line containing stop. An empty key gives true at once.
bool FindSection(Wbuffer &buffer, int file, const char16_t *key, const char16_t *stop);
