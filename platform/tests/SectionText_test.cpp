#include "platform/SectionText.h"

#include <gtest/gtest.h>

#include <string>

using platform::FindSectionBody;
using platform::SectionStretch;

TEST(SectionText, LineNamesIgnoreWhatDoesNotCount) {
    struct Case {
        const char *line;
        bool isElectric;
    };
    const Case cases[] = {{"%Electric", true},          {"%Electric  ", true},     {"  %Electric\t\r", true},
                          {"\xEF\xBB\xBF%Electric", true}, {"%electric", false},       {"%Electric;", false},
                          {"%ElectricX", false},        {"# %Electric", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::IsSectionLine(c.line, "%Electric"), c.isElectric);
    }
    EXPECT_FALSE(platform::IsSectionLine("%BLOCKSPARAMETERS", "%BLOCKS"));
}

TEST(SectionText, StretchIsFoundWhereverItStands) {
    const std::string text = "\xEF\xBB\xBF%Geometry\r\nA=1\r\n%END\r\n%GRIDS \r\n%END\r\n%BLOCKS\r\n%END\r\n"
                             "%LedLinking\nL=1\n%END\n%Electric  \nE=2\n%END\n";
    EXPECT_EQ(SectionStretch(text, "%Geometry").substr(0, 14), "\xEF\xBB\xBF%Geometry\r\n");
    EXPECT_NE(SectionStretch(text, "%Geometry").find("%BLOCKS"), std::string::npos);
    EXPECT_EQ(SectionStretch(text, "%LedLinking"), "%LedLinking\nL=1\n%END\n");
    EXPECT_EQ(SectionStretch(text, "%Electric"), "%Electric  \nE=2\n%END\n");
    EXPECT_TRUE(SectionStretch(text, "%LED").empty());
}

TEST(SectionText, BodyStopsAtItsEndOrTheNextSection) {
    // "%BLOCKS" after "%BLOCKSPARAMETERS"; the bound section lost its "%END".
    const std::string stretch = "%Geometry\n%END\n%BLOCKSPARAMETERS\n#PARAMETER1\nR=1\n3\n#END\n%END\n"
                                "%BLOCKS\n#BLOCK_3\n%END\n%BOUNDSPARAMETERS\n#PARAMETER1\nT=0\n#END\n%GRIDS\n%END\n";
    const auto blocks = FindSectionBody(stretch, "%BLOCKS");
    ASSERT_TRUE(blocks.found);
    EXPECT_TRUE(blocks.ended);
    EXPECT_EQ(blocks.line, 9);
    EXPECT_EQ(blocks.body, "#BLOCK_3\n");
    const auto bounds = FindSectionBody(stretch, "%BOUNDSPARAMETERS");
    EXPECT_FALSE(bounds.ended);
    EXPECT_EQ(bounds.body, "#PARAMETER1\nT=0\n#END\n");
    EXPECT_FALSE(FindSectionBody(stretch, "%Solver").found);
}
