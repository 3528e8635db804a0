/*
 * Checks that a section is cut from a project's text byte for byte, up to the next section in the
 * given list.
 */
#include "project_hub/ProjectFile.h"

#include <gtest/gtest.h>

TEST(ProjectFile, SectionStretchRunsToTheNextLibrarysSection) {
    const std::vector<std::string> names = {"%Geometry", "%LED", "%Electric", "%Solver"};
    // %GRIDS and %LedLinking are not in names, so neither ends a stretch: %Electric runs on
    // through "k\n" and stops at %Solver.
    const std::string text = "%Geometry\r\ng\r\n%GRIDS\r\n%LED\r\nl\n%Electric\ne\n%LedLinking\nk\n%Solver\ns\n";
    struct Case {
        const char *section, *stretch;
    };
    // %Glowmix is not in the text, which gives an empty stretch.
    const Case cases[] = {
        {"%Geometry", "%Geometry\r\ng\r\n%GRIDS\r\n"},
        {"%LED", "%LED\r\nl\n"},
        {"%Electric", "%Electric\ne\n%LedLinking\nk\n"},
        {"%Solver", "%Solver\ns\n"},
        {"%Glowmix", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(hub::SectionStretch(text, c.section, names), c.stretch);
    }
    // A last section without a closing line break is kept as it is.
    EXPECT_EQ(hub::SectionStretch("%LED\nx", "%LED", names), "%LED\nx");
}
