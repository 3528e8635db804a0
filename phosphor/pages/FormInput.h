#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace glowmix {

// The name input of the phosphor pages: asks for the name of a phosphor or a
// conversion medium. "OK" takes the text without surrounding blanks and control
// characters and keeps the dialog open while that is empty; Enter does the same,
// but only once 100 ms have passed since the dialog was made (read from the
// platform clock), so that the key press that opened it does not close it.
class TFormInput : public QDialog {
  public:
    static constexpr std::uint32_t EnterGuardMs = 100;

    TFormInput(const QString &caption, const QString &prompt, const QString &text, QWidget *owner = nullptr);

    bool Confirmed() const { return confirmed; }
    const QString &Result() const { return result; }
    // What "OK" does.
    void Confirm();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    QLineEdit *edit = nullptr;
    QString result;
    bool confirmed = false;
    std::uint32_t openedAtMs = 0;
};

struct InputResult {
    QString text;
    bool confirmed = false;
};

// Runs the dialog modally.
InputResult InputName(const QString &caption, const QString &prompt, const QString &text);

// Asks for a name (prompt "Name") and checks it: nothing when cancelled or when
// check gives a reason, which is then shown with the same caption.
std::optional<std::u16string> AskName(const QString &caption, const QString &text,
                                      const std::function<std::u16string(const std::u16string &)> &check);

} // namespace glowmix
