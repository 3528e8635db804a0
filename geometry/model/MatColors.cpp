/*
 * Collects the document's material names with their colours, and writes such a list to a settings
 * section under numbered keys before saving the file.
 */
#include "geometry/model/MatColors.h"

#include "geometry/model/DwMaterials.h"
#include "platform/IniFile.h"

#include <string>

std::vector<MaterialColor> MaterialColors(const DwgMaterials &document) {
    std::vector<MaterialColor> colours;
    // The document's table is counted from 1.
    for (int i = 1; i <= document.MaterialCount; ++i)
        colours.push_back({document.Materials[std::size_t(i)].SolverName, document.Materials[std::size_t(i)].Colour});
    return colours;
}

bool SaveColorDefaults(platform::IniFile &settings, const std::vector<MaterialColor> &colours, std::string *error) {
    // Entries of an earlier, longer list must not outlive the new count.
    settings.EraseSection("MatColors");
    settings.WriteInteger("MatColors", "NColors", int(colours.size()));
    // Keys are numbered from 1 while the vector starts at 0, so the last key's number equals
    // NColors.
    for (std::size_t i = 0; i < colours.size(); ++i)
        settings.WriteString("MatColors", "Color" + std::to_string(i + 1),
                             colours[i].solverName.toStdString() + ";" + std::to_string(colours[i].colour));
    return settings.UpdateFile(error);
}
