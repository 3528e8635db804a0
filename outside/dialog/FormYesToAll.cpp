/*
 * Lays out a question with five answer buttons and keeps the chosen answer for the caller to read
 * after exec. The buttons, Esc and the dialog's own closing all pass through CloseWith, which
 * applies the start guard and stores the answer before it ends the dialog.
 */
#include "outside/dialog/FormYesToAll.h"

#include "foundation/CentWnd.h"
#include "outside/dialog/DialogExports.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t StartGuardMs = 250;
}

TFormYesToAll::TFormYesToAll(QWidget *owner, const QString &text, const QString &caption)
    : QDialog(owner), answer(DlgResultCancel), startTick(platform::TickCountMs()) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(caption);
    QFont formFont = font();
    formFont.setBold(true);
    formFont.setPointSize(8);
    setFont(formFont);

    auto *image = new QLabel(this);
    image->setObjectName("ImageQuestion");
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *label = new QLabel(text, this);
    label->setObjectName("LabelQuestion");
    label->setWordWrap(true);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 40);

    auto *top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(label, 1);

    struct Button {
        const char *name;
        const char *caption;
        std::int32_t result;
    };
    const Button buttons[] = {{"BitBtnYes", "&Yes", DlgResultYes},
                              {"BitBtnYesToAll", "Yes to &all", DlgResultYesToAll},
                              {"BitBtnNo", "&No", DlgResultNo},
                              {"BitBtnNoToAll", "N&o to all", DlgResultNoToAll},
                              {"BitBtnCancel", "&Cancel", DlgResultCancel}};
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const Button &b : buttons) {
        auto *button = new QPushButton(tr(b.caption), this);
        button->setObjectName(b.name);
        // Otherwise QDialog would make the focused button its default and Enter would press it.
        button->setAutoDefault(false);
        // Copied for the lambda, because the button table is gone when a click arrives.
        const std::int32_t result = b.result;
        connect(button, &QPushButton::clicked, this, [this, result] { CloseWith(result); });
        row->addWidget(button);
    }
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(20);
    layout->addLayout(top);
    layout->addLayout(row);
    setFixedSize(sizeHint());
    findChild<QPushButton *>("BitBtnYes")->setFocus();
    CenterWindow(owner, this);
}

void TFormYesToAll::CloseWith(std::int32_t result) {
    std::uint32_t now = platform::TickCountMs();
    // If the start is 4294967200 and now is 50, the start becomes 50: this call is refused and
    // closing works from 300 on.
    if (now < startTick)  // the counter wrapped
        startTick = now;
    if (now - startTick < StartGuardMs)
        return;
    answer = result;
    // Calls the base directly, as the override would lead back here. The dialog code is 0 for
    // every answer; Result() tells them apart.
    QDialog::done(0);
}

// QDialog's accept, reject and window close end up here, so they are guarded too.
void TFormYesToAll::done(int) { CloseWith(answer); }

void TFormYesToAll::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        CloseWith(DlgResultCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}
