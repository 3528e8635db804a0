// Functions and Curvebank: user-defined functions in named groups. Both libraries
// are built from this source and export the same names; each keeps its own state
// (hidden visibility and -Bsymbolic, loaded with RTLD_LOCAL).
//
// Texts cross the boundary as zero-terminated UTF-16. A returned text points into
// storage of this library and stays valid until the next call of the same export.
// Booleans are returned as 32-bit integers, 1 for true and 0 for false.
//
// Threads: every export holds one lock of the library for the whole call, so the
// exports may be called from several threads at once (the solver evaluates inside
// its parallel ray loop). A lock rather than a parser per thread, because the
// variables are global by design: a value set by FnSetGlobalVar is seen by every
// later evaluation, from any thread, so there is one set of values and one parser
// per function, and muparser's evaluation writes to its parser's stack. A caller
// that sets variables and then evaluates from several threads must hold a lock of
// its own around that pair, or another thread's values may slip in between.
//
// The section format and the function language are described in FunctionSet.cpp.

#include "outside/functions/FunctionSet.h"
#include "platform/Export.h"
#include "platform/Utf16.h"

#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

namespace {

struct Module {
    std::mutex mutex;
    functions::FunctionSet set;
    std::u16string compileState;
    std::u16string funcList;
    std::string projectFileExtension;
    int activeLayout = 0;
};

// muparser brings in the OpenMP runtime, which takes static TLS and keeps
// allocations in its globals: unloading it with us leaks, and loading it again and
// again can run out of static TLS. Keep it for the life of the process (NOLOAD:
// this only marks the copy that is already there).
void PinOpenMpRuntime() { dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); }

// Made on the first call, not when the library is loaded.
Module &State() {
    static Module module = [] {
        PinOpenMpRuntime();
        return Module();
    }();
    return module;
}

std::string ToUtf8(const char16_t *text) {
    return platform::Utf16ToUtf8(std::u16string_view(text, platform::Utf16Length(text)));
}

const char16_t *Returned(std::u16string &storage, const std::string &text) {
    storage = platform::Utf8ToUtf16(text);
    return storage.c_str();
}

}  // namespace

// Declares a group: its text ("2;Materials") and its variables ("x;y;T;").
// Returns the group's number (from 1, in declaration order; the number callers
// pass as "group"), or 0 when refused. Declaring an id again replaces the group's
// caption and variables and keeps its number.
LUCIDRA_EXPORT std::int32_t FnAddGroup(const char16_t *group, const char16_t *variables) {
    try {
        if (!group)
            return 0;
        const std::string text = ToUtf8(group);
        const std::string names = variables ? ToUtf8(variables) : std::string();
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.AddGroup(text, names);
    } catch (...) {
        return 0;
    }
}

// Edits of the user functions since the last load or clear.
LUCIDRA_EXPORT std::int32_t FnGetNChanges() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.NChanges();
    } catch (...) {
        return 0;
    }
}

// Compiles every user function; 1 when all of them compiled.
LUCIDRA_EXPORT std::int32_t FnCompile() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.CompileAll() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// "" when the function (leading "#" allowed) compiled, else the reason.
LUCIDRA_EXPORT const char16_t *FnIsFuncCompiled(const char16_t *name) {
    try {
        const std::string text = name ? ToUtf8(name) : std::string();
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return Returned(m.compileState, m.set.CompileState(text));
    } catch (...) {
        return u"Function can not be checked.";
    }
}

// The function's number (from 1), or 0 when there is no such function. The name
// may carry its leading "#" as written in parameter strings.
LUCIDRA_EXPORT std::int32_t FnGetFuncIndex(const char16_t *name) {
    try {
        if (!name)
            return 0;
        const std::string text = ToUtf8(name);
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.FuncIndex(text);
    } catch (...) {
        return 0;
    }
}

// Sets a variable of a group; 1 when the group has that variable.
LUCIDRA_EXPORT std::int32_t FnSetGlobalVar(std::int32_t group, const char16_t *name, double value) {
    try {
        if (!name)
            return 0;
        const std::string text = ToUtf8(name);
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.SetGlobalVar(group, text, value) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The function's value for the variables as set. NaN when the number names no
// compiled function; a result that is not finite is returned as it is, so callers
// must test it.
LUCIDRA_EXPORT double FnExecuteByIndex(std::int32_t index) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.Execute(index);
    } catch (...) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// The names (without "#") of a group's functions, each followed by ";".
LUCIDRA_EXPORT const char16_t *FnFuncListByGroup(std::int32_t group) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return Returned(m.funcList, m.set.FuncListByGroup(group));
    } catch (...) {
        return u"";
    }
}

// Replaces the user functions by those of the file's section and compiles them.
// 1 on success; a file without the section holds no functions (the set becomes
// empty). 0 when the file cannot be read or the section is not well formed: the
// functions stay as they were.
LUCIDRA_EXPORT std::int32_t FnLoadFromFile(const char16_t *fileName, const char16_t *section) {
    try {
        if (!fileName || !section)
            return 0;
        const std::string path = ToUtf8(fileName);
        const std::string name = ToUtf8(section);
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.LoadSection(path, name) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Appends the section with every group and function to the file; 1 on success.
LUCIDRA_EXPORT std::int32_t FnSaveToFile(const char16_t *fileName, const char16_t *section) {
    try {
        if (!fileName || !section)
            return 0;
        const std::string path = ToUtf8(fileName);
        const std::string name = ToUtf8(section);
        Module &m = State();
        std::lock_guard lock(m.mutex);
        return m.set.SaveSection(path, name) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Removes every user function (a new project); the groups stay declared.
LUCIDRA_EXPORT std::int32_t FnClear() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.set.Clear();
        return 1;
    } catch (...) {
        return 0;
    }
}

// The project file pattern ("*.kvr") for the editor's file dialogs; kept for the
// editor, which comes with the GUI.
LUCIDRA_EXPORT std::int32_t FnStorePrjFileExt(const char16_t *extension) {
    try {
        const std::string text = extension ? ToUtf8(extension) : std::string();
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.projectFileExtension = text;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Selects the editor's layout; kept for the editor, which comes with the GUI.
LUCIDRA_EXPORT std::int32_t FnSetActiveLayout(std::int32_t layout) {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        m.activeLayout = layout;
        return 1;
    } catch (...) {
        return 0;
    }
}

// The interactive function editor comes with the GUI. Until then these entries
// exist so that every binder binds, show nothing and return 0.
LUCIDRA_EXPORT std::int32_t FnShowFuncEditor(void * /*parentWindow*/) { return 0; }
LUCIDRA_EXPORT std::int32_t FnShowFuncEditorModal(void * /*parentWindow*/) { return 0; }
LUCIDRA_EXPORT std::int32_t FnCloseFuncEditor() { return 0; }
