#pragma once

#include "platform/SharedLibrary.h"

#include <string>

class QWidget;

namespace pagekit {

// The host services a page library uses: Dialog's message boxes and Comm's
// docking, each bound by name from the program folder at first use. Without
// Dialog a message goes to stderr; without Comm the page is made the parent's
// child and follows its size itself. Never throws.
class HostLink {
  public:
    // The window that owns the message boxes.
    void SetApplicationWindow(void *window) { applicationWindow = window; }
    void Dock(QWidget *page, QWidget *parent);
    void Undock(QWidget *page);
    // A stop box (error) with the caption.
    void Stop(const std::u16string &text, const std::u16string &caption);
    // A warning box with the caption.
    void Warn(const std::u16string &text, const std::u16string &caption);

  private:
    void Box(const char *entry, const std::u16string &text, const std::u16string &caption);
    void *DialogEntry(const char *name);
    void *CommEntry(const char *name);

    void *applicationWindow = nullptr;
    platform::SharedLibrary dialog;
    platform::SharedLibrary comm;
    bool dialogTried = false;
    bool commTried = false;
};

}  // namespace pagekit
