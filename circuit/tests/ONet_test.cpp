/*
 * Exercises the editing of a circuit: adding, deleting and merging nodes, elements and sources,
 * plus ids, searches and texts. Indexes are 1-based and shift down when something before them
 * goes, so the tests spell out the numbers expected after each edit. Most edits are followed by
 * ExpectValidCircuit, which checks the structure as a whole. The last test mixes random edits and
 * also sends each state through a snapshot and back.
 */
#include "circuit/ONet.h"

#include "circuit/CircuitSections.h"
#include "circuit/tests/NetInvariants.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The built-in element and nodes 3, 4, 5 along a line; user nodes (tag 0).
ONet LineOfNodes() {
    // A fresh net already has nodes 1 and 2, so the three added here become 3, 4 and 5 at x = 1, 2
    // and 3.
    ONet net;
    net.AddNode(1, 0);
    net.AddNode(2, 0);
    net.AddNode(3, 0);
    return net;
}

}  // namespace

TEST(ONet, FreshCircuitHoldsTheBuiltInElement) {
    const ONet net;
    ASSERT_EQ(net.NNodes(), 2);
    ASSERT_EQ(net.NContacts(), 1);
    EXPECT_EQ(net.Node(1).id, 1);
    EXPECT_EQ(net.Node(2).id, 2);
    EXPECT_DOUBLE_EQ(net.Node(1).y, 0.4);
    EXPECT_DOUBLE_EQ(net.Node(2).y, 0.6);
    const OContact &c = net.Contact(1);
    EXPECT_EQ(c.kind, 6);
    EXPECT_EQ(c.Text(ContactText::A), u"220");
    EXPECT_EQ(c.Text(ContactText::W), u"50");
    EXPECT_EQ(c.Text(ContactText::R), u"2");
    EXPECT_EQ(c.Text(ContactText::F), u"");
    EXPECT_EQ(c.waveform, 2);
    ExpectValidCircuit(net);
}

TEST(ONet, AddContactRefusesLoopsRepeatsAndStrayNodes) {
    ONet net = LineOfNodes();
    EXPECT_EQ(net.AddContact(3, 3), -1);
    // The new element gets index 2 after the built-in one. Its ends are swapped to 3 and 5 on
    // storing, which is why the pair 3, 5 counts as a repeat below.
    EXPECT_EQ(net.AddContact(5, 3), 2);
    EXPECT_EQ(net.Contact(2).first, 3);
    EXPECT_EQ(net.Contact(2).second, 5);
    EXPECT_EQ(net.AddContact(3, 5), -1);
    EXPECT_EQ(net.AddContact(0, 3), -1);
    EXPECT_EQ(net.AddContact(3, 6), -1);
    EXPECT_EQ(net.AddSource(6, 0), -1);
    EXPECT_EQ(net.AddSource(3, 0), 1);
    EXPECT_EQ(net.AddSource(3, 0), -1) << "one source per node";
    ExpectValidCircuit(net);
}

TEST(ONet, CapacityGrowsByTenKeepingNodes) {
    ONet net;
    // Clearing removes the built-in nodes too, so the first node added is number 1 and ten nodes
    // exactly fill the first ten places.
    net.ClearCircuit();
    for (int i = 1; i <= 10; ++i)
        net.AddNode(i, -i);
    EXPECT_EQ(net.NodeCapacity(), 10);
    net.AddNode(11, -11);
    EXPECT_EQ(net.NodeCapacity(), 20);
    for (int i = 1; i <= 11; ++i)
        EXPECT_DOUBLE_EQ(net.Node(i).x, i);
}

TEST(ONet, DeletesCascadeAndRenumber) {
    ONet net = LineOfNodes();  // nodes 3, 4, 5
    // These become elements 2, 3 and 4. Deleting node 4 takes elements 2 and 3 along; element 4
    // moves to index 2 and its ends change from 2-5 to 2-4. The source follows its node from 5 to
    // 4.
    net.AddContact(3, 4);
    net.AddContact(4, 5);
    net.AddContact(2, 5);
    net.AddSource(5, 0);
    EXPECT_EQ(net.DeleteNode(4), 0);
    ASSERT_EQ(net.NNodes(), 4);
    ASSERT_EQ(net.NContacts(), 2) << "both elements on node 4 go";
    EXPECT_EQ(net.Contact(2).first, 2);
    EXPECT_EQ(net.Contact(2).second, 4) << "node 5 is now 4";
    EXPECT_EQ(net.SourceNode(1), 4);
    ExpectValidCircuit(net);

    // The built-in node and element stay, and the call gives 0. That value alone doesn't mean a
    // refusal, since deleting node 4 above gave 0 as well; an index out of range gives -1.
    EXPECT_EQ(net.DeleteNode(1), 0);
    EXPECT_EQ(net.DeleteContact(1), 0);
    EXPECT_EQ(net.NNodes(), 4);
    EXPECT_EQ(net.NContacts(), 2);
    EXPECT_EQ(net.DeleteNode(0), -1);
    EXPECT_EQ(net.DeleteContact(9), -1);
}

TEST(ONet, DeletingAnElementTakesItsOwnEndNodes) {
    ONet net = LineOfNodes();  // nodes 3, 4, 5
    // Tag 2 marks a node that came with an element and goes with the last element using it. Node 3
    // keeps tag 0 and therefore outlives its elements.
    net.Node(4).tag = 2;
    net.Node(5).tag = 2;
    net.AddContact(3, 4);
    net.AddContact(4, 5);
    EXPECT_EQ(net.DeleteContact(3), 2);
    EXPECT_EQ(net.NNodes(), 4) << "node 5 made with the element goes, node 4 still has one";
    EXPECT_EQ(net.DeleteContact(2), 1);
    EXPECT_EQ(net.NNodes(), 3) << "node 4 goes, user node 3 stays";
    EXPECT_EQ(net.Node(3).x, 1);
    ExpectValidCircuit(net);
}

TEST(ONet, GroundOnBuiltInNodeCanBeRemoved) {
    ONet net;
    ASSERT_EQ(net.AddSource(1, 0), 1);
    EXPECT_EQ(net.DeleteSource(1), 1);
    EXPECT_EQ(net.NSources(), 0);
    EXPECT_EQ(net.NNodes(), 2);
    EXPECT_EQ(net.Node(1).sourceKind, -1);
    EXPECT_EQ(net.DeleteSource(1), -1);
}

TEST(ONet, IdCounters) {
    ONet net;
    EXPECT_EQ(net.Source(net.AddSource(1, 0)).id, 1) << "at start the first source gets 1";
    // After a reset the next node id skips one: the highest is 7 and the new node gets 9. Sources
    // continue directly, from 4 to 5.
    net.Node(2).id = 7;
    net.ResetIdCounters();
    EXPECT_EQ(net.Node(net.AddNode(0, 0)).id, 9);
    net.Source(1).id = 4;
    net.ResetIdCounters();
    EXPECT_EQ(net.Source(net.AddSource(3, 0)).id, 5);
    // DeleteSource takes the node, not the source's index: the two sources sit on nodes 1 and 3.
    net.DeleteSource(1);
    net.DeleteSource(3);
    net.ResetIdCounters();
    EXPECT_EQ(net.Source(net.AddSource(1, 0)).id, 1) << "no id 0 for a source";
}

TEST(ONet, Searches) {
    ONet net = LineOfNodes();  // nodes 3 (1,0), 4 (2,0), 5 (3,0)
    net.AddContact(3, 4);
    net.AddSource(4, 0);
    const double r = 0.1;
    struct Case {
        const char *name;
        double x, y;
        int node, contact, source;
    };
    // Element 2 runs from (1,0) to (2,0). A point 0.2 off its middle still hits it although r is
    // 0.1, but 0.05 past its end does not, as the point then lies beside no part of the segment.
    // For nodes the limit is strict: a point exactly 0.1 from node 4 misses it.
    const Case cases[] = {
        {"on node 3", 1.05, 0, 3, 2, -1},
        {"middle of the element", 1.5, 0.2, -1, 2, -1},
        {"beyond the end node", 2.05, 0, 4, -1, -1},
        {"marker centre below the end node", 2, -0.1, -1, 2, 1},
        {"exactly on the end node", 2, 0, 4, 2, -1},
        {"far away", 10, 10, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(net.NodeAt(c.x, c.y, r), c.node);
        EXPECT_EQ(net.ContactNear(c.x, c.y, r), c.contact);
        EXPECT_EQ(net.SourceAt(c.x, c.y, r), c.source);
    }
    EXPECT_EQ(net.FindById(5, 1), 5);
    EXPECT_EQ(net.FindById(2, 2), 2);
    EXPECT_EQ(net.FindById(9, 2), -1);
    // The size of the result is the element's index and the minus sign marks its second end: node
    // 4 is the second end of element 2. A node without an element gives 0.
    EXPECT_EQ(net.ContactOfNode(4), -2);
    EXPECT_EQ(net.ContactOfNode(5), 0);
}

TEST(ONet, TextsRefuseBlanks) {
    OContact c;
    EXPECT_TRUE(c.SetText(ContactText::C, u"RoyalBlue"));
    // Space, tab, newline and carriage return are each refused, and a refused text leaves the
    // former one in place, as the checks after the loop show.
    for (const char16_t *bad : {u"Royal Blue", u"1\tk", u"1\nk", u"1\r"}) {
        EXPECT_FALSE(c.SetText(ContactText::C, bad));
        EXPECT_FALSE(c.SetText(ContactText::R, bad));
    }
    EXPECT_EQ(c.Text(ContactText::C), u"RoyalBlue");
    OBnd s;
    EXPECT_FALSE(s.SetText(SourceText::T, u"0 1"));
    EXPECT_EQ(s.Text(SourceText::T), u"0.0");
}

TEST(ONet, Merges) {
    // Nodes 3..8; elements 3-4 and 5-6; 7 free; 8 carries a ground.
    auto make = [] {
        // A new net for each case, so that a merge in one can't shift the numbers used by the
        // next. It has eight nodes, and a successful merge leaves seven.
        ONet net;
        for (int i = 3; i <= 8; ++i)
            net.AddNode(i, 0);
        net.AddContact(3, 4);
        net.AddContact(5, 6);
        net.AddSource(8, 0);
        return net;
    };
    struct Case {
        const char *name;
        int first, second;
        MergeResult result;
    };
    const Case cases[] = {
        {"built-in node", 1, 3, MergeResult::Refused},
        {"node with a ground", 8, 7, MergeResult::Refused},
        {"two ends of one element", 3, 4, MergeResult::SameContact},
        {"free node into an end", 4, 7, MergeResult::Merged},
        {"end into a free node", 7, 4, MergeResult::Merged},
        {"two element ends", 4, 5, MergeResult::Merged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ONet net = make();
        EXPECT_EQ(net.MergeNodes(c.first, c.second), c.result);
        EXPECT_EQ(net.NNodes(), c.result == MergeResult::Merged ? 7 : 8);
        ExpectValidCircuit(net);
    }
    // The moved end lands below its other end: the order first < second is kept.
    ONet net = make();
    // Element 3-4 first becomes 3-7; then node 4 disappears and 7 moves down to 6, giving 3-6.
    ASSERT_EQ(net.MergeNodes(7, 4), MergeResult::Merged);
    EXPECT_EQ(net.Contact(2).first, 3);
    EXPECT_EQ(net.Contact(2).second, 6) << "node 7 is now 6";
    // Element 4-5 becomes 3-5, and with node 4 gone 3-4. The other element moves from 3-6 to 3-5,
    // so the two share node 3 without repeating a pair.
    ASSERT_EQ(net.MergeNodes(3, 4), MergeResult::Merged);  // element 5-6 (now 4-5) joins node 3
    ExpectValidCircuit(net);

    // Node 3 joins 4 and 5: merging 5 into 4 would give two elements 3-4.
    ONet pair;
    for (int i = 3; i <= 6; ++i)
        pair.AddNode(i, 0);
    pair.AddContact(3, 4);
    pair.AddContact(3, 5);
    EXPECT_EQ(pair.MergeNodes(4, 5), MergeResult::RepeatedPair);
    EXPECT_EQ(pair.NNodes(), 6);
    ExpectValidCircuit(pair);
}

TEST(ONet, RandomEditsKeepInvariantsAndSnapshotsRestore) {
    // The fixed seed makes a failing step come up again on the next run.
    std::mt19937 random(28);
    ONet net;
    TextList before, after, again;
    // The distribution needs its upper bound to be no lower than 1, hence the max for an empty
    // list.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(1, std::max(n, 1))(random); };
    for (int step = 0; step < 10000; ++step) {
        WriteSnapshot(net, before, u"Label=1");
        switch (random() % 6) {
        case 0:
            net.Node(net.AddNode(pick(100) / 10.0, pick(100) / 10.0)).tag = pick(3) - 1;
            break;
        case 1:
            // Equal ends and repeated pairs come up here too; a refused edit has to leave the
            // circuit just as valid as a successful one.
            net.AddContact(pick(net.NNodes()), pick(net.NNodes()));
            break;
        case 2:
            if (random() % 3 == 0)
                net.DeleteNode(pick(net.NNodes()));
            else
                net.DeleteContact(pick(net.NContacts()));
            break;
        case 3:
            net.MergeNodes(pick(net.NNodes()), pick(net.NNodes()));
            break;
        case 4:
            if (random() % 2)
                net.AddSource(pick(net.NNodes()), 0);
            else
                net.DeleteSource(pick(net.NNodes()));
            break;
        case 5: {
            ONode &node = net.Node(pick(net.NNodes()));
            // One third has no finite decimal or binary form, so coordinates with long fractions
            // pass through the snapshot text.
            node.x += 1.0 / 3.0;
            break;
        }
        }
        ExpectValidCircuit(net);
        // A failed check inside ExpectValidCircuit doesn't end this test, so it is stopped here at
        // the first bad step and the step number is reported.
        if (testing::Test::HasFailure())
            FAIL() << "step " << step;
        // Undo and redo through snapshots.
        WriteSnapshot(net, after, u"Label=2");
        ONet undone;
        // Undo is tried on a separate net, redo on the edited one, which must be replaced
        // entirely. Texts are compared rather than circuits: rounding while writing is acceptable
        // as long as writing again gives the same text.
        ASSERT_EQ(ReadSnapshot(undone, before, u"Label=1"), 0);
        WriteSnapshot(undone, again, u"Label=1");
        ASSERT_EQ(again, before) << "step " << step;
        ASSERT_EQ(ReadSnapshot(net, after, u"Label=2"), 0);
        WriteSnapshot(net, again, u"Label=2");
        ASSERT_EQ(again, after) << "step " << step;
    }
}
