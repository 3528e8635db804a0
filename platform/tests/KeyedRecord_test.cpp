/*
 * Checks how records of key=value items treat a key that is given twice. RepeatedKeyCause yields a
 * sentence naming the key and both values when they differ, and an empty text otherwise;
 * FoldedRecord drops a repeat whose value agrees. Both run on tables of narrow literals, each also
 * widened to UTF-16, so the two character types must give the same answer. Items end at a
 * semicolon unless another separator is passed.
 */
#include "platform/KeyedRecord.h"

#include <gtest/gtest.h>

namespace {

using platform::RepeatedKeyCause;

TEST(KeyedRecord, AKeyGivenAgainWithAnotherValueIsNamed) {
    struct Case {
        const char *name;
        const char *record;
        const char *cause;
    };
    // Keys match without regard to case, and the message spells the key as the repeat does. Values
    // that both read as numbers compare by value, so 0.5, .50 and +0.5 agree, while 0 and 0x
    // differ. In the last row b conflicts at the third item and a only at the fourth, so b is
    // named.
    const Case cases[] = {
        {"plain record", "SDstrM=5;Conc=1;QEffNu0=0.95;", ""},
        {"copied item, another value", "Conc=1;EffRefInd=1;Conc=2;",
         "the key \"Conc\" is given twice, as 1 and as 2."},
        {"copied item, the same value", "Conc=1;EffRefInd=1;Conc=1;", ""},
        {"blanks around key and value", "R=0.92; R = 0.5 ;",
         "the key \"R\" is given twice, as 0.92 and as 0.5."},
        {"blanks around the same value", "R=0.92; R = 0.92 ;", ""},
        {"another case", "Conc=1;conc=2;", "the key \"conc\" is given twice, as 1 and as 2."},
        {"another case, the same value", "WlMax=450;wlmax=450;", ""},
        {"a number written otherwise", "Conc=2e8;Conc=2E8;D=0.5;D=.50;D=+0.5;", ""},
        {"another number", "Conc=2e8;Conc=2e9;",
         "the key \"Conc\" is given twice, as 2e8 and as 2e9."},
        {"a number and a text", "T=0;T=0x;", "the key \"T\" is given twice, as 0 and as 0x."},
        {"no last separator", "Spectrum=400;Current=0;Current=7",
         "the key \"Current\" is given twice, as 0 and as 7."},
        {"an empty value and a value", "A=;A=5;", "the key \"A\" is given twice, as \"\" and as 5."},
        {"items without a key", "Variables=x;y;y;", ""},
        {"a key only inside a longer key", "GridCoeff=2;Coeff=1;", ""},
        {"empty items", ";;A=1;;", ""},
        {"a value holding =", "EmissSp=XMinAuto=N;EmissSp=XMinAuto=Y;",
         "the key \"EmissSp\" is given twice, as XMinAuto=N and as XMinAuto=Y."},
        {"the first repeat is named", "a=1;b=1;b=2;a=2;",
         "the key \"b\" is given twice, as 1 and as 2."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepeatedKeyCause(std::string_view(c.record)), c.cause);
        // Widening char by char is enough because the records are plain ASCII.
        const std::u16string wide(c.record, c.record + std::char_traits<char>::length(c.record));
        const std::string cause(c.cause);
        EXPECT_EQ(RepeatedKeyCause(std::u16string_view(wide)), std::u16string(cause.begin(), cause.end()));
    }
}

// A key given again with the same value leaves the record, with its separator;
// the rest stays as written.
TEST(KeyedRecord, ARepeatWithTheSameValueIsFolded) {
    // The first item stays as spelled and the repeat goes with its blanks. In "Conc=2e8;Conc=2E8"
    // the repeat has no separator of its own, so the first one's stays.
    const struct {
        const char *record;
        const char *folded;
    } cases[] = {
        {"WlMax=450;Delta1=12;WlMax=450;", "WlMax=450;Delta1=12;"},
        {"WlMax=450;Delta1=12; wlmax = 450 ;Tail=1", "WlMax=450;Delta1=12;Tail=1"},
        {"Conc=2e8;Conc=2E8", "Conc=2e8;"},
        {" R = 0.92 ;T=0;x;x;", " R = 0.92 ;T=0;x;x;"},
        {"A=1;B=2;", "A=1;B=2;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(platform::FoldedRecord(std::string_view(c.record)), c.folded);
        const std::u16string wide(c.record, c.record + std::char_traits<char>::length(c.record));
        const std::string folded(c.folded);
        EXPECT_EQ(platform::FoldedRecord(std::u16string_view(wide)),
                  std::u16string(folded.begin(), folded.end()));
    }
    EXPECT_EQ(platform::FoldedRecord(std::string_view("A=5 W=50 a=5"), ' '), "A=5 W=50 ");
}

TEST(KeyedRecord, BlankSeparatedItems) {
    // F= is an empty value ended by the blank; it must not swallow R=2.
    EXPECT_EQ(RepeatedKeyCause(std::string_view("A=5 W=50 F= R=2 A=7"), ' '),
              "the key \"A\" is given twice, as 5 and as 7.");
    EXPECT_EQ(RepeatedKeyCause(std::string_view("A=5 W=50 F= R=2"), ' '), "");
}

}  // namespace
