#pragma once

#include "platform/SharedLibrary.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Binders of the libraries the circuit library loads at run time by absolute path
// from the host program's folder: Dialog, Functions, Comm, the hub (Casedeck),
// LED, Sectext and, for each run, Beamcore. A binder whose file is missing or
// lacks a required entry stays unbound (and frees the library); every call
// through an unbound binder is skipped and gives the fallback its comment names.

// The circuit library's own binders; the optics code has binders of the same
// names for its own set of entries.
namespace electric {

// The host program's folder, then "/" and the file name ("/" and the name when the
// host path has no folder).
std::string HostLibraryPath(const std::string &hostPath, const std::string &fileName);

class TCircuitLib {
  public:
    enum : int { Usable = 0, FileMissing = 1, EntryMissing = 2 };

    virtual ~TCircuitLib() = default;
    // Binds the library at path; the loaded flag.
    virtual bool Load(const std::string &path);
    void Unload();
    bool IsLoaded() const { return loaded; }
    // 0 usable, 1 file missing, 2 a required entry missing.
    int State() const { return state; }
    // A bound entry's address, nullptr when unbound or absent.
    void *Entry(const char *name) const;

  protected:
    struct EntrySpec {
        const char *name;
        bool required;
    };
    virtual std::span<const EntrySpec> Entries() const = 0;

    platform::SharedLibrary library;
    bool loaded = false;
    int state = FileMissing;
    std::vector<std::pair<const char *, void *>> entries;
};

class TDialogLib : public TCircuitLib {
  public:
    // The reverse codes of this binder: 2 file missing, 1 entry missing.
    int DialogState() const { return state == Usable ? Usable : 3 - state; }

    void Stop(const std::u16string &text, const std::u16string &caption);
    void Exclamation(const std::u16string &text, const std::u16string &caption);
    void Information(const std::u16string &text, const std::u16string &caption);
    void SetHandleMain(void *applicationWindow);

    // The host's application window, owner of every box.
    void *ownerWindow = nullptr;

  protected:
    std::span<const EntrySpec> Entries() const override;

  private:
    void Box(const char *entry, const std::u16string &text, const std::u16string &caption);
};

class TFunctLib : public TCircuitLib {
  public:
    bool Load(const std::string &path) override;
    // Appends "%Functions"; false when unbound or failed.
    bool SaveToFile(const std::u16string &file, const std::u16string &section);

  protected:
    std::span<const EntrySpec> Entries() const override;
};

class TCommLib : public TCircuitLib {
  public:
    void RegWindowAsParentFit(void *window, void *page);
    void RegWindowAsParent(void *window, void *parent);
    void UnRegWindow(void *window);
    // True when no computation of the suite runs (also when unbound).
    bool CanClose();
    void BeginCounts();
    void EndCounts();
    void ShowWaitPanel(const std::u16string &text);
    void HideWaitPanel();

  protected:
    std::span<const EntrySpec> Entries() const override;
};

// The project hub, for the dice geometry.
class TPrgLib : public TCircuitLib {
  public:
    // The dice geometry's change count, 0 when unbound.
    int GetNChangesActiveGeometry();
    // Writes the dice geometry into file; false when unbound or failed.
    bool SaveActiveGeometry(const std::u16string &file);
    // The dice geometry's copy that the host's Check holds: 1 with text its
    // file, 0 with text why it could not be written, -1 when none is held
    // (or the hub has no such entry).
    int ActiveGeometryCheckCopy(std::u16string &text);

  protected:
    std::span<const EntrySpec> Entries() const override;
};

class TLEDLib : public TCircuitLib {
  public:
    bool SaveToFile(const std::u16string &file, const std::u16string &section);
    bool LoadFromFile(const std::u16string &file, const std::u16string &section);
    void OnShowPage();
    // "name|caption;" per type; empty when unbound.
    std::u16string GetLEDsList();
    // The type's number from 1, -1 when unknown or unbound.
    int GetIndexByName(const std::u16string &name);

  protected:
    std::span<const EntrySpec> Entries() const override;
};

// The sectioned-text library: files read by sections, words and lines.
class TRwLib : public TCircuitLib {
  public:
    // Mode "r", "w" or "a"; the file number, 0 when not opened (or unbound, or
    // another mode).
    int Open(const std::u16string &file, const std::u16string &mode);
    // False when the file was not open or what was written did not reach the disk.
    bool Close(int file);
    bool GoToSection(const std::u16string &section, int file);
    bool Word(std::u16string &out, int file);
    bool Line(std::u16string &out, int file);
    // The number of the line last read (from 1), 0 when unknown.
    int LineIndex(int file);
    int WriteLine(const std::u16string &text, int file);

  protected:
    std::span<const EntrySpec> Entries() const override;
};

// The solver library, bound for each circuit run.
class TBeamcoreLib : public TCircuitLib {
  public:
    using CircuitProgressFn = bool (*)(std::int32_t percent);
    using CircuitSolverFn = const char16_t *(*)(const char16_t *hostPath, const char16_t *file,
                                                CircuitProgressFn progress, double temperatureK,
                                                double fullTimeS, double timeStepS);
    bool Load(const std::string &path) override;
    CircuitSolverFn Solver() const { return reinterpret_cast<CircuitSolverFn>(Entry("CircuitSolver")); }
    using DriveRefusalFn = const char16_t *(*)(const char16_t *hostPath, const char16_t *file, double temperatureK);
    DriveRefusalFn DriveRefusal() const { return reinterpret_cast<DriveRefusalFn>(Entry("CircuitDriveRefusal")); }

  protected:
    std::span<const EntrySpec> Entries() const override;
};

// Every binder of the library, bound from one host program path.
struct CircuitLibs {
    // Binds Dialog, Functions, Comm, the hub, LED and Sectext, in this order.
    void Bind(const std::string &hostProgramPath);
    std::string LibraryPath(const std::string &fileName) const { return HostLibraryPath(hostPath, fileName); }

    std::string hostPath;
    TDialogLib dialog;
    TFunctLib functions;
    TCommLib comm;
    TPrgLib hub;
    TLEDLib led;
    TRwLib rw;
};

}  // namespace electric
