/*
 * Shows the suite's modal message boxes and answers the calls of DialogService with them. Both
 * constructors of the form go through SetUp, which prepares the window and the timer and has
 * LayOut place the controls. From then on button clicks, keys, timer ticks and window closes all
 * lead to CloseWith, which asks the start guard, stores the answer in boxResult and ends exec();
 * Result() reads it afterwards. The service functions build one form per call on the stack, or
 * pass the call to the stderr service where widgets cannot be used.
 */
#include "foundation/FormDialog.h"

#include "foundation/CentWnd.h"
#include "foundation/Input.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::uint32_t StartGuardMs = 250;
constexpr int AutoCloseTicks = 15;

// Design positions of the form.
constexpr int ImageLeft = 16, ImageTop = 16, ImageSize = 32;
constexpr int LabelTop = 24;
constexpr int ButtonHeight = 26;
constexpr int Gap = 20;

// Both tests compare ranges of kind numbers, so a new kind must be numbered on the right side of
// these bounds.
bool HasOk(int kind) { return kind >= DlgInfo && kind <= DlgWarning; }
bool HasYesNo(int kind) { return kind >= DlgYesNo && kind <= DlgYesNoPlain; }

}  // namespace

// boxResult is chosen from the checked kind, which works because kind is declared before boxResult
// in the class. The guard time counts from here, not from the moment the box is shown.
TFormDialog::TFormDialog(QWidget *owner, int kind_, const QString &text, const QString &caption)
    : QDialog(owner), kind(kind_ >= DlgNote && kind_ <= DlgYesNoPlain ? kind_ : DlgInfo),
      boxResult(HasOk(kind) ? MrOk : MrCancel), startTick(platform::TickCountMs()) {
    SetUp(owner, text, caption);
}

// The fixed kind gives the question image and keeps HasOk false, so Enter is left to the buttons.
// Captions after the fourth are dropped, and 0 stands as the answer until a button is pressed.
TFormDialog::TFormDialog(QWidget *owner, const QString &text, const QStringList &buttons, int defaultButton_,
                         const QString &caption)
    : QDialog(owner), kind(DlgYesNoCancel), boxResult(0), startTick(platform::TickCountMs()),
      captions(buttons.mid(0, 4)), defaultButton(defaultButton_) {
    SetUp(owner, text, caption);
}

void TFormDialog::SetUp(QWidget *owner, const QString &text, const QString &caption) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (HasOk(kind))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(caption);
    // The font has to be set before LayOut runs, because LayOut measures the callers' captions
    // with the form's fontMetrics().
    QFont formFont = font();
    formFont.setBold(true);
    formFont.setPointSize(8);
    setFont(formFont);

    timerAutoClose = new QTimer(this);
    timerAutoClose->setObjectName("TimerAutoClose");
    timerAutoClose->setInterval(100);
    connect(timerAutoClose, &QTimer::timeout, this, [this] { AutoCloseTick(); });

    LayOut(text);
    CenterWindow(owner, this);
}

void TFormDialog::LayOut(const QString &text) {
    // All images sit where the information image is; the kind's one is shown.
    struct Image {
        const char *name;
        QStyle::StandardPixmap pixmap;
        bool shown;
    };
    const Image images[] = {
        {"ImageInformation", QStyle::SP_MessageBoxInformation, kind == DlgNote || kind == DlgInfo},
        {"ImageStop", QStyle::SP_MessageBoxCritical, kind == DlgError},
        {"ImageQuestion", QStyle::SP_MessageBoxQuestion,
         kind == DlgYesNo || kind == DlgYesNoCancel || kind == DlgYesNoPlain},
        {"ImageExclamation", QStyle::SP_MessageBoxWarning,
         kind == DlgWarning || kind == DlgWarnYesNo},
        // No standard printer image: the icon theme's, else the information one.
        {"ImagePrinter", QStyle::SP_MessageBoxInformation, kind == DlgPrint},
    };
    for (const Image &im : images) {
        auto *label = new QLabel(this);
        label->setObjectName(im.name);
        QIcon icon = style()->standardIcon(im.pixmap);
        if (QLatin1String(im.name) == QLatin1String("ImagePrinter"))
            icon = QIcon::fromTheme("document-print", icon);
        QPixmap pixmap = icon.pixmap(ImageSize, ImageSize);
        label->setPixmap(pixmap);
        label->setGeometry(ImageLeft, ImageTop, ImageSize, ImageSize);
        label->setVisible(im.shown);
    }

    labelQuestion = new QLabel(this);
    labelQuestion->setObjectName("LabelQuestion");
    // Plain text keeps Qt from reading markup into a message that happens to contain tags.
    labelQuestion->setTextFormat(Qt::PlainText);
    QFont labelFont("MS Sans Serif");
    labelFont.setBold(true);
    labelFont.setPixelSize(13);
    labelQuestion->setFont(labelFont);
    labelQuestion->setText(text);
    labelQuestion->move(ImageLeft + ImageSize + 8, LabelTop);
    labelQuestion->resize(labelQuestion->sizeHint());

    struct Button {
        QString name, caption;
        int width, answer;
        bool shown;
    };
    QList<Button> buttons;
    if (captions.isEmpty()) {
        buttons = {
            {"BitBtnOk", "OK", 77, MrOk, HasOk(kind)},
            {"BitBtnYes", "  &Yes  ", 89, MrYes, HasYesNo(kind)},
            {"BitBtnNo", "  &No  ", 89, MrNo, HasYesNo(kind)},
            {"BitBtnCancel", "  &Cancel", 109, MrCancel, kind == DlgYesNoCancel},
        };
    } else {
        // The caller's captions answer 1..4, each button at least as wide as Yes.
        for (int i = 0; i < captions.size(); ++i)
            buttons.append({QString("BitBtnButton%1").arg(i + 1), captions[i],
                            std::max(89, fontMetrics().horizontalAdvance(captions[i]) + 30), i + 1, true});
    }
    QList<QPushButton *> row;
    int rowWidth = 0;
    // Hidden buttons are created too, so they can be found by objectName, but they take no part in
    // row or rowWidth. For Yes and No, rowWidth becomes 89 + 20 + 89 = 198.
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        button->resize(b.width, ButtonHeight);
        button->setVisible(b.shown);
        button->installEventFilter(this);
        const int answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { CloseWith(answer); });
        if (!b.shown)
            continue;
        rowWidth += (row.isEmpty() ? 0 : Gap) + b.width;
        row.append(button);
    }
    // A defaultButton without a matching caption finds no button; preferred then stays null and
    // the first button of the row gets the focus.
    QPushButton *preferred = nullptr;
    if (!captions.isEmpty())
        preferred = findChild<QPushButton *>(QString("BitBtnButton%1").arg(defaultButton));
    else if (HasYesNo(kind))
        preferred = findChild<QPushButton *>("BitBtnYes");
    if (preferred)
        preferred->setDefault(true);

    // The wider of row and text sets the width. With Yes and No (198) and a label 100 wide,
    // labelRight is 56 + 100 = 156, the form is 198 + 40 = 238 wide and the buttons start at x =
    // 20 and 129. With a label 16 high the image reaches lower, so bottom is 48, the buttons sit
    // at y = 68 and the form is 114 high.
    const int labelRight = labelQuestion->x() + labelQuestion->width();
    const int formWidth = std::max(rowWidth, labelRight) + 2 * Gap;
    const int bottom = std::max(labelQuestion->y() + labelQuestion->height(), ImageTop + ImageSize);
    int x = (formWidth - rowWidth) / 2;
    for (QPushButton *button : row) {
        button->move(x, bottom + Gap);
        x += button->width() + Gap;
    }
    const int height = row.isEmpty() ? bottom + Gap : bottom + Gap + ButtonHeight + Gap;
    setFixedSize(formWidth, height);
    if (preferred)
        preferred->setFocus();
    else if (!row.isEmpty())
        row.first()->setFocus();
}

void TFormDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (kind == DlgNote)
        timerAutoClose->start();
}

// Public, so it can be called for a box of another kind; the check keeps such a box open.
void TFormDialog::AutoCloseTick() {
    if (kind != DlgNote)
        return;
    // Using >= rather than == lets a later tick try again when the start guard refuses the close
    // at the fifteenth.
    if (++autoCloseCount >= AutoCloseTicks)
        CloseWith(boxResult);
}

// Tells whether the start guard has run out; CloseWith asks it before every close.
bool TFormDialog::CloseAllowed() {
    std::uint32_t now = platform::TickCountMs();
    // A wrapped counter starts the guard anew: with startTick 4294967200 and now 50, startTick
    // becomes 50 and the box can close from tick 300 on.
    if (now < startTick)  // the counter wrapped
        startTick = now;
    return now - startTick >= StartGuardMs;
}

// A refused close returns before anything is changed, so boxResult keeps its preset answer and the
// timer goes on running.
void TFormDialog::CloseWith(int answer) {
    if (!CloseAllowed())
        return;
    boxResult = answer;
    timerAutoClose->stop();
    // The base class is called by name, since a plain done() would come back here through the
    // override without end.
    QDialog::done(answer);
}

// QDialog's reject() arrives here, for instance from the title bar's close button. The argument is
// dropped because boxResult already holds the answer for a close without a choice.
void TFormDialog::done(int) { CloseWith(boxResult); }

// Returns true when the key is used up, even if the guard refused the close; a key held too early
// therefore goes no further to the button or to QDialog.
bool TFormDialog::HandleKey(QKeyEvent *event) {
    const int key = event->key();
    // Left to QDialog, Esc would end in reject() and answer with boxResult instead of MrEsc.
    if (key == Qt::Key_Escape) {
        CloseWith(captions.isEmpty() ? MrEsc : 0);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HasOk(kind)) {
        CloseWith(MrOk);
        return true;
    }
    // Only the plus of the numeric keypad answers Yes, and only for a box without the caller's
    // captions.
    if (key == Qt::Key_Plus && event->modifiers().testFlag(Qt::KeypadModifier) && captions.isEmpty() &&
        kind >= DlgYesNo && kind <= DlgPrint) {
        CloseWith(MrYes);
        return true;
    }
    return false;
}

// The focused button receives the keys before the form does, so HandleKey has to look at them
// here; keyPressEvent serves those that reach the form itself.
bool TFormDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFormDialog::keyPressEvent(QKeyEvent *event) {
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

namespace {

// Boxes are widgets: only on the thread of a QApplication.
bool HaveWidgets() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

int QtDialogService::ShowDialogBox(QWidget *owner, int kind, const QString &text,
                                   const QString &caption) {
    if (!HaveWidgets())
        return StderrDialogService()->ShowDialogBox(owner, kind, text, caption);
    TFormDialog form(owner, kind, text, caption);
    form.exec();
    return form.Result();
}

bool QtDialogService::InputText(QWidget *owner, const QString &caption, const QString &prompt,
                                QString &text) {
    if (!HaveWidgets())
        return StderrDialogService()->InputText(owner, caption, prompt, text);
    TFormInput form(owner, caption, prompt, text);
    form.exec();
    if (!form.IsAccepted())
        return false;
    // Written only after acceptance, so a cancelled form leaves the caller's text as it was.
    text = form.Text();
    return true;
}

int QtDialogService::AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons,
                                    int defaultButton, const QString &caption) {
    if (!HaveWidgets())
        return StderrDialogService()->AskWithButtons(owner, text, buttons, defaultButton, caption);
    // With an empty list the form would fall back to its own Yes, No and Cancel, whose answers are
    // not button numbers.
    if (buttons.isEmpty())
        return 0;
    TFormDialog form(owner, text, buttons, defaultButton, caption);
    form.exec();
    return form.Result();
}

// The thread is checked first, so even an installed service is passed over where widgets cannot be
// used. The caller does not own the result.
DialogService *ShowingDialogService() {
    if (!HaveWidgets())
        return StderrDialogService();
    if (DialogService *installed = InstalledDialogService())
        return installed;
    static QtDialogService forms;
    return &forms;
}

void InstallQtDialogService() {
    // Static because SetDialogService is given its address, which has to stay valid after this
    // function returns.
    static QtDialogService service;
    SetDialogService(&service);
}
