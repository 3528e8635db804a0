#pragma once

#include "foundation/FDialogs.h"

#include <QString>

#include <string>
#include <vector>

// Answers the dialogs' boxes and records them as "text|caption".
class ScriptedBoxes final : public DialogService {
  public:
    ScriptedBoxes() { previous = SetDialogService(this); }
    ~ScriptedBoxes() override { SetDialogService(previous); }
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        boxes.push_back((text + QLatin1Char('|') + caption).toStdString());
        return answer;
    }
    // Answers input boxes with the next of inputs (trimmed); cancels once they run out.
    bool InputText(QWidget *, const QString &caption, const QString &, QString &text) override {
        inputCaptions.push_back(caption.toStdString());
        if (inputs.empty()) return false;
        text = inputs.front().trimmed();
        inputs.erase(inputs.begin());
        return true;
    }

    std::vector<std::string> boxes;
    int answer = MrOk;
    std::vector<QString> inputs;
    std::vector<std::string> inputCaptions;

  private:
    DialogService *previous = nullptr;
};
