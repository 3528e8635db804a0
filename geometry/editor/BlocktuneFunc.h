#pragma once

#include "block_params/BlockParamExports.h"
#include "platform/SharedLibrary.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

// The block-parameter editor library the host names when it opens the editor
// ("Blocktune.dll" for lamps, "Blockpeek.dll" for dice: lib<Name>.so of the
// program folder) and its nine bound Ep functions. A library once loaded stays
// loaded for the life of the geometry library.
struct EpFunctions {
    EpBoundsExistsFn BoundsExists = nullptr;
    EpFormatParamFn FormatParam = nullptr;
    EpOpenFn Open = nullptr;
    EpCloseFn Close = nullptr;
    EpSetModeFn SetMode = nullptr;
    EpDisplayParamFn DisplayParam = nullptr;
    EpGetParamFn GetParam = nullptr;
    EpEnableFn Enable = nullptr;
    EpGetNChangesFn GetNChanges = nullptr;

    // All nine are bound.
    bool Usable() const { return GetNChanges != nullptr; }
};

class BlockParamLibraries final {
  public:
    // Loads the named library from the folder and binds its functions. On failure
    // every function is null and the result is the error text ("Library " + name +
    // " not found." or "Function " + entry + " not found in " + name); the editor
    // then opens without parameter editing.
    QString LoadEpLibrary(const QString &name, const std::string &folder);
    const EpFunctions &Ep() const { return ep; }
    // The pages the library offers (bit value 1 blocks, 2 bounds); 0 without one.
    int BoundsExists() const { return ep.Usable() ? ep.BoundsExists() : 0; }

  private:
    EpFunctions ep;
    std::map<std::string, std::unique_ptr<platform::SharedLibrary>> loaded;
};

// "Blocktune.dll" -> "libBlocktune.so"; a name already ending in ".so" is kept.
std::string EpLibraryFileName(const QString &name);
