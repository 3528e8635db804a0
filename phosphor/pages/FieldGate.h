#pragma once

#include "phosphor/module/ValueChecks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ICOMPONENT;
class Wstring_base;

// Which refusals a page's fields are stored through (ValueChecks.h).
using FieldCheck = std::function<std::vector<FieldRefusal>(const Wstring_base &stored, const TypedFields &typed)>;

// Stores the registry's fields of a group into `stored`, as the pages do when a
// field is left, on Save and when another item is chosen. The fields' texts are
// checked whole before they are collected: a changed field that check refuses
// shows its stored value again and keeps it, so that nothing it held reaches
// `stored` (the caller suspends its change counting meanwhile). Returns the
// refusals, none when every field was taken. `unchanged`, when given, gets the
// keys of the fields that held their stored value already.
std::vector<FieldRefusal> StoreCheckedFields(ICOMPONENT &registry, std::uint8_t group, Wstring_base &stored,
                                             const FieldCheck &check, std::vector<std::u16string> *unchanged = nullptr);

// The refusals one a line, as a page shows them in one box.
std::u16string RefusalText(const std::vector<FieldRefusal> &refusals);

// The changes a page counted for the typing in each field since the fields were
// last stored, so that a refused edit takes back what it counted and leaves the
// page's change count where it was before the edit.
class UnstoredEdits {
  public:
    void Count(const std::u16string &key) { ++counts[key]; }
    // The changes the refused fields, and those typed back to the value they
    // held, counted; every field starts anew.
    int TakeBack(const std::vector<FieldRefusal> &refusals, const std::vector<std::u16string> &unchanged = {});
    void Clear() { counts.clear(); }

  private:
    std::map<std::u16string, int> counts;
};
