/*
 * Checks that the mode key set starts out as keys 13, 27 and 32, and that the modifier queries
 * answer from the ScopedModifierSource in force, so no real keyboard is needed.
 */
#include "foundation/KbdUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(KbdUtils, ModeKeySetStartsWithEnterEscBlank) {
    EXPECT_EQ(ModeKeySet().count(), 3u);
    EXPECT_TRUE(ModeKeySet().test(13) && ModeKeySet().test(27) && ModeKeySet().test(32));
    // The set is shared, so InitModeKeySet must refill it for later tests.
    ModeKeySet().reset();
    EXPECT_FALSE(ModeKeySet().test(13));
    InitModeKeySet();
    EXPECT_EQ(ModeKeySet().count(), 3u);
    EXPECT_TRUE(ModeKeySet().test(32));
}

TEST(KbdUtils, KeyStateComesFromTheSource) {
    {
        ScopedModifierSource shift([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
        EXPECT_TRUE(IsShiftDown());
        EXPECT_TRUE(ShiftKeyDown());
        EXPECT_FALSE(IsCtrlDown());
    }
    ScopedModifierSource ctrl([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    EXPECT_FALSE(IsShiftDown());
    EXPECT_TRUE(IsCtrlDown());
}

}  // namespace
