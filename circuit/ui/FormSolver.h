#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// The temperature asked before a circuit run: "Temperature, K:" with its edit, OK
// (BitBtn3) and Cancel (BitBtn1). Either button leaves the answer for
// ParseRunSettings: the edit's text followed by ";Run=Y;" or ";Run=N;".
class TFormSolver : public QDialog {
  public:
    explicit TFormSolver(QWidget *parent = nullptr);
    void SetTemperatureText(const std::u16string &text);
    const std::u16string &Answer() const { return answer; }

  private:
    void Finish(bool run);

    QLineEdit *edit = nullptr;
    std::u16string answer;
};

// Shows the dialog modally over parent with the text; its answer.
std::u16string AskRunSettingsModal(QWidget *parent, const std::u16string &temperatureText);
