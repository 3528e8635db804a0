#pragma once

#include <cstdint>

// The exports of libLED.so: the LED types of a project ("%LED"), their page and
// the characteristics the circuit library asks for. Texts are zero-terminated
// UTF-16; a returned text belongs to the library and stays valid until the next
// call of the same export. Window handles are QWidget pointers.
//
// Types are numbered from 1 in list order. Units: current mA, voltage V, light
// power mW, wall-plug efficiency a fraction, temperature K, wavelength nm.
// A type number outside 1..count gives the failure result of the export (0, -1
// or an empty text as stated) and never a crash.
extern "C" {
// ---- page and project --------------------------------------------------------
// Opens the page as a child of parentWindow (docked through Comm when present);
// applicationWindow owns the message boxes.
using LdShowEditorFn = void (*)(void *applicationWindow, void *parentWindow);
// The page came to the front / was left: the function lists are refreshed; edits
// not applied are stored on leaving (a value the type cannot take is refused in
// a box).
using LdOnShowPageFn = void (*)();
using LdOnLeavePageFn = void (*)();
using LdCloseEditorFn = void (*)();
// Private, for the project hub: a line saying that values typed on the page are
// not stored yet ("" when none), *asks 0: they are stored without asking, by
// LdSettlePendingEdit as leaving their field would (the argument is not used).
using LdGetPendingEditFn = const char16_t *(*)(std::int32_t *asks);
using LdSettlePendingEditFn = void (*)(std::int32_t apply);
// No types; the change count becomes 0.
using LdClearFn = void (*)();
// The user functions may have changed: lists refreshed, built tables dropped.
using LdReloadFormulasFn = void (*)();
// Reads the named section ("%LED", versions 1 to 4); 1 success, 0 failure. A
// file without the section gives an empty set (1). A section cut short or of a
// version above 4 is refused as a whole (0, with a message): the set is left empty.
// -1 (with a message): the section could not be read for a reason outside the
// file (its temporary copy could not be written); the set is left empty.
using LdLoadFromFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// The hub tries to open another project and may read this one back: LdHoldView
// notes the page's type, LdReleaseView (kept 1: this project was read back)
// selects it again; kept 0 leaves the page as the load made it.
using LdHoldViewFn = void (*)();
using LdReleaseViewFn = void (*)(std::int32_t kept);
// Appends the section, always as version 4, with the edits made on the page and
// not yet applied; 1 success, 0 failure.
using LdSaveToFileFn = std::int32_t (*)(const char16_t *file, const char16_t *section);
// Edits since the last load or clear, and one more while the page holds edits
// not yet stored (a save does not reset it: the geometry library compares
// counts to see whether the list changed).
using LdGetNChangesFn = std::int32_t (*)();
// "name|name;" per type, in list order.
using LdGetLEDsListFn = const char16_t *(*)();
// Private, for the geometry editor's merge: "name;name;" of the types that the
// edits counted `change` or later (the edit that brought LdGetNChanges to it,
// and those after) took out of the list, by Delete or by Rename, since the last
// load or clear; each name once, also when it is in the list again.
using LdGetDroppedNamesFn = const char16_t *(*)(std::int32_t change);
// The type's number (from 1), or -1 when no type has exactly this name.
using LdGetIndexByNameFn = std::int32_t (*)(const char16_t *name);

// ---- characteristics ---------------------------------------------------------
// Builds the spectrum and radiation pattern of every type at its own "Temp" and
// "Curr"; "" when all built, else "<type name>: <builder's message>" of the
// first that failed.
using LdCompileSpectraFn = const char16_t *(*)();
// The project's check: 1 when every type's spectrum and radiation pattern build
// as the run builds them (its user functions in the list and compiled); else 0
// after a stop box with the run's words ("LED <name>: ..."). As the run, it
// refuses only the types it uses: those isUsed(name) says a die holds (all,
// without it) and those diodeOf(name, &id) says a diode of the driving circuit
// names (1, with the diode's element ID; none without it). The faults of the
// others are said in one warning box, and pass, naming the diode of a circuit
// that does not drive the dice (2).
using LdCheckDataFn = std::int32_t (*)(std::int32_t (*isUsed)(const char16_t *name),
                                       std::int32_t (*diodeOf)(const char16_t *name, std::int32_t *id));
// Peak wavelength (nm) of the type's spectrum at temperature T and current I;
// 0 when the spectrum cannot be built.
using LdGetWaveLengthFn = double (*)(std::int32_t type, double temperatureK, double currentMa);
// Relative spectral power (peak 1) at wavelength wl, temperature T, current I;
// 0 outside 100..1000 nm or when the spectrum cannot be built.
using LdGetSpectrumFn = double (*)(std::int32_t type, double wavelengthNm, double temperatureK,
                                   double currentMa);
// Voltage, light power and wall-plug efficiency at current I and temperature T.
// Result: 0 inside the characteristic, -12 extrapolated above its last point,
// -11 no characteristic (outputs 0), -1 no such type.
using LdGetCharacteristicFn = std::int32_t (*)(std::int32_t type, double currentMa, double temperatureK,
                                               double *voltage, double *powerMw, double *wpe);
// "" when the characteristic at T is monotonic with efficiencies in [0, 1] and
// light powers not negative, else the reason (one line).
using LdCheckCharacteristicFn = const char16_t *(*)(std::int32_t type, double temperatureK);
// 1 when the type's characteristics rise strictly in current and voltage: every
// tabulated curve (IvDesc 2) or the curve built at the type's "Temp"; else 0.
using LdCheckMonotonIVCFn = std::int32_t (*)(std::int32_t type);
// Current (mA) at voltage U and temperature T; 0 at or below the first voltage
// and -1 when there is no characteristic.
using LdGetCurrentFn = double (*)(std::int32_t type, double voltage, double temperatureK);
// dI/dU (mA/V) at voltage U and temperature T, from the interval holding U; 0
// when there is no characteristic.
using LdGetCurrentDerivativeFn = double (*)(std::int32_t type, double voltage, double temperatureK);
// Light power (mW) emitted at current I and temperature T; 0 without a
// characteristic.
using LdLedEnergyFn = double (*)(std::int32_t type, double currentMa, double temperatureK);
// Temperature rise (K) of a die at current I and temperature T over a thermal
// resistance R (K/W): the electrical power not emitted as light, times R.
using LdGetDeltaTemperatureFn = double (*)(std::int32_t type, double currentMa, double temperatureK,
                                           double thermalResistanceKPerW);
// Builds the type's characteristic at T and keeps it as the library's record;
// returns its point count (0 when it cannot be built).
using LdCreateRecordFn = std::int32_t (*)(std::int32_t type, double temperatureK);
// Point k (from 0) of the record: current, voltage, light power, efficiency;
// 1 when the point exists, else 0.
using LdGetRecordFn = std::int32_t (*)(std::int32_t k, double *currentMa, double *voltage, double *powerMw,
                                       double *wpe);
}
