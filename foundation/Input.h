#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;

// The suite's one-line text input: LabelPrompt, EditInput, BitBtnAccept
// "Ok <Enter>" and BitBtnCancel "Cancel <Esc>". An apostrophe typed into the edit
// field becomes a double quotation mark, because texts are later stored between
// apostrophes. Accepting an entry that is blank after trimming shows the error box
// "No text entered." (through the installed DialogService) and keeps the form open.
//
// InputText shows it with exec(); tests build it, show() it and drive it.
class TFormInput : public QDialog {
  public:
    // The prompt is shown followed by a blank; text is the starting entry.
    TFormInput(QWidget *owner, const QString &caption, const QString &prompt,
               const QString &text);

    bool IsAccepted() const { return accepted; }
    // The entry, trimmed.
    QString Text() const;

    // What Enter and BitBtnAccept do.
    void Accept();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    bool HandleKey(QKeyEvent *event);

    QPointer<QWidget> owner;
    QLineEdit *editInput = nullptr;
    bool accepted = false;
    bool shownOnce = false;
};
