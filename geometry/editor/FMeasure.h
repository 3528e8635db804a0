#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// The "Measure" tool window: one label sized to its text. The user's close only
// hides it (the measure mode clears its markers); the editor's close ends it.
class TFormMeasure final : public QWidget {
  public:
    explicit TFormMeasure(QWidget *page);

    // Shows the text, or hides the window for an empty text.
    void DisplayMeasureInfo(const QString &text);
    // The editor closes it for good.
    void CloseForGood();

    // Called when the user closes the window (the measure mode's event 12).
    std::function<void()> UserClosed;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QLabel *label;
    bool closingAllowed = false;
};
