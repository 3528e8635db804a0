/*
 * Table-driven checks of the grid step ladder and the id list parser.
 */
#include "geometry/editor/GridSteps.h"

#include <gtest/gtest.h>

TEST(GridSteps, LadderAndBeyond) {
    struct Case {
        float step;
        bool increase;
        float expected;
    };
    // A step between two rungs goes to the next rung in the asked direction: 3 up gives 5.
    const Case cases[] = {{1, true, 2},          {1, false, 0.5f},  {0.001f, false, 0.0005f}, {0.001f, true, 0.0125f},
                          {250, true, 500},      {250, false, 100}, {3, true, 5},             {1000, false, 500},
                          {0.0005f, true, 0.001f}, {0.0125f, false, 0.001f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.increase ? " +" : " -"));
        EXPECT_FLOAT_EQ(NextGridStep(c.step, c.increase), c.expected);
    }
}

TEST(GridSteps, IdLists) {
    struct Case {
        const char *text;
        bool ok;
        const char *list;
    };
    // Spaces, commas and semicolons all separate, and repeated ones count once. Nine digits pass,
    // ten are refused.
    const Case cases[] = {{"12 345;7", true, "12,345,7"},  {" 1,,2 ", true, "1,2"},      {"123456789", true, "123456789"},
                          {"1234567890", false, ""},       {"12a", false, ""},           {"-3", false, ""},
                          {"", true, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so the check passes only if ParseIdList
        // sets ok itself.
        bool ok = !c.ok;
        EXPECT_EQ(ParseIdList(QString::fromLatin1(c.text), ok), QString::fromLatin1(c.list));
        EXPECT_EQ(ok, c.ok);
    }
}
