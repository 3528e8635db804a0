#include "viewer/ui/tools/Pickers.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QGroupBox>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace viewer {

ColorPicker::ColorPicker(QWidget *parent, const char *name) : QToolButton(parent) {
    setObjectName(name);
    setMinimumWidth(48);
    SetSelectedColor(0);
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(ToQColor(color), this);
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

RadioGroup::RadioGroup(QWidget *parent, const char *name, const QString &caption,
                       const QStringList &items)
    : box(new QGroupBox(caption, parent)), buttons(new QButtonGroup(box)) {
    setParent(box);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], box);
        button->setObjectName(QString(name) + "_" + QString::number(i));
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    QObject::connect(buttons, &QButtonGroup::idClicked, box, [this] {
        if (onClick)
            onClick();
    });
}

int RadioGroup::ItemIndex() const { return buttons->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
    if (QAbstractButton *button = buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: an exclusive group keeps its checked button otherwise.
    if (QAbstractButton *checked = buttons->checkedButton()) {
        buttons->setExclusive(false);
        checked->setChecked(false);
        buttons->setExclusive(true);
    }
}

}  // namespace viewer
