// The materials definition file. Any bytes are read; a refused file leaves the
// drawing's materials, features and category pairs as they were, an accepted one
// stays within the tables' capacities.

#include "fuzz/FuzzSupport.h"
#include "fuzz/GeometryDocument.h"
#include "geometry/model/LoadMat.h"

#include <QString>

namespace {

QString Materials(const DwgMaterials &d) {
    QString text;
    for (int i = 1; i <= d.MaterialCount; ++i)
        text += d.Materials[i].SolverName + u'|' + d.Materials[i].UserName + u';';
    for (int i = 1; i <= d.FeatureCount; ++i)
        text += d.Features[i].Name + u';';
    text += QString::number(d.CategoryPairCount);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto doc = fuzz::TheGeometryEditor().NewDocument();
    doc->AddMaterial(QStringLiteral("Old"), QStringLiteral("Old one"), QStringLiteral("c"), QString());
    const QString before = Materials(*doc);
    const std::string path = fuzz::WriteFile("materials.txt", fuzz::Bytes(data, size));
    const QString error = LoadMaterialsFile(*doc, QString::fromStdString(path));
    if (!error.isEmpty()) {
        if (!error.startsWith(QStringLiteral("Error in line ")))
            fuzz::Fail("a refusal without its line: " + error.toStdString());
        if (Materials(*doc) != before)
            fuzz::Fail("a refused file changed the materials");
        return 0;
    }
    if (doc->MaterialCount > MaxMaterials || doc->FeatureCount > MaxFeatures ||
        doc->CategoryPairCount > MaxCategoryPairs)
        fuzz::Fail("more entries than the tables hold");
    return 0;
}
