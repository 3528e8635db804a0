#pragma once

#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QWidget;

namespace comm {

// The wait panel: a raised frame with a text and a progress bar, shown over the
// middle of the main window (a child that follows the window's size), or as a
// frameless top-level panel when there is no main window. Widgets are made only
// under a QApplication; without one every call does nothing.
class WaitPanel {
  public:
    WaitPanel() = default;
    ~WaitPanel();
    WaitPanel(const WaitPanel &) = delete;
    WaitPanel &operator=(const WaitPanel &) = delete;

    // Shows the panel (again) with the text, progress 0, painted before return.
    void Show(QWidget *mainWindow, const QString &text);
    void Hide();
    // 0..100, clamped.
    void SetProgress(int percent);

    // Keeps the panel in the middle of its window.
    void Place();

  private:
    void Build(QWidget *mainWindow);

    QPointer<QWidget> owner;
    QPointer<QFrame> frame;
    QLabel *label = nullptr;
    QProgressBar *progress = nullptr;
    QPointer<QObject> ownerFilter;  // a child of the frame
};

}  // namespace comm
