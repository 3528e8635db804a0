#pragma once

#include <functional>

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
// refreshes it after every full redraw of the picture.
//
// How a folder plugs in: write `void RegisterXxxWindows()` that calls
// RegisterToolWindow for each of its windows, and add one call of it to
// RegisterViewerWindows (RegisterWindows.cpp).

enum class ToolWindow {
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

struct ToolWindowEntry {
    // Makes the window (top-level, or a child of the main window shown as a
    // tool window); nullptr when it cannot be made now.
    std::function<QWidget *(TFormFieldscopeDraw &main)> create;
    CloseGroup group = CloseGroup::Session;
    // Closed by CloseAllProbes and refreshed by RefreshAllProbes.
    bool probe = false;
    // Takes the translucency of the pop-up table.
    bool translucent = true;
    // Called after every full redraw of the picture while the window is open.
    std::function<void(QWidget &window)> refresh;
};

void RegisterToolWindow(ToolWindow which, ToolWindowEntry entry);
// Forgets the factory (tests); an open window stays open.
void UnregisterToolWindow(ToolWindow which);
bool IsToolWindowRegistered(ToolWindow which);

// Opens (or raises) the window; nullptr when it is not registered or not made.
QWidget *ShowToolWindow(ToolWindow which, TFormFieldscopeDraw &main);
// The open window, or nullptr.
QWidget *OpenedToolWindow(ToolWindow which);
void CloseToolWindow(ToolWindow which);
void CloseToolWindows(int level);
void CloseAllProbes();
void RefreshAllProbes();
// The refresh of every open window (after each full redraw).
void RefreshToolWindows();

// Registers the windows of every folder of the viewer (RegisterWindows.cpp).
void RegisterViewerWindows();

}  // namespace viewer
