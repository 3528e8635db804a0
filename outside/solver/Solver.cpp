// libSolver.so: the Solver page of the host shell. It keeps the run settings
// (the "%Solver" section of the project) and runs libBeamcore.so on the project
// file from its page. Every export is called on the host's GUI thread.

#include "outside/solver/HostLibraries.h"
#include "outside/solver/SolverExports.h"
#include "outside/solver/SolverPage.h"
#include "outside/solver/SolverState.h"
#include "platform/Export.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"

#include <dlfcn.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Module {
    void *applicationWindow = nullptr;
    TSolverState state;
    QPointer<TSolverPage> page;
    // The hub tries another project: the page's run waits for its outcome.
    bool holding = false;
    // What the project's section said before the page was made, shown when it is.
    std::vector<std::string> unshown;

    Module(const std::string &folder, const std::string &hostPath)
        : state(BindHostLibraries(folder, hostPath, &applicationWindow)) {}
};

std::string Utf8(const char16_t *text) {
    return platform::Utf16ToUtf8(std::u16string_view(text, platform::Utf16Length(text)));
}

// Made on the first call. Never destroyed, and the library stays loaded for the
// life of the process from then on: Qt keeps references into it (the page's
// classes, posted events, event types), and when the host unloads the libraries
// at its end, the libraries bound here and Qt may already be gone.
Module &State() {
    static Module *module = [] {
        Dl_info self{};
        if (dladdr(reinterpret_cast<const void *>(&State), &self) != 0 && self.dli_fname)
            dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        const std::string folder = platform::ModuleFolder(reinterpret_cast<const void *>(&State));
        // The solver finds its own outside libraries and options beside the host path.
        const std::string host = folder + std::filesystem::path(platform::ExecutablePath()).filename().string();
        return new Module(folder, host);
    }();
    return *module;
}

void ShowUnshown(Module &m) {
    for (const std::string &line : m.unshown)
        m.page->ShowMessage(line);
    m.unshown.clear();
}

// A project the hub only tries says its warnings once it is kept, after the
// page has let the last project's run go.
void Report(Module &m, const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        if (!m.page)
            std::fprintf(stderr, "Solver: %s\n", line.c_str());
        m.unshown.push_back("Warning: " + line);
    }
    if (m.page && !m.holding)
        ShowUnshown(m);
    if (m.page && !m.page->Running())
        m.page->ShowSettings();
}

}  // namespace

LUCIDRA_EXPORT void RtShowQuiro(void *applicationWindow, void *pageWindow) {
    try {
        if (!QApplication::instance())
            return;
        Module &m = State();
        m.applicationWindow = applicationWindow;
        auto *parent = static_cast<QWidget *>(pageWindow);
        if (!m.page) {
            m.page = new TSolverPage(m.state, parent);
            if (parent && m.state.Host().dock)
                m.state.Host().dock(m.page, parent);
            if (!m.holding)
                ShowUnshown(m);
        }
        m.page->RefreshSettings();
        m.page->show();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void *RtGetHandle() {
    try {
        return static_cast<QWidget *>(State().page.data());
    } catch (...) {
        return nullptr;
    }
}

LUCIDRA_EXPORT void RtOnShowPage() {
    try {
        Module &m = State();
        if (m.page && !m.page->Running())
            m.page->RefreshSettings();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void RtClose() {
    try {
        Module &m = State();
        if (m.page) {
            m.page->AbortRun();
            delete m.page.data();
        }
    } catch (...) {
    }
}

LUCIDRA_EXPORT void RtClear() {
    try {
        Module &m = State();
        m.state.Clear();
        m.unshown.clear();
        if (m.page && !m.page->Running()) {
            m.page->ShowSettings();
            if (!m.holding)
                m.page->ForgetRun();
        }
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t RtLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        if (!file || !section)
            return 0;
        Module &m = State();
        std::vector<std::string> warnings;
        const std::string path = Utf8(file);
        std::string refusal;
        const bool ok = LoadSolverSection(m.state.Settings(), path, Utf8(section), &warnings, &refusal);
        m.unshown.clear();
        // A file that could not be read is not run in place of the one before.
        // A refused section is the file's: the page's Run refuses the file alike.
        if (ok || !refusal.empty())
            m.state.Loaded(path, Utf8(section));
        else
            m.state.Clear();
        if (m.page && !m.page->Running() && !m.holding)
            m.page->ForgetRun();
        Report(m, warnings);
        if (!refusal.empty()) {
            m.unshown.push_back("Error: " + refusal);
            if (m.page && !m.holding)
                ShowUnshown(m);
            if (m.state.Host().warn)
                m.state.Host().warn(refusal, "Error");
        }
        // What the open could not take is said where the user opened the
        // project, not only on a page that may not be shown.
        if (!warnings.empty() && m.state.Host().warn) {
            std::string text;
            for (const std::string &line : warnings)
                text += (text.empty() ? "" : "\n") + line;
            m.state.Host().warn(text, "Warning");
        }
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void RtHoldRun() {
    try {
        Module &m = State();
        m.state.Hold();
        m.holding = true;
    } catch (...) {
    }
}

LUCIDRA_EXPORT void RtReleaseRun(std::int32_t kept) {
    try {
        Module &m = State();
        if (!m.holding)
            return;
        m.holding = false;
        if (kept)
            m.state.TakeBackHeld();
        if (m.page && !m.page->Running()) {
            if (!kept)
                m.page->ForgetRun();
            m.page->ShowSettings();
        }
        // The tried project's warnings go with it when the last one is kept.
        if (kept)
            m.unshown.clear();
        else if (m.page)
            ShowUnshown(m);
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t RtSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        if (!file || !section)
            return 0;
        Module &m = State();
        const std::string path = Utf8(file);
        if (!AppendSolverSection(m.state.Settings(), path, Utf8(section)))
            return 0;
        m.state.Saved(path, Utf8(section));
        // The project is under its name once the save is over.
        if (m.page && !m.holding)
            QTimer::singleShot(0, m.page.data(), [page = m.page] {
                if (page)
                    page->FollowProject();
            });
        return 1;
    } catch (...) {
        return 0;
    }
}

// Private, for the project hub: settings typed on the page wait for its Apply.
LUCIDRA_EXPORT const char16_t *RtGetPendingEdit(std::int32_t *asks) {
    static std::u16string text;
    try {
        Module &m = State();
        text = m.page ? platform::Utf8ToUtf16(m.page->PendingText()) : std::u16string();
        if (asks)
            *asks = text.empty() ? 0 : 1;
        return text.c_str();
    } catch (...) {
        if (asks)
            *asks = 0;
        return u"";
    }
}

LUCIDRA_EXPORT void RtSettlePendingEdit(std::int32_t apply) {
    try {
        Module &m = State();
        if (m.page)
            m.page->SettlePending(apply != 0);
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t RtGetNChanges() {
    try {
        return State().state.SettingsChanges();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT const char16_t *RtGetFarFieldRefusal(double lampSize) {
    static std::u16string text;
    try {
        Module &m = State();
        const std::string refusal = FarFieldRefusalOfLamp(m.state.Settings().Values(), lampSize);
        m.state.NoteFarFieldRefusal(refusal);
        text = platform::Utf8ToUtf16(refusal);
        return text.c_str();
    } catch (...) {
        return u"";
    }
}
