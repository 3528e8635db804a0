/*
 * Attaches parameter texts to blocks and bounds through small numeric keys: an element stores only
 * the key, and one 1-based table for blocks and one for bounds map keys to texts. Setting a text
 * on the selection finds or makes its key, gives it to the selected elements and then drops
 * entries no element uses. Exchange carries the tables after the base class's data, and two
 * writers put them out as sections that list each text with the elements holding it.
 * CheckParameterSections compares such sections with the tables, or fills the tables from them
 * when the drawing's version has none of its own.
 */
#include "geometry/model/DwParam.h"

#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/BlockMaterial.h"
#include "platform/DiceDrawing.h"
#include "platform/DrawingParameters.h"
#include "platform/KeyedRecord.h"
#include "platform/SectionText.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <optional>

namespace {

// Stops the build when the version written here and the latest one the platform code knows drift
// apart.
static_assert(GeometryVersion == platform::LatestDrawingVersion);

const QChar Cr(13);

// Key 0 on an element means it has no parameters, so it is never searched for. The result is a
// table position, with 0 for not found.
int FindKey(const std::vector<ParamRecType> &table, int count, std::uint16_t key) {
    if (key == 0) return 0;
    for (int i = 1; i <= count; ++i)
        if (table[std::size_t(i)].ParKey == key) return i;
    return 0;
}

// Takes a position from 1 to count. Deleting 2 of 4 moves entries 3 and 4 to slots 2 and 3 and
// resets slot 4. Positions change but keys do not, so elements that refer to the moved entries
// need no update.
void DeleteEntry(std::vector<ParamRecType> &table, std::uint16_t &count, int n) {
    std::move(table.begin() + n + 1, table.begin() + count + 1, table.begin() + n);
    table[count] = ParamRecType();
    --count;
}

// Key of the text: the entry that holds it, else the smallest free key of a new
// entry; 0 when the table is full.
std::uint16_t KeyOfText(std::vector<ParamRecType> &table, std::uint16_t &count, const QString &text) {
    for (int i = 1; i <= count; ++i)
        if (table[std::size_t(i)].ParText == text) return table[std::size_t(i)].ParKey;
    // The capacity is tested after the search for the text, so a full table still gives the key of
    // a text it already holds.
    if (count >= MaxParams) return 0;
    // Finds the lowest gap: with keys 1, 2 and 4 taken the new key is 3. At most count keys are in
    // use, so the search ends by count + 1.
    std::uint16_t key = 1;
    while (FindKey(table, count, key)) ++key;
    ++count;
    table[count] = {key, text};
    return key;
}

QString LinesToHint(QString text) { return text.replace(QLatin1Char('|'), Cr); }

// One line of a solver section: line breaks would end it early.
QString OneLine(QString text) {
    // Each character is replaced by itself, so a CR LF pair becomes two spaces.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

DwgParam::DwgParam(GeomEditorServices *editor, ProjectHubServices *hub,
                   const platform::IniFile *settings)
    : DwgKontur(editor, hub, settings), BlockParams(MaxParams + 1), BoundParams(MaxParams + 1) {}

DwgParam::~DwgParam() { ClearMaterials(); }

int DwgParam::FindBlockParam(std::uint16_t key) const { return FindKey(BlockParams, BlockParamCount, key); }

int DwgParam::FindBoundParam(std::uint16_t key) const { return FindKey(BoundParams, BoundParamCount, key); }

QString DwgParam::GetBlocksParamText(std::uint16_t key) const {
    const int n = FindBlockParam(key);
    return n ? BlockParams[std::size_t(n)].ParText : QString();
}

QString DwgParam::GetBoundsParamText(std::uint16_t key) const {
    const int n = FindBoundParam(key);
    return n ? BoundParams[std::size_t(n)].ParText : QString();
}

// An empty text takes the parameters off the selected blocks by giving them key 0. If the table is
// full, the message is set and neither the blocks nor the table change.
void DwgParam::SetSelectedBlocksParam(const QString &text, QString &message) {
    message.clear();
    // The old keys must be collected before SetSelectedBlocksKey overwrites them, as they are the
    // only entries this call can leave unused.
    const QString keys = GetSelectedBlocksParamKeys();
    std::uint16_t key = 0;
    if (!text.isEmpty()) {
        key = KeyOfText(BlockParams, BlockParamCount, text);
        if (key == 0) {
            message = QStringLiteral("Too many blocks for parameters.");
            return;
        }
    }
    SetSelectedBlocksKey(key);
    for (const QString &k : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::uint16_t old = std::uint16_t(k.toUInt());
        // An old key stays while some block still holds it. If the selection had keys 1 and 3 and
        // an unselected block also has 1, only entry 3 is deleted.
        if (old == 0 || IsBlocksParamKeyUsed(old)) continue;
        // The position is looked up again for each key because every deletion shifts the entries
        // behind it.
        if (const int n = FindBlockParam(old)) DeleteEntry(BlockParams, BlockParamCount, n);
    }
}

void DwgParam::SetSelectedBoundsParam(const QString &text, QString &message) {
    message.clear();
    QString keys;
    // As with blocks, the old keys are read before the new key replaces them, so that entries left
    // without a bound can be found below.
    GetSelectedBoundsParamKeys(keys);
    std::uint16_t key = 0;
    if (!text.isEmpty()) {
        key = KeyOfText(BoundParams, BoundParamCount, text);
        if (key == 0) {
            message = QStringLiteral("Too many bounds for parameters.");
            return;
        }
    }
    SetSelectedBoundsParamKey(key);
    Changed();
    for (const QString &k : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::uint16_t old = std::uint16_t(k.toUInt());
        bool used = false;
        if (old != 0) IsBoundsParamKeyUsed(old, used);
        if (old == 0 || used) continue;
        if (const int n = FindBoundParam(old)) DeleteEntry(BoundParams, BoundParamCount, n);
    }
}

void DwgParam::DropUnusedBlockParams() {
    // The index moves on only when an entry is kept, because DeleteEntry puts the following entry
    // into the current slot.
    for (int i = 1; i <= BlockParamCount;) {
        if (IsBlocksParamKeyUsed(BlockParams[std::size_t(i)].ParKey))
            ++i;
        else
            DeleteEntry(BlockParams, BlockParamCount, i);
    }
}

void DwgParam::DropUnusedBoundParams() {
    // Same walk as for blocks: after a deletion slot i holds the next entry and has to be tested
    // again.
    for (int i = 1; i <= BoundParamCount;) {
        bool used = false;
        IsBoundsParamKeyUsed(BoundParams[std::size_t(i)].ParKey, used);
        if (used)
            ++i;
        else
            DeleteEntry(BoundParams, BoundParamCount, i);
    }
}

// ShownInfo is a set of bits: 1 material, 2 name, 4 features, 8 parameters. The chosen parts
// appear in that order on separate lines, so 5 gives the material and then the features.
QString DwgParam::GetBlockInfoText(int b) const {
    if (!ValidContour(b)) return QString();
    const KonturRecType &c = Contours[b];
    QStringList parts;
    if (ShownInfo & 1) {
        // Read as the run reads it; a name the list does not hold is the
        // block's still, shown as such.
        const QString m = QString::fromStdString(platform::DrawingMaterial(c.Description.toStdString()));
        if (m.isEmpty()) {
            parts << QStringLiteral("<No Material>");
        } else {
            const int n = FindMaterialBySolverName(m);
            parts << (n ? Materials[std::size_t(n)].UserName : m + QStringLiteral(" (not held)"));
        }
    }
    if (ShownInfo & 2) {
        const QString name = GetParamStr(QStringLiteral("$N"), QString(), c.Description);
        parts << (name.isEmpty() ? QStringLiteral("<No Name>") : name);
    }
    if (ShownInfo & 4) {
        const QString features = GetParamStr(QStringLiteral("$P"), QString(), c.Description);
        if (features.isEmpty()) {
            parts << QStringLiteral("<No Features>");
        } else {
            QStringList captions;
            for (const QString &f : features.split(QLatin1Char(','))) {
                // The match is exact, so a space after a comma in the list would become part of
                // the next name and lead to UNKNOWN.
                const int n = FindFeatureByName(f);
                captions << (n ? Features[std::size_t(n)].Caption : QStringLiteral("UNKNOWN"));
            }
            parts << captions.join(QLatin1Char(','));
        }
    }
    if (ShownInfo & 8) {
        // Two cases are kept apart: key 0 means the block has no parameters, while a key without a
        // table entry shows as "<UNKNOWN>".
        if (c.ParamKey == 0) {
            parts << QStringLiteral("<No Parameters>");
        } else {
            const int n = FindBlockParam(c.ParamKey);
            parts << (n ? LinesToHint(BlockParams[std::size_t(n)].ParText) : QStringLiteral("<UNKNOWN>"));
        }
    }
    return parts.join(Cr);
}

QString DwgParam::GetBoundInfoText(std::uint16_t key) const {
    // A bound without parameters gives an empty text here, unlike a block, which shows a
    // placeholder.
    if (key == 0) return QString();
    const int n = FindBoundParam(key);
    return n ? LinesToHint(BoundParams[std::size_t(n)].ParText) : QStringLiteral("<UNKNOWN>");
}

// Writes one item for each table entry: a numbered "#PARAMETER" line, the text on a single line,
// the numbers of the blocks holding its key, then "#END". The number is the table position and not
// the key, so the keys themselves do not appear in the section.
void DwgParam::WriteBlocksParametersSection() {
    OutputTextFile.WriteLine(QStringLiteral("%BLOCKSPARAMETERS"));
    for (int i = 1; i <= BlockParamCount; ++i) {
        const ParamRecType &p = BlockParams[std::size_t(i)];
        OutputTextFile.WriteLine(QStringLiteral("#PARAMETER") + QString::number(i));
        OutputTextFile.WriteLine(OneLine(p.ParText));
        for (int b = 1; b <= ContourCount; ++b)
            if (IsBlock(b) && Contours[b].ParamKey == p.ParKey) OutputTextFile.WriteLine(QString::number(b));
        OutputTextFile.WriteLine(QStringLiteral("#END"));
    }
    OutputTextFile.WriteLine(QStringLiteral("%END"));
}

// Has the same layout as the blocks section, with WriteIdsWithParamKey supplying the holders of
// each key.
void DwgParam::WriteBoundsParametersSection() {
    OutputTextFile.WriteLine(QStringLiteral("%BOUNDSPARAMETERS"));
    for (int i = 1; i <= BoundParamCount; ++i) {
        const ParamRecType &p = BoundParams[std::size_t(i)];
        OutputTextFile.WriteLine(QStringLiteral("#PARAMETER") + QString::number(i));
        OutputTextFile.WriteLine(OneLine(p.ParText));
        WriteIdsWithParamKey(p.ParKey);
        OutputTextFile.WriteLine(QStringLiteral("#END"));
    }
    OutputTextFile.WriteLine(QStringLiteral("%END"));
}

// Returns false only with a reason in error; differences between the two copies go to warnings and
// the result stays true. Both pointers are used without a test, so they must not be null.
bool DwgParam::CheckParameterSections(const std::string &text, const std::string &section, std::string *error,
                                      std::vector<std::string> *warnings) {
    const std::string_view stretch = platform::SectionStretch(text, section);
    if (stretch.empty()) return true;
    // The stretch is a view into text, so the difference of the two pointers is its offset there,
    // from which the line number in the whole text follows.
    const int firstLine = platform::LineNumberAt(text, static_cast<std::size_t>(stretch.data() - text.data()));
    for (const bool blocks : {true, false}) {
        const char *header = blocks ? "%BLOCKSPARAMETERS" : "%BOUNDSPARAMETERS";
        const platform::SectionBody body = platform::FindSectionBody(stretch, header);
        // A file cut inside the section is named by the hub; the save writes it anew.
        if (!body.found || (!body.ended && body.body.data() + body.body.size() == text.data() + text.size()))
            continue;
        std::vector<platform::ParameterItem> items;
        const int nameLine = firstLine + body.line - 1;
        if (!platform::ReadParameterItems(header, body.body, nameLine, body.ended, &items, error))
            return false;
        const platform::DrawingParameterTable copy = DrawingCopy(blocks, section);
        if (!copy.keyed) {
            // The sections are the only copy: they are taken, and an item that
            // names nothing would be lost at the next save.
            *error = platform::IdNamingNothing(header, items, copy);
            // The call above assigns error in either case, so an empty text means that the items
            // can be taken.
            if (!error->empty()) return false;
            TakeParameterItems(blocks, items);
            continue;
        }
        // The drawing's copy (its tables in the drawing's section) is the
        // project's: the save writes the section from it, and the solver runs it.
        platform::CompareWithDrawing(header, items, nameLine, copy, warnings);
    }
    // A block's material and any block's name: the drawing's "$M" and "$N"
    // are the project's, as the run takes them.
    if (Version >= 11) {
        const platform::SectionBody body = platform::FindSectionBody(stretch, "%BLOCKS");
        if (body.found)
            for (const platform::BlockWhat &what :
                 platform::ReadBlockMaterials(body.body, firstLine + body.line - 1)) {
                // Must come before the description is read, since the id comes from the text and
                // is used as an index into Contours.
                if (!IsBlock(what.id)) continue;
                const std::string description = Contours[what.id].Description.toStdString();
                // A name in another encoding than UTF-8 reaches the drawing
                // through its own decoding: the two copies cannot be compared.
                const bool decodable = QString::fromStdString(what.what).toStdString() == what.what;
                // The warning is built first and the test after the semicolon decides whether it
                // is added, so a name that does not survive the round trip through QString gives
                // none.
                if (std::string warning = platform::MaterialDisagreement(
                        what.id, what.what, what.line, platform::DrawingMaterial(description), section);
                    decodable && !warning.empty())
                    warnings->push_back(std::move(warning));
                const std::optional<std::u16string> name = platform::DrawingName(description);
                // Names are compared only if both sides have one. The comparison is done in UTF-16
                // and the warning turned back into UTF-8 for the list.
                if (what.named && name)
                    if (const std::u16string warning =
                            platform::NameDisagreement(what.id, platform::Utf8ToUtf16(what.name), what.nameLine, *name,
                                                       platform::Utf8ToUtf16(section));
                        !warning.empty())
                        warnings->push_back(platform::Utf16ToUtf8(warning));
            }
    }
    // Has to run before the material check below, which takes the line numbers in its messages
    // from these records.
    RememberBlockRecords(text, section);
    // A material the project does not hold is kept as written, and said now in
    // the words Check and the run use.
    // The dice's LED types are those of "%LED", as Check and the run take them.
    std::vector<std::string> held;
    // A held name in another encoding than UTF-8 reaches the drawing through
    // its own decoding: the drawing's copy cannot be matched against it.
    const auto decodable = [](const std::string &name) { return QString::fromStdString(name).toStdString() == name; };
    // For "%Geometry" an empty list of held names still counts, so the blocks are checked against
    // it. For other sections an empty list turns the check off, as does a single name that does
    // not decode.
    if ((section == "%Geometry" ? platform::HeldMaterialNames(text, &held)
                                : platform::HeldLedTypeNames(text, &held) && !held.empty()) &&
        std::all_of(held.begin(), held.end(), decodable))
        for (int b = 1; b <= ContourCount; ++b)
            if (const QString refusal = UnheldMaterialOf(b, held, section); !refusal.isEmpty())
                warnings->push_back(refusal.toStdString());
    return true;
}

void DwgParam::RememberBlockRecords(const std::string &text, const std::string &section) {
    // Cleared first, so a missing or unreadable section leaves no records and BlockRecordLine
    // answers 0 instead of a line from an earlier text.
    blockRecords.clear();
    blockRecordsSection = section;
    const std::string_view stretch = platform::SectionStretch(text, section);
    const platform::SectionBody drawing = platform::FindSectionBody(stretch, section);
    if (!drawing.found) return;
    const int nameLine = platform::LineNumberAt(text, static_cast<std::size_t>(stretch.data() - text.data())) +
                         drawing.line - 1;
    bool found = false;
    platform::DrawingParameterTable blockCopy, boundCopy;
    std::string error;
    // Only the holders of the block table are kept, and a read error is dropped here.
    // DrawingTablesReadable does the same read for callers that need the error.
    if (platform::ReadDrawingParameters(section, drawing.body, nameLine, &found, &blockCopy, &boundCopy, &error))
        blockRecords = std::move(blockCopy.holders);
}

int DwgParam::BlockRecordLine(int b) const {
    if (!ValidContour(b)) return 0;
    const std::string description = Contours[b].Description.toStdString();
    // The line is given only while the block's description equals the one that was read. Once the
    // block has been edited or renumbered the result is 0, so a message does not point to a line
    // that describes something else.
    for (const platform::DrawingParameterTable::Holder &record : blockRecords)
        if (record.id == b) return record.description == description ? record.line : 0;
    return 0;
}

// An empty result means there is nothing to refuse, which is also the answer for a contour that is
// no block.
QString DwgParam::UnheldMaterialOf(int b, const std::vector<std::string> &held, const std::string &section) const {
    if (!IsBlock(b)) return QString();
    const std::string tags = Contours[b].Description.toStdString();
    // A dice block with neither a type nor a name may be no die (a disc round
    // the dice): the die list, not the drawing alone, says what it is.
    const std::string material = platform::DrawingMaterial(tags);
    const std::string name = GetParamStr(QStringLiteral("$N"), QString(), Contours[b].Description).trimmed().toStdString();
    // Outside "%Geometry" a single "-" counts the same as an empty type or name. The name is
    // trimmed for this test only; the call below gets it as written.
    if (section != "%Geometry" && (material.empty() || material == "-") && (name.empty() || name == "-"))
        return QString();
    // The remembered lines belong to one section, so for another section the line is passed as 0.
    return QString::fromStdString(platform::UnheldMaterialRefusal(
        material, GetParamStr(QStringLiteral("$N"), QString(), Contours[b].Description).toStdString(),
        b, section, section == blockRecordsSection ? BlockRecordLine(b) : 0, held, section != "%Geometry"));
}

bool DwgParam::DrawingTablesReadable(const std::string &text, const std::string &section, std::string *error) {
    const std::string_view stretch = platform::SectionStretch(text, section);
    const platform::SectionBody drawing = platform::FindSectionBody(stretch, section);
    // Without a drawing section there are no tables that could fail, so the answer is true.
    if (!drawing.found) return true;
    const int nameLine = platform::LineNumberAt(text, static_cast<std::size_t>(stretch.data() - text.data())) +
                         drawing.line - 1;
    bool found = false;
    platform::DrawingParameterTable blockCopy, boundCopy;
    // The tables are read into locals and thrown away; only the result and the error text matter,
    // and the object stays as it is.
    return platform::ReadDrawingParameters(section, drawing.body, nameLine, &found, &blockCopy, &boundCopy, error);
}

void DwgParam::TakeParameterItems(bool blocks, const std::vector<platform::ParameterItem> &items) {
    for (const platform::ParameterItem &item : items) {
        const QString text = QString::fromStdString(item.text);
        // Items with the same text get the same key, so they end up as one table entry.
        const std::uint16_t key = blocks ? KeyOfText(BlockParams, BlockParamCount, text)
                                         : KeyOfText(BoundParams, BoundParamCount, text);
        // A block's id is its index in Contours, while a bound's id is looked up among lines, then
        // arcs, then splines, and the first hit takes the key. An id named by two items keeps the
        // key of the later one.
        for (const platform::ParameterItem::Id &id : item.ids) {
            if (blocks) {
                if (IsBlock(id.id)) Contours[id.id].ParamKey = key;
            } else if (const int n = FindLineById(id.id)) {
                Lines[n].BoundKey = key;
            } else if (const int n = FindArcById(id.id)) {
                Arcs[n].BoundKey = key;
            } else if (const int n = FindSplineById(id.id)) {
                Splines[n].BoundKey = key;
            }
        }
    }
    // Removes entries that ended up without a holder, such as an item with no ids or one whose ids
    // were all taken over by a later item.
    if (blocks)
        DropUnusedBlockParams();
    else
        DropUnusedBoundParams();
}

platform::DrawingParameterTable DwgParam::DrawingCopy(bool blocks, const std::string &section) const {
    platform::DrawingParameterTable copy;
    copy.drawing = section;
    // From version 11 on the drawing carries its own tables. Below that CheckParameterSections
    // takes the sections as the source.
    copy.keyed = Version >= 11;
    const std::vector<ParamRecType> &table = blocks ? BlockParams : BoundParams;
    // The texts go through OneLine because the section writers do the same; otherwise a text with
    // line breaks would differ from its own written form.
    for (int i = 1; i <= (blocks ? BlockParamCount : BoundParamCount); ++i)
        copy.entries.push_back({table[std::size_t(i)].ParKey, OneLine(table[std::size_t(i)].ParText).toStdString()});
    if (blocks) {
        // Blocks without parameters are included with key 0. The third value is the line, given as
        // 0 because this copy comes from memory and not from a text.
        for (int b = 1; b <= ContourCount; ++b)
            if (IsBlock(b)) copy.holders.push_back({b, Contours[b].ParamKey, 0, Contours[b].Description.toStdString()});
    } else {
        // A generic lambda serves the three record types, which share the Id and BoundKey fields
        // it reads.
        const auto collect = [&copy](const auto &records, int count) {
            for (int i = 1; i <= count; ++i)
                copy.holders.push_back({records[std::size_t(i)].Id, records[std::size_t(i)].BoundKey, 0, {}});
        };
        collect(Lines, LineCount);
        collect(Arcs, ArcCount);
        collect(Splines, SplineCount);
    }
    return copy;
}

void DwgParam::Clear(int level) {
    DwgKontur::Clear(level);
    // The tables go only from level 1 upwards, the same limit DwgMaterials::Clear uses for its
    // own.
    if (level >= 1) {
        for (int i = 1; i <= BlockParamCount; ++i) BlockParams[std::size_t(i)] = ParamRecType();
        for (int i = 1; i <= BoundParamCount; ++i) BoundParams[std::size_t(i)] = ParamRecType();
        BlockParamCount = BoundParamCount = 0;
    }
}

// Serves both directions and both formats; text adds the key lines and the folding of repeated
// pairs. When reading, an entry with key 0 or a second, different text under a known key makes the
// whole read fail.
void DwgParam::ExchangeTable(const QString &countKey, std::vector<ParamRecType> &table,
                             std::uint16_t &count, bool text) {
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    if (text) SerKey(countKey);
    // The count passes through a local so that, when reading, the old count still tells how many
    // slots to reset and a refused value never reaches the table.
    std::uint16_t n = count;
    SerWord(n);
    if (reading) {
        if (!SerOk()) return;
        if (n > MaxParams) {
            SerSetError(SerInvalidFormat);
            return;
        }
        for (int i = 1; i <= count; ++i) table[std::size_t(i)] = ParamRecType();
        count = n;
    }
    // An entry given again under its key with the same parameters is held once.
    int held = 0;
    for (int i = 1; i <= count && SerOk(); ++i) {
        // Reading fills the slot after the last one held, so a repeated entry leaves no gap. Keys
        // 5, 7, 5 with equal texts under 5 go to slots 1, 2 and 3; the third is then reset, and
        // the count ends as 2.
        ParamRecType &p = table[std::size_t(reading ? held + 1 : i)];
        if (text) SerKey(QStringLiteral("Param") + QString::number(i));
        SerWord(p.ParKey);
        if (text) {
            ExchangeString(p.ParText);
            // A pair given again with the same value is held once, so an edit changes the one pair.
            if (reading)
                p.ParText = QString::fromStdU16String(
                    platform::FoldedRecord(p.ParText.toStdU16String()));
        } else
            SerString(p.ParText);
        if (!reading || !SerOk()) continue;
        // Key 0 is no key: an entry under it would go to every edge or block
        // without one. Two texts under one key leave the text of that key open.
        const int earlier = p.ParKey == 0 ? 0 : FindKey(table, held, p.ParKey);
        if (p.ParKey == 0 ||
            (earlier != 0 && !platform::SameParameters(table[std::size_t(earlier)].ParText.toStdString(),
                                                       p.ParText.toStdString())))
            SerSetError(SerInvalidFormat);
        else if (earlier != 0)
            p = ParamRecType();
        else
            ++held;
    }
    if (reading && SerOk()) {
        for (int i = held + 1; i <= count; ++i) table[std::size_t(i)] = ParamRecType();
        count = std::uint16_t(held);
    }
    // A failure among the entries empties the table, so no half-read list remains. A bad count
    // returned earlier, before the table was touched.
    if (reading && !SerOk()) {
        for (int i = 1; i <= count; ++i) table[std::size_t(i)] = ParamRecType();
        count = 0;
    }
}

void DwgParam::Exchange() {
    DwgKontur::Exchange();
    if (!SerOk()) return;
    const int mode = SerMode();
    const bool stream = mode == SerStreamRead || mode == SerStreamWrite;
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    // Older versions have no tables; one that holds them anyway (a hand edit of
    // the version line) keeps them, or the next save would lose them.
    if (!stream && Version <= 10 && !(mode == SerTextRead && SerNextKeyIs(QStringLiteral("NBlocksParam")))) {
        // Reading a text of version 10 or below without tables leaves both empty. Writing such a
        // version puts out no tables but keeps those in memory.
        if (reading) BlockParamCount = BoundParamCount = 0;
        return;
    }
    // Snapshots hold both tables: an undo restores every key with its text.
    ExchangeTable(QStringLiteral("NBlocksParam"), BlockParams, BlockParamCount, !stream);
    ExchangeTable(QStringLiteral("NBoundsParam"), BoundParams, BoundParamCount, !stream);
    // Entries no element uses are dropped after a text read only. This has to follow both the base
    // class's exchange and the tables, as it compares the keys of the elements with the entries; a
    // snapshot comes back exactly as it was stored.
    if (mode == SerTextRead && SerOk()) {
        DropUnusedBlockParams();
        DropUnusedBoundParams();
    }
}
