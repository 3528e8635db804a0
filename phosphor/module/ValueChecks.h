#pragma once

#include <map>
#include <string>
#include <vector>

class TConversList;
class TPhosphor;
class TPhosphorList;
class Wstring_base;

// The values of the phosphor and conversion panels as they are stored in a
// phosphor's parameter string and in the media's common settings. Each field
// takes a number within its range or, where the run reads one there (for a
// phosphor, TPhosphor::TakesUserFunction), a function name as the Functions
// library names them ("#Peak", blanks around it not read; the test spectrum
// with its list's arguments, "#Blue(wl,T)"); an empty field has no value. A refusal names the field
// by its caption, as the page shows it ("Np, 1/cm³: "abc" is not a number.").
// The ranges are those that the model's builders and the slab test accept, so a
// value refused here would otherwise fail later without naming its field.

// "" when the fields that building property k (0..11) of the phosphor reads are
// valid, else the first refusal. The temperature is checked with every property;
// the concentration with those built from it; k -1 checks what "Calculate All
// Properties" builds.
std::u16string CheckPhosphorFields(const Wstring_base &params, int k);

// The same for the slab test's settings (the media's common settings string).
std::u16string CheckTestSettings(const Wstring_base &settings);

// One phosphor as a run reads it: its fields, the user functions they name (in
// the Functions library's list, when the library is loaded), its concentration
// and the volume fraction of that (TPhosphor::ConcentrationRefusal). "" or the
// refusal, preceded by the phosphor's name.
std::u16string CheckPhosphor(const TPhosphor &phosphor);
// Every phosphor of the set: "" or the first refusal of a phosphor that a medium
// lists. What is said but not refused goes to `warnings` (when given), each
// preceded by the phosphor's name: the refusals of those no medium lists, as no
// run reads them, and, for those a medium lists, a description used outside
// its theory's range (TPhosphor::RayleighRangeWarning).
std::u16string CheckPhosphors(const TPhosphorList &phosphors, const TConversList &media,
                              std::vector<std::u16string> *warnings);
// Everything a run reads from the module's sets: the phosphors as above, the
// test settings and every medium's phosphors (which must exist in the set).
// "" or the first refusal, preceded by the phosphor's or medium's name.
std::u16string CheckSets(const TPhosphorList &phosphors, const TConversList &media,
                         std::vector<std::u16string> *warnings = nullptr);
// A field whose edited text was refused: its key and the refusal.
struct FieldRefusal {
    std::u16string key;
    std::u16string text;
};

// The whole texts of a page's fields as the user typed them, by key.
using TypedFields = std::map<std::u16string, std::u16string>;

// Before a page stores its fields: each typed field whose text differs from its
// value in `stored` (a missing key reads as empty) is checked as above as one
// whole text, whatever its description, so that a text holding more than the
// field's value ("#Peak;EmSpG=9") is refused. The refusals come back in the
// order of the panels; the page keeps the stored values of the refused fields.
std::vector<FieldRefusal> RefusedPhosphorFields(const Wstring_base &stored, const TypedFields &typed);
std::vector<FieldRefusal> RefusedTestFields(const Wstring_base &stored, const TypedFields &typed);
