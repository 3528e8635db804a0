/*
 * Exercises a circuit from the text of its %Electric section up to the current through a single
 * element. Most tests take one of the two texts below, alter a few characters with ReplaceFirst,
 * and pass it through ReadCircuit, which writes a real file and reads it back. A chain then needs
 * BuildCircuitDiodes, with an LED list filled by ReadLeds, before CheckCircuit can accept it or
 * Current can follow its curve. Nodes, elements, grounds, diodes and dice are numbered from 1, so
 * slot 0 of vectors such as V and dVdt is only padding.
 */
#include "solver/circuit/Circuit.h"

#include "solver/model/LedTypes.h"
#include "solver/model/tests/OutsideFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace solver_testing;

namespace {

// A source (ID 7) of 12 V at 50 Hz between nodes 1 and 2, a resistor (ID 8) of
// 100 ohm from 2 to 3 and a chain (ID 9) of Blue LEDs from 3 back to 1; node 1
// grounded. The same circuit in the newest section version and in version 2.
const std::string Version6 =
    "%Electric\nVersion=6\n3\n"
    "11 0.0000e+00 0.0000e+00 0\n12 1.0000e+00 0.0000e+00 0\n13 2.0000e+00 0.0000e+00 0\n"
    "3\n"
    "7 1 2  6 1 2 0 1 c=\nA=12 W=50 F=0 R=2\n"
    "8 2 3  1 1 2 0 1 c=100\nA= W= F= R=\n"
    "9 3 1  3 1 2 0 1 c=Blue\nA= W= F= R=\n"
    "1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n";
// Rows here carry no ID, and element rows end after the waveform, without the linked flag and the
// diode count. Rows stand on the same lines as in Version6, so a line number in an error message
// means the same row in both texts.
const std::string Version2 =
    "%Electric\nVersion=2\n3\n"
    "0.0 0.0\n1.0 0.0\n2.0 0.0\n"
    "3\n"
    "1 2 6 1 2 c=\nA=12 W=50 F=0 R=2\n"
    "2 3 1 1 2 c=100\nA= W= F= R=\n"
    "3 1 3 1 2 c=Blue\nA= W= F= R=\n"
    "1\n1 0 A=0 F=0 R=0 T=0\n%END\n";

// Three points of a curve at 300 K, each starting with volts and milliamperes. The third number is
// the product of the other three: 2.8 * 10 * 0.2 = 5.6 and 3.0 * 20 * 0.3 = 18. Between the last
// two points 0.2 V adds 10 mA, so 2.9 V gives 15 mA, which the chain test relies on.
const std::string IvBlock = "#Ivpc\nN=1;IsOk=Y;\nT=300;\n3\n0 0 0 0\n2.8 10 5.6 0.2\n3.0 20 18 0.3\n";
// Must stay below IvBlock: constants of one source file are initialised in order of definition,
// and this one copies the text of the other.
const std::string LedSection = "%LED\nVersion=3;\nN=1;\nName=Blue;\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;\n" +
                               IvBlock + "%END\n";

// Returns the reader's code, 0 for success. It checks with EXPECT because the ASSERT macros return
// without a value and so compile only in void functions.
int ReadCircuit(TCircuit &circuit, const std::string &text) {
    EXPECT_TRUE(BindRealSectext());
    TempFolder folder;
    const int file = OpenThroughSectext(folder.File("c.kvr"), "%Functions\n%END\n" + text);
    const int result = ReadElectricSection(circuit, file);
    SectextClose(file);
    return result;
}

// A failed ASSERT leaves only this function, not the test that called it, so the caller then goes
// on with whatever the list holds.
void ReadLeds(TLedList &leds) {
    ASSERT_TRUE(BindRealSectext());
    TempFolder folder;
    const int file = OpenThroughSectext(folder.File("l.kvr"), LedSection);
    CatalogMessages messages;
    ASSERT_TRUE(leds.ReadSection(file));
    SectextClose(file);
}

// The circuit of the fixture with its diodes built at 300 K.
std::u16string BuiltAndChecked(const std::string &text, TLedList &leds, TCircuit &circuit) {
    EXPECT_EQ(ReadCircuit(circuit, text), 0);
    // An error from building is returned at once and hides anything CheckCircuit would report; an
    // empty string means that both steps passed.
    std::u16string error = BuildCircuitDiodes(circuit, false, leds, 300);
    if (!error.empty())
        return error;
    return CheckCircuit(circuit);
}

// Fields that version 2 lacks must come out as defaults: ID 0, not linked, one diode. Everything
// else has to match field by field, with amplitude, frequency and the like compared as the text
// that was read.
TEST(Circuit, VersionTwoAndSixReadAlike) {
    TCircuit newer, older;
    ASSERT_EQ(ReadCircuit(newer, Version6), 0);
    ASSERT_EQ(ReadCircuit(older, Version2), 0);
    ASSERT_EQ(newer.NNodes(), 3);
    ASSERT_EQ(older.NNodes(), 3);
    ASSERT_EQ(newer.NElements(), 3);
    ASSERT_EQ(older.NElements(), 3);
    ASSERT_EQ(newer.NGrounds(), 1);
    ASSERT_EQ(older.NGrounds(), 1);
    EXPECT_EQ(newer.Node(2).id, 12);
    EXPECT_EQ(older.Node(2).id, 0);
    EXPECT_EQ(newer.Ground(1), 1);
    EXPECT_EQ(older.Ground(1), 1);
    for (int e = 1; e <= 3; ++e) {
        SCOPED_TRACE(e);
        const TCircuitElement &a = newer.Element(e), &b = older.Element(e);
        // The IDs in Version6 are 7, 8 and 9 for elements 1 to 3, hence 6 + e.
        EXPECT_EQ(a.id, 6 + e);
        EXPECT_EQ(b.id, 0);
        EXPECT_EQ(a.node1, b.node1);
        EXPECT_EQ(a.node2, b.node2);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.waveform, b.waveform);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.a, b.a);
        EXPECT_EQ(a.w, b.w);
        EXPECT_EQ(a.f, b.f);
        EXPECT_EQ(a.r, b.r);
        EXPECT_EQ(a.count, 1);
        EXPECT_EQ(b.count, 1);
        EXPECT_FALSE(a.linked);
        EXPECT_FALSE(b.linked);
    }
    // Comparing the two circuits alone would also pass if both had lost their texts, so a few are
    // checked against the fixture.
    EXPECT_EQ(older.Element(1).a, u"12");
    EXPECT_EQ(older.Element(3).value, u"Blue");
    EXPECT_EQ(older.Element(2).value, u"100");
}

TEST(Circuit, LinkedChainsAndCounts) {
    TCircuit circuit;
    // After the two nodes an element row holds kind, state, waveform, linked flag and count. The
    // new row thus reads as kind 3, state -1, waveform 2, linked, 3 diodes.
    ASSERT_EQ(ReadCircuit(circuit, ReplaceFirst(Version6, "9 3 1  3 1 2 0 1 c=Blue", "9 3 1  3 -1 2 1 3 c=Blue")), 0);
    const TCircuitElement &chain = circuit.Element(3);
    EXPECT_TRUE(chain.linked);
    EXPECT_EQ(chain.count, 3);
    EXPECT_EQ(chain.state, -1);
    // Counts diodes, not chains: the single linked chain contributes its 3.
    EXPECT_EQ(circuit.NLinkedLeds(), 3);
    // A count of 0 is one diode.
    ASSERT_EQ(ReadCircuit(circuit, ReplaceFirst(Version6, "9 3 1  3 1 2 0 1", "9 3 1  3 1 2 1 0")), 0);
    EXPECT_EQ(circuit.Element(3).count, 1);
}

// The code tells how far reading got: 1 for no file, 2 for no section, 3 for no readable version,
// 4 for a version that is too new and 5 for an error in the rows. An absent section is the one
// case in the table that gives no message.
TEST(Circuit, RefusedSections) {
    struct Case {
        const char *name;
        std::string text;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"no section", "%LED\n%END\n", 2, ""},
        {"no version", "%Electric\n3\n", 3,
         "Error: Section %Electric cannot be read: line 4: the file ends before the section's %END line."},
        {"version 7", ReplaceFirst(Version6, "Version=6", "Version=7"), 4,
         "Error: Section %Electric cannot be read: line 4: version 7 is newer than this program reads."},
        {"element node past the count", ReplaceFirst(Version6, "8 2 3  1", "8 2 4  1"), 5,
         "Error: Section %Electric cannot be read: line 12: the element names node 4, but the section has "
         "3 nodes."},
        {"element node 0", ReplaceFirst(Version2, "2 3 1 1 2 c=100", "0 3 1 1 2 c=100"), 5,
         "Error: Section %Electric cannot be read: line 12: the element names node 0, but the section has "
         "3 nodes."},
        {"ground node past the count", ReplaceFirst(Version6, "5 1 0 A=0", "5 9 0 A=0"), 5,
         "Error: Section %Electric cannot be read: line 17: the source names node 9, but the section has 3 "
         "nodes."},
        {"unknown type", ReplaceFirst(Version6, "8 2 3  1", "8 2 3  12"), 5,
         "Error: Section %Electric cannot be read: line 12: the element's kind 12 is none of 0 to 7 (wire, "
         "resistance, capacity, diode, inductance, source, supply, lock)."},
        {"truncated", Version6.substr(0, Version6.find("9 3 1")), 5,
         "Error: Section %Electric cannot be read: line 13: the file ends before the section's %END line."},
        {"negative count", ReplaceFirst(Version6, "0\n3\n7", "0\n-3\n7"), 5,
         "Error: Section %Electric cannot be read: line 9: the element count -3 is out of range."},
        {"two supplies stacked",
         "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n3\n7 1 2  6 1 1 0 1 c=\nA=5 W= F= R=\n"
         "8 2 3  6 1 1 0 1 c=\nA=5 W= F= R=\n9 3 1  1 1 1 0 1 c=10\nA= W= F= R=\n1\n5 1 0 A=0 F=0 R=0 T=0\n%END\n",
         5,
         "Error: Section %Electric cannot be read: line 12: the element is a second supply (kind 6), as the element "
         "of line 10 is; a circuit holds one supply, so make this one a source (kind 5)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCircuit circuit;
        // Has to exist before the read so that it can collect the messages the read sends out.
        MessageCapture messages;
        EXPECT_EQ(ReadCircuit(circuit, c.text), c.code);
        const std::vector<std::string> lines = messages.Take();
        if (c.message.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{c.message});
    }
    TCircuit circuit;
    // A file handle of 0 gets its own code, distinct from the 2 of a file without the section.
    EXPECT_EQ(ReadElectricSection(circuit, 0), 1);
}

// The ground cases turn on the source from node 1 to node 2. It passes with node 1 grounded or
// with no ground at all, but once a ground exists elsewhere, on node 2 or 3, its first node is no
// longer at ground and it is refused. With neither ground nor source, the first node is reported.
TEST(Circuit, ChecksInOrder) {
    TLedList leds;
    ReadLeds(leds);
    struct Case {
        const char *name;
        std::string text;
        std::string error;
    };
    // Changes the waveform from 2, the sine, to 3, the pulse. The ratio stays at R=2, which is
    // accepted, while R=1 is refused.
    const std::string pulse = ReplaceFirst(Version6, "7 1 2  6 1 2", "7 1 2  6 1 3");
    // An empty error means the circuit is accepted. The node without contact needs both the higher
    // node count and its own row, or the reader would take the element count for a node. A
    // resistance need not be exactly 0 to be refused as zero: 0.00005 ohm already is.
    const Case cases[] = {
        {"sound", Version6, ""},
        {"node without contact",
         ReplaceFirst(ReplaceFirst(Version6, "Version=6\n3\n", "Version=6\n4\n"), "13 2.0000e+00 0.0000e+00 0\n",
                      "13 2.0000e+00 0.0000e+00 0\n14 3 3 0\n"),
         "Error: Node Id=14 without contact."},
        {"source without voltage", ReplaceFirst(Version6, "A=12 W=50", "A= W=50"),
         "Error: Voltage not specified in source (ID=7)."},
        {"sine without frequency", ReplaceFirst(Version6, "A=12 W=50", "A=12 W=0,0005"),
         "Error: Invalid frequency in source (ID=7)."},
        {"pulse ratio 1", ReplaceFirst(pulse, "R=2", "R=1"), "Error: Invalid pulse ratio in source (ID=7)."},
        {"pulse ratio 2", pulse, ""},
        {"resistor of 0.00005 ohm", ReplaceFirst(Version6, "c=100", "c=0.00005"),
         "Error: Resistance is zero (ID=8)."},
        {"source with 0.0001 ohm", ReplaceFirst(Version6, "8 2 3  1 1 2 0 1 c=100", "8 2 3  5 1 2 0 1 c=0.0001"), ""},
        {"blank value", ReplaceFirst(Version6, "c=100", "c="), "Error: Element (ID=8) not specified."},
        {"capacitor of 0", ReplaceFirst(Version6, "8 2 3  1 1 2 0 1 c=100", "8 2 3  2 1 2 0 1 c=0"),
         "Error: Capacity is zero (ID=8)."},
        {"inductor of 0", ReplaceFirst(Version6, "8 2 3  1 1 2 0 1 c=100", "8 2 3  4 1 2 0 1 c=0"),
         "Error: Inductance is zero (ID=8)."},
        {"switch at 0 ms", ReplaceFirst(Version6, "8 2 3  1 1 2 0 1 c=100", "8 2 3  7 -1 2 0 1 c=0"),
         "Error: Time is zero (ID=8)."},
        {"unknown LED type", ReplaceFirst(Version6, "c=Blue", "c=Green"), "Error: Invalid diod (ID=9). Section %Electric, line 14: its LED type \"Green\" is not in section %LED."},
        {"no ground, no source",
         ReplaceFirst(ReplaceFirst(Version6, "7 1 2  6 1 2 0 1 c=", "7 1 2  1 1 2 0 1 c=5"), "1\n5 1 0 A=0 F=0 R=0 T=0",
                      "0"),
         "Error: Node Id=11 is connected neither to ground nor to a voltage source."},
        {"floating source", ReplaceFirst(Version6, "5 1 0 A=0", "5 3 0 A=0"),
         "Error: Voltage source (ID=7) must have its first node at ground."},
        {"source without ground", ReplaceFirst(Version6, "1\n5 1 0 A=0 F=0 R=0 T=0", "0"), ""},
        {"source on a ground node", ReplaceFirst(Version6, "5 1 0 A=0", "5 2 0 A=0"),
         "Error: Voltage source (ID=7) must have its first node at ground."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCircuit circuit;
        EXPECT_EQ(platform::Utf16ToUtf8(BuiltAndChecked(c.text, leds, circuit)), c.error);
    }
}

// The flag given to BuildCircuitDiodes matters only for linked chains here: true leaves their
// diodes without a die, false gives them one. An unlinked chain gets its die even with true.
TEST(Circuit, DiodesOfEveryChain) {
    TLedList leds;
    ReadLeds(leds);
    // A chain of a version-2 file (never linked) still gets its diodes and die.
    TCircuit circuit;
    ASSERT_EQ(ReadCircuit(circuit, Version2), 0);
    ASSERT_EQ(BuildCircuitDiodes(circuit, true, leds, 310), u"");
    const TCircuitElement &chain = circuit.Element(3);
    ASSERT_EQ(chain.NDiodes(), 1);
    EXPECT_EQ(circuit.dice.Count(), 1);
    // The temperature passed to the build reaches both the circuit and its dice.
    EXPECT_EQ(circuit.T, 310);
    TCircuitElement &built = circuit.Element(3);
    ASSERT_NE(built.Diode(1).die, nullptr);
    EXPECT_EQ(built.Diode(1).die->typeName, u"Blue");
    EXPECT_EQ(built.Diode(1).die->waveform.type, 3);
    EXPECT_EQ(built.Diode(1).die->T, 310);
    EXPECT_EQ(circuit.Element(1).NDiodes(), 0);

    // A linked chain keeps its diodes free for the lamp's dice when asked to.
    ASSERT_EQ(ReadCircuit(circuit, ReplaceFirst(Version6, "9 3 1  3 1 2 0 1", "9 3 1  3 1 2 1 2")), 0);
    ASSERT_EQ(BuildCircuitDiodes(circuit, true, leds, 300), u"");
    ASSERT_EQ(circuit.Element(3).NDiodes(), 2);
    EXPECT_EQ(circuit.Element(3).Diode(2).die, nullptr);
    // Reading and building again into the same circuit leaves nothing of the die built for the
    // earlier text.
    EXPECT_EQ(circuit.dice.Count(), 0);
    // Diodes left free make the check fail until something gives them a die.
    EXPECT_EQ(CheckCircuit(circuit), u"Error: Diod not specified (ID=9).");
    ASSERT_EQ(BuildCircuitDiodes(circuit, false, leds, 300), u"");
    // The second diode of the chain points at the first die, so the diode refers to an entry of
    // circuit.dice rather than holding a die of its own.
    EXPECT_EQ(circuit.Element(3).Diode(2).die, &circuit.dice.Die(1));
    EXPECT_EQ(CheckCircuit(circuit), u"");

    // A curve that falls back is refused by its value text.
    Ttivc &curve = circuit.dice.Die(1).curve;
    // Index 2 is the last point. Lowering it from 3.0 V to 2.7 V puts it below the 2.8 V of the
    // point before, so the voltage no longer rises along the curve.
    curve.V[2] = 2.7;
    EXPECT_EQ(CheckCircuit(circuit), u"Error: Diod Blue IVCs not monotonic (ID=9).");
}

// State -1 stands for a closed switch and 1 for an open one. The first switch joins nodes 1 and 2,
// which then share equation 1; the second leaves node 3 apart.
TEST(Circuit, SwitchesJoinNodesWhenClosed) {
    const std::string text =
        "%Electric\nVersion=6\n3\n1 0 0 0\n2 0 0 0\n3 0 0 0\n2\n"
        "7 1 2  7 -1 2 0 1 c=5\nA= W= F= R=\n8 2 3  7 1 2 0 1 c=5\nA= W= F= R=\n0\n%END\n";
    TCircuit circuit;
    ASSERT_EQ(ReadCircuit(circuit, text), 0);
    // The nodes are numbered by the present position of the switches, so each is first put into
    // the state read from its row.
    for (int e = 1; e <= 2; ++e)
        circuit.Element(e).switchState = circuit.Element(e).state;
    circuit.NumberNodes();
    EXPECT_EQ(circuit.Node(2).equation, 1);
    // The equation keeps the number of its node: it is 3 although only two different equations
    // remain.
    EXPECT_EQ(circuit.Node(3).equation, 3);
    // An open switch still counts as a contact, so node 2 has one from each element.
    EXPECT_EQ(circuit.Node(2).contacts, 2);
}

TEST(Circuit, SourceWaveforms) {
    TCircuitElement source;
    source.type = ElementIdealSource;
    source.a = u"10";
    source.w = u"50";
    source.f = u"0";
    source.r = u"2";
    source.waveform = 3;
    // A pulse of ratio 2 is on for the first half of each 20 ms period.
    EXPECT_EQ(source.SourceValue(0.001), 10);
    EXPECT_EQ(source.SourceValue(0.009), 10);
    EXPECT_EQ(source.SourceValue(0.011), 0);
    // One millisecond into the second period, so the pulse has to repeat.
    EXPECT_EQ(source.SourceValue(0.021), 10);
    source.waveform = 2;
    // 5 ms is a quarter of the 20 ms period, where the sine reaches its peak of 10.
    EXPECT_NEAR(source.SourceValue(0.005), 10, 1e-12);
    source.waveform = 1;
    // At 0.3 s exactly 15 periods have passed and a sine would be back at 0, so a value of 10
    // shows a constant voltage. Waveform 5 gives the same.
    EXPECT_EQ(source.SourceValue(0.3), 10);
    source.waveform = 5;
    EXPECT_EQ(source.SourceValue(0.3), 10);
    // Turned round, every waveform drives the other way.
    source.state = -1;
    EXPECT_EQ(source.SourceValue(0.3), -10);
    source.waveform = 1;
    EXPECT_EQ(source.SourceValue(0.3), -10);
    source.waveform = 2;
    EXPECT_NEAR(source.SourceValue(0.005), -10, 1e-12);
    source.waveform = 3;
    EXPECT_EQ(source.SourceValue(0.001), -10);
    EXPECT_EQ(source.SourceValue(0.011), 0);
    source.waveform = 3;
    source.w = u"0";
    // A pulse with frequency 0 has no period and gives 0 instead of dividing by it.
    EXPECT_EQ(source.SourceValue(0.3), 0);
    source.type = ElementInductor;
    EXPECT_EQ(source.SourceValue(0.3), 0);
}

// The chain current at a voltage U over n equal diodes is the inverse of the
// curve at U / n.
TEST(Circuit, ChainCurrentInvertsTheCurve) {
    TLedList leds;
    ReadLeds(leds);
    TCircuit circuit;
    // The chain now runs from node 1 to node 3 with 3 diodes. Its voltage is that of the second
    // node less that of the first, so a positive V[3] drives it forward.
    ASSERT_EQ(ReadCircuit(circuit, ReplaceFirst(Version6, "9 3 1  3 1 2 0 1", "9 1 3  3 1 2 0 3")), 0);
    ASSERT_EQ(BuildCircuitDiodes(circuit, false, leds, 300), u"");
    TCircuitElement &chain = circuit.Element(3);
    const Ttivc &curve = circuit.dice.Die(1).curve;
    // The last value lies beyond the 3.0 V end of the table, so the inverse is also tried past the
    // measured points.
    for (double perDiode : {2.81, 2.9, 2.99, 3.1}) {
        SCOPED_TRACE(perDiode);
        circuit.V[1] = 0;
        circuit.V[3] = 3 * perDiode;
        double expected = 0;
        curve.CurrentAtVoltage(perDiode, expected);
        EXPECT_NEAR(chain.Current(false, 3, circuit), expected * 0.001, 1e-6);
        EXPECT_NEAR(circuit.I[3], expected * 0.001, 1e-6);
        EXPECT_DOUBLE_EQ(circuit.U[3], 3 * perDiode);
        // The conductance is the inverse of the chain's differential resistance.
        double v, wpe, p, slope;
        curve.AtCurrent(expected, v, wpe, p, slope);
        // The slope is in volts per milliampere for one diode. With 0.02 V/mA, three diodes have
        // 3000 * 0.02 = 60 ohm, a conductance of about 0.0167.
        EXPECT_NEAR(chain.Current(true, 3, circuit), 1 / (3000 * slope), 1e-9);
    }
    // Reversed polarity: the same current the other way.
    chain.state = -1;
    circuit.V[1] = 3 * 2.9;
    circuit.V[3] = 0;
    // Each diode sees 2.9 V, halfway between 10 mA at 2.8 V and 20 mA at 3.0 V, which is 15 mA;
    // the sign follows the reversed voltage.
    EXPECT_NEAR(chain.Current(false, 3, circuit), -0.015, 1e-6);
}

// With true, Current returns the conductance, with false the current. One element is turned into
// several kinds in place, so each step builds on the fields set before it.
TEST(Circuit, ElementModels) {
    TCircuit circuit;
    ASSERT_EQ(ReadCircuit(circuit, Version6), 0);
    circuit.V = {0, 0, 12, 2};
    circuit.dt = 1e-3;
    TCircuitElement &resistor = circuit.Element(2);
    // The voltage over the element is V[3] - V[2] = 2 - 12 = -10. At 100 ohm that makes a
    // conductance of 0.01 and a current of -0.1.
    EXPECT_DOUBLE_EQ(resistor.Current(true, 2, circuit), 0.01);
    EXPECT_DOUBLE_EQ(resistor.Current(false, 2, circuit), -0.1);
    resistor.type = ElementCapacitor;
    resistor.value = u"2";
    circuit.dVdt = {0, 0, 100, 50};
    // A capacitor's value is in microfarads, so 2 means 2e-6, and its conductance is the capacity
    // divided by the time step. Its current uses the difference of the node slopes, 50 - 100 =
    // -50.
    EXPECT_DOUBLE_EQ(resistor.Current(true, 2, circuit), 2e-6 / 1e-3);
    EXPECT_DOUBLE_EQ(resistor.Current(false, 2, circuit), 2e-6 * -50);
    resistor.type = ElementInductor;
    circuit.previousI[2] = 0.5;
    // The inductor adds the change over one step to its previous current: -10 * 0.001 / 2 + 0.5 =
    // 0.495, with its value taken in henries.
    EXPECT_DOUBLE_EQ(resistor.Current(false, 2, circuit), -10 * 1e-3 / 2 + 0.5);
    resistor.type = ElementSource;
    resistor.value = u"10";
    resistor.a = u"4";
    resistor.waveform = 2;
    // The source voltage of 4 is subtracted before dividing by the inner 10 ohm, giving -1.4.
    EXPECT_DOUBLE_EQ(resistor.Current(false, 2, circuit), (-10 - 4) / 10.0);
    // Computing the current has also set the waveform of this kind of source from 2 to 1.
    EXPECT_EQ(resistor.waveform, 1);
    TCircuitElement &source = circuit.Element(1);
    source.sourceCurrent = 0.25;
    // A supply has no conductance of its own; its current is simply the one stored in
    // sourceCurrent.
    EXPECT_EQ(source.Current(true, 1, circuit), 0);
    EXPECT_EQ(source.Current(false, 1, circuit), 0.25);
}

}  // namespace
