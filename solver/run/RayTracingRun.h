#pragma once

#include "solver/model/GridModel.h"

class TSurface;

// Pieces of the ray-tracing run of the solver (the run itself is TSolver's:
// SetupFarField, InitEmission, TraceRays, ComputeColour and WriteResults in
// RayTracingRun.cpp).

// Carries a bound's heat values to the surface grid of its surface of
// revolution: per profile edge e and division k of the surface grid, "T" is
// the bound's wall temperature "Tw", "Flow" its heat flow per area (W/mm^2; 0
// on the heterostructure) and "Qsurf" its released power "W" per area, both
// shared out over the divisions of a sector by their areas. Division k lies in
// the sector that holds its middle azimuth, so any division count works with
// any sector count. The surface's flow field sums the bound's flows (but on
// the heterostructure). False when the surface's node count differs from the
// bound's or a column is missing; a surface on the axis is left as it is.
bool FillSurfaceValues(TSurface &surface, TBound &bound, int sectors, bool heterostructure);
