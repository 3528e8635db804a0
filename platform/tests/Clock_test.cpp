#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, InjectedSourceReplacesTheSteadyClock) {
    std::uint32_t now = 0xFFFFFFF0u;
    {
        platform::ScopedTickSource fake([&] { return now; });
        EXPECT_EQ(platform::TickCountMs(), 0xFFFFFFF0u);
        now += 0x20;  // wraps
        EXPECT_EQ(platform::TickCountMs(), 0x10u);
    }
    // The steady clock is back: two reads never go backwards by more than a wrap.
    std::uint32_t a = platform::TickCountMs();
    std::uint32_t b = platform::TickCountMs();
    EXPECT_LT(static_cast<std::uint32_t>(b - a), 1000u);
}

}  // namespace
