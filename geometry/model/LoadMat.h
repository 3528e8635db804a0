#pragma once

#include <QString>

class DwgMaterials;

// A materials definition file: a UTF-8 text (bytes that are not UTF-8 kept as
// they are) that replaces the document's materials, features and pairs of
// coinciding material categories in one step. Sections "%MATERIALS" (a material
// per line), "%COINSIDE" (two categories separated by ",") and "%PARAM" (a
// feature per line), each at most once, their names in any letter case; lines
// that are blank or begin with "*" are skipped. Material and feature lines are
// parameter strings with NameSolver, NameUser, Categoria and, optional, Params.
//
// The whole file is read and checked first, the document's capacities included;
// only a file without errors is applied: the features are those of the project
// plus the file's, and materials keep the colours their names had. Returns an
// empty text, or "Error in line <n>: <message>" with the document unchanged.
// The caller stores the undo snapshot and redraws.
QString LoadMaterialsFile(DwgMaterials &document, const QString &fileName);
