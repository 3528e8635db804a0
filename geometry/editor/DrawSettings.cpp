/*
 * Loads and stores the drawing options of one editor through platform::IniFile. Read and Write
 * build the same section name from the editor name, so editors with different names keep separate
 * values; the zoom step sits in a section that does not depend on the name. Read checks the
 * numbers it gets, while Write stores the fields as they stand.
 */
#include "geometry/editor/DrawSettings.h"

#include "foundation/Utils.h"
#include "platform/IniFile.h"

#include <cmath>
#include <string>

namespace {

const char ScaleSection[] = "Scale by mouse";

// The stored integer when it lies within lo..hi, else the default.
int ReadInRange(const platform::IniFile &ini, const std::string &section, const char *key, int lo, int hi,
                int defaultValue) {
    // A value outside the limits is not moved to the nearest one: a MosaicSize of 40 lies outside
    // 6..36 and gives 16, not 36.
    const int value = ini.ReadInteger(section, key, defaultValue);
    return value >= lo && value <= hi ? value : defaultValue;
}

}  // namespace

std::string DrawSettingsSection(const QString &editorName) { return "Draw-" + editorName.toStdString(); }

void DrawSettings::Read(const platform::IniFile &ini, const QString &editorName) {
    // A fresh object supplies the defaults, so the initialisers in the struct are the place to
    // change them, and a second Read never falls back on values left by the first.
    const DrawSettings defaults;
    const std::string s = DrawSettingsSection(editorName);
    PickMode = ini.ReadBool(s, "PickMode", defaults.PickMode);
    GridsContrast = ReadInRange(ini, s, "GridsContrast", 0, 100, defaults.GridsContrast);
    GridsGeomContrast = ReadInRange(ini, s, "GridsGeomContrast", 0, 100, defaults.GridsGeomContrast);
    MosaicSize = ReadInRange(ini, s, "MosaicSize", 6, 36, defaults.MosaicSize);
    ColorScheme = ReadInRange(ini, s, "ColorScheme", 1, 8, defaults.ColorScheme);
    ActiveColor = ReadInRange(ini, s, "ActiveColor", 1, 12, defaults.ActiveColor);
    ActiveWidth = ini.ReadInteger(s, "ActiveWidth", defaults.ActiveWidth);
    // The widths 0, 2 and 3 are no range: ReadInRange with 0..3 would let 1 through.
    if (ActiveWidth != 0 && ActiveWidth != 2 && ActiveWidth != 3) ActiveWidth = defaults.ActiveWidth;
    DsplayCoinsideUser = ini.ReadBool(s, "DsplayCoinsideUser", defaults.DsplayCoinsideUser);
    DsplayCoinsideAuto = ini.ReadBool(s, "DsplayCoinsideAuto", defaults.DsplayCoinsideAuto);
    CoinsideMarkSize = ReadInRange(ini, s, "CoinsideMarkSize", 2, 8, defaults.CoinsideMarkSize);
    CopyGridMode = ini.ReadBool(s, "CopyGridMode", defaults.CopyGridMode);

    // A step at or below 1 would zoom the wrong way or not at all.
    double step = 0;
    bool ok = false;
    TextToDouble(QString::fromStdString(ini.ReadString(ScaleSection, "Scale value", "1.005")), step, ok);
    // Infinity would pass the comparison with 1.0, so it needs the test of its own.
    ScaleValue = ok && step > 1.0 && std::isfinite(step) ? step : defaults.ScaleValue;
}

void DrawSettings::Write(platform::IniFile &ini, const QString &editorName) const {
    const std::string s = DrawSettingsSection(editorName);
    ini.WriteBool(s, "PickMode", PickMode);
    ini.WriteInteger(s, "GridsContrast", GridsContrast);
    ini.WriteInteger(s, "GridsGeomContrast", GridsGeomContrast);
    ini.WriteInteger(s, "MosaicSize", MosaicSize);
    ini.WriteInteger(s, "ColorScheme", ColorScheme);
    ini.WriteInteger(s, "ActiveColor", ActiveColor);
    ini.WriteInteger(s, "ActiveWidth", ActiveWidth);
    ini.WriteBool(s, "DsplayCoinsideUser", DsplayCoinsideUser);
    ini.WriteBool(s, "DsplayCoinsideAuto", DsplayCoinsideAuto);
    ini.WriteInteger(s, "CoinsideMarkSize", CoinsideMarkSize);
    ini.WriteBool(s, "CopyGridMode", CopyGridMode);
}
