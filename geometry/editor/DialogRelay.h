#pragma once

#include "foundation/FDialogs.h"

struct DialogLibrary;

// Routes the message boxes of the geometry library (the document's and the
// serializer's) to the Dialog library's entries, so they appear as the host's
// boxes. Kinds without a Dialog entry, and every box when an entry is missing,
// go to the service that was installed before (stderr by default).
class DialogRelay final : public DialogService {
  public:
    DialogRelay(DialogLibrary &dialog, DialogService *fallback);
    int ShowDialogBox(QWidget *owner, int kind, const QString &text, const QString &caption) override;
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &text) override;
    // Where text inputs go instead of the fallback (the Dialog library has none).
    void SetTextInput(DialogService *service) { textInput = service; }

  private:
    DialogService *textInput = nullptr;
    DialogLibrary &dialog;
    DialogService *fallback;
};
