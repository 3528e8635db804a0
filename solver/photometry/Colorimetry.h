#pragma once

class TAngularBin;

// Colour of a spectrum: CIE 1931 chromaticity, correlated colour temperature
// by Robertson's method over the Planckian-locus table, and the general colour
// rendering index Ra over the CIE 13.3 test colour samples 1 to 8 (CIE 13.3-1995)
// with a black body at the colour temperature as the reference, at every
// temperature and without chromatic adaptation. Wavelengths in nm, K.
//
// Everything here reads only the constant tables and writes only the bin it
// is given, so any number of threads may colour different bins at once.

// Black-body spectral radiance in relative units: 3.7415e15 / (exp(1.4388e7 /
// (lambda T)) - 1) / lambda^5 (Planck's law, c2 = 1.4388e7 nm K). Only ratios
// matter to the callers.
double PlanckRadiance(double wavelengthNm, double temperatureK);

// The CIE 1931 chromaticity (x, y) of a black body from the 1-nm
// colour-matching functions.
void PlanckChromaticity(double temperatureK, double &x, double &y);

// The correlated colour temperature of (x, y) from the Planckian-locus table:
// the last pair of neighbouring rows between which the signed distance to the
// isotemperature lines changes sign, interpolated by the distances; 0 when no
// pair brackets the point. Every pair is tested, the first one (1000 K to
// 1200 K) included.
double CorrelatedColourTemperature(double x, double y);

// Sets the bin's x, y and colour temperature from its samples (the sample of
// index k stands for the wavelength (k + 0.5) x width; only 360 < lambda < 830
// counts). With withRendering also its colour rendering index: 0 below 1000 K,
// else the mean of R1..R8 (each 100 - 4.6 dE in CIE 1964 U*V*W*; not clamped).
// An empty or all-dark bin gets x = y = 0 and temperature 0.
void ComputeCri(TAngularBin &bin, bool withRendering);

// The CIE 1988 photopic luminous efficiency V_M of a wavelength: the table
// entry of the whole nanometre (no interpolation), 0 outside 380..780 nm.
double PhotopicEfficiency(double wavelengthNm);

// The photon energy of the ray tracer in eV: 1239 / wavelength, 0 below 10 nm
// (the same rule as the ray walk's).
double PhotonEnergyEv(double wavelengthNm);

// Lumens per watt of radiation at the peak of V (CIE: K_m = 683 lm/W).
constexpr double LuminousEfficacyMax = 683.0;

// Whether any light left the lamp, from the energy of the rays that left (any
// unit; the output spectrum's total or the pass's radiant tally). Without
// light the figures made from it (chromaticity, colour temperature, Duv, Ra,
// the efficacy of the radiation) have no value: an empty spectrum's 0 is no
// colour, so they are said as none for NoLightReason. The amounts (lumens,
// watts, shares of the emitted rays) stay numbers: 0 of them holds.
bool NoLightLeft(double energyOut);
constexpr const char *NoLightReason = "no light left the lamp";

// Colour needs visible light: light whose tristimulus sum X + Y + Z (in its
// spectrum's units) is below 1e-16 has none, as ComputeCri takes a dark bin.
bool NoVisibleLight(double tristimulusSum);
constexpr const char *NoVisibleLightReason = "no visible light left the lamp";

// Why the light that left the lamp has no colour, "" when it has one:
// NoLightReason when none left (energyOut as for NoLightLeft), else
// NoVisibleLightReason when none of it is visible. Everything that says a
// colour of the light out (the solver's summary and colour step, the lamp
// figures) decides by this.
const char *NoColourReason(double energyOut, double tristimulusSum);

// x-bar + y-bar + z-bar of CIE 1931 at a wavelength, 0 outside the window
// ComputeCri counts (360 < lambda < 830).
double TristimulusWeight(double wavelengthNm);

// The tristimulus sum X + Y + Z of a bin's samples.
double TristimulusSum(const TAngularBin &bin);
