#pragma once

#include <QString>

class QWidget;

namespace viewer {

class ViewComplete;

// For the screenshot program: writes fieldscope-legend.png (legend and
// reference vector over the main window), fieldscope-report.png (the report
// panel with its tools), fieldscope-text.png (the text label window) and
// fieldscope-messagebox.png into the folder. mainWindow shows the view;
// picture is its picture widget, which the floating frames sit on. False
// when a picture is missing or of one colour.
bool WriteFramesScreenshots(ViewComplete &view, QWidget &mainWindow, QWidget &picture,
                            const QString &folder);

}  // namespace viewer
