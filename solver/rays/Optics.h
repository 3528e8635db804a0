#pragma once

#include "platform/ConversionMedium.h"
#include "solver/rays/Scene.h"

#include <string>
#include <vector>

class TConversList;
class TGrid;
class TPhosphorList;

// The optical set-up of a lamp before ray tracing: every block's material optics
// and conversion medium, every bound's optical kind (smooth, mirror, matched
// indexes, thin conversion layer), the faceted-lens bounds, the scene surfaces,
// and the check of the heterostructure (the emitting bound on top of the dice).
// Block and bound parameters are the texts of the grid's parameter records;
// material values come from the grid's materials lines. Failures are the error
// texts that end the start of a job; checks post their messages to the host.

struct TOpticsSettings {
    double refractiveIndex = 1.0;  // "RefInd", the space around the lamp
    int facets = 0;                // of a faceted lens, 0 none
    // What the media's phosphor lines name (none when not given).
    const TPhosphorList *phosphors = nullptr;
};

// Lens kinds of the bounds of "slvLENS" blocks: 2 faceted, 1 a flat transition
// to a block that is not a lens (which must be straight and perpendicular to the
// axis); "" or the error text.
std::u16string CheckLensBlocks(TGrid &grid);


// Surfaces, material optics, conversion media of blocks and bound optics; marks
// the media in use and says a block's medium that converts nothing. "" or the
// error text.
std::u16string SetupOptics(TGrid *grid, TScene &scene, TConversList &media, const TOpticsSettings &settings);

// n and k of every block with user functions at the wavelength (nm) and
// temperature (K) into the ray's copy; false (posted) when a value is not positive.
bool SpectralIndex(std::vector<TMaterialOptics> &copy, double wavelengthNm, const TScene &scene,
                   double refractiveIndex, double temperatureK);
double MaterialAbsorption(int i, double wavelengthNm, const TScene &scene, double temperatureK);
double MaterialRefraction(int i, double wavelengthNm, const TScene &scene, double temperatureK);

// The heterostructure bound (by ID) as the emitter of rays: horizontal, internal,
// on top of an LED block, under a material that is not opaque, with a thin
// conversion layer if any. Fills the scene's emitter; true when usable.
bool CheckHeterostructure(TScene &scene, int heterostructureId, int distribution);
