#pragma once

#include "outside/comm/CommExports.h"

#include <QPointer>
#include <QString>

#include <vector>

class QMainWindow;

namespace comm {

// Menu items that libraries add to the host's menu bar. Items added before the
// host is known are kept and put in when it is set. A click calls the host's
// procedure with the item's path.
class HostMenu {
  public:
    // Returns true when the item is in a menu bar now.
    bool Add(const QString &path, const QString &shortcut);
    void SetHost(QMainWindow *mainWindow, CmMenuClickFn onClick);

  private:
    struct Item {
        QString path;
        QString shortcut;
    };

    bool Put(const Item &item);

    std::vector<Item> items;
    QPointer<QMainWindow> host;
    CmMenuClickFn onClick = nullptr;
};

}  // namespace comm
