/*
 * Works out from the stage of each poll and the count of requests which flag the caller sets, and
 * for how long it sets it again.
 */
#include "outside/solver/front/StopRequest.h"

bool TStopRequest::Hold(int stage, bool loopEnded) {
    loopSeen |= IsLoop(stage);
    if (loopEnded)
        pending = false;
    // A hold ends with its stage, but a request still pending can start a new one below.
    if (holding && stage != holdStage)
        holding = false;
    // A request no loop took yet ends the loop starting now.
    if (pending && !holding && presses == 1 && IsLoop(stage)) {
        holding = true;
        holdStage = stage;
        // Lets Saw follow the percentage again, now for this loop.
        stoppedLoopLeft = false;
    }
    return holding && presses == 1;
}

int TStopRequest::Press(int stage) {
    loopSeen |= IsLoop(stage);
    if (!CanPressAgain())
        return -1;
    ++presses;
    if (presses == 1 && loopSeen) {
        keeping = true;
        pending = true;
        holding = IsLoop(stage);
        holdStage = stage;
        return 2;
    }
    holding = false;
    return 0;
}

void TStopRequest::Saw(int stage, int percent) {
    if (keeping && stage != holdStage)
        stoppedLoopLeft = true;
    if (IsLoop(stage) && !stoppedLoopLeft)
        loopPercent = percent;
}
