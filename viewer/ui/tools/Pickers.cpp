#include "viewer/ui/tools/Pickers.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

WidthPicker::WidthPicker(QWidget *parent, const char *name, int count) : QComboBox(parent) {
    setObjectName(name);
    for (int i = 1; i <= count; ++i) {
        QPixmap sample(40, 12);
        sample.fill(Qt::white);
        QPainter painter(&sample);
        painter.fillRect(4, 6 - i / 2, 32, i, Qt::black);
        painter.end();
        addItem(QIcon(sample), QString::number(i == 1 ? 1 : i));
    }
    connect(this, &QComboBox::activated, this, [this] {
        if (onPick)
            onPick();
    });
}

void WidthPicker::SetSelectedWidth(int width) {
    setCurrentIndex(std::clamp(width, 1, count()) - 1);
}

int WidthPicker::GetSelectedWidth() const {
    return currentIndex() <= 0 ? 0 : currentIndex() + 1;
}

SizePicker::SizePicker(QWidget *parent, const char *name, int count) : QComboBox(parent) {
    setObjectName(name);
    for (int i = 1; i <= count; ++i)
        addItem(QString::number(i + 1));
    connect(this, &QComboBox::activated, this, [this] {
        if (onPick)
            onPick();
    });
}

void SizePicker::SetSelectedSize(int size) {
    const int index = size - 2;
    setCurrentIndex(index >= 0 && index < count() ? index : 0);
}

int SizePicker::GetSelectedSize() const { return std::max(currentIndex(), 0) + 2; }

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
