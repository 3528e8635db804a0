#pragma once

#include "solver/model/GridBuild.h"
#include "solver/model/GridModel.h"
#include "solver/rays/Emitter.h"
#include "solver/rays/RayRandom.h"

#include <cstdint>
#include <vector>

struct TDie;

// Where and how a ray starts: a position drawn from the emitter (the cells of
// the LED dice, a point or a disc), a wavelength from the die's photon sampling
// table, a direction from its type's radiation pattern, or all three from the
// type's ray file; and the direction samplers over a local frame.
//
// Lengths in mm, wavelengths in nm. Every routine draws only from the random
// stream it is given and writes nothing but the ray and the remaining ray
// counts it is given (each ray thread has its own), so the ray threads call
// them at once.

// The frame the direction samplers turn their directions into. Hemisphere 0:
// both hemispheres, -1: the lower one (z <= 0), otherwise the upper one.
struct TDirectionFrame {
    void Clear() {
        axis.Clear();
        second.Clear();
    }

    int hemisphere = 1;
    int one = 1;
    TPoint axis = [] {
        TPoint z;
        z.z = 1;
        return z;
    }();
    TPoint second;
    TLocalFrame frame;
};

// position += t direction.
void AdvanceRay(TRayState &ray, double t);
// Moves the ray off the emitter by the emitter's step along (s axis + direction),
// s the sign of direction . axis (+1 when 0).
void NudgeFromEmitter(TRayState &ray, const TEmitter &emitter);

// A cosine-weighted (Lambertian), isotropic or axial direction about the frame's
// z axis, folded into its hemisphere and turned into scene coordinates.
void SampleLambertian(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random);
void SampleIsotropic(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random);
void SampleParallel(TRayState &ray, const TDirectionFrame &frame, TRandomStream &random);

// A point uniform over the cell of the grid. Triangles directly; any other
// polygon as triangles (a quadrilateral by the diagonal inside it, others as a
// fan about the centre) chosen by area, with the same two numbers. A cell
// without area gives its centre. z is interpolated with x and y.
void SampleCellPoint(const TGridBlock &grid, const TCell &cell, double u1, double u2, TPoint &point);

// The emitting block of the emitter for a new ray, with the ray's position and
// its emitting cell (-1 when the block's die takes its rays from a ray file,
// which then gives the position). 0 when nothing can emit. remaining: the rays
// left per cell of the emitting grid (1..cell count); the block's cells are
// tried from a random one on for one with a ray left, which it loses.
int SampleEmitterPosition(const TEmitter &emitter, std::vector<double> &remaining, TRayState &ray, int &cell,
                          TRandomStream &random);

// The emission direction of a die with a radiation-pattern table at the
// wavelength: the polar cosine from the type's angle-sampling table.
void SampleDieDirection(const TDie &die, double wavelengthNm, TPoint &direction, TRandomStream &random);

// Ray-file attempts of one emission before it fails.
constexpr int MaxRayFileTries = 100;

// Emits one ray from the dice: weight 1 (or the ray file's relative flux),
// position, wavelength and direction. False when the block has no die, the
// sampled wavelength is below 1 nm, or the ray file fails or gives no ray
// inside the emitter radius in MaxRayFileTries attempts.
bool EmitLedRay(TRayState &ray, const TEmitter &emitter, std::vector<double> &remaining, TRandomStream &random);
