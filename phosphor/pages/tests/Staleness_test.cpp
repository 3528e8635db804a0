/*
 * Checks, without any widgets, which properties go out of date after a change and where Apply is
 * offered. Both functions take a property number and the same set of four description numbers.
 */
#include "phosphor/pages/Staleness.h"

#include <gtest/gtest.h>

TEST(Staleness, ChangedPropertyAndDescriptionsGiveTheMarkedSet) {
    struct Case {
        const char *name;
        int changed;
        PhosphorDescriptions d;
        std::vector<int> marked;
    };
    const PhosphorDescriptions functions{0, 0, 0, 0};
    const PhosphorDescriptions mie{1, 1, 3, 1};
    const PhosphorDescriptions rayleigh{2, 2, 4, 0};
    // The order of the marked numbers counts too, as whole vectors are compared. The third
    // description decides for property 6: with 0 it also marks 5, with 2 only itself. A change of
    // -1 marks all eleven, 12 none.
    const Case cases[] = {
        {"emission alone", 1, mie, {1}},
        {"concentration with functions: only the effective index", 0, functions, {11}},
        {"concentration with Rayleigh", 0, rayleigh, {5, 11, 4, 3}},
        {"size distribution with functions", 8, functions, {8}},
        {"size distribution with Mie", 8, mie, {8, 6, 5, 4, 3}},
        {"matrix index with Rayleigh", 7, rayleigh, {7, 5, 11, 4, 3}},
        {"particle index with functions", 9, functions, {9, 11}},
        {"asymmetry under Henyey-Greenstein", 6, functions, {6, 5}},
        {"asymmetry under f(fi,wl)", 6, PhosphorDescriptions{0, 0, 2, 0}, {6}},
        {"effective index with Rayleigh cross sections", 11, rayleigh, {11, 4, 3}},
        {"all", -1, functions, {10, 9, 8, 7, 6, 5, 11, 4, 3, 2, 1}},
        {"outside", 12, functions, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StaleProperties(c.changed, c.d), c.marked);
    }
}

TEST(Staleness, ApplyOnlyWhereTheDescriptionIsBuiltByIt) {
    const PhosphorDescriptions mie{1, 1, 3, 1};
    for (int k : {3, 4, 5, 6})
        EXPECT_FALSE(ApplyAvailable(k, mie)) << k;
    // Differs from mie only in the third number, 2 instead of 3, which is enough to offer Apply
    // for property 5.
    EXPECT_TRUE(ApplyAvailable(5, PhosphorDescriptions{1, 1, 2, 1}));
    EXPECT_TRUE(ApplyAvailable(8, mie));
    EXPECT_FALSE(ApplyAvailable(0, mie));
}
