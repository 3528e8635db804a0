#pragma once

#include "outside/comm/CommExports.h"

#include <QObject>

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
    // A key press travels up the widget chain and passes the filter once per
    // widget: the key procedures see it only the first time.
    const QEvent *lastKeyEvent = nullptr;
};

}  // namespace comm
