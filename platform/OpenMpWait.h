#pragma once

namespace platform {

// OpenMP's runtime reads its wait policy once, when it is loaded, and by
// default its idle threads spin; on a machine busy with other work that spin
// takes cores the working threads need. Sets OMP_WAIT_POLICY=passive unless
// the user chose a policy, and when the runtime is already loaded, starts the
// program again with argv so that the runtime sees it. Returns when nothing is
// left to do (or the restart failed: the program then runs as it is).
void PreferPassiveOpenMpWait(char **argv);

}  // namespace platform
