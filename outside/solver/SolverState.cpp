/*
 * Tells whether the project differs from its file by comparing change counts and section lines
 * with a baseline. Loading, saving and clearing renew that baseline. Hold and TakeBackHeld carry
 * the edited mark past a renewal.
 */
#include "outside/solver/SolverState.h"

#include <algorithm>

// The count is taken first because SettingsChanges() reads the two fields overwritten after it.
// With a base of 4, changed lines and an own count gone from 10 to 13, it gives 7, before and
// after.
void TSolverState::SettleSettingsCount() {
    // The count the hub sums now stays the count it sees after, so its sum
    // taken here or after the save agrees with ours.
    settingsCountAtSave = SettingsChanges();
    nChangesAtSave = settings.NChanges();
    linesAtSave = settings.Lines();
}

void TSolverState::RememberChanges() {
    countsKnown = static_cast<bool>(host.projectChanges);
    changesAtSave = countsKnown ? host.projectChanges() : 0;
    SettleSettingsCount();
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
    SettleSettingsCount();
    editedBeforeHold = false;
}

void TSolverState::Hold() {
    heldProject = project;
    heldEdited = ProjectEditedSinceSave();
}

void TSolverState::TakeBackHeld() {
    project = heldProject;
    RememberChanges();
    // Set last, since RememberChanges() resets it.
    editedBeforeHold = heldEdited;
}

int TSolverState::SettingsChanges() const {
    if (settings.Lines() == linesAtSave)
        return settingsCountAtSave;
    // TSolverSettings::Clear can drop refused lines without counting, so differing lines count as
    // at least 1.
    return settingsCountAtSave + std::max(1, settings.NChanges() - nChangesAtSave);
}

bool TSolverState::CountsMoved() const {
    if (SettingsChanges() != settingsCountAtSave)
        return true;
    return countsKnown && host.projectChanges && host.projectChanges() != changesAtSave;
}

bool TSolverState::ProjectEditedSinceSave() const { return editedBeforeHold || CountsMoved(); }
