#pragma once

#include <QDialog>

namespace platform {
class IniFile;
}

namespace viewer {

// A sizeable window showing a longer text (model information) read-only in
// MemoInfoText, closed by BitBtnExit "Close <Esc>". Its bounds are restored
// from the settings section named by the position key on the first show and
// saved there on closing; without settings it opens at its design size.
class TFormInfoText : public QDialog {
  public:
    TFormInfoText(QWidget *owner, platform::IniFile *settings, const QString &positionKey,
                  const QString &caption, const QString &text);

  protected:
    void showEvent(QShowEvent *event) override;
    void done(int code) override;

  private:
    platform::IniFile *settings;
    QString positionKey;
    bool shownOnce = false;
};

}  // namespace viewer
