#include "outside/solver/SolverState.h"

void TSolverState::RememberChanges() {
    countsKnown = static_cast<bool>(host.projectChanges);
    otherChangesAtSave = countsKnown ? host.projectChanges() - settings.NChanges() : 0;
    editedBeforeHold = false;
}

void TSolverState::Loaded(const std::string &file) {
    project.Remember(file);
    RememberChanges();
}

void TSolverState::Saved(const std::string &file) {
    project.Remember(file);
    RememberChanges();
}

void TSolverState::Clear() {
    settings.Clear();
    project.Forget();
    countsKnown = false;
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

bool TSolverState::CountsMoved() const {
    if (!countsKnown || !host.projectChanges)
        return false;
    return host.projectChanges() - settings.NChanges() != otherChangesAtSave;
}

bool TSolverState::ProjectEditedSinceSave() const { return editedBeforeHold || CountsMoved(); }
