#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;

namespace viewer {

// The question box with up to four buttons carrying the caller's captions
// (Button1..Button4; those without a caption are hidden, each shown one as wide
// as its caption + 30). Buttons answer 1..4; Esc or closing answers 0. The
// default button (1..4) takes the focus when the box is first activated.
class TFormDialogFree : public QDialog {
  public:
    TFormDialogFree(QWidget *owner, const QString &text, const QStringList &buttons,
                    int defaultButton, const QString &caption);

    int Result() const { return boxResult; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void CloseWith(int answer);

    int boxResult = 0;
    int defaultButton;
    bool activated = false;
};

}  // namespace viewer
