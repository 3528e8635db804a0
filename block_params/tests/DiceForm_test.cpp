/*
 * Drives the Blockpeek form through its exports and checks how a parameter text and the lines of
 * the memo turn into each other. A displayed text is split at "|" into lines, and Param joins the
 * lines again with "|"; typed lines take only the second half of that path. The library is loaded
 * once per test, while the table test opens a new form for each row, so the lines of one row do
 * not reach the next.
 */
#include "block_params/tests/EpTesting.h"

#include <QPlainTextEdit>

namespace {

using namespace ep_testing;

TEST(DiceForm, LinesBetweenBars) {
    struct Case {
        const char *name;
        std::u16string before;  // displayed first
        std::u16string text;    // displayed, when memo is empty
        QString memo;           // else typed over the lines
        QStringList lines;
        std::string built;
        // Filling an empty memo moves the counter once per line, and replacing lines adds one:
        // "a|b" over "a|b" gives 1 + 2 = 3. Rows with a memo leave this at 0, and it is not read
        // for them.
        std::int32_t counterMoves;  // by the second display or the typing
    };
    const Case cases[] = {
        {"closing bar", u"", u"a|b|", {}, {"a", "b"}, "a|b", 2},
        {"empty line kept", u"", u"a||b", {}, {"a", "", "b"}, "a||b", 3},
        {"parameter strings whole", u"", u"CM=Y;Conv=Red;|x=1;", {}, {"CM=Y;Conv=Red;", "x=1;"},
         "CM=Y;Conv=Red;|x=1;", 2},
        {"empty over empty", u"", u"", {}, {}, "", 0},
        {"same text again", u"a|b", u"a|b", {}, {"a", "b"}, "a|b", 3},
        {"empty over lines", u"a", u"", {}, {}, "", 1},
        {"blank lines at the end", u"", {}, "a\nb\n\n  ", {"a", "b", "", "  "}, "a|b", 0},
        {"spaces between kept", u"", {}, "a\n   \nb", {"a", "   ", "b"}, "a|   |b", 0},
        {"only blanks", u"", {}, " \n\t", {" ", "\t"}, "", 0},
    };
    EpLibrary ep;
    ASSERT_NO_FATAL_FAILURE(ep.Load("Blockpeek"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm form(ep, 1);
        ep.EpEnable(1);
        auto *memo = form.Control<QPlainTextEdit>("MemoParam");
        ASSERT_TRUE(memo);
        form.Display(c.before);
        const std::int32_t counter = ep.EpGetNChanges();
        if (c.memo.isEmpty()) {
            form.Display(c.text);
            EXPECT_EQ(ep.EpGetNChanges() - counter, c.counterMoves);
        } else {
            // Real key events are sent so that the edits count as the user's; Return goes between
            // two lines, not after the last.
            memo->setFocus();
            const QStringList typed = c.memo.split(u'\n');
            for (qsizetype i = 0; i < typed.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, typed[i]);
            }
            EXPECT_GT(ep.EpGetNChanges(), counter);
        }
        const QString plain = memo->toPlainText();
        // Splitting an empty string would give one empty line, so an empty memo is compared as no
        // lines.
        EXPECT_EQ(plain.isEmpty() ? QStringList() : plain.split(u'\n'), c.lines);
        EXPECT_EQ(form.Param(), c.built);
    }
}

// Disabling drops the lines themselves, so the text built afterwards is empty too, not the "a|b"
// displayed before.
TEST(DiceForm, DisabledEditIsEmptied) {
    EpLibrary ep;
    ASSERT_NO_FATAL_FAILURE(ep.Load("Blockpeek"));
    OpenForm form(ep, 2);
    form.Display(u"a|b");
    ep.EpEnable(0);
    auto *memo = form.Control<QPlainTextEdit>("MemoParam");
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_EQ(form.Param(), "");
}

}  // namespace
