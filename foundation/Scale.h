#pragma once

#include <QString>

class QWidget;

// The global scale factor of forms and their fonts, 1.0 at start-up. The editor
// sets it from how large a design-size panel came out on this screen; forms are
// then scaled back so that they keep their design size times 1.05, and fonts are
// given the point size that keeps their design pixel size.

void SetScaleFactor(double factor);
double GetScaleFactor();

// Nothing when the factor is within 0.001 of 1. Otherwise the form's size and the
// geometry of every child placed without a layout are scaled by
// 1000 / round(factor * 952.38...) (that is 1.05 / factor), then ScaleFonts runs.
void ScaleForm(QWidget *form, int designFontSize);

// Shrinks the form to at most 85 % of the primary screen's width and height.
void FitFormToScreen(QWidget *form);

// Font for a design point size under the current factor: an empty name and size 0
// when the factor is within 0.001 of 1; else size = round(size / factor), and the
// name "Arial" when that size is below 8 (empty otherwise).
struct ScaledFontSpec {
    QString name;
    int size = 0;
};
ScaledFontSpec ScaledFont(int size);

// Gives every text control of the form (buttons, check and radio buttons, group
// boxes, tab widgets and bars, line edits, combo boxes, labels, list and table
// views, text edits; tool buttons only with a non-blank text) its own font of
// ScaledFont(designFontSize). Nothing for size 0 or when ScaledFont gives nothing.
void ScaleFonts(QWidget *form, int designFontSize);
