/*
 * Checks how a project's text is split into sections, each opened by a percent line and closed by
 * %END, on small texts written out in place. The first tests find sections: they match a header
 * line, cut out a section's stretch, then take one body from such a stretch. The next ones check
 * the messages for repeated and absent sections, and the last read material records and LED type
 * names. The tests share no state; in the tables a trace tells which row failed.
 */
#include "platform/BlockMaterial.h"
#include "platform/SectionText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::FindSectionBody;
using platform::SectionStretch;

TEST(SectionText, LineNamesIgnoreWhatDoesNotCount) {
    struct Case {
        const char *line;
        bool isElectric;
    };
    // Blanks, tabs, a carriage return and a leading UTF-8 byte order mark do not count; letter
    // case, a semicolon, a further letter or text in front do.
    const Case cases[] = {{"%Electric", true},          {"%Electric  ", true},     {"  %Electric\t\r", true},
                          {"\xEF\xBB\xBF%Electric", true}, {"%electric", false},       {"%Electric;", false},
                          {"%ElectricX", false},        {"# %Electric", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::IsSectionLine(c.line, "%Electric"), c.isElectric);
    }
    // The wanted name is a prefix of this line; accepting that would take the parameters for the
    // blocks.
    EXPECT_FALSE(platform::IsSectionLine("%BLOCKSPARAMETERS", "%BLOCKS"));
}

TEST(SectionText, StretchIsFoundWhereverItStands) {
    const std::string text = "\xEF\xBB\xBF%Geometry\r\nA=1\r\n%END\r\n%GRIDS \r\n%END\r\n%BLOCKS\r\n%END\r\n"
                             "%LedLinking\nL=1\n%END\n%Electric  \nE=2\n%END\n";
    // The 14 bytes are 3 of the byte order mark, 9 of the name and 2 of the line end, so the
    // stretch keeps the mark and the CRLF.
    EXPECT_EQ(SectionStretch(text, "%Geometry").substr(0, 14), "\xEF\xBB\xBF%Geometry\r\n");
    // A drawing's stretch runs on past its own %END and over the grids to its blocks, which belong
    // to it.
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
    // Lines count from 1 at the start of the stretch, and eight stand before the %BLOCKS header.
    EXPECT_EQ(blocks.line, 9);
    EXPECT_EQ(blocks.body, "#BLOCK_3\n");
    const auto bounds = FindSectionBody(stretch, "%BOUNDSPARAMETERS");
    // The #END line closes only the parameter, so the body runs on until %GRIDS cuts it off. What
    // stood before the cut is still handed out.
    EXPECT_FALSE(bounds.ended);
    EXPECT_EQ(bounds.body, "#PARAMETER1\nT=0\n#END\n");
    EXPECT_FALSE(FindSectionBody(stretch, "%Solver").found);
}

TEST(SectionText, ASectionHeldTwiceIsNamedWithBothLines) {
    const struct {
        const char *text;
        const char *said;
    } cases[] = {
        // Each drawing holds its own solver sections once.
        {"%Geometry\n%END\n%GRIDS\n%END\n%ActiveGeometry\n%END\n%GRIDS\n%END\n%LED\n%END\n", ""},
        {"%Glowmix \nN=1;\n%END\n%LED\n%END\n%Glowmix\n%END\n", "Section %Glowmix appears twice (lines 1 and 6)."},
        {"%Geometry\n%END\n%BLOCKS\n%END\n%GRIDS\n%END\n%BLOCKS\n%END\n",
         "Section %BLOCKS appears twice (lines 3 and 7)."},
        // "%END" and lines that only start like a section are no sections.
        {"%Solver\n%END\n%Solvers\n%END\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::RepeatedSection(c.text), c.said);
    }
}

// A section read with another is named under that one whether it is missing
// or held in another case; one of the whole file is named by itself.
TEST(SectionText, AnAbsentSectionIsNamedWithTheSectionItIsReadWith) {
    const std::string drawings = "%Geometry\n%END\n%BLOCKS\n%END\n%ActiveGeometry\n%END\n%grids\n%END\n";
    const std::string parts = "%Glowmix\n%END\n%conversion\n%END\n%LED\n%END\n";
    const struct {
        std::string text;
        const char *section, *drawing;  // drawing: nullptr for a section of the whole file
        const char *said;
    } cases[] = {
        {drawings, "%GRIDS", "%Geometry", " Section %Geometry: its %GRIDS section is not in the file."},
        {drawings, "%GRIDS", "%ActiveGeometry",
         " Section %ActiveGeometry: line 7 holds \"%grids\", which is not \"%GRIDS\": section names are matched "
         "exactly."},
        {drawings, "%BLOCKS", "%Geometry", ""},
        {drawings, "%BLOCKS", "%ActiveGeometry", " Section %ActiveGeometry: its %BLOCKS section is not in the file."},
        {parts, "%LedLinking", nullptr, " Section %LedLinking is not in the file."},
        {parts + "%Electric\n%END\n", "%LedLinking", nullptr,
         " Section %Electric: its %LedLinking section is not in the file."},
        {parts, "%Conversion", nullptr,
         " Section %Glowmix: line 3 holds \"%conversion\", which is not \"%Conversion\": section names are matched "
         "exactly."},
        {parts, "%Electric", nullptr, " Section %Electric is not in the file."},
        {parts, "%glowmix", nullptr,
         " Section %glowmix: line 1 holds \"%Glowmix\", which is not \"%glowmix\": section names are matched "
         "exactly."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " of " + (c.drawing ? c.drawing : "the file"));
        EXPECT_EQ(c.drawing ? platform::AbsentSectionNote(c.text, c.section, c.drawing)
                            : platform::AbsentSectionNote(c.text, c.section),
                  c.said);
    }
}

TEST(SectionText, MaterialRecordsAgreeWithTheirCountAndEnd) {
    const struct {
        const char *text;
        const char *error;  // "" when read
        int nRecords;
    } cases[] = {
        {"%Materials\n1 2\n\nNAME=A;\n  \n name = B ;\n%END\n", "", 2},
        {"%Materials\n1 2\nNAME=A;\nNAME=B;\n%ActiveGeometry\n%END\n",
         "line 5: the section has no \"%END\" line before this one.", 0},
        {"%Materials\n1 1\nNAME=A;\n", "the file ends before the section's \"%END\" line.", 0},
        {"%Materials\n1 3\nNAME=A;\nNAME=B;\n%END\n", "line 2: the count is 3, but 2 materials follow.", 0},
        {"%Materials\n1 1\nCOND=1;NAME=A;\n%END\n", "line 3: material 1 does not begin with NAME=.", 0},
        {"%Materials\n1 x\n%END\n", "line 2: invalid version and count line \"1 x\".", 0},
        {"%Materials\n1 3\nNAME=A;\nNAME=B;\nNAME= A ;COND=2;\n%END\n", "line 5: a second material named A.", 0},
        // Names are matched exactly, as blocks name theirs.
        {"%Materials\n1 2\nNAME=A;\nNAME=a;\n%END\n", "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        const platform::SectionBody body = FindSectionBody(text, "%Materials");
        std::int32_t version = 0;
        std::vector<std::string> records;
        std::string error;
        EXPECT_EQ(platform::ReadMaterialRecords(text, body, &version, &records, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(static_cast<int>(records.size()), c.nRecords);
    }
}

TEST(SectionText, LedTypeNamesAreThoseOfTheTypesOnly) {
    // Version 3 starts each type with its Name line, version 4 puts #LED before it. No types is a
    // good read with an empty list; a section cut off after a Name, or a text without %LED, is a
    // failed one.
    const struct {
        const char *text;
        bool read;
        std::vector<std::string> names;
    } cases[] = {
        {"%LED\nVersion=3;\nN=2;\nName=Blue;\nPtDesc=0;WlMax=450;\n#Ivpc\nN=0;IsOk=N;\n"
         "Name= Spare ;\nPtDesc=0;WlMax=460;\n#Ivpc\nN=0;IsOk=N;\n%END\n",
         true, {"Blue", "Spare"}},
        // A later writer's part may hold a line of its own named so.
        {"%LED\r\nVersion=4;\r\nN=1;\r\n#LED\r\nName=Blue;\r\nPtDesc=0;\r\n#Ivpc\r\nN=0;IsOk=N;\r\n"
         "#Later\r\nName=NoType;\r\n#END\r\n%END\r\n",
         true, {"Blue"}},
        {"%LED\nVersion=4;\nN=0;\n%END\n", true, {}},
        {"%LED\nVersion=4;\nN=1;\n#LED\nName=Blue;\n", false, {}},
        {"%Materials\n1 0\n%END\n", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> names;
        EXPECT_EQ(platform::HeldLedTypeNames(c.text, &names), c.read);
        if (c.read) {
            EXPECT_EQ(names, c.names);
        }
    }
}
