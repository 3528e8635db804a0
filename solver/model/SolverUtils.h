#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small free routines of the solver library: number and file-name texts, the
// locked process-wide random generator, a direction from two angles, the
// faceted-lens radius table, the surface-temperature balance and an interval
// search. Wavelengths in nm, temperatures in K, angles in radians.

// "%1.4g" for 0.001 < |x| < 10000 or x = 0, else "%3.3e" ("." as the decimal point).
std::u16string FormatNumber(double x);
// Removes one trailing line feed.
void StripNewline(std::u16string &text);
// Cuts the text from the last "." of its file name (when there is one) and
// appends the extension, with a "." put in front unless it starts with one.
void ReplaceExtension(std::u16string &text, std::u16string_view extension);
// Copies the text into 8 bits; a character of 128 or more becomes '?' and makes
// the result false.
bool NarrowText(std::u16string_view text, std::string &narrow);

// The next number of the process-wide Park-Miller generator (seed 28 when the
// library is loaded, multiplier 16807, modulus 2^31 - 1), in (0, 1); one draw at
// a time under its own lock, from any thread.
double RandomUniform();
// The generator's seed, read or replaced under its lock: a ray pass hands it to
// unlocked streams of its threads and takes it back after the pass.
std::int64_t RandomSeed();
void SetRandomSeed(std::int64_t seed);
// The seed at load; every job starts from it again, so that a project run
// twice in one process gives the bytes of a run in a fresh one.
constexpr std::int64_t InitialRandomSeed = 28;

struct TPoint;
// direction = (r cos 2 pi u, r sin 2 pi u, c) with r = sqrt(1 - c^2), z negated
// when s < 0.5. Always true.
bool DirectionFromAngles(TPoint &direction, double u, double c, double s);

// The table of the distance from the centre to the side of a regular N-gon over
// the azimuth (N x 1000 steps from 0 to 2 pi), in units of the corner distance.
// Fewer than 3 facets leave the table empty (LensTableValue then gives 0).
void BuildLensTable(int nFacets);
double LensTableValue(double phi);

// The T with eps sigma (T^4 - Ta^4) + alpha (T - Ta) = G (Tin - T), by Newton.
double SurfaceTemperature(double ambientK, double alpha, double eps, double innerK,
                          double conductance);

// For ascending v[0..n] the interval i (1..n) with v[i-1] <= x <= v[i] (an inner
// grid value belongs to the interval above it), -1 outside or when n < 1.
int FindGridInterval(const double *v, double x, int n);

// The "Version" key of the next line of an open sectioned file, -1 when there is
// no line, no key or the library is not bound.
int SectextReadVersion(int file);
