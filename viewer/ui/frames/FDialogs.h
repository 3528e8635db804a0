#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace viewer {

// The title of the viewer's boxes.
inline const QString ViewerCaption = QStringLiteral("Glimra VIEW");

// The viewer's box kinds. They differ from the suite's codes of
// foundation/FDialogs.h; MsgDialog translates, so a test's DialogService sees
// the suite's kinds. Results are the suite's: 0 OK, 1 Yes, 2 No, 3 Cancel or
// closed otherwise, 4 Esc.
enum : int {
    MsgKindInfo = 1,         // information, OK
    MsgKindStop = 2,         // stop, OK
    MsgKindYesNo = 3,        // question, Yes No
    MsgKindWarning = 4,      // exclamation, OK
    MsgKindWarnYesNo = 5,    // exclamation, Yes No
    MsgKindYesNoCancel = 6,  // question, Yes No Cancel
    MsgKindPrint = 7,        // printer, Yes No
    MsgKindYesNoPlain = 9    // question, Yes No, no "+" and "-" keys
};

int SuiteKindOf(int viewerKind);
int ViewerKindOf(int suiteKind);

// Shows a box through the installed DialogService; returns its result.
int MsgDialog(QWidget *owner, int kind, const QString &text, const QString &caption);
int MsgInfo(QWidget *owner, const QString &text, const QString &caption);
int MsgError(QWidget *owner, const QString &text, const QString &caption);
int MsgYesNo(QWidget *owner, const QString &text, const QString &caption);
int MsgWarning(QWidget *owner, const QString &text, const QString &caption);

// The viewer's message box: an image, the text and the kind's buttons in a row
// centred under it. Kinds 1 and 2 have a close button that answers OK; any
// other kind closed from outside answers Cancel. Esc answers 4; "+" and "-"
// answer Yes and No in kinds 3, 5, 6 and 7. A kind outside the table is shown
// as kind 1. The service shows it with exec(); tests show() it and drive it.
class TFormDialog : public QDialog {
  public:
    TFormDialog(QWidget *owner, int kind, const QString &text, const QString &caption);

    int Kind() const { return kind; }
    int Result() const { return boxResult; }

    void done(int) override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void CloseWith(int answer);
    void LayOut();

    int kind;
    int boxResult = 3;
    bool answered = false;
    QLabel *labelQuestion = nullptr;
};

// A 32 x 32 picture for the boxes: "information", "stop", "question",
// "exclamation" or "printer".
QPixmap BoxImage(const QString &name);

}  // namespace viewer
