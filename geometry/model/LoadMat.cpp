/*
 * Reads a materials definition text, checks every line into plain lists, and only then replaces
 * the document's materials and category pairs and adds the features to those the document keeps.
 * CheckLines works without the document. The one check that needs it, the room left for features,
 * comes after ClearMaterials in LoadMaterialsFile, which puts the saved lists back when the
 * features do not fit. Items carry their line numbers so that even this late error can name its
 * line.
 */
#include "geometry/model/LoadMat.h"

#include "foundation/Utils.h"
#include "geometry/model/DwMaterials.h"
#include "platform/Utf16.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <string_view>
#include <vector>

namespace {

// None stands for the part before the first heading, where an item line is an error.
enum class Section { None, Materials, Coinside, Features };

// One shape serves materials and features. Params is read for both but handed to the document for
// features only.
struct NamedItem {
    int line = 0;
    QString solverName, userName, category, params;
};

// The text is "a,b" with the two categories in sorted order.
struct CategoryPair {
    int line = 0;
    QString text;
};

// What a checked file holds, each item with its line.
struct MaterialsFile {
    std::vector<NamedItem> materials;
    std::vector<NamedItem> features;
    std::vector<CategoryPair> pairs;
};

QString LineError(int line, const QString &message) {
    return QStringLiteral("Error in line %1: ").arg(line) + message;
}

// Lines ended by CR LF, LF or CR.
QStringList SplitLines(const QString &text) {
    QString unified = text;
    // CR LF has to go first: replacing single CRs before it would make two line ends of each and
    // spoil the line numbers in messages.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // A line end at the end of the text leaves one empty item after the split, which is not a line
    // of the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Upper case of the letters a to z only.
QString SectionKey(const QString &line) {
    QString key = line;
    for (QChar &c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return key;
}

bool ReadNamedItem(const QString &line, NamedItem &item, QString &message) {
    QString text = line;
    // One pass removes a single blank after each semicolon, so three blanks need three passes.
    // Each pass shortens the text, so the loop ends.
    while (text.contains(QStringLiteral("; ")))
        text.replace(QStringLiteral("; "), QStringLiteral(";"));
    const std::pair<const char *, QString *> required[] = {
        {"NameSolver", &item.solverName}, {"NameUser", &item.userName}, {"Categoria", &item.category}};
    for (const auto &[key, value] : required) {
        *value = GetParam(QLatin1String(key), text);
        // An empty value counts as a missing one, and the first missing key in this order is the
        // one reported.
        if (value->isEmpty()) {
            message = QStringLiteral("Paramter %1 not found.").arg(QLatin1String(key));
            return false;
        }
    }
    item.params = GetParam(QStringLiteral("Params"), text);
    return true;
}

// Every line checked; the document's capacities are checked by the caller.
QString CheckLines(const QStringList &lines, MaterialsFile &file) {
    Section current = Section::None;
    QSet<Section> seen;
    // A solver name may occur once in both sections together, and likewise a user name. The two
    // sets are separate, so one item's solver name may equal another's user name.
    QSet<QString> solverNames, userNames;  // of materials and features together
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString &line = lines[i];
        const QString trimmed = line.trimmed();
        // The test uses the trimmed text, so an indented "*" line is skipped too.
        if (trimmed.isEmpty() || trimmed.startsWith(u'*'))
            continue;
        // Here the line is taken as it stands: a heading has to begin in the first column, and a
        // blank after its name makes the name invalid.
        if (line.startsWith(u'%')) {
            const QString key = SectionKey(line);
            Section section = Section::None;
            if (key == QLatin1String("%MATERIALS"))
                section = Section::Materials;
            else if (key == QLatin1String("%COINSIDE"))
                section = Section::Coinside;
            else if (key == QLatin1String("%PARAM"))
                section = Section::Features;
            else
                return LineError(lineNumber, QStringLiteral("Invalid section name ") + line);
            if (seen.contains(section))
                return LineError(lineNumber, QStringLiteral("Duplicate section name ") + line);
            seen.insert(section);
            // The section stays in force for the lines that follow, up to the next heading.
            current = section;
            continue;
        }
        switch (current) {
        case Section::None:
            return LineError(lineNumber, QStringLiteral("Section %Materials missed."));
        case Section::Coinside: {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0)
                return LineError(lineNumber, QStringLiteral("Syntax error; symbol \",\" not found."));
            QString a = line.left(comma).trimmed(), b = line.mid(comma + 1).trimmed();
            // Sorting gives a pair the same text whichever way round it was written: "steel,air"
            // and "air,steel" both become "air,steel".
            if (b < a)
                std::swap(a, b);
            if (int(file.pairs.size()) >= MaxCategoryPairs)
                return LineError(lineNumber, QStringLiteral("Too many category pairs."));
            file.pairs.push_back({lineNumber, a + u',' + b});
            break;
        }
        case Section::Materials:
        case Section::Features: {
            NamedItem item;
            item.line = lineNumber;
            QString message;
            if (!ReadNamedItem(line, item, message))
                return LineError(lineNumber, message);
            if (solverNames.contains(item.solverName))
                return LineError(lineNumber, QStringLiteral("Duplicate name solver:") + item.solverName);
            if (userNames.contains(item.userName))
                return LineError(lineNumber, QStringLiteral("Duplicate name user:") + item.userName);
            solverNames.insert(item.solverName);
            userNames.insert(item.userName);
            if (current == Section::Materials) {
                // Tested before the item is added, so the line named is the first one that does
                // not fit.
                if (int(file.materials.size()) >= MaxMaterials)
                    return LineError(lineNumber, QStringLiteral("Too many materials."));
                file.materials.push_back(item);
            } else {
                // This limits the file's features alone; LoadMaterialsFile tests them again beside
                // those the document keeps.
                if (int(file.features.size()) >= MaxFeatures)
                    return LineError(lineNumber, QStringLiteral("Too many features."));
                file.features.push_back(item);
            }
            break;
        }
        }
    }
    return QString();
}

// The document's lists, to put back when the file does not fit after all.
struct MaterialsState {
    explicit MaterialsState(const DwgMaterials &d)
        : materials(d.Materials), materialCount(d.MaterialCount), features(d.Features),
          featureCount(d.FeatureCount), pairs(d.CategoryPairs), pairCount(d.CategoryPairCount),
          changeCount(d.ChangeCount), colorMemory(d.ColorMemory) {}
    void Restore(DwgMaterials &d) const {
        d.Materials = materials;
        d.MaterialCount = materialCount;
        d.Features = features;
        d.FeatureCount = featureCount;
        d.CategoryPairs = pairs;
        d.CategoryPairCount = pairCount;
        d.ChangeCount = changeCount;
        d.ColorMemory = colorMemory;
    }

    std::vector<MaterialRecType> materials;
    std::uint16_t materialCount;
    std::vector<BlockFeaturesRecType> features;
    std::uint16_t featureCount;
    std::vector<QString> pairs;
    std::uint16_t pairCount;
    std::int32_t changeCount;
    std::vector<std::pair<std::int32_t, TColor>> colorMemory;
};

}  // namespace

QString LoadMaterialsFile(DwgMaterials &document, const QString &fileName) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Can not open file ") + fileName + u'.';
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before an error, so without this test a partly read file
    // could pass as a complete, shorter one.
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("Can not read file ") + fileName + u'.';
    const QStringList lines = SplitLines(
        QString::fromStdU16String(platform::Utf8ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())))));

    MaterialsFile file;
    // Most errors end here, with the document still untouched.
    if (QString error = CheckLines(lines, file); !error.isEmpty())
        return error;

    // The copy comes before StoreMaterialColors because the colour memory is part of what is put
    // back. The colours in turn are stored before the materials are cleared, and applied at the
    // end once the new materials exist.
    const MaterialsState before(document);
    document.StoreMaterialColors();
    document.ClearMaterials();
    // The project's own features come first: the file's must fit beside them.
    const int room = MaxFeatures - document.FeatureCount;
    // With room for 3 features and 5 in the file, index 3 is the fourth feature, the first that
    // does not fit, and its line is reported.
    if (int(file.features.size()) > room) {
        before.Restore(document);
        return LineError(file.features[std::size_t(room)].line, QStringLiteral("Too many features."));
    }
    for (const NamedItem &m : file.materials)
        document.AddMaterial(m.solverName, m.userName, m.category, QString());
    for (const NamedItem &f : file.features)
        document.AddFeature(f.solverName, f.userName, f.category, f.params);
    for (const CategoryPair &pair : file.pairs)
        document.AddCoinsideCategories(pair.text);
    document.ApplyStoredColors();
    return QString();
}
