#pragma once

#include "viewer/ui/tools/ToolWindow.h"

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;

namespace viewer {

// "Variables", the calculator: the user variables of the loaded results, each
// a definition name=expression over the other variables, added, edited,
// renamed and deleted here; adding and editing recount the values of every
// frame. Renaming and deleting are refused while other variables use the
// variable. At most one exists (ShowFormVarsList).
class TFormVarsList : public ToolWindow {
  public:
    TFormVarsList(ViewComplete &view, std::function<void()> redraw, QWidget *parent = nullptr);

    static TFormVarsList *ShowFormVarsList(ViewComplete &view, std::function<void()> redraw);
    static void CloseFormVarsList();
    static TFormVarsList *Instance();

    // The main window rebuilds its variable tabs with this variable number
    // active; without it the view's active variable is set directly.
    std::function<void(int)> variablesChanged;

    void FillVarsList(int k);
    void InspectScreen(int state);
    void NewVariable();
    void EditVariable();
    void DeleteVariable();

  protected:
    void FirstShow() override;

  private:
    // Number of the user variable at list row (from 0).
    int VariableNumber(int row) const;
    void AfterChange(int number);

    QListWidget *listVariables = nullptr;
    QPushButton *newButton = nullptr, *editButton = nullptr, *deleteButton = nullptr,
                *helpButton = nullptr, *closeButton = nullptr;
};

// "Help" of the calculator: how to define a variable.
class TFormShHelp : public QDialog {
  public:
    explicit TFormShHelp(QWidget *owner);
};

}  // namespace viewer
