/*
 * Puts a scripted service in place of the real dialogs and checks the box functions on top of it:
 * which kind each passes on, how entered text is taken over, and what is answered with no service
 * installed. No window opens, since the service answers at once.
 */
#include "foundation/FDialogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers every box with a fixed result and records what was asked.
class ScriptedDialogs final : public DialogService {
  public:
    struct Shown {
        int kind;
        QString text, caption;
    };
    int answer = MrOk;
    QString typed;
    bool accept = true;
    std::vector<Shown> shown;

    int ShowDialogBox(QWidget *, int kind, const QString &text, const QString &caption) override {
        shown.push_back({kind, text, caption});
        return answer;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &text) override {
        // A refused entry leaves the caller's text as it was.
        if (accept)
            text = typed;
        return accept;
    }
};

TEST(FDialogs, WrappersPassTheirKindToTheService) {
    ScriptedDialogs dialogs;
    DialogService *previous = SetDialogService(&dialogs);
    dialogs.answer = MrYes;
    EXPECT_EQ(YesNoCancelBox(nullptr, "Save changes?", "Geometry"), MrYes);
    ErrorBox(nullptr, "I/O error.", "");
    NoteBox(nullptr, "n", "");
    InfoBox(nullptr, "i", "");
    WarningBox(nullptr, "w", "");
    YesNoBox(nullptr, "y", "");
    ASSERT_EQ(dialogs.shown.size(), 6u);
    const int kinds[] = {DlgYesNoCancel, DlgError, DlgNote, DlgInfo, DlgWarning, DlgYesNo};
    // Boxes are recorded in call order, so index 0 is the yes/no/cancel box and index 1 the error
    // box read below.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialogs.shown[i].kind, kinds[i]);
    EXPECT_EQ(dialogs.shown[1].text, "I/O error.");
    SetDialogService(previous);
}

TEST(FDialogs, InputTextTrimsOnlyWhenAccepted) {
    ScriptedDialogs dialogs;
    DialogService *previous = SetDialogService(&dialogs);
    QString text = "old";
    bool ok = false;
    dialogs.typed = "  new name ";
    InputText(nullptr, "Name", "Enter name:", ok, text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "new name");
    dialogs.accept = false;
    // The service leaves the text alone this time, so the name accepted before must come back
    // unchanged.
    InputText(nullptr, "Name", "Enter name:", ok, text);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "new name");
    SetDialogService(previous);
}

TEST(FDialogs, UnansweredBoxesGiveTheirDefault) {
    SetDialogService(nullptr);
    EXPECT_EQ(ErrorBox(nullptr, "headless", "test"), MrOk);
    // A question that nobody saw must not count as Yes, while a message has nothing to decide and
    // gives OK.
    EXPECT_EQ(YesNoBox(nullptr, "headless", "test"), MrCancel);
}

}  // namespace
