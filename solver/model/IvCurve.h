#pragma once

#include <memory>
#include <string>
#include <vector>

class SectionReader;
class Wstrings;

// Current-voltage characteristics of LED types: the forward voltage, the light
// power and the wall-plug efficiency (light power over electrical power) over
// the current, at one temperature (Ttivc), and the measured characteristics of
// one LED type at several temperatures with the curve blended at the
// temperature last asked for (TIvTable).
//
// Units: current mA, voltage V, light power mW, efficiency a fraction,
// temperature K. Points are kept in ascending current. The interpolation
// routines never report: they return a code and zero outputs. Readers report
// through the solver's catalog (kind "ER") and return false.

// Codes of Ttivc::AtCurrent and Ttivc::CurrentAtVoltage.
enum IvCode : int { IvInside = 0, IvNotFound = -2, IvEmpty = -11, IvExtrapolated = -12 };

class Ttivc {
  public:
    int N() const { return n; }
    // Frees the points and makes n zero points; "#ER_OOM" and false when the
    // memory cannot be had.
    bool SetSize(int count);
    // No points, not valid and no temperature: a cleared curve never passes as
    // the curve of a temperature.
    void Clear();
    void FreeArrays();
    void CopyFrom(const Ttivc &source);
    void UpdateRanges();
    // Appends a point (current, voltage, light power, efficiency).
    void Append(double current, double voltage, double power, double wpe);

    // V, WPE, P and dV/dI at current x: linear inside, extrapolated along the
    // last interval above the last point (IvExtrapolated, WPE clamped to [0, 1]),
    // outputs 0 with the first slope at or below the first point. A curve of one
    // point answers that point with slope 0 and IvExtrapolated.
    int AtCurrent(double x, double &voltage, double &wpe, double &power, double &slope) const;
    int VoltageAndPower(double x, double &voltage, double &power) const;
    // The current at voltage v: 0 at or below the first voltage.
    int CurrentAtVoltage(double v, double &current) const;

    // The origin is put in front (or set as the first point) when the curve
    // starts above 1e-6 V.
    void EnsureZeroPoint();
    // After EnsureZeroPoint: current and voltage increase strictly.
    bool IsMonotonic();
    // IsMonotonic and every efficiency in [0, 1] and power not negative: ""
    // or the first failure's line ("#IV0304", "#IV0306", "#IV0307"), unsaid.
    std::u16string Fault(const std::u16string &diodeName);
    // Fault, reported as an error; true when there is none.
    bool Validate(const std::u16string &diodeName);

    // The points of one curve of the old form from its collected lines (voltage,
    // current, power and efficiency per line); "#IV0355" for a line with fewer
    // than four numbers.
    bool ParseLines(const Wstrings &lines);

    bool valid = false;
    int index = 0;
    double T = -1;
    std::vector<double> I;
    std::vector<double> V;
    std::vector<double> P;
    std::vector<double> WPE;
    double iMin = 0;
    double iMax = 0;
    double vMin = 0;
    double vMax = 0;

  private:
    int n = 0;
};

// The measured characteristics of one LED type, in ascending temperature.
class TIvTable {
  public:
    static constexpr double DefaultTolerance = 0.05;
    // More curves than this in one block are refused as out of memory.
    static constexpr int MaxCurves = 100000;

    int Count() const { return static_cast<int>(curves.size()); }
    Ttivc &Curve(int i) { return *curves[static_cast<std::size_t>(i)]; }
    const Ttivc &Curve(int i) const { return *curves[static_cast<std::size_t>(i)]; }

    // Reads the I-V block of an item of "%LED" of the given section version;
    // the table is cleared first.
    bool ReadBlock(int file, int version);
    // The same inside a section being read: nothing past its end line is read.
    bool ReadBlock(SectionReader &reader, int version);
    // n empty curves numbered 0..n-1.
    bool Resize(int count);
    // A new empty curve at T in its place by temperature, or nullptr when a curve
    // of that temperature (within the tolerance) exists.
    Ttivc *AddCurve(double temperatureK);
    int FindByTemperature(double temperatureK);
    void UpdateRanges();
    // The current curve at temperature T: a copy of the end curve outside the
    // table's range, else the two neighbouring curves blended linearly in
    // temperature over the union of their currents. Returns its point count.
    int CurveAt(double temperatureK);
    void Clear();
    void Destroy() { Clear(); }

    bool valid = false;
    double tolerance = DefaultTolerance;
    double tMin = 300;
    double tMax = 300;
    double iCommonMin = 0;
    double iCommonMax = 0;
    double reuseTolerance = DefaultTolerance;
    Ttivc current;

  private:
    bool ReadNewForm(SectionReader &reader);
    bool ReadOldForm(SectionReader &reader);
    void Renumber();

    std::vector<std::unique_ptr<Ttivc>> curves;
};

// Line k (0..3) of the warning for a die whose final operating point lies
// outside its measured characteristics; false for another k.
bool FormatIvWarning(int k, const std::u16string &dieName, int dieId, const std::u16string &typeName,
                     std::u16string &line);
