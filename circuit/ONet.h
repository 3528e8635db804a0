#pragma once

#include "circuit/DiodeLedTypes.h"
#include "circuit/OResult.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Nodes of the circuit: positions in model units, y upward.
struct ONode {
    int id = 0;
    int sourceKind = -1;   // kind of the node source on the node, -1 none
    int contactCount = 0;  // element ends on the node, valid after CountDegrees
    int tag = 0;           // > 0: made with an element and deleted with its last one
    double x = 0;
    double y = 0;
    bool deletable = true;
};

// Texts of an element: its main value and the four supply texts.
enum class ContactText { C, A, W, F, R };

// A two-terminal element between node indexes first < second.
struct OContact {
    int id = 0;
    int first = 0;
    int second = 0;
    int kind = 0;  // 0 wire, 1 resistance, 2 capacity, 3 diode, 4 inductance, 5 source, 6 built-in, 7 lock
    int waveform = 2;  // 1 DC, 2 AC, 3 pulse
    int count = 1;
    int ledType = 0;
    int direction = 1;
    bool led = true;
    double symbolSize = -1.0;
    bool deletable = true;

    const std::u16string &Text(ContactText which) const { return texts[static_cast<std::size_t>(which)]; }
    // Texts are read back as blank-separated words, so blanks, tabs and line
    // breaks are refused (false, text unchanged).
    bool SetText(ContactText which, const std::u16string &text);

  private:
    std::array<std::u16string, 5> texts;
};

enum class SourceText { A, F, R, T };

// A node source (ground marker, kind 0) on one node.
struct OBnd {
    OBnd();
    int id = 0;
    int kind = 0;
    bool deletable = true;

    const std::u16string &Text(SourceText which) const { return texts[static_cast<std::size_t>(which)]; }
    bool SetText(SourceText which, const std::u16string &text);

  private:
    std::array<std::u16string, 4> texts;
};

struct OWatch {
    int values[4] = {0, 0, 0, 0};
};

// True when text can be stored as one word of the circuit section.
bool IsWordText(const std::u16string &text);

// Puts the element's lower node first. A diode or a source has a way round:
// its direction turns with the swap, so it drives and conducts as before.
void KeepLowerFirst(OContact &contact);

// The highest id a file may give: the id counters hand out ids above the highest
// present, so they keep room to count on. A higher id read is renumbered.
constexpr int MaxCircuitId = 1000000000;

// Results of merging the second node of a pair into the first.
enum class MergeResult { Merged, SameContact, RepeatedPair, Refused };

// Node pairs (first, second) joined by elements, as one key each.
using ContactPairs = std::unordered_set<std::uint64_t>;

// The one driving circuit: nodes, elements and node sources counted from 1.
// Refusals are return values with the circuit unchanged. Invariants: no element
// joins a node to itself or repeats a pair, node indexes lie in 1..node count,
// a node holds at most one source, exactly one built-in element (kind 6) exists
// and it and its nodes are not deletable.
class ONet {
  public:
    ONet();

    int NNodes() const { return static_cast<int>(nodes.size()); }
    int NContacts() const { return static_cast<int>(contacts.size()); }
    int NSources() const { return static_cast<int>(sources.size()); }
    int NodeCapacity() const { return static_cast<int>(nodes.capacity()); }
    ONode &Node(int i) { return nodes[Ix(i)]; }
    const ONode &Node(int i) const { return nodes[Ix(i)]; }
    OContact &Contact(int i) { return contacts[Ix(i)]; }
    const OContact &Contact(int i) const { return contacts[Ix(i)]; }
    OBnd &Source(int i) { return sources[Ix(i)]; }
    const OBnd &Source(int i) const { return sources[Ix(i)]; }
    int SourceNode(int i) const { return sourceNodes[Ix(i)]; }
    OWatch &Watch(int i) { return watches[Ix(i)]; }

    int AddNode(double x, double y);
    int AddContact(int a, int b);
    // AddContact for readers of whole circuits: pairs holds the node pairs of the
    // elements so far (empty for an empty element list) and is kept in step, so
    // that no element list is scanned.
    int AddContact(int a, int b, ContactPairs &pairs);
    int AddSource(int node, int kind);
    int DeleteSource(int node);
    int DeleteNode(int index);
    int DeleteContact(int index);
    // Moves the other elements' ends from second onto first and deletes second.
    MergeResult MergeNodes(int first, int second);

    int NodeAt(double x, double y, double r) const;
    int SourceAt(double x, double y, double r) const;
    int ContactNear(double x, double y, double r) const;
    // kind 1 nodes, kind 2 elements; -1 when none.
    int FindById(int id, int kind) const;
    int ContactOfNode(int node) const;
    void CountDegrees();
    // Each LED type a diode names, with the first such diode's id, as the
    // solver's run asks its own circuit.
    circuit_text::LedTypeDiodes DiodesByLedType() const;

    void MakeBuiltInContact();
    void EnsureBuiltInContact();
    void ClearCircuit();
    void ResetIdCounters();

    // Id handed out last.
    int nodeCounter = 0;
    int contactCounter = 0;
    int sourceCounter = 0;
    bool stop = false;
    OResult results;

  private:
    static std::size_t Ix(int i) { return static_cast<std::size_t>(i - 1); }
    // A full array grows by 10, and from 10 on by its own size, so that reading
    // n items copies O(n) of them rather than O(n^2).
    template <class T> static void Grow(std::vector<T> &items) {
        if (items.size() == items.capacity())
            items.reserve(items.capacity() + std::max<std::size_t>(10, items.capacity()));
    }
    int AppendContact(int lo, int hi);
    void MoveEnd(OContact &contact, int from, int to);

    std::vector<ONode> nodes;
    std::vector<OContact> contacts;
    std::vector<int> sourceNodes;
    std::vector<OBnd> sources;
    std::array<OWatch, 5> watches;
    bool deletingContact = false;
    bool deletingNode = false;
};
