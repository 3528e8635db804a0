#pragma once

#include "foundation/FDialogs.h"

namespace platform {
class IniFile;
}

namespace viewer {

// Shows the viewer's own boxes for foundation's box functions: TFormDialog
// (the suite's kinds translated to the viewer's), TFormDialogFree and
// TFormInfoText. A self-closing note and the one-line input stay the suite's.
// The settings (may be none) keep the text window's bounds.
class ViewerDialogService final : public DialogService {
  public:
    explicit ViewerDialogService(platform::IniFile *settings = nullptr) : settings(settings) {}
    void SetSettings(platform::IniFile *iniFile) { settings = iniFile; }

    int ShowDialogBox(QWidget *owner, int kind, const QString &text,
                      const QString &caption) override;
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt,
                   QString &text) override;
    int AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons,
                       int defaultButton, const QString &caption) override;
    void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                      const QString &text) override;

  private:
    platform::IniFile *settings;
};

// The program calls this once after creating its QApplication (and again when
// its settings file is open). The service lives until the program ends.
void InstallViewerDialogs(platform::IniFile *settings);

}  // namespace viewer
