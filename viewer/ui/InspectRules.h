#pragma once

#include <string>

namespace viewer {

// What the main window's control states depend on.
struct InspectInputs {
    int state = 0;  // 0 loading or a long command, 1 normal, 2 the recording panel is open
    bool hasData = false;
    bool polyline = false;  // a drawing-object group is shown instead of a frame
    bool symmetric = false;
    int frameCount = 0;
    bool integralSeries = false;    // the integral series has more than one point
    bool radiationPattern = false;  // the current category carries the flag
    bool activePairToScale = false;  // the active vector pair draws its arrows to scale
    bool reloadAllowed = false;
    bool resultsDat = false;  // the current file is named "Results.dat"
    bool has3dData = false;
    bool threeDFlag = false;
};

// The enabled, visible and pressed states of the main window's controls.
struct ControlStates {
    bool file = false;
    bool dataMenus = false;  // "Open As Previous", the view and model file items, "Picture"
    bool frameTools = false;  // "Flood", "Contour", "Vector", "Probe", "Calculator", ...
    bool frameProbe = false;
    bool integral = false;
    bool radiationPattern = false;
    bool clearTabs = false;
    bool leftSideVisible = false, rightSideVisible = false;
    std::string leftCaption, rightCaption;
    bool polylines = false;
    bool sideButtons = false;  // "Flood", "Vectors", "Traces", "Geom", "Grid"
    bool contours = false;
    bool displayButtons = false;
    bool vectScale = false;
    bool reload = false;
    bool autoReloadVisible = false;
    bool plane = false;
    bool button3d = false, button3dLed = false;
    bool navigation = false;  // zoom, show all, refresh, move pad
    bool dataControls = false;  // drawing tools, pickers, categories, frames, report
};

// The rule by which every control of the main window is set after a change of state.
ControlStates InspectRules(const InspectInputs &in);

}  // namespace viewer
