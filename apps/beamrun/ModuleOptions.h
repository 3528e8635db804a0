#pragma once

#include <string>

// The solver library reads its module options ("options.mod") and binds the
// outside libraries from the folder of the host path StartSolver is given.
// When the command line overrides a module option, beamrun hands the solver a
// private host folder: links to the libraries of its own folder and an options
// file with the overrides. The private folder is removed with the object, or
// by a signal that ends beamrun (platform/HeldTemporaries.h).

// The options file text: the program folder's file read as the solver reads it
// ("SaveIES=Y" on any line switches the photometric file on; the last
// "ModLens=Y" line gives the facet count "N"), then the overrides applied:
// photometric "" keeps the file's switch, "Y"/"N" sets it; facets -1 keeps the
// file's count, 0 turns the faceted lens off.
std::string ModuleOptionsText(const std::string &programFileText, const std::string &photometric, int facets);
// True when the solver writes the photometric file with these options.
bool SavesPhotometricFile(const std::string &programFileText, const std::string &photometric);

class THostFolder {
  public:
    THostFolder() = default;
    ~THostFolder();
    THostFolder(const THostFolder &) = delete;
    THostFolder &operator=(const THostFolder &) = delete;

    // The host path for StartSolver: programPath itself when nothing is
    // overridden, else a path in a fresh private folder. "" on failure, with
    // the reason in error.
    std::string Prepare(const std::string &programPath, const std::string &photometric, int facets,
                        std::string &error);

  private:
    std::string folder;
    int held = -1;
};
