// The finite-volume heat problem against closed-form solutions of conduction
// in cylinders and slabs (Incropera & DeWitt, Fundamentals of Heat and Mass
// Transfer, ch. 3 and 5), its conservation, its sectors and its row shapes.

#include "solver/heat/HeatProblem.h"

#include "solver/model/tests/SolverTesting.h"
#include "solver/heat/tests/HeatFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace heat_testing;

namespace {

constexpr double Pi = 3.141592653589793;
// A wall held at its temperature: alpha so large that the film adds nothing.
constexpr double Held = 1e12;

// Largest |T - exact| over the cells of the first sector.
double MaxError(TGrid &grid, const std::function<double(const TPoint &)> &exact) {
    const TValue &t = Cells(grid, u"T");
    double worst = 0;
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        worst = std::max(worst, std::fabs(t.data[static_cast<std::size_t>(c)] - exact(grid.whole.CellAt(c).centre)));
    return worst;
}

void SolveAndStore(TGrid &grid, THeatProblem &problem) {
    SolveFully(problem);
    ASSERT_TRUE(problem.StoreTemperature(grid));
}

// Hollow cylinder r1 < r < r2 of height H between two held walls:
// T = T1 + (T2 - T1) ln(r / r1) / ln(r2 / r1), Q = 2 pi k H (T1 - T2) / ln(r2 / r1).
struct HollowCylinder {
    double r1 = 1, r2 = 4, h = 2, k = 5, t1 = 400, t2 = 300;

    double Solve(int cells, double *innerFlowW = nullptr) const {
        TGrid grid;
        MakeGrid(grid, {StructuredBlock{Spaced(r1, r2, cells), {0, h / 2, h}, {1, 2, 3, 4}}}, 1);
        SetConductivity(grid, 1, k);
        THeatProblem problem('Z');
        EXPECT_TRUE(Assemble(grid, problem, {{4, 3, t1, Held}, {2, 3, t2, Held}}));
        SolveAndStore(grid, problem);
        Reconstruct(grid, problem);
        if (innerFlowW)
            *innerFlowW = grid.bounds.At(BoundWithId(grid, 4)).heatFlow / 1000;
        return MaxError(grid, [&](const TPoint &p) { return t1 + (t2 - t1) * std::log(p.x / r1) / std::log(r2 / r1); });
    }
};

TEST(HeatProblem, HollowCylinderFollowsTheLogarithmAtSecondOrder) {
    const HollowCylinder cylinder;
    double flow = 0;
    const double coarse = cylinder.Solve(8);
    const double medium = cylinder.Solve(16);
    const double fine = cylinder.Solve(32, &flow);
    EXPECT_LT(fine, 1e-3 * (cylinder.t1 - cylinder.t2));
    // Second order: each halving of the cells divides the error by about 4.
    EXPECT_GT(coarse / medium, 3.5);
    EXPECT_GT(medium / fine, 3.5);
    const double q = 2 * Pi * cylinder.k * cylinder.h * 1e-3 * (cylinder.t1 - cylinder.t2) /
                     std::log(cylinder.r2 / cylinder.r1);
    EXPECT_NEAR(flow, q, 2e-3 * q);
}

// Solid cylinder of radius R with a uniform source q (W/mm^3) and a held
// surface: T = Ts + q (R^2 - r^2) / (4 k), lengths in metres.
struct SolidCylinder {
    double r = 2, h = 1, k = 2, q = 1e-3, ts = 300;

    double Exact(double x) const { return ts + q * 1e9 * (r * r - x * x) * 1e-6 / (4 * k); }

    // Returns the error; the sum of sources and of the surface flows (x 1000)
    // and the field of all sectors go out.
    double Solve(int cells, int sectors, double *sources = nullptr, double *flows = nullptr,
                 std::vector<double> *field = nullptr) const {
        TGrid grid;
        MakeGrid(grid, {StructuredBlock{Spaced(0, r, cells), {0, h}, {1, 2, 3, 4}}}, sectors);
        SetConductivity(grid, 1, k);
        THeatProblem problem('Z');
        EXPECT_TRUE(Assemble(grid, problem, {{2, 3, ts, Held}}));
        std::vector<double> source(static_cast<std::size_t>(problem.unknownCount) + 1, q);
        const double added = problem.AddVolumeSource(grid, source.data(), 1000);
        SolveAndStore(grid, problem);
        Reconstruct(grid, problem);
        if (sources)
            *sources = added;
        if (flows) {
            *flows = 0;
            for (int j = 1; j <= grid.bounds.Count(); ++j)
                *flows += grid.bounds.At(j).heatFlow;
        }
        if (field)
            *field = Cells(grid, u"T").data;
        return MaxError(grid, [&](const TPoint &p) { return Exact(p.x); });
    }
};

TEST(HeatProblem, SolidCylinderWithSourceFollowsTheParabola) {
    const SolidCylinder cylinder;
    const double coarse = cylinder.Solve(8, 1);
    const double fine = cylinder.Solve(16, 1);
    EXPECT_LT(fine, 2e-3 * (cylinder.Exact(0) - cylinder.ts));
    EXPECT_GT(coarse / fine, 3.5);
}

TEST(HeatProblem, SourcesLeaveThroughTheBounds) {
    const SolidCylinder cylinder;
    double sources = 0, flows = 0;
    cylinder.Solve(12, 3, &sources, &flows);
    // 1000 x q x the cylinder's volume.
    EXPECT_NEAR(sources, 1000 * cylinder.q * Pi * cylinder.r * cylinder.r * cylinder.h, 1e-9 * sources);
    EXPECT_NEAR(-flows, sources, 1e-6 * sources);
}

TEST(HeatProblem, FourSectorsGiveTheFieldOfOneForAnAxisymmetricLoad) {
    const SolidCylinder cylinder;
    std::vector<double> one, four;
    cylinder.Solve(10, 1, nullptr, nullptr, &one);
    cylinder.Solve(10, 4, nullptr, nullptr, &four);
    const int cells = 10;
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= cells; ++j)
            EXPECT_NEAR(four[static_cast<std::size_t>(j + (k - 1) * cells)], one[static_cast<std::size_t>(j)], 1e-8)
                << "cell " << j << " sector " << k;
}

// Two layers k1 (0 < y < a) and k2 (a < y < b) with a contact resistance R
// between them, held at T1 below and T2 above: a piecewise linear profile with
// the flux (T1 - T2) / (a / k1 + R + (b - a) / k2), which the scheme matches.
TEST(HeatProblem, LayeredSlabWithContactResistance) {
    const double a = 2, b = 5, k1 = 10, k2 = 1, resistance = 2e-4, t1 = 350, t2 = 300;
    TGrid grid;
    MakeGrid(grid,
             {StructuredBlock{{10, 10.5, 11}, Spaced(0, a, 4), {1, 2, 3, 4}},
              StructuredBlock{{10, 10.5, 11}, Spaced(a, b, 6), {3, 5, 6, 7}}},
             1);
    SetConductivity(grid, 1, k1);
    SetConductivity(grid, 2, k2);
    THeatProblem problem('Z');
    ASSERT_TRUE(Assemble(grid, problem, {{1, 3, t1, Held}, {6, 3, t2, Held}, {3, 4, 0, 0, 0, resistance}}));
    SolveAndStore(grid, problem);
    const double flux = (t1 - t2) / (a * 1e-3 / k1 + resistance + (b - a) * 1e-3 / k2);
    EXPECT_LT(MaxError(grid,
                       [&](const TPoint &p) {
                           return p.y < a ? t1 - flux * p.y * 1e-3 / k1 : t2 + flux * (b - p.y) * 1e-3 / k2;
                       }),
              1e-6);

    // A negative resistance would give an infinite conductance.
    solver_testing::MessageCapture messages;
    THeatProblem again('Z');
    EXPECT_FALSE(Assemble(grid, again, {{3, 4, 0, 0, 0, -1e-4}}));
    EXPECT_TRUE(messages.Contains("Error: Invalid thermal resistance of bound ID=3."));
}

// A slab held at T1 below, losing heat by convection and radiation above:
// k (T1 - Ts) / L = alpha (Ts - T0) + eps sigma (Ts^4 - T0^4). The radiation
// is linearised at the temperatures of the set-up, so the set-up is repeated.
TEST(HeatProblem, SurfaceWithConvectionAndRadiation) {
    const double thickness = 10, k = 1, t1 = 450, t0 = 300, alpha = 10, eps = 0.8;
    const double sigma = 5.6693e-8;
    auto balance = [&](double ts) {
        return k * (t1 - ts) / (thickness * 1e-3) - alpha * (ts - t0) - eps * sigma * (std::pow(ts, 4) - std::pow(t0, 4));
    };
    double lo = t0, hi = t1;
    for (int i = 0; i < 200; ++i)
        (balance(0.5 * (lo + hi)) > 0 ? lo : hi) = 0.5 * (lo + hi);
    const double surface = 0.5 * (lo + hi);

    TGrid grid;
    MakeGrid(grid, {StructuredBlock{{5, 6}, Spaced(0, thickness, 8), {1, 2, 3, 4}}}, 1);
    SetConductivity(grid, 1, k);
    THeatProblem problem('Z');
    const std::vector<Condition> conditions{{1, 3, t1, Held}, {3, 3, t0, alpha, eps}};
    for (int pass = 0; pass < 30; ++pass) {
        ASSERT_TRUE(Assemble(grid, problem, conditions, pass == 0));
        SolveAndStore(grid, problem);
    }
    Reconstruct(grid, problem);
    const TBound &top = grid.bounds.At(BoundWithId(grid, 3));
    EXPECT_NEAR(top.values.Item(top.values.IndexOf(u"Tw")).data[1], surface, 1e-6);
    // Without radiation the wall weight is the film's share: M = G / (G + a).
    problem.InitBound(grid.whole, Cells(grid, u"kapa").data.data(), Cells(grid, u"kapa").data.data(),
                      grid.bounds.At(BoundWithId(grid, 3)));
    TBound &film = grid.bounds.At(BoundWithId(grid, 3));
    problem.AddBoundHeatExchange(grid.whole, film, t0, alpha, 0, Cells(grid, u"T").data.data());
    const double g = film.heatConductance1[1];
    EXPECT_NEAR(film.heatWeights[1], g / (g + alpha * 1e-3), 1e-15);
}

// One well-conducting ring cooled on its outer face: T - T0 = (Ti - T0)
// exp(-t / tau) with tau = rho c V / (h A); backward Euler steps converge to it
// at first order.
TEST(HeatProblem, LumpedTransientDecaysExponentially) {
    const double x0 = 2, x1 = 3, height = 1, k = 1e4, rhoC = 2e6, h = 50, t0 = 300, ti = 400;
    const double volume = Pi * (x1 * x1 - x0 * x0) * height;
    const double area = 2 * Pi * x1 * height;
    const double tau = rhoC * volume / (h * area);  // ms with lengths in mm
    auto run = [&](int steps) {
        TGrid grid;
        MakeGrid(grid, {StructuredBlock{{x0, 2.5, x1}, {0, height}, {1, 2, 3, 4}}}, 1, 0, ti);
        SetConductivity(grid, 1, k);
        std::fill(Cells(grid, u"tau").data.begin(), Cells(grid, u"tau").data.end(), rhoC);
        THeatProblem problem('Z');
        const double dt = tau / steps;
        for (int step = 0; step < steps; ++step) {
            EXPECT_TRUE(Assemble(grid, problem, {{2, 3, t0, h}}, step == 0));
            grid.CopyValue(u"T", u"T_old");
            EXPECT_TRUE(problem.AddTransientTerms(grid, dt));
            problem.LoadTemperature(grid);
            SolveAndStore(grid, problem);
        }
        return Cells(grid, u"T").data[1] - (t0 + (ti - t0) * std::exp(-1.0));
    };
    const double coarse = run(10);
    const double fine = run(20);
    EXPECT_LT(std::fabs(fine), 0.03 * (ti - t0));
    EXPECT_NEAR(coarse / fine, 2.0, 0.2);
}

TEST(HeatProblem, RowsOfOneAndSeveralSectors) {
    for (int sectors : {1, 3}) {
        SCOPED_TRACE(sectors);
        TGrid grid;
        MakeGrid(grid,
                 {StructuredBlock{{1, 2, 3}, {0, 1}, {1, 2, 3, 4}}, StructuredBlock{{1, 2, 3}, {1, 2}, {3, 5, 6, 7}}},
                 sectors, 2);
        THeatProblem problem('Z');
        problem.sectors = sectors;
        ASSERT_TRUE(problem.AllocateMatrix(grid.whole, 'N', 2));
        EXPECT_EQ(problem.unknownCount, sectors * 4 + 2);
        EXPECT_EQ(problem.matrix.Row(1).Capacity(), sectors == 1 ? 4 : 6);
        EXPECT_EQ(problem.matrix.Row(problem.unknownCount).Capacity(), 0);
        const double *kapa = Cells(grid, u"kapa").data.data();
        ASSERT_TRUE(problem.AddPlaneConduction(grid.whole, kapa, kapa));
        ASSERT_TRUE(problem.AddAzimuthalConduction(grid.whole, kapa));
        for (int u = 1; u <= sectors * 4; ++u) {
            const TSparseRow &row = problem.matrix.Row(u);
            // One neighbour in the block, none across the bound between the
            // blocks, two sectors around (one with two sectors: joined twice).
            EXPECT_EQ(row.Count(), 1 + (sectors > 1 ? 2 : 0)) << u;
            EXPECT_LE(row.Count(), row.Capacity());
            // Pure conduction: the coefficients sum to minus the diagonal.
            double sum = 0;
            for (int i = 0; i < row.Count(); ++i)
                sum += row.Coefficient(i);
            EXPECT_NEAR(sum, -row.d, 1e-12 * std::fabs(row.d));
            EXPECT_TRUE(row.Check());
        }
        // Different blocks meet only through their bound's kind.
        const int cellOfUpper = 3;
        EXPECT_EQ(problem.matrix.Row(1).CoefficientOf(cellOfUpper), 0);
        problem.ResetMatrix();
        EXPECT_EQ(problem.matrix.Row(1).Count(), 0);
        EXPECT_EQ(problem.matrix.Row(1).Capacity(), sectors == 1 ? 4 : 6);
    }
}

TEST(HeatProblem, AmbientBoundHoldsTheWallAtTheAmbientTemperature) {
    TGrid grid;
    MakeGrid(grid, {StructuredBlock{{1, 2}, {0, 1}, {1, 2, 3, 4}}}, 1);
    SetConductivity(grid, 1, 1);
    THeatProblem problem('Z');
    ASSERT_TRUE(Assemble(grid, problem, {}));
    TBound &bound = grid.bounds.At(BoundWithId(grid, 2));
    ASSERT_TRUE(problem.AddBoundAmbient(grid.whole, bound, 300, 100000.0));
    // Tw = wall + weight T_cell: a cell at 400 K leaves the wall within 0.2 K
    // of 300 K (G = 1 / 0.5 against a = 100).
    const double tw = bound.heatWall[1] + bound.heatWeights[1] * 400;
    EXPECT_NEAR(tw, 300 + 100 * 2 / 102.0, 1e-9);
    EXPECT_LT(tw - 300, 2.0);
}

TEST(HeatProblem, NodeRowsReproduceUniformAndLinearFields) {
    TGrid grid;
    StructuredBlock block{Spaced(1, 3, 4), Spaced(0, 2, 4), {1, 2, 3, 4}};
    MakeGrid(grid, {block}, 1);
    THeatProblem problem('Z');
    problem.sectors = 1;
    ASSERT_TRUE(problem.AllocateMatrix(grid.whole, 'N', 0));
    const double *kapa = Cells(grid, u"kapa").data.data();
    ASSERT_TRUE(problem.BuildNodeRows(grid.whole, kapa, kapa, true));
    TValue &t = Cells(grid, u"T");
    TValue &nodes = Nodes(grid, u"T");
    auto linear = [](const TPoint &p) { return 300 + 4 * p.x - 3 * p.y; };
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        t.data[static_cast<std::size_t>(c)] = linear(grid.whole.CellAt(c).centre);
    ASSERT_TRUE(problem.ComputeNodeTemperatures(grid, t.data.data(), nodes.data.data(), false, 1));
    for (int j = 1; j <= grid.whole.NNodes(); ++j) {
        const TPoint &node = grid.whole.NodeAt(j);
        if (grid.whole.nodeCells[static_cast<std::size_t>(j)].closed) {
            EXPECT_NEAR(nodes.data[static_cast<std::size_t>(j)], linear(node), 1e-10) << "inner node " << j;
        }
    }
    // A uniform field gives every node its value.
    std::fill(t.data.begin(), t.data.end(), 321.0);
    ASSERT_TRUE(problem.ComputeNodeTemperatures(grid, t.data.data(), nodes.data.data(), false, 1));
    for (int j = 1; j <= grid.whole.NNodes(); ++j)
        EXPECT_NEAR(nodes.data[static_cast<std::size_t>(j)], 321.0, 1e-9) << j;
    // The gradient of the linear field, in K/m.
    for (int c = 1; c <= grid.whole.NCells(); ++c)
        t.data[static_cast<std::size_t>(c)] = linear(grid.whole.CellAt(c).centre);
    ASSERT_TRUE(problem.ComputeNodeTemperatures(grid, t.data.data(), nodes.data.data(), false, 1));
    ASSERT_TRUE(ComputeGradient(grid, 1));
    const int inner = 6;  // second row, second column: all its nodes are inner
    EXPECT_NEAR(Cells(grid, u"dTdx").data[inner], 4000, 1e-6);
    EXPECT_NEAR(Cells(grid, u"dTdy").data[inner], -3000, 1e-6);
}

TEST(HeatProblem, CrossDiffusionIsConservativeAndVanishesOnRectangles) {
    TGrid grid;
    StructuredBlock block{Spaced(1, 3, 4), Spaced(0, 2, 4), {1, 2, 3, 4}};
    MakeGrid(grid, {block}, 1);
    THeatProblem problem('Z');
    problem.sectors = 1;
    ASSERT_TRUE(problem.AllocateMatrix(grid.whole, 'N', 0));
    const double *kapa = Cells(grid, u"kapa").data.data();
    std::vector<double> nodeT(static_cast<std::size_t>(grid.whole.NNodes()) + 1);
    for (int j = 1; j <= grid.whole.NNodes(); ++j)
        nodeT[static_cast<std::size_t>(j)] = 300 + 7 * grid.whole.NodeAt(j).y + grid.whole.NodeAt(j).x;
    ASSERT_TRUE(problem.AddCrossDiffusion(grid.whole, kapa, kapa, nodeT.data()));
    for (int u = 1; u <= problem.unknownCount; ++u)
        EXPECT_NEAR(problem.matrix.Row(u).c, 0, 1e-12);

    // Sheared cells: the corrections move heat between cells and create none.
    TGrid sheared;
    {
        solver_testing::TempFolder folder;
        solver_testing::WriteBytes(folder.File("p.kvr"), solver_testing::ProjectText({block}));
        ASSERT_EQ(platform::Utf16ToUtf8(sheared.ReadGrid(folder.File("p.kvr"), u"%Geometry", 1)), "");
        TGridBlock &b = sheared.Block(1);
        for (int i = 1; i <= b.NNodes(); ++i) {
            TPoint &p = b.NodeAt(i);
            if (p.x > 1 && p.x < 3 && p.y > 0 && p.y < 2)
                p.x += 0.15 * (p.y - 1);
        }
        ASSERT_TRUE(sheared.Build());
        ASSERT_TRUE(sheared.AddHeatValues(0, 1, 300));
    }
    THeatProblem skew('Z');
    skew.sectors = 1;
    ASSERT_TRUE(skew.AllocateMatrix(sheared.whole, 'N', 0));
    for (int j = 1; j <= sheared.whole.NNodes(); ++j)
        nodeT[static_cast<std::size_t>(j)] = 300 + 7 * sheared.whole.NodeAt(j).y;
    ASSERT_TRUE(skew.AddCrossDiffusion(sheared.whole, kapa, kapa, nodeT.data()));
    double total = 0, moved = 0;
    for (int u = 1; u <= skew.unknownCount; ++u) {
        total += skew.matrix.Row(u).c;
        moved += std::fabs(skew.matrix.Row(u).c);
    }
    EXPECT_GT(moved, 1e-3);
    EXPECT_NEAR(total, 0, 1e-12 * moved);
}

TEST(HeatProblem, NegativeAreaStopsThePlaneConduction) {
    TGrid grid;
    MakeGrid(grid, {StructuredBlock{{1, 2, 3}, {0, 1}, {1, 2, 3, 4}}}, 1);
    // A centroid moved across its cell's edge.
    grid.whole.CellAt(1).centre.x = 2.5;
    THeatProblem problem('Z');
    problem.sectors = 1;
    ASSERT_TRUE(problem.AllocateMatrix(grid.whole, 'N', 0));
    solver_testing::MessageCapture messages;
    const double *kapa = Cells(grid, u"kapa").data.data();
    EXPECT_FALSE(problem.AddPlaneConduction(grid.whole, kapa, kapa));
    EXPECT_TRUE(messages.Contains("Error: negative area."));
}

TEST(HeatProblem, SolutionTransferAndResidual) {
    TGrid grid;
    MakeGrid(grid, {StructuredBlock{{1, 2, 3}, {0, 1}, {1, 2, 3, 4}}}, 2, 1);
    THeatProblem problem('Z');
    problem.sectors = 2;
    ASSERT_TRUE(problem.AllocateMatrix(grid.whole, 'N', 1));
    TValue &t = Cells(grid, u"T");
    for (int u = 1; u <= problem.unknownCount; ++u)
        t.data[static_cast<std::size_t>(u)] = 300 + u;
    problem.LoadTemperature(grid);
    EXPECT_EQ(problem.matrix.Row(5).x, 305);
    std::vector<double> copy(static_cast<std::size_t>(problem.unknownCount) + 1);
    problem.CopySolution(copy.data());
    EXPECT_EQ(copy[5], 305);
    // Rows: u joined to u + 1 with G = 1, and a constant.
    for (int u = 1; u < problem.unknownCount; ++u) {
        problem.matrix.Row(u).d = -1;
        problem.matrix.Row(u).Add(1.0, u + 1);
        problem.matrix.Row(u).c = 0.5;
    }
    // Each row: -T_u + T_(u+1) + 0.5 = 1.5; the last row is empty.
    EXPECT_NEAR(problem.ResidualNorm(copy.data()), std::sqrt(4 * 1.5 * 1.5), 1e-12);
    problem.matrix.Row(3).x = 1;
    ASSERT_TRUE(problem.StoreTemperature(grid));
    EXPECT_EQ(t.data[3], 1);

    TGrid empty;
    THeatProblem none('P');
    solver_testing::MessageCapture messages;
    EXPECT_FALSE(none.StoreTemperature(empty));
    EXPECT_TRUE(messages.Contains("ERROR: Value not found."));
}

}  // namespace
