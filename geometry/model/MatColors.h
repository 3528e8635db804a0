#pragma once

#include "foundation/ColorType.h"

#include <QString>

#include <string>
#include <vector>

class DwgMaterials;

namespace platform {
class IniFile;
}

// The material colours that new documents take by name, kept in the editor's
// settings file: section "MatColors", "NColors" = n and "Color1" .. "Colorn" =
// "<solver name>;<colour in decimal>". DwgMaterials::LoadColorMemory reads it.

struct MaterialColor {
    QString solverName;
    TColor colour = 0;
};

// The document's materials with their colours, in order.
std::vector<MaterialColor> MaterialColors(const DwgMaterials &document);

// Replaces the whole section by the given colours and writes the file to disk;
// false (with the file's message in error) when it cannot be written.
bool SaveColorDefaults(platform::IniFile &settings, const std::vector<MaterialColor> &colours,
                       std::string *error = nullptr);
