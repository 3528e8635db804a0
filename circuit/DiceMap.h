#pragma once

#include "circuit/DwSystem.h"

#include <QImage>

// Model-to-pixel transform of the dice map: pixel = trunc(scale * model + offset).
struct Tscale {
    double xScale = 1, xOffset = 0, yScale = -1, yOffset = 0;
    int X(double x) const { return static_cast<int>(xScale * x + xOffset); }
    int Y(double y) const { return static_cast<int>(yScale * y + yOffset); }
};

// The outline centred in a width x height picture with 5 % margins, one scale
// for both axes, y upward.
Tscale DiceScale(const DwSystem &dw, int width, int height);
// A grey picture of the box's size: null for an empty box.
QImage PrepareDicePicture(int width, int height);
// The outline in black on grey; an outline without extent leaves the grey picture.
QImage DrawDiceMap(const DwSystem &dw, int width, int height);
// The boundary of block (1-based) in lime onto a picture made by DrawDiceMap.
void HighlightDie(const DwSystem &dw, int block, QImage &picture);
