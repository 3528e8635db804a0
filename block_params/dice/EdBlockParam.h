#pragma once

#include "block_params/BlockParamForm.h"

class QPlainTextEdit;

namespace blockpeek {

// The dice's parameter form: the block parameter text as free lines of a
// multi-line edit, one line per piece between "|". It knows no keys. Every
// change of the lines counts as an edit, a display's included; nothing resets
// the count.
class TFormBlockParam : public BlockParamForm {
  public:
    TFormBlockParam();

    void DisplayParam(const QString &text) override;
    // The lines up to the last that is not blank, joined by "|", each untrimmed.
    QString GetParam() const override;
    // One page whatever the mode.
    bool SetBlockOrBoundsMode(int mode, int &width, int &height) override;
    // Disabled, the edit is emptied.
    void Enable(bool flag) override;

  private:
    QWidget *panelMemo = nullptr;
    QPlainTextEdit *memoParam = nullptr;
    QSize memoSize;
};

}  // namespace blockpeek
