#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace viewer {

class TFormFieldscopeDraw;

// The registry of the viewer's tool windows. A window's own code registers a
// factory under its command once at start (main calls RegisterViewerWindows);
// the main window then opens it through ShowToolWindow, and a command whose
// window is not registered stays disabled. Each window exists at most once:
// a second command raises the open one.
//
// The registry owns the open windows' bookkeeping: a window is deleted when it
// closes (WA_DeleteOnClose is set on it), it enters the pop-up table while it
// exists (translucency, disabling around long operations, PopUpWnd.h), and the
// main window closes it before its data change (CloseToolWindows by level) and
// refreshes it after every full redraw of the picture. The windows go with
// the main window they work on (DestroyToolWindows). Which windows close at
// which level, and which are probes, follows from the command itself.
//
// A kind that the main window drives from the picture needs its hooks (a probe
// window its reload and position, the line probe its status, ...): a
// registration without one is a caller bug, refused and logged (fatal in
// checked builds), so that no click on the picture is quietly lost.
//
// How a folder plugs in: write `void RegisterXxxWindows()` that calls
// RegisterToolWindow for each of its windows, and add one call of it to
// RegisterViewerWindows (RegisterWindows.cpp).

enum class ViewerTool {
    DisplayParameters,  // "Flood"
    Contours,           // "Contour"
    Vectors,            // "Vector"
    ReferenceValue,     // opened by the vector window
    BoundaryValues,     // follows "Bounds"
    PointProbe,
    LineProbe,
    FrameProbe,
    TraceProbe,
    RadiationPattern,
    Probe2d,
    BlocksList,      // "Block"
    MaterialColors,  // "Show materials"
    Contrast,
    Translucency,
    UserVariables,  // "Calculator"
    Watch,          // "Indicator for all variables"
    Integral,
    FramePlayer,  // "Play"
    Recorder,     // "Record animation"
    View3d,       // "3 D"
    Led3d,        // "3D Led"
    Count
};

// When CloseToolWindows(level) closes a window. Level 0 (a variable tab
// changed) closes DataViews only; levels 1 (the window closes, a polyline or
// another category) and 2 (a file is opened, read or saved) close both.
enum class CloseGroup { DataViews, Session };
// DataViews: the display parameters, boundary values, isolines, vector,
// reference value, blocks and material colours windows; the others Session.
CloseGroup CloseGroupOf(ViewerTool which);
// Closed by CloseAllProbes: the point, line, frame, trace, radiation-pattern
// and two-dimensional probe windows.
bool IsProbeWindow(ViewerTool which);

struct ToolWindowEntry {
    // Makes the window (top-level, or a child of the main window shown as a
    // tool window); nullptr when it cannot be made now.
    std::function<QWidget *(TFormFieldscopeDraw &main)> create;
    // Takes the translucency of the pop-up table.
    bool translucent = true;
    // Called after every full redraw of the picture while the window is open,
    // and by RefreshAllProbes for the probes and the boundary values.
    std::function<void(QWidget &window)> refresh;

    // What the main window calls when the user works on the picture (braced,
    // so that registrations written as aggregates may leave them out; the
    // kinds that need one are refused without it).
    // After a probe was added or moved on the picture.
    std::function<void(QWidget &window)> reload{};
    // After probe n (0: none), or block n, was selected on the picture.
    std::function<void(QWidget &window, int n)> position{};
    // After an item named on the picture was selected (a material).
    std::function<void(QWidget &window, const std::string &name)> positionName{};
    // After the pending first end of a line probe was placed or dropped.
    std::function<void(QWidget &window)> showStatus{};
    // Around a trace count the main window runs, and its progress (0..1).
    std::function<void(QWidget &window, bool on)> counting{};
    std::function<void(QWidget &window, double fraction)> progress{};
    // Whenever the main window updates its controls: whether the flood
    // contrast applies to the picture (not to the materials picture).
    std::function<void(QWidget &window, bool allowed)> contrastAllowed{};
};

// False (and logged; fatal in checked builds) when the entry lacks a hook its
// kind needs; the command then stays unregistered.
bool RegisterToolWindow(ViewerTool which, ToolWindowEntry entry);
// The names of the hooks the kind needs that the entry lacks ("reload", ...).
std::vector<std::string> MissingToolWindowHooks(ViewerTool which, const ToolWindowEntry &entry);
// Forgets the factory (tests); an open window stays open.
void UnregisterToolWindow(ViewerTool which);
bool IsToolWindowRegistered(ViewerTool which);

// Opens (or raises) the window; nullptr when it is not registered or not made.
QWidget *ShowToolWindow(ViewerTool which, TFormFieldscopeDraw &main);
// The open window, or nullptr.
QWidget *OpenedToolWindow(ViewerTool which);
void CloseToolWindow(ViewerTool which);
void CloseToolWindows(int level);
void CloseAllProbes();
// Deletes every open window at once, without asking it (the main window they
// work on is going away).
void DestroyToolWindows();
void RefreshAllProbes();
// The refresh of every open window (after each full redraw).
void RefreshToolWindows();

// The hooks of one window; nothing when it is not open.
void RefreshToolWindow(ViewerTool which);
void ReloadToolWindow(ViewerTool which);
void PositionToolWindow(ViewerTool which, int n);
void PositionToolWindow(ViewerTool which, const std::string &name);
void ShowToolWindowStatus(ViewerTool which);
void ShowToolWindowCounting(ViewerTool which, bool on);
void ShowToolWindowProgress(ViewerTool which, double fraction);
void AllowToolWindowContrast(ViewerTool which, bool allowed);

// Registers the windows of every folder of the viewer (RegisterWindows.cpp).
void RegisterViewerWindows();

}  // namespace viewer
