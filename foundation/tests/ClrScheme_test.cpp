/*
 * Checks the colour schemes: the slots of a scheme, its background, and the substitution that
 * replaces object colours too close to a listed one. The current scheme and its substitution table
 * are shared by all calls, so the fixture resets them around each test. Colours are written as
 * BGR, so 0x0000FF is red.
 */
#include "foundation/ClrScheme.h"

#include <gtest/gtest.h>

namespace {

class ClrSchemeTest : public ::testing::Test {
  protected:
    void SetUp() override { InitColorScheme(); }
    void TearDown() override { InitColorScheme(); }
};

TEST_F(ClrSchemeTest, SchemeThreeSlots) {
    EXPECT_EQ(SchemeCount(), 8);
    EXPECT_EQ(GetColorScheme(), 1);
    SetColorScheme(3);
    EXPECT_EQ(GetColorScheme(), 3);
    const TColor expected[SchemeSlotCount] = {0xA4A0A0, 0x000000, 0xC0C0C0, 0x000000, 0x00FFFF,
                                              0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x800000, 0x00FFFF,
                                              0x808080, 0x000000, 0xFF0000, 0xFFFFFF};
    // Slots count from 1 while the array counts from 0; numbers outside 1..14 must give 0, as
    // checked below for 0 and 15.
    for (int slot = 1; slot <= SchemeSlotCount; ++slot)
        EXPECT_EQ(SchemeColor(slot), expected[slot - 1]) << "slot " << slot;
    EXPECT_EQ(SchemeColor(0), 0);
    EXPECT_EQ(SchemeColor(15), 0);
}

TEST_F(ClrSchemeTest, ContrastSlotFollowsBackground) {
    SetColorScheme(5);
    EXPECT_EQ(SchemeColor(1), 0x000000);
    EXPECT_EQ(SchemeColor(2), 0xFFFFFF);
    SetColorScheme(8);
    EXPECT_EQ(SchemeColor(11), 0x808080);
    EXPECT_EQ(SchemeBackground(4), 0x808080);
    EXPECT_EQ(SchemeBackground(7), 0xF0CAA6);
}

TEST_F(ClrSchemeTest, EntityColorsAfterSubstitution) {
    struct Case {
        int scheme, code;
        TColor drawn;
    };
    const Case cases[] = {
        {1, 2, 0x000080},   // red is too bright on white
        {1, 3, 0x008080},   {1, 12, 0x800080}, {1, 0, 0x000000}, {1, 13, 0x000000},
        {2, 2, 0x0000FF},   // no substitution in scheme 2
        {5, 0, 0xC0C0C0},   // black objects on the black background
        {5, 2, 0x000080},   {5, 9, 0x800000},
    };
    for (const Case &c : cases) {
        SetColorScheme(c.scheme);
        EXPECT_EQ(EntityColor(c.code), c.drawn) << "scheme " << c.scheme << " code " << c.code;
    }
}

TEST_F(ClrSchemeTest, SubstitutionUsesCurrentSchemeAndLastClosePair) {
    SetColorScheme(1);
    // Closeness is judged per channel: the differences here are 5, 5 and 9, all under 10.
    EXPECT_EQ(SubstituteColor(0x0505F6), 0x000080);  // within 10 of 0000FF
    EXPECT_EQ(SubstituteColor(0x0000F5), 0x0000F5);  // 10 away: not close
    // Drawing the chooser applies other schemes; the current table comes back.
    SchemeBackground(5);
    // Scheme 5 draws black objects as 0xC0C0C0, so black coming back unchanged shows that the
    // table of scheme 1 is in force again.
    EXPECT_EQ(SubstituteColor(0x000000), 0x000000);
    AddColorSubstitute(0x0000FF, 0x00FF00);
    EXPECT_EQ(SubstituteColor(0x0000FF), 0x00FF00);  // the last close pair wins
    EXPECT_TRUE(ColorsClose(0x090909, 0x000000));
    EXPECT_FALSE(ColorsClose(0x000A00, 0x000000));
}

}  // namespace
