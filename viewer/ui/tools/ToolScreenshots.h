#pragma once

#include <QString>

namespace viewer {

class ViewComplete;

// Writes <folder>/fieldscope-<window>.png for each tool window opened over
// the view (results loaded, a variable active). Returns the number of
// pictures that could not be made.
int WriteToolWindowScreenshots(ViewComplete &view, const QString &folder);

}  // namespace viewer
