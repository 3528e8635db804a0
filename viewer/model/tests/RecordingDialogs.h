/*
 * Takes the place of the dialog service for as long as the object lives, answers with a preset
 * value and keeps what would have been shown for the test to check.
 */
#pragma once

#include "foundation/FDialogs.h"

#include <string>
#include <vector>

namespace viewer::testing {

// Records the boxes instead of showing them.
class RecordingDialogs final : public DialogService {
  public:
    RecordingDialogs() : previous(SetDialogService(this)) {}
    ~RecordingDialogs() override { SetDialogService(previous); }
    RecordingDialogs(const RecordingDialogs &) = delete;
    RecordingDialogs &operator=(const RecordingDialogs &) = delete;
    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        shown.push_back({kind, text.toStdString(), caption.toStdString()});
        return answer;
    }
    // Acts as a cancelled input: the caller's text stays untouched.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    void ShowInfoText(QWidget *, const QString &, const QString &caption,
                      const QString &text) override {
        shown.push_back({InfoTextKind, text.toStdString(), caption.toStdString()});
    }
    // Marks entries that came through ShowInfoText, which has no kind of its own.
    static constexpr int InfoTextKind = -1;

    struct Box {
        int kind;
        std::string text, caption;
    };
    std::vector<Box> shown;
    int answer = MrOk;

  private:
    // Declared last, so shown and answer are initialised before the constructor registers this
    // object.
    DialogService *previous;
};

}  // namespace viewer::testing
