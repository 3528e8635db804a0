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
// The editor (GUI thread only) works on a copy and takes the lock only to check
// an expression and to store, never while it waits for the user.
//
// The section format and the function language are described in FunctionSet.cpp.

#include "outside/functions/FormFunctions.h"
#include "outside/functions/FunctionSet.h"
#include "outside/pagekit/HostLink.h"
#include "platform/Export.h"
#include "platform/Utf16.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The editor's way into the set: each call takes the lock, and edits made on a
// copy that has gone stale (the set was loaded, cleared or stored meanwhile) are
// refused rather than written over the newer functions.
class LockedBackend final : public functions::FunctionEditorBackend {
  public:
    explicit LockedBackend(int generation) : generation(generation) {}
    std::string Evaluate(int group, const std::string &body, const std::vector<double> &values,
                         double &value) override;
    bool Apply(const std::vector<functions::FunctionDraft> &drafts, std::string &error) override;

  private:
    int generation;
};

struct Module {
    std::mutex mutex;
    functions::FunctionSet set;
    std::u16string compileState;
    std::u16string funcList;
    std::string projectFileExtension;
    int activeLayout = 0;
    // The editor shown without modality, GUI thread only.
    QPointer<functions::TFormFunctions> editor;
    std::unique_ptr<LockedBackend> editorBackend;
    // Dialog's boxes, for a section that cannot be read.
    pagekit::HostLink host;
    // Why the last load failed, for callers without the boxes; "" after a success.
    std::u16string loadError;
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

std::string LockedBackend::Evaluate(int group, const std::string &body,
                                    const std::vector<double> &values, double &value) {
    Module &m = State();
    std::lock_guard lock(m.mutex);
    return m.set.Evaluate(group, body, values, value);
}

bool LockedBackend::Apply(const std::vector<functions::FunctionDraft> &drafts, std::string &error) {
    Module &m = State();
    std::lock_guard lock(m.mutex);
    if (m.set.Generation() != generation) {
        error = "The user functions were changed meanwhile. Open the editor again.";
        return false;
    }
    if (!m.set.ReplaceFunctions(drafts, &error))
        return false;
    generation = m.set.Generation();
    return true;
}

bool OnGuiThread() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// A new editor over a copy of the set; the lock is not held while it is shown.
functions::TFormFunctions *MakeEditor(QWidget *parent, std::unique_ptr<LockedBackend> &backend) {
    Module &m = State();
    std::vector<functions::FunctionEditorGroup> groups;
    std::vector<functions::FunctionDraft> drafts;
    int active = 0;
    {
        std::lock_guard lock(m.mutex);
        for (int g = 1; g <= m.set.NGroups(); ++g)
            groups.push_back({m.set.GroupText(g), m.set.GroupVariables(g)});
        drafts = m.set.Drafts();
        active = m.activeLayout;
        backend = std::make_unique<LockedBackend>(m.set.Generation());
    }
    return new functions::TFormFunctions(parent, std::move(groups), std::move(drafts), active,
                                         *backend);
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
        std::string error;
        {
            std::lock_guard lock(m.mutex);
            if (m.set.LoadSection(path, name, &error)) {
                m.loadError.clear();
                return 1;
            }
            m.loadError = platform::Utf8ToUtf16(error);
        }
        // The caller knows only that the read failed: the box says where and why.
        m.host.Stop(platform::Utf8ToUtf16(error), u"Functions");
        return 0;
    } catch (...) {
        return 0;
    }
}

// Why the last FnLoadFromFile failed ("Invalid format of section %Functions in
// line 593."), for a caller that shows no boxes; "" after a success.
LUCIDRA_EXPORT const char16_t *FnGetLoadError() {
    try {
        Module &m = State();
        std::lock_guard lock(m.mutex);
        static std::u16string copy;
        copy = m.loadError;
        return copy.c_str();
    } catch (...) {
        return u"";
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

// The project file pattern ("*.kvr"), kept as given.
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

// The group (its number, from 1) the editor opens on; another number opens it on
// the first group.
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

// The editor as a modal dialog of the parent; 1 when OK stored the edits.
LUCIDRA_EXPORT std::int32_t FnShowFuncEditorModal(void *parentWindow) {
    try {
        if (!OnGuiThread())
            return 0;
        std::unique_ptr<LockedBackend> backend;
        std::unique_ptr<functions::TFormFunctions> form(
            MakeEditor(static_cast<QWidget *>(parentWindow), backend));
        return form->exec() == QDialog::Accepted ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The editor without modality (one at a time: shown again, it comes to the front).
LUCIDRA_EXPORT std::int32_t FnShowFuncEditor(void *parentWindow) {
    try {
        if (!OnGuiThread())
            return 0;
        Module &m = State();
        if (!m.editor) {
            m.editor = MakeEditor(static_cast<QWidget *>(parentWindow), m.editorBackend);
            QObject::connect(m.editor, &QDialog::finished, m.editor, &QObject::deleteLater);
        }
        m.editor->show();
        m.editor->raise();
        m.editor->activateWindow();
        return 1;
    } catch (...) {
        return 0;
    }
}

// Closes the editor shown without modality; its edits are dropped.
LUCIDRA_EXPORT std::int32_t FnCloseFuncEditor() {
    try {
        if (!OnGuiThread())
            return 0;
        Module &m = State();
        if (!m.editor)
            return 0;
        m.editor->reject();
        return 1;
    } catch (...) {
        return 0;
    }
}
