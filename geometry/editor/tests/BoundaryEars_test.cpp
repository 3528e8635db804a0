/*
 * Checks that mesh text with ears, triangles having two or three sides on the same boundary
 * stretch, is split into a form that can be walked along its boundary. Parse turns the text back
 * into triangles and stretches, and ExpectWalkableStretches tests the result for its structure
 * instead of comparing it with a fixed output. The other tests cover input that must stay
 * unchanged and the variant that works on a file.
 */
#include "geometry/editor/BoundaryEars.h"

#include "geometry/editor/GenGrid.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A triangle holds three node numbers, then three neighbours, each opposite the node in the same
// place. A positive neighbour is a triangle number and a negative one a stretch, both counted from
// 1. A stretch lists the triangles along it.
struct ReadBack {
    std::vector<std::array<long long, 6>> triangles;
    std::vector<std::vector<long long>> stretches;
    long long nNodes = 0;
};

ReadBack Parse(const std::string &text) {
    ReadBack mesh;
    std::istringstream in(text);
    std::string line;
    in >> mesh.nNodes;
    // Reads off the rest of the line with the count; otherwise the loop would take that remainder
    // for the first node and stop one line short.
    std::getline(in, line);
    for (long long i = 0; i < mesh.nNodes; ++i) std::getline(in, line);
    long long nCells = 0, nStretches = 0;
    in >> nCells;
    mesh.triangles.resize(std::size_t(nCells));
    for (auto &t : mesh.triangles)
        for (long long &v : t) in >> v;
    in >> nStretches;
    for (long long g = 0; g < nStretches; ++g) {
        long long k = 0;
        in >> k;
        std::vector<long long> cells(static_cast<std::size_t>(k));
        for (long long &c : cells) in >> c;
        mesh.stretches.push_back(cells);
    }
    return mesh;
}

// What the solver's walk along a stretch needs: every listed cell has exactly
// one side on it, the sides are distinct, and each meets the one before.
void ExpectWalkableStretches(const std::string &text) {
    const ReadBack mesh = Parse(text);
    for (std::size_t g = 0; g < mesh.stretches.size(); ++g) {
        SCOPED_TRACE("stretch " + std::to_string(g + 1));
        // Stretch numbers start at 1 and appear negated among the neighbours, so index 0 is looked
        // for as -1.
        const long long code = -static_cast<long long>(g + 1);
        std::vector<std::pair<long long, long long>> sides;
        for (long long c : mesh.stretches[g]) {
            const auto &t = mesh.triangles[std::size_t(c - 1)];
            int on = 0;
            for (int k = 0; k < 3; ++k)
                if (t[std::size_t(3 + k)] == code) {
                    ++on;
                    // Side k lies opposite node k, so it joins the other two: k = 0 gives nodes 1
                    // and 2. Ordering the pair makes a side equal to itself whichever way it is
                    // read.
                    sides.push_back(std::minmax(t[std::size_t((k + 1) % 3)], t[std::size_t((k + 2) % 3)]));
                }
            // An ear would give 2 or 3 here, leaving it open which of its sides a list entry
            // means.
            EXPECT_EQ(on, 1) << "cell " << c;
        }
        // A set drops repeated sides, so equal sizes mean that no side was listed twice.
        EXPECT_EQ(std::set(sides.begin(), sides.end()).size(), sides.size());
        for (std::size_t i = 1; i < sides.size(); ++i) {
            const auto &a = sides[i - 1], &b = sides[i];
            EXPECT_TRUE(a.first == b.first || a.first == b.second || a.second == b.first || a.second == b.second)
                << "sides " << i << " and " << i + 1;
        }
    }
    // Neighbours are mutual.
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
        for (int k = 3; k < 6; ++k) {
            const long long n = mesh.triangles[i][std::size_t(k)];
            // Negative entries are boundary stretches, which have no triangle to point back.
            if (n <= 0) continue;
            const auto &other = mesh.triangles[std::size_t(n - 1)];
            const long long self = static_cast<long long>(i + 1);
            EXPECT_TRUE(other[3] == self || other[4] == self || other[5] == self)
                << "triangle " << i + 1 << " and " << n;
        }
}

// A square die of one closed polyline with one interval, as the mesh generator
// meshes it: both triangles are ears on the one stretch.
const char *const PolylineSquare = "4\n0 0\n886 0\n886 886\n0 886\n2\n3 4 1 -1 2 -1 \n2 3 1 1 -1 -1 \n1\n4\n2 2 1 1 \n0\n";

// Each ear gains one node and becomes three triangles. The square with two ears grows from 4 nodes
// and 2 cells to 6 and 6. In the last case only cell 1 is an ear, because cell 2 has its two outer
// sides on different stretches, so 4 and 2 become 5 and 4.
TEST(BoundaryEars, EarsAreSplitSoThatEveryStretchCanBeWalked) {
    const struct {
        const char *name;
        std::string mesh;
        long long nodes, cells;
    } cases[] = {
        {"a polyline square", PolylineSquare, 6, 6},
        {"the same, its list starting inside an ear",
         "4\n0 0\n886 0\n886 886\n0 886\n2\n3 4 1 -1 2 -1 \n2 3 1 1 -1 -1 \n1\n4\n2 1 1 2 \n0\n", 6, 6},
        {"one triangle with all its sides on one edge", "3\n0 0\n1 0\n0 1\n1\n1 2 3 -1 -1 -1 \n1\n3\n1 1 1 \n0\n", 4,
         3},
        {"an ear beside a stretch of its own",
         "4\n0 0\n2 0\n2 2\n0 2\n2\n1 2 3 -1 2 -1 \n1 3 4 -2 -3 1 \n3\n2\n1 1 \n1\n2 \n1\n2 \n0\n", 5, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.mesh;
        ASSERT_TRUE(SplitBoundaryEars(text));
        const ReadBack mesh = Parse(text);
        EXPECT_EQ(mesh.nNodes, c.nodes);
        EXPECT_EQ(mesh.triangles.size(), std::size_t(c.cells));
        ExpectWalkableStretches(text);
        // The launch takes it now.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Grid_Out.$$$"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), qint64(text.size()));
        // Closing writes out the buffered data before the check opens the file by name.
        out.close();
        EXPECT_TRUE(ValidateMeshOutput(file)) << text;
    }
}

TEST(BoundaryEars, AMeshWithoutEarsOrNotAMeshIsLeftAsItIs) {
    // In the first text a triangle has two outer sides, but on different stretches, so it is no
    // ear. The last one announces two triangles and ends after the first.
    const char *texts[] = {
        // The square of four lines: one side on each stretch.
        "4\n0 0\n0 886\n886 886\n886 0\n2\n3 4 1 -4 2 -3 \n2 3 1 1 -1 -2 \n4\n1\n2 \n1\n2 \n1\n1 \n1\n1 \n0\n",
        "",
        "4\n0 0\n886 0\n",
        "4\n0 0\n886 0\n886 886\n0 886\n2\n3 4 1 -1 2 -1 \n",
    };
    for (const char *text : texts) {
        std::string mesh = text;
        EXPECT_FALSE(SplitBoundaryEars(mesh));
        EXPECT_EQ(mesh, text);
    }
}

TEST(BoundaryEars, TheFileIsRewrittenOnlyWhenItHasEars) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Grid_Out.$$$"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(PolylineSquare);
    out.close();
    // The same file is refused with its ears and accepted once they are split, which shows that
    // the result was written back in place.
    EXPECT_FALSE(ValidateMeshOutput(file));
    ASSERT_TRUE(SplitBoundaryEarsInFile(QFile::encodeName(file).toStdString()));
    EXPECT_TRUE(ValidateMeshOutput(file));
    // A file that does not exist gives false.
    EXPECT_FALSE(SplitBoundaryEarsInFile(folder.filePath(QStringLiteral("none")).toStdString()));
}

}  // namespace
