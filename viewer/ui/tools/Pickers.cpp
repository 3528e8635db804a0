/*
 * A tool button that shows its colour as a filled icon and opens the colour dialog when clicked;
 * onPick runs after a choice made there, not when code sets the colour.
 */
#include "viewer/ui/tools/Pickers.h"

#include <QColorDialog>
#include <QPixmap>

namespace viewer {

ColorPicker::ColorPicker(QWidget *parent, const char *name) : QToolButton(parent) {
    setObjectName(name);
    setMinimumWidth(48);
    SetSelectedColor(0);
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(ToQColor(color), this);
        // A cancelled dialog returns an invalid colour: the old one stays and onPick is not
        // called.
        if (!picked.isValid())
            return;
        SetSelectedColor(FromQColor(picked));
        if (onPick)
            onPick();
    });
}

void ColorPicker::SetSelectedColor(TColor value) {
    color = value;
    QPixmap swatch(32, 12);
    swatch.fill(ToQColor(color));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

}  // namespace viewer
