#pragma once

#include "solver/model/GridModel.h"
#include "solver/rays/Emitter.h"
#include "solver/rays/RayContext.h"
#include "solver/rays/Scene.h"

#include <cstdint>
#include <string>

// One ray's life after its emission: it enters the lamp at the heterostructure,
// walks from cell to cell of the lamp grid, is weakened by each block's
// absorption, scattered, absorbed or converted in blocks filled with a
// conversion medium, meets the optics of every bound on its way, and ends when
// it leaves the lamp, fades below the minimum intensity or is lost.
//
// Every bit of energy a ray loses is tallied (in units of ray weight times
// photon energy in eV, 1239 / wavelength): in the lamp grid's cell value "W"
// (split over the azimuthal sectors the path crosses), or in the absorbed-energy
// tally of the surface of the bound where it was lost. So per ray, what was
// emitted equals what it carries at the end plus what the tallies received.
// A thread with tallies of its own (a ray pass) adds to those, to be added to
// the scene after the pass; otherwise the scene's tallies change by atomic
// additions. Everything else a ray touches is its own record and its thread's
// material copy, so threads walk rays at once.
//
// Lengths in mm (layer thicknesses and medium paths in micrometres inside the
// media), absorption coefficients k in 1/cm: the walk weakens a ray by
// exp(-0.1 k s) over s mm.

// Passes of the cell walk in one ray's life (cells crossed and events in
// conversion media): far beyond a ray that meets 500000 bounds a few cells
// apart, or that a medium of a real phosphor scatters. A ray that reaches it
// is lost (RayOutcome::Stalled, or EndlessScattering when most of its passes
// were events in a medium).
constexpr std::int64_t MaxWalkSteps = MaxScatteringSteps;

// The walk of one ray already placed in a block and cell. True when it ended
// normally (thread.outcome: Left, Faded or Absorbed); false when it was lost,
// stopped or could not be evaluated (the outcome says which). Counts nothing:
// the run counts a false ray once as failed.
bool TraceOneRay(TRayState &ray, TRayThread &thread);

// Places a ray emitted from the dice on the heterostructure of the scene: the
// segment under it, its conversion layer (whose losses go to the heterostructure
// surface's tally), the block above and its cell. True when the ray starts in
// a block above 0 of a material that is not opaque, in a cell.
bool EmitAtHeterostructure(TRayState &ray, TRayThread &thread);

// The walk from cell to cell with absorption coefficient kappa (1/mm) until a
// bound: its number, or 0 (the ray faded, was absorbed in a medium, or is lost).
int WalkCells(TRayState &ray, double kappa, TRayThread &thread);

// The segment of the bound (1 .. node count - 1) where the ray meets it: from
// the cell and its exit edge, or without a cell the segment the ray hit; -1.
int FindBoundSegment(int bound, const TRayState &ray, const TScene &scene);

// Distance along the direction from the point to the plane through the axis at
// azimuth phi; -1 for a direction parallel to it.
double SectorPlaneDistance(double phi, const TPoint &direction, const TPoint &point);

// The energy lost on a path of the given length from start to end inside cell
// of the lamp grid, to the grid's "W" per azimuthal sector in proportion to the
// length of path in each.
void SplitOverSectors(const TPoint &start, const TScene &scene, const TPoint &end, const TPoint &direction,
                      int cell, double energy, double path);

// Photon energy in eV (1239 / wavelength; 0 below 10 nm).
double RayPhotonEnergy(double wavelengthNm);
