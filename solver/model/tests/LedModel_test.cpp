/*
 * Checks TLedModel against one parameter text: how Setup turns the text into numbers at a given
 * temperature, how DensityAtCurrent and Point undo each other, which texts Setup refuses, and how
 * user functions stand in for numbers. Setup comes before any density or point is asked for,
 * because the coefficients depend on the temperature handed to it.
 */
#include "solver/model/LedModel.h"

#include "phosphor/services/Wstring.h"
#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace solver_testing;

namespace {

const char16_t *const Plain =
    u"Thick=0,003;Area=1;BRad=1e-10;CAu=1e-30;EgWl=450;Io=1e-18;Tau=100;Rs=2;NiF=2;Eff=0.8;";

TEST(LedModel, ConversionsOfNumbersWithTemperature) {
    TLedModel model;
    // A decimal comma is read like a point, so 0,003 gives 0.003. Area comes out divided by 100,
    // and BRad and Io are moved from their values at 298 to 350.
    ASSERT_EQ(model.Setup(Wstring(Plain), 350), u"");
    EXPECT_DOUBLE_EQ(model.Thick, 0.003);
    EXPECT_DOUBLE_EQ(model.Area, 0.01);
    EXPECT_DOUBLE_EQ(model.BRad, 1e-10 * std::pow(298.0 / 350, 1.5));
    EXPECT_DOUBLE_EQ(model.Eg, 1239.0 / 450);
    EXPECT_DOUBLE_EQ(model.Io, 1e-18 * std::exp(1239.0 / 450 / 8.617e-5 * (1 / 298.0 - 1 / 350.0)));
    EXPECT_EQ(model.Eff, 0.8);
    EXPECT_EQ(model.effFunction, 0);
}

TEST(LedModel, DensityAtCurrentInvertsTheCurrent) {
    TLedModel model;
    ASSERT_EQ(model.Setup(Wstring(Plain), 300), u"");
    EXPECT_EQ(model.DensityAtCurrent(1e15, 0, 1e-9), 0);  // the origin of every model curve
    EXPECT_EQ(model.DensityAtCurrent(1e15, -1, 1e-9), 0);
    // From 0.1, 100 doublings end near 1.3e29, where the current is still far below 1e300.
    EXPECT_EQ(model.DensityAtCurrent(0.1, 1e300, 1e-9), 0);  // out of reach in 100 doublings
    double n = 1e15;
    for (double target : {1e-4, 0.037, 1.0, 20.0, 350.0, 1000.0, 10000.0}) {
        SCOPED_TRACE(target);
        // Each density found is the start of the next search, and Point must then give back the
        // requested current.
        n = model.DensityAtCurrent(n, target, 1e-9);
        double current, voltage, power, wpe;
        model.Point(n, current, voltage, power, wpe);
        EXPECT_NEAR(current, target, 1e-9);
        EXPECT_GT(voltage, 0);
        EXPECT_NEAR(wpe, power / (current * voltage), 1e-12);
        // The first 2 is NiF, the second Rs. The factor 0.001 takes mA to A, so a current of 1000
        // adds 2 V.
        EXPECT_NEAR(voltage, 2 * 8.617e-5 * 300 * std::log(current / model.Io + 1) + 2 * current * 0.001, 1e-12);
    }
}

TEST(LedModel, RefusedParameters) {
    struct Case {
        const char *name;
        std::u16string from, to;
        std::u16string error;
    };
    const Case cases[] = {
        {"missing", u"Thick=0,003;", u"", u"Parameter Thick not found."},
        {"blank", u"Rs=2;", u"Rs= ;", u"Parameter Rs not specified."},
        {"zero lifetime", u"Tau=100;", u"Tau=0;", u"Invalid parameter Tau."},
        {"zero saturation current", u"Io=1e-18;", u"Io=0;", u"Invalid parameter Io."},
        {"negative ideality", u"NiF=2;", u"NiF=-1;", u"Invalid parameter NiF."},
        {"zero band gap wavelength", u"EgWl=450;", u"EgWl=0;", u"Invalid parameter EgWl."},
        {"no efficiency", u"Eff=0.8;", u"", u"Parameter Eff not found."},
        {"unknown function", u"CAu=1e-30;", u"CAu=#Nowhere;", u"Function with name #Nowhere not found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = Plain;
        // Every from text must occur in Plain: otherwise find returns npos and replace throws
        // std::out_of_range.
        text.replace(text.find(c.from), c.from.size(), c.to);
        TLedModel model;
        EXPECT_EQ(model.Setup(Wstring(text.c_str()), 300), c.error);
        EXPECT_EQ(model.error, c.error);
    }
}

TEST(LedModel, ParametersFromUserFunctions) {
    FunctionGroups groups;
    groups.temperature = {"RsOfT=T/100"};
    groups.characteristic = {"EffOfI=0.9-I/1000+0*T"};
    ASSERT_TRUE(LoadRealCurvebank(groups));
    std::u16string text = Plain;
    text.replace(text.find(u"Rs=2;"), 5, u"Rs=#RsOfT;");
    text.replace(text.find(u"Eff=0.8;"), 8, u"Eff=#EffOfI;");
    text.replace(text.find(u"BRad=1e-10;"), 11, u"BRad=#RsOfT;");
    TLedModel model;
    ASSERT_EQ(model.Setup(Wstring(text.c_str()), 350), u"");
    EXPECT_DOUBLE_EQ(model.Rs, 3.5);
    EXPECT_DOUBLE_EQ(model.BRad, 3.5);  // a function gives the value at T directly
    EXPECT_GT(model.effFunction, 0);
    double current, voltage, power, wpe;
    model.Point(1e3, current, voltage, power, wpe);
    // With Eff given as a function, Point must evaluate it at the current it has just found.
    EXPECT_NEAR(model.Eff, 0.9 - current / 1000, 1e-12);
}

}  // namespace
