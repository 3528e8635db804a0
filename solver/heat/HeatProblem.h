#pragma once

#include "solver/heat/BiCGStab.h"
#include "solver/heat/SparseMatrix.h"

#include <vector>

class TGrid;
class TGridBlock;
struct TBound;

// One share of the overlap between a dice cell and the heterostructure bound of
// the lamp: the part of dice cell `cell` (area in mm^2) that lies over edge
// `ring` of the bound in sector `sector`.
struct TDiceShare {
    int cell = 0;
    int ring = 0;
    int sector = 0;
    double area = 0;
};

// The cell-centred finite-volume heat problem of one grid (Patankar 1980,
// Numerical Heat Transfer and Fluid Flow, ch. 4): one unknown per cell and
// azimuthal sector, plus one per dice cell in the lamp problem. Unknown
// j + (k - 1) C is cell j of sector k (C cells), unknown n C + i dice cell i;
// row u of the matrix is the equation of unknown u (d x + sum a x + c = 0, heat
// flowing into the cell entered as c += P, a conductance G as d -= G, a += G).
//
// Tag 'Z': the grid is the meridian section of an axisymmetric lamp (x the
// radius) cut into n sectors; 'P': a plane grid. Lengths in mm, conductivities
// in W/m/K, so conductances come out 1000 times their value in W/K; heat in W
// is entered times 1000, coefficients per area (W/m^2/K) times 0.001, thermal
// resistances (m^2 K/W) times 1000, heat capacities (J/K/m^3 times mm^3) times
// 0.001 with time steps in ms.
//
// Conductivity arrays are indexed by cell (1..C); cell and node value arrays
// hold one slice per sector (cell j of sector k at j + (k - 1) C, node j at
// j + (k - 1) N). Failures are posted to the host and returned as false.
class THeatProblem {
  public:
    explicit THeatProblem(char tag = 'Z') { Init(tag); }

    void Init(char tag);
    void Destroy();

    // n C + D rows with x = 0; lamp rows get room for their corner count (+ 2
    // with several sectors), dice rows grow as entries come.
    bool AllocateMatrix(const TGridBlock &whole, char kind, int diceCells);
    // Empties every row and keeps its room.
    void ResetMatrix();

    // Conduction across every inner edge between two cells of one block, in
    // every sector. False with "Error: negative area." when a cell's centroid
    // does not lie inside the edge's side (the terms added so far stay).
    bool AddPlaneConduction(const TGridBlock &whole, const double *kx, const double *ky);
    // Conduction between neighbouring sectors; nothing with one sector.
    bool AddAzimuthalConduction(const TGridBlock &whole, const double *k);
    // Dice cell i joined to the lamp cells on both sides of the
    // heterostructure bound, for every share.
    bool AddDiceCoupling(const TGridBlock &whole, const TBound &bound, const double *k,
                         const std::vector<TDiceShare> &shares);
    // c += V s q for every lamp cell and sector ("Volume" of the grid); returns
    // the sum of the added terms.
    double AddVolumeSource(TGrid &lamp, const double *q, double scale);
    // Backward Euler heat capacity of every lamp cell ("Volume", "tau",
    // "T_old"); dt in ms. False when a column is missing.
    bool AddTransientTerms(TGrid &lamp, double dt);
    // The explicit correction for edges not perpendicular to the line between
    // the two centroids, from the node temperatures.
    bool AddCrossDiffusion(const TGridBlock &whole, const double *kx, const double *ky, const double *nodeT);

    // Every side and edge: wall constant 0, weights 1, half-cell conductance
    // k_n / h of the side's cell.
    void InitBound(const TGridBlock &whole, const double *kx, const double *ky, TBound &bound);
    // Kind 0: the two cells of an internal bound joined through the wall.
    bool AddBoundContinuity(const TGridBlock &whole, TBound &bound);
    // Kind 4: as kind 0 through a thermal resistance (m^2 K/W); a negative or
    // non-finite resistance is refused.
    bool AddBoundResistance(const TGridBlock &whole, TBound &bound, double resistance);
    // Kind 3: convection (alpha, W/m^2/K) and radiation (eps) to t0, the
    // radiation linearised at the cell temperatures cellT.
    bool AddBoundHeatExchange(const TGridBlock &whole, TBound &bound, double t0, double alpha, double eps,
                              const double *cellT);
    // Kind -1: convection to the ambient temperature.
    bool AddBoundAmbient(const TGridBlock &whole, TBound &bound, double ambientK, double alpha);

    // The node interpolation rows (node matrix); without conductivities every
    // node is the weighted mean of its cells.
    bool BuildNodeRows(const TGridBlock &whole, const double *kx, const double *ky, bool firstTime);
    // Node temperatures of sector k from cell values, then the bounds' "Tw" of
    // that sector; with wall nodes, the nodes of external bounds off the axis
    // take the wall temperatures. False when an array is missing.
    bool ComputeNodeTemperatures(TGrid &grid, const double *cellValues, double *nodeValues, bool wallNodes,
                                 int sector);
    // "Flow" of every bound edge and sector and the bounds' total flows.
    void ComputeBoundFlows(TGrid &grid, const double *cellT);

    // Row x from the grid's "T" column (nothing without one).
    void LoadTemperature(TGrid &grid);
    // The grid's "T" from the rows' x; "ERROR: Value not found." without one.
    bool StoreTemperature(TGrid &grid);
    // array[u] = x of row u.
    void CopySolution(double *array) const;
    // ||A T + c|| with T from the array.
    double ResidualNorm(const double *temperatures) const;

    int CellCount() const { return cellCount; }
    int DiceCount() const { return diceCount; }
    int Unknown(int cell, int sector) const { return cell + (sector - 1) * cellCount; }

    int sectors = 1;
    int iterationLimit = 200;
    double tolerance = 1e-5;
    double relaxation = 0.9999;
    int unknownCount = 0;
    TSparseMatrix matrix;
    TSparseMatrix nodeMatrix;
    TSolveWork work;
    char discretisation = 'C';
    char tag = 'Z';

  private:
    // The swept face of an edge over one sector per unit length, 1 in a plane.
    double FaceFactor(double xa, double xb) const;
    void AddConductance(int u, int v, double g);

    int cellCount = 0;
    int diceCount = 0;
};

// "dTdx" and "dTdy" (K/m) of every cell of sector k from the node "T", by the
// Green-Gauss rule over the cell's edges. False with "Warning: Value not
// found." when a column is missing.
bool ComputeGradient(TGrid &grid, int sector);
