// The texts of the real libCasedeck.so, bound by name as the host and the circuit
// library bind them.
#include "project_hub/CasedeckExports.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

// Looks up each entry by name in the built library, so a missing or renamed export fails here as a
// changed text does.
TEST(CasedeckExports, FixedTexts) {
    platform::SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.LoadFromFolder(LUCIDRA_BIN_DIR, "Casedeck", &error)) << error;
    struct Case {
        const char *entry, *text;
    };
    const Case cases[] = {
        {"PrjCfgVerInfo", "2.0   (18-APR-2012)"},
        {"PrgCfgGetFeatures", "slvLED|LED;slvLENS|Lens;"},
        {"PrgCfgDefaultFileExt", ".kvr"},
        {"PrjCfgMainCaption", "Casedeck"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // One function type serves the whole table, so an entry added to it must also take no
        // arguments and return UTF-16 text.
        auto fn = library.Function<PrjCfgVerInfoFn>(c.entry, &error);
        ASSERT_NE(fn, nullptr) << error;
        EXPECT_EQ(platform::Utf16ToUtf8(fn()), c.text);
    }
    auto about = library.Function<PrjCfgAboutFn>("PrjCfgAbout");
    ASSERT_NE(about, nullptr);
    const std::string text = platform::Utf16ToUtf8(about());
    // Only the line breaks are checked, not the wording: two of them part three lines, and a break
    // added at the end would fail.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);

    auto open = library.Function<PrjCfgOpenPageFn>("PrjCfgOpenPage");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(platform::Utf16ToUtf8(open(3, nullptr, nullptr)), "");
    EXPECT_EQ(platform::Utf16ToUtf8(open(11, nullptr, nullptr)), "");
}
