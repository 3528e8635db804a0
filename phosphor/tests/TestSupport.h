#pragma once

#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phosphor_test {

// Binds the real libSectext.so of the program folder; false when it is not there.
bool BindRealSectext();

// Loads the real libFunctions.so of the program folder into the module's function
// binder and the user functions of sectionText ("%Functions" section, the hub's
// eight groups); false when the library is not there or the section is refused.
bool LoadRealFunctions(const std::string &sectionText);
// The hub's eight groups (numbers 1..8) with the given functions in group 2
// (wl, T), 3 (fi, g), 4 (fi, wl), 5 (T), 6 (r) and 8 (wl, T, I); each entry is
// "Name=Body".
std::string FunctionsSection(const std::vector<std::string> &wavelength,
                             const std::vector<std::string> &angleG,
                             const std::vector<std::string> &angleWavelength,
                             const std::vector<std::string> &temperature,
                             const std::vector<std::string> &radius,
                             const std::vector<std::string> &spectrum = {});

// The recording Dialog stand-in (libPhosphorFakeDialog.so), loaded into the
// module's Dialog binder; Unload() leaves the binder unbound.
class FakeDialog {
  public:
    enum Kind { Questions = 0, Stops = 1, Exclamations = 2, OwnerSettings = 3 };
    // Binds the module's Dialog binder to the stand-in; false when it is missing.
    bool Load();
    void Unload();
    // Forgets what was shown; questions get the answer from now on.
    void Reset(int answer);
    int Count(Kind kind) const;
    std::u16string LastText() const;
    std::u16string LastCaption() const;
    void *LastOwner() const;

  private:
    platform::SharedLibrary controls;
};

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

#if defined(PHOSPHOR_HAVE_FUNCTIONS)
#define REQUIRE_FUNCTIONS(section) ASSERT_TRUE(phosphor_test::LoadRealFunctions(section))
#else
#define REQUIRE_FUNCTIONS(section)                            \
    if (!phosphor_test::LoadRealFunctions(section))           \
    GTEST_SKIP() << "libFunctions.so is not built"
#endif
