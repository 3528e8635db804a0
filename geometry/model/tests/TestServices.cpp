/*
 * Keeps the bitmap at the size a test has set, and records the active area and mirror axis for it
 * to read.
 */
#include "geometry/model/tests/TestServices.h"

TestEditor::TestEditor(int w, int h, bool paintBox)
    : width(w), height(h), withPaintBox(paintBox), bitmap(w, h, QImage::Format_RGB32) {
    bitmap.fill(Qt::black);
}

// With an unchanged size the bitmap and its pixels are kept.
void TestEditor::FitBitmap() {
    if (bitmap.width() != width || bitmap.height() != height)
        bitmap = QImage(width, height, QImage::Format_RGB32);
}

void TestEditor::SetActiveArea(int x1, int y1, int x2, int y2) {
    activeArea[0] = x1;
    activeArea[1] = y1;
    activeArea[2] = x2;
    activeArea[3] = y2;
}

void TestEditor::SetMirrorAxis(bool bothSides, int axisX) {
    mirrorBoth = bothSides;
    mirrorAxis = axisX;
}
