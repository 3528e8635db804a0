#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The solver library's one channel to its host: the message callback, the stage
// and the progress counters. The host polls stage and progress from another
// thread while a run reports from the run thread and the ray threads, so every
// callback call passes the message lock, the stage has its own lock and the
// counters are 64-bit atomics (progress x 100 must not overflow for long runs).
//
// Message lines follow the host's conventions: "Error: " and "Warning: " lead
// errors and warnings; a line ending in "+" opens a step that a later line
// beginning with "+" closes ("+Ok.", "+Error.").

// The host's message callback: one zero-terminated UTF-16 line per call.
using SolverMessageCallback = void (*)(const char16_t *line);

void SetMessageCallback(SolverMessageCallback callback);
SolverMessageCallback MessageCallback();

// Sends one line to the callback under the message lock; nothing without a callback.
void SendMessageText(std::u16string_view line);
// The same for a UTF-8 line (texts built in this library are ASCII or UTF-8).
void SendMessageUtf8(std::string_view line);

// Runs fn while holding the message lock (for a report that is built and sent as
// one step). fn receives the callback, which may be null.
template <typename Fn>
void WithMessageLock(Fn &&fn);

// Stages of a job as the host reads them (-1 before the first job).
enum SolverStage : int {
    StageNone = -1,
    StageStarted = 0,
    StageSetup = 1,
    StageRays = 2,
    StageHeat = 3,
    StageEnded = 4,
    StageColour = 5,
    StageWriting = 6,
    StageHeatDone = 7,
    StageEmission = 8,
    StageCircuit = 9
};

void SetStage(int stage);
int GetStage();

// Progress: done out of total (total is kept at least 1 when read).
void SetProgress(std::int64_t done, std::int64_t total);
void SetProgressDone(std::int64_t done);
void AddProgressDone(std::int64_t amount);
void SetProgressTotal(std::int64_t total);
std::int64_t ProgressDone();
std::int64_t ProgressTotal();
// done x 100 / total, truncated toward zero and kept within the int32 range.
std::int32_t ProgressPercent();

// ---- implementation of the template ------------------------------------------

namespace solver_detail {
void LockMessages();
void UnlockMessages();
}  // namespace solver_detail

template <typename Fn>
void WithMessageLock(Fn &&fn) {
    struct Guard {
        Guard() { solver_detail::LockMessages(); }
        ~Guard() { solver_detail::UnlockMessages(); }
    } guard;
    fn(MessageCallback());
}
