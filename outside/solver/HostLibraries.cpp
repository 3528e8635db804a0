/*
 * Fills a TPageHost with closures over functions looked up by name in the program folder's
 * libraries. For each group of entries a Bound loads the library and fills local function pointers
 * through Slot pairs; only when all are found are they captured in the host's members, with a
 * shared pointer that keeps the library object alive. Without Comm or Dialog, docking and warnings
 * get substitutes, while other unbound members stay empty, so callers must test them. The
 * application window is read through its pointer at each call, because the host may set it after
 * binding.
 */
#include "outside/solver/HostLibraries.h"

#include "outside/comm/CommExports.h"
#include "outside/dialog/DialogExports.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf16.h"
#include "project_hub/CasedeckExports.h"
#include "project_hub/WaitingEdits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

std::u16string U16(const std::string &text) { return platform::Utf8ToUtf16(text); }

// A library and some of its entries, all of which must be there. The handle is
// shared by the host's functions that use it.
struct Bound {
    std::shared_ptr<platform::SharedLibrary> library = std::make_shared<platform::SharedLibrary>();

    template <typename... Slots>
    bool Bind(const std::string &folder, const char *name, Slots... entries) {
        if (!library->LoadFromFolder(folder, name))
            return false;
        // The fold stops at the first missing entry, so later slots stay null. Slots filled before
        // it point into the library unloaded below, so after a false result none of them may be
        // called.
        const bool all = (... && BindOne(entries));
        if (!all)
            library->Unload();
        return all;
    }

    template <typename Fn>
    bool BindOne(std::pair<const char *, Fn *> slot) {
        *slot.second = library->Function<Fn>(slot.first);
        return *slot.second != nullptr;
    }
};

// Keeps the address of the caller's variable, which must outlive the Bind call. Fn is deduced from
// that variable, so the symbol is fetched with the matching function type.
template <typename Fn>
std::pair<const char *, Fn *> Slot(const char *name, Fn &fn) {
    return {name, &fn};
}

// Without Comm: the page fills the page window and follows its size.
class FitToParent : public QObject {
  public:
    // The page owns the filter, so deleting the page also deletes it, and Qt then drops it from
    // the parent's filters.
    FitToParent(QWidget *page, QWidget *parent) : QObject(page), page(page) { parent->installEventFilter(this); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Comparing with the current parent ignores resizes of a former one if the page is moved
        // elsewhere.
        if (event->type() == QEvent::Resize && watched == page->parentWidget())
            page->setGeometry(page->parentWidget()->rect());
        // False lets the parent handle its own event as usual.
        return false;
    }

  private:
    QWidget *page;
};

void DockWithoutComm(QWidget *page, QWidget *pageWindow) {
    page->setParent(pageWindow);
    // Qt::Widget makes the page an embedded child instead of a window of its own. Changing parent
    // or flags can hide a widget, so the page has to be shown after docking, as RtShowQuiro does.
    page->setWindowFlags(Qt::Widget);
    page->setGeometry(pageWindow->rect());
    new FitToParent(page, pageWindow);
}

}  // namespace

TPageHost BindHostLibraries(const std::string &programFolder, const std::string &hostPath,
                            void **applicationWindow) {
    TPageHost host;
    host.programFolder = programFolder;
    host.hostPath = hostPath;

    Bound comm;
    CmRegWindowAsParentFitFn regWindow = nullptr;
    CmBeginCountsFn beginCounts = nullptr;
    CmEndCountsFn endCounts = nullptr;
    CmCanCloseFn canClose = nullptr;
    if (comm.Bind(programFolder, "Comm", Slot("CmRegWindowAsParentFit", regWindow),
                  Slot("CmBeginCounts", beginCounts), Slot("CmEndCounts", endCounts),
                  Slot("CmCanClose", canClose))) {
        auto keep = comm.library;
        host.dock = [keep, regWindow](QWidget *page, QWidget *pageWindow) {
            // Any result but 1 falls back to plain embedding, so docking reports true either way.
            if (regWindow(page, pageWindow) != 1)
                DockWithoutComm(page, pageWindow);
            return true;
        };
        host.canClose = [keep, canClose] { return canClose() != 0; };
        host.beginCounts = [keep, beginCounts] { beginCounts(); };
        host.endCounts = [keep, endCounts] { endCounts(); };
    } else {
        host.dock = [](QWidget *page, QWidget *pageWindow) {
            DockWithoutComm(page, pageWindow);
            return true;
        };
    }

    Bound dialog;
    DlgExclamationFn exclamation = nullptr;
    DlgYesNoCancelFn yesNoCancel = nullptr;
    if (dialog.Bind(programFolder, "Dialog", Slot("DlgExclamation", exclamation),
                    Slot("DlgYesNoCancel", yesNoCancel))) {
        auto keep = dialog.library;
        host.warn = [keep, exclamation, applicationWindow](const std::string &text, const std::string &caption) {
            exclamation(*applicationWindow, U16(text).c_str(), U16(caption).c_str());
        };
        host.askYesNoCancel = [keep, yesNoCancel, applicationWindow](const std::string &text,
                                                                     const std::string &caption) {
            const std::int32_t answer = yesNoCancel(*applicationWindow, U16(text).c_str(), U16(caption).c_str());
            // Any answer other than yes or no counts as Cancel, the choice that changes least.
            return answer == DlgResultYes  ? TPageHost::Yes
                   : answer == DlgResultNo ? TPageHost::No
                                           : TPageHost::Cancel;
        };
    } else {
        host.warn = [](const std::string &text, const std::string &caption) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        };
    }

    // The host window settles what waits on every page, its own page included.
    host.settleEdits = [applicationWindow] {
        // Without a host window there is nobody to ask, and the run may go on.
        auto *window = static_cast<QWidget *>(*applicationWindow);
        if (!window)
            return true;
        SettleEditsEvent event;
        // sendEvent returns only after the event is handled, so the event can live on the stack
        // and goOn holds the outcome.
        QCoreApplication::sendEvent(window, &event);
        return event.goOn;
    };

    Bound hub;
    PrjCfgGetNChangesFn getNChanges = nullptr;
    PrjCfgSaveToFileFn saveToFile = nullptr;
    if (hub.Bind(programFolder, "Casedeck", Slot("PrjCfgGetNChanges", getNChanges),
                 Slot("PrjCfgSaveToFile", saveToFile))) {
        auto keep = hub.library;
        host.projectChanges = [keep, getNChanges] { return static_cast<int>(getNChanges()); };
        host.saveProject = [keep, saveToFile](const std::string &file) {
            return saveToFile(U16(file).c_str()) == 1;
        };
    }
    // Bound apart from the count and save: a hub lacking this entry loses only the check, since
    // one missing name fails a whole Bind.
    Bound check;
    PrjCfgCheckDataFn checkData = nullptr;
    if (check.Bind(programFolder, "Casedeck", Slot("PrjCfgCheckData", checkData))) {
        auto keep = check.library;
        host.checkProject = [keep, checkData] { return checkData() == 1; };
    }
    Bound grids;
    PrjCfgGetBlocksWithoutGridFn blocksWithoutGrid = nullptr;
    if (grids.Bind(programFolder, "Casedeck", Slot("PrjCfgGetBlocksWithoutGrid", blocksWithoutGrid))) {
        auto keep = grids.library;
        host.blocksWithoutGrid = [keep, blocksWithoutGrid] {
            const char16_t *note = blocksWithoutGrid();
            // A null note becomes "", the same result as when every block has a grid.
            return note ? platform::Utf16ToUtf8(std::u16string_view(note, platform::Utf16Length(note)))
                        : std::string();
        };
    }
    return host;
}
