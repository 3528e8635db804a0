#pragma once

#include <QString>

namespace viewer {

class TFormFieldscopeDraw;

// The vector window with a pair shown, the line probe with its chart and the
// frame probe, each with a probe placed, opened from their menus as
// <folder>/fieldscope-<window>.png. Returns the number of pictures not made.
int WriteVectorProbeScreenshots(TFormFieldscopeDraw &main, const QString &folder);

}  // namespace viewer
