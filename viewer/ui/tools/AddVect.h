#pragma once

#include <QDialog>

#include <string>

class QComboBox;

namespace viewer {

class ViewComplete;

// "Add Vector": picks the x and y components of a new vector pair among the
// shown variables and "Null".
class TFormAddVector : public QDialog {
  public:
    TFormAddVector(ViewComplete &view, QWidget *parent = nullptr);

    // Checks the choice; a refusal is shown and keeps the window open.
    bool CheckPair();
    std::string Vx() const;
    std::string Vy() const;

  private:
    ViewComplete &view;
    QComboBox *comboVar1 = nullptr;
    QComboBox *comboVar2 = nullptr;
};

// Shows the add window modally over the owner; true with the chosen names.
bool ShowAddVector(ViewComplete &view, QWidget *owner, std::string &vx, std::string &vy);

}  // namespace viewer
