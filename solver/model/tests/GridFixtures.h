#pragma once

#include "solver/model/tests/SolverTesting.h"

#include <string>
#include <vector>

namespace solver_testing {

// A structured block as the geometry editor writes it: nodes on the x and y node
// lines, edges 1 to 4 along the bottom, right, top and left sides (all with the
// sign "+"), the stretch of each side listed from its start.
struct StructuredBlock {
    std::vector<double> xs;
    std::vector<double> ys;
    int lines[4] = {0, 0, 0, 0};  // line IDs of the four sides, sign kept
    std::string material = "-";

    std::string GridBody(int number) const {
        const int p = static_cast<int>(xs.size()), q = static_cast<int>(ys.size());
        std::string s = "%GRID" + std::to_string(number) + "\npoints=" + std::to_string(p * q) +
                        "\ncells=" + std::to_string((p - 1) * (q - 1)) + "\ntype=rectangle\n";
        for (int i = 0; i < q; ++i)
            for (int j = 0; j < p; ++j)
                s += std::to_string(xs[j]) + " " + std::to_string(ys[i]) + " ";
        s += "\n%\n";
        auto cell = [p](int i, int j) { return (i - 1) * (p - 1) + j; };
        for (int i = 1; i < q; ++i) {
            for (int j = 1; j < p; ++j) {
                const int n = (i - 1) * p + j;
                s += std::to_string(n) + " " + std::to_string(n + 1) + " " + std::to_string(n + 1 + p) + " " +
                     std::to_string(n + p) + " ";
                s += std::to_string(i == 1 ? -1 : cell(i - 1, j)) + " ";
                s += std::to_string(j == p - 1 ? -2 : cell(i, j + 1)) + " ";
                s += std::to_string(i == q - 1 ? -3 : cell(i + 1, j)) + " ";
                s += std::to_string(j == 1 ? -4 : cell(i, j - 1)) + " ";
            }
        }
        s += "\n%\n4\n";
        std::vector<int> sides[4];
        for (int t = 1; t < p; ++t)
            sides[0].push_back(t);
        for (int t = 1; t < q; ++t)
            sides[1].push_back(cell(t, p - 1));
        for (int t = p - 1; t >= 1; --t)
            sides[2].push_back(cell(q - 1, t));
        for (int t = q - 1; t >= 1; --t)
            sides[3].push_back(cell(t, 1));
        for (const std::vector<int> &side : sides) {
            s += std::to_string(side.size()) + "\n";
            for (int c : side)
                s += " " + std::to_string(c);
            s += "\n";
        }
        return s + "0\n";
    }

    std::string Item(int number) const {
        return "#BLOCK_" + std::to_string(number) + "\n#LINES  " + std::to_string(lines[0]) + " " +
               std::to_string(lines[1]) + " " + std::to_string(lines[2]) + " " + std::to_string(lines[3]) +
               "\n#WHAT " + material + "\n#NAME -\n#FEATURES -\n#GRID #GR" + std::to_string(number) + "\n";
    }
};

// A project file text with one geometry section of these blocks.
inline std::string ProjectText(const std::vector<StructuredBlock> &blocks, const std::string &section = "%Geometry") {
    std::string grids = "%GRIDS\n", items = "%BLOCKS\n";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        grids += blocks[i].GridBody(static_cast<int>(i) + 1);
        items += blocks[i].Item(static_cast<int>(i) + 1);
    }
    return section + "\n%END\n" + grids + "%END\n" + items + "%END\n";
}

}  // namespace solver_testing
