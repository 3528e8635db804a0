#include "outside/solver/SolverState.h"

void TSolverState::RememberChanges() {
    countsKnown = static_cast<bool>(host.projectChanges);
    changesAtSave = countsKnown ? host.projectChanges() : 0;
    settingsChangesAtSave = settings.NChanges();
    linesAtSave = settings.Lines();
    editedBeforeHold = false;
}

void TSolverState::Loaded(const std::string &file, const std::string &sectionName) {
    project.Remember(file);
    section = sectionName;
    RememberChanges();
}

void TSolverState::Saved(const std::string &file, const std::string &sectionName) {
    project.Remember(file);
    section = sectionName;
    RememberChanges();
}

void TSolverState::Clear() {
    settings.Clear();
    project.Forget();
    countsKnown = false;
    settingsChangesAtSave = settings.NChanges();
    linesAtSave = settings.Lines();
    editedBeforeHold = false;
}

void TSolverState::Hold() {
    heldProject = project;
    heldEdited = ProjectEditedSinceSave();
}

void TSolverState::TakeBackHeld() {
    project = heldProject;
    RememberChanges();
    editedBeforeHold = heldEdited;
}

int TSolverState::SettingsChanges() const {
    return settings.NChanges() == settingsChangesAtSave || settings.Lines() == linesAtSave ? settingsChangesAtSave
                                                                                         : settings.NChanges();
}

bool TSolverState::CountsMoved() const {
    if (SettingsChanges() != settingsChangesAtSave)
        return true;
    return countsKnown && host.projectChanges && host.projectChanges() != changesAtSave;
}

bool TSolverState::ProjectEditedSinceSave() const { return editedBeforeHold || CountsMoved(); }
