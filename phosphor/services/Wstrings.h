#pragma once

#include "phosphor/services/Wstring.h"

#include <memory>
#include <vector>

// A list of owned strings that grows by a fixed step and reads and writes
// blocks of lines of a sectioned file.
class Wstrings {
  public:
    Wstrings() = default;

    // Appends a copy; the index, or -1 when the list could not grow.
    int Add(const char16_t *text);
    void Delete(int i);
    void Clear();
    void SetCapacity(int n);
    void Reset(int n) {
        Clear();
        SetCapacity(n);
    }

    int Count() const { return static_cast<int>(items.size()); }
    int Capacity() const { return capacity; }
    const Wstring &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }
    const char16_t *Text(int i) const {
        return i >= 0 && i < Count() ? items[static_cast<std::size_t>(i)]->Text() : u"";
    }

    // Adds every line after the section start (or from the current line when start
    // is empty) up to a line containing end (not added), or to the end of the file
    // when end is empty. False when the start is missing or the file ends before
    // the end line. The list is not cleared first.
    bool ReadBlock(int file, const char16_t *start, const char16_t *end);
    bool WriteBlock(int file, const char16_t *start, const char16_t *end) const;

    int growthStep = 10;

  private:
    int capacity = 0;
    std::vector<std::unique_ptr<Wstring>> items;
};

// One catalog entry "code=text": up to 255 characters of code, a text with
// ArgCount "%ls" placeholders.
class WStringParam {
  public:
    // Valid when every "%" belongs to a "%ls", an "=" exists and the code has at
    // most 255 characters.
    bool Parse(const char16_t *line, int index);
    bool HasCode(const char16_t *code) const;

    int argCount = 0;
    int index = 0;
    std::u16string code;
    Wstring text;
};

// A named list of catalog entries, stored as a block: a line "<name>=<count>;"
// followed by one "code=text" line per entry.
class WStringParams {
  public:
    WStringParams() = default;

    void SetName(int maxArguments, const char16_t *listName);
    void SetCapacity(int n);
    void Reset(int n) {
        Clear();
        SetCapacity(n);
    }
    void Clear();
    // Parses and stores one line; the entry stays only when valid and within the
    // argument limit. Returns the position tried, or -1 when the list could not grow.
    int Add(const char16_t *line);
    int IndexOf(const char16_t *code) const;
    // The text of the entry with the code ("" when none).
    const char16_t *TextOf(const char16_t *code) const;
    // Replaces the text of the entry with the code, or adds "code=text"; false
    // when the entry cannot be stored.
    bool SetText(const char16_t *code, const char16_t *text);
    bool Read(int file, const char16_t *start, const char16_t *end, Wstring_base &report);
    bool Write(int file, const char16_t *start, const char16_t *end) const;

    int Count() const { return static_cast<int>(items.size()); }
    int Capacity() const { return capacity; }
    int MaxArguments() const { return maxArguments; }
    const Wstring &Name() const { return name; }
    const WStringParam &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }

    int growthStep = 1;

  private:
    int capacity = 0;
    int maxArguments = 0;
    Wstring name;
    std::vector<std::unique_ptr<WStringParam>> items;
};
