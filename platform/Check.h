#pragma once

#include <cstdio>
#include <cstdlib>

// Caller-bug check: fatal in checked builds (LUCIDRA_CHECKS), compiled out otherwise.
// Bad input and I/O failures are never checked this way; they are returned as values.
#if defined(LUCIDRA_CHECKS)
#define LUCIDRA_CHECK(cond)                                                                  \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
#else
#define LUCIDRA_CHECK(cond) \
    do {                    \
    } while (0)
#endif
