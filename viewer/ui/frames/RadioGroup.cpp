/*
 * Builds a captioned box of radio buttons and uses each item's index as its button id, so choice
 * and clicks pass through one QButtonGroup. A user's click runs onClick if it is set. SetItemIndex
 * checks a button without a click, so onClick does not run.
 */
#include "viewer/ui/frames/RadioGroup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace viewer {

RadioGroup::RadioGroup(QWidget *parent, const char *name, const QString &caption,
                       const QStringList &items)
    : box(new QGroupBox(caption, parent)), buttons(new QButtonGroup(box)) {
    // The box deletes this object as its child, so it has to be created with new and not deleted
    // by other code.
    setParent(box);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], box);
        button->setObjectName(QString(name) + "_" + QString::number(i));
        buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // A box taller than its buttons keeps them together at the top.
    layout->addStretch(1);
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
