#pragma once

#include <QCursor>
#include <QIcon>

// The page's pictures, compiled into the library: tool-button glyphs by file
// name ("resistor") and the canvas cursors by number, 0 "CRMAIN" to 8 "CRDRAG"
// ("CRMOVE", "CRCROSS", "CRWATCH", "CRDEL", "CRZERO", "CRBREAK", "CRUNION" between).
QIcon ToolGlyph(const char *name);
QCursor CircuitCursor(int number);
