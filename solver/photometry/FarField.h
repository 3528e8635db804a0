#pragma once

#include "solver/model/GridModel.h"
#include "solver/model/ValueGroup.h"
#include "solver/photometry/AngularBin.h"

#include <cstdint>
#include <string>
#include <vector>

// The far field of a ray-tracing run: where the light that left the lamp goes.
//
// Units. A ray of weight w and wavelength lambda carries w E(lambda) (E the
// photon energy in eV); the pass tallies count in these units. The far-field
// columns "W", "L" and "W0", the spectra and the photometric tallies count
// power-scaled energy p E (p = power scale x w, the power scale in watts per
// unit of weight and eV), so that one over the ray count turns them into
// watts; "L" and the photometric tallies are weighted by V(lambda) and become
// lumens with 683 lm/W.

// The ten sums of one ray-tracing pass (doubles at the head of the angular
// tallies).
struct TPassTallies {
    double absorbed = 0;           // 1 - w at the end of each ray
    double emittedEnergy = 0;      // w E at emission
    double energyOut = 0;          // w E at the end
    double energyTop = 0;          // w E of rays leaving with z >= 0
    double energyBottom = 0;       // ... with z < 0
    double withoutConversion = 0;  // w of rays ending at their emitted wavelength
    double raysTop = 0;            // w of rays leaving with z >= 0
    double raysBottom = 0;
    double radiantOut = 0;         // E w (modes 0, 2, 3)
    double luminousOut = 0;        // V E w (modes 0, 2, 3)

    TPassTallies &operator+=(const TPassTallies &other);
};

// The pass tallies, and the spectra of leaving rays by polar angle in 180
// one-degree bins (0-1, 1-2, ... 179-180 degrees).
class TAngularTallies {
  public:
    static constexpr int NPolar = 180;

    TAngularTallies();
    // Bin edges 0, 1, ... 180 degrees and uniform mode.
    void SetUniformEdges();
    // The polar bin of direction cosine z (theta = arccos z in degrees; 180 goes
    // to the last bin) gets the wavelength with weight w.
    void AddDirection(double z, double weight, double wavelengthNm);
    // Pass tallies zero, every bin emptied.
    void Clear();
    // Adds another set (bins and pass tallies), as after a parallel pass.
    void Merge(const TAngularTallies &other);

    TPassTallies pass;
    int histogramMode = 0;  // 0: uniform one-degree bins
    TAngularBin further[3];
    std::vector<TAngularBin> polar = std::vector<TAngularBin>(NPolar);
    double edges[NPolar + 1] = {};
};

// One azimuthal sector of the photometric tallies: 45 polar bins.
class TIesSector {
  public:
    static constexpr int NBins = 45;

    // 45 bins of width (upper - lower) / 45, all zero.
    void SetBins(double upperDeg, double lowerDeg);
    // Adds value to the sector total and to the polar bin of theta (degrees).
    void AddAt(double thetaDeg, double value);
    // Bin i over its solid angle within a sector of the given width (radians).
    void PerSolidAngle(double sectorWidthRad);

    std::vector<double> bins = std::vector<double>(NBins + 1, 0.0);  // 1..45
    int id = 0;
    int capacity = 1000;
    int count = 0;
    double upper = 0;
    double lower = 0;
    double width = 0;
    double total = 0;
};

// Luminous tallies by direction for the photometric file: 36 azimuthal sectors
// of 45 polar bins each.
class TIesTallies {
  public:
    static constexpr int NSectors = 36;

    // Inactive, no sectors, header empty.
    void Init();
    // Inactive and empty (the header stays).
    void Clear();
    // Clears, activates and makes 36 sectors over [min(phi1, phi2), max(...)]
    // with 45 polar bins from theta1 to theta2 (degrees).
    void Setup(double phi1Deg, double phi2Deg, double theta1Deg, double theta2Deg);
    // Adds value at the direction (phi, theta) in degrees; false when inactive,
    // without sectors, or phi lies outside the azimuth range.
    bool Add(double phiDeg, double thetaDeg, double value);
    // Adds another set of the same layout.
    void Merge(const TIesTallies &other);

    bool active = false;
    double lower = 0;
    double upper = 0;
    double sectorWidth = 1.0;
    double total = 0;
    std::vector<TIesSector> sectors;
    // Parameter string "Diam=..;Po=..;Flux=..;LAMP=..;" (and "DATE" when given).
    std::u16string header;
};

// The far-field record: the hemisphere grid of directions with its lookup
// table, its value columns, the spectra and the angular tallies.
class TFarField {
  public:
    // No text, grid or table; radius 1000 mm; tallies empty; edges uniform.
    void Init();
    // Frees the grid, table, texts, groups, bins and tallies (radius stays).
    void Clear();
    // Zeroes what the passes add to: the tallies and spectra, every cell
    // spectrum and the columns "W", "L" and "W0" of both hemispheres, and drops
    // the colour results. The grid and the derived columns stay.
    void ClearTallies();
    int NCells() const { return grid.NCells(); }

    std::vector<std::u16string> textLines;
    TGridBlock grid;
    double radius = 1000.0;
    std::vector<int> table;  // 1..n x n, 0 = no cell
    int n = 0;
    TAngularTallies tallies;
    TAngularBin emitted;
    TAngularBin output;
    TValueGroup top;
    TValueGroup bottom;
    TValueGroup nodeValues;
    std::vector<TAngularBin> cellBins;  // 1..cell count (upper hemisphere)

    // The colour step's results, made from copies so that the tallies stay
    // raw: the emitted spectrum normalised, and the polar histogram per solid
    // angle with totals relative to the largest. Empty until the step ran.
    TAngularBin emittedResult;
    std::vector<TAngularBin> polarResult;
};

// The solid angle (sr) of far-field cell c, from its area weight "S".
double FarFieldCellSolidAngle(double areaWeight);

// Makes the far-field grid of n x n squares (n clamped to 20..1000) on the
// hemisphere, its value groups and its cell spectra; radius in mm. Reports
// "Far-Field Grid Generation:+" and "+Ok.", after a warning that names the
// size used where n was clamped.
bool BuildFarFieldGrid(int n, double radiusMm, TFarField &farField);

// The derived columns of both hemispheres with x = 1 / (rays traced): "I"
// (W/mm^2 on the far-field sphere), "Radiant_Intensity" (W/sr),
// "Luminous_Intensity" (cd = 683 lm/W x V-weighted W/sr) and "I0" (W/mm^2 of
// the direct emission). Cells with "S" below 1e-16 are left as they are.
void FarFieldValues(double x, TFarField &farField);

// Every entry of the named column becomes x.
void FillValue(double x, const std::u16string &name, TValueGroup &group);

// The far-field cell that a ray from position p (mm) along direction d (unit)
// reaches on the far-field sphere, or -1.
int FarFieldCell(const TPoint &position, const TPoint &direction, const TFarField &farField);

// ".ffr" file: lookup table, grid, values and colour lines. False when the
// file cannot be written.
bool WriteFarFieldResult(const std::string &file, TFarField &farField);
// One spectrum line of the ".ffr" file (without the line end).
std::string ColourLine(TAngularBin &bin);

// The photometric file in IES LM-63-1995 with the candela of every direction;
// rays is the number of rays traced in the pass. Nothing when the tallies are
// inactive; false when the file cannot be written. The tallies stay as they are.
bool WriteIes(const TIesTallies &tallies, const std::string &file, double rays);

// The header text of the photometric tallies: "Diam=..;Po=..;Flux=..;LAMP=..;"
// with the lamp diameter in metres, the input power in watts, the luminous flux
// in lumens (numbers in compact form, 5 digits) and the lamp's name.
std::u16string IesHeaderText(double diameterM, double inputW, double lumens, const std::u16string &lampName);

// Why the light the far field took has no colour, "" when it has: the
// NoColourReason of the pass's radiant tally and of the output spectrum.
std::string FarFieldNoColourReason(const TFarField &farField);

// Appends the frame of one hemisphere ("top" or "bot") to a results file.
// Without colour (FarFieldNoColourReason) the frame has no colour columns,
// whose 0 would read as a colour; its text says why.
bool WriteFarFieldRegion(const std::string &file, const TFarField &farField, const std::u16string &frameName,
                         const TValueGroup &values);
