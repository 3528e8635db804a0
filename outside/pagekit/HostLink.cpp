/*
 * Binds the entries of Dialog and Comm by name when they are first needed and falls back to stderr
 * or plain Qt parenting without them. Docking and message boxes reach their entries through Bind,
 * which remembers that a load was tried, so a missing library leads straight to the fallback on
 * later calls.
 */
#include "outside/pagekit/HostLink.h"

#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <QEvent>
#include <QWidget>

#include <cstdint>
#include <cstdio>

namespace pagekit {

namespace {

using DlgBoxFn = std::int32_t (*)(void *owner, const char16_t *text, const char16_t *caption);
using CmRegWindowAsParentFitFn = std::int32_t (*)(void *window, void *parent);
using CmUnRegWindowFn = std::int32_t (*)(void *window);

// Keeps a child page at its parent's size when Comm is not there to do it.
class FitToParent : public QObject {
  public:
    // The page owns the filter, which is deleted with it; Qt then drops it from the parent's
    // filters by itself.
    FitToParent(QWidget *page, QWidget *parent) : QObject(page), page(page) { parent->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && watched == page->parentWidget())
            page->setGeometry(page->parentWidget()->rect());
        // The event is only observed, so the parent still handles its own resize.
        return false;
    }

  private:
    QWidget *page;
};

void *Bind(platform::SharedLibrary &library, bool &tried, const char *libraryName, const char *entry) {
    if (!tried) {
        tried = true;
        library.LoadFromFolder(platform::ExecutableFolder(), libraryName);
    }
    return library.IsLoaded() ? library.Symbol(entry) : nullptr;
}

}  // namespace

void *HostLink::DialogEntry(const char *name) { return Bind(dialog, dialogTried, "Dialog", name); }

void *HostLink::CommEntry(const char *name) { return Bind(comm, commTried, "Comm", name); }

void HostLink::Dock(QWidget *page, QWidget *parent) {
    if (!page || !parent)
        return;
    auto fit = reinterpret_cast<CmRegWindowAsParentFitFn>(CommEntry("CmRegWindowAsParentFit"));
    // A result of 0 is treated like a missing entry: the page is parented here instead.
    if (!fit || fit(page, parent) == 0) {
        page->setParent(parent);
        page->setGeometry(parent->rect());
        if (!page->findChild<FitToParent *>(QString(), Qt::FindDirectChildrenOnly))
            new FitToParent(page, parent);
    }
    // QWidget::setParent hides the widget, so showing has to come after the docking.
    page->show();
}

void HostLink::Undock(QWidget *page) {
    if (!page)
        return;
    // Only Comm's registration is taken back; the page's Qt parent is not changed here.
    if (auto unregister = reinterpret_cast<CmUnRegWindowFn>(CommEntry("CmUnRegWindow")))
        unregister(page);
}

void HostLink::Stop(const std::u16string &text, const std::u16string &caption) { Box("DlgStop", text, caption); }

void HostLink::Warn(const std::u16string &text, const std::u16string &caption) {
    Box("DlgExclamation", text, caption);
}

void HostLink::Box(const char *entry, const std::u16string &text, const std::u16string &caption) {
    if (auto box = reinterpret_cast<DlgBoxFn>(DialogEntry(entry))) {
        box(applicationWindow, text.c_str(), caption.c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", platform::Utf16ToUtf8(caption).c_str(), platform::Utf16ToUtf8(text).c_str());
}

}  // namespace pagekit
