#pragma once

#include <cstddef>

namespace viewer {

// Exchanges two memory blocks of at most 100 bytes (the records of the vector
// and mesh sorts); a larger size is a programming error (FatalError).
void SwapBytes(void *a, void *b, std::size_t n);

}  // namespace viewer
