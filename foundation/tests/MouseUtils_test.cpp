/*
 * Checks that a position set through SetMousePos is read back unchanged.
 */
#include "foundation/MouseUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(MouseUtils, SetThenGet) {
    SetMousePos(123, 45);
    int x = -1, y = -1;
    GetMousePos(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
}

}  // namespace
