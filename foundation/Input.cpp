/*
 * Asks the user for one line of text in a modal form. The constructor builds and places the
 * controls; the event filter on the edit field and both buttons passes their keys to HandleKey,
 * which leads to Accept or reject(), as the button clicks do. Accept alone sets accepted to true,
 * so after exec() IsAccepted() tells whether Text() is to be used.
 */
#include "foundation/Input.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Design sizes of the form.
constexpr int Margin = 16;
// Two buttons of 105 under an edit field of 240 leave a gap of 30 between them.
constexpr int EditWidth = 240;
constexpr int ButtonWidth = 105, ButtonHeight = 26;

// Changes the size alone; family and weight stay those of the widget's current font.
void SetPointSize(QWidget *w, int points) {
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
}

}  // namespace

TFormInput::TFormInput(QWidget *owner_, const QString &caption, const QString &prompt,
                       const QString &text)
    : QDialog(owner_), owner(owner_) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(caption);

    auto *labelPrompt = new QLabel(this);
    labelPrompt->setObjectName("LabelPrompt");
    labelPrompt->setTextFormat(Qt::PlainText);
    // The size must be set before sizeHint() is taken, since the prompt's width decides where the
    // edit field begins.
    SetPointSize(labelPrompt, 10);
    labelPrompt->setText(prompt + ' ');
    labelPrompt->resize(labelPrompt->sizeHint());

    editInput = new QLineEdit(this);
    editInput->setObjectName("EditInput");
    SetPointSize(editInput, 10);
    editInput->setText(text);
    editInput->installEventFilter(this);

    auto *accept = new QPushButton("Ok <Enter>", this);
    accept->setObjectName("BitBtnAccept");
    auto *cancel = new QPushButton("Cancel <Esc>", this);
    cancel->setObjectName("BitBtnCancel");
    for (QPushButton *b : {accept, cancel}) {
        SetPointSize(b, 8);
        // Without this QDialog would pick a default button of its own; Enter is handled by
        // HandleKey instead.
        b->setAutoDefault(false);
        b->installEventFilter(this);
    }
    connect(accept, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The edit field starts where the prompt ends; the buttons line up under it.
    const int editHeight = editInput->sizeHint().height();
    editInput->setGeometry(Margin + labelPrompt->width(), Margin, EditWidth, editHeight);
    labelPrompt->move(Margin, Margin + (editHeight - labelPrompt->height()) / 2);
    const QRect edit = editInput->geometry();
    // QRect::bottom() is top + height - 1, hence the + 1. With a prompt 100 wide and an edit field
    // 24 high, the field starts at x = 116, the buttons at y = 56, Cancel at x = 251, and the form
    // measures 372 by 98.
    const int buttonTop = edit.bottom() + 1 + Margin;
    accept->setGeometry(edit.left(), buttonTop, ButtonWidth, ButtonHeight);
    cancel->setGeometry(edit.left() + edit.width() - ButtonWidth, buttonTop, ButtonWidth,
                        ButtonHeight);
    setFixedSize(edit.left() + edit.width() + Margin, buttonTop + ButtonHeight + Margin);
    editInput->setFocus();
}

QString TFormInput::Text() const { return editInput->text().trimmed(); }

// The form closes only on an entry that is not blank. Otherwise accepted is false, and the focus
// goes back to the field once the error box returns.
void TFormInput::Accept() {
    if (Text().isEmpty()) {
        accepted = false;
        ErrorBox(this, "No text entered.", windowTitle());
        editInput->setFocus();
        return;
    }
    accepted = true;
    done(QDialog::Accepted);
}

void TFormInput::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred at the first showing only, so a form that is hidden and shown again keeps the place
    // the user gave it.
    if (!shownOnce) {
        shownOnce = true;
        CenterWindow(owner, this);
    }
}

// Enter accepts whichever control has the focus, the Cancel button included, because the filter
// sees the key before the button does.
bool TFormInput::HandleKey(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool TFormInput::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (HandleKey(key))
            return true;
        if (watched == editInput && key->text() == QLatin1String("'")) {
            // insert() replaces a selection and writes at the cursor, just as typing the character
            // would; returning true then keeps the apostrophe itself out.
            editInput->insert(QStringLiteral("\""));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormInput::keyPressEvent(QKeyEvent *event) {
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}
