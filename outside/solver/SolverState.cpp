#include "outside/solver/SolverState.h"

void TSolverState::RememberChanges() {
    countsKnown = static_cast<bool>(host.projectChanges);
    otherChangesAtSave = countsKnown ? host.projectChanges() - settings.NChanges() : 0;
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
}

bool TSolverState::ProjectEditedSinceSave() const {
    if (!countsKnown || !host.projectChanges)
        return false;
    return host.projectChanges() - settings.NChanges() != otherChangesAtSave;
}
