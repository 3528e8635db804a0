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
        ASSERT_NE(option.caption, nullptr);
        EXPECT_NE(std::string(option.caption), "");
        // An empty default means "off" or "the front decides"; any other is a value of the kind.
        if (*option.fallback) {
            EXPECT_EQ(SolverOptionValueError(option, option.fallback), "");
        }
        switch (option.target) {
        case TSolverOptionTarget::Parameter:
            EXPECT_TRUE(option.type >= 1 && option.type <= 3);
            break;
        case TSolverOptionTarget::TemperatureFile:
            EXPECT_EQ(option.type, 4);
            break;
        case TSolverOptionTarget::Flag:
            EXPECT_TRUE(option.type >= 0 && option.type <= 4);
            EXPECT_STREQ(option.kind, "switch");
            break;
        default:
            EXPECT_EQ(option.type, 0);
        }
    }
    EXPECT_EQ(SolverOptionIndex("T0"), -1);
}

TEST(SolverOptions, ValueChecksByKind) {
    struct Case {
        const char *key, *text, *error;
    };
    const Case cases[] = {
        {"Nray", "2e5", ""},      {"Nray", "-1", "a count of at least 1"}, {"Nmesh", "40", ""},
        // Ray counts as the solver takes them, by their whole part: a pass needs
        // a ray, the final pass of a heat run more than 10; below 10 rays per die
        // the preliminary pass is skipped, which is a choice, not an error.
        {"Nray", "1", ""},        {"Nray", "0", "a count of at least 1"}, {"Nray", "0.9", "a count of at least 1"},
        {"Nray2", "11", ""},      {"Nray2", "10.5", "a count above 10"}, {"Nray2", "0", "a count above 10"},
        {"Nray1", "0", ""},       {"Nray1", "5", ""},                 {"Nray1", "-1", "a count"},
        {"Nmesh", "4.5", "an integer"}, {"Radius", "1,5", "a real"},  {"Radius", "nan", "a real"},
        {"Limit", "Y", ""},       {"Limit", "y", "Y or N"},           {"threads", "0", "a count of at least 1"},
        {"heat", "6", ""},        {"heat", "7", "0 (ray tracing) or a mode from 1 to 6"}, {"temperature-file", "", "a file name"},
        {"lens-facets", "0", ""}, {"lens-facets", "20", ""},          {"lens-facets", "2", "0 or a count from 3 to 20"},
        {"circuit-step", "0", "a time above 0"}, {"circuit", "", ""},  {"circuit", "5", "no value"},
        // A growth factor below 1 would shrink the unsteady steps for ever.
        {"IncreaseStep", "1", ""}, {"IncreaseStep", "0.5", "a factor of at least 1"},
        {"IncreaseStep", "0", "a factor of at least 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        const int i = SolverOptionIndex(c.key);
        ASSERT_GE(i, 0);
        EXPECT_EQ(SolverOptionValueError(SolverOptions()[static_cast<std::size_t>(i)], c.text), c.error);
    }
}
