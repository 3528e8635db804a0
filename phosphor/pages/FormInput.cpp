/*
 * Asks for one line of text in a modal dialog and hands back the trimmed text with a flag that
 * says whether it was confirmed. The OK button and the Enter key both end in Confirm, which alone
 * sets that flag; Cancel, Escape and closing the window leave it false. InputName runs the dialog,
 * and AskName adds the caller's check of the name.
 */
#include "phosphor/pages/FormInput.h"

#include "phosphor/module/Formeditparam.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace glowmix {

// The clock is read while the members are set up, so the time the guard measures includes the
// building of the dialog.
TFormInput::TFormInput(const QString &caption, const QString &prompt, const QString &text, QWidget *owner)
    : QDialog(owner), result(text), openedAtMs(platform::TickCountMs()) {
    setObjectName("FormInput");
    setWindowTitle(caption);
    auto *label = new QLabel(prompt, this);
    label->setObjectName("LabelPrompt");
    edit = new QLineEdit(text, this);
    edit->setObjectName("EditName");
    edit->setMinimumWidth(label->fontMetrics().averageCharWidth() * 32);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("BitBtnOk");
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BitBtnCancel");
    // Enter is handled by the dialog itself, behind the start guard.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        confirmed = false;
        reject();
    });

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Measured last, because the size hint comes from the finished layout.
    setFixedSize(sizeHint());
}

void TFormInput::Confirm() {
    const QString name = QString::fromStdU16String(TrimInputName(edit->text().toStdU16String()));
    // Stored before the test for an empty name: a refused attempt followed by Cancel leaves an
    // empty result, so callers must go by Confirmed, not by the text.
    result = name;
    if (name.isEmpty()) {
        edit->setFocus();
        return;
    }
    confirmed = true;
    accept();
}

void TFormInput::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An Enter 40 ms after the dialog was made is swallowed, one at 100 ms confirms. Both stop
        // here and do not reach QDialog.
        if (platform::TickCountMs() - openedAtMs >= EnterGuardMs)
            Confirm();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        confirmed = false;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormInput::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    edit->setFocus();
}

InputResult InputName(const QString &caption, const QString &prompt, const QString &text) {
    TFormInput dialog(caption, prompt, text, QApplication::activeWindow());
    dialog.exec();
    return {dialog.Result(), dialog.Confirmed()};
}

std::optional<std::u16string> AskName(const QString &caption, const QString &text,
                                      const std::function<std::u16string(const std::u16string &)> &check) {
    const InputResult input = InputName(caption, "Name", text);
    if (!input.confirmed)
        return std::nullopt;
    const std::u16string name = input.text.toStdU16String();
    // The check sees the trimmed name. A refusal ends the request; the user has to start the
    // command again.
    if (const std::u16string refusal = check(name); !refusal.empty()) {
        ModuleDialogLib().Exclamation(refusal.c_str(), caption.toStdU16String().c_str());
        return std::nullopt;
    }
    return name;
}

} // namespace glowmix
