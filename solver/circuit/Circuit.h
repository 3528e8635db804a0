#pragma once

#include "circuit/DiodeLedTypes.h"
#include "solver/model/Dice.h"

#include <array>
#include <string>
#include <vector>

class TLedList;
class TCircuit;

// The driving circuit of the lamp's LEDs as the solver models it: nodes joined by
// wires, resistors, capacitors, LED diode chains, inductors, voltage sources and
// timed switches ("%Electric"). Units: volts, amperes, ohms, microfarads
// (capacitor values), henries, hertz, radians, milliseconds (switch times),
// seconds (circuit time), kelvin. Lists count from 1; node numbers of elements and
// ground entries are node indexes 1..node count, which the reader guarantees.

struct TCircuitNode {
    void Init() { *this = TCircuitNode(); }

    int id = 0;
    // The node whose equation stands for this one (itself unless a wire or a
    // closed switch joins it to another).
    int equation = 0;
    int contacts = 0;
    int flag = 0;
    double accepted = 0;  // potential of the last accepted time step
    double saved = 0;
};

// One diode of a chain: its state at the last evaluation and the die that
// carries its current-voltage curve (owned by the circuit's or the lamp's dice).
struct TCircuitDiode {
    void Init() { *this = TCircuitDiode(); }
    void Clear() { Init(); }

    double voltage = 0;      // V
    double conductance = 0;  // 1 / (dV/dI), I in mA
    TDie *die = nullptr;
};

enum CircuitElementType : int {
    ElementWire = 0,
    ElementResistor = 1,
    ElementCapacitor = 2,
    ElementDiodeChain = circuit_text::DiodeKind,
    ElementInductor = 4,
    ElementSource = 5,       // voltage source with internal resistance
    ElementIdealSource = 6,
    ElementSwitch = 7
};

struct TCircuitElement {
    void Init() { *this = TCircuitElement(); }
    void Destroy() { diodes.clear(); }
    // A diode chain gets count empty diodes; other elements none.
    void MakeDiodes();
    int NDiodes() const { return static_cast<int>(diodes.size()) - 1; }
    TCircuitDiode &Diode(int i) { return diodes[static_cast<std::size_t>(i)]; }

    // The source voltage at time t (s): 0 for types 0 to 4.
    double SourceValue(double timeS) const;
    // The element's conductance (with conductance set) or its current (stored
    // with the voltage in the circuit's I and U for element e).
    double Current(bool conductance, int e, TCircuit &circuit);

    int id = 0;
    int node1 = 0;
    int node2 = 0;
    int type = ElementWire;
    std::u16string value;  // "c=": ohm, microfarad, LED type name, henry or ms
    std::u16string a;      // amplitude, V
    std::u16string w;      // frequency, Hz
    std::u16string f;      // phase, rad
    std::u16string r;      // pulse ratio: period / time on
    int waveform = 2;      // 1 constant, 2 sine, 3 pulse
    int count = 1;         // diodes in the chain
    int ledIndex = -1;     // into the LED type list
    int state = 1;         // chain polarity, or a switch's initial state (< 0 closed)
    int switchState = 0;
    bool linked = true;    // the chain's LEDs are dice of the lamp
    int line = 0;          // of its record in "%Electric", for messages
    double sourceCurrent = 0;
    double chainResistance = 1e-8;
    double savedCurrent = 0;
    int savedSwitchState = 0;
    std::vector<TCircuitDiode> diodes = std::vector<TCircuitDiode>(1);

  private:
    double ChainCurrent(double u);
    // The number of one of the texts above (0 value, 1 a, 2 w, 3 f, 4 r), read
    // again only when its text changed: a run asks for them at every Newton step.
    double NumberOf(const std::u16string &text, int slot) const;
    struct TReadNumber {
        std::u16string text;
        double value = 0;
        bool read = false;
    };
    mutable std::array<TReadNumber, 5> numbers;
};

// The series recorded by a circuit run: node potentials (series 0 is the time
// in ms) and element currents over columns 1..count; column 0 holds a series'
// mean over the last period.
struct TCircuitHistory {
    void Clear() { *this = TCircuitHistory(); }

    int columns = 0;
    std::vector<std::vector<double>> nodeSeries;
    std::vector<std::vector<double>> elementSeries;
    int column = 0;
};

// The one driving circuit of the solver.
class TCircuit {
  public:
    int NNodes() const { return static_cast<int>(nodes.size()) - 1; }
    int NElements() const { return static_cast<int>(elements.size()) - 1; }
    int NGrounds() const { return static_cast<int>(grounds.size()) - 1; }
    TCircuitNode &Node(int i) { return nodes[static_cast<std::size_t>(i)]; }
    const TCircuitNode &Node(int i) const { return nodes[static_cast<std::size_t>(i)]; }
    TCircuitElement &Element(int i) { return elements[static_cast<std::size_t>(i)]; }
    const TCircuitElement &Element(int i) const { return elements[static_cast<std::size_t>(i)]; }
    int Ground(int i) const { return grounds[static_cast<std::size_t>(i)]; }

    void Init() { Reset(); }
    void Destroy() { Reset(); }
    // Frees nodes, elements, ground nodes, state and history; T = 300 K, t = 0.
    void Reset();
    // Equation indexes and contact counts from the elements, wires and closed switches.
    void NumberNodes();
    // The number of LEDs of the linked diode chains.
    int NLinkedLeds() const;
    // Each LED type a diode chain names, with the first such chain's element ID.
    circuit_text::LedTypeDiodes DiodesByLedType() const;

    std::vector<TCircuitNode> nodes = std::vector<TCircuitNode>(1);
    std::vector<TCircuitElement> elements = std::vector<TCircuitElement>(1);
    std::vector<int> grounds = std::vector<int>(1, 0);
    std::vector<double> V = std::vector<double>(1, 0.0);
    std::vector<double> dVdt = std::vector<double>(1, 0.0);
    std::vector<double> I = std::vector<double>(1, 0.0);
    std::vector<double> previousI = std::vector<double>(1, 0.0);
    std::vector<double> U = std::vector<double>(1, 0.0);
    double t = 0;
    double dt = 1;
    double T = 300;
    double damping = 0.99;
    double lastAccepted = 0;
    // The section's line when it holds no supply (kind 6); 0 with one.
    int noSupplyLine = 0;
    TCircuitHistory history;
    TDice dice;
};

// Reads "%Electric" from an open sectioned file into the circuit, as the circuit
// editor reads it: 0, or 1 no file, 2 no section (or Sectext not bound), 3 no
// version, 4 a newer version than 6, 5 records that disagree with their counts,
// a section without its "%END", a node number outside 1..node count or an
// unknown element type. The reason (section, line and cause) goes to fault
// when given, else it is posted to the host.
int ReadElectricSection(TCircuit &circuit, int file, std::u16string *fault = nullptr);

// Diode records for every chain, their LED types looked up and, for the chains
// not skipped, one circuit die each with its type's curve at T; "" or the error.
std::u16string BuildCircuitDiodes(TCircuit &circuit, bool skipLinked, TLedList &leds, double temperatureK);

// The circuit's elements and topology, "" or the first error. Besides the
// element values it refuses a part of the circuit that is tied neither to a
// ground node nor to an ideal source (its potentials would be undefined), and an
// ideal source whose first node does not lie at that part's reference potential
// (the run holds the first node at 0 V).
std::u16string CheckCircuit(TCircuit &circuit);

// "" when a voltage source of the circuit can drive the dice, else why none
// can, "Error: " first: every source at 0 V or with a free end, or none at
// all; a circuit read without its supply is judged by the sources it holds.
std::u16string CircuitSupplyRefusal(const TCircuit &circuit);

// "" unless the circuit was read without its supply, else the warning said
// beside a run's figures: driving the dice (circuitDrives), its own sources do
// it; with the currents set by hand the run does not use the circuit.
std::u16string NoSupplyWarning(const TCircuit &circuit, bool circuitDrives);
