// A minimal library for the loader tests: a counter that lives in the library.
#include "platform/Export.h"

namespace {
int counter = 0;
}

LUCIDRA_EXPORT int ProbeIncrement() { return ++counter; }
