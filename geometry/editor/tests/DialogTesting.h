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
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }

    std::vector<std::string> boxes;
    int answer = MrOk;

  private:
    DialogService *previous = nullptr;
};
