/*
 * Walks the 1-based lists of a circuit and lets gtest record what is broken. Sets catch repeats,
 * since insert reports false for a value already present; ids must be unique only within their own
 * list. The range checks are ASSERTs, which leave this function before a bad index can reach
 * Node().
 */
#pragma once

#include "circuit/ONet.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

// Every invariant of a circuit, as gtest failures.
inline void ExpectValidCircuit(const ONet &net) {
    std::set<std::pair<int, int>> pairs;
    std::set<int> nodeIds, contactIds, sourceIds;
    int builtIn = 0;
    for (int i = 1; i <= net.NNodes(); ++i)
        EXPECT_TRUE(nodeIds.insert(net.Node(i).id).second) << "node id " << net.Node(i).id;
    for (int i = 1; i <= net.NContacts(); ++i) {
        const OContact &c = net.Contact(i);
        EXPECT_TRUE(contactIds.insert(c.id).second) << "element id " << c.id;
        ASSERT_GE(c.first, 1);
        ASSERT_LE(c.second, net.NNodes());
        EXPECT_LT(c.first, c.second) << "element " << c.id;
        // Ends are stored in ascending order, so one key per pair also catches an element repeated
        // the other way round.
        EXPECT_TRUE(pairs.insert({c.first, c.second}).second) << "element " << c.id;
        if (c.kind == 6) {
            ++builtIn;
            EXPECT_FALSE(c.deletable);
            EXPECT_FALSE(net.Node(c.first).deletable);
            EXPECT_FALSE(net.Node(c.second).deletable);
        }
    }
    EXPECT_EQ(builtIn, 1);
    std::set<int> sourceNodes;
    for (int i = 1; i <= net.NSources(); ++i) {
        const int node = net.SourceNode(i);
        ASSERT_GE(node, 1);
        ASSERT_LE(node, net.NNodes());
        EXPECT_TRUE(sourceNodes.insert(node).second) << "two sources on node " << node;
        EXPECT_EQ(net.Node(node).sourceKind, net.Source(i).kind);
        EXPECT_TRUE(sourceIds.insert(net.Source(i).id).second);
    }
    // The reverse direction: a node without a source must read -1, so no kind stays behind after a
    // source goes.
    for (int i = 1; i <= net.NNodes(); ++i)
        if (!sourceNodes.count(i)) {
            EXPECT_EQ(net.Node(i).sourceKind, -1) << "node " << i;
        }
}
