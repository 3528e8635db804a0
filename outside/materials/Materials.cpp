// libMaterials.so: the materials of a project and their page. All exports are
// called on the host's window thread; each ends in a catch-all.

#include "outside/materials/MaterialSet.h"
#include "outside/materials/MaterialsPage.h"
#include "outside/pagekit/HostLink.h"
#include "phosphor/services/SectionReader.h"
#include "platform/Export.h"
#include "platform/Utf16.h"
#include "solver/model/UserFunctions.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The state the exports share. The page works on set itself, not on a copy, so set has to outlive
// it. QPointer turns null when the page is deleted, by whomever, so the tests of m.page in the
// exports hold. The two list strings back the pointers handed to callers.
struct Module {
    MaterialSet set;
    pagekit::HostLink host;
    QPointer<TFormMaterials> page;
    std::u16string namedList;
    std::u16string droppedNames;
    // The page's material while the hub tries another project.
    std::u16string heldName;
};

// Made on the first call, not when the library is loaded.
Module &State() {
    static Module module;
    return module;
}

// A null text from the host becomes an empty string.
std::string Utf8(const char16_t *text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

// Also given to the page as its message function, so refusals of the page and failures of the
// exports appear under the same title.
void ShowStop(const std::u16string &text) { State().host.Stop(text, u"Materials"); }

}  // namespace

LUCIDRA_EXPORT void MtShowMaterialsEditor(void *applicationWindow, void *parentWindow) {
    try {
        Module &m = State();
        m.host.SetApplicationWindow(applicationWindow);
        // The page is made once and docked again on later calls, so opening it a second time keeps
        // its state.
        if (!m.page)
            m.page = new TFormMaterials(m.set, ShowStop);
        m.host.Dock(m.page, static_cast<QWidget *>(parentWindow));
    } catch (...) {
    }
}

LUCIDRA_EXPORT void MtOnShowPage() {
    try {
        if (Module &m = State(); m.page)
            m.page->RefreshFunctions();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void MtCloseMaterialsEditor() {
    try {
        Module &m = State();
        if (!m.page)
            return;
        m.host.Undock(m.page);
        // Deleting through the QPointer sets it to null, so the next call to show the editor makes
        // a new page.
        delete m.page;
    } catch (...) {
    }
}

LUCIDRA_EXPORT void MtClear() {
    try {
        Module &m = State();
        // The set is emptied first because Reload fills the list from it.
        m.set.Clear();
        if (m.page)
            m.page->Reload();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t MtLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        Module &m = State();
        std::u16string error;
        if (!m.set.Load(Utf8(file), Utf8(section), error)) {
            ShowStop(error);
            return 0;
        }
        if (m.page)
            m.page->Reload();
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void MtHoldView() {
    try {
        Module &m = State();
        // The name is kept and not the row, because the loads in between rebuild the list and may
        // change the order.
        m.heldName = m.page ? m.page->SelectedName() : std::u16string();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void MtReleaseView(std::int32_t kept) {
    try {
        Module &m = State();
        // A name that is not in the set now leaves the selection as Reload made it.
        if (kept && m.page)
            m.page->SelectName(m.heldName);
        m.heldName.clear();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t MtSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        // Storing may raise the change count, as an edit on the page would.
        Module &m = State();
        // What is typed on the page is saved as if applied.
        if (m.page)
            m.page->StorePending();
        // The caller says what failed: the file may be its temporary, no name for the user.
        std::u16string error;
        return m.set.Save(Utf8(file), Utf8(section), error) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Private, for the project hub: typing on the page, stored without asking.
LUCIDRA_EXPORT const char16_t *MtGetPendingEdit(std::int32_t *asks) {
    try {
        if (asks)
            *asks = 0;
        Module &m = State();
        // Both texts are literals, so no string in Module has to keep them alive.
        return m.page && m.page->HasPending() ? u"Values typed on the Materials page are not stored yet." : u"";
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT void MtSettlePendingEdit(std::int32_t) {
    try {
        Module &m = State();
        if (m.page)
            m.page->StorePending();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t MtGetNChanges() {
    try {
        // Typing not yet stored is a change too: Exit asks about it.
        Module &m = State();
        // With 3 counted edits and typing open the result is 4; storing that typing makes the
        // count itself 4 when it changes the line.
        return m.set.NChanges() + (m.page && m.page->HasPending() ? 1 : 0);
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT const char16_t *MtGetMaterialsList() {
    try {
        Module &m = State();
        // The returned pointer looks into this member, and the next call overwrites it. The
        // dropped names have a string of their own, so a caller can hold both lists at once.
        m.namedList = m.set.NamedList();
        return m.namedList.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT const char16_t *MtGetDroppedNames(std::int32_t change) {
    try {
        Module &m = State();
        m.droppedNames = m.set.DroppedSince(change);
        return m.droppedNames.c_str();
    } catch (...) {
        return u"";
    }
}

LUCIDRA_EXPORT std::int32_t MtCheckData(std::int32_t (*isUsed)(const char16_t *name)) {
    try {
        Module &m = State();
        // Typed values are stored first, so the check sees what a save would write.
        if (m.page)
            m.page->StorePending();
        BindUserFunctions();
        std::vector<std::u16string> lines;
        for (int i = 0; i < m.set.Count(); ++i)
            lines.push_back(platform::Utf8ToUtf16(m.set.Line(i)));
        // As the run: a material no block holds is left out, its fault said and passed.
        const MaterialFunctionFaults faults = FindMaterialFunctionFaults(lines, [&](int n) {
            // n counts from 1 and the set from 0, hence n - 1. Without a callback every material
            // counts as used. The trimmed name is a temporary, so isUsed may read the pointer only
            // during the call.
            return !isUsed || isUsed(TrimmedText(m.set.Name(n - 1)).c_str()) != 0;
        });
        std::u16string warnings;
        for (const std::u16string &warning : faults.warnings)
            warnings += (warnings.empty() ? u"" : u"\n") + warning;
        // Warnings are shown before the refusal, so both boxes can appear in one check; warnings
        // alone still give 1.
        if (!warnings.empty())
            m.host.Warn(warnings, u"Materials");
        if (!faults.refusal.empty()) {
            ShowStop(faults.refusal);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t MtAddMaterials(const char16_t *names) {
    try {
        Module &m = State();
        // The Reload below discards what is typed, so it has to be stored before.
        if (m.page)
            m.page->StorePending();
        const std::u16string held = m.page ? m.page->SelectedName() : std::u16string();
        const std::u16string list = names ? std::u16string(names) : std::u16string();
        std::u16string refused;
        int added = 0;
        for (std::size_t at = 0; at < list.size();) {
            std::size_t end = list.find(u';', at);
            if (end == std::u16string::npos)
                end = list.size();
            const std::u16string name = list.substr(at, end - at);
            // Moved on before the continue below, or a skipped name would repeat forever. For
            // "Cu;Air" the parts are [0,2) and [3,6); the second finds no ";", ends at the size 6,
            // and at = 7 ends the loop.
            at = end + 1;
            std::u16string error;
            // Empty parts and names already in the set, also those added earlier in this loop, are
            // passed over without a message.
            if (name.empty() || m.set.IndexOf(name) >= 0)
                continue;
            if (m.set.Add(name, error))
                ++added;
            else
                refused += (refused.empty() ? u"" : u"\n") + name + u": " + error;
        }
        // Reload goes to the first row, so the material selected before is looked up again by its
        // name.
        if (added > 0 && m.page) {
            m.page->Reload();
            m.page->SelectName(held);
        }
        if (!refused.empty())
            ShowStop(u"Not added to the project's materials:\n" + refused);
        return added;
    } catch (...) {
        return 0;
    }
}
