/*
 * Models an electric circuit of resistors, capacitors, inductors, switches, sources and diode
 * chains, from the text of its section to the current through each element. ReadElectricSection
 * fills the circuit, BuildCircuitDiodes gives the chains their dies and curves, and CheckCircuit
 * numbers the equations and refuses circuits that cannot be solved; they are meant to go in that
 * order, since the checks look at the dies. After that, TCircuitElement::Current turns the node
 * voltages held in the circuit into currents and conductances. Nodes, elements and grounds count
 * from 1, with a placeholder at index 0. Functions that return text report success by an empty
 * string.
 */
#include "solver/circuit/Circuit.h"

#include "circuit/CircuitSectionText.h"
#include "circuit/DiodeLedTypes.h"
#include "circuit/WText.h"

#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/LedTypes.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

double Number(const std::u16string &text) { return TextToDouble(text); }

// Empty, or only blanks, tabs and line ends.
bool IsBlankText(const std::u16string &text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

constexpr int ReadFailed = 5;

}  // namespace

// ---- elements -------------------------------------------------------------------

void TCircuitElement::MakeDiodes() {
    // Slot 0 is a placeholder, so a chain of 3 gets 4 entries and its diodes are 1 to 3. A count
    // below 1 still gives one diode, and an element of another type keeps the placeholder alone.
    // Entries made earlier, with their die pointers, are dropped.
    diodes.assign(1, TCircuitDiode());
    if (type == ElementDiodeChain)
        diodes.resize(Ix(std::max(count, 1)) + 1);
}

// Keeps the last number read from each text field, so a solver loop does not parse the same text
// at every call. The stored text is compared each time, so a changed field is read again. Each
// field needs its own slot: 0 value, 1 a, 2 w, 3 f, 4 r; two fields sharing one would keep
// evicting each other.
double TCircuitElement::NumberOf(const std::u16string &text, int slot) const {
    TReadNumber &number = numbers[Ix(slot)];
    if (!number.read || number.text != text) {
        number.text = text;
        number.value = Number(text);
        number.read = true;
    }
    return number.value;
}

double TCircuitElement::SourceValue(double timeS) const {
    if (type < ElementSource)
        return 0;
    // A source turned round (direction -1) drives the other way, whatever its waveform.
    const double amplitude = NumberOf(a, 1) * (state < 0 ? -1 : 1);
    switch (waveform) {
    case 1:
        return amplitude;
    case 2:
        // The frequency is in periods per second and the phase f in radians: with w = 50 and f = 0
        // the value reaches the full amplitude at 0.005 s.
        return amplitude * std::sin(2 * std::numbers::pi * NumberOf(w, 2) * timeS + NumberOf(f, 3));
    case 3: {
        const double frequency = NumberOf(w, 2);
        const double ratio = NumberOf(r, 4);
        // No period or no pulse length: the source stays off.
        if (!(frequency > 0) || !(ratio > 0))
            return 0;
        const double period = 1 / frequency;
        // The pulse sits at the start of each period and lasts 1/ratio of it. With 50 periods per
        // second and ratio 4 the period is 0.02 s and the pulse 0.005 s: at 0.023 s the remainder
        // is 0.003 s, so the source is on; at 0.027 s it is 0.007 s, so it is off.
        return timeS - period * std::trunc(timeS / period) < period / ratio ? amplitude : 0;
    }
    default:
        return amplitude;
    }
}

// Finds the one current, in mA, at which the voltages of the diodes in series add up to u, by a
// damped Newton iteration on their curves. It also leaves each diode's voltage and conductance,
// and the chain's resistance in ohms, which Current reads afterwards. A chain with a diode that
// has no die carries 0 and keeps its former resistance.
double TCircuitElement::ChainCurrent(double u) {
    const int n = NDiodes();
    if (n < 1)
        return 0;
    // Start from the inverse curve of the hottest die at the voltage per diode.
    TDie *hottest = nullptr;
    for (int k = 1; k <= n; ++k) {
        TDie *die = Diode(k).die;
        if (!die)
            return 0;
        if (!hottest || die->T > hottest->T)
            hottest = die;
    }
    double start = 0;
    hottest->curve.CurrentAtVoltage(u / n, start);
    // Without a forward voltage the chain carries nothing: the curve has no
    // voltage below its first point to balance a reverse one, and the
    // iteration would run away. The first slope keeps the chain's conductance.
    if (!(u > 0)) {
        double sumSlope = 0;
        for (int k = 1; k <= n; ++k) {
            TCircuitDiode &diode = Diode(k);
            double v = 0, wpe = 0, power = 0, slope = 0;
            diode.die->curve.AtCurrent(0, v, wpe, power, slope);
            // The floor keeps 1 / slope finite where the curve is flat.
            slope = std::max(slope, 1e-12);
            diode.voltage = 0;
            diode.conductance = 1 / slope;
            sumSlope += slope;
        }
        // Slopes are in volts per mA, so the factor 1000 gives ohms: two diodes of 0.01 V/mA each
        // make 20 ohms.
        chainResistance = 1000 * sumSlope;
        return 0;
    }

    // Saved because the loop overwrites the resistance at every step, and a rejected iteration has
    // to put it back.
    const double keptResistance = chainResistance;
    double current = start, previous = start;
    for (int step = 1; step <= 50; ++step) {
        double sumV = 0, sumSlope = 0;
        for (int k = 1; k <= n; ++k) {
            TCircuitDiode &diode = Diode(k);
            double v = 0, wpe = 0, power = 0, slope = 0;
            diode.die->curve.AtCurrent(current, v, wpe, power, slope);
            if (slope < 1e-12)
                slope = 1e-12;
            diode.voltage = v;
            diode.conductance = 1 / slope;
            sumV += v;
            sumSlope += slope;
        }
        chainResistance = 1000 * sumSlope;
        // Newton step on the sum of voltages. With u = 6 V, 10 mA, a voltage sum of 5.8 V and a
        // slope sum of 0.02 V/mA, next is 10 + 0.2 / 0.02 = 20 mA.
        const double next = current + (u - sumV) / sumSlope;
        previous = current;
        // Converged when the undamped step is below 0.001 mA. The diode voltages and slopes kept
        // are those at the current before this last step, which differs by less than that.
        if (std::fabs(next - current) < 0.001) {
            current = next;
            break;
        }
        // Only 70 % of the step is taken, to calm overshoot on a steeply bent curve: from 10 mA
        // with next at 20 mA the iteration goes on at 17 mA.
        current = 0.7 * next + 0.3 * current;
    }
    // An iteration that ends swinging across zero is not trusted.
    if (current * previous < 0 || !std::isfinite(current)) {
        chainResistance = keptResistance;
        current = start;
    }
    return current;
}

double TCircuitElement::Current(bool conductance, int e, TCircuit &circuit) {
    const double uNodes = circuit.V[Ix(node2)] - circuit.V[Ix(node1)];
    double g = 0, i = 0;
    switch (type) {
    case ElementResistor: {
        const double resistance = NumberOf(value, 0);
        if (resistance > 1e-16) {
            g = 1 / resistance;
            i = uNodes / resistance;
        }
        break;
    }
    case ElementCapacitor: {
        // The value is in microfarads. The current follows the circuit's dVdt and not V, so dVdt
        // must be up to date before the call; dt must not be zero, as the conductance divides by
        // it.
        const double c = NumberOf(value, 0) * 1e-6;
        g = c / circuit.dt;
        i = c * (circuit.dVdt[Ix(node2)] - circuit.dVdt[Ix(node1)]);
        break;
    }
    case ElementDiodeChain:
        if (conductance) {
            // Uses the resistance left by the last ChainCurrent call, so the current should be
            // asked for first at a given voltage. Before any usable resistance exists the
            // conductance is 0.
            g = chainResistance > 0 ? 1 / chainResistance : 0;
        } else {
            // The chain is solved in its own forward direction and the sign is put back
            // afterwards. A reversed chain at -3 V is solved at +3 V; if that gives 20 mA, the
            // result is -0.02 A.
            i = state * ChainCurrent(uNodes * state) * 0.001;
            g = chainResistance > 0 ? 1 / chainResistance : 0;
        }
        break;
    case ElementInductor: {
        const double inductance = NumberOf(value, 0);
        if (inductance > 0) {
            g = circuit.dt / inductance;
            // Implicit time step: the current of the previous step plus what the present voltage
            // adds over dt. The caller has to keep previousI at the last finished step while it
            // iterates, or the current would build up with each call.
            i = uNodes * circuit.dt / inductance + circuit.previousI[Ix(e)];
        }
        break;
    }
    case ElementSource: {
        // A source with a series resistance is taken as constant: the waveform is overwritten
        // here, even when only the conductance is asked for, so SourceValue returns the plain
        // signed amplitude.
        waveform = 1;
        const double resistance = NumberOf(value, 0);
        if (resistance > 1e-16) {
            g = 1 / resistance;
            i = (uNodes - SourceValue(circuit.t)) / resistance;
        }
        break;
    }
    case ElementIdealSource:
        // An ideal source has no resistance from which to derive a current, so it reports the
        // value held in sourceCurrent, and its conductance stays 0.
        i = sourceCurrent;
        break;
    default:
        break;
    }
    if (conductance)
        return g;
    circuit.I[Ix(e)] = i;
    circuit.U[Ix(e)] = uNodes;
    return i;
}

// ---- the circuit ------------------------------------------------------------------

void TCircuit::Reset() {
    // The single entry in each list is the placeholder at index 0, which lets the node and element
    // numbers be used as indexes directly.
    nodes.assign(1, TCircuitNode());
    elements.assign(1, TCircuitElement());
    grounds.assign(1, 0);
    V.assign(1, 0.0);
    dVdt.assign(1, 0.0);
    I.assign(1, 0.0);
    previousI.assign(1, 0.0);
    U.assign(1, 0.0);
    t = 0;
    // Not zero, because the capacitor's conductance divides by dt.
    dt = 1;
    T = 300;
    damping = 0.99;
    noSupplyLine = 0;
    lastAccepted = 0;
    history.Clear();
    dice.Clear();
}

// Gives nodes joined by wires or closed switches the same equation index, by relabelling the whole
// group of node2 with the label of node1. Wires 1-2 and then 3-2 first turn label 2 into 1, then
// every 1 into 3, so all three nodes end with 3. The indexes left over are therefore not
// consecutive. switchState must be set beforehand; a negative one means closed.
void TCircuit::NumberNodes() {
    for (int i = 1; i <= NNodes(); ++i) {
        Node(i).equation = i;
        Node(i).contacts = 0;
    }
    for (int e = 1; e <= NElements(); ++e) {
        const TCircuitElement &element = Element(e);
        ++Node(element.node1).contacts;
        ++Node(element.node2).contacts;
        const bool joins =
            element.type == ElementWire || (element.type == ElementSwitch && element.switchState < 0);
        if (!joins)
            continue;
        const int from = Node(element.node2).equation;
        const int to = Node(element.node1).equation;
        for (int i = 1; i <= NNodes(); ++i)
            if (Node(i).equation == from)
                Node(i).equation = to;
    }
}

int TCircuit::NLinkedLeds() const {
    int n = 0;
    for (int e = 1; e <= NElements(); ++e)
        if (Element(e).type == ElementDiodeChain && Element(e).linked)
            n += Element(e).count;
    return n;
}

circuit_text::LedTypeDiodes TCircuit::DiodesByLedType() const {
    std::vector<circuit_text::TypedElement> typed;
    for (int e = 1; e <= NElements(); ++e)
        typed.push_back({Element(e).id, Element(e).type, Element(e).value});
    return circuit_text::DiodesByLedType(typed);
}

// Returns 0 on success, 1 for no file, 2 when the section cannot be reached, 3 when no version was
// read, 4 when the parser itself says 4, and 5 for other failures. Codes 1 and 2 come without a
// text; the later ones put it in fault, or send it as a message when fault is null. With code 1
// the circuit is untouched; after the other failures it is empty.
int ReadElectricSection(TCircuit &circuit, int file, std::u16string *fault) {
    if (file < 1)
        return 1;
    circuit.Reset();
    if (!SectextIsBound() || !SectextGoToSection(u"%Electric", file))
        return 2;
    // The circuit editor's own reading of the section: the run takes the
    // circuit the editor shows, or refuses the section for the same cause.
    std::vector<circuit_text::NumberedLine> lines;
    circuit_text::SectionFault why;
    circuit_text::ElectricRecords records;
    const auto unended = ReadSectionLines(file, lines);
    int code = circuit_text::ParseElectric(lines, records, why);
    // An unended section replaces the parser's reason, but a code the parser already gave is kept.
    if (unended) {
        why = *unended;
        code = code == 0 ? ReadFailed : code;
    }
    const auto refuse = [fault](const std::u16string &text) {
        if (fault)
            *fault = text;
        else
            SendMessageText(u"Error: " + text);
    };
    if (code != 0) {
        refuse(circuit_text::FaultText(u"%Electric", why));
        return code == 4 ? 4 : records.version == 0 ? 3 : ReadFailed;
    }

    circuit.noSupplyLine = records.noSupplyLine;
    circuit.nodes.reserve(records.nodes.size() + 1);
    for (const circuit_text::ElectricNode &read : records.nodes) {
        TCircuitNode node;
        node.Init();
        node.id = read.id;
        node.flag = read.tag;
        circuit.nodes.push_back(node);
    }
    circuit.elements.reserve(records.elements.size() + 1);
    for (const circuit_text::ElectricElement &read : records.elements) {
        TCircuitElement element;
        element.Init();
        element.id = read.id;
        // These are used as positions in circuit.nodes, not as the ids that messages show.
        element.node1 = read.first;
        element.node2 = read.second;
        element.type = read.kind;
        element.state = read.direction;
        element.waveform = read.waveform;
        element.linked = read.led != 0;
        element.count = std::max(read.count, 1);
        element.value = read.c;
        element.line = read.line;
        if (read.hasValues) {
            element.a = read.a;
            element.w = read.w;
            element.f = read.f;
            element.r = read.r;
        }
        circuit.elements.push_back(std::move(element));
    }
    for (const circuit_text::ElectricSource &read : records.sources)
        circuit.grounds.push_back(read.node);
    // Sized with the placeholder included, so V and dVdt take a node's number, and I, previousI
    // and U an element's.
    const std::size_t n = circuit.nodes.size(), m = circuit.elements.size();
    circuit.V.assign(n, 0.0);
    circuit.dVdt.assign(n, 0.0);
    circuit.I.assign(m, 0.0);
    circuit.previousI.assign(m, 0.0);
    circuit.U.assign(m, 0.0);
    return 0;
}

// Looks up the type of every chain before building anything, builds one curve per type, then gives
// each chain a single die shared by its diodes. The dies point into leds, which must therefore
// outlive their use. With skipLinked the linked chains get no die here; they need one from
// elsewhere before CheckCircuit, which refuses a diode without a die.
std::u16string BuildCircuitDiodes(TCircuit &circuit, bool skipLinked, TLedList &leds, double temperatureK) {
    circuit.T = temperatureK;
    for (int e = 1; e <= circuit.NElements(); ++e)
        circuit.Element(e).MakeDiodes();

    std::vector<int> chains;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementDiodeChain || (skipLinked && element.linked))
            continue;
        element.ledIndex = leds.IndexOf(element.value);
        if (element.ledIndex < 0)
            return u"Error: " + circuit_text::InvalidDiodeText(element.id, element.line, element.value);
        chains.push_back(e);
    }
    if (chains.empty())
        return u"";

    // Sized once, before the addresses of its dies are handed to the diodes below.
    circuit.dice.Resize(static_cast<int>(chains.size()));
    std::vector<bool> built(Ix(leds.Count()), false);
    for (int e : chains) {
        const int index = circuit.Element(e).ledIndex;
        // Five chains of the same type build its curve only once.
        if (built[Ix(index)])
            continue;
        TLed &led = leds.Item(index);
        if (!led.BuildIvCurve(temperatureK)) {
            // A circuit run alone has no message channel: the cause goes with the line.
            const std::u16string cause = led.BuildErrorCause();
            return FormatPattern(u"Error: Failed to create iv chracteristic for temperature T=%ls LED %ls.",
                                 {FormatCompactText(temperatureK, 4), led.name}) +
                   (cause.empty() ? u"" : u" " + cause);
        }
        built[Ix(index)] = true;
    }
    for (std::size_t k = 0; k < chains.size(); ++k) {
        TCircuitElement &element = circuit.Element(chains[k]);
        TLed &led = leds.Item(element.ledIndex);
        TDie &die = circuit.dice.Die(static_cast<int>(k) + 1);
        die.T = temperatureK;
        die.waveform.type = 3;
        die.typeName = led.name;
        die.name = led.name;
        die.n = element.id;
        die.curve.CopyFrom(led.iv.current);
        die.curve.T = temperatureK;
        die.led = &led;
        // Its element names it: a circuit run alone has no dice of the lamp.
        die.n = element.id;
        for (int d = 1; d <= element.NDiodes(); ++d)
            element.Diode(d).die = &die;
    }
    return u"";
}

namespace {

// Checks one element's own values. An ideal source needs an amplitude, and its value text is not
// looked at; a wire needs nothing. The limits also stop negative numbers, and keep zero out of the
// divisions in Current.
std::u16string CheckElement(TCircuitElement &element) {
    const int id = element.id;
    if (element.type == ElementIdealSource) {
        if (IsBlankText(element.a))
            return FormatPattern(u"Error: Voltage not specified in source (ID=%i).", {id});
        if (element.waveform > 1 && Number(element.w) < 0.001)
            return FormatPattern(u"Error: Invalid frequency in source (ID=%i).", {id});
        // A ratio of 1 would leave no pause between pulses, so it is refused as well.
        if (element.waveform > 2 && Number(element.r) <= 1)
            return FormatPattern(u"Error: Invalid pulse ratio in source (ID=%i).", {id});
        return u"";
    }
    if (element.type == ElementWire)
        return u"";
    if (IsBlankText(element.value))
        return FormatPattern(u"Error: Element (ID=%i) not specified.", {id});
    const double x = Number(element.value);
    switch (element.type) {
    case ElementDiodeChain:
        for (int d = 1; d <= element.NDiodes(); ++d) {
            TDie *die = element.Diode(d).die;
            if (!die)
                return FormatPattern(u"Error: Diod not specified (ID=%i).", {id});
            // ChainCurrent reads the curve backwards, from voltage to current, which has one
            // answer only on a monotonic curve.
            if (!die->curve.IsMonotonic())
                return FormatPattern(u"Error: Diod %ls IVCs not monotonic (ID=%i).", {element.value, id});
        }
        break;
    case ElementResistor:
    case ElementSource:
        if (x < 0.0001)
            return FormatPattern(u"Error: Resistance is zero (ID=%i).", {id});
        break;
    case ElementCapacitor:
        if (x < 1e-16)
            return FormatPattern(u"Error: Capacity is zero (ID=%i).", {id});
        break;
    case ElementInductor:
        if (x < 1e-16)
            return FormatPattern(u"Error: Inductance is zero (ID=%i).", {id});
        break;
    case ElementSwitch:
        if (x < 1e-6)
            return FormatPattern(u"Error: Time is zero (ID=%i).", {id});
        break;
    default:
        break;
    }
    return u"";
}

// Each connected part of the circuit needs a reference potential: its ground
// nodes, or else the first node of its first ideal source. The run holds every
// ideal source's first node at 0 V, which is right only at that reference.
std::u16string CheckReferences(TCircuit &circuit) {
    // Parts are found with a union-find over node positions. Every element joins its two nodes
    // here, open switches and capacitors included, unlike NumberNodes, which merges only nodes at
    // equal potential.
    const int n = circuit.NNodes();
    std::vector<int> parent(Ix(n) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int i) {
        while (parent[Ix(i)] != i)
            i = parent[Ix(i)] = parent[Ix(parent[Ix(i)])];
        return i;
    };
    for (int e = 1; e <= circuit.NElements(); ++e)
        parent[Ix(find(circuit.Element(e).node1))] = find(circuit.Element(e).node2);

    // Per part: the equation indexes held at 0 V by ground nodes, or -1.
    std::vector<std::vector<int>> grounded(Ix(n) + 1);
    for (int g = 1; g <= circuit.NGrounds(); ++g) {
        const int node = circuit.Ground(g);
        // Stored as equation indexes, so a source whose first node is only wired to a ground node
        // also counts as being at ground.
        grounded[Ix(find(node))].push_back(circuit.Node(node).equation);
    }
    std::vector<int> sourceReference(Ix(n) + 1, 0);
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementIdealSource)
            continue;
        const int part = find(element.node1);
        const int first = circuit.Node(element.node1).equation;
        const int second = circuit.Node(element.node2).equation;
        if (first == second)
            return FormatPattern(u"Error: Voltage source (ID=%i) is short-circuited.", {element.id});
        const std::vector<int> &zero = grounded[Ix(part)];
        int &reference = sourceReference[Ix(part)];
        // Without a ground the part's first ideal source sets the reference; 0 can mean none yet
        // because equations count from 1. With source A from node 1 to 2 and source B from 2 to 3,
        // unwired, the reference is 1 and B is refused.
        if (zero.empty() && reference == 0)
            reference = first;
        const bool atReference = zero.empty() ? first == reference
                                              : std::find(zero.begin(), zero.end(), first) != zero.end();
        if (!atReference)
            return FormatPattern(u"Error: Voltage source (ID=%i) must have its first node at ground.", {element.id});
        // Both ends would be held at 0 V, though they may belong to different equations.
        if (std::find(zero.begin(), zero.end(), second) != zero.end())
            return FormatPattern(u"Error: Voltage source (ID=%i) is short-circuited.", {element.id});
    }
    for (int i = 1; i <= n; ++i) {
        const int part = find(i);
        // A source with a series resistance does not count as a reference; only a ground or an
        // ideal source does.
        if (grounded[Ix(part)].empty() && sourceReference[Ix(part)] == 0)
            return FormatPattern(u"Error: Node Id=%i is connected neither to ground nor to a voltage source.",
                                 {circuit.Node(i).id});
    }
    return u"";
}

}  // namespace

// Returns the first error found. Switches must take their starting state before NumberNodes, which
// merges the nodes of closed ones, and NumberNodes must come before CheckReferences, which
// compares equation indexes.
std::u16string CheckCircuit(TCircuit &circuit) {
    for (int e = 1; e <= circuit.NElements(); ++e) {
        TCircuitElement &element = circuit.Element(e);
        if (element.type == ElementSwitch)
            element.switchState = element.state;
    }
    circuit.NumberNodes();
    for (int i = 1; i <= circuit.NNodes(); ++i)
        if (circuit.Node(i).contacts == 0)
            return FormatPattern(u"Error: Node Id=%i without contact.", {circuit.Node(i).id});
    for (int e = 1; e <= circuit.NElements(); ++e) {
        std::u16string error = CheckElement(circuit.Element(e));
        if (!error.empty())
            return error;
    }
    return CheckReferences(circuit);
}

// Hands all elements to FreeEnds, since whether an end is free depends on the whole circuit, but
// passes only the sources on to SupplyRefusal.
std::u16string CircuitSupplyRefusal(const TCircuit &circuit) {
    std::vector<std::pair<int, int>> nodes;
    for (int e = 1; e <= circuit.NElements(); ++e)
        nodes.emplace_back(circuit.Element(e).node1, circuit.Element(e).node2);
    const std::vector<std::vector<int>> freeEnds = FreeEnds(circuit.NNodes(), nodes);
    std::vector<SupplySource> sources;
    for (int e = 1; e <= circuit.NElements(); ++e) {
        const TCircuitElement &element = circuit.Element(e);
        if (element.type != ElementSource && element.type != ElementIdealSource)
            continue;
        // Elements count from 1 while the free-end lists count from 0, hence e - 1. Whether the
        // amplitude is blank goes along separately, so that it need not be told from the number.
        sources.push_back({element.id, element.type, element.waveform, element.state, TextToDouble(element.a),
                           freeEnds[static_cast<std::size_t>(e - 1)], IsBlankText(element.a)});
    }
    const std::u16string refusal = SupplyRefusal(sources, circuit.noSupplyLine);
    return refusal.empty() ? refusal : u"Error: " + refusal;
}

std::u16string NoSupplyWarning(const TCircuit &circuit, bool circuitDrives) {
    // noSupplyLine holds a line number of the section, and 0 when there is nothing to warn about.
    if (circuit.noSupplyLine <= 0)
        return u"";
    return u"Warning: " + circuit_text::NoSupplyText(circuit.noSupplyLine) +
           (circuitDrives ? u"; its own voltage sources drive the dice."
                          : u"; the dice take their currents set by hand, so this run does not use the circuit.");
}
