#pragma once

// The steps of a safe write at which the child probe sends itself a signal:
// "before" the temporary is made, when it is "made", "written" (the probe's
// own step between two writes), at the "rename" and when "renamed"; and the
// steps of making a folder: at the "mkdir" and when the "folder made".
void SignalAtStep(const char *step, int signal);
// Sends the signal when step is the one chosen.
void SignalAtThisStep(const char *step);
