#include "foundation/CtrlUtils.h"

#include <QWidget>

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
