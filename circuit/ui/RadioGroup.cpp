/*
 * Wraps an exclusive QButtonGroup whose button ids are the item positions, so the checked id
 * serves directly as the selected index, -1 when nothing is checked.
 */
#include "circuit/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), buttons(new QButtonGroup(this)) {
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i]);
        button->setObjectName(QStringLiteral("Item%1").arg(i));
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked is not emitted by setChecked, so SetItemIndex never runs onClick.
    connect(buttons, &QButtonGroup::idClicked, this, [this] {
        if (onClick)
            onClick();
    });
}

int TRadioGroup::ItemIndex() const { return buttons->checkedId(); }

int TRadioGroup::ItemCount() const { return static_cast<int>(buttons->buttons().size()); }

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton *button = buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked unless told otherwise.
    buttons->setExclusive(false);
    for (QAbstractButton *button : buttons->buttons())
        button->setChecked(false);
    // Exclusivity must come back after the clearing, or later clicks could leave several buttons
    // checked.
    buttons->setExclusive(true);
}
