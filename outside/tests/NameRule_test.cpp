/*
 * Runs two input rules over tables of accepted and refused texts. A name is only judged, while a
 * number or function entry is also handed back in a normalized form.
 */
#include "outside/pagekit/NameRule.h"
#include "platform/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(NameRule, NamesThatWouldBreakWordReadsListsOrKeysAreRefused) {
    // Blanks are refused at the ends and inside alike, but '#' and '%' only in front: "#A" fails
    // here while "A#1" and "50%" pass below.
    for (const char16_t *name : {u"Gl ass", u"Gl\tass", u"Gl\nass", u"Gl\rass", u"A;B", u"A|B", u"A=B", u"#A", u"%A", u"",
                                 u" A", u"A "})
        EXPECT_FALSE(pagekit::IsValidName(name)) << platform::Utf16ToUtf8(name);
    for (const char16_t *name : {u"Glass", u"RoyalBlue", u"A#1", u"50%", u"µ-LED", u"Чип"})
        EXPECT_TRUE(pagekit::IsValidName(name));
}

TEST(NameRule, NumbersTakeCommaOrPointAndFunctionsTheirHash) {
    // The normalized column counts only where ok is true; refused rows leave the output unchecked.
    const struct {
        const char16_t *text;
        bool ok;
        const char16_t *normalized;
    } cases[] = {{u"1,1", true, u"1.1"}, {u" 2.5 ", true, u"2.5"}, {u"-1e-3", true, u"-1e-3"}, {u"#kOfT", true, u"#kOfT"},
                 {u"12x", false, u""},   {u"1,1,1", false, u""},   {u"", false, u""},          {u"#", false, u""},
                 {u"# k", false, u""},   {u"#a;b", false, u""},    {u"nan", false, u""},       {u"1e999", false, u""}};
    for (const auto &c : cases) {
        std::u16string normalized;
        EXPECT_EQ(pagekit::ParseNumberOrFunction(c.text, normalized), c.ok) << platform::Utf16ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(normalized, std::u16string(c.normalized));
        }
    }
}

}  // namespace
