#include "foundation/LeavingField.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

class LeavingFilter final : public QObject {
  public:
    LeavingFilter(QWidget *field, std::function<void()> left) : QObject(field), left(std::move(left)) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                left();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> left;
};

}  // namespace

void OnLeavingField(QWidget *field, std::function<void()> left) {
    // An editable combo box holds the focus for its line edit and hands its
    // focus events on by a direct call, which no filter of the line edit sees.
    auto *edit = qobject_cast<QLineEdit *>(field);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        edit = combo->lineEdit();
    if (!edit)
        return;
    QObject::connect(edit, &QLineEdit::returnPressed, field, left);
    field->installEventFilter(new LeavingFilter(field, std::move(left)));
}
