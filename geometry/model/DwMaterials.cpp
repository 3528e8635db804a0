/*
 * Keeps the tables of materials, features and category pairs, each 1-based with its own count, and
 * finds entries by a linear scan where index 0 means not found. Features come from the hub and are
 * loaded again whenever the tables are cleared or read from text, while colours pass between the
 * materials and ColorMemory under a key made from the solver name. The text for a block selection
 * needs ResetBlockInfo first, then AddBlockInfo for each block, then GetBlockInfoText. The parsers
 * at the end use no table, but ReadCommandParam keeps its position between calls, so parameters
 * must be asked for from number 1 upwards.
 */
#include "geometry/model/DwMaterials.h"

#include "foundation/ClrUtils.h"
#include "foundation/CrcSum.h"
#include "foundation/Instance.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"

#include <algorithm>

// Each vector gets one slot more than its capacity because slot 0 stays unused. The two info
// vectors do use slot 0, for blocks with no material or feature.
DwgMaterials::DwgMaterials(GeomEditorServices *editor, ProjectHubServices *hubServices,
                           const platform::IniFile *settings)
    : DwgMain(editor),
      Materials(MaxMaterials + 1),
      Features(MaxFeatures + 1),
      CategoryPairs(MaxCategoryPairs + 1),
      hub(hubServices),
      infoMaterialCounts(MaxMaterials + 1),
      infoFeatureCounts(MaxFeatures + 1) {
    // The hub must already be set here, since clearing ends by loading the features from it. A
    // null hub leaves the feature table empty.
    ClearMaterials();
    LoadColorMemory(settings ? *settings : SettingsFile());
}

// ---------------------------------------------------------------------------
// Materials

bool DwgMaterials::AddMaterial(const QString &solverName, const QString &userName,
                               const QString &category, const QString &params) {
    if (MaterialCount >= MaxMaterials) return false;
    MaterialRecType &m = Materials[++MaterialCount];
    m.SolverName = solverName;
    m.UserName = userName;
    m.Category = category;
    m.Params = params;
    // The default colour follows from the new index, so the count has to be raised first: the
    // first material has index 1 and takes palette entry 9, not 29.
    m.Colour = DefaultMaterialColorOf(MaterialCount);
    ++ChangeCount;
    return true;
}

// Items are separated by ';' and each gives a solver name and a user name around '|'. An item
// without a solver name is skipped, and one without a user name shows its solver name.
void DwgMaterials::AddMaterialsFromList(const QString &list) {
    int pos = 0;
    QString item;
    while (NextToken(pos, list, QLatin1Char(';'), item)) {
        QString solver, user;
        SplitAt(item, QLatin1Char('|'), solver, user);
        if (solver.isEmpty()) continue;
        if (user.isEmpty()) user = solver;
        // A solver name already in the table is passed over, so the held record keeps its user
        // name, category and colour.
        if (FindMaterialBySolverName(solver) == 0) AddMaterial(solver, user, QString(), QString());
    }
}

// Compacts the table in place and keeps the order. With four materials of which 2 and 4 are
// listed, 2 moves to slot 1 and 4 to slot 2, then slots 3 and 4 are reset. Indices taken before
// the call no longer point to the same materials.
void DwgMaterials::RetainMaterials(const QString &list) {
    int kept = 0;
    for (int i = 1; i <= MaterialCount; ++i) {
        if (!InSepList(Materials[i].SolverName, QLatin1Char(';'), list)) continue;
        // kept never exceeds i, so a record is overwritten only after it has been examined.
        if (++kept != i) Materials[kept] = Materials[i];
    }
    for (int i = kept + 1; i <= MaterialCount; ++i) Materials[i] = MaterialRecType();
    MaterialCount = std::uint16_t(kept);
}

// The two names are tested independently, so one call can change either or both in a record, and
// the scan goes on through later matches.
void DwgMaterials::RenameMaterialInList(const QString &oldName, const QString &newName) {
    for (int i = 1; i <= MaterialCount; ++i) {
        if (Materials[i].UserName == oldName) Materials[i].UserName = newName;
        if (Materials[i].SolverName == oldName) Materials[i].SolverName = newName;
    }
}

// The comparison is exact, including case, and the first match wins. Slot 0 holds no material, so
// 0 can serve as the result for an unknown name.
int DwgMaterials::FindMaterialBySolverName(const QString &name) const {
    for (int i = 1; i <= MaterialCount; ++i)
        if (Materials[i].SolverName == name) return i;
    return 0;
}

int DwgMaterials::FindMaterialByUserName(const QString &name) const {
    for (int i = 1; i <= MaterialCount; ++i)
        if (Materials[i].UserName == name) return i;
    return 0;
}

QString DwgMaterials::GetSolverName(const QString &userName) const {
    const int i = FindMaterialByUserName(userName);
    return i ? Materials[i].SolverName : QString();
}

QString DwgMaterials::GetMaterialCategory(const QString &solverName) const {
    const int i = FindMaterialBySolverName(solverName);
    return i ? Materials[i].Category : QString();
}

// An unknown name gives 0, which is also the colour of a default record, so the result alone does
// not tell whether the material exists.
TColor DwgMaterials::GetMaterialColorBySolver(const QString &solverName) const {
    const int i = FindMaterialBySolverName(solverName);
    return i ? Materials[i].Colour : 0;
}

TColor DwgMaterials::GetMaterialColor(const QString &userName) const {
    const int i = FindMaterialByUserName(userName);
    return i ? Materials[i].Colour : 0;
}

TColor DwgMaterials::DefaultMaterialColorOf(int index) {
    static const int entry[16] = {29, 9, 10, 11, 13, 16, 17, 24, 1, 15, 31, 33, 38, 40, 42, 45};
    // The 16 entries repeat, so material 17 gets the same colour as material 1. In C++ the
    // remainder of a negative number is negative or zero: -1 gives -1, which the next line turns
    // into 15.
    int k = index % 16;
    if (k < 0) k += 16;
    return DefaultMaterialColor(entry[k]);
}

// Updates the remembered colour of each material or collects a new pair. The search runs from the
// back, as in ApplyStoredColors, so both work on the same entry when a key occurs more than once.
void DwgMaterials::StoreMaterialColors() {
    std::vector<std::pair<std::int32_t, TColor>> added;
    for (int i = 1; i <= MaterialCount; ++i) {
        const std::int32_t key = std::int32_t(NameCrcKey(Materials[i].SolverName));
        bool found = false;
        for (auto it = ColorMemory.rbegin(); it != ColorMemory.rend(); ++it) {
            if (it->first == key) {
                it->second = Materials[i].Colour;
                found = true;
                break;
            }
        }
        if (!found) added.emplace_back(key, Materials[i].Colour);
    }
    // New pairs are appended only after the loop. If two materials share a new key, both pairs go
    // in and a later backward search finds the second one.
    ColorMemory.insert(ColorMemory.end(), added.begin(), added.end());
}

// A material whose key is not remembered keeps the colour it has.
void DwgMaterials::ApplyStoredColors() {
    for (int i = 1; i <= MaterialCount; ++i) {
        const std::int32_t key = std::int32_t(NameCrcKey(Materials[i].SolverName));
        for (auto it = ColorMemory.rbegin(); it != ColorMemory.rend(); ++it) {
            if (it->first == key) {
                Materials[i].Colour = it->second;
                break;
            }
        }
    }
}

void DwgMaterials::LoadColorMemory(const platform::IniFile &settings) {
    ColorMemory.clear();
    const int n = settings.ReadInteger("MatColors", "NColors", 0);
    // Each entry costs a lookup; a damaged count must not make the start crawl.
    for (int i = 1; i <= std::min(n, 100000); ++i) {
        const QString text = QString::fromStdString(
            settings.ReadString("MatColors", "Color" + std::to_string(i), ""));
        // An entry without a semicolon, or whose colour does not parse, still takes its place as
        // key 0 with colour 0, so Color1 stays at position 0, Color2 at position 1 and so on.
        std::pair<std::int32_t, TColor> entry{0, 0};
        const qsizetype semi = text.indexOf(QLatin1Char(';'));
        std::int32_t colour = 0;
        if (semi >= 0 && platform::ParseInt32(text.mid(semi + 1).toStdString(), colour))
            entry = {std::int32_t(NameCrcKey(text.left(semi))), colour};
        ColorMemory.push_back(entry);
    }
}

// ---------------------------------------------------------------------------
// Features

void DwgMaterials::ReloadFeatures() {
    // The old count bounds this loop, so it must lie within the table when the method is called.
    // Exchange cuts an oversized count for that reason.
    for (int i = 1; i <= FeatureCount; ++i) Features[i] = BlockFeaturesRecType();
    FeatureCount = 0;
    if (!hub) return;
    const QString list = hub->PrgCfgGetFeatures();
    int pos = 0;
    QString item;
    while (NextToken(pos, list, QLatin1Char(';'), item) && FeatureCount < MaxFeatures) {
        BlockFeaturesRecType &f = Features[++FeatureCount];
        SplitAt(item, QLatin1Char('|'), f.Name, f.Caption);
        // Number equals the table position here, but it is a field of its own and the lookups
        // return it rather than the index.
        f.Number = FeatureCount;
    }
}

bool DwgMaterials::AddFeature(const QString &name, const QString &caption,
                              const QString &category, const QString &params) {
    if (FeatureCount >= MaxFeatures) return false;
    BlockFeaturesRecType &f = Features[++FeatureCount];
    f.Name = name;
    f.Caption = caption;
    f.Category = category;
    f.Params = params;
    f.Number = FeatureCount;
    ++ChangeCount;
    return true;
}

int DwgMaterials::FindFeatureByName(const QString &name) const {
    for (int i = 1; i <= FeatureCount; ++i)
        if (Features[i].Name == name) return i;
    return 0;
}

int DwgMaterials::FindFeatureByCaption(const QString &caption) const {
    for (int i = 1; i <= FeatureCount; ++i)
        if (Features[i].Caption == caption) return i;
    return 0;
}

QString DwgMaterials::GetFeatureName(const QString &caption) const {
    const int i = FindFeatureByCaption(caption);
    return i ? Features[i].Name : QString();
}

int DwgMaterials::GetFeatureNumberByName(const QString &name) const {
    const int i = FindFeatureByName(name);
    return i ? Features[i].Number : 0;
}

int DwgMaterials::GetFeatureNumber(const QString &caption) const {
    const int i = FindFeatureByCaption(caption);
    return i ? Features[i].Number : 0;
}

bool DwgMaterials::AddCoinsideCategories(const QString &pair) {
    if (CategoryPairCount >= MaxCategoryPairs) return false;
    CategoryPairs[++CategoryPairCount] = pair;
    ++ChangeCount;
    return true;
}

// ---------------------------------------------------------------------------
// Chain

void DwgMaterials::ClearMaterials() {
    // Only the slots in use need a reset. FeatureCount may well be above 0 afterwards, because the
    // last step fills the features from the hub again.
    for (int i = 1; i <= MaterialCount; ++i) Materials[i] = MaterialRecType();
    for (int i = 1; i <= CategoryPairCount; ++i) CategoryPairs[i].clear();
    MaterialCount = 0;
    CategoryPairCount = 0;
    ReloadFeatures();
}

void DwgMaterials::Clear(int level) {
    DwgMain::Clear(level);
    if (level >= 1) ClearMaterials();
}

// One body serves reading and writing, so the order of calls is the file format and a change to it
// affects both directions. In modes other than the two text modes only the base class's part is
// exchanged.
void DwgMaterials::Exchange() {
    DwgMain::Exchange();
    const int mode = SerMode();
    if (mode != SerTextRead && mode != SerTextWrite) return;
    const bool reading = mode == SerTextRead;
    // Brings ColorMemory up to date with the colours about to be written.
    if (!reading) StoreMaterialColors();

    SerKey("NMaterials");
    SerWord(MaterialCount);
    // The count has to be checked before the loop, which uses it to index the table. The error set
    // here makes SerOk() stop the loop before its first pass.
    if (reading && MaterialCount > MaxMaterials) SerSetError(SerInvalidFormat);
    for (int i = 1; i <= MaterialCount && SerOk(); ++i) {
        MaterialRecType &m = Materials[i];
        SerKey(QStringLiteral("Material#") + QString::number(i));
        ExchangeString(m.UserName);
        ExchangeString(m.SolverName);
        SerColor(m.Colour);
        ExchangeString(m.Category);
        ExchangeString(m.Params);
    }
    // The feature count rides on the last record line written.
    SerWord(FeatureCount);
    if (reading && FeatureCount > MaxFeatures) SerSetError(SerInvalidFormat);
    // These records are read even though the hub's features replace them below, because the
    // category pairs follow them in the file.
    for (int i = 1; i <= FeatureCount && SerOk(); ++i) {
        BlockFeaturesRecType &f = Features[i];
        SerKey(QStringLiteral("Param#") + QString::number(i));
        ExchangeString(f.Caption);
        ExchangeString(f.Name);
        ExchangeString(f.Category);
        SerWord(f.Number);
        ExchangeString(f.Params);
    }
    SerKey("NCatsCoinside");
    SerWord(CategoryPairCount);
    if (reading && CategoryPairCount > MaxCategoryPairs) SerSetError(SerInvalidFormat);
    for (int i = 1; i <= CategoryPairCount && SerOk(); ++i) ExchangeString(CategoryPairs[i]);

    if (reading) {
        // A failed read leaves no count above what its table was given.
        if (!SerOk()) {
            MaterialCount = std::min<std::uint16_t>(MaterialCount, MaxMaterials);
            CategoryPairCount = std::min<std::uint16_t>(CategoryPairCount, MaxCategoryPairs);
            // ReloadFeatures resets slots up to this count, so it must be cut before that call.
            FeatureCount = std::min<std::uint16_t>(FeatureCount, MaxFeatures);
        }
        // The document works with the hub's features, whatever the file held.
        ReloadFeatures();
    }
}

// ---------------------------------------------------------------------------
// Information about selected blocks

void DwgMaterials::ResetBlockInfo() {
    infoCount = 0;
    infoNames.clear();
    infoUnnamed = false;
    std::fill(infoMaterialCounts.begin(), infoMaterialCounts.end(), 0);
    std::fill(infoFeatureCounts.begin(), infoFeatureCounts.end(), 0);
}

void DwgMaterials::AddBlockInfo(const QString &name, const QString &materialList,
                                const QString &featureList) {
    // Stopping at 65535 keeps the 16-bit count from wrapping to 0, which GetBlockInfoText takes as
    // no selection.
    if (infoCount < 65535) ++infoCount;
    if (name.isEmpty())
        infoUnnamed = true;
    else if (!InLineList(name, infoNames))
        AppendLine(infoNames, name);
    auto count = [](const QString &list, std::vector<int> &counts, auto find) {
        if (list.isEmpty()) {
            ++counts[0];
            return;
        }
        int pos = 0;
        QString item;
        while (NextToken(pos, list, QLatin1Char(','), item)) ++counts[find(item)];
    };
    count(materialList, infoMaterialCounts,
          [this](const QString &s) { return FindMaterialBySolverName(s); });
    count(featureList, infoFeatureCounts,
          [this](const QString &s) { return FindFeatureByName(s); });
}

QString DwgMaterials::GetBlockInfoText() const {
    if (infoCount == 0) return QString();
    const QChar cr(13);
    QString text = infoCount == 1 ? QStringLiteral("1 block selected")
                                  : QString::number(infoCount) + QStringLiteral(" blocks selected");
    text += QString(cr) + cr + QStringLiteral("Name");
    if (infoUnnamed) text += cr + QStringLiteral("<none>");
    if (!infoNames.isEmpty())
        for (const QString &name : infoNames.split(QLatin1Char('\n'))) text += cr + name;
    // The counts are held by table index, so the tables must not be reordered or reloaded between
    // AddBlockInfo and this text, or the captions would belong to other entries.
    auto listed = [&](const std::vector<int> &counts, auto caption) {
        QString part;
        if (counts[0] != 0) part += cr + QStringLiteral("<none>");
        for (int i = 1; i < int(counts.size()); ++i)
            if (counts[i] != 0) part += cr + caption(i);
        if (part.isEmpty()) part = cr + QStringLiteral("<none>");
        return part;
    };
    text += QString(cr) + cr + QStringLiteral("Materials:");
    text += listed(infoMaterialCounts, [this](int i) { return Materials[i].UserName; });
    text += QString(cr) + cr + QStringLiteral("Features:");
    text += listed(infoFeatureCounts, [this](int i) { return Features[i].Caption; });
    return text;
}

// ---------------------------------------------------------------------------
// Parsers

void DwgMaterials::ReadCommandParam(const QString &command, int n, bool last, QString &error,
                                    float &value, const QString &name) {
    // One parse position for the whole module: parameters are read in order.
    static int position = 0;
    // With spaces gone and letters in upper case, "x1=1.5 y1=-2" becomes "X1=1.5Y1=-2". Call 1
    // finds '=' at 2, reads 1.5 and leaves position at 6, the index of 'Y'. Call 2 raises it to 7,
    // searches from index 6 and gets key "Y1" with value -2.
    const QString text = RemoveSpaces(command.toUpper());
    // Only number 1 restarts the parse. A later number goes on where the previous call stopped, so
    // the same command must be passed each time; otherwise n serves only the error text.
    if (n == 1) position = 0;
    error.clear();
    value = 0;
    ++position;
    const qsizetype eq = text.indexOf(QLatin1Char('='), position - 1);
    if (eq < 0) {
        error = QStringLiteral("Parameter ") + name + QStringLiteral(" not found.");
        return;
    }
    const QString key = text.mid(position - 1, eq - (position - 1));
    if (key != name.toUpper()) {
        error = QStringLiteral("Invalid parameter #") + QString::number(n) + QStringLiteral(": ") +
                name + QStringLiteral(" expected.");
        return;
    }
    qsizetype end = eq + 1;
    // A value runs up to the next letter, so numbers have to be written without an exponent.
    while (end < text.size() && !(text[end] >= QLatin1Char('A') && text[end] <= QLatin1Char('Z')))
        ++end;
    const QString valueText = text.mid(eq + 1, end - eq - 1);
    if (end < text.size()) {
        // The next key starts at the letter; leave the position just before it.
        position = int(end);
        if (last) {
            error = QStringLiteral("Unexpected characters at end of the command.");
            return;
        }
    } else {
        position = int(text.size());
    }
    bool ok = false;
    TextToSingle(valueText, value, ok);
    if (!ok) {
        value = 0;
        error = QStringLiteral("Parameter ") + name +
                (valueText.isEmpty() ? QStringLiteral(" - value not specified.")
                                     : QStringLiteral(" - invalid value."));
    }
}

void DwgMaterials::ReadCommandParams(const QString &command, std::initializer_list<const char *> names, int count,
                                     float *values, QString &error) {
    error.clear();
    int k = 0;
    for (const char *name : names) {
        // The loop must stop at the first error, because the next ReadCommandParam call would
        // clear it. Values after that point are not written, and the array needs room for count
        // numbers.
        if (k == count || !error.isEmpty()) break;
        ReadCommandParam(command, k + 1, k == count - 1, error, values[k], QString::fromLatin1(name));
        ++k;
    }
}

void DwgMaterials::ReadCommandPoints(const QString &command, int count, std::vector<ModelPoint> &points,
                                     QString &error) {
    error.clear();
    points.assign(std::size_t(std::max(count, 0)), ModelPoint());
    for (int j = 1; j <= count && error.isEmpty(); ++j) {
        ModelPoint &p = points[std::size_t(j - 1)];
        // Point j takes parameters 2j-1 and 2j, so point 3 uses numbers 5 and 6. Only the Y of the
        // final point is marked as last, which is where trailing text is refused.
        ReadCommandParam(command, 2 * j - 1, false, error, p.X, QStringLiteral("X") + QString::number(j));
        if (error.isEmpty())
            ReadCommandParam(command, 2 * j, j == count, error, p.Y, QStringLiteral("Y") + QString::number(j));
    }
}

void DwgMaterials::ParseNumberList(const QString &text, int &count,
                                   std::vector<NumberListItem> &items, bool &ok) {
    count = 0;
    ok = true;
    items.assign(MaxNumberListItems + 1, NumberListItem());
    // The added separator ends the last token, so it is stored by the same branch as the others.
    const QString s = text.trimmed() + QLatin1Char(';');
    QString token;
    for (QChar c : s) {
        const bool sep = c == QLatin1Char('\t') || c == QLatin1Char(' ') ||
                         c == QLatin1Char(',') || c == QLatin1Char(';');
        if (!sep) {
            token += c;
            continue;
        }
        // Runs of separators count as one: "1, 2;;3" gives three items, in slots 1 to 3.
        if (token.isEmpty()) continue;
        // The 201st token ends the parse with ok false and count at 201, above the last slot, so
        // ok has to be looked at before count is used as a bound.
        if (++count > MaxNumberListItems) {
            ok = false;
            return;
        }
        NumberListItem &item = items[count];
        item.Text = token;
        bool good = false;
        TextToDouble(token, item.Value, good);
        // A token that is no number clears ok but the parse goes on, and its item keeps the text.
        if (!good) ok = false;
        token.clear();
    }
}
