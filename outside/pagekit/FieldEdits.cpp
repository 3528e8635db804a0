/*
 * Hooks one callback to the Qt signals that only user actions emit, chosen by the control's
 * runtime type; a control of another type stays unconnected.
 */
#include "outside/pagekit/FieldEdits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace pagekit {

void OnUserEdit(QWidget *control, std::function<void()> edited) {
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (QLineEdit *edit = combo->lineEdit())
            QObject::connect(edit, &QLineEdit::textEdited, control, edited);
        // Picking an item emits no textEdited, so an editable combo box needs both connections.
        QObject::connect(combo, &QComboBox::activated, control, edited);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QObject::connect(edit, &QLineEdit::textEdited, control, edited);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, control, edited);
    }
}

}  // namespace pagekit
