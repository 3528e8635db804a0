#pragma once

#include <QEvent>

// Sent with QCoreApplication::sendEvent by a page's library to the application
// window before it acts on the project as a whole (the Solver page's Run): the
// host settles what waits on the pages as its Save does (stored, or Apply,
// Discard or Cancel asked) and clears goOn when the user cancelled or an Apply
// was refused. A window that does not know the event leaves goOn set.
class SettleEditsEvent final : public QEvent {
  public:
    // A fixed number: the sender and the host live in different libraries.
    static constexpr QEvent::Type Kind = static_cast<QEvent::Type>(QEvent::User + 102);
    SettleEditsEvent() : QEvent(Kind) {}
    bool goOn = true;
};
