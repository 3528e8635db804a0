#pragma once

#include "outside/functions/FunctionSet.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace functions {

// What the editor needs of the function set; the library answers it under its
// lock, so the editor never holds the lock while it waits for the user.
class FunctionEditorBackend {
  public:
    virtual ~FunctionEditorBackend() = default;
    // "" and the value, or the compiler's message.
    virtual std::string Evaluate(int group, const std::string &body,
                                 const std::vector<double> &values, double &value) = 0;
    // Stores the edited functions; false with the reason when refused.
    virtual bool Apply(const std::vector<FunctionDraft> &drafts, std::string &error) = 0;
};

struct FunctionEditorGroup {
    std::string text;                    // "5;Temperature"
    std::vector<std::string> variables;  // "T"
};

// The user-function editor: the declared groups (ComboGroups) with their
// variables (LabelVariables), the group's functions (ListFunctions), the selected
// function's name and expression (EditName, EditExpression), BitBtnNew and
// BitBtnDelete, values of the variables for a trial (GridVariables), BitBtnCheck
// which compiles and evaluates the expression and shows the value or the
// compiler's message in LabelResult, and BitBtnOk (stores every edit through the
// backend; a refusal is shown in LabelResult and the editor stays open) and
// BitBtnCancel (changes nothing). It works on its own copy of the functions.
class TFormFunctions : public QDialog {
  public:
    TFormFunctions(QWidget *parent, std::vector<FunctionEditorGroup> groups,
                   std::vector<FunctionDraft> functions, int activeGroup,
                   FunctionEditorBackend &backend);

    // The group shown (from 1).
    int CurrentGroup() const;

  private:
    void ShowGroup();
    void ShowFunction();
    void UpdateControls();
    void AddFunction();
    void DeleteFunction();
    void Check();
    void Store();
    // Index into drafts of the selected function, -1 for none.
    int SelectedDraft() const;
    std::string UniqueName() const;

    std::vector<FunctionEditorGroup> groups;
    std::vector<FunctionDraft> drafts;
    std::vector<int> listed;  // drafts shown in ListFunctions, in list order
    FunctionEditorBackend &backend;

    QComboBox *comboGroups = nullptr;
    QLabel *labelVariables = nullptr;
    QListWidget *listFunctions = nullptr;
    QLineEdit *editName = nullptr;
    QLineEdit *editExpression = nullptr;
    QTableWidget *gridVariables = nullptr;
    QPushButton *buttonDelete = nullptr;
    QPushButton *buttonCheck = nullptr;
    QLabel *labelResult = nullptr;
};

}  // namespace functions
