#pragma once

#include <QString>

namespace viewer {

class TFormFieldscopeDraw;

// Opens each tool window of this folder from the main window's commands
// (results loaded) and writes <folder>/fieldscope-<window>.png. Returns the
// number of pictures that could not be made.
int WriteToolWindowScreenshots(TFormFieldscopeDraw &main, const QString &folder);

}  // namespace viewer
