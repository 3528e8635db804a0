#pragma once

#include "outside/solver/PageHost.h"

#include <string>

// The host services of the Solver page from the libraries beside it in the
// program folder: Comm (docking, the count of running computations), Dialog
// (boxes owned by the application window) and the hub libCasedeck.so (project
// change count and save), each bound by name at first use. A library that is
// missing or lacks an entry is left out: no docking (the page is made a child
// of the page window and follows its size), boxes written to stderr, no
// project count or save.
TPageHost BindHostLibraries(const std::string &programFolder, const std::string &hostPath,
                            void **applicationWindow);
