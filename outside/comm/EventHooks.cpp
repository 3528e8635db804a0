/*
 * Keeps lists of message and key procedures and runs them from an event filter on the application
 * object. Adding a procedure installs the filter if needed; Clear empties the lists and removes
 * it. An event goes to the message procedures first, and a key press that none of them handled can
 * then reach the key procedures.
 */
#include "outside/comm/EventHooks.h"
#include "platform/PostedHandOver.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace comm {

EventHooks::~EventHooks() { Clear(); }

void EventHooks::Install() {
    if (installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    installed = true;
}

void EventHooks::AddMessageProc(CmMessageProc procedure) {
    if (std::find(messageProcs.begin(), messageProcs.end(), procedure) == messageProcs.end())
        messageProcs.push_back(procedure);
    Install();
}

void EventHooks::AddKeyProc(CmKeyProc procedure) {
    if (std::find(keyProcs.begin(), keyProcs.end(), procedure) == keyProcs.end())
        keyProcs.push_back(procedure);
    Install();
}

void EventHooks::Clear() {
    messageProcs.clear();
    keyProcs.clear();
    if (installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    installed = false;
    lastKeyEvent = nullptr;
}

bool EventHooks::IsPropagation(const QObject *watched, const QEvent *event) {
    // Qt offers an ignored key press to the parent widget as the same event object. After an edit
    // field, its panel gets the same pointer and is the field's parent, so the result is true.
    // lastKeyEvent is only compared, not read through.
    const bool propagated = event == lastKeyEvent && lastKeyReceiver &&
                            lastKeyReceiver->isWidgetType() && watched->isWidgetType() &&
                            static_cast<QWidget *>(lastKeyReceiver.data())->parentWidget() == watched;
    lastKeyEvent = event;
    lastKeyReceiver = const_cast<QObject *>(watched);
    return propagated;
}

bool EventHooks::eventFilter(QObject *watched, QEvent *event) {
    // Application-wide, this sees an event another thread posted to watched
    // before watched takes it: the hand-over comes first.
    platform::AfterPost(watched);
    // Copies: a procedure may add another one while it runs.
    const std::vector<CmMessageProc> messages = messageProcs;
    for (CmMessageProc procedure : messages)
        if (procedure(static_cast<std::uint32_t>(event->type()), reinterpret_cast<std::intptr_t>(watched),
                      reinterpret_cast<std::intptr_t>(event)) != 0)
            return true;
    // IsPropagation also records the event and receiver, so it is called for key presses alone.
    if (event->type() == QEvent::KeyPress && !IsPropagation(watched, event)) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys such as Shift or the arrows carry no text.
        if (!text.isEmpty()) {
            const std::vector<CmKeyProc> keys = keyProcs;
            for (CmKeyProc procedure : keys)
                if (procedure(static_cast<char16_t>(text.at(0).unicode())) != 0)
                    return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace comm
