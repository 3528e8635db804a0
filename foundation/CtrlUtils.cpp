#include "foundation/CtrlUtils.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>

void SafeSetFocus(QWidget *control) {
    if (!control)
        return;
    for (QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->isVisible() || !w->isEnabled())
            return;
    control->setFocus(Qt::OtherFocusReason);
}

void StackGroupBox(int &top, QWidget *groupBox, bool visible) {
    if (!groupBox)
        return;
    if (groupBox->isHidden() == visible)
        groupBox->setVisible(visible);
    if (groupBox->y() != top)
        groupBox->move(groupBox->x(), top);
    if (visible)
        top += groupBox->height();
}

void PlaceLabel(const QWidget *control, QLabel *label, int gap) {
    if (!control || !label)
        return;
    // Moved by hand, a label in a layout would jump back at the next relayout.
    if (const QWidget *parent = label->parentWidget(); parent && parent->layout() && parent->layout()->indexOf(label) >= 0)
        return;
    gap = std::max(gap, 5);
    // The label's own measure of its caption, margins and frame included, so
    // that no font size clips it.
    const QSize whole = label->sizeHint();
    const int width = whole.width();
    const int height = whole.height();
    label->resize(width, height);
    int left = 0;
    int top = label->y();
    if (label->parentWidget() == control->parentWidget()) {
        left = control->x() - gap - width;
        top = control->y() + (control->height() - height) / 2;
    } else if (const QWidget *parent = label->parentWidget()) {
        left = parent->x() + parent->width() - gap - width;
    }
    label->move(std::max(left, 1), top);
}
