// The exports of the circuit library. Each one is a thin wrapper over the module
// (made on the first call) and ends in a catch-all: nothing is thrown across.
#include "circuit/DieList.h"
#include "circuit/ElectricExports.h"
#include "circuit/ui/ElectricModule.h"
#include "platform/Export.h"
#include "platform/SafeFile.h"

#include <string>
#include <string_view>

namespace {

const char16_t *const InvalidVersion = u"Invalid version  of Electric.dll";

std::u16string Text(const char16_t *text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

LUCIDRA_EXPORT void ElShowEditor(void *applicationWindow, void *pageWindow) {
    try {
        Electric().ShowEditor(applicationWindow, pageWindow);
    } catch (...) {
    }
}

LUCIDRA_EXPORT bool ElOnShowPage() {
    try {
        return Electric().OnShowPage();
    } catch (...) {
        return false;
    }
}

LUCIDRA_EXPORT std::int32_t ElGetNChanges() {
    try {
        return Electric().NChanges();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t ElGetNReadChanges() {
    try {
        return Electric().NReadChanges();
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void ElClear() {
    try {
        Electric().Clear();
    } catch (...) {
    }
}

LUCIDRA_EXPORT std::int32_t ElLoadFromFile(const char16_t *file, const char16_t *section) {
    try {
        return Electric().LoadFromFile(Text(file), Text(section)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT std::int32_t ElSaveToFile(const char16_t *file, const char16_t *section) {
    try {
        return Electric().SaveToFile(Text(file), Text(section)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Private, for the host's Check: "" or why no run of the project can make
// light, as the solver refuses it.
LUCIDRA_EXPORT const char16_t *ElGetDriveRefusal() {
    static std::u16string refusal;
    try {
        ElectricModule &module = Electric();
        module.FollowDice();
        module.RefreshLedTypes();
        refusal = DieTypeMismatch(module.linc, module.dw, module.diceAside, module.Dice(), module.diceFile,
                                  module.ledTypes);
        if (refusal.empty())
            refusal = module.linc.DriveRefusal(module.net, module.NoSupplyLine());
        // Live sources may still send no current forward through any die: the
        // solver's first solve of the circuit, at the default ambient, says so.
        if (refusal.empty())
            refusal = CheckCircuitDrive(module.net, module.linc, module.libs, RunSettings().temperatureK);
        return refusal.c_str();
    } catch (...) {
        return u"";
    }
}

// Private, for the host's Check: "" or why the run refuses the dice of the
// Dice page against the die list as it will be saved (a die not linked).
LUCIDRA_EXPORT const char16_t *ElGetLinkingRefusal() {
    static std::u16string refusal;
    try {
        ElectricModule &module = Electric();
        module.FollowDice();
        // Check's first judgement of the dice: each Check reads them anew, and
        // its status after reads what it read.
        module.diceAside = DwSystem();
        // The run weighs the supply and the links before the dice: their
        // refusal, said by the drive's own note, comes first.
        refusal = module.linc.DriveRefusal(module.net).empty()
                      ? LinkingRefusal(module.linc, module.net, module.Dice(), module.diceFile)
                      : std::u16string();
        // The driving circuit's diodes take their curves from the LED list.
        if (refusal.empty() && module.linc.CurrentSettings == 1) {
            module.RefreshLedTypes();
            refusal = InvalidDiodeRefusal(module.net, module.ledTypes, true);
        }
        return refusal.c_str();
    } catch (...) {
        return u"";
    }
}

// Private, for the host's Check: the diode of the circuit that needs the LED
// type, as the solver's runs ask the circuit they read.
LUCIDRA_EXPORT std::int32_t ElGetLedTypeDiode(const char16_t *name, std::int32_t *id) {
    try {
        const ElectricModule &module = Electric();
        if (!name)
            return 0;
        const circuit_text::LedTypeDiodes diodes = module.net.DiodesByLedType();
        const auto diode = diodes.find(name);
        if (diode == diodes.end())
            return 0;
        if (id)
            *id = diode->second;
        return module.linc.CurrentSettings == 1 ? 1 : 2;
    } catch (...) {
        return 0;
    }
}

LUCIDRA_EXPORT void ElHoldView() {
    try {
        Electric().HoldView();
    } catch (...) {
    }
}

LUCIDRA_EXPORT void ElReleaseView(std::int32_t kept) {
    try {
        Electric().ReleaseView(kept != 0);
    } catch (...) {
    }
}

LUCIDRA_EXPORT void ElCloseEditor() {
    try {
        Electric().CloseEditor();
    } catch (...) {
    }
}

// One line describing the editor's entry; the comment is 8-bit Windows-1251 text
// ("show the form"), as older readers of this file expect.
LUCIDRA_EXPORT std::int32_t AboutDll() {
    try {
        static const char line[] = "ElShowEditor        (HWND,HWND)             : void;     // "
                                   "\xCF\xEE\xEA\xE0\xE7\xE0\xF2\xFC \xF4\xEE\xF0\xEC\xF3\n";
        // Whole or not at all: a failed write keeps the earlier file.
        std::string error;
        return platform::WriteFileWhole("Electric.txt", std::string_view(line, sizeof line - 1), &error) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

LUCIDRA_EXPORT const char16_t *ElCheckAll(std::int32_t) { return InvalidVersion; }
LUCIDRA_EXPORT const char16_t *ElKvasiStationar(std::int32_t, std::int32_t) { return InvalidVersion; }
LUCIDRA_EXPORT const char16_t *ElNonStationar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t, std::int32_t) {
    return InvalidVersion;
}
LUCIDRA_EXPORT void ElStartParameter(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t) {}
LUCIDRA_EXPORT void ElEnabled(std::int32_t) {}
LUCIDRA_EXPORT std::int32_t ElGetPower(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return -1; }
LUCIDRA_EXPORT std::int32_t ElSetTemperature(std::int32_t, std::int32_t, std::int32_t) { return 0; }
LUCIDRA_EXPORT void ElRunSolver() {}
LUCIDRA_EXPORT void ElFixResult() {}
LUCIDRA_EXPORT double ElPeriod() { return -1.0; }
LUCIDRA_EXPORT std::int32_t ElCurrentSettings() { return -1; }
LUCIDRA_EXPORT void ElRestoreResults(std::int32_t) {}
