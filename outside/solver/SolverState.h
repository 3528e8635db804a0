#pragma once

#include "outside/solver/PageHost.h"
#include "outside/solver/ProjectFile.h"
#include "outside/solver/SolverSettings.h"

#include <string>
#include <vector>

// What the Solver library keeps between page openings: the settings, the
// project file they were last loaded from or saved to, and the project's change
// count at that moment (to tell whether the file on disk is what the user sees).
class TSolverState {
  public:
    explicit TSolverState(TPageHost host) : host(std::move(host)) {}

    const TPageHost &Host() const { return host; }
    TSolverSettings &Settings() { return settings; }
    const TSolverSettings &Settings() const { return settings; }

    // The section was loaded from or appended to file (the hub calls the page
    // last, so the project's change count is final then).
    void Loaded(const std::string &file, const std::string &section = "%Solver");
    void Saved(const std::string &file, const std::string &section = "%Solver");
    // The name of the settings' section in the project file.
    const std::string &Section() const { return section; }
    // Defaults, and no project file.
    void Clear();
    // The project file and whether it was edited, kept while the hub tries
    // another project; TakeBackHeld returns to them once this project's section
    // was read again (the change counts then start anew).
    void Hold();
    void TakeBackHeld();

    // The project file to run, "" when the project was never saved.
    std::string ProjectFile() const { return project.Current(); }
    // True when the project was edited since the last load or save, the page's
    // own settings included: they are the file's "%Solver" section, which
    // beamrun runs. Without the hub only the settings are weighed.
    bool ProjectEditedSinceSave() const;
    // The settings' change count as the project counts it: settings typed and
    // typed back to what was last loaded or saved count as no change.
    int SettingsChanges() const;

    // The far-field refusal the project's last check gave ("" when none): a
    // run the check stops says it in the run's words.
    void NoteFarFieldRefusal(const std::string &text) { farFieldRefusal = text; }
    const std::string &FarFieldRefusal() const { return farFieldRefusal; }

  private:
    void RememberChanges();
    void SettleSettingsCount();
    bool CountsMoved() const;

    TPageHost host;
    TSolverSettings settings;
    TProjectFile project;
    std::string section = "%Solver";
    bool countsKnown = false;
    int changesAtSave = 0;          // the hub's sum, settings included
    int settingsCountAtSave = 0;    // SettingsChanges() then
    int nChangesAtSave = 0;         // the settings' own count then
    std::vector<std::string> linesAtSave;  // and their section's lines
    // Edits made before a hold, which the counts taken after it do not show.
    bool editedBeforeHold = false;
    TProjectFile heldProject;
    bool heldEdited = false;
    std::string farFieldRefusal;
};
