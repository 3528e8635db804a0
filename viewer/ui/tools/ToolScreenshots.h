#pragma once

#include "viewer/ui/ViewerWindows.h"

#include <QString>

class QWidget;

namespace viewer {

class TFormFieldscopeDraw;

// Helpers of the screenshot programs of this folder.
namespace tool_screenshots {

// Writes the window's picture as <folder>/fieldscope-<name>.png once pending
// events ran; false, with a line on stderr, when there is none.
bool Save(QWidget *window, const QString &folder, const char *name);
// Triggers the main window's command (its states inspected first) and returns
// the tool window it opened, or nullptr.
QWidget *Command(TFormFieldscopeDraw &main, const char *action, ViewerTool which);

}  // namespace tool_screenshots

// Opens each tool window of this folder from the main window's commands
// (results loaded) and writes <folder>/fieldscope-<window>.png. Returns the
// number of pictures that could not be made.
int WriteToolWindowScreenshots(TFormFieldscopeDraw &main, const QString &folder);

}  // namespace viewer
