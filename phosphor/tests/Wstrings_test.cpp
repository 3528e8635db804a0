/*
 * Tests how a catalog line of the form code=text becomes an entry, and how the lists of entries
 * and of plain lines grow, look up and delete. Parsing decides what a list keeps: a line that
 * fails takes no place, so the indices of later entries depend on it.
 */
#include "phosphor/services/Wstrings.h"

#include <gtest/gtest.h>

namespace {

TEST(Wstrings, CatalogEntriesParse) {
    struct Case {
        const char16_t *line;
        bool valid;
        const char16_t *code;
        const char16_t *text;
        // Counts the %ls places in the text; a %lf or %d makes the whole line invalid.
        int nArgs;
    };
    const Case cases[] = {
        {u"  #ER_FOF=Failed to open file %ls.  ", true, u"#ER_FOF", u"Failed to open file %ls.", 1},
        {u"#CM0000=%ls %ls not found.", true, u"#CM0000", u"%ls %ls not found.", 2},
        {u"#A=b=c", true, u"#A", u"b=c", 0},
        {u"#NL=one$10$two", true, u"#NL", u"one\ntwo", 0},
        {u"#ER_NSL=Solver %lf not found.", false, u"", u"", 0},
        {u"#X=%d", false, u"", u"", 0},
        {u"no equals sign", false, u"", u"", 0},
    };
    for (const Case &c : cases) {
        WStringParam entry;
        EXPECT_EQ(entry.Parse(c.line, 3), c.valid);
        // The index is stored even when the line is refused.
        EXPECT_EQ(entry.index, 3);
        if (c.valid) {
            EXPECT_EQ(entry.code, c.code);
            EXPECT_EQ(entry.text.Str(), c.text);
            EXPECT_EQ(entry.argCount, c.nArgs);
        }
    }
    std::u16string longCode(256, u'C');
    WStringParam entry;
    EXPECT_FALSE(entry.Parse((longCode + u"=x").c_str(), 0));
    // Dropping one character leaves a code of 255, the longest accepted; 256 is refused above.
    EXPECT_TRUE(entry.Parse((longCode.substr(1) + u"=x").c_str(), 0));
}

TEST(Wstrings, ListsGrowAndFilter) {
    WStringParams list;
    list.SetName(1, u"Error");
    list.Reset(1);
    EXPECT_EQ(list.Add(u"#A=one %ls"), 0);
    EXPECT_EQ(list.Add(u"#B=two %ls %ls"), 1);  // too many arguments: tried, not kept
    // Takes index 1 because the refused #B used no place. A repeated code is kept, but lookups
    // return the first.
    EXPECT_EQ(list.Add(u"#A=second"), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(u"#A"), 0);
    EXPECT_EQ(list.IndexOf(u"#B"), -1);
    EXPECT_EQ(list.IndexOf(u"#a"), -1);

    Wstrings lines;
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(lines.Add(u"x"), i);
    EXPECT_EQ(lines.Capacity(), 30);
    lines.Delete(3);
    // An index outside the list is ignored, so 25 lines less one leave 24.
    lines.Delete(99);
    EXPECT_EQ(lines.Count(), 24);
    lines.Reset(5);
    EXPECT_EQ(lines.Count(), 0);
    // A capacity taken from a file never allocates that much at once.
    list.SetCapacity(2000000000);
    EXPECT_EQ(list.Capacity(), 2000000000);
}

}  // namespace
