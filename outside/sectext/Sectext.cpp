// Sectext: reading and writing sectioned text files line by line, for the
// libraries that keep their parts of a project in one text file.
//
// Files are UTF-8 text. Lines are written with CR LF; CR LF and LF are read
// alike; lines have no length limit. Texts cross the boundary as zero-terminated
// UTF-16 (bytes that are not UTF-8 survive the round trip, see platform/Utf16.h).
// A returned text belongs to the file or list it came from and stays valid until
// the next call on that handle (or its close).
//
// Handles are positive 32-bit numbers, never reused within a process; 0 means
// failure. Files and lists have separate handle tables. One lock guards the
// tables, so different threads may work on different handles.
//
// A section line is a line that, without its surrounding blanks, equals the name
// searched for. Searching goes forward from the current line, then from the
// first line, so that a section's place in the file does not decide whether it
// is found; a failed search leaves the position where it was.

#include "outside/sectext/LineCursor.h"
#include "platform/Export.h"
#include "platform/NumberText.h"
#include "platform/Utf16.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

enum OpenMode : std::int32_t { ModeRead = 1, ModeWrite = 2, ModeAppend = 3 };

struct OpenFile {
    std::int32_t mode = 0;
    sectext::FileLineReader reader;
    sectext::FileWriter writer;
    std::u16string returned;
};

struct OpenList {
    sectext::LineList list;
    std::u16string returned;
};

struct Module {
    std::mutex mutex;
    std::map<std::int32_t, std::unique_ptr<OpenFile>> files;
    std::map<std::int32_t, std::unique_ptr<OpenList>> lists;
    std::int32_t lastHandle = 0;

    std::int32_t NewHandle() {
        if (lastHandle == INT32_MAX)
            return 0;
        return ++lastHandle;
    }
};

// Made on the first call, not when the library is loaded.
Module &State() {
    static Module module;
    return module;
}

std::string ToUtf8(const char16_t *text) {
    return platform::Utf16ToUtf8(std::u16string_view(text, platform::Utf16Length(text)));
}

OpenFile *FindFile(Module &m, std::int32_t file) {
    auto it = m.files.find(file);
    return it == m.files.end() ? nullptr : it->second.get();
}

OpenList *FindList(Module &m, std::int32_t list) {
    auto it = m.lists.find(list);
    return it == m.lists.end() ? nullptr : it->second.get();
}

const char16_t *Returned(std::u16string &storage, const std::string &text) {
    storage = platform::Utf8ToUtf16(text);
    return storage.c_str();
}

bool ParseWordAsDouble(std::string word, double &value) {
    for (char &c : word)
        if (c == ',')
            c = '.';
    return platform::ParseDouble(word, value);
}

// Runs the action on the open file or list (nullptr when the handle is not open)
// under the module lock. No exception may cross the library's boundary, so any
// one gives the fallback result.
template <typename Result, typename Action>
Result OnFile(std::int32_t file, Result fallback, Action action) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return action(FindFile(m, file));
    } catch (...) {
        return fallback;
    }
}

template <typename Result, typename Action>
Result OnList(std::int32_t list, Result fallback, Action action) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return action(FindList(m, list));
    } catch (...) {
        return fallback;
    }
}

// Takes the entry out of its table under the lock, so that closing (which may
// write a file) runs without holding it; null when the handle is not open.
template <typename Entry>
std::unique_ptr<Entry> TakeOut(std::map<std::int32_t, std::unique_ptr<Entry>> &table, std::int32_t handle) {
    Module &m = State();
    std::lock_guard lock(m.mutex);
    auto it = table.find(handle);
    if (it == table.end())
        return nullptr;
    std::unique_ptr<Entry> entry = std::move(it->second);
    table.erase(it);
    return entry;
}

}  // namespace

// ---- files ------------------------------------------------------------------

// Opens a file: mode 1 read, 2 write (replaces the file), 3 append (creates it
// when missing). Returns the handle, or 0 on failure.
LUCIDRA_EXPORT std::int32_t RwOpenFile(const char16_t *fileName, std::int32_t mode) {
    try {
        if (!fileName || (mode != ModeRead && mode != ModeWrite && mode != ModeAppend))
            return 0;
        const std::string path = ToUtf8(fileName);
        if (path.empty())
            return 0;
        auto file = std::make_unique<OpenFile>();
        file->mode = mode;
        bool opened = mode == ModeRead ? file->reader.Open(path)
                                       : file->writer.Open(path, mode == ModeAppend);
        if (!opened)
            return 0;
        Module &m = State();
        std::lock_guard lock(m.mutex);
        std::int32_t handle = m.NewHandle();
        if (handle > 0)
            m.files.emplace(handle, std::move(file));
        return handle;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t RwIsFileOpen(std::int32_t file) {
    return OnFile(file, 0, [](OpenFile *f) { return f ? 1 : 0; });
}

// The next line without its line end (the rest of the line when words were read
// from it), or null at the end of the file.
LUCIDRA_EXPORT const char16_t *RwRead(std::int32_t file) {
    return OnFile(file, static_cast<const char16_t *>(nullptr), [](OpenFile *f) -> const char16_t * {
        std::string line;
        if (!f || f->mode != ModeRead || !f->reader.NextLine(line))
            return nullptr;
        return Returned(f->returned, line);
    });
}

// The next blank-separated word, across line ends; null when there is none.
LUCIDRA_EXPORT const char16_t *RwWord(std::int32_t file) {
    return OnFile(file, static_cast<const char16_t *>(nullptr), [](OpenFile *f) -> const char16_t * {
        std::string word;
        if (!f || f->mode != ModeRead || !f->reader.NextWord(word))
            return nullptr;
        return Returned(f->returned, word);
    });
}

// The next word as a decimal integer; 0 when there is no word or it is not one.
LUCIDRA_EXPORT std::int32_t RwInteger(std::int32_t file) {
    return OnFile(file, std::int32_t(0), [](OpenFile *f) {
        std::string word;
        std::int32_t value = 0;
        if (!f || f->mode != ModeRead || !f->reader.NextWord(word) ||
            !platform::ParseInt32(word, value))
            return std::int32_t(0);
        return value;
    });
}

// The next word as a real (a comma is read as the decimal point); 0 when there
// is no word or it is not a number.
LUCIDRA_EXPORT double RwDouble(std::int32_t file) {
    return OnFile(file, 0.0, [](OpenFile *f) {
        std::string word;
        double value = 0.0;
        if (!f || f->mode != ModeRead || !f->reader.NextWord(word) ||
            !ParseWordAsDouble(word, value))
            return 0.0;
        return value;
    });
}

// The number of the line last read (from 1; 0 before the first read).
LUCIDRA_EXPORT std::int32_t RwLineIndex(std::int32_t file) {
    return OnFile(file, std::int32_t(0), [](OpenFile *f) {
        return f && f->mode == ModeRead ? std::int32_t(f->reader.LineIndex()) : std::int32_t(0);
    });
}

// 1 when a section line was found; the next read gives the line after it.
LUCIDRA_EXPORT std::int32_t RwGoToSection(const char16_t *name, std::int32_t file) {
    if (!name)
        return 0;
    return OnFile(file, 0, [name](OpenFile *f) {
        return f && f->mode == ModeRead && f->reader.GoToSection(ToUtf8(name)) ? 1 : 0;
    });
}

// Writes the text as it is (no line end). 1 on success.
LUCIDRA_EXPORT std::int32_t RwWrite(const char16_t *text, std::int32_t file) {
    return OnFile(file, 0, [text](OpenFile *f) {
        return f && f->mode != ModeRead && f->writer.Write(text ? ToUtf8(text) : std::string()) ? 1 : 0;
    });
}

// Writes the text as one line, ended with CR LF. 1 on success.
LUCIDRA_EXPORT std::int32_t RwWriteLn(const char16_t *text, std::int32_t file) {
    return OnFile(file, 0, [text](OpenFile *f) {
        return f && f->mode != ModeRead && f->writer.WriteLine(text ? ToUtf8(text) : std::string()) ? 1 : 0;
    });
}

// Closes the file; 1 when it was open and everything written reached the disk.
LUCIDRA_EXPORT std::int32_t RwCloseFile(std::int32_t file) {
    try {
        std::unique_ptr<OpenFile> f = TakeOut(State().files, file);
        return f && (f->mode == ModeRead || f->writer.Close()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// ---- lists: a file's lines held in memory -------------------------------------

// Opens a list: mode 1 reads the file's lines (the file must exist), 2 starts
// empty and replaces the file on close, 3 starts with the file's lines (none when
// it is missing) and writes them back with the new ones on close.
LUCIDRA_EXPORT std::int32_t RwListOpen(const char16_t *fileName, std::int32_t mode) {
    try {
        if (!fileName)
            return 0;
        const std::string path = ToUtf8(fileName);
        if (path.empty())
            return 0;
        auto list = std::make_unique<OpenList>();
        if (!list->list.Open(path, mode))
            return 0;
        Module &m = State();
        std::lock_guard lock(m.mutex);
        std::int32_t handle = m.NewHandle();
        if (handle > 0)
            m.lists.emplace(handle, std::move(list));
        return handle;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t RwIsListOpen(std::int32_t list) {
    return OnList(list, 0, [](OpenList *l) { return l ? 1 : 0; });
}

// The mode the list was opened with (1, 2 or 3); 0 when it is not open.
LUCIDRA_EXPORT std::int32_t RwListMode(std::int32_t list) {
    return OnList(list, std::int32_t(0), [](OpenList *l) { return l ? std::int32_t(l->list.Mode()) : std::int32_t(0); });
}

// Back to the first line; 1 when the list is open.
LUCIDRA_EXPORT std::int32_t RwListSeekToStart(std::int32_t list) {
    return OnList(list, 0, [](OpenList *l) {
        if (!l)
            return 0;
        l->list.SeekToStart();
        return 1;
    });
}

// The number of lines, which is the index of the last line.
LUCIDRA_EXPORT std::int32_t RwListMaxIndex(std::int32_t list) {
    return OnList(list, std::int32_t(0), [](OpenList *l) { return l ? std::int32_t(l->list.NLines()) : std::int32_t(0); });
}

// The index of the line last read (from 1; 0 at the start).
LUCIDRA_EXPORT std::int32_t RwListCurrentIndex(std::int32_t list) {
    return OnList(list, std::int32_t(0), [](OpenList *l) { return l ? std::int32_t(l->list.LineIndex()) : std::int32_t(0); });
}

// Searches for a section line as RwGoToSection does; returns its index
// (the next read gives the line after it), or 0 with the position unchanged.
LUCIDRA_EXPORT std::int32_t RwListIndexToSection(const char16_t *name, std::int32_t list) {
    if (!name)
        return 0;
    return OnList(list, std::int32_t(0), [name](OpenList *l) {
        return l && l->list.GoToSection(ToUtf8(name)) ? std::int32_t(l->list.LineIndex()) : std::int32_t(0);
    });
}

LUCIDRA_EXPORT const char16_t *RwListRead(std::int32_t list) {
    return OnList(list, static_cast<const char16_t *>(nullptr), [](OpenList *l) -> const char16_t * {
        std::string line;
        if (!l || !l->list.NextLine(line))
            return nullptr;
        return Returned(l->returned, line);
    });
}

LUCIDRA_EXPORT const char16_t *RwListWord(std::int32_t list) {
    return OnList(list, static_cast<const char16_t *>(nullptr), [](OpenList *l) -> const char16_t * {
        std::string word;
        if (!l || !l->list.NextWord(word))
            return nullptr;
        return Returned(l->returned, word);
    });
}

// Appends the text as a line at the end (modes 2 and 3). 1 on success.
LUCIDRA_EXPORT std::int32_t RwListWrite(const char16_t *text, std::int32_t list) {
    return OnList(list, 0, [text](OpenList *l) {
        if (!l || l->list.Mode() == ModeRead)
            return 0;
        l->list.Append(text ? ToUtf8(text) : std::string());
        return 1;
    });
}

// Closes the list, writing its file in modes 2 and 3; 1 on success.
LUCIDRA_EXPORT std::int32_t RwListClose(std::int32_t list) {
    try {
        std::unique_ptr<OpenList> l = TakeOut(State().lists, list);
        return l && l->list.Save() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
