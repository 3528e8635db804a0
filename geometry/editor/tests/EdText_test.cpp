// The notes editor: the stored text, the question on closing a changed text, the
// apostrophe typed as a double quote and the window size kept in the settings.

#include "geometry/editor/EdText.h"
#include "geometry/editor/tests/DialogTesting.h"
#include "platform/IniFile.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Blank lines at the end vanish, but one in the middle is stored as a single space, so "a", "",
// "b" becomes "a\n \nb". Spaces and tabs are cut on the right only.
TEST(Notes, StoredTextDropsTrailingBlankLinesAndKeepsMiddleOnesAsABlank) {
    struct Case {
        const char *name;
        QStringList lines;
        const char *text;
    };
    const Case cases[] = {
        {"trailing empty lines", {"a", "b", "", "  ", ""}, "a\nb"},
        {"an empty line in the middle", {"a", "", "b"}, "a\n \nb"},
        {"right-trimmed, left kept", {"  a  ", "b\t"}, "  a\nb"},
        {"only blank lines", {"", " "}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesTextFromLines(c.lines), QString::fromLatin1(c.text));
    }
}

TEST(Notes, SaveIsEnabledByTheFirstChangeAndStoresTheText) {
    TFormEdComment form(nullptr, "old", nullptr);
    form.show();
    auto *save = form.findChild<QPushButton *>("BitBtnSave");
    EXPECT_FALSE(save->isEnabled());
    auto *memo = form.findChild<QPlainTextEdit *>("Memo");
    // Replaces the whole text at once, which has to enable Save just as typing does. The stored
    // result follows the rules of the test above: a space in the middle line, nothing after
    // "second".
    memo->setPlainText("first\n\nsecond  \n\n");
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(form.Saved());
    EXPECT_EQ(form.Text(), "first\n \nsecond");
}

TEST(Notes, ClosingAChangedTextAsks) {
    struct Case {
        const char *name;
        int answer;
        bool open, saved;
    };
    const Case cases[] = {
        {"Cancel keeps the edits", MrCancel, true, false},
        {"Esc keeps the edits", MrEsc, true, false},
        {"No closes without saving", MrNo, false, false},
        {"Yes saves", MrYes, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the list of recorded boxes starts empty and the comparison
        // below also proves that the question came just once.
        ScriptedBoxes boxes;
        boxes.answer = c.answer;
        TFormEdComment form(nullptr, "old", nullptr);
        form.show();
        auto *memo = form.findChild<QPlainTextEdit *>("Memo");
        // The cursor of a fresh editor stands at the start, so the typed text lands before "old".
        QTest::keyClicks(memo, "new ");
        QTest::mouseClick(form.findChild<QPushButton *>("BitBtnClose"), Qt::LeftButton);
        EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Text modified. Save ?|Notes"});
        EXPECT_EQ(form.isVisible(), c.open);
        EXPECT_EQ(memo->toPlainText(), "new old");
        EXPECT_EQ(form.Saved(), c.saved);
    }
    // Unchanged: no question.
    ScriptedBoxes boxes;
    TFormEdComment form(nullptr, "old", nullptr);
    form.show();
    // The key goes to the text field, not the form, and still has to close the window.
    QTest::keyClick(form.findChild<QPlainTextEdit *>("Memo"), Qt::Key_Escape);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(form.isVisible());
}

TEST(Notes, AnApostropheTypedBecomesADoubleQuote) {
    TFormEdComment form(nullptr, "", nullptr);
    form.show();
    auto *memo = form.findChild<QPlainTextEdit *>("Memo");
    // Sent as key strokes, because the replacement is a matter of typing.
    QTest::keyClicks(memo, "it's");
    EXPECT_EQ(memo->toPlainText(), "it\"s");
}

TEST(Notes, TheWindowSizeIsWrittenOnCloseAndUsedNextTime) {
    platform::IniFile settings;
    {
        TFormEdComment form(nullptr, "", &settings);
        form.show();
        form.resize(400, 250);
        // Closing without saving the text still writes the size.
        form.reject();
    }
    // The key must match the form's own spelling letter for letter, or the default 0 comes back.
    EXPECT_EQ(settings.ReadInteger("Notes", "X-szie", 0), 400);
    EXPECT_EQ(settings.ReadInteger("Notes", "Y-szie", 0), 250);
    // Only the width is altered, so 420 beside an unchanged 250 proves that the second form reads
    // both values from the settings.
    settings.WriteInteger("Notes", "X-szie", 420);
    TFormEdComment form(nullptr, "", &settings);
    EXPECT_EQ(form.width(), 420);
    EXPECT_EQ(form.height(), 250);
}

}  // namespace
