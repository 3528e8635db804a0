#pragma once

#include <QString>

namespace platform {
class IniFile;
}

// The editor window's settings in the host's settings file: section "Draw-"
// followed by the editor name, plus the zoom step of a middle-button drag in
// "Scale by mouse". Read when the main window is made, written when it closes.
// A value that is missing, not a number or out of its range takes its default,
// so a hand-edited file never stops the window from opening.
struct DrawSettings {
    bool PickMode = false;          // lines and arcs point to point (else elastic)
    int GridsContrast = 100;        // block grids on the Grids page, 0..100
    int GridsGeomContrast = 100;    // drawing grid on the Geometry page, 0..100
    int MosaicSize = 16;            // Blocks page mosaic, 6..36
    int ColorScheme = 1;            // 1..8
    int ActiveColor = 1;            // colour code of new objects, 1..12
    int ActiveWidth = 0;            // pen width of new objects: 0, 2 or 3
    bool DsplayCoinsideUser = false;
    bool DsplayCoinsideAuto = false;
    int CoinsideMarkSize = 3;       // 2..8
    bool CopyGridMode = false;      // the second copy mode of the Grids page
    double ScaleValue = 1.005;      // zoom factor per pixel of a middle-button drag

    void Read(const platform::IniFile &ini, const QString &editorName);
    // Writes every key (booleans as 0 and 1); "Scale value" is only read.
    void Write(platform::IniFile &ini, const QString &editorName) const;
};

// "Draw-" followed by the editor name.
std::string DrawSettingsSection(const QString &editorName);
