#pragma once

#include "foundation/ColorType.h"
#include "viewer/ui/frames/RadioGroup.h"

#include <QToolButton>

#include <functional>

namespace viewer {

// A colour swatch that opens the colour dialog; colours are 0x00BBGGRR.
class ColorPicker : public QToolButton {
  public:
    ColorPicker(QWidget *parent, const char *name);
    void SetSelectedColor(TColor color);
    TColor GetSelectedColor() const { return color; }
    std::function<void()> onPick;

  private:
    TColor color = 0;
};

}  // namespace viewer
