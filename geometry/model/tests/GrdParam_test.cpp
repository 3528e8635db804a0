/*
 * Checks how nodes are spread along an edge and how the resulting node lists are tidied. The small
 * helpers turn settings into lists of fractions and letters into nodes and back, so that expected
 * results read as short tables or words. A setting goes through the node stepping and the
 * checksum, while node lists go through compacting and reversing; these lists count from 1 and
 * keep their length in a separate count.
 */
#include "geometry/model/GrdParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// k and f carry the state from one call to the next and must start at 0. n intervals give n + 1
// fractions, and 0 intervals end the loop at once with an empty list.
std::vector<float> Fractions(EdgeGridRecType s, bool reversed) {
    std::vector<float> out;
    int k = 0;
    float f = 0;
    while (NextNodeFraction(k, reversed, s, f)) out.push_back(f);
    return out;
}

EdgeGridRecType Setting(int n, float ratio, int law) {
    EdgeGridRecType s;
    s.Intervals = std::uint16_t(n);
    s.Ratio = ratio;
    s.Law = std::uint8_t(law);
    return s;
}

TEST(GrdParam, FractionTablesOfTheLaws) {
    struct Case {
        const char *name;
        EdgeGridRecType setting;
        bool reversed;
        std::vector<float> expected;
    };
    // With ratio 2 the tables follow squares of the even fraction t. Law 1 fits 1 - (1 - t)², so t
    // = 0.25 gives 0.4375; reversed it fits t², giving 0.0625. Law 3 fits 2t² up to the middle and
    // mirrors it beyond, giving 0.125 and 0.875.
    const Case cases[] = {
        {"uniform", Setting(4, 1, 3), false, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"law 2 is effective law 3", Setting(4, 2, 2), false, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"law 1", Setting(4, 2, 1), false, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {"law 1 reversed", Setting(4, 2, 1), true, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"law 3 condenses at both ends", Setting(4, 2, 3), false, {0, 0.125f, 0.5f, 0.875f, 1}},
        {"ratio within 0.001 of 1", Setting(4, 1.0005f, 1), false, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"law 0", Setting(2, 3, 0), false, {0, 0.5f, 1}},
        // A zero or negative exponent made NaN nodes; it is uniform now.
        {"ratio 0", Setting(4, 0, 2), false, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"negative ratio", Setting(2, -1.5f, 3), false, {0, 0.5f, 1}},
        {"no intervals", Setting(0, 2, 3), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = Fractions(c.setting, c.reversed);
        // The loop below indexes both lists, so a different size must stop the test here.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(std::isfinite(got[i]));
            EXPECT_NEAR(got[i], c.expected[i], 1e-6f);
        }
    }
    // Four intervals have nodes 1 to 5: -1 marks the first, 1 the last and 0 those between.
    EXPECT_EQ(NodeEndFlag(1, Setting(4, 1, 3)), -1);
    EXPECT_EQ(NodeEndFlag(3, Setting(4, 1, 3)), 0);
    EXPECT_EQ(NodeEndFlag(5, Setting(4, 1, 3)), 1);
}

TEST(GrdParam, ChecksumSeesTheRatioToTwoDecimals) {
    auto crc = [](const EdgeGridRecType &s) {
        std::uint32_t c = 0;
        EdgeGridCrc(s, c);
        return c;
    };
    EXPECT_EQ(crc(Setting(5, 1.0005f, 3)), crc(Setting(5, 1.0f, 3)));
    // 1.004 is 1.00 to two decimals and must still differ from 1, because it lies outside the
    // 0.001 within which a ratio counts as uniform.
    EXPECT_NE(crc(Setting(5, 1.004f, 3)), crc(Setting(5, 1.0f, 3)));
    EXPECT_EQ(crc(Setting(5, 1.501f, 3)), crc(Setting(5, 1.502f, 3)));
    EXPECT_NE(crc(Setting(5, 1.5f, 3)), crc(Setting(5, 1.5f, 2)));
    // 261 is 256 + 5, so the two settings differ only in the high byte of Intervals, which must
    // count too.
    EXPECT_NE(crc(Setting(5, 1, 3)), crc(Setting(261, 1, 3)));
}

// Turns x back into its letter, 0 being A, and starts at 1 because slot 0 holds no node.
std::string Names(const GridPointsType &list, int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += char('A' + int(list[std::size_t(i)].X));
    return s;
}

GridPointsType Nodes(const std::vector<std::pair<char, int>> &nodes, int &count) {
    GridPointsType list;
    count = 0;
    for (const auto &[name, flag] : nodes) {
        // Raises count and fills that slot, so the flag can be set only afterwards. Equal letters
        // give nodes at the same place.
        AppendGridPoint(count, list, float(name - 'A'), 0);
        list[std::size_t(count)].EndFlag = std::uint8_t(flag);
    }
    return list;
}

TEST(GrdParam, CompactingMergesDoubledJoints) {
    int count = 0;
    // The two B nodes are the end of one edge and the start of the next at the same place; one of
    // them goes, and count drops from 6 to 5.
    GridPointsType list = Nodes({{'A', 2}, {'X', 0}, {'B', 2}, {'B', 2}, {'Y', 0}, {'C', 2}}, count);
    CompactGridPoints(count, list);
    EXPECT_EQ(Names(list, count), "AXBYC");

    list = Nodes({{'A', 1}, {'B', 1}, {'B', 1}, {'C', 1}}, count);
    CompactGridPoints(count, list);
    EXPECT_EQ(Names(list, count), "ABC");

    list = Nodes({{'A', 1}, {'B', 1}}, count);
    CompactGridPoints(count, list);
    EXPECT_EQ(Names(list, count), "AB");

    list = Nodes({{'A', 0}, {'B', 0}, {'C', 0}, {'D', 0}}, count);
    // Both limits belong to the reversed range: nodes 2 to 4, BCD, become DCB and A stays.
    ReverseGridPoints(2, 4, list);
    EXPECT_EQ(Names(list, count), "ADCB");
    // The list grows by 100 nodes at a time.
    EXPECT_GE(list.size(), 101u);
}

}  // namespace
