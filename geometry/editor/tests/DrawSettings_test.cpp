// The editor window's settings: defaults for what is missing, out of range or no
// number, and the booleans written back as 0 and 1.
#include "geometry/editor/DrawSettings.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses the text in memory and reads it as the editor named Geometry, whose keys stand under
// [Draw-Geometry]. The mouse scale comes from a section of its own without an editor name.
DrawSettings ReadFrom(const std::string &text) {
    platform::IniFile ini;
    ini.SetText(text);
    DrawSettings settings;
    settings.Read(ini, QStringLiteral("Geometry"));
    return settings;
}

}  // namespace

TEST(DrawSettings, ValuesInRangeAreRead) {
    // Several values sit at the end of their range, such as 36 for MosaicSize and 8 for
    // ColorScheme, and must be kept. A contrast of 0 is a real value and not a missing one. The
    // scale is written with a decimal comma and still reads as 1.01.
    const DrawSettings s = ReadFrom(
        "[Draw-Geometry]\nPickMode=1\nGridsContrast=0\nGridsGeomContrast=55\nMosaicSize=36\nColorScheme=8\n"
        "ActiveColor=12\nActiveWidth=3\nDsplayCoinsideUser=1\nDsplayCoinsideAuto=1\nCoinsideMarkSize=8\n"
        "CopyGridMode=1\n[Scale by mouse]\nScale value=1,01\n");
    EXPECT_TRUE(s.PickMode);
    EXPECT_EQ(s.GridsContrast, 0);
    EXPECT_EQ(s.GridsGeomContrast, 55);
    EXPECT_EQ(s.MosaicSize, 36);
    EXPECT_EQ(s.ColorScheme, 8);
    EXPECT_EQ(s.ActiveColor, 12);
    EXPECT_EQ(s.ActiveWidth, 3);
    EXPECT_TRUE(s.DsplayCoinsideUser && s.DsplayCoinsideAuto && s.CopyGridMode);
    EXPECT_EQ(s.CoinsideMarkSize, 8);
    EXPECT_DOUBLE_EQ(s.ScaleValue, 1.01);
}

// A hand-edited file never stops the window: each bad value takes its default.
TEST(DrawSettings, BadValuesTakeTheirDefaults) {
    struct Case {
        const char *line;
        // A pointer to the member lets one loop check different fields.
        int DrawSettings::*field;
        int expected;
    };
    // A bad value is replaced by the default and not moved to the nearest limit: ColorScheme 9
    // gives 1, not 8, and GridsGeomContrast -1 gives 100, not 0.
    const Case cases[] = {
        {"ColorScheme=0", &DrawSettings::ColorScheme, 1},       {"ColorScheme=9", &DrawSettings::ColorScheme, 1},
        {"ColorScheme=70000", &DrawSettings::ColorScheme, 1},   {"ActiveColor=0", &DrawSettings::ActiveColor, 1},
        {"ActiveColor=13", &DrawSettings::ActiveColor, 1},      {"ActiveColor=300", &DrawSettings::ActiveColor, 1},
        {"ActiveWidth=1", &DrawSettings::ActiveWidth, 0},       {"ActiveWidth=256", &DrawSettings::ActiveWidth, 0},
        {"GridsContrast=101", &DrawSettings::GridsContrast, 100},
        {"GridsGeomContrast=-1", &DrawSettings::GridsGeomContrast, 100},
        {"GridsGeomContrast=70000", &DrawSettings::GridsGeomContrast, 100},
        {"CoinsideMarkSize=1", &DrawSettings::CoinsideMarkSize, 3},
        {"CoinsideMarkSize=9", &DrawSettings::CoinsideMarkSize, 3}, {"MosaicSize=5", &DrawSettings::MosaicSize, 16},
        {"MosaicSize=37", &DrawSettings::MosaicSize, 16},        {"MosaicSize=big", &DrawSettings::MosaicSize, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadFrom(std::string("[Draw-Geometry]\n") + c.line + "\n").*c.field, c.expected);
    }
    // The scale must be a finite number above zero. Text, an empty value, 0 and -2 fail that, and
    // 1e999 is too large for a double.
    for (const char *value : {"fast", "", "0", "-2", "1e999"}) {
        SCOPED_TRACE(value);
        EXPECT_DOUBLE_EQ(ReadFrom(std::string("[Scale by mouse]\nScale value=") + value + "\n").ScaleValue, 1.005);
    }
}

TEST(DrawSettings, WrittenBackUnderTheEditorsSection) {
    DrawSettings s = ReadFrom("[Draw-Rotashape]\nCopyGridMode=5\nPickMode=7\nColorScheme=3\n");
    platform::IniFile ini;
    s.Read(ini, QStringLiteral("Rotashape"));  // nothing stored: defaults
    EXPECT_FALSE(s.CopyGridMode);
    ini.SetText("[Draw-Rotashape]\nCopyGridMode=5\nPickMode=7\nColorScheme=3\n");
    s.Read(ini, QStringLiteral("Rotashape"));
    s.Write(ini, QStringLiteral("Rotashape"));
    // Any nonzero number reads as true, so the stored 5 and 7 come back as 1, while ColorScheme
    // keeps its number.
    EXPECT_EQ(ini.ReadString("Draw-Rotashape", "CopyGridMode", ""), "1");
    EXPECT_EQ(ini.ReadString("Draw-Rotashape", "PickMode", ""), "1");
    EXPECT_EQ(ini.ReadString("Draw-Rotashape", "ColorScheme", ""), "3");
    // ActiveWidth was not in the text; its default is written all the same.
    EXPECT_EQ(ini.ReadString("Draw-Rotashape", "ActiveWidth", ""), "0");
    EXPECT_FALSE(ini.SectionExists("Draw-Geometry"));
}
