/*
 * Checks that a circuit survives being written as section text or as a snapshot and read back,
 * that faulty text is refused, and that the solver's own reader sees the same circuit. A read
 * answers 0 when it succeeds, 1 when the file cannot be opened, 2 when the section or label is
 * absent, 3 when the content is refused and 4 for a version it does not know. After a refusal the
 * net must still be a valid circuit. A new net already holds nodes 1 and 2 joined by element 1, so
 * whatever a test adds starts at node 3 and element 2.
 */
#include "circuit/CircuitSections.h"

#include "circuit/WText.h"
#include "circuit/tests/NetInvariants.h"
#include "phosphor/services/Sectext.h"
#include "solver/circuit/Circuit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// Cuts the electric section out of the example file so that it can be compared with written text
// character by character. An example that cannot be opened gives an empty string, and substr then
// throws, which fails the calling test instead of comparing nothing.
std::u16string ExampleElectric() {
    std::ifstream in(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    const std::size_t begin = text.find("%Electric");
    // The search starts at the section's own heading, since an earlier section may close with the
    // same end mark. The 4 added below is the length of that mark.
    const std::size_t end = text.find("%END", begin);
    std::string section = text.substr(begin, end + 4 - begin) + "\n";
    // The writer ends its lines with a bare line feed, so carriage returns in the example would
    // break the comparison although the circuit is the same.
    std::erase(section, '\r');
    return ToU16(section);
}

// Reads from memory with no fault record, for tests that need only the result code. The text
// source lives just for this call.
int Read(ONet &net, const std::u16string &text) {
    TextSectionSource source(text);
    return ReadCircuitSection(net, source, u"%Electric");
}

// A circuit using every field: odd ids, tags, a ground, texts and numbers.
ONet Sample() {
    // The two added nodes become 3 and 4 and the two added elements 2 and 3, which is how the
    // tests below address them.
    ONet net;
    const int a = net.AddNode(1.25, -0.5);
    // A very small and a very large coordinate make the number format prove itself at both ends.
    const int b = net.AddNode(2.5e-7, 3e5);
    net.Node(a).id = 11;
    net.Node(b).tag = 4;
    const int r = net.AddContact(a, 2);
    net.Contact(r).kind = 1;
    net.Contact(r).SetText(ContactText::C, u"1k");
    // The nodes are given as 4 and 3 but held as 3 and 4, lower first. The direction is set
    // afterwards, so -1 refers to the stored order and must come back as -1.
    const int d = net.AddContact(b, a);
    OContact &led = net.Contact(d);
    led.kind = 3;
    led.id = 17;
    led.direction = -1;
    led.waveform = 3;
    led.count = 3;
    led.led = false;
    // The five texts all differ, so a reader or writer that swaps two of them is caught.
    led.SetText(ContactText::C, u"RoyalBlue");
    led.SetText(ContactText::A, u"5");
    led.SetText(ContactText::W, u"60");
    led.SetText(ContactText::F, u"0.1");
    led.SetText(ContactText::R, u"4");
    const int s = net.AddSource(b, 0);
    net.Source(s).SetText(SourceText::T, u"300");
    return net;
}

}  // namespace

TEST(CircuitSections, ExampleRoundTripsByteForByte) {
    const std::u16string text = ExampleElectric();
    ONet net;
    ASSERT_EQ(Read(net, text), 0);
    EXPECT_EQ(net.NNodes(), 3);
    EXPECT_EQ(net.NContacts(), 3);
    EXPECT_EQ(net.Contact(3).Text(ContactText::C), u"RoyalBlue");
    // Equality here needs the writer to keep the example's order, spacing and number format, not
    // just its values.
    EXPECT_EQ(CircuitSectionText(net, u"%Electric"), text);
}

TEST(CircuitSections, SampleRoundTripsEveryField) {
    const ONet net = Sample();
    const std::u16string text = CircuitSectionText(net, u"%Electric");
    ONet back;
    ASSERT_EQ(Read(back, text), 0);
    // Comparing the texts covers every written field at once, but would miss one that the writer
    // itself leaves out. The checks on single fields below close that gap.
    EXPECT_EQ(CircuitSectionText(back, u"%Electric"), text);
    const OContact &led = back.Contact(3);
    EXPECT_EQ(led.id, 17);
    EXPECT_EQ(led.first, 3);
    EXPECT_EQ(led.second, 4);
    EXPECT_EQ(led.direction, -1);
    EXPECT_EQ(led.waveform, 3);
    EXPECT_EQ(led.count, 3);
    EXPECT_FALSE(led.led);
    EXPECT_EQ(led.Text(ContactText::F), u"0.1");
    EXPECT_EQ(led.Text(ContactText::R), u"4");
    EXPECT_EQ(back.Node(3).id, 11);
    EXPECT_EQ(back.Node(4).tag, 4);
    EXPECT_EQ(back.Source(1).Text(SourceText::T), u"300");
    // The next node id is taken from the highest id read and not from the number of nodes: with
    // four nodes and a highest id of 11, the new node gets 13.
    EXPECT_EQ(back.Node(back.AddNode(0, 0)).id, 13) << "highest node id 11";
}

// A name read from bytes that are not UTF-8 ("R" 0xF6 "yalBlue") is saved as those bytes.
TEST(CircuitSections, NamesThatAreNotUtf8KeepTheirBytesOnSave) {
    ONet net = Sample();
    // The escape takes all four hex digits and makes one code unit, 0xDC00 + 0xF6. A low surrogate
    // standing alone cannot occur in valid UTF-16, so it can carry the raw byte without being
    // mistaken for a real character.
    const std::u16string name = u"R\xDCF6yalBlue";
    net.Contact(3).SetText(ContactText::C, name);
    QTemporaryDir folder;
    const QString path = folder.path() + "/lamp.kvr";
    ASSERT_EQ(WriteCircuitSection(net, path.toStdU16String(), u"%Electric"), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("c=R\xF6yalBlue"));
    FileSectionSource source(path.toStdU16String());
    ONet back;
    ASSERT_EQ(ReadCircuitSection(back, source, u"%Electric"), 0);
    EXPECT_EQ(back.Contact(3).Text(ContactText::C), name);
}

TEST(CircuitSections, OlderVersionsAndFaults) {
    // Version 1: no ids, no value lines; ids restart at 1 whatever was loaded before.
    const std::u16string v1 = u"%Electric\nVersion=1\n3\n0.2 0.4\n0.2 0.6\n1 0\n"
                              u"2\n1 2 6 1 1 c=\n1 3 1 1 2 c=10\n1\n3 0 A=0 F=1 R=2 T=3\n%END\n";
    // Starting from a net with ids up to 11 shows that the old ids do not leak into a text that
    // has none: node 3 must get id 3.
    ONet net = Sample();
    net.ResetIdCounters();
    ASSERT_EQ(Read(net, v1), 0);
    ASSERT_EQ(net.NNodes(), 3);
    EXPECT_EQ(net.Node(3).id, 3);
    EXPECT_EQ(net.Contact(2).id, 2);
    // Version 1 has no field for these two, so the reader must fill in the defaults: not an LED,
    // and a count of 1.
    EXPECT_FALSE(net.Contact(2).led);
    EXPECT_EQ(net.Contact(2).count, 1);
    EXPECT_EQ(net.Contact(2).Text(ContactText::C), u"10");
    EXPECT_EQ(net.Source(1).id, 1);
    EXPECT_EQ(net.Source(1).Text(SourceText::R), u"2");
    ExpectValidCircuit(net);

    // What the circuit cannot hold is refused whole, at its line, never left
    // out: the run reads the section through the same rule.
    const std::u16string head = u"%Electric\nVersion=6\n3\n1 0 0 0\n2 0 1 0\n3 1 1 0\n";
    const std::u16string supply = u"1 1 2  6 1 1 0 1 c=\nA=9 W=50 F= R=2\n";
    const std::u16string ground = u"1\n2 1 0 A=1 F=2 R=3 T=4\n";
    const struct {
        const char *name;
        std::u16string text;
        std::u16string fault;
    } refused[] = {
        {"a repeated pair", head + u"2\n" + supply + u"2 1 2  2 1 2 0 1 c=5\nA= W= F= R=\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element joins nodes 1 and 2, as the element of line 8 "
         u"does; two nodes are joined by one element, so join this one through a node of its own and a wire."},
        {"a supply whose nodes fall", head + u"1\n2 2 1  6 1 1 0 1 c=\nA=9 W=50 F= R=2\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 8: the supply's first node 2 is above its second node 1; the "
         u"lower node comes first, and the direction gives the way round."},
        {"a direction of 0", head + u"2\n" + supply + u"2 2 3  1 0 2 0 1 c=5\nA= W= F= R=\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element's direction 0 is neither 1 nor -1."},
        {"a repeated pair written the other way", head + u"2\n" + supply + u"2 2 1  2 1 2 0 1 c=5\nA= W= F= R=\n" +
                                                     ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element joins nodes 1 and 2, as the element of line 8 "
         u"does; two nodes are joined by one element, so join this one through a node of its own and a wire."},
        {"a loop", head + u"2\n" + supply + u"2 3 3  1 1 2 0 1 c=5\nA= W= F= R=\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element joins node 3 to itself."},
        {"an unknown kind", head + u"2\n" + supply + u"2 2 3  8 1 2 0 1 c=5\nA= W= F= R=\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element's kind 8 is none of 0 to 7 (wire, resistance, "
         u"capacity, diode, inductance, source, supply, lock)."},
        {"two supplies", head + u"2\n" + supply + u"2 2 3  6 1 1 0 1 c=\nA=9 W=50 F= R=2\n" + ground + u"%END\n",
         u"Section %Electric cannot be read: line 10: the element is a second supply (kind 6), as the element of "
         u"line 8 is; a circuit holds one supply, so make this one a source (kind 5)."},
        {"two sources on a node", head + u"1\n" + supply + u"2\n2 1 0 A=1 F=2 R=3 T=4\n3 1 0 A= F= R= T=\n%END\n",
         u"Section %Electric cannot be read: line 12: node 1 holds the source of line 11 already; a node holds "
         u"one source."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        TextSectionSource source(c.text);
        circuit_text::SectionFault fault;
        EXPECT_EQ(ReadCircuitSection(net, source, u"%Electric", &fault), 3);
        EXPECT_EQ(circuit_text::FaultText(u"%Electric", fault), c.fault);
        // One element is what a new net holds. The net came in with two from the version 1 text,
        // so a refused read neither keeps the former circuit nor leaves the part read before the
        // fault.
        EXPECT_EQ(net.NContacts(), 1);
        ExpectValidCircuit(net);
    }
    // A diode or a source written from the higher node keeps its polarity: the
    // lower node comes first and the direction turns.
    ASSERT_EQ(Read(net, head + u"3\n" + supply + u"2 3 1  3 1 2 1 1 c=Blue\nA= W= F= R=\n" +
                            u"3 3 2  5 -1 1 0 1 c=2\nA=3 W= F= R=\n" + ground + u"%END\n"),
              0);
    ASSERT_EQ(net.NContacts(), 3);
    // The diode was written from 3 to 1 with direction 1 and becomes 1 to 3 with -1; the source
    // below was written from 3 to 2 with -1 and becomes 2 to 3 with 1. Turning the nodes without
    // the direction would reverse the part in the circuit. A supply is not turned in this way but
    // refused, as tested above.
    EXPECT_EQ(std::tuple(net.Contact(2).first, net.Contact(2).second, net.Contact(2).direction), std::tuple(1, 3, -1));
    EXPECT_EQ(std::tuple(net.Contact(3).first, net.Contact(3).second, net.Contact(3).direction), std::tuple(2, 3, 1));
    struct Case {
        const char *name;
        std::u16string text;
        int result;
    };
    const Case cases[] = {
        {"version 7", u"%Electric\nVersion=7\n0\n0\n0\n%END\n", 4},
        {"no section", u"%Other\n%END\n", 2},
        {"no version", u"%Electric\nVersio=6\n", 3},
        {"counts beyond the lines", u"%Electric\nVersion=6\n5\n1 0 0 0\n", 3},
        // A record naming a node the section does not hold is no element the user drew.
        {"an element naming node 7 of 3",
         u"%Electric\nVersion=6\n3\n1 0 0 0\n2 0 1 0\n3 1 1 0\n1\n3 1 7  1 1 2 0 1 c=6\nA= W= F= R=\n0\n%END\n", 3},
        {"a source at node 0", u"%Electric\nVersion=6\n1\n1 0 0 0\n0\n1\n1 0 0 A=0 F=0 R=0 T=0\n%END\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(net, c.text), c.result);
        EXPECT_EQ(net.NContacts(), 1);
        ExpectValidCircuit(net);
    }
    FileSectionSource missing(u"/nonexistent/circuit.kvr");
    EXPECT_EQ(ReadCircuitSection(net, missing, u"%Electric"), 1);
}

// Ids so high that the id counters would overflow past them (the next ids would
// wrap to negative numbers) are renumbered like repeated ones; the rest keep theirs.
TEST(CircuitSections, IdsTheCountersCannotPassAreRenumbered) {
    const std::u16string literal = u"%Electric\nVersion=6\n1\n2147483647 0 0 0\n0\n0\n%END\n";
    // Builds a circuit whose last node, last element and only source carry the given ids, while
    // the other items keep low ones. Each kind can thus be pushed over the limit by itself.
    const auto section = [](int node, int element, int source) {
        const std::string text = "%Electric\nVersion=6\n3\n1 0.2 0.4 0\n2 0.2 0.6 0\n" + std::to_string(node) +
                                 " 0.5 0.5 0\n2\n1 1 2  6 1 2 1 1 c=\nA=220 W=50 F= R=2\n" +
                                 std::to_string(element) + " 2 3  1 1 2 1 1 c=5\nA= W= F= R=\n1\n" +
                                 std::to_string(source) + " 3 0 A=0 F=50 R=2 T=0\n%END\n";
        return ToU16(text);
    };
    struct Case {
        const char *name;
        std::u16string text;
        int nodeId, elementId, sourceId;  // of the item read last, 0 for any fresh id
    };
    // The limit is inclusive: MaxCircuitId is kept and MaxCircuitId + 1 is replaced. Renumbering
    // one kind must leave the others alone, so the case with a node at the top still expects
    // element 5 and source 4.
    const Case cases[] = {
        {"one node at the top", literal, 0, 0, 0},
        {"node", section(2147483647, 5, 4), 0, 5, 4},
        {"element", section(3, 2147483647, 4), 3, 0, 4},
        {"source", section(3, 5, 2147483647), 3, 5, 0},
        {"just above the limit", section(MaxCircuitId + 1, MaxCircuitId + 1, MaxCircuitId + 1), 0, 0, 0},
        {"at the limit", section(MaxCircuitId, MaxCircuitId, MaxCircuitId), MaxCircuitId, MaxCircuitId,
         MaxCircuitId},
        {"just below the limit", section(MaxCircuitId - 1, MaxCircuitId - 1, MaxCircuitId - 1), MaxCircuitId - 1,
         MaxCircuitId - 1, MaxCircuitId - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ONet net;
        ASSERT_EQ(Read(net, c.text), 0);
        ExpectValidCircuit(net);
        // Any id must lie between 1 and the limit, while the exact value is compared only where
        // the case promises one. Which fresh id a renumbered item gets is left open.
        const auto expectId = [](int id, int expected) {
            EXPECT_GT(id, 0);
            EXPECT_LE(id, MaxCircuitId);
            if (expected != 0) {
                EXPECT_EQ(id, expected);
            }
        };
        // The case with a single node has no elements or sources, so asking it for node 3 or
        // element 2 would reach past its end.
        if (net.NSources() > 0) {
            expectId(net.Node(3).id, c.nodeId);
            expectId(net.Contact(2).id, c.elementId);
            expectId(net.Source(1).id, c.sourceId);
        }
        // Drawing on, and stepping through snapshots, keeps every id positive and
        // unique, a snapshot reads back as the circuit it recorded, and a saved
        // circuit reads back with the ids it was saved with (links name them).
        for (int round = 0; round < 2; ++round) {
            // Both nodes are new in each round because two nodes can be joined by only one element
            // and a node can hold only one source. Reusing them would make the second round's
            // additions fail.
            const int a = net.AddNode(0.1 * round, 0.9), b = net.AddNode(0.2, 0.9);
            ASSERT_GT(net.AddContact(a, b), 0);
            ASSERT_GT(net.AddSource(a, 0), 0);
            EXPECT_GT(net.Node(b).id, net.Node(a).id);
            EXPECT_GT(net.Contact(net.NContacts()).id, 0);
            EXPECT_GT(net.Source(net.NSources()).id, 0);
            ExpectValidCircuit(net);
            TextList list;
            WriteSnapshot(net, list, u"Label=0");
            const std::u16string recorded = CircuitSectionText(net, u"%E");
            ASSERT_EQ(ReadSnapshot(net, list, u"Label=0"), 0);
            EXPECT_EQ(CircuitSectionText(net, u"%E"), recorded);
            // The saved text is taken after this reset and not reused from the snapshot check, so
            // any effect of the reset on the ids is part of what must read back. The second round
            // then draws on from the reset counters.
            net.ResetIdCounters();
            const std::u16string saved = CircuitSectionText(net, u"%Electric");
            ONet reopened;
            ASSERT_EQ(Read(reopened, saved), 0);
            EXPECT_EQ(CircuitSectionText(reopened, u"%Electric"), saved);
        }
    }
}

// A snapshot keeps every id, up to the top of int: a repeated one there gets the
// lowest id free rather than one past the top.
TEST(CircuitSections, RepeatedIdsAtTheTopOfIntInASnapshot) {
    // A snapshot has no value lines: each element or source is one entry followed by four entries
    // for its texts, here all empty. The entry with a trailing line feed must still be read as the
    // count 2.
    const TextList list = {u"Label=1", u"3", u"2147483647 0 0 0", u"2147483647 0 1 0", u"1 1 1 0", u"2\n",
                           u"2147483647 1 2  6 1 1 0 1 c=", u"", u"", u"", u"",
                           u"2147483647 2 3  1 1 2 0 1 c=6", u"", u"", u"", u"",
                           u"2", u"2147483647 1 0", u"", u"", u"", u"", u"2147483647 2 0", u"", u"", u"", u""};
    ONet net;
    ASSERT_EQ(ReadSnapshot(net, list, u"Label=1"), 0);
    ExpectValidCircuit(net);
    ASSERT_EQ(net.NNodes(), 3);
    EXPECT_EQ(net.Node(1).id, 2147483647);
    // The repeated id becomes 2 because node 3, later in the list, already owns 1. The search for
    // a free id must therefore look at all nodes and not just those before it. The second element
    // and the second source get 1, since ids need to be unique only within their own kind.
    EXPECT_EQ(net.Node(2).id, 2);
    EXPECT_EQ(net.Node(3).id, 1);
    ASSERT_EQ(net.NContacts(), 2);
    EXPECT_EQ(net.Contact(1).id, 2147483647);
    EXPECT_EQ(net.Contact(2).id, 1);
    ASSERT_EQ(net.NSources(), 2);
    EXPECT_EQ(net.Source(1).id, 2147483647);
    EXPECT_EQ(net.Source(2).id, 1);
}

TEST(CircuitSections, SnapshotsKeepOrderAndPrecision) {
    ONet net = Sample();
    // One third has no finite decimal or binary form, so the exact comparison below fails if the
    // snapshot writes too few digits.
    net.Node(3).x = 1.0 / 3.0;
    TextList list;
    WriteSnapshot(net, list, u"Label=5");
    ONet back;
    // The list holds only label 5. Asking for another label must report it as absent and not fall
    // back on the snapshot that is there.
    EXPECT_EQ(ReadSnapshot(back, list, u"Label=4"), 2);
    ExpectValidCircuit(back);
    ASSERT_EQ(ReadSnapshot(back, list, u"Label=5"), 0);
    EXPECT_EQ(back.Node(3).x, 1.0 / 3.0);
    EXPECT_EQ(back.Contact(3).Text(ContactText::R), u"4");
    EXPECT_EQ(back.Contact(3).Text(ContactText::F), u"0.1");
    EXPECT_EQ(CircuitSectionText(back, u"%E"), CircuitSectionText(net, u"%E"));
    // Cutting off the last three entries leaves the final record short, which must be refused and
    // not filled up with empty texts.
    list.resize(list.size() - 3);
    EXPECT_EQ(ReadSnapshot(back, list, u"Label=5"), 3);
    ExpectValidCircuit(back);
}

TEST(CircuitSections, DamagedSectionsLeaveValidCircuits) {
    const std::u16string text = CircuitSectionText(Sample(), u"%Electric");
    // The fixed seed gives the same 5000 texts on every run, so a failure can be repeated.
    std::mt19937 random(5000);
    const std::u16string garbage = u" x=-9\n0.;";
    for (int i = 0; i < 5000; ++i) {
        // The length runs from 0 to the full text, both included, so the empty and the uncut
        // section are tried as well. Up to three characters are then overwritten with ones that
        // matter to the format, such as separators, signs and line ends.
        std::u16string damaged = text.substr(0, random() % (text.size() + 1));
        for (int k = random() % 4; k > 0 && !damaged.empty(); --k)
            damaged[random() % damaged.size()] = garbage[random() % garbage.size()];
        ONet net;
        // Any of the known results is accepted, since a changed digit may still give a readable
        // circuit. What must hold is that the read returns and the net is valid. A new net each
        // time makes a failure depend on this one text alone.
        const int result = Read(net, damaged);
        EXPECT_GE(result, 0);
        EXPECT_LE(result, 4);
        ExpectValidCircuit(net);
        if (testing::Test::HasFailure())
            FAIL() << ToU8(damaged);
    }
}

TEST(CircuitSections, SolverReaderReadsTheSameCircuit) {
    // The section library has to be bound before the file is opened through it. The solver's
    // reader takes its lines from there, not from the reader tested above.
    ASSERT_TRUE(BindSectext(LUCIDRA_BIN_DIR "/libSectext.so"));
    QTemporaryDir folder;
    const std::u16string path = (folder.path() + "/lamp.kvr").toStdU16String();
    const ONet net = Sample();
    // Another section with the same content goes in first. The next write must add to the file
    // without replacing it, and the reader must find its section behind the first one.
    ASSERT_EQ(WriteCircuitSection(net, path, u"%Functions"), 0);
    ASSERT_EQ(WriteCircuitSection(net, path, u"%Electric"), 0) << "appends";
    const int file = SectextOpen(path.c_str(), u"r");
    ASSERT_GT(file, 0);
    TCircuit circuit;
    EXPECT_EQ(ReadElectricSection(circuit, file), 0);
    SectextClose(file);
    // The counts are asserted and not just expected, because the loops below use one index for
    // both circuits and would run past the end of the shorter one.
    ASSERT_EQ(circuit.NNodes(), net.NNodes());
    ASSERT_EQ(circuit.NElements(), net.NContacts());
    ASSERT_EQ(circuit.NGrounds(), net.NSources());
    for (int i = 1; i <= net.NNodes(); ++i) {
        EXPECT_EQ(circuit.Node(i).id, net.Node(i).id);
        EXPECT_EQ(circuit.Node(i).flag, net.Node(i).tag);
    }
    for (int i = 1; i <= net.NContacts(); ++i) {
        const TCircuitElement &e = circuit.Element(i);
        const OContact &c = net.Contact(i);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.node1, c.first);
        EXPECT_EQ(e.node2, c.second);
        EXPECT_EQ(e.type, c.kind);
        EXPECT_EQ(e.state, c.direction);
        EXPECT_EQ(e.waveform, c.waveform);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.linked, c.led);
        EXPECT_EQ(e.value, c.Text(ContactText::C));
        EXPECT_EQ(e.a, c.Text(ContactText::A));
        EXPECT_EQ(e.w, c.Text(ContactText::W));
        EXPECT_EQ(e.f, c.Text(ContactText::F));
        EXPECT_EQ(e.r, c.Text(ContactText::R));
    }
    // The solver keeps only the node number for a ground, so that is compared with the node of the
    // net's source.
    EXPECT_EQ(circuit.Ground(1), net.SourceNode(1));

    QFile::remove(QString::fromStdU16String(path));
    // The folder does not exist, so the file cannot be created, and the writer must report this
    // with 1.
    EXPECT_EQ(WriteCircuitSection(net, u"/nonexistent/folder/x.kvr", u"%Electric"), 1);
}
