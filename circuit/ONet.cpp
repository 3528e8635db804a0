/*
 * Builds and edits the circuit as lists of nodes, elements and node sources that refer to each
 * other by index, not by id. Deleting a node therefore renumbers the ends of elements and the
 * nodes of sources behind it, and indexes held by a caller may go stale. DeleteNode and
 * DeleteContact call each other, and two flags stop the one from repeating the other's work. Tests
 * on contactCount rely on CountDegrees having run since the last change.
 */
#include "circuit/ONet.h"

#include <algorithm>
#include <cmath>

// Empty text passes, since it holds no blank.
bool IsWordText(const std::u16string &text) {
    return std::none_of(text.begin(), text.end(),
                        [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

bool OContact::SetText(ContactText which, const std::u16string &text) {
    if (!IsWordText(text))
        return false;
    texts[static_cast<std::size_t>(which)] = text;
    return true;
}

// Ends 5 and 2 with direction 1 become 2 and 5 with direction -1. Elements without a way round
// only swap their ends.
void KeepLowerFirst(OContact &contact) {
    if (contact.first <= contact.second)
        return;
    std::swap(contact.first, contact.second);
    if (contact.kind == circuit_text::DiodeKind || contact.kind == 5)
        contact.direction = -contact.direction;
}

// The order follows SourceText: A, F, R, T.
OBnd::OBnd() : texts{u"0.0", u"50", u"2", u"0.0"} {}

bool OBnd::SetText(SourceText which, const std::u16string &text) {
    if (!IsWordText(text))
        return false;
    texts[static_cast<std::size_t>(which)] = text;
    return true;
}

namespace {

// A file gives ids above MaxCircuitId anew, and links that name them would be
// lost: once the counter reaches it, the lowest id no item holds is handed out.
template <class Item> int NextId(int &counter, const std::vector<Item> &items) {
    if (counter < MaxCircuitId)
        return ++counter;
    std::vector<int> ids;
    ids.reserve(items.size());
    for (const Item &item : items)
        ids.push_back(item.id);
    std::sort(ids.begin(), ids.end());
    // With ids 1, 2 and 4, free moves to 2 and 3, then 4 ends the search and 3 is returned.
    // Repeated ids and ids below 1 match neither test and are passed over.
    int free = 1;
    for (const int id : ids) {
        if (id > free)
            break;
        if (id == free)
            ++free;
    }
    return free;
}

}  // namespace

ONet::ONet() { MakeBuiltInContact(); }

// Returns the index of the node, not its id. References to nodes taken earlier may dangle
// afterwards, because the array can move.
int ONet::AddNode(double x, double y) {
    Grow(nodes);
    ONode node;
    node.id = NextId(nodeCounter, nodes);
    node.x = x;
    node.y = y;
    nodes.push_back(node);
    return NNodes();
}

int ONet::AddContact(int a, int b) {
    if (a == b)
        return -1;
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo < 1 || hi > NNodes())
        return -1;
    // Stored ends are in rising order, so one comparison finds the pair whichever way round it was
    // asked for.
    for (const OContact &c : contacts)
        if (c.first == lo && c.second == hi)
            return -1;
    return AppendContact(lo, hi);
}

int ONet::AddContact(int a, int b, ContactPairs &pairs) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (a == b || lo < 1 || hi > NNodes())
        return -1;
    // The lower node fills the upper 32 bits: the pair 2 and 5 gives 2 * 2^32 + 5 = 8589934597.
    // The range test comes first, so a refused pair leaves no key behind.
    const std::uint64_t key = static_cast<std::uint64_t>(lo) << 32 | static_cast<std::uint32_t>(hi);
    if (!pairs.insert(key).second)
        return -1;
    return AppendContact(lo, hi);
}

// Tests nothing: both AddContact versions have already ordered the ends and ruled out bad or
// repeated pairs.
int ONet::AppendContact(int lo, int hi) {
    Grow(contacts);
    OContact contact;
    contact.id = NextId(contactCounter, contacts);
    contact.first = lo;
    contact.second = hi;
    contacts.push_back(contact);
    return NContacts();
}

// sources and sourceNodes run in parallel, and the node's sourceKind mirrors them. All three must
// change together.
int ONet::AddSource(int node, int kind) {
    Grow(sourceNodes);
    Grow(sources);
    if (node < 1 || node > NNodes() || Node(node).sourceKind != -1)
        return -1;
    OBnd source;
    source.id = NextId(sourceCounter, sources);
    source.kind = kind;
    sources.push_back(source);
    sourceNodes.push_back(node);
    Node(node).sourceKind = kind;
    return NSources();
}

// Takes a node index and returns the index the removed source had, 0 when it is protected or -1
// when the node has none.
int ONet::DeleteSource(int node) {
    // A source on a built-in node is removed all the same: only the node stays.
    const bool valid = node >= 1 && node <= NNodes();
    const auto at = std::find(sourceNodes.begin(), sourceNodes.end(), node);
    if (at == sourceNodes.end())
        return -1;
    const std::size_t i = static_cast<std::size_t>(at - sourceNodes.begin());
    if (!sources[i].deletable)
        return 0;
    if (valid)
        Node(node).sourceKind = -1;
    sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
    sourceNodes.erase(at);
    return static_cast<int>(i) + 1;
}

int ONet::DeleteNode(int index) {
    if (index < 1 || index > NNodes())
        return -1;
    if (!Node(index).deletable)
        return 0;
    deletingNode = true;
    // The source is looked up by node index, so it must go before the node is erased.
    DeleteSource(index);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index - 1));
    // When DeleteContact is the caller, it has already erased the only element on this node.
    if (!deletingContact) {
        for (int i = 1; i <= NContacts();) {
            const OContact &c = Contact(i);
            // After a deletion the next element slides into place i, so i stays. The built-in
            // element, which would not go away, cannot turn up because its nodes are refused
            // above.
            if (c.first == index || c.second == index)
                DeleteContact(i);
            else
                ++i;
        }
    }
    // Removing node 3 turns an element 2-5 into 2-4. No end equals the removed index any more, so
    // the lower end stays first.
    for (OContact &c : contacts) {
        if (c.first > index)
            --c.first;
        if (c.second > index)
            --c.second;
    }
    for (int &n : sourceNodes)
        if (n > index)
            --n;
    deletingNode = false;
    return 0;
}

// Returns the number of elements left, or 0 also when the element is protected.
int ONet::DeleteContact(int index) {
    if (index < 1 || index > NContacts())
        return -1;
    if (!Contact(index).deletable)
        return 0;
    deletingContact = true;
    CountDegrees();
    const int p = Contact(index).first;
    int q = Contact(index).second;
    contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(index - 1));
    if (!deletingNode) {
        // The degrees were counted before the erase, so 1 means that the erased element was the
        // node's only one.
        auto orphan = [this](int n) {
            const ONode &node = Node(n);
            return node.contactCount == 1 && node.sourceKind == -1 && node.tag > 0;
        };
        // Decided before p is deleted, because that shifts the indexes: with p = 3 and q = 7, the
        // second node is then found at 6.
        const bool qOrphan = orphan(q);
        if (orphan(p)) {
            DeleteNode(p);
            if (q > p)
                --q;
        }
        if (qOrphan)
            DeleteNode(q);
    }
    deletingContact = false;
    return NContacts();
}

// from must be an end of the element, since otherwise the second end is overwritten.
void ONet::MoveEnd(OContact &contact, int from, int to) {
    if (contact.first == from)
        contact.first = to;
    else
        contact.second = to;
    KeepLowerFirst(contact);
}

// Both nodes must be deletable, carry no source and have at most one element end. When second lies
// below first, the kept node's index drops by one.
MergeResult ONet::MergeNodes(int first, int second) {
    if (first < 1 || first > NNodes() || second < 1 || second > NNodes() || first == second)
        return MergeResult::Refused;
    CountDegrees();
    for (int n : {first, second}) {
        const ONode &node = Node(n);
        if (!node.deletable || node.contactCount > 1 || node.sourceKind != -1)
            return MergeResult::Refused;
    }
    const int a = std::abs(ContactOfNode(first));
    const int b = std::abs(ContactOfNode(second));
    // Two loose nodes both give 0 and may merge; joining the two ends of one element would tie it
    // to a single node.
    if (a != 0 && a == b)
        return MergeResult::SameContact;
    if (b != 0) {
        OContact &moved = Contact(b);
        // If node 7 is merged into 2 and its element leads to 4, the new pair is 2-4, which must
        // not exist yet.
        const int other = moved.first == second ? moved.second : moved.first;
        const int lo = std::min(first, other), hi = std::max(first, other);
        for (const OContact &c : contacts)
            if (c.first == lo && c.second == hi)
                return MergeResult::RepeatedPair;
        MoveEnd(moved, second, first);
    }
    // The element was moved off second beforehand; DeleteNode would otherwise remove it along with
    // the node.
    DeleteNode(second);
    return MergeResult::Merged;
}

// Returns the first node within r in list order, which need not be the nearest.
int ONet::NodeAt(double x, double y, double r) const {
    for (int i = 1; i <= NNodes(); ++i)
        if (std::hypot(Node(i).x - x, Node(i).y - y) < r)
            return i;
    return -1;
}

int ONet::SourceAt(double x, double y, double r) const {
    for (int i = 1; i <= NSources(); ++i) {
        const ONode &node = Node(SourceNode(i));
        // The source is hit within a circle of radius r centred r below its node, so the node's
        // own point lies on the rim and does not count.
        if (std::hypot(node.x - x, node.y - r - y) < r)
            return i;
    }
    return -1;
}

int ONet::ContactNear(double x, double y, double r) const {
    int best = -1;
    double bestDistance = 0;
    for (int i = 1; i <= NContacts(); ++i) {
        const ONode &p1 = Node(Contact(i).first), &p2 = Node(Contact(i).second);
        const double dx = p2.x - p1.x, dy = p2.y - p1.y;
        const double dd = dx * dx + dy * dy;
        if (dd == 0)
            continue;
        // The point is projected onto the element. From (0,0) to (4,0), point (1,2) gives w = 4,
        // dd = 16, t = 0.25 and distance 2, a hit when r exceeds 2/3. Points beyond either end are
        // skipped.
        const double w = dx * (x - p1.x) + dy * (y - p1.y);
        const double t = w / dd;
        if (std::fabs(w) > dd || t < 0 || t > 1)
            continue;
        const double distance = std::hypot(p1.x + t * dx - x, p1.y + t * dy - y);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best > 0 && bestDistance < 3 * r ? best : -1;
}

int ONet::FindById(int id, int kind) const {
    if (kind == 1) {
        for (int i = 1; i <= NNodes(); ++i)
            if (Node(i).id == id)
                return i;
    } else if (kind == 2) {
        for (int i = 1; i <= NContacts(); ++i)
            if (Contact(i).id == id)
                return i;
    }
    return -1;
}

// The sign tells the end: i when node is the first end of element i, -i when it is the second.
// Only the first element found is reported.
int ONet::ContactOfNode(int node) const {
    for (int i = 1; i <= NContacts(); ++i) {
        if (Contact(i).first == node)
            return i;
        if (Contact(i).second == node)
            return -i;
    }
    return 0;
}

void ONet::CountDegrees() {
    for (ONode &n : nodes)
        n.contactCount = 0;
    for (const OContact &c : contacts) {
        ++Node(c.first).contactCount;
        ++Node(c.second).contactCount;
    }
}

// The new nodes are distinct and have no elements yet, so AddContact cannot refuse the pair.
void ONet::MakeBuiltInContact() {
    const int a = AddNode(0.2, 0.4);
    const int b = AddNode(0.2, 0.6);
    Node(a).deletable = false;
    Node(b).deletable = false;
    const int c = AddContact(a, b);
    OContact &contact = Contact(c);
    contact.kind = 6;
    contact.deletable = false;
    contact.SetText(ContactText::A, u"220");
    contact.SetText(ContactText::W, u"50");
    contact.SetText(ContactText::R, u"2");
}

void ONet::EnsureBuiltInContact() {
    for (OContact &c : contacts) {
        if (c.kind == 6) {
            c.deletable = false;
            Node(c.first).deletable = false;
            Node(c.second).deletable = false;
            return;
        }
    }
    MakeBuiltInContact();
}

// No built-in element is left and the id counters run on; EnsureBuiltInContact brings the element
// back.
void ONet::ClearCircuit() {
    results.ClearResults();
    std::vector<ONode>().swap(nodes);
    std::vector<OContact>().swap(contacts);
    std::vector<int>().swap(sourceNodes);
    std::vector<OBnd>().swap(sources);
    watches = {};
    deletingContact = deletingNode = false;
}

void ONet::ResetIdCounters() {
    // Starting from -1 gives an empty node or element list the counter 0, so its next id is 1.
    int highNode = -1, highContact = -1, highSource = -1;
    for (const ONode &n : nodes)
        highNode = std::max(highNode, n.id);
    for (const OContact &c : contacts)
        highContact = std::max(highContact, c.id);
    for (const OBnd &s : sources)
        highSource = std::max(highSource, s.id);
    // A snapshot keeps ids up to the largest int; past the files' bound every
    // counter hands out the lowest free id anyway.
    nodeCounter = std::min(highNode, MaxCircuitId) + 1;
    contactCounter = std::min(highContact, MaxCircuitId) + 1;
    // Id 0 is not handed out: an empty source list starts again at 1.
    sourceCounter = std::max(highSource, 0);
}

// All elements are passed on with their kind, not just the diodes.
circuit_text::LedTypeDiodes ONet::DiodesByLedType() const {
    std::vector<circuit_text::TypedElement> typed;
    for (const OContact &contact : contacts)
        typed.push_back({contact.id, contact.kind, contact.Text(ContactText::C)});
    return circuit_text::DiodesByLedType(typed);
}
