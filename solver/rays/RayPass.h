#pragma once

#include "solver/rays/Emitter.h"
#include "solver/photometry/FarField.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One ray-tracing pass: the parallel loop over the rays (RayRegion) and the
// summary that follows it. The pass owns the far-field tallies it adds to; the
// physics of a ray (emission, the walk through the lamp with its own tallies
// in the grid and on the surfaces) comes from a TRayPhysics.
//
// The rays come in chunks of RayChunk, handed to the threads one at a time.
// Everything a ray does depends only on its chunk: the physics starts each
// chunk's random stream and share of the dice cells afresh, and the tallies of
// a chunk (pass sums, spectra, polar histogram, the far-field columns "W",
// "L" and "W0", the photometric tallies and the physics' own) are added up in
// chunk order. A pass thus gives the same results bit for bit on any number of
// threads.

// Rays of one chunk (1..RayChunk, RayChunk + 1.., and so on).
constexpr std::int64_t RayChunk = 10000;

// The physics of one ray, called by the ray threads. thread is 0..nThreads-1
// and each thread calls only with its own number; ray counts from 1.
class TRayPhysics {
  public:
    virtual ~TRayPhysics() = default;
    // Before and after the parallel loop, on the driver's thread.
    virtual void BeginPass(int nThreads, std::int64_t nChunks) {
        (void)nThreads;
        (void)nChunks;
    }
    virtual void EndPass() {}
    // Around each chunk's rays, on the thread that traces them; a chunk that a
    // stop skips gets neither call.
    virtual void BeginChunk(int thread, std::int64_t chunk) {
        (void)thread;
        (void)chunk;
    }
    virtual void EndChunk(int thread, std::int64_t chunk) {
        (void)thread;
        (void)chunk;
    }
    // Emission from the scene's source (EmitLedRay): position, direction,
    // wavelength and weight. False: the emission failed.
    virtual bool Emit(int thread, std::int64_t ray, TRayState &state) = 0;
    // The ray's life in the lamp (EmitAtHeterostructure, then TraceOneRay):
    // false when it was lost. Its final direction and weight are what leaves.
    virtual bool Trace(int thread, TRayState &state) = 0;
    // After Trace gave false on this thread: the name of the conversion medium
    // that scattered the ray without end; null when it was lost to the drawing
    // or its mesh.
    virtual const std::u16string *EndlessMedium(int thread) const {
        (void)thread;
        return nullptr;
    }
    // After Trace gave true: the name of the medium of a conversion layer the
    // ray left at the layer's bound of events, taken straight to a face; null
    // when it left every layer it crossed on its own.
    virtual const std::u16string *LayerBoundMedium(int thread) const {
        (void)thread;
        return nullptr;
    }
};

struct TRayPassSettings {
    std::int64_t nRays = 0;
    // 0 main pass, 1 and 2 passes of the heat loops (2 adds to the previous
    // pass), 3 one die of the preliminary pass.
    int mode = 0;
    int nThreads = 1;
    // Watts per unit of ray weight times eV.
    double powerScale = 1.0;
    // The solver's flags, read once per ray (null: never set).
    const std::atomic<bool> *stopComputations = nullptr;
    const std::atomic<bool> *stopRayPass = nullptr;
    const std::atomic<bool> *stopLoop = nullptr;
};

struct TRayPassResult {
    std::int64_t totalRays = 0;  // rays started
    std::int64_t failed = 0;     // emission, walk or registration failures
    std::int64_t endless = 0;    // of them, rays a medium scattered without end
    std::int64_t layerBound = 0; // traced rays taken to a layer's face at its bound
    // The media of those rays, each once, in the order met.
    std::vector<std::u16string> endlessMedia, layerBoundMedia;
    bool stopped = false;        // ended early by a flag or too many lost rays
    bool tooManyLost = false;
};

// What the summary reports beside the tallies.
struct TPassReport {
    // Heat plus light power of the dice, W.
    double inputPowerW = 0;
    // The lamp's diameter in metres (the scene's radius in mm x 0.002).
    double lampDiameterM = 0;
    // The project file's name without folder and extension.
    std::u16string lampName;
};

// The start of a pass: the photometric tallies cleared (set up over 0..360 x
// 0..180 degrees for the main pass when iesSwitch), the pass sums zeroed
// unless mode is 2.
void BeginRayPass(TFarField &farField, TIesTallies &ies, int mode, bool iesSwitch);

// The parallel loop: chunks of 10000 rays handed out dynamically to
// settings.nThreads threads. Sends "Stop ray tracing." once when a stop flag
// is seen, and the lost-rays error once when more than nRays / 20 rays failed
// (naming the conversion medium rather than the drawing when most of them were
// scattered without end).
TRayPassResult RayRegion(TRayPhysics &physics, TFarField &farField, TIesTallies &ies,
                         const TRayPassSettings &settings);

// What a main pass that ended early says in place of "Ray Tracing
// Completed.": "Ray Tracing Stopped at 45 %: 9100000 of 20000000 rays."
// (the percentage truncated, as the progress is).
std::u16string RayPassStoppedLine(std::int64_t traced, std::int64_t planned);

// What a pass says after its summary when some of its failed rays were lost to
// a conversion medium that scattered them without end: how many, in which
// media, why, what the figures stand on and where to look.
// "conversion medium Warm white", or "conversion media A, B".
std::u16string MediaText(const std::vector<std::u16string> &media);
std::u16string EndlessScatteringWarning(std::int64_t rays, const std::vector<std::u16string> &media);
// And when some of its traced rays left a conversion layer at its bound of
// events: the figures do not follow the rest of their way through the layer.
std::u16string LayerBoundWarning(std::int64_t rays, const std::vector<std::u16string> &media);

// The summary block after the loop, sent to the host and (main pass) kept in
// the far field's text lines; fills the photometric header, or marks the
// tallies empty when the pass counted 10 rays or fewer or no energy. False
// when the stop-computations flag is set (nothing is sent then).
bool RayPassSummary(const TRayPassResult &result, const TRayPassSettings &settings, TFarField &farField,
                    TIesTallies &ies, const TPassReport &report);

