#pragma once

#include <cstdint>
#include <vector>

// Tabulated functions of the optics code. Each table owns its values, carries an
// IsOk flag ("built"; set by whoever fills it) and is stored as a named block of
// a sectioned text file:
//
//   #Name                                   (only for names of 2+ characters)
//   Version=1;IsOk=Y;N=900;min=100;max=1000;
//   v0 v1 v2 ...                            (only when built; lines of ~800 characters)
//
// Reading takes the next line that is not blank as the block's name line and
// the values up to the end of the line with the last of them: another line in
// its place or a value too many or too few is reported (with the line number,
// and the section being read, if any) through the module log and returns
// false; an unopened file reports "#ER_FOF"; a failed allocation reports
// "#ER_OOM". Lookups never fail: positions outside the range take the end values.

// Arbitrary abscissae: N intervals, x and y of N+1 points.
class Ttable {
  public:
    void Clear();
    // N = n intervals, x_i = i, y_i = 0.
    bool SetSize(int n);
    void CopyFrom(const Ttable &other);
    bool MinMaxY(double &lo, double &hi) const;
    // Divides y by its largest value; false (nothing changed) below 1e-16.
    bool NormalizeMax();
    bool DivideY(double v);
    // lo: one point before the first y above threshold, hi: one after the last;
    // returns hi - lo (negative when no y exceeds it).
    int FindRange(double threshold, int &lo, int &hi) const;
    // x at which the ascending y reaches v (0 outside).
    double InverseValue(double v) const;
    bool Read(int file, const char16_t *name, const char16_t *stop);  // stop: unused, kept for callers
    bool Write(int file, const char16_t *name, const char16_t *end) const;

    bool HasValues() const { return !x.empty(); }

    bool IsOk = false;
    int N = 0;
    std::vector<double> x;
    std::vector<double> y;
};

// A line series of a chart as a table fills it; colours are 0x00BBGGRR.
class ChartLineSink {
  public:
    virtual ~ChartLineSink() = default;
    virtual void ClearPoints() = 0;
    virtual void AddPoint(double x, double y) = 0;
    virtual void SetColour(std::uint32_t colour) = 0;
};

// N+1 values on the uniform grid min + i·step, step = (max - min)/N.
class Tarray_one {
  public:
    void Clear();
    // N = n intervals of zero values (range kept, step recomputed).
    bool SetSize(int n);
    void SetRange(double newMin, double newMax);
    void CopyFrom(const Tarray_one &other);
    bool MinMax(double &lo, double &hi) const;
    double XAt(int i) const { return min + i * step; }
    // Linear interpolation, clamped to the end values; 0 without values.
    double Value(double x) const;
    bool AddAt(double x, double v);
    // Position at which the ascending values reach v; min or max outside.
    double InverseValue(double v) const;
    bool NormalizeMax();
    bool DivideBy(double v);
    bool Read(int file, const char16_t *name, const char16_t *stop);  // stop: unused, kept for callers
    bool Write(int file, const char16_t *name, const char16_t *end) const;
    // Empties the series, adds the points (x_i, value_i) when the table is built
    // and gives it the colour.
    void ShowInSeries(ChartLineSink &series, std::uint32_t colour) const;

    bool HasValues() const { return !values.empty(); }

    bool IsOk = false;
    int N = 0;
    std::vector<double> values;
    double min = 0;
    double max = 0;
    double step = 0;
};

// Np+1 rows (p) of Nx+1 columns (x) on uniform grids; row i at p_min + i·p_step,
// column j at x_min + j·x_step.
class Tarray_two {
  public:
    void Clear();
    // Sizes to Nx column and Np row intervals of zeros (ranges kept).
    bool SetSize(int nx, int np);
    void SetXRange(double newMin, double newMax);
    void SetPRange(double newMin, double newMax);
    void CopyFrom(const Tarray_two &other);
    bool MinMaxRow(int i, double &lo, double &hi) const;
    bool NormalizeRow(int i);
    // Bilinear and clamped; along x in row 0 only when Np = 0; 0 when not built.
    double Value(double x, double p) const;
    bool Read(int file, const char16_t *name, const char16_t *stop);  // stop: unused, kept for callers
    bool Write(int file, const char16_t *name, const char16_t *end) const;

    bool HasRows() const { return !data.empty(); }
    double *Row(int i) { return data.data() + static_cast<std::size_t>(i) * (Nx + 1); }
    const double *Row(int i) const { return data.data() + static_cast<std::size_t>(i) * (Nx + 1); }
    double &At(int row, int column) { return Row(row)[column]; }
    double At(int row, int column) const { return Row(row)[column]; }

    bool IsOk = false;
    int Nx = 0;
    int Np = 0;
    double p_min = 0;
    double p_max = 0;
    double x_min = 0;
    double x_max = 0;
    double p_step = 0;
    double x_step = 0;

  private:
    std::vector<double> data;  // row by row
};

// Inverse cumulative photon-number distribution of a spectrum (power turned into
// photon number by λ/1239, trapezoid rule), sampled at i/size into out (size
// intervals over [0, 1]): the wavelength below which that fraction of photons lies.
// The ends of the table stay inside the part of the spectrum that has photons:
// the first and last intervals, which hold the spectrum's tails, end where their
// photons keep their mean wavelength under linear interpolation.
bool BuildPhotonSamplingTable(const Tarray_one &spectrum, Tarray_one &out, int size);

// Inverse cumulative distribution of a pattern row[0..n] over the polar angle
// (sin-weighted, interval middles; with half the row spans [0, π/2]), sampled at
// i/m into out[0..m]: the cosine of the polar angle at that fraction.
bool BuildAngleSamplingTable(const double *row, int n, double *out, int m, bool half);

// Turns the first N values of a pattern over N angle bins of width π/N into
// values per solid angle, scaled to a maximum of 1.
bool PatternPerSolidAngle(Tarray_one &table);
