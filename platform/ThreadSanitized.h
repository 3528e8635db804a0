#pragma once

// LUCIDRA_TSAN is defined in a build with ThreadSanitizer (clang or GCC).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUCIDRA_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(LUCIDRA_TSAN)
#define LUCIDRA_TSAN 1
#endif
