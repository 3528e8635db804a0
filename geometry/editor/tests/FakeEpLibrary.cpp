// A block-parameter editor library that lacks EpEnable, built as
// libBlockbroken.so in the fakes folder: the editor must open without it.
#include "platform/Export.h"

#include <cstdint>

LUCIDRA_EXPORT std::int32_t EpBoundsExists() { return 3; }
LUCIDRA_EXPORT const char16_t *EpFormatParam(std::int32_t, const char16_t *) { return u""; }
LUCIDRA_EXPORT void EpOpen(void *, void *) {}
LUCIDRA_EXPORT void EpClose() {}
LUCIDRA_EXPORT void EpSetMode(std::int32_t, std::int32_t *, std::int32_t *) {}
LUCIDRA_EXPORT void EpDisplayParam(const char16_t *) {}
LUCIDRA_EXPORT const char16_t *EpGetParam() { return u""; }
LUCIDRA_EXPORT std::int32_t EpGetNChanges() { return 0; }
