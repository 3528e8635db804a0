/*
 * Keeps one table of page forms, indexed from 1 to MaxPages, and moves control between them with
 * synchronous events. After a close, InitPageWindows must run before pages are registered again,
 * since the closing flags stay set until then and RegisterPage refuses. SetMainWindow belongs
 * before RegisterPage too, because docking happens at registration and only when a panel is known.
 * ShowPage picks the current number; opening and closing merely reset it to 0. Forms are held as
 * QPointer, so one destroyed elsewhere reads as null and its slot is passed over.
 */
#include "geometry/editor/MntWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <array>

namespace {

struct PageSlot {
    QPointer<QWidget> form;
    QString name;
};

struct PageTable {
    std::array<PageSlot, MaxPages + 1> pages;  // slot 0 unused
    std::int16_t current = 0;
    QPointer<QWidget> mainWindow;
    QPointer<QWidget> childPanel;
    PageDockFn dock;
    bool closing = false;
    bool closed = false;
    std::function<void()> onPageChanged;
    std::function<void()> onClosing;
};

PageTable &Table() {
    static PageTable table;
    return table;
}

// Keeps an undocked page at the size of the panel it lives in.
class FollowPanelSize final : public QObject {
  public:
    // The page is the QObject parent, so the filter is deleted with the page and Qt drops it from
    // the panel. The first setGeometry covers the time until the panel's next resize.
    FollowPanelSize(QWidget *page, QWidget *panel) : QObject(page), page(page) {
        panel->installEventFilter(this);
        page->setGeometry(panel->rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize) page->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

  private:
    QWidget *page;
};

void SendTo(QWidget *form, int pageEvent) {
    if (!form) return;
    PageMessage message(pageEvent);
    QCoreApplication::sendEvent(form, &message);
}

}  // namespace

QEvent::Type PageMessage::Type() {
    // The number is registered on the first call and kept; registering on each call would give
    // sender and receiver different types.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type ShowPageMessage::Type() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void InitPageWindows() {
    PageTable &t = Table();
    // The main window, panel, dock function and hooks are not reset here.
    for (PageSlot &slot : t.pages) slot = PageSlot{};
    t.current = 0;
    t.closing = false;
    t.closed = false;
}

void SetMainWindow(QWidget *mainWindow, QWidget *childPanel, PageDockFn dock) {
    PageTable &t = Table();
    t.mainWindow = mainWindow;
    t.childPanel = childPanel;
    t.dock = std::move(dock);
}

QWidget *MainWindowHandle() { return Table().mainWindow; }

void SetPageSwitchHooks(std::function<void()> onPageChanged, std::function<void()> onClosing) {
    Table().onPageChanged = std::move(onPageChanged);
    Table().onClosing = std::move(onClosing);
}

bool RegisterPage(int number, const QString &name, QWidget *form) {
    PageTable &t = Table();
    if (t.closing || number < 1 || number > MaxPages || !form) return false;
    form->setWindowFlag(Qt::FramelessWindowHint, true);
    if (t.childPanel) {
        // An installed dock function replaces the built-in docking entirely, the size following
        // included.
        if (t.dock) {
            t.dock(form, t.childPanel);
        } else {
            form->setParent(t.childPanel);
            new FollowPanelSize(form, t.childPanel);
        }
    }
    t.pages[number].form = form;
    t.pages[number].name = name;
    return true;
}

void ShowPage(int number) {
    PageTable &t = Table();
    if (t.closing || number < 1 || number > MaxPages || !t.pages[number].form) return;
    // Going from page 2 to 5, page 2 gets PePageLeft while current is still 2, then current
    // becomes 5 and the hook runs. Showing the current page again skips all this but still sends
    // PePageShown.
    if (number != t.current) {
        if (t.current != 0) SendTo(t.pages[t.current].form, PePageLeft);
        t.current = std::int16_t(number);
        if (t.onPageChanged) t.onPageChanged();
    }
    SendTo(t.pages[t.current].form, PePageShown);
    for (int i = 1; i <= MaxPages; ++i)
        if (i != number && t.pages[i].form) t.pages[i].form->hide();
    // The form is read again because a handler above may have destroyed it; the new page appears
    // only after the others are hidden.
    if (QWidget *form = t.pages[number].form) form->show();
}

void SendPageMessage(int pageEvent) {
    PageTable &t = Table();
    if (t.closing || t.current == 0) return;
    SendTo(t.pages[t.current].form, pageEvent);
}

void BroadcastPageMessage(int pageEvent) {
    PageTable &t = Table();
    if (t.closing) return;
    for (int i = 1; i <= MaxPages; ++i) SendTo(t.pages[i].form, pageEvent);
}

void ShowPageByName(const QString &name) {
    PageTable &t = Table();
    if (t.closing || !t.mainWindow) return;
    for (int i = 1; i <= MaxPages; ++i) {
        // The main window is asked to switch, nothing is switched here. Pages sharing a name each
        // cause a request, in slot order.
        if (!t.pages[i].form || t.pages[i].name != name) continue;
        ShowPageMessage message(i);
        QCoreApplication::sendEvent(t.mainWindow, &message);
    }
}

int CurrentPageNumber() { return Table().current; }

QWidget *PageForm(int number) {
    if (number < 1 || number > MaxPages) return nullptr;
    return Table().pages[number].form;
}

QWidget *CurrentPageWindow() {
    PageTable &t = Table();
    // A current page whose form is gone also falls back to the main window.
    if (t.current != 0 && t.pages[t.current].form) return t.pages[t.current].form;
    return t.mainWindow;
}

bool IsCurrentPageWindow(const QWidget *window) {
    PageTable &t = Table();
    return t.current != 0 && window && t.pages[t.current].form == window;
}

void FocusEditorWindow() {
    QWidget *main = Table().mainWindow;
    if (!main) return;
    if (QWidget *focused = QApplication::focusWidget(); focused && main->isAncestorOf(focused))
        focused->clearFocus();
    main->setFocus(Qt::OtherFocusReason);
}

void CloseAllPages() {
    PageTable &t = Table();
    // The flags go up before the hook and the closes, so a page that calls ShowPage or sends a
    // page message from its close handling is ignored. The slot is emptied whether or not the form
    // accepted the close.
    t.closing = true;
    t.closed = true;
    if (t.onClosing) t.onClosing();
    for (int i = 1; i <= MaxPages; ++i) {
        if (QWidget *form = t.pages[i].form) form->close();
        t.pages[i] = PageSlot{};
    }
    t.current = 0;
}

bool IsClosing() { return Table().closing; }
bool IsClosed() { return Table().closed; }
