/*
 * Maps the viewer's box kinds to the suite's codes and back, supplies the pictures and implements
 * the message box itself. The Msg functions go through MsgDialog to ShowDialogBox, which takes the
 * suite's code. In TFormDialog the kind is settled first, since flags, picture, buttons and keys
 * depend on it. Buttons and answer keys end in CloseWith, a close from outside in done().
 */
#include "viewer/ui/frames/FDialogs.h"

#include "foundation/CentWnd.h"
#include "foundation/FDialogs.h"
#include "foundation/Scale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace viewer {

namespace {

constexpr int ImageLeft = 16, ImageTop = 16, ImageSize = 32;
constexpr int LabelLeft = 64, LabelTop = 24;
constexpr int ButtonWidth = 90, ButtonHeight = 26, Gap = 20;

// 8 is a gap in the numbering; TFormDialog turns it, like other unknown kinds, into MsgKindInfo.
bool KnownKind(int kind) { return (kind >= 1 && kind <= 7) || kind == 9; }
bool OkOnly(int kind) { return kind == MsgKindInfo || kind == MsgKindStop || kind == MsgKindWarning; }
// Kind 9 is left out, which is all that sets its box apart from that of kind 3.
bool HasKeypadAnswers(int kind) {
    return kind == MsgKindYesNo || kind == MsgKindWarnYesNo || kind == MsgKindYesNoCancel ||
           kind == MsgKindPrint;
}

// The result must be one of the names listed in the TFormDialog constructor, or the box shows no
// picture.
QString ImageOf(int kind) {
    switch (kind) {
    case MsgKindStop: return "stop";
    case MsgKindYesNo:
    case MsgKindYesNoCancel:
    case MsgKindYesNoPlain: return "question";
    case MsgKindWarning:
    case MsgKindWarnYesNo: return "exclamation";
    case MsgKindPrint: return "printer";
    default: return "information";
    }
}

// The drawing order matters: the grey body covers the lower edge of the upper sheet, and the lower
// sheet lies over the body.
QPixmap PrinterImage() {
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10));  // paper in
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 20, 16, 9));  // paper out
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(11, 24), QPointF(21, 24));
    p.setBrush(QColor(0x00, 0xC0, 0x00));
    p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    return pixmap;
}

}  // namespace

QPixmap BoxImage(const QString &name) {
    if (name == "printer")
        return PrinterImage();
    // Stays in force for "information" and for a name not tested here.
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
    if (name == "stop")
        which = QStyle::SP_MessageBoxCritical;
    else if (name == "question")
        which = QStyle::SP_MessageBoxQuestion;
    else if (name == "exclamation")
        which = QStyle::SP_MessageBoxWarning;
    return QApplication::style()->standardIcon(which).pixmap(ImageSize, ImageSize);
}

int SuiteKindOf(int viewerKind) {
    switch (viewerKind) {
    case MsgKindStop: return DlgError;
    case MsgKindYesNo: return DlgYesNo;
    case MsgKindWarning: return DlgWarning;
    case MsgKindWarnYesNo: return DlgWarnYesNo;
    case MsgKindYesNoCancel: return DlgYesNoCancel;
    case MsgKindPrint: return DlgPrint;
    case MsgKindYesNoPlain: return DlgYesNoPlain;
    default: return DlgInfo;
    }
}

// The reverse of SuiteKindOf for the listed kinds. Others do not survive the round trip: 8 becomes
// DlgInfo and comes back as MsgKindInfo.
int ViewerKindOf(int suiteKind) {
    switch (suiteKind) {
    case DlgError: return MsgKindStop;
    case DlgWarning: return MsgKindWarning;
    case DlgYesNo: return MsgKindYesNo;
    case DlgWarnYesNo: return MsgKindWarnYesNo;
    case DlgYesNoCancel: return MsgKindYesNoCancel;
    case DlgPrint: return MsgKindPrint;
    case DlgYesNoPlain: return MsgKindYesNoPlain;
    default: return MsgKindInfo;
    }
}

int MsgDialog(QWidget *owner, int kind, const QString &text, const QString &caption) {
    return ShowDialogBox(owner, SuiteKindOf(kind), text, caption);
}
int MsgInfo(QWidget *owner, const QString &text, const QString &caption) {
    return MsgDialog(owner, MsgKindInfo, text, caption);
}
int MsgError(QWidget *owner, const QString &text, const QString &caption) {
    return MsgDialog(owner, MsgKindStop, text, caption);
}
int MsgYesNo(QWidget *owner, const QString &text, const QString &caption) {
    return MsgDialog(owner, MsgKindYesNo, text, caption);
}
int MsgWarning(QWidget *owner, const QString &text, const QString &caption) {
    return MsgDialog(owner, MsgKindWarning, text, caption);
}

TFormDialog::TFormDialog(QWidget *owner, int kind_, const QString &text, const QString &caption)
    : QDialog(owner), kind(KnownKind(kind_) ? kind_ : MsgKindInfo) {
    setObjectName("FormDialog");
    // CustomizeWindowHint turns off the default title bar buttons, so a close button is requested
    // only for the kinds below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (kind == MsgKindInfo || kind == MsgKindStop) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        boxResult = 0;  // closing the box counts as OK
    }
    setWindowFlags(flags);
    setWindowTitle(caption);
    ScaleForm(this, 10);

    const QString shown = ImageOf(kind);
    for (const char *name : {"information", "stop", "question", "exclamation", "printer"}) {
        auto *image = new QLabel(this);
        image->setObjectName(QString("Image") + QChar(name[0]).toUpper() + QString(name + 1));
        image->setGeometry(ImageLeft, ImageTop, ImageSize, ImageSize);
        image->setPixmap(BoxImage(name));
        image->setVisible(shown == name);
    }
    labelQuestion = new QLabel(text, this);
    labelQuestion->setObjectName("LabelQuestion");
    labelQuestion->setTextFormat(Qt::PlainText);
    labelQuestion->move(LabelLeft, LabelTop);
    labelQuestion->adjustSize();

    struct Button {
        const char *name, *caption;
        int answer;
        bool shown;
    };
    const bool yesNo = !OkOnly(kind);
    const Button buttons[] = {{"BitBtnOk", "OK", 0, !yesNo},
                              {"BitBtnYes", "  &Yes", 1, yesNo},
                              {"BitBtnNo", "  &No", 2, yesNo},
                              {"BitBtnCancel", "  &Cancel", 3, kind == MsgKindYesNoCancel}};
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        button->resize(ButtonWidth, ButtonHeight);
        button->setVisible(b.shown);
        // Copied for the click handler, which runs after the constructor's table is gone.
        const int answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { CloseWith(answer); });
    }
    LayOut();
    CenterWindow(owner, this);
}

void TFormDialog::LayOut() {
    QList<QPushButton *> shown;
    for (const char *name : {"BitBtnOk", "BitBtnYes", "BitBtnNo", "BitBtnCancel"}) {
        auto *button = findChild<QPushButton *>(name);
        // isHidden tells which buttons the constructor switched off even before the box is shown,
        // when isVisible is still false for all of them.
        if (!button->isHidden())
            shown.append(button);
    }
    int rowWidth = -Gap;
    for (QPushButton *b : shown)
        rowWidth += b->width() + Gap;
    const int wider = std::max(labelQuestion->geometry().right() + 1, rowWidth);
    // Half of the free width plus a margin of 20. For kind 6 with a label ending at 200, the row
    // of 3 * 110 - 20 = 310 is the wider, so x is 20 and the window 350; a lone OK under a label
    // ending at 264 starts at 107 in a window of 304.
    int x = (wider - rowWidth + 40) / 2;
    // A short text leaves the picture's lower edge at 48 in charge, so the buttons start at 68; a
    // text ending at 120 moves them to 140.
    const int top = std::max(ImageTop + ImageSize, labelQuestion->geometry().bottom() + 1) + Gap;
    for (QPushButton *b : shown) {
        b->move(x, top);
        x += b->width() + Gap;
    }
    if (!shown.isEmpty()) {
        shown.first()->setDefault(true);
        shown.first()->setFocus();
    }
    setFixedSize(wider + 40, top + ButtonHeight + Gap);
}

void TFormDialog::CloseWith(int answer) {
    boxResult = answer;
    answered = true;
    QDialog::done(answer);
}

void TFormDialog::done(int code) {
    // Closed from outside (title bar, window manager): the preset result holds.
    if (!answered)
        code = boxResult;
    QDialog::done(code);
}

void TFormDialog::keyPressEvent(QKeyEvent *event) {
    // Caught before QDialog, whose own handling of Esc would reject the box and give the preset
    // result instead of 4.
    if (event->key() == Qt::Key_Escape) {
        CloseWith(4);
        return;
    }
    // Compares the typed text, not the key code, so plus and minus work from the main keys as well
    // as the keypad.
    if (HasKeypadAnswers(kind) && (event->text() == "+" || event->text() == "-")) {
        CloseWith(event->text() == "+" ? 1 : 2);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace viewer
