/*
 * Parses the text of a mesh file without using the mesher's own classes, then checks that the
 * numbers agree with one another. The constructor fills the nodes, triangles and boundary groups
 * and sets error when the text ends early or runs on. validate reports that error first, then
 * tests orientation, neighbours and groups, and returns the area for comparison with the mesh in
 * memory.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace trimora::testing {

// An independent reader of the mesh file and the checks that any consumer relies on.
struct MeshFile {
    std::vector<std::pair<double, double>> nodes;
    // Three node numbers, then three neighbours, one for each face; both count from 1. A negative
    // neighbour is minus the identifier of the contour the face lies on.
    std::vector<std::array<int, 6>> triangles;
    std::vector<std::vector<int>> groups[2];  // per identifier, in increasing order
    std::string error;

    explicit MeshFile(const std::string &text) {
        std::istringstream in(text);
        std::size_t n = 0;
        in >> n;
        nodes.resize(n);
        for (auto &[x, y] : nodes)
            in >> x >> y;
        in >> n;
        triangles.resize(n);
        for (auto &t : triangles)
            for (int &v : t)
                in >> v;
        for (int g = 0; g < 2; ++g) {
            std::size_t ids = 0;
            in >> ids;
            groups[g].resize(ids);
            for (auto &list : groups[g]) {
                std::size_t k = 0;
                in >> k;
                // A two-sided contour stores a pair of triangles for each segment, so its k
                // segments take 2k numbers.
                list.resize(g == 0 ? k : 2 * k);
                for (int &t : list)
                    in >> t;
            }
        }
        std::string rest;
        // Reading one more word must fail; if it succeeds, the file holds more than its counts
        // announced.
        if (!in || (in >> rest))
            error = "malformed mesh file";
    }

    double area(std::size_t t) const {
        auto p = [&](int k) { return nodes[std::size_t(triangles[t][std::size_t(k)] - 1)]; };
        auto [ax, ay] = p(0);
        auto [bx, by] = p(1);
        auto [cx, cy] = p(2);
        return ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
    }
    std::pair<int, int> face(std::size_t t, int f) const {
        // Face f lies opposite node f, so face 0 joins nodes 1 and 2. Sorting the pair gives both
        // triangles on the face the same key.
        int a = triangles[t][std::size_t((f + 1) % 3)], b = triangles[t][std::size_t((f + 2) % 3)];
        return std::minmax(a, b);
    }

    // Checks the mesh with the identifiers of the one-sided and two-sided contours
    // and returns the total area.
    double validate(const std::vector<int> &oneSided, const std::vector<int> &twoSided) const {
        EXPECT_EQ(error, "");
        const int nNodes = int(nodes.size()), nTriangles = int(triangles.size());
        double total = 0;
        int orientation = 0;
        // A multiset, because a corner triangle can have two faces on the same contour.
        std::map<int, std::multiset<int>> onContour;  // identifier -> triangles with such a face
        std::map<std::pair<int, int>, int> edgeUse;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(triangles[t][std::size_t(k)] >= 1 && triangles[t][std::size_t(k)] <= nNodes);
            double a = area(t);
            EXPECT_NE(a, 0.0);
            int o = a > 0 ? 1 : -1;
            if (orientation == 0)
                orientation = o;
            EXPECT_EQ(o, orientation) << "triangle " << t + 1;
            total += std::fabs(a);
            for (int f = 0; f < 3; ++f) {
                int nb = triangles[t][std::size_t(3 + f)];
                ++edgeUse[face(t, f)];
                if (nb < 0) {
                    onContour[-nb].insert(int(t) + 1);
                    continue;
                }
                EXPECT_TRUE(nb >= 1 && nb <= nTriangles) << "triangle " << t + 1;
                // EXPECT_TRUE does not stop the test, so a bad number has to be skipped before it
                // is used as an index.
                if (nb < 1 || nb > nTriangles)
                    continue;
                // Neighbours are mutual and share the face's two nodes.
                bool back = false;
                for (int g = 0; g < 3; ++g)
                    back |= triangles[std::size_t(nb - 1)][std::size_t(3 + g)] == int(t) + 1 &&
                            face(std::size_t(nb - 1), g) == face(t, f);
                EXPECT_TRUE(back) << "triangle " << t + 1 << " face " << f;
            }
        }
        for (const auto &[edge, uses] : edgeUse)
            EXPECT_LE(uses, 2);
        // Boundary groups: one list per identifier, in increasing order; every
        // segment once (one-sided) or with both of its triangles (two-sided).
        EXPECT_EQ(groups[0].size(), oneSided.size());
        EXPECT_EQ(groups[1].size(), twoSided.size());
        for (std::size_t g = 0; g < 2; ++g) {
            const std::vector<int> &ids = g == 0 ? oneSided : twoSided;
            for (std::size_t k = 0; k < ids.size() && k < groups[g].size(); ++k) {
                SCOPED_TRACE("contour " + std::to_string(ids[k]));
                std::multiset<int> listed(groups[g][k].begin(), groups[g][k].end());
                // Order within a group is ignored; each triangle must be listed as often as it has
                // faces on this contour.
                EXPECT_EQ(listed, onContour[ids[k]]);
                if (g == 1) {
                    // The two entries of a pair are the triangles on either side of the segment,
                    // so they have to differ.
                    for (std::size_t i = 0; i + 1 < groups[g][k].size(); i += 2)
                        EXPECT_NE(groups[g][k][i], groups[g][k][i + 1]);
                }
            }
        }
        return total;
    }
};

}  // namespace trimora::testing
