#pragma once

#include "phosphor/services/Wstring.h"
#include "phosphor/services/Wstrings.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

// Binders of the outside libraries that the optics code loads at run time by
// absolute path: Dialog (message boxes), Comm (wait panel, window registry),
// Functions or Curvebank (user functions in numbered groups). A binder whose
// library is missing, or lacks a required entry, stays unbound (and frees the
// library); every call through an unbound binder does nothing and returns 0,
// false or an empty result.

// The folder part of path (up to its last "/", the whole path when it has none),
// then "/" and the file name. The result lives in one module-wide buffer that the
// next call replaces.
const char *LibraryPath(const char *fileName, const char *path);

class TVirtualLib {
  public:
    enum State : int { Bound = 0, LoadFailed = 1, EntryMissing = 2 };

    virtual ~TVirtualLib() = default;
    // Loads the library at an absolute path and binds its entries.
    virtual bool Load(const std::string &path) = 0;
    void Unload();
    // Keeps the part of the path after its last "/".
    void SetFileName(const std::string &path);

    bool IsLoaded() const { return loaded; }
    int LoadState() const { return state; }
    const Wstring &FileName() const { return fileName; }
    // The address of a bound entry (nullptr when unbound or absent).
    void *Entry(const char *name) const;

  protected:
    struct EntrySpec {
        const char *name;
        bool required;
    };
    // Loads and resolves every entry; an absent required entry unloads again.
    bool LoadEntries(const std::string &path, const EntrySpec *specs, std::size_t nSpecs);

    Wstring fileName;
    platform::SharedLibrary library;
    bool loaded = false;
    int state = LoadFailed;
    std::vector<std::pair<std::string, void *>> entries;
};

class TDialogLib : public TVirtualLib {
  public:
    // Answer of YesNoExclamation while the library is not bound.
    static constexpr int NotBound = -3;

    bool Load(const std::string &path) override;
    // Reports a failed load through the module log ("#ER_LNF" when the library did
    // not load, "#ER_FLL" when an entry was missing); returns the loaded flag.
    bool ReportLoadState() const;

    // Message boxes owned by ownerWindow: (owner, text, caption) -> answer.
    void Stop(const char16_t *text, const char16_t *caption);
    void Exclamation(const char16_t *text, const char16_t *caption);
    // 0 or more means yes; NotBound when unbound.
    int YesNoExclamation(const char16_t *text, const char16_t *caption);
    void SetHandleMain(void *applicationWindow);

    // The host application window, owner of every message box.
    void *ownerWindow = nullptr;
};

class TCommLib : public TVirtualLib {
  public:
    bool Load(const std::string &path) override;

    void RegWindowAsParentFit(void *window, void *parent);
    void ShowWaitPanel(const char16_t *text);
    void SetWaitPanelProgress(int percent);
    void HideWaitPanel();
    // Around a long computation, so that the host refuses to close meanwhile.
    void BeginCounts();
    void EndCounts();
    // Stops the host application; nothing when the entry is absent.
    void Halt();
};

// The user-function library: functions of numbered groups, evaluated with
// global variables that the caller sets first.
class TFunctLib : public TVirtualLib {
  public:
    bool Load(const std::string &path) override;

    // Thin wrappers, each a no-op with 0, -1, false or an empty text when unbound.
    bool Compile();
    int FuncIndex(const char16_t *name);                    // -1 when unbound
    // "" when compiled, else the reason; "Library not found." when unbound.
    std::u16string CompileState(const char16_t *name);
    // What a run says of a user function it is given by name ("#Peak"): "" when
    // the list holds it compiled, else why it cannot be used.
    std::u16string UseRefusal(const std::u16string &name);
    bool SetGlobalVar(int group, const char16_t *name, double value);
    double Execute(int index);
    int NChanges();
    bool LoadFromFile(const char16_t *file, const char16_t *section);
    // Why the last load failed (the section's line and cause); "" when the
    // library does not say.
    std::u16string LoadError();

    // Evaluates Funct on Xmin + i·Step, i = 0..N, into values (N+1 of them; the
    // caller sizes the array). The parameter text holds "Group", "Funct", "N",
    // "Step", "Xmin" and "Var"; further variables are "name=value;" pairs set
    // first. Returns "" or an error text (valid until the next call).
    const char16_t *EvaluateOnGrid(const Wstring_base &parameters, const char16_t *variables,
                                   double *values, int nValues);
    // The same at the given abscissae x[0..N] (keys "Group", "Funct", "N", "Var").
    const char16_t *EvaluateAt(const Wstring_base &parameters, const char16_t *variables,
                               const double *x, double *values, int nValues);
    // Refreshes the cached names of a group's functions ("#" put in front);
    // 1 when the list was rebuilt, 0 when unbound or unchanged.
    int FunctionList(int group);
    const Wstrings &Names() const { return names; }
    void ResetNameCache() {
        cachedChanges = 0;
        cachedGroup = -1;
        names.Clear();
    }

  private:
    const char16_t *Evaluate(const Wstring_base &parameters, const char16_t *variables,
                             const double *x, double *values, int nValues, bool onGrid);

    Wbuffer work;
    int cachedChanges = 0;
    int cachedGroup = -1;
    Wstrings names;
};
