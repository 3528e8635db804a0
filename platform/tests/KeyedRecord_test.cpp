#include "platform/KeyedRecord.h"

#include <gtest/gtest.h>

namespace {

using platform::KeyCase;
using platform::RepeatedKeyCause;

TEST(KeyedRecord, AKeyGivenAgainWithAnotherValueIsNamed) {
    struct Case {
        const char *name;
        const char *record;
        KeyCase keyCase;
        const char *cause;
    };
    const Case cases[] = {
        {"plain record", "SDstrM=5;Conc=1;QEffNu0=0.95;", KeyCase::Exact, ""},
        {"copied item, another value", "Conc=1;EffRefInd=1;Conc=2;", KeyCase::Exact,
         "the key \"Conc\" is given twice, as 1 and as 2."},
        {"copied item, the same value", "Conc=1;EffRefInd=1;Conc=1;", KeyCase::Exact, ""},
        {"blanks around key and value", "R=0.92; R = 0.5 ;", KeyCase::Caseless,
         "the key \"R\" is given twice, as 0.92 and as 0.5."},
        {"blanks around the same value", "R=0.92; R = 0.92 ;", KeyCase::Caseless, ""},
        {"another case where case counts", "Conc=1;conc=2;", KeyCase::Exact, ""},
        {"another case where it does not", "NAME=Chip;name=Die;", KeyCase::Caseless,
         "the key \"name\" is given twice, as Chip and as Die."},
        {"no last separator", "Spectrum=400;Current=0;Current=7", KeyCase::Exact,
         "the key \"Current\" is given twice, as 0 and as 7."},
        {"an empty value and a value", "A=;A=5;", KeyCase::Exact, "the key \"A\" is given twice, as \"\" and as 5."},
        {"items without a key", "Variables=x;y;y;", KeyCase::Exact, ""},
        {"a key only inside a longer key", "GridCoeff=2;Coeff=1;", KeyCase::Exact, ""},
        {"empty items", ";;A=1;;", KeyCase::Exact, ""},
        {"a value holding =", "EmissSp=XMinAuto=N;EmissSp=XMinAuto=Y;", KeyCase::Exact,
         "the key \"EmissSp\" is given twice, as XMinAuto=N and as XMinAuto=Y."},
        {"the first repeat is named", "a=1;b=1;b=2;a=2;", KeyCase::Exact,
         "the key \"b\" is given twice, as 1 and as 2."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepeatedKeyCause(std::string_view(c.record), c.keyCase), c.cause);
        const std::u16string wide(c.record, c.record + std::char_traits<char>::length(c.record));
        const std::string cause(c.cause);
        EXPECT_EQ(RepeatedKeyCause(std::u16string_view(wide), c.keyCase), std::u16string(cause.begin(), cause.end()));
    }
}

TEST(KeyedRecord, BlankSeparatedItems) {
    EXPECT_EQ(RepeatedKeyCause(std::string_view("A=5 W=50 F= R=2 A=7"), KeyCase::Caseless, ' '),
              "the key \"A\" is given twice, as 5 and as 7.");
    EXPECT_EQ(RepeatedKeyCause(std::string_view("A=5 W=50 F= R=2"), KeyCase::Caseless, ' '), "");
}

}  // namespace
