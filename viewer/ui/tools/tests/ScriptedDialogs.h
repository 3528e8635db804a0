#pragma once

#include "foundation/FDialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace viewer::testing {

// Answers the input dialog from a script (an empty script cancels) and
// records every box; boxes are answered with `answer`.
class ScriptedDialogs final : public DialogService {
  public:
    ScriptedDialogs() : previous(SetDialogService(this)) {}
    ~ScriptedDialogs() override { SetDialogService(previous); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        shown.push_back({kind, text.toStdString(), caption.toStdString()});
        return answer;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &text) override {
        offered.push_back(text.toStdString());
        if (inputs.empty())
            return false;
        text = QString::fromStdString(inputs.front());
        inputs.pop_front();
        return true;
    }

    struct Box {
        int kind;
        std::string text, caption;
    };
    std::vector<Box> shown;
    std::deque<std::string> inputs;
    std::vector<std::string> offered;  // the texts the input dialog started from
    int answer = MrOk;

  private:
    DialogService *previous;
};

}  // namespace viewer::testing
