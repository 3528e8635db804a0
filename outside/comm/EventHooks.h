#pragma once

#include "outside/comm/CommExports.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QEvent;

namespace comm {

// Message and key procedures of the editors, called from an application event
// filter. Installed while at least one procedure is registered.
class EventHooks : public QObject {
  public:
    EventHooks() = default;
    ~EventHooks() override;

    void AddMessageProc(CmMessageProc procedure);
    void AddKeyProc(CmKeyProc procedure);
    void Clear();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Install();

    std::vector<CmMessageProc> messageProcs;
    std::vector<CmKeyProc> keyProcs;
    bool installed = false;
    // A key press not taken travels up the widget chain and passes the filter
    // once per widget: the key procedures see it only at its first receiver. The
    // event's address alone does not tell, since a new event may reuse it.
    bool IsPropagation(const QObject *watched, const QEvent *event);
    const QEvent *lastKeyEvent = nullptr;
    QPointer<QObject> lastKeyReceiver;
};

}  // namespace comm
