#pragma once

#include <QEvent>
#include <QString>

#include <utility>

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

// Sent by the hub with QCoreApplication::sendEvent to the application window
// before a save writes anything, when the save would leave out grids that the
// project file holds: the host asks text with the buttons "Save" and "Cancel",
// sets answered, and save on Save. A window that does not know the event
// leaves answered clear, and the hub asks through Dialog (Yes, No).
class SaveQuestionEvent final : public QEvent {
  public:
    static constexpr QEvent::Type Kind = static_cast<QEvent::Type>(QEvent::User + 103);
    explicit SaveQuestionEvent(QString question) : QEvent(Kind), text(std::move(question)) {}
    QString text;
    bool answered = false;
    bool save = false;
};
