#pragma once

#include "foundation/ColorType.h"

#include <QStringList>
#include <QToolButton>

#include <functional>

class QButtonGroup;
class QGroupBox;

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

// A captioned group of radio buttons with an item index, named after the group.
// Owned by its box, so it goes with the window.
class RadioGroup : public QObject {
  public:
    RadioGroup(QWidget *parent, const char *name, const QString &caption,
               const QStringList &items);
    QGroupBox *Box() const { return box; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void()> onClick;

  private:
    QGroupBox *box;
    QButtonGroup *buttons;
};

}  // namespace viewer
