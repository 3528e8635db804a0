/*
 * Checks the text helpers of the parameter forms by themselves, without a form or a library:
 * writing a number, finding the value of a key, and turning a compiler's date into the version
 * text.
 */
#include "block_params/ParamText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(ParamText, NumberTextOfComputedValues) {
    struct Case {
        double x;
        const char *text;
    };
    // From 10000 up and from 0.001 down the exponent form with four digits is used; between them,
    // plain text with up to seven digits. Zero stays "0".
    const Case cases[] = {{5e-5, "5.000E-5"}, {25000, "2.500E+4"}, {0.001, "1.000E-3"}, {10000, "1.000E+4"},
                          {-0.0005, "-5.000E-4"}, {1.23456e-12, "1.235E-12"}, {0.35, "0.35"}, {1, "1"},
                          {0, "0"}, {-2.5, "-2.5"}, {1.0 / 3, "0.3333333"}, {9999.5, "9999.5"}};
    // A locale with a decimal comma, where the machine has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case &c : cases)
        EXPECT_EQ(FormatParamNumber(c.x).toStdString(), c.text) << c.x;
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ParamText, KeysMatchWhole) {
    // "|" ends a value as ";" does, and T must not be found in T0.
    const QString text = "T0=300;TR=Y;CD=50;xD=1;D=0.2|T=0,1;R=;";
    EXPECT_EQ(ExtractParamValue(text, "T"), "0,1");
    EXPECT_EQ(ExtractParamValue(text, "D"), "0.2");
    EXPECT_EQ(ExtractParamValue(text, "R"), "");
    EXPECT_EQ(ExtractParamValue(text, "ALPHA"), "");
    EXPECT_EQ(ExtractParamValue("A=B=C;", "A"), "B=C");
    EXPECT_EQ(ExtractParamValue("A=B=C;", "A=B"), "C");
}

TEST(ParamText, BuildDate) {
    // A compiler pads a day below 10 with a space, which has to become a zero.
    EXPECT_EQ(BuildDateText("Dec  1 2026"), "01-DEC-2026");
    EXPECT_EQ(BuildDateText("Jan 27 2010"), "27-JAN-2010");
    EXPECT_EQ(BuildDateText("garbage"), "");
}

}  // namespace
