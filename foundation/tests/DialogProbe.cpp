// A library with its own copy of the foundation, as every library of the suite
// has: its questions must reach the service of the process.
#include "foundation/FDialogs.h"
#include "platform/Export.h"

LUCIDRA_EXPORT int ProbeAsk(const char *text) { return YesNoBox(nullptr, QString::fromUtf8(text), "Probe"); }
