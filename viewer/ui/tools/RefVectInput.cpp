/*
 * Lets the user type the value the reference vector stands for and hands it to the view model. OK,
 * Apply and Return go through ApplyParam, which checks the text, stores it, redraws, and then
 * reads the value back, because the redraw may have changed it. The order matters: a read before
 * the redraw would miss that change. The open window is kept in a file-level guarded pointer that
 * the constructor sets.
 */
#include "viewer/ui/tools/RefVectInput.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

// A QPointer turns null when the window is deleted, so after a close Instance() returns null and
// not a dangling pointer.
QPointer<TFormRefVectInput> instance;
const char *const Caption = "Reference vector";

QPushButton *Button(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    QFont small = button->font();
    small.setPointSize(8);
    button->setFont(small);
    return button;
}

}  // namespace

TFormRefVectInput::TFormRefVectInput(ViewComplete &view, std::function<void()> redraw, QWidget *owner)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), view(view), redraw(std::move(redraw)),
      owner(owner) {
    instance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("FormRefVectInput");
    setWindowTitle(Caption);
    auto *prompt = new QLabel("Value", this);
    prompt->setObjectName("LabelInput");
    editInput = new QLineEdit(QString::fromStdString(view.RefVectorText()), this);
    editInput->setObjectName("EditInput");
    for (QWidget *large : {static_cast<QWidget *>(prompt), static_cast<QWidget *>(editInput)}) {
        QFont font = large->font();
        font.setPointSize(10);
        large->setFont(font);
    }
    auto *toMax = Button(this, "SpeedButtonSetMax", "Set value to max");
    auto *ok = Button(this, "BitBtnOk", "OK");
    auto *apply = Button(this, "BitBtnApply", "Apply");
    auto *closeButton = Button(this, "BitBtnClose", "Close");
    auto *inputRow = new QHBoxLayout;
    inputRow->addWidget(prompt);
    inputRow->addWidget(editInput, 1);
    inputRow->addWidget(toMax);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(inputRow);
    layout->addLayout(buttons);

    // Fills in the field and applies nothing; the value takes effect with OK, Apply or Return.
    connect(toMax, &QPushButton::clicked, this, [this] {
        editInput->setText(QString::fromStdString(FormatG12(this->view.largestMagnitude)));
    });
    // A refused value keeps the window open, so the text can be corrected.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ApplyParam())
            close();
    });
    connect(apply, &QPushButton::clicked, this, &TFormRefVectInput::ApplyParam);
    connect(editInput, &QLineEdit::returnPressed, this, &TFormRefVectInput::ApplyParam);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

TFormRefVectInput *TFormRefVectInput::Instance() { return instance; }

void TFormRefVectInput::showEvent(QShowEvent *event) {
    // Centres on the first show alone, so a window the user has moved stays put when it is hidden
    // and shown again. The size is settled first because centring depends on it.
    if (!shownOnce) {
        shownOnce = true;
        adjustSize();
        CenterWindow(owner, this);
    }
    QWidget::showEvent(event);
}

bool TFormRefVectInput::ApplyParam() {
    // With no active pair there is nothing to set: this returns false without a box, and OK leaves
    // the window open.
    if (view.ActiveVectorParams() == nullptr)
        return false;
    const QString text = editInput->text().trimmed();
    double value = 0;
    bool ok = false;
    TextToDouble(text, value, ok);
    // Written as !(value > 0) so that NaN is refused along with zero and negative numbers;
    // infinity needs the separate test.
    if (!ok || !(value > 0) || !std::isfinite(value)) {
        ErrorBox(this, "Invalid value.", Caption);
        editInput->setFocus();
        return false;
    }
    view.SetRefVectorText(text.toStdString());
    view.refVectorFixedLength = false;
    if (redraw)
        redraw();
    // The reference frame may have had to clip the arrow and changed the value.
    double held = 0;
    TextToDouble(QString::fromStdString(view.RefVectorText()), held, ok);
    // The tolerance is 1% of the typed value. For 200 typed, 199 held differs by 1, within 2, and
    // passes silently; 150 held differs by 50 and is reported as "reduced". The value counts as
    // accepted either way.
    if (ok && std::abs(held - value) > 0.01 * value)
        InfoBox(this,
                QString("Warning: value has been ") + (held > value ? "increased" : "reduced") + " to " +
                    QString::fromStdString(view.RefVectorText()),
                Caption);
    return true;
}

}  // namespace viewer
