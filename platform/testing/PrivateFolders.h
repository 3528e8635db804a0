#pragma once

namespace platform::testing {

// Gives the test process folders of its own: a new temporary folder holds the
// user's settings, cache and runtime folders (XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR: instance numbers and lock files) and TMPDIR, and the
// program folder counts as read-only, so the programs and libraries under test
// keep their settings and work files there instead of beside themselves. The
// folder is removed when the process that made it ends, tests failed or not;
// a forked child leaves it to its parent.
void UsePrivateFolders();

}  // namespace platform::testing
