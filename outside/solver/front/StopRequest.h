#pragma once

// The user's requests to stop a run of the solver library (the Solver page's
// Stop, beamrun's Ctrl-C) as the SetFlag types that carry them. The first
// request ends the current loop and keeps what the run computed (type 2, stop
// loop: a ray pass ends early and the run still writes its results); the
// second stops at once (type 0, stop computations: nothing more is written).
//
// A first request before any loop of the run began stops at once as well:
// there is nothing to keep yet, and a ray pass clears the stop-loop flag as it
// starts, so the request would be lost. A ray pass also clears the flag in the
// moment after its stage is shown; while the stage of the request lasts, the
// caller sets the flag again at every poll (Hold).
//
// A first request that ended no loop yet (one between loops, or one the loop
// finished its last step before seeing) is pending: the next loop that starts
// is ended at once, its flag held as above. The caller tells each poll whether
// the solver said it stopped a loop, read after the stage.
//
// Stages are those of GetProgressIndex; the caller passes the current one.
// Not thread-safe: one thread presses and polls.
class TStopRequest {
  public:
    // Stage 2 (a ray pass) and stage 3 (a heat loop) are loops.
    static bool IsLoop(int stage) { return stage == 2 || stage == 3; }

    // A poll saw the stage, and whether a loop was stopped by now. True when
    // the stop-loop flag is to be set again.
    bool Hold(int stage, bool loopEnded);
    // A loop ran that no poll saw in its stage (a short heat loop, known by
    // its completion line): a first request from now keeps results.
    void LoopRan() { loopSeen = true; }
    // A request at the stage: the SetFlag type to set (2 or 0), or -1 when
    // nothing more can be asked.
    int Press(int stage);

    // A poll saw the stage at the percentage. The loop's percentage is the last
    // one polled in a loop stage; after a first request that keeps results, the
    // one of the loop the request ended, where it stopped: a later loop of the
    // run (the final ray pass after a heat loop) does not move it.
    void Saw(int stage, int percent);
    int LoopPercent() const { return loopPercent; }

    int Presses() const { return presses; }
    // The first request asked the loop to end and keep its results, and no
    // second request followed.
    bool KeepsResults() const { return presses == 1 && keeping; }
    // Another request would still change something.
    bool CanPressAgain() const { return presses == 0 || (presses == 1 && keeping); }

  private:
    int presses = 0;
    bool loopSeen = false;
    bool keeping = false;
    bool holding = false;
    bool pending = false;  // the first request ended no loop yet
    int holdStage = -1;    // the stage of the first request, or of the loop it ends
    bool stoppedLoopLeft = false;
    int loopPercent = 0;
};
