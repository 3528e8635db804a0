#pragma once

#include <QIcon>

namespace viewer {

// Small pictures of the report's tool buttons, drawn here rather than loaded:
// "Open", "Save", "Print", "Cut", "Copy", "Paste", "Undo", "SelectAll",
// "AlignLeft", "AlignCenter", "AlignRight" and "Bullets". Others give a null icon.
QIcon ReportGlyph(const char *name);

}  // namespace viewer
