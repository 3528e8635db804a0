#pragma once

#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Visual.h"

#include <functional>
#include <memory>
#include <string>

// The module-wide state of the phosphor library (libGlowmix.so): one phosphor set,
// one set of conversion media, the control registry of the editor pages and the
// import source, made on the first call into the library (never at load) and
// freed when the library is unloaded. The exports (Glowmix.cpp) are thin
// wrappers around the operations here; the editor pages plug in through
// TGlowmixEditor and a factory, so that everything works without them.
//
// Outside libraries are bound from the program folder: libDialog.so,
// libFunctions.so and libComm.so at module start, libSectext.so (and
// libCurvebank.so in place of libFunctions.so) when a project is loaded without
// editors.

// Page types of the host.
constexpr int PhosphorPage = 7;
constexpr int ConversionPage = 8;

// An editor page as the exports drive it.
class TGlowmixEditor {
  public:
    virtual ~TGlowmixEditor() = default;
    // False once the host window the page was docked in has destroyed it.
    virtual bool HasPage() const { return true; }
    // Shows the page inside the host's page window (created or shown again).
    virtual void ShowIn(void *applicationWindow, void *parentWindow) = 0;
    // Unsaved edits since the last LmClear.
    virtual int NChanges() const = 0;
    // New project: counters 0, lists emptied, nothing selected.
    virtual void ClearPage() = 0;
    virtual void ReloadFormulas() = 0;
    // Stores the controls into the selected item (and the common settings).
    virtual void StoreControls() = 0;
    // Around a project load: the page stops counting edits before and shows the
    // loaded sets after.
    virtual void BeginLoad() = 0;
    virtual void EndLoad() = 0;
    virtual void OnShowPage() = 0;
    virtual void OnLeavePage() = 0;
    // Hides the page and writes its settings; the page object lives on.
    virtual void Close() = 0;
    // While long work runs on either page, every editing control is disabled.
    virtual void SetBusy(bool busy) { (void)busy; }
    // The phosphor set changed: the page shows its selection again, or refills
    // its phosphor names.
    virtual void RefreshPage() {}
    virtual void RefreshPhosphors() {}
};

// Makes the editor of a page type; installed by the user-interface layer.
using TEditorFactory = std::function<std::unique_ptr<TGlowmixEditor>(int pageType)>;

// The slab test's progress while the conversion page runs it: percent in, "go on"
// out. Installed by the conversion page.
class TestProgressSink {
  public:
    virtual ~TestProgressSink() = default;
    virtual bool Report(int percent) = 0;
};

class TGlowmixModule {
  public:
    // Module start: the log with its catalog, the sets, the registry and the
    // random generator, then the binders of Dialog, Functions and Comm (a missing
    // library leaves its binder unbound, reported at the first page show).
    TGlowmixModule();
    // Module end: Comm, the function names, Functions and Dialog released.
    ~TGlowmixModule();
    TGlowmixModule(const TGlowmixModule &) = delete;
    TGlowmixModule &operator=(const TGlowmixModule &) = delete;

    const char16_t *Version();
    void ShowEditor(int pageType, void *applicationWindow, void *parentWindow);
    void OnShowPhosphorPage();
    void OnLeavePhosphorPage();
    void ReloadFormulas();
    // Reads both sections from a project file. The sets start empty and take the
    // sections only when both reads succeed; false (both sets empty) otherwise.
    bool LoadFromFile(const char16_t *file, const char16_t *section);
    // Appends both sections to a file, with or without editors.
    bool SaveToFile(const char16_t *file, const char16_t *section);
    int NChanges() const;
    // New project: the editors' views and both sets emptied.
    void Clear();
    void CloseEditors();
    const char16_t *ListConversion();
    // The media that convert nothing (TConversList::Held), each name after
    // its platform::MediumContentCode and followed by ";", once both pages'
    // controls are stored.
    const char16_t *ListClearConversion();
    // Project > Check: the editors' controls stored, then every stored value that
    // a run reads checked (ValueChecks.h); a refusal is shown ("Phosphor") and
    // gives false.
    bool CheckData();

    // Long work of a page (the Mie builds, the slab test) processes events while it
    // runs. Meanwhile both pages are disabled, the host is told through Comm that a
    // computation runs (it refuses to close or replace the project), and loads,
    // clears and closing the editors are refused. Calls nest.
    bool Busy() const { return busyDepth > 0; }
    void BeginBusy();
    void EndBusy();

    // The slab test of one medium as the conversion page runs it: only that medium
    // marked used, the user functions compiled, the media prepared, the tables
    // built at the settings' "Temp" (300 when absent), the test run with the
    // module's generator, and the date and time texts of the caller written into
    // its result line once the test has run (never after a failed preparation).
    struct MediumTest {
        enum Stage { Done, NotPrepared, NotBuilt, Failed };
        Stage stage;
        std::u16string text;  // "" when done, else the message to show
    };
    MediumTest TestMedium(int index, const TestProgress &progress, const char16_t *dateText,
                          const char16_t *timeText);

    // The open editors (nullptr when never opened or closed).
    TGlowmixEditor *PhosphorEditor() const { return phosphorOpen ? phosphorEditor.get() : nullptr; }
    TGlowmixEditor *ConversionEditor() const { return conversionOpen ? conversionEditor.get() : nullptr; }

    TPhosphorList phosphors;
    TConversList media;
    ICOMPONENT registry{20, 30, 15, 15, 2};
    TPhosphorList importSource;

  private:
    bool ReadSections(const char16_t *file, const char16_t *section);

    std::unique_ptr<TGlowmixEditor> phosphorEditor;
    std::unique_ptr<TGlowmixEditor> conversionEditor;
    bool phosphorOpen = false;
    bool conversionOpen = false;
    bool firstShowPending = false;
    int busyDepth = 0;
    std::u16string versionText;
    std::u16string clearMedia;  // what ListClearConversion returns
};

TGlowmixModule &GlowmixModule();

// Holds the module busy for a scope.
class ModuleBusyScope {
  public:
    explicit ModuleBusyScope(TGlowmixModule &module) : module(module) { module.BeginBusy(); }
    ~ModuleBusyScope() { module.EndBusy(); }
    ModuleBusyScope(const ModuleBusyScope &) = delete;
    ModuleBusyScope &operator=(const ModuleBusyScope &) = delete;

  private:
    TGlowmixModule &module;
};

// Installs the editor factory (nullptr: pages cannot be opened); returns the old one.
TEditorFactory SetEditorFactory(TEditorFactory factory);

// The folder of the host program, where the outside libraries live.
std::string HostFolder();

// The host's settings file, where the pages keep their widths: named like the
// program with ".ini", beside it when that folder is writable, else in the
// user's configuration folder. Other libraries of the host write their own
// sections of it, so a page reads it when it needs a value and reads it again
// right before writing its own section.
std::string EditorSettingsFile();

// Progress of the slab test: false at once without a sink (no conversion page).
TestProgressSink *SetTestProgressSink(TestProgressSink *sink);
bool ReportTestProgress(int percent);

// Shows a formatted log message: errors with DlgStop, warnings with
// DlgExclamation, caption "Phosphor"; plain messages are not shown.
void ShowLogMessage(int type, const std::u16string &text);
