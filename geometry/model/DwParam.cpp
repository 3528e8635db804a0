#include "geometry/model/DwParam.h"

#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "platform/SectionText.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace {

const QChar Cr(13);

int FindKey(const std::vector<ParamRecType> &table, int count, std::uint16_t key) {
    if (key == 0) return 0;
    for (int i = 1; i <= count; ++i)
        if (table[std::size_t(i)].ParKey == key) return i;
    return 0;
}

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
    if (count >= MaxParams) return 0;
    std::uint16_t key = 1;
    while (FindKey(table, count, key)) ++key;
    ++count;
    table[count] = {key, text};
    return key;
}

QString LinesToHint(QString text) { return text.replace(QLatin1Char('|'), Cr); }

// One line of a solver section: line breaks would end it early.
QString OneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A parameter text as it is meant: a set of key=value pairs. Their order,
// blanks around keys and values, the case of keys and empty pairs do not count,
// so a hand edit of the layout reads alike.
std::string MeantParameters(const std::string &text) {
    std::vector<std::string> pairs;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view pair = platform::SectionLineName(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (pair.empty())
            continue;
        const std::size_t equals = std::min(pair.find('='), pair.size());
        std::string key(platform::SectionLineName(pair.substr(0, equals)));
        for (char &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (equals < pair.size())
            key += "=" + std::string(platform::SectionLineName(pair.substr(equals + 1)));
        pairs.push_back(std::move(key));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string meant;
    for (const std::string &pair : pairs)
        meant += pair + ';';
    return meant;
}

std::string IdList(const std::vector<int> &ids) {
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
    return list;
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

void DwgParam::SetSelectedBlocksParam(const QString &text, QString &message) {
    message.clear();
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
        if (old == 0 || IsBlocksParamKeyUsed(old)) continue;
        if (const int n = FindBlockParam(old)) DeleteEntry(BlockParams, BlockParamCount, n);
    }
}

void DwgParam::SetSelectedBoundsParam(const QString &text, QString &message) {
    message.clear();
    QString keys;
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
    for (int i = 1; i <= BlockParamCount;) {
        if (IsBlocksParamKeyUsed(BlockParams[std::size_t(i)].ParKey))
            ++i;
        else
            DeleteEntry(BlockParams, BlockParamCount, i);
    }
}

void DwgParam::DropUnusedBoundParams() {
    for (int i = 1; i <= BoundParamCount;) {
        bool used = false;
        IsBoundsParamKeyUsed(BoundParams[std::size_t(i)].ParKey, used);
        if (used)
            ++i;
        else
            DeleteEntry(BoundParams, BoundParamCount, i);
    }
}

QString DwgParam::GetBlockInfoText(int b) const {
    if (!ValidContour(b)) return QString();
    const KonturRecType &c = Contours[b];
    QStringList parts;
    if (ShownInfo & 1) {
        const QString m = GetParamStr(QStringLiteral("$M"), QString(), c.Description);
        if (m.isEmpty()) {
            parts << QStringLiteral("<No Material>");
        } else {
            const int n = FindMaterialBySolverName(m);
            parts << (n ? Materials[std::size_t(n)].UserName : QStringLiteral("UNKNOWN"));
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
                const int n = FindFeatureByName(f);
                captions << (n ? Features[std::size_t(n)].Caption : QStringLiteral("UNKNOWN"));
            }
            parts << captions.join(QLatin1Char(','));
        }
    }
    if (ShownInfo & 8) {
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
    if (key == 0) return QString();
    const int n = FindBoundParam(key);
    return n ? LinesToHint(BoundParams[std::size_t(n)].ParText) : QStringLiteral("<UNKNOWN>");
}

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

bool DwgParam::CheckParameterSections(const std::string &text, const std::string &section, std::string *error,
                                      std::vector<std::string> *warnings) const {
    const std::string_view stretch = platform::SectionStretch(text, section);
    if (stretch.empty()) return true;
    const int firstLine = platform::LineNumberAt(text, static_cast<std::size_t>(stretch.data() - text.data()));
    for (const bool blocks : {true, false}) {
        const char *header = blocks ? "%BLOCKSPARAMETERS" : "%BOUNDSPARAMETERS";
        const platform::SectionBody body = platform::FindSectionBody(stretch, header);
        // A file cut inside the section is named by the hub; the save writes it anew.
        if (!body.found || (!body.ended && body.body.data() + body.body.size() == text.data() + text.size()))
            continue;
        std::vector<platform::ParameterItem> items;
        if (!platform::ReadParameterItems(header, body.body, firstLine + body.line - 1, body.ended, &items, error))
            return false;
        // The drawing's copy (its tables in "%Geometry") is the project's: the
        // save writes the section from it. Where a hand edit made the two
        // disagree, the user hears which was taken.
        const std::string what = blocks ? "block" : "edge";
        const std::string taken = "; %Geometry is taken over " + std::string(header) +
                                  ", and the next save writes the drawing's parameters here.";
        const auto drawingText = [&](int id) -> std::optional<std::string> {
            std::uint16_t key = 0;
            if (blocks) {
                key = IsBlock(id) ? Contours[id].ParamKey : 0;
                const int n = FindBlockParam(key);
                return n ? std::optional(OneLine(BlockParams[std::size_t(n)].ParText).toStdString()) : std::nullopt;
            }
            if (const int n = FindLineById(id)) key = Lines[n].BoundKey;
            else if (const int n = FindArcById(id)) key = Arcs[n].BoundKey;
            else if (const int n = FindSplineById(id)) key = Splines[n].BoundKey;
            const int n = FindBoundParam(key);
            return n ? std::optional(OneLine(BoundParams[std::size_t(n)].ParText).toStdString()) : std::nullopt;
        };
        std::set<int> listed;
        for (const platform::ParameterItem &item : items) {
            std::vector<int> differ;
            std::optional<std::string> theirs;
            for (const platform::ParameterItem::Id &id : item.ids) {
                listed.insert(id.id);
                const bool names = blocks ? IsBlock(id.id)
                                          : FindLineById(id.id) || FindArcById(id.id) || FindSplineById(id.id);
                if (!names) {
                    warnings->push_back("Section " + std::string(header) + ", line " + std::to_string(id.line) +
                                        ": ID " + std::to_string(id.id) +
                                        (blocks ? " names no block" : " names no line, arc or spline") +
                                        "; the next save writes the section from the drawing.");
                    continue;
                }
                const std::optional<std::string> drawing = drawingText(id.id);
                if (drawing && MeantParameters(*drawing) == MeantParameters(item.text))
                    continue;
                if (differ.empty())
                    theirs = drawing;
                differ.push_back(id.id);
            }
            if (!differ.empty())
                warnings->push_back("Section " + std::string(header) + ", line " + std::to_string(item.line) +
                                    ": the item gives " + what + (differ.size() > 1 ? "s " : " ") + IdList(differ) +
                                    " \"" + item.text + "\", the drawing (%Geometry) " +
                                    (theirs ? "\"" + *theirs + "\"" : std::string("no parameters")) + taken);
        }
        // What the drawing gives and no item lists.
        std::vector<int> unlisted;
        if (blocks) {
            for (int b = 1; b <= ContourCount; ++b)
                if (IsBlock(b) && !listed.count(b) && drawingText(b)) unlisted.push_back(b);
        } else {
            const auto collect = [&](const auto &records, int count) {
                for (int i = 1; i <= count; ++i)
                    if (records[std::size_t(i)].BoundKey != 0 && !listed.count(records[std::size_t(i)].Id) &&
                        drawingText(records[std::size_t(i)].Id))
                        unlisted.push_back(records[std::size_t(i)].Id);
            };
            collect(Lines, LineCount);
            collect(Arcs, ArcCount);
            collect(Splines, SplineCount);
        }
        if (!unlisted.empty())
            warnings->push_back("Section " + std::string(header) + ", line " +
                                std::to_string(firstLine + body.line - 1) + ": no item gives " + what +
                                (unlisted.size() > 1 ? "s " : " ") + IdList(unlisted) +
                                " the parameters the drawing (%Geometry) gives" + taken);
    }
    return true;
}

void DwgParam::Clear(int level) {
    DwgKontur::Clear(level);
    if (level >= 1) {
        for (int i = 1; i <= BlockParamCount; ++i) BlockParams[std::size_t(i)] = ParamRecType();
        for (int i = 1; i <= BoundParamCount; ++i) BoundParams[std::size_t(i)] = ParamRecType();
        BlockParamCount = BoundParamCount = 0;
    }
}

void DwgParam::ExchangeTable(const QString &countKey, std::vector<ParamRecType> &table,
                             std::uint16_t &count, bool text) {
    const int mode = SerMode();
    const bool reading = mode == SerTextRead || mode == SerStreamRead;
    if (text) SerKey(countKey);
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
    for (int i = 1; i <= count && SerOk(); ++i) {
        ParamRecType &p = table[std::size_t(i)];
        if (text) SerKey(QStringLiteral("Param") + QString::number(i));
        SerWord(p.ParKey);
        if (text)
            ExchangeString(p.ParText);
        else
            SerString(p.ParText);
        // Key 0 is no key: an entry under it would go to every edge or block
        // without one. Two entries under one key leave the text of that key open.
        if (reading && SerOk() && (p.ParKey == 0 || FindKey(table, i - 1, p.ParKey) != 0))
            SerSetError(SerInvalidFormat);
    }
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
        if (reading) BlockParamCount = BoundParamCount = 0;
        return;
    }
    // Snapshots hold both tables: an undo restores every key with its text.
    ExchangeTable(QStringLiteral("NBlocksParam"), BlockParams, BlockParamCount, !stream);
    ExchangeTable(QStringLiteral("NBoundsParam"), BoundParams, BoundParamCount, !stream);
    if (mode == SerTextRead && SerOk()) {
        DropUnusedBlockParams();
        DropUnusedBoundParams();
    }
}
