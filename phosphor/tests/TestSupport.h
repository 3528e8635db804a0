#pragma once

#include <gtest/gtest.h>

#include <string>

namespace phosphor_test {

// Binds the real libSectext.so of the program folder; false when it is not there.
bool BindRealSectext();

// A fresh empty folder for the running test (under the system temporary folder).
std::string TempFolder();
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
std::u16string U16(const std::string &utf8);
std::string U8(const std::u16string &text);

}  // namespace phosphor_test

// Skips a test that needs the sectioned-text library when that library is not
// part of the build; fails it when the library is built but cannot be bound.
#if defined(PHOSPHOR_HAVE_SECTEXT)
#define REQUIRE_SECTEXT() ASSERT_TRUE(phosphor_test::BindRealSectext())
#else
#define REQUIRE_SECTEXT()                                     \
    if (!phosphor_test::BindRealSectext())                    \
    GTEST_SKIP() << "libSectext.so is not built"
#endif
