/*
 * Derives the state of the main window's controls from one set of inputs, keeping no state of its
 * own.
 */
#include "viewer/ui/InspectRules.h"

namespace viewer {

ControlStates InspectRules(const InspectInputs &in) {
    // With data and state 2, `v` holds but `n` does not: navigation stays enabled, while reload
    // and the data controls are off.
    const bool v = (in.state == 1 || in.state == 2) && in.hasData;
    const bool p = in.polyline;
    const bool n = in.state == 1;
    ControlStates s;
    s.file = in.state < 3;
    s.dataMenus = v;
    s.frameTools = v && !p;
    s.frameProbe = in.frameCount > 1;
    s.integral = v && in.integralSeries;
    s.radiationPattern = v && in.radiationPattern;
    s.clearTabs = p;
    // Without symmetry the left side is hidden and the right one serves as "Modes".
    s.leftSideVisible = !p && in.symmetric;
    s.rightSideVisible = !p;
    s.leftCaption = "Left side";
    s.rightCaption = in.symmetric ? "Right side" : "Modes";
    s.polylines = n;
    s.sideButtons = v;
    s.contours = v && !p;
    s.displayButtons = v && !p;
    s.vectScale = v && !p && in.activePairToScale;
    s.reload = v && in.reloadAllowed && n;
    s.autoReloadVisible = in.resultsDat;
    s.plane = v && !in.symmetric;
    s.button3d = v && in.has3dData;
    s.button3dLed = v && in.threeDFlag;
    s.navigation = v;
    s.dataControls = n && in.hasData;
    return s;
}

}  // namespace viewer
