#pragma once

#include <QEvent>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// The editor's page windows: up to 10 borderless forms docked into the main
// window's child panel, one of them current. Page messages reach a form as a
// PageMessage event, sent synchronously, so the page has reacted before the
// sender goes on. Window thread only; one page table per editor.

constexpr int MaxPages = 10;

// Events of a PageMessage.
enum PageEvent : int {
    PeNewDocument = 1,     // a new or empty document (to every page)
    PeDocumentRead = 2,    // a document read from a file (to every page)
    PePageShown = 3,       // to the current page
    PePageLeft = 4,        // to the current page, before another one is shown
    PeOptionsChanged = 5,  // the editor options changed (to the current page)
};

// Sent to a page form; the form reacts in its event().
class PageMessage final : public QEvent {
  public:
    explicit PageMessage(int pageEvent) : QEvent(Type()), pageEvent(pageEvent) {}
    static QEvent::Type Type();
    int PageEventCode() const { return pageEvent; }

  private:
    int pageEvent;
};

// Sent to the main window: make the page with this number current.
class ShowPageMessage final : public QEvent {
  public:
    explicit ShowPageMessage(int page) : QEvent(Type()), page(page) {}
    static QEvent::Type Type();
    int Page() const { return page; }

  private:
    int page;
};

// Docks a page form into the main window's child panel. The main window installs
// Comm's CmRegWindowAsParentFit here; without one the form becomes a child of the
// panel that follows its size.
using PageDockFn = std::function<void(QWidget *page, QWidget *panel)>;

// Empties the table and clears the closing flags (the editor opens).
void InitPageWindows();
// The main window and the panel that receives the pages; the dock function may be empty.
void SetMainWindow(QWidget *mainWindow, QWidget *childPanel, PageDockFn dock = {});
QWidget *MainWindowHandle();

// Makes the form borderless, docks it and keeps it in slot number (1..10).
// False for a number outside 1..10 or while closing.
bool RegisterPage(int number, const QString &name, QWidget *form);
void ShowPage(int number);
void SendPageMessage(int pageEvent);
void BroadcastPageMessage(int pageEvent);
void ShowPageByName(const QString &name);
// 0 when no page is current.
int CurrentPageNumber();
QWidget *PageForm(int number);
// Owner of message boxes: the current page's form, else the main window.
QWidget *CurrentPageWindow();
bool IsCurrentPageWindow(const QWidget *window);
void FocusEditorWindow();
// Sets the closing flags, disables the paint-box adapter and closes every page.
void CloseAllPages();
bool IsClosing();
// Set with the closing flag; pages that must not react while the editor closes read it.
bool IsClosed();

// Called by ShowPage when the current page changes, after the old page's leave
// and before the new page's show, and by CloseAllPages as it begins.
void SetPageSwitchHooks(std::function<void()> onPageChanged, std::function<void()> onClosing);
