/*
 * Keeps the host callback, the job stage and the progress counters in one process-wide object. A
 * line to the host goes through SendMessageText, which reads the callback and calls it while
 * holding the message lock, so lines from several threads arrive one after another. Stage and
 * progress stay off that lock, so a host polling them does not wait for a slow callback.
 */
#include "solver/model/SolverChannel.h"

#include "platform/Utf16.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace {

// Made on first use: no work when the library is loaded.
struct Channel {
    std::recursive_mutex messageLock;
    std::atomic<SolverMessageCallback> callback{nullptr};
    std::mutex stageLock;
    int stage = StageNone;
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{1};
};

Channel &State() {
    static Channel channel;
    return channel;
}

}  // namespace

namespace solver_detail {
// Recursive: a callback that reports again must not deadlock the run.
void LockMessages() { State().messageLock.lock(); }
void UnlockMessages() { State().messageLock.unlock(); }
}  // namespace solver_detail

// A swap waits for a line being delivered on another thread, so later lines cannot go to the old
// callback.
void SetMessageCallback(SolverMessageCallback callback) {
    std::lock_guard<std::recursive_mutex> lock(State().messageLock);
    State().callback = callback;
}

SolverMessageCallback MessageCallback() { return State().callback; }

void SendMessageText(std::u16string_view line) {
    std::lock_guard<std::recursive_mutex> lock(State().messageLock);
    SolverMessageCallback callback = State().callback;
    if (!callback)
        return;
    // A view need not end in a zero, so the callback gets a copy that does; its pointer holds only
    // during the call.
    const std::u16string text(line);
    callback(text.c_str());
}

void SendMessageUtf8(std::string_view line) {
    if (!MessageCallback())
        return;
    SendMessageText(platform::Utf8ToUtf16(line));
}

void SetStage(int stage) {
    std::lock_guard<std::mutex> lock(State().stageLock);
    State().stage = stage;
}

int GetStage() {
    std::lock_guard<std::mutex> lock(State().stageLock);
    return State().stage;
}

void SetProgress(std::int64_t done, std::int64_t total) {
    State().total = total;
    State().done = done;
}

void SetProgressDone(std::int64_t done) { State().done = done; }

void AddProgressDone(std::int64_t amount) { State().done += amount; }

void SetProgressTotal(std::int64_t total) { State().total = total; }

std::int64_t ProgressDone() { return State().done; }

std::int64_t ProgressTotal() { return State().total; }

// Each counter is read once, so the zero test and the division use the same total even while
// another thread changes it. done 1 of total 3 gives 33.
std::int32_t ProgressPercent() {
    const std::int64_t total = State().total;
    const std::int64_t done = State().done;
    if (total == 0)
        return 0;
    // 128-bit product: done may be near the int64 range in long unsteady runs.
    const __int128 percent = static_cast<__int128>(done) * 100 / total;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp<__int128>(percent, lo, hi));
}
