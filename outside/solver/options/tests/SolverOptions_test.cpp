#include "outside/solver/options/SolverOptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(SolverOptions, KeysUniqueAndDefaultsValid) {
    std::set<std::string> keys;
    for (const TSolverOption &option : SolverOptions()) {
        SCOPED_TRACE(option.key);
        EXPECT_TRUE(keys.insert(option.key).second);
        EXPECT_EQ(SolverOptionIndex(option.key), static_cast<int>(keys.size()) - 1);
        EXPECT_NE(std::string(option.help), "");
        // An empty default means "off" or "the front decides"; any other is a value of the kind.
        if (*option.fallback) {
            EXPECT_EQ(SolverOptionValueError(option, option.fallback), "");
        }
        const bool typed = option.target == TSolverOptionTarget::Parameter;
        EXPECT_EQ(typed, option.type >= 1 && option.type <= 3);
    }
    EXPECT_EQ(SolverOptionIndex("T0"), -1);
}

TEST(SolverOptions, ValueChecksByKind) {
    struct Case {
        const char *key, *text, *error;
    };
    const Case cases[] = {
        {"Nray", "2e5", ""},      {"Nray", "-1", "a count"},          {"Nmesh", "40", ""},
        {"Nmesh", "4.5", "an integer"}, {"Radius", "1,5", "a real"},  {"Radius", "nan", "a real"},
        {"Limit", "Y", ""},       {"Limit", "y", "Y or N"},           {"threads", "0", "a count of at least 1"},
        {"heat", "6", ""},        {"heat", "7", "a mode from 1 to 6"}, {"temperature-file", "", "a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        const int i = SolverOptionIndex(c.key);
        ASSERT_GE(i, 0);
        EXPECT_EQ(SolverOptionValueError(SolverOptions()[static_cast<std::size_t>(i)], c.text), c.error);
    }
}
