#pragma once

#include "solver/model/GridBuild.h"
#include "solver/model/GridModel.h"

#include <cstdint>
#include <vector>

struct TDie;

// Records of ray emission: one ray in flight and the scene's emission source.
// Lengths in mm, wavelengths in nm.

// One ray in flight, made per ray by the ray-tracing run.
struct TRayState {
    TPoint position;
    TPoint direction;  // unit
    TPoint work1;
    TPoint work2;
    double weight = 1.0;
    double wavelength = 400.0;
    std::uint8_t flag = 1;
    int startBlock = 0;
    int emittingCell = 0;
    int block = 0;  // 0: the space around the lamp
    int previousCellMark = 0;
    int interactions = 0;
    int hitSegment = 0;  // the profile segment of the last surface hit, -1 none
    int cell = 0;        // cell of the merged lamp grid, 0 none
    int exitEdge = 0;
};

// One emitting block of the dice grid.
struct TEmitterBlock {
    TDie *die = nullptr;
    double share = 0;
    int cellCount = 0;
    int firstCell = 0;
};

// Where rays start: the dice, a point or a disc (the heterostructure, whose
// radius, axis, frame and centre the optical set-up fills).
struct TEmitter {
    void Init() { *this = TEmitter(); }
    void Destroy() { Init(); }
    void SetBlockCount(int n) { blocks.assign(static_cast<std::size_t>(n > 0 ? n : 0) + 1, TEmitterBlock()); }
    int NBlocks() const { return static_cast<int>(blocks.size()) - 1; }

    std::vector<TEmitterBlock> blocks = std::vector<TEmitterBlock>(1);
    const TGridBlock *cells = nullptr;  // the emitting grid's cells
    int nCells = 0;
    int one = 1;
    int kind = 1;  // 1 point source, 2 disc, 4 LED dice
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
    double half = 0.5;
    double step = 1e-8;
    double radius = 0;
    std::vector<double> cellRays;
    TPoint axis = [] {
        TPoint z;
        z.z = 1;
        return z;
    }();
    TPoint centre;
    TLocalFrame frame;
    // The emission distribution code at the heterostructure: ray parameter "Distr" + 1.
    int distribution = 0;
};
