/*
 * Shows read-only text in a dialog that remembers its place. The first show restores the bounds,
 * and done() stores them. The settings pointer may be null; otherwise it must stay valid until the
 * dialog has closed.
 */
#include "viewer/ui/frames/InfoText.h"

#include "viewer/ui/frames/FramePlacement.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace viewer {

TFormInfoText::TFormInfoText(QWidget *owner, platform::IniFile *settings_,
                             const QString &positionKey_, const QString &caption,
                             const QString &text)
    : QDialog(owner), settings(settings_), positionKey(positionKey_) {
    setObjectName("FormInfoText");
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName("MemoInfoText");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(QStringList(text.split('\n')).join('\n'));
    auto *exit = new QPushButton("Close <Esc>", this);
    exit->setObjectName("BitBtnExit");
    // The button takes the same way out as Esc: reject() leads to done(), where the bounds are
    // saved.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addLayout(buttons);
    setMinimumSize(410, 200);
    resize(496, 412);
}

void TFormInfoText::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Restored on the first show, so a later show of the same dialog keeps the place the user gave
    // it.
    if (!shownOnce && settings)
        frames::RestoreWindowBounds(*settings, positionKey.toStdString(), *this);
    shownOnce = true;
}

// The bounds are read before QDialog::done hides the window.
void TFormInfoText::done(int code) {
    if (settings)
        frames::SaveWindowBounds(*settings, positionKey.toStdString(), *this);
    QDialog::done(code);
}

}  // namespace viewer
