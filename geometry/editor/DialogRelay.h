#pragma once

#include "foundation/FDialogs.h"

struct DialogLibrary;

// The geometry library's road for its boxes (the document's, the serializer's and
// the editor's), set with SetLibraryDialogRoad: every box and question goes to
// the Dialog library's entry of its kind, where the host can gather the boxes
// that only inform and which shows them with the service of the process. What
// the Dialog library has no entry for (a text to type, a question with the
// caller's buttons, a longer text), and a box whose entry is missing, goes
// straight to that service (ShowingDialogService).
class DialogRelay final : public DialogService {
  public:
    explicit DialogRelay(DialogLibrary &dialog);
    int ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption) override;
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &text) override;
    int AskWithButtons(QWidget *owner, const QString &text, const QStringList &buttons, int defaultButton,
                       const QString &caption) override;
    void ShowInfoText(QWidget *owner, const QString &positionKey, const QString &caption,
                      const QString &text) override;

  private:
    DialogLibrary &dialog;
};
