#pragma once

#include "outside/solver/front/RunDrive.h"
#include "outside/solver/front/RunRays.h"

#include <string>
#include <vector>

// The figures a lamp engineer looks for first, read from the files a run
// wrote: colour from the far-field file (the output spectrum's line of
// "#FarFieldGist": x, y, colour temperature, colour rendering index and the
// spectrum itself), flux from the photometric file (lumens per lamp, input
// watts: the electric power of the dice). The radiant flux is the luminous
// flux over the luminous efficacy of the output spectrum, weighted by the same
// V(lambda) as the ray tracer's. Before them the drive the run stated, which
// the front takes from the run's message lines; in circuit mode with the
// supply's power, and the efficacy per supply watt beside the dice's; then
// each die the run found beyond its type's I-V data (the figures are then an
// extrapolation). A pass that lost rays (fewer than stop the run) has them
// said beside its figures, and a pass that a stop ended says how many of its
// rays it traced.
struct TLampFigures {
    TRunDrive drive;
    TRunRays rays;
    bool colour = false;  // the far-field file gave the colour figures
    double x = 0, y = 0, cctK = 0, duv = 0, cri = 0;
    double outputEnergy = 0;  // the output spectrum's total: the light that left
    double tristimulusOut = 0;  // its X + Y + Z: the visible part of it
    bool flux = false;  // the photometric file gave the flux figures
    double electricalW = 0, luminousLm = 0, radiantW = 0, efficacyLmPerW = 0;
    bool radiantKnown = true;  // false where the lumens cannot scale the spectrum to watts
};

// The output-spectrum line of a far-field file's text. "" on success, else
// what is wrong with the text.
std::string ReadFarFieldColour(const std::string &ffrText, TLampFigures &figures);
// Lumens per lamp and input watts of a photometric file's text (needs the
// colour figures first, for the efficacy of the radiation).
std::string ReadPhotometricFlux(const std::string &iesText, TLampFigures &figures);

// The largest |Duv| at which light has a colour temperature and a rendering index.
constexpr double MaxDuvForColourTemperature = 0.05;

// Duv: the signed distance in CIE 1960 (u, v) from the chromaticity to the
// nearest point of the Planckian locus, positive above the locus.
double PlanckianDuv(double x, double y);

// The figures of the files a run wrote: the far-field file (colour) and the
// photometric file (flux; "" when the run wrote none), after the run's drive
// and with the rays its last pass lost. False when the far-field file gives no
// colour figures.
bool ReadLampFigures(const std::string &ffrFile, const std::string &iesFile, const TRunDrive &drive,
                     const TRunRays &rays, TLampFigures &figures);

// A figure by name and value with its unit ("Luminous flux", "120.50 lm"),
// in the order a lamp engineer reads them, the drive first; none without
// colour figures. Each colour row reads "none: " and the reason where
// MissingColourReason gives one.
struct TLampFigureRow {
    std::string name, value;
};
std::vector<TLampFigureRow> LampFigureRows(const TLampFigures &figures);

// Why figures with colour have no flux figures: "" when they have them; "a
// pass of 10 rays or fewer makes no photometry" (the solver leaves the
// photometric tallies of such a pass empty and writes no photometric file);
// else "no photometric file" (the module option SaveIES is off).
std::string MissingFluxReason(const TLampFigures &figures);

// Why figures read from the files have no colour: "" when they have it;
// "a pass of 10 rays or fewer makes no photometry" (its far-field spectrum
// stands on next to no light, as its flux would), NoColourReason's when no
// (visible) light left the lamp, "no far-field file" when none was read.
std::string MissingColourReason(const TLampFigures &figures);

// The rows as text under "Lamp figures:", one a line; "" when no far-field
// file was read.
std::string FormatLampFigures(const TLampFigures &figures);
