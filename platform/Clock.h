#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The functions below live in libHeldTemporaries.so, one copy per process: a
// source a test installs is the clock of every library of the process.
#define LUCIDRA_CLOCK_API __attribute__((visibility("default")))

// The system's 32-bit millisecond tick counter (it wraps after about 49.7 days).
// Tests replace the source so that nothing ever sleeps.
using TickSource = std::function<std::uint32_t()>;

LUCIDRA_CLOCK_API std::uint32_t TickCountMs();

// Installs a tick source (an empty one restores the steady clock); returns the old one.
LUCIDRA_CLOCK_API TickSource SetTickSource(TickSource source);

// Installs a source for the lifetime of the object.
class ScopedTickSource {
  public:
    explicit ScopedTickSource(TickSource source) : previous(SetTickSource(std::move(source))) {}
    ~ScopedTickSource() { SetTickSource(std::move(previous)); }
    ScopedTickSource(const ScopedTickSource &) = delete;
    ScopedTickSource &operator=(const ScopedTickSource &) = delete;

  private:
    TickSource previous;
};

}  // namespace platform
