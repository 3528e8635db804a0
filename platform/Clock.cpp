/*
 * The process's millisecond tick count comes from the steady clock unless a replacement source is
 * installed, and one mutex guards that source.
 */
#include "platform/Clock.h"

#include <chrono>
#include <mutex>

namespace platform {

namespace {

std::mutex &SourceMutex() {
    static std::mutex mutex;
    return mutex;
}

TickSource &Source() {
    static TickSource source;
    return source;
}

std::uint32_t SteadyTicks() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The cast keeps the low 32 bits, which makes the count wrap.
    return static_cast<std::uint32_t>(ms);
}

}  // namespace

std::uint32_t TickCountMs() {
    std::lock_guard lock(SourceMutex());
    // The source runs under the lock, so it must not call back into these functions.
    return Source() ? Source()() : SteadyTicks();
}

TickSource SetTickSource(TickSource source) {
    std::lock_guard lock(SourceMutex());
    TickSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

}  // namespace platform
