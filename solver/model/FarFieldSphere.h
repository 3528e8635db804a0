#pragma once

#include "solver/model/GridModel.h"

#include <vector>

// The hemisphere of directions z >= 0, meshed as its orthographic projection on
// the unit disc: a square grid of N x N cells on [-1, 1]^2 keeps the cells that
// reach into the disc, cut at the circle. Nodes carry z = sqrt(1 - x^2 - y^2);
// a cell's area is the weight 1 / (N^2 z_c) (z_c the mean z of its nodes).
// table[H] (H = 1..N^2) is the grid cell made from square cell H, 0 for none;
// the table is resized to N^2 + 1 entries. N below 1 gives an empty grid.
void BuildFarFieldSphere(std::vector<int> &table, TGridBlock &grid, int n);
