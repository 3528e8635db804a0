#include "circuit/CircuitSections.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text after the first "=" of a "key=value" word, empty without one.
std::u16string ValueOf(const std::u16string &word) {
    const std::size_t eq = word.find(u'=');
    return eq == std::u16string::npos ? std::u16string() : word.substr(eq + 1);
}

// Numbers and blanks only: ASCII, widened as it is.
std::u16string Format(const char *format, auto... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::u16string(buffer, buffer + std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1));
}

// The shortest text that reads back to the same double.
void AppendExact(std::u16string &out, double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

constexpr ContactText SectionOrder[] = {ContactText::A, ContactText::W, ContactText::F, ContactText::R};
constexpr ContactText SnapshotOrder[] = {ContactText::A, ContactText::W, ContactText::R, ContactText::F};
constexpr SourceText SourceOrder[] = {SourceText::A, SourceText::F, SourceText::R, SourceText::T};
const char16_t *const SectionKeys[] = {u"A=", u"W=", u"F=", u"R="};
const char16_t *const SourceKeys[] = {u"A=", u"F=", u"R=", u"T="};

std::u16string ContactLine(const OContact &c) {
    return Format("%i %i %i  %i %i %i %i %i c=", c.id, c.first, c.second, c.kind, c.direction, c.waveform,
                  c.led ? 1 : 0, c.count) +
           c.Text(ContactText::C);
}

// Texts read from words may hold no blanks by construction; others are dropped.
void StoreContact(ONet &net, int index, int id, int kind, int direction, int waveform, int led, int count,
                  const std::u16string &c) {
    OContact &contact = net.Contact(index);
    contact.count = count < 1 ? 1 : count;
    contact.direction = direction;
    contact.kind = kind;
    contact.SetText(ContactText::C, c);
    contact.waveform = waveform;
    contact.led = led != 0;
    if (id != 0)
        contact.id = id;
}

// A damaged file may repeat ids, or give one above highestKept, so high that the
// id counters would overflow past it: such an id gets a fresh one above all others.
template <class Get> void MakeIdsUnique(int n, int highestKept, Get id) {
    int high = 0;
    for (int i = 1; i <= n; ++i)
        if (id(i) <= highestKept)
            high = std::max(high, id(i));
    std::unordered_set<int> seen;
    seen.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        if (id(i) > highestKept || !seen.insert(id(i)).second)
            id(i) = ++high;
}

// A file's ids are bounded; a snapshot keeps every id it holds, also those the
// counters handed out above the files' bound, so that an undo gives back the
// very circuit it recorded.
void Finish(ONet &net, int highestKept) {
    MakeIdsUnique(net.NNodes(), highestKept, [&](int i) -> int & { return net.Node(i).id; });
    MakeIdsUnique(net.NContacts(), highestKept, [&](int i) -> int & { return net.Contact(i).id; });
    MakeIdsUnique(net.NSources(), highestKept, [&](int i) -> int & { return net.Source(i).id; });
    // A built-in element made here takes ids above all read ones.
    net.ResetIdCounters();
    net.EnsureBuiltInContact();
    net.ResetIdCounters();
}

void Restart(ONet &net) {
    net.ClearCircuit();
    net.nodeCounter = net.contactCounter = net.sourceCounter = 0;
}

// Words of a section with the reader's conversions.
struct Words {
    SectionSource &source;
    bool Word(std::u16string &w) { return source.ReadWord(w); }
    bool Int(int &v) {
        std::u16string w;
        if (!Word(w))
            return false;
        v = WTextToInt(w);
        return true;
    }
    bool Real(double &v) {
        std::u16string w;
        if (!Word(w))
            return false;
        v = WTextToDouble(w);
        return true;
    }
    bool Value(std::u16string &v) {
        std::u16string w;
        if (!Word(w))
            return false;
        v = ValueOf(w);
        return true;
    }
};

int ReadRecords(ONet &net, Words &in, int version) {
    constexpr int Missing = 3;
    int nNodes = 0;
    if (!in.Int(nNodes))
        return Missing;
    for (int i = 1; i <= nNodes; ++i) {
        int id = 0, tag = 0;
        double x = 0, y = 0;
        if ((version >= 3 && !in.Int(id)) || !in.Real(x) || !in.Real(y) || (version >= 6 && !in.Int(tag)))
            return Missing;
        const int node = net.AddNode(x, y);
        if (id != 0)
            net.Node(node).id = id;
        net.Node(node).tag = tag;
    }
    int nContacts = 0;
    if (!in.Int(nContacts))
        return Missing;
    ContactPairs pairs;
    for (int i = 1; i <= nContacts; ++i) {
        int id = 0, first = 0, second = 0, kind = 0, direction = 1, waveform = 2, led = 0, count = 1;
        std::u16string c;
        if ((version >= 3 && !in.Int(id)) || !in.Int(first) || !in.Int(second) || !in.Int(kind) ||
            !in.Int(direction) || !in.Int(waveform) || (version >= 4 && !in.Int(led)) ||
            (version >= 5 && !in.Int(count)) || !in.Value(c))
            return Missing;
        std::u16string values[4];
        // The value words belong to the record even when the element is refused.
        if (version >= 2)
            for (std::u16string &v : values)
                if (!in.Value(v))
                    return Missing;
        const int index = net.AddContact(first, second, pairs);
        if (index < 0)
            continue;
        StoreContact(net, index, id, kind, direction, waveform, led, count, c);
        if (version >= 2)
            for (int k = 0; k < 4; ++k)
                net.Contact(index).SetText(SectionOrder[k], values[k]);
    }
    int nSources = 0;
    if (!in.Int(nSources))
        return Missing;
    for (int i = 1; i <= nSources; ++i) {
        int id = 0, node = 0, kind = 0;
        std::u16string values[4];
        if ((version >= 3 && !in.Int(id)) || !in.Int(node) || !in.Int(kind))
            return Missing;
        for (std::u16string &v : values)
            if (!in.Value(v))
                return Missing;
        const int index = net.AddSource(node, kind);
        if (index < 0)
            continue;
        if (id != 0)
            net.Source(index).id = id;
        for (int k = 0; k < 4; ++k)
            net.Source(index).SetText(SourceOrder[k], values[k]);
    }
    return 0;
}

}  // namespace

bool TextSectionSource::GoToSection(const std::u16string &name) {
    std::u16string line;
    while (ReadLine(line))
        if (line == name)
            return true;
    return false;
}

bool TextSectionSource::ReadWord(std::u16string &word) {
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    if (at >= text.size())
        return false;
    const std::size_t begin = at;
    while (at < text.size() && !IsSpace(text[at]))
        ++at;
    word = text.substr(begin, at - begin);
    return true;
}

bool TextSectionSource::ReadLine(std::u16string &line) {
    if (at >= text.size())
        return false;
    std::size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos)
        end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    at = end + 1;
    return true;
}

namespace {

std::optional<std::u16string> ReadWholeFile(const std::u16string &path) {
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return ToU16(std::string(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace

FileSectionSource::FileSectionSource(const std::u16string &path)
    : FileSectionSource(ReadWholeFile(path), true) {}

std::u16string CircuitSectionText(const ONet &net, const std::u16string &section) {
    std::u16string out = section + u"\nVersion=6\n";
    out += Format("%i\n", net.NNodes());
    for (int i = 1; i <= net.NNodes(); ++i) {
        const ONode &n = net.Node(i);
        out += Format("%i %6.4e %6.4e %i\n", n.id, n.x, n.y, n.tag);
    }
    out += Format("%i\n", net.NContacts());
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        out += ContactLine(c) + u"\n";
        for (int k = 0; k < 4; ++k)
            out += (k ? u" " : u"") + std::u16string(SectionKeys[k]) + c.Text(SectionOrder[k]);
        out += u"\n";
    }
    out += Format("%i\n", net.NSources());
    for (int i = 1; i <= net.NSources(); ++i) {
        const OBnd &s = net.Source(i);
        out += Format("%i %i %i", s.id, net.SourceNode(i), s.kind);
        for (int k = 0; k < 4; ++k)
            out += u" " + std::u16string(SourceKeys[k]) + s.Text(SourceOrder[k]);
        out += u"\n";
    }
    return out + u"%END\n";
}

int WriteCircuitSection(const ONet &net, const std::u16string &path, const std::u16string &section) {
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::Append))
        return 1;
    const std::string bytes = ToU8(CircuitSectionText(net, section));
    // The bytes may wait in the file's buffer: only the flush and the close tell.
    bool written = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    return written ? 0 : 1;
}

int ReadCircuitSection(ONet &net, SectionSource &source, const std::u16string &section) {
    Restart(net);
    int result = 0;
    Words in{source};
    std::u16string word;
    if (!source.IsOpen())
        result = 1;
    else if (!section.empty() && !source.GoToSection(section))
        result = 2;
    else if (!in.Word(word) || word.substr(0, word.find(u'=')) != u"Version" || word.find(u'=') == word.npos)
        result = 3;
    else {
        const int version = WTextToInt(ValueOf(word));
        if (version > 6)
            result = 4;
        else if (version < 1)
            result = 3;
        else
            result = ReadRecords(net, in, version);
    }
    Finish(net, MaxCircuitId);
    return result;
}

void WriteSnapshot(const ONet &net, TextList &list, const std::u16string &label) {
    list.clear();
    list.reserve(4 + static_cast<std::size_t>(net.NNodes()) + 5 * static_cast<std::size_t>(net.NContacts() + net.NSources()));
    list.push_back(label);
    list.push_back(Format("%i", net.NNodes()));
    for (int i = 1; i <= net.NNodes(); ++i) {
        const ONode &n = net.Node(i);
        std::u16string entry = Format("%i ", n.id);
        AppendExact(entry, n.x);
        entry += u' ';
        AppendExact(entry, n.y);
        entry += Format(" %i", n.tag);
        list.push_back(std::move(entry));
    }
    list.push_back(Format("%i\n", net.NContacts()));
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        list.push_back(ContactLine(c));
        for (ContactText t : SnapshotOrder)
            list.push_back(c.Text(t));
    }
    list.push_back(Format("%i", net.NSources()));
    for (int i = 1; i <= net.NSources(); ++i) {
        const OBnd &s = net.Source(i);
        list.push_back(Format("%i %i %i", s.id, net.SourceNode(i), s.kind));
        for (SourceText t : SourceOrder)
            list.push_back(s.Text(t));
    }
}

int ReadSnapshot(ONet &net, const TextList &list, const std::u16string &label) {
    Restart(net);
    std::size_t at = 0;
    auto next = [&](std::u16string &entry) {
        if (at >= list.size())
            return false;
        entry = list[at++];
        return true;
    };
    // The numbers of one entry, in order.
    auto ints = [](const std::u16string &entry, int *out, int n) {
        int position = 0;
        std::u16string word;
        for (int k = 0; k < n; ++k) {
            out[k] = 0;
            if (position < 0)
                continue;
            position = GetWord(entry, word, 1, position);
            if (position == 0)
                position = -1;
            else
                out[k] = WTextToInt(word);
        }
        return position;
    };
    const int result = [&] {
        std::u16string entry;
        if (!next(entry) || entry != label)
            return 2;
        if (!next(entry))
            return 3;
        const int nNodes = WTextToInt(entry);
        for (int i = 1; i <= nNodes; ++i) {
            if (!next(entry))
                return 3;
            std::u16string x, y;
            int id[1], tag = 0;
            int position = ints(entry, id, 1);
            if (position > 0)
                position = GetWord(entry, x, 1, position);
            if (position > 0)
                position = GetWord(entry, y, 1, position);
            if (position > 0)
                ints(entry.substr(static_cast<std::size_t>(position)), &tag, 1);
            const int node = net.AddNode(WTextToDouble(x), WTextToDouble(y));
            // An id 0 takes a fresh one, as in the section.
            if (id[0] != 0)
                net.Node(node).id = id[0];
            net.Node(node).tag = tag;
        }
        if (!next(entry))
            return 3;
        const int nContacts = WTextToInt(entry);
        ContactPairs pairs;
        for (int i = 1; i <= nContacts; ++i) {
            std::u16string values[4];
            if (!next(entry) || !next(values[0]) || !next(values[1]) || !next(values[2]) || !next(values[3]))
                return 3;
            int f[8];
            const int position = ints(entry, f, 8);
            std::u16string c;
            if (position > 0)
                GetWord(entry, c, 1, position);
            const int index = net.AddContact(f[1], f[2], pairs);
            if (index < 0)
                continue;
            StoreContact(net, index, f[0], f[3], f[4], f[5], f[6], f[7], ValueOf(c));
            for (int k = 0; k < 4; ++k)
                net.Contact(index).SetText(SnapshotOrder[k], values[k]);
        }
        if (!next(entry))
            return 3;
        const int nSources = WTextToInt(entry);
        for (int i = 1; i <= nSources; ++i) {
            std::u16string values[4];
            if (!next(entry) || !next(values[0]) || !next(values[1]) || !next(values[2]) || !next(values[3]))
                return 3;
            int f[3];
            ints(entry, f, 3);
            const int index = net.AddSource(f[1], f[2]);
            if (index < 0)
                continue;
            if (f[0] != 0)
                net.Source(index).id = f[0];
            for (int k = 0; k < 4; ++k)
                net.Source(index).SetText(SourceOrder[k], values[k]);
        }
        return 0;
    }();
    Finish(net, std::numeric_limits<int>::max());
    return result;
}
