#pragma once

#include <QDialog>

#include <cstdint>

// The question box with Yes, Yes to all, No, No to all and Cancel, for questions
// asked once per item of a list. Laid out like the suite's other boxes (question
// image, text, one row of buttons) and guarded the same way: it refuses to close
// during its first 250 ms (platform::TickCountMs()), so a key still held cannot
// answer it. Esc and closing the window give Cancel.
//
// Answers are the library's results (DialogExports.h).
class TFormYesToAll : public QDialog {
  public:
    TFormYesToAll(QWidget *owner, const QString &text, const QString &caption);

    std::int32_t Result() const { return answer; }

    void done(int) override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void CloseWith(std::int32_t result);

    std::int32_t answer;
    std::uint32_t startTick;
};
