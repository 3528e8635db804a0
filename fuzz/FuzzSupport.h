#pragma once

// Helpers shared by the fuzz targets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A finding: the message on stderr, then an abort that libFuzzer (or the replay
// test) reports with the input.
[[noreturn]] inline void Fail(const std::string &message) {
    std::fprintf(stderr, "fuzz check failed: %s\n", message.c_str());
    std::abort();
}

inline std::string Bytes(const std::uint8_t *data, std::size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// A private folder for the files of one process, removed at exit.
const std::string &Folder();
std::string WriteFile(const std::string &name, const std::string &bytes);
std::string ReadFile(const std::string &path);

}  // namespace fuzz

namespace platform {
class SharedLibrary;
}

namespace fuzz {

// Loads lib<name>.so from the program folder for the life of the process.
platform::SharedLibrary &Library(const std::string &name);

// An export of that library; a missing one is a failure of the build.
void *Entry(const std::string &library, const char *name);

template <typename Fn>
Fn Bind(const std::string &library, const char *name) {
    return reinterpret_cast<Fn>(Entry(library, name));
}

std::u16string U16(const std::string &text);
std::string U8(const char16_t *text);

}  // namespace fuzz
