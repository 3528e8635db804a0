/*
 * Builds a question box whose buttons are captioned by the caller and whose size follows its text
 * and buttons. The constructor does the whole layout; a click then goes through CloseWith, which
 * stores the button's number for Result() and ends the dialog. The default button is picked only
 * at the first show.
 */
#include "viewer/ui/frames/FDialFree.h"

#include "foundation/CentWnd.h"
#include "viewer/ui/frames/FDialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace viewer {

namespace {
constexpr int ImageLeft = 16, ImageTop = 16, ImageSize = 32;
constexpr int LabelLeft = 64, LabelTop = 24;
constexpr int ButtonHeight = 26, Gap = 20;
}  // namespace

TFormDialogFree::TFormDialogFree(QWidget *owner, const QString &text, const QStringList &buttons,
                                 int defaultButton_, const QString &caption)
    : QDialog(owner), defaultButton(defaultButton_) {
    setObjectName("FormDialogFree");
    setWindowTitle(caption);
    auto *image = new QLabel(this);
    image->setObjectName("ImageQuestion");
    image->setGeometry(ImageLeft, ImageTop, ImageSize, ImageSize);
    image->setPixmap(BoxImage("question"));
    auto *label = new QLabel(text, this);
    label->setObjectName("LabelQuestion");
    label->setTextFormat(Qt::PlainText);
    label->move(LabelLeft, LabelTop);
    label->adjustSize();

    QList<QPushButton *> shown;
    // Starts one gap below zero, because each button adds its width plus a gap: widths of 60 and
    // 80 give -20 + 80 + 100 = 160.
    int rowWidth = -Gap;
    for (int i = 1; i <= 4; ++i) {
        // An empty caption still uses up its number: with "A", "", "C" the shown buttons answer 1
        // and 3.
        const QString text = i <= buttons.size() ? buttons.at(i - 1) : QString();
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString("Button%1").arg(i));
        button->setVisible(!text.isEmpty());
        if (text.isEmpty())
            continue;
        button->resize(button->fontMetrics().horizontalAdvance(text) + 30, ButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, i] { CloseWith(i); });
        shown.append(button);
        rowWidth += button->width() + Gap;
    }
    const int wider = std::max(label->geometry().right() + 1, rowWidth);
    // Centres the row in a window 40 wider than its content: with a label ending at 264 and a row
    // of 160, x is 72 and 72 is left on the right.
    int x = (wider - rowWidth + 40) / 2;
    const int top = std::max(ImageTop + ImageSize, label->geometry().bottom() + 1) + Gap;
    for (QPushButton *b : shown) {
        b->move(x, top);
        x += b->width() + Gap;
    }
    setFixedSize(wider + 40, top + ButtonHeight + Gap);
    CenterWindow(owner, this);
}

void TFormDialogFree::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (activated)
        return;
    activated = true;
    // A number outside 1 to 4 finds no button and a hidden one is passed over; both leave the
    // focus to Qt.
    if (auto *button = findChild<QPushButton *>(QString("Button%1").arg(defaultButton));
        button && !button->isHidden()) {
        button->setDefault(true);
        button->setFocus();
    }
}

void TFormDialogFree::CloseWith(int answer) {
    boxResult = answer;
    QDialog::done(answer);
}

void TFormDialogFree::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        CloseWith(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace viewer
