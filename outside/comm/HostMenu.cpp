#include "outside/comm/HostMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace comm {

namespace {

QString WithoutMnemonic(QString title) { return title.remove('&'); }

// The submenu with this title in the bar or menu, created when missing: a new
// top-level menu goes before "Help", which stays last.
QMenu *SubMenu(QWidget *container, const QString &title) {
    for (QAction *action : container->actions())
        if (action->menu() && WithoutMnemonic(action->text()) == WithoutMnemonic(title))
            return action->menu();
    auto *menu = new QMenu(title, container);
    menu->setObjectName("Menu" + WithoutMnemonic(title));
    QAction *before = nullptr;
    if (qobject_cast<QMenuBar *>(container))
        for (QAction *action : container->actions())
            if (action->menu() && WithoutMnemonic(action->text()) == "Help")
                before = action;
    container->insertAction(before, menu->menuAction());
    return menu;
}

}  // namespace

bool HostMenu::Put(const Item &item) {
    QStringList parts = item.path.split(';', Qt::SkipEmptyParts);
    if (!host || parts.size() < 2)
        return false;
    // A host given again keeps the items it has.
    if (host->menuBar()->findChild<QAction *>(item.path))
        return true;
    const QString caption = parts.takeLast();
    QWidget *container = host->menuBar();
    for (const QString &title : parts)
        container = SubMenu(container, title);
    auto *action = new QAction(caption, container);
    action->setObjectName(item.path);
    if (!item.shortcut.isEmpty())
        action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
    container->addAction(action);
    const QString path = item.path;
    QObject::connect(action, &QAction::triggered, action, [this, path] {
        if (onClick)
            onClick(reinterpret_cast<const char16_t *>(path.utf16()));
    });
    return true;
}

bool HostMenu::Add(const QString &path, const QString &shortcut) {
    if (path.split(';', Qt::SkipEmptyParts).size() < 2)
        return false;
    // Libraries set up their menus once per host window: a path already kept is
    // the same item, not a second entry (which would also make its shortcut ambiguous).
    for (const Item &item : items)
        if (WithoutMnemonic(item.path) == WithoutMnemonic(path))
            return Put(item);
    items.push_back({path, shortcut});
    return Put(items.back());
}

void HostMenu::SetHost(QMainWindow *mainWindow, CmMenuClickFn click) {
    const bool newHost = host != mainWindow;
    host = mainWindow;
    onClick = click;
    if (newHost)
        for (const Item &item : items)
            Put(item);
}

}  // namespace comm
