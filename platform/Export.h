#pragma once

// Marks a function as an export of its shared library. Libraries are built with
// hidden visibility, so only names marked here can be found with dlsym.
#define LUCIDRA_EXPORT extern "C" __attribute__((visibility("default")))
