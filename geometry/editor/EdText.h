#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace platform {
class IniFile;
}

// The text to store from the lines of the notes editor: blank lines at the end
// dropped, every line right-trimmed, an empty line kept as one blank (so the
// stored text has no empty line), lines joined by line feeds.
QString NotesTextFromLines(const QStringList &lines);

// The notes editor: edits the drawing's free comment. Modal; "Save" is enabled by
// the first change, and closing a changed text otherwise asks whether to save it.
// The window size is kept in the settings, section "Notes", keys "X-szie" and "Y-szie".
class TFormEdComment final : public QDialog {
  public:
    // settings: null keeps the size nowhere.
    TFormEdComment(QWidget *owner, const QString &text, platform::IniFile *settings);

    bool Saved() const { return saving && modified; }
    QString Text() const;
    void done(int result) override;

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    platform::IniFile *settings;
    QPlainTextEdit *memo;
    QPushButton *buttonSave;
    bool firstShow = true;
    bool typing = false;
    bool modified = false;
    bool saving = false;
};

// Runs the notes editor; true, with text replaced, only when a changed text was saved.
bool EditNotes(QWidget *owner, QString &text, platform::IniFile *settings);
