#pragma once

#include "phosphor/module/ValueChecks.h"

#include <cstdint>
#include <string>
#include <vector>

class ICOMPONENT;
class Wstring_base;

// Which refusals a page's fields are stored through (ValueChecks.h).
using FieldCheck = std::vector<FieldRefusal> (*)(const Wstring_base &stored, Wstring_base &edited);

// Stores the registry's fields of a group into `stored`, as the pages do when a
// field is left, on Save and when another item is chosen. A changed field that
// check refuses keeps its stored value, and its control shows that value again
// (the caller suspends its change counting meanwhile). The refusals come back one
// a line, "" when every field was taken.
std::u16string StoreCheckedFields(ICOMPONENT &registry, std::uint8_t group, Wstring_base &stored,
                                  FieldCheck check);
