/*
 * Exchanges two blocks through a 100-byte stack buffer; memmove keeps the middle copy defined
 * should the blocks overlap.
 */
#include "viewer/model/ExchUtl.h"

#include "viewer/model/DebugProc.h"

#include <cstring>

namespace viewer {

void SwapBytes(void *a, void *b, std::size_t n) {
    if (n > 100)
        FatalError("Invalid exchange size.");
    unsigned char buffer[100];
    std::memcpy(buffer, a, n);
    std::memmove(a, b, n);
    std::memcpy(b, buffer, n);
}

}  // namespace viewer
