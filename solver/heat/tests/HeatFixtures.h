#pragma once

// Lamp grids for the heat tests: structured blocks read and built by the grid
// model, with the heat columns, and helpers to impose bound conditions and to
// solve the assembled system to the end.

#include "platform/Utf16.h"
#include "solver/model/GridModel.h"
#include "solver/model/tests/GridFixtures.h"
#include "solver/heat/HeatProblem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace heat_testing {

using solver_testing::StructuredBlock;

inline std::vector<double> Spaced(double from, double to, int cells) {
    std::vector<double> v;
    for (int i = 0; i <= cells; ++i)
        v.push_back(from + (to - from) * i / cells);
    return v;
}

// Reads and builds the blocks into grid and gives it the heat columns for
// the sectors and D dice cells at the temperature t0.
inline void MakeGrid(TGrid &grid, const std::vector<StructuredBlock> &blocks, int sectors, int diceCells = 0,
                     double t0 = 300) {
    solver_testing::TempFolder folder;
    solver_testing::WriteBytes(folder.File("p.kvr"), solver_testing::ProjectText(blocks));
    ASSERT_EQ(platform::Utf16ToUtf8(grid.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)), "");
    ASSERT_TRUE(grid.Build());
    ASSERT_TRUE(grid.AddHeatValues(diceCells, sectors, t0));
}

inline TValue &Cells(TGrid &grid, const char16_t *name) {
    const int i = grid.cellValues.IndexOf(name);
    EXPECT_GE(i, 0);
    return grid.cellValues.Item(i);
}

inline TValue &Nodes(TGrid &grid, const char16_t *name) {
    const int i = grid.nodeValues.IndexOf(name);
    EXPECT_GE(i, 0);
    return grid.nodeValues.Item(i);
}

inline int BoundWithId(const TGrid &grid, int id) {
    for (int j = 1; j <= grid.bounds.Count(); ++j)
        if (grid.bounds.At(j).id == id)
            return j;
    return 0;
}

// "kapa" of every cell of block b.
inline void SetConductivity(TGrid &grid, int block, double k) {
    TValue &kapa = Cells(grid, u"kapa");
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        if (grid.whole.CellAt(c).block == block)
            kapa.data[static_cast<std::size_t>(c)] = k;
}

// Solves the assembled system as far as the blend allows: every solution
// takes 0.9999 of the new values, so a few passes leave nothing measurable.
inline void SolveFully(THeatProblem &problem) {
    for (int pass = 0; pass < 6; ++pass)
        if (SolveBiCGStab(problem.matrix, 3000, 3000, 1e-13, 1.0, problem.unknownCount, problem.work) == 0)
            break;
}

// The bound conditions of a test: kind 3 (t0, alpha, eps) or 4 (resistance)
// by bound ID; bounds not listed add nothing (insulated, or on the axis).
struct Condition {
    int id;
    int kind;
    double t0 = 0, alpha = 0, eps = 0, resistance = 0;
};

// Assembles conduction, bounds and the dice-free system of the lamp problem
// at the grid's current "T".
inline bool Assemble(TGrid &grid, THeatProblem &problem, const std::vector<Condition> &conditions,
                     bool first = true) {
    const double *kapa = Cells(grid, u"kapa").data.data();
    if (first) {
        problem.sectors = grid.sectors;
        if (!problem.AllocateMatrix(grid.whole, 'N', 0))
            return false;
    } else {
        problem.ResetMatrix();
    }
    if (!problem.AddPlaneConduction(grid.whole, kapa, kapa) || !problem.AddAzimuthalConduction(grid.whole, kapa))
        return false;
    const double *t = Cells(grid, u"T").data.data();
    for (int j = 1; j <= grid.bounds.Count(); ++j) {
        TBound &bound = grid.bounds.At(j);
        problem.InitBound(grid.whole, kapa, kapa, bound);
        for (const Condition &c : conditions) {
            if (c.id != bound.id)
                continue;
            bool ok = true;
            if (c.kind == 3)
                ok = problem.AddBoundHeatExchange(grid.whole, bound, c.t0, c.alpha, c.eps, t);
            else if (c.kind == 4)
                ok = problem.AddBoundResistance(grid.whole, bound, c.resistance);
            else if (c.kind == 0)
                ok = problem.AddBoundContinuity(grid.whole, bound);
            if (!ok)
                return false;
        }
    }
    problem.matrix.SaveDiagonal();
    return true;
}

// Node temperatures (with wall nodes), walls and bound flows of every sector
// from the grid's "T".
inline void Reconstruct(TGrid &grid, THeatProblem &problem, bool first = true) {
    const double *kapa = Cells(grid, u"kapa").data.data();
    ASSERT_TRUE(problem.BuildNodeRows(grid.whole, kapa, kapa, first));
    const double *t = Cells(grid, u"T").data.data();
    double *nodes = Nodes(grid, u"T").data.data();
    for (int k = 1; k <= problem.sectors; ++k)
        ASSERT_TRUE(problem.ComputeNodeTemperatures(grid, t, nodes, true, k));
    problem.ComputeBoundFlows(grid, t);
}

}  // namespace heat_testing
