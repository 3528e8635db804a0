/*
 * Turns a circuit held in an ONet into text and back, in two forms: the file's circuit section and
 * the list of entries kept for undo. Section text goes from a SectionSource through CollectSection
 * and ParseElectric into checked records, and only then does Build fill the circuit; a snapshot is
 * read straight into it. Both readers start with Restart and end with Finish, so whatever the
 * result the ids are unique and the built-in element is there. The writers and readers share the
 * order tables for the value texts, which must change together with the layout.
 */
#include "circuit/CircuitSections.h"

#include "circuit/WText.h"
#include "platform/SectionText.h"


#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace {

// The text after the first "=" of a "key=value" word, empty without one.
std::u16string ValueOf(const std::u16string &word) {
    // Only the first "=" separates, so a value may hold further ones: "c=a=b" gives "a=b".
    const std::size_t eq = word.find(u'=');
    return eq == std::u16string::npos ? std::u16string() : word.substr(eq + 1);
}

// Numbers and blanks only: ASCII, widened as it is.
std::u16string Format(const char *format, auto... values) {
    char buffer[128];
    // snprintf returns the length it wanted, or a negative number on failure; the clamp keeps both
    // inside the buffer. The longest line made here, the eight numbers of an element at 11
    // characters each with their blanks and "c=", takes 99 characters.
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::u16string(buffer, buffer + std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1));
}

// The shortest text that reads back to the same double.
void AppendExact(std::u16string &out, double value) {
    // The shortest form of a double takes 24 characters at most, so to_chars cannot run out of
    // room and its error code is not looked at.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// These orders are file and list layout. SectionOrder runs parallel to SectionKeys and to the
// values array in Build, SourceOrder to SourceKeys; the snapshot puts R before F, and its writer
// and reader both go by SnapshotOrder.
constexpr ContactText SectionOrder[] = {ContactText::A, ContactText::W, ContactText::F, ContactText::R};
constexpr ContactText SnapshotOrder[] = {ContactText::A, ContactText::W, ContactText::R, ContactText::F};
constexpr SourceText SourceOrder[] = {SourceText::A, SourceText::F, SourceText::R, SourceText::T};
const char16_t *const SectionKeys[] = {u"A=", u"W=", u"F=", u"R="};
const char16_t *const SourceKeys[] = {u"A=", u"F=", u"R=", u"T="};

// Shared by the section and the snapshot: eight numbers, then "c=" with its text as the ninth
// word, which is where ReadSnapshot looks for it.
std::u16string ContactLine(const OContact &c) {
    return Format("%i %i %i  %i %i %i %i %i c=", c.id, c.first, c.second, c.kind, c.direction, c.waveform,
                  c.led ? 1 : 0, c.count) +
           c.Text(ContactText::C);
}

// Texts read from words may hold no blanks by construction; others are dropped.
// The ends are as written: a diode or a source written from its higher node
// keeps its way round once the lower node comes first.
void StoreContact(ONet &net, int index, int first, int second, int id, int kind, int direction, int waveform,
                  int led, int count, const std::u16string &c) {
    OContact &contact = net.Contact(index);
    // A count of 0 or below becomes 1; a snapshot entry without a count reads as 0 and ends up
    // here too.
    contact.count = count < 1 ? 1 : count;
    contact.direction = direction;
    contact.kind = kind;
    contact.first = first;
    contact.second = second;
    // Must follow the lines that set direction and both ends, since it works on the ends as
    // written and not on those AddContact stored.
    KeepLowerFirst(contact);
    contact.SetText(ContactText::C, c);
    contact.waveform = waveform;
    contact.led = led != 0;
    // Id 0 means that none was given: the one the element got when it was added stays.
    if (id != 0)
        contact.id = id;
}

// A damaged file may repeat ids, or give one above highestKept, so high that the
// id counters would overflow past it: such an id gets a fresh one above all
// others, or, when the ids kept reach the top of int, the lowest one free.
template <class Get> void MakeIdsUnique(int n, int highestKept, Get id) {
    // Two passes, so that an id handed out never collides with a good one further on. With ids 3,
    // 3, 7 the first pass keeps 3 and 7 and notes the second record; high is then 7 and that
    // record becomes 8.
    std::unordered_set<int> taken;
    taken.reserve(static_cast<std::size_t>(n));
    std::vector<int> renewed;
    int high = 0;
    for (int i = 1; i <= n; ++i) {
        if (id(i) <= highestKept && taken.insert(id(i)).second)
            high = std::max(high, id(i));
        else
            renewed.push_back(i);
    }
    int free = 0;
    for (const int i : renewed) {
        if (high < std::numeric_limits<int>::max()) {
            id(i) = ++high;
        } else {
            // Fewer than n ids are taken while a record still waits for one, so the search ends at
            // n or below. free is not set back between records, as all below it is taken already.
            do
                ++free;
            while (taken.count(free) != 0);
            id(i) = free;
        }
        taken.insert(id(i));
    }
}

// A file's ids are bounded; a snapshot keeps every id it holds, also those the
// counters handed out above the files' bound, so that an undo gives back the
// very circuit it recorded.
void Finish(ONet &net, int highestKept) {
    // The lambdas return references: MakeIdsUnique both reads the ids and writes the new ones into
    // the circuit through them.
    MakeIdsUnique(net.NNodes(), highestKept, [&](int i) -> int & { return net.Node(i).id; });
    MakeIdsUnique(net.NContacts(), highestKept, [&](int i) -> int & { return net.Contact(i).id; });
    MakeIdsUnique(net.NSources(), highestKept, [&](int i) -> int & { return net.Source(i).id; });
    // A built-in element made here takes ids above all read ones.
    net.ResetIdCounters();
    net.EnsureBuiltInContact();
    // Counts the built-in element as well, in case the line above has just made one.
    net.ResetIdCounters();
}

// Both readers call this before they look at their input, so nothing of the earlier circuit
// outlives a refused read.
void Restart(ONet &net) {
    net.ClearCircuit();
    net.nodeCounter = net.contactCounter = net.sourceCounter = 0;
}

// The circuit made of the section's records, which the reader has checked
// for all the circuit refuses (a loop, a repeated pair, a second source at a
// node): every record is taken, as the run takes it.
void Build(ONet &net, const circuit_text::ElectricRecords &records) {
    // Elements and sources name a node by its place in this list, not by its id, so the nodes go
    // in first and in the order of the records.
    for (const circuit_text::ElectricNode &n : records.nodes) {
        const int node = net.AddNode(n.x, n.y);
        if (n.id != 0)
            net.Node(node).id = n.id;
        net.Node(node).tag = n.tag;
    }
    ContactPairs pairs;
    for (const circuit_text::ElectricElement &e : records.elements) {
        const int index = net.AddContact(e.first, e.second, pairs);
        if (index < 0)
            continue;
        StoreContact(net, index, e.first, e.second, e.id, e.kind, e.direction, e.waveform, e.led, e.count, e.c);
        // Without the value texts (version 1) the element keeps those it had when it was added.
        if (e.hasValues) {
            const std::u16string *values[] = {&e.a, &e.w, &e.f, &e.r};
            for (int k = 0; k < 4; ++k)
                net.Contact(index).SetText(SectionOrder[k], *values[k]);
        }
    }
    for (const circuit_text::ElectricSource &s : records.sources) {
        const int index = net.AddSource(s.node, s.kind);
        if (index < 0)
            continue;
        if (s.id != 0)
            net.Source(index).id = s.id;
        const std::u16string *values[] = {&s.a, &s.f, &s.r, &s.t};
        for (int k = 0; k < 4; ++k)
            net.Source(index).SetText(SourceOrder[k], *values[k]);
    }
}

}  // namespace

std::optional<circuit_text::SectionFault> CollectSection(SectionSource &source,
                                                          std::vector<circuit_text::NumberedLine> &lines) {
    return circuit_text::CollectSection(
        [&source](std::u16string &line, int &number) {
            if (!source.ReadLine(line))
                return false;
            // Asked for after ReadLine, since LineIndex tells the number of the line last read.
            number = source.LineIndex();
            return true;
        },
        lines);
}

// The search runs through ReadLine, so the line number keeps step with the position, and restart
// lets it begin again at the top. When the name is not found, both are put back and the source
// reads on from where it was.
bool TextSectionSource::GoToSection(const std::u16string &name) {
    const std::size_t from = at;
    const int fromLine = lineIndex;
    const auto next = [this](std::string &line) {
        std::u16string text;
        if (!ReadLine(text))
            return false;
        line = ToU8(text);
        return true;
    };
    const auto restart = [this] {
        at = 0;
        lineIndex = 0;
    };
    if (platform::SearchSectionLine(ToU8(circuit_text::Trim(name)), fromLine, next, restart))
        return true;
    at = from;
    lineIndex = fromLine;
    return false;
}

bool TextSectionSource::ReadLine(std::u16string &line) {
    // The position may lie one past the size: a last line without a line end, as in "ab", leaves
    // it at 3. A text ending in a line end gives no extra empty line after it.
    if (at >= text.size())
        return false;
    std::size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos)
        end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == u'\r')
        line.pop_back();
    // A byte-order mark at the start of the text is no part of its first line.
    if (at == 0 && !line.empty() && line.front() == u'\uFEFF')
        line.erase(0, 1);
    // Moved only after the byte-order mark check, which needs the line's own start. A search that
    // restarts at 0 therefore drops the mark again.
    at = end + 1;
    ++lineIndex;
    return true;
}

namespace {

// An empty file gives an empty text and not nullopt, so it counts as open and a search in it ends
// with "no section" instead of "not open".
std::optional<std::u16string> ReadWholeFile(const std::u16string &path) {
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return ToU16(std::string(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace

// The file is read once, here; what is written to it later is not seen. The bool only selects the
// private constructor, while the open state comes from whether there is a text.
FileSectionSource::FileSectionSource(const std::u16string &path)
    : FileSectionSource(ReadWholeFile(path), true) {}

std::u16string CircuitSectionText(const ONet &net, const std::u16string &section) {
    // The version must match the layout written below and be one that ParseElectric takes.
    std::u16string out = section + u"\nVersion=6\n";
    out += Format("%i\n", net.NNodes());
    for (int i = 1; i <= net.NNodes(); ++i) {
        const ONode &n = net.Node(i);
        // Positions keep five significant digits: 12.34567 is written as 1.2346e+01 and reads back
        // as 12.346. Snapshots use AppendExact instead.
        out += Format("%i %6.4e %6.4e %i\n", n.id, n.x, n.y, n.tag);
    }
    out += Format("%i\n", net.NContacts());
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        // An element takes two lines: its numbers with "c=", then its four keyed texts. A source
        // has everything on one line.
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
    // Append adds at the end of the file and does not look for a section of the same name.
    if (!file.open(QIODevice::Append))
        return 1;
    const std::string bytes = ToU8(CircuitSectionText(net, section));
    // The bytes may wait in the file's buffer: only the flush and the close tell.
    bool written = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
    file.close();
    // The earlier result is kept in the test, so a clean close cannot hide a short write or a
    // failed flush.
    written = written && file.error() == QFileDevice::NoError;
    return written ? 0 : 1;
}

int ReadCircuitSection(ONet &net, SectionSource &source, const std::u16string &section,
                       circuit_text::SectionFault *fault, int *noSupplyLine) {
    Restart(net);
    if (noSupplyLine)
        *noSupplyLine = 0;
    circuit_text::SectionFault why;
    int result = 0;
    std::vector<circuit_text::NumberedLine> lines;
    if (!source.IsOpen()) {
        result = 1;
    } else if (!section.empty() && !source.GoToSection(section)) {
        // An empty section name skips the search and reads from the source's current line.
        result = 2;
    } else if (const auto unended = CollectSection(source, lines)) {
        why = *unended;
        result = 3;
    } else {
        circuit_text::ElectricRecords records;
        result = circuit_text::ParseElectric(lines, records, why);
        if (result == 0) {
            // Reached only when every record has passed, so a refused section leaves no part of
            // itself in the circuit.
            Build(net, records);
            if (noSupplyLine)
                *noSupplyLine = records.noSupplyLine;
        }
    }
    if (fault)
        *fault = why;
    Finish(net, MaxCircuitId);
    return result;
}

void WriteSnapshot(const ONet &net, TextList &list, const std::u16string &label) {
    list.clear();
    // The 4 stands for the label and the three counts; an element or a source takes one entry of
    // numbers and four of texts. Three nodes, two elements and one source make 4 + 3 + 15 = 22.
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
        // Each text has an entry of its own, so blanks in it do no harm; the "c=" text shares the
        // number entry and is read back as one word.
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

// Unlike the section, the circuit is filled while the list is read: on result 3 it holds what came
// before the damaged place, put in order by Finish.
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
            // -1 marks the end of the entry. Position 0 would make the next GetWord begin at the
            // first word again; this way the numbers still wanted become 0.
            if (position == 0)
                position = -1;
            else
                out[k] = WTextToInt(word);
        }
        return position;
    };
    // A lambda, so that each early return still passes through Finish below.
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
            // ints starts at the beginning of its text, so it is given only the rest of the entry.
            // A missing tag stays 0.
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
            // Missing numbers come back as 0, so an entry cut before its fifth number is refused
            // below for its direction of 0.
            const int position = ints(entry, f, 8);
            // A kind or direction the section would refuse is a damaged snapshot.
            if (f[3] < 0 || f[3] > 7 || (f[4] != 1 && f[4] != -1))
                return 3;
            std::u16string c;
            if (position > 0)
                GetWord(entry, c, 1, position);
            const int index = net.AddContact(f[1], f[2], pairs);
            // An element the circuit does not take is left out and reading goes on; its five
            // entries are already used up, so the next element starts at the right one.
            if (index < 0)
                continue;
            StoreContact(net, index, f[1], f[2], f[0], f[3], f[4], f[5], f[6], f[7], ValueOf(c));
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
