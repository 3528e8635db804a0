#pragma once

#include "foundation/FDialogs.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

// The suite's message box: an image, the text and a row of buttons, laid out by
// hand so that every box of the suite looks the same. Kinds and results are those
// of FDialogs.h; a kind outside 1..9 is shown as an information box with OK.
//
// The box refuses to close during its first 250 ms (platform::TickCountMs(), so a
// key still held from the previous action cannot dismiss it). Closing it any way
// other than its keys and buttons gives Cancel (OK for the OK-only kinds). Kind 1
// closes itself after 15 ticks of TimerAutoClose (1.5 s).
//
// ShowDialogBox shows it with exec(); tests build it, show() it and drive it with
// key events and clicks on the controls found by objectName.
class TFormDialog : public QDialog {
  public:
    TFormDialog(QWidget *owner, int kind, const QString &text, const QString &caption);
    // A question whose buttons carry the captions (at most four, BitBtnButton1..4);
    // Result() is the pressed button 1..4, 0 for Esc or another close. The
    // default button (1..4) has the focus and takes Enter.
    TFormDialog(QWidget *owner, const QString &text, const QStringList &buttons, int defaultButton,
                const QString &caption);

    int Kind() const { return kind; }
    // The box's answer: MrOk .. MrEsc.
    int Result() const { return boxResult; }
    int AutoCloseCount() const { return autoCloseCount; }

    // One tick of TimerAutoClose (the timer calls it every 100 ms).
    void AutoCloseTick();

    // Every close goes through here and may be refused by the start guard.
    void done(int) override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void SetUp(QWidget *owner, const QString &text, const QString &caption);
    bool HandleKey(QKeyEvent *event);
    bool CloseAllowed();
    void CloseWith(int answer);
    void LayOut(const QString &text);

    int kind;
    int boxResult;
    int autoCloseCount = 0;
    std::uint32_t startTick;
    QStringList captions;  // of the caller's buttons; empty for the kinds' own
    int defaultButton = 0;
    QLabel *labelQuestion = nullptr;
    QTimer *timerAutoClose = nullptr;
};

// Shows the Qt forms for the box functions of FDialogs.h. Without a QApplication,
// or off its thread, the boxes are said on stderr and answered with their defaults.
class QtDialogService final : public DialogService {
  public:
    int ShowDialogBox(QWidget *owner, int kind, const QString &text,
                      const QString &caption) override;
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt,
                   QString &text) override;
    int AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons,
                       int defaultButton, const QString &caption) override;
};

// Programs call this once after creating their QApplication: the forms become
// the service of the process, for every library it loads.
void InstallQtDialogService();

// Where a library that shows boxes for others (the Dialog library, the geometry
// library's road to it) shows one: the service of the process when the host
// installed one, else the suite's forms; stderr where no box can be shown here.
DialogService *ShowingDialogService();
