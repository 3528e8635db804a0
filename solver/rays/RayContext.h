#pragma once

#include "phosphor/model/Convers.h"
#include "solver/rays/RayRandom.h"
#include "solver/rays/Scene.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TConversList;
class TSpectralTable;

// Why a ray's walk ended (TraceOneRay): the run counts a ray that did not end
// normally once, as failed.
enum class RayOutcome : int {
    Running = 0,
    Left,          // no surface ahead within three far-field radii
    Faded,         // weight at or below the minimum intensity
    Absorbed,      // weight 0 at a bound or in a medium
    Lost,          // no exit from a cell, a cell outside the grid, no way back in
    Stopped,       // the stop-all flag
    SpectralError, // the material optics could not be evaluated at its wavelength
    TooManyInteractions,
    NoSegment,     // the bound segment of a hit could not be found
    InternalError, // a surface hit on a segment the surface does not have
    Stalled,       // no progress: the same cells or point again, or a bound of the walk reached
    // The walk's bound reached with most of its steps events in a conversion
    // medium: a medium that scatters so strongly that the ray cannot be
    // followed to its end.
    EndlessScattering,
};

// The settings of one ray pass that every ray thread reads, and the few things
// the threads change (only by atomic operations). Made and filled by the run
// driver before the parallel region; lives until after it.
struct TRayPass {
    TScene *scene = nullptr;
    // Conversion media of blocks (their index in the materials), prepared for
    // the pass; and the medium of the heterostructure's layer (null: none).
    const TConversList *media = nullptr;
    const TConvers *layerMedium = nullptr;
    // Lock-free material optics over wavelength (null: evaluated under the
    // spectral lock when the scene has wavelength-dependent materials).
    const TSpectralTable *spectral = nullptr;
    double iMin = 0.01;            // "Imin"
    double farFieldRadius = 1000;  // "Radius", mm
    double refractiveIndex = 1.0;  // "RefInd" of the space around the lamp
    double temperatureK = 300;     // "T" of the ray parameters
    // Conversion in a block at its cell's temperature (the grid's "T") rather
    // than at temperatureK.
    bool conversionAtCellTemperature = false;
    // Watts per unit of ray weight times eV (the emission set-up's power scale).
    double powerScale = 1.0;
    // Set by a ray that cannot go on (a spectral failure); it and the stops
    // of the pass and of the loop are read once per pass of every loop of the
    // walk, so that a stop ends a ray in flight at once.
    std::atomic<bool> *stopAll = nullptr;
    const std::atomic<bool> *stopRayPass = nullptr;
    const std::atomic<bool> *stopLoop = nullptr;
    // One line per pass for faults that only a broken scene can cause.
    mutable std::atomic<bool> internalErrorSent{false};
    // Per block of the lamp grid: a faceted-lens block ("slvLENS" with facets).
    std::vector<std::uint8_t> lensBlocks;
    // The lamp grid's cell edges as profile segments with the cell across,
    // cell by cell (edge k of cell c at cellEdges[edgeStart[c] + k - 1]), so
    // that the walk reads a cell's edges side by side and never rebuilds them.
    struct TCellEdge {
        TCellEdge(const TSurfaceSegment &edge, int cellAcross) : segment(edge), terms(edge), across(cellAcross) {}

        TSurfaceSegment segment;
        TSegmentTerms terms;
        int across = 0;
        // The same edge among the edges of the cell across (1..n), 0 none.
        int backEdge = 0;
        // The bound the edge lies on (0 an inner edge) and the bound's
        // segment there (-1 none).
        int bound = 0;
        int boundSegment = -1;
    };
    std::vector<TCellEdge> cellEdges;
    std::vector<std::size_t> edgeStart;
};

// Fills what the pass derives from the scene: the cell edges, the lens blocks,
// the layer medium of the heterostructure (from its bound optics and media)
// and, when the scene has wavelength-dependent materials and a table is given,
// the table over the wavelengths the pass can meet. The scene, media and
// settings are set first; the walk needs the cell edges.
void PrepareRayPass(TRayPass &pass, TSpectralTable *table);

// One thread's additions to a shared array of tallies, kept apart during a
// pass: every ray adds to the same few entries (the cells over the die, the
// surfaces near it), and shared atomic additions there keep the threads
// waiting on each other's cache lines. Pages are made on first touch, so a
// thread holds only what its rays reached.
class TTallyBuffer {
  public:
    // Empty, for an array of the given size.
    void Reset(std::size_t n) {
        size = n;
        pages.clear();
        pages.resize((n + PageSize - 1) / PageSize);
    }
    void Add(std::size_t at, double x) {
        std::unique_ptr<double[]> &page = pages[at / PageSize];
        if (!page)
            page = std::make_unique<double[]>(PageSize);
        page[at % PageSize] += x;
    }
    // Every entry 0; the pages made stay for reuse.
    void Zero() {
        for (std::unique_ptr<double[]> &page : pages)
            if (page)
                std::fill(page.get(), page.get() + PageSize, 0.0);
    }
    // target[i] += the buffer's entry i, in index order.
    void AddTo(double *target, std::size_t n) const {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (!pages[p])
                continue;
            for (std::size_t i = 0; i < PageSize && p * PageSize + i < std::min(n, size); ++i)
                target[p * PageSize + i] += pages[p][i];
        }
    }

  private:
    static constexpr std::size_t PageSize = 256;
    std::vector<std::unique_ptr<double[]>> pages;
    std::size_t size = 0;
};

// The tallies of a share of a pass (a chunk of its rays): the lamp grid's "W"
// and, per surface, its "W" and absorbed energy. Added to the scene in the
// order of the shares, so that the sums do not depend on the thread count.
struct TRayTallies {
    // Sized to the scene's tallies and emptied.
    void Begin(const TScene &scene);
    // Emptied, for the next share of the same scene.
    void Zero();
    // Adds everything to the scene's tallies.
    void AddTo(TScene &scene) const;

    TTallyBuffer cellW;
    std::vector<TTallyBuffer> surfaceW;         // by surface number
    std::vector<TTallyBuffer> surfaceAbsorbed;  // by surface number
};

// What one ray thread owns: its random stream, its copy of the material
// optics (made once per ray, its storage reused by the thread's next ray) and,
// during a pass, the tallies and the rays left to emit from each cell of the
// dice of the chunk it traces (its part of the emission set-up's counts).
// Aligned to a cache line, so that records of several threads side by side in
// an array do not share one.
struct alignas(64) TRayThread {
    TRandomStream &Random() { return *random; }

    const TRayPass *pass = nullptr;
    TRandomStream *random = nullptr;
    std::vector<TMaterialOptics> materials;
    // The extinction of the medium and wavelength of the last conversion step.
    TExtinction extinction;
    RayOutcome outcome = RayOutcome::Running;
    // What the ray in flight spent of the walk's bounds (TraceOneRay starts
    // them at 0): passes of the cell walk, and retries of a cell without exit.
    std::int64_t walkSteps = 0;
    int retries = 0;
    // Of the walk's passes, those that were events in a conversion medium,
    // and the medium of the last of them.
    std::int64_t mediumEvents = 0;
    const TConvers *scatteringMedium = nullptr;
    // The medium of a conversion layer the ray in flight left at the layer's
    // bound of events (EmitAtHeterostructure starts it at null).
    const TConvers *layerBoundMedium = nullptr;
    // Null: the walk adds straight to the scene's tallies (atomically).
    TRayTallies *tallies = nullptr;
    std::vector<double> cellRays;
};
