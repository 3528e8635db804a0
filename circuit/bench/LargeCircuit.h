#pragma once

#include "circuit/ONet.h"

// Nodes on a 100 x 50 lattice; each joined to its right neighbour, and every
// 50th also to the node above, with kinds cycling through the element kinds.
inline void BuildLargeCircuit(ONet &net) {
    constexpr int Columns = 100, Rows = 50;
    const int first = net.NNodes() + 1;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            net.AddNode(0.05 + 1.6 * c / Columns, 0.05 + 0.85 * r / Rows);
    static constexpr int Kinds[] = {0, 1, 2, 3, 4, 5, 7};
    int k = 0;
    auto join = [&](int a, int b) {
        const int e = net.AddContact(a, b);
        OContact &c = net.Contact(e);
        c.kind = Kinds[k++ % 7];
        c.SetText(ContactText::C, u"5.6");
        c.count = k % 3 == 0 ? 3 : 1;
    };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c + 1 < Columns; ++c)
            join(first + r * Columns + c, first + r * Columns + c + 1);
    for (int i = 0; net.NContacts() < 5000; i += 50)
        join(first + i, first + i + Columns);
    for (int i = 0; i < 200; ++i)
        net.AddSource(first + 37 * i, 0);
}
