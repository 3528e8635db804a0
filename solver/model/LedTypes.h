#pragma once

#include "phosphor/services/Tables.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/IvCurve.h"
#include "solver/model/RayFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SectionReader;

// LED types of the project ("%LED"): how a kind of die radiates (a pattern over
// the polar angle, or a ray file), what it emits (a relative spectrum) and its
// current-voltage characteristic, each described by one parameter text whose
// keys ("PtDesc", "SpDesc", "IvDesc" and their companions) name numbers or user
// functions of the function library.
//
// Units: wavelength nm, temperature K, current mA, voltage V, light power mW,
// polar angle degrees (0 on the die's axis). The builders evaluate the type at
// its evaluation temperature and current, which the caller sets first; each
// clears the error text and returns it ("" on success). Builders never report:
// their callers post the text.
class TLed {
  public:
    static constexpr const char16_t *DefaultParameters = u"PtDesc=0;SpDesc=0;IvDesc=0;GFunct=0.7;Temp=300;Curr=0.0;";

    TLed() = default;
    TLed(const TLed &) = delete;
    TLed &operator=(const TLed &) = delete;

    // Back to a new type: default parameters, empty tables, no ray file.
    void Init();
    void Destroy() { Init(); }

    // One item of "%LED" of the given section version.
    bool Read(SectionReader &reader, int version);

    // The value of key in [min, max]: a number, or the value of the user function
    // it names (group 7, with T and I of the evaluation point).
    bool ParameterInRange(const char16_t *key, double &value, double min, double max);
    std::u16string BuildRadiationPattern();
    // g of the pattern function over the wavelength at temperature T.
    std::u16string BuildGFactor(Tarray_one &target, double temperatureK);
    bool SpectrumDependsOnCurrent() const;
    std::u16string BuildSpectrum();
    // The current curve of the I-V data at temperature T; false (with the error
    // text) when no curve of two or more points results.
    bool BuildIvCurve(double temperatureK);
    // The curve from the physical model or the user functions at the currents.
    bool BuildIvFromModel(const std::vector<double> &currents, double temperatureK);
    // Why the last builder failed, for a caller whose own error line names only
    // what could not be built; empty when the error text says no more.
    std::u16string BuildErrorCause() const;
    // Posts that cause as an error line, when there is one, after the type's name.
    void ReportBuildError() const;
    // Builds the spectrum, the radiation pattern and the I-V curve at the
    // type's own "Temp" and "Curr" (300 K, 0 mA where they are missing), the
    // curve checked as a die's: "" when all hold, else the refusal as the run
    // says it ("LED <name>: ..." or the curve check's line, which names it).
    // A type of no parameters and no I-V data is refused as a name alone.
    std::u16string OwnPointFault();
    // A builder's refusal as the run and the project's check say it: "LED <name>: ...".
    std::u16string Named(const std::u16string &refusal) const;

    std::u16string error;
    std::u16string name;
    Wstring parameters{DefaultParameters};
    std::u16string text2;
    std::u16string text3;
    double usedLower = 0;
    double usedUpper = 0;
    bool usedRangeSet = false;
    double tabulationLower = 100;
    double tabulationUpper = 1000;
    double evaluationT = 300;
    double evaluationI = 0;
    Tarray_two pattern;
    Tarray_one spectrum;
    TIvTable iv;
    TRayFile rayFile;

  private:
    std::u16string Fail(const std::u16string &text);
};

// The faults of LED types as the runs and the project's check all take them,
// each type built at its own point (OwnPointFault). A type is used when a die
// holds it (dieHolds(i), i from 0) or when a diode of the circuit names it
// (diodeOf(i): that diode's element ID; a diode takes its curve from the type
// whether or not a die holds it) and the circuit runs (circuitRuns). The first
// fault of a used type is the refusal, naming the diode when no die holds the
// type; every fault of a type none uses is a warning, in the types' order,
// naming the diode of a circuit that does not run here. Callers say the
// warnings first.
struct LedTypeFaults {
    std::u16string refusal;
    std::vector<std::u16string> warnings;
};
LedTypeFaults FindLedTypeFaults(const std::vector<TLed *> &types, const std::function<bool(int)> &dieHolds,
                                const std::function<std::optional<int>(int)> &diodeOf, bool circuitRuns);

// The LED types of the project, in file order.
class TLedList {
  public:
    static constexpr int HighestVersion = 4;
    static constexpr int MaxCount = 100000;

    int Count() const { return static_cast<int>(items.size()); }
    TLed &Item(int i) { return *items[static_cast<std::size_t>(i)]; }
    const TLed &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }

    // Reads the section (as the LED library writes "%LED") from an open file
    // into fresh types, up to its end line and no further: a count, mark or
    // line that does not match the body is refused naming the section and the
    // line. On failure the types read so far stay.
    bool ReadSection(int file, const char16_t *section = u"%LED");
    bool Resize(int n);
    void Clear() { items.clear(); }
    void Destroy() { Clear(); }
    int IndexOf(const std::u16string &typeName) const;
    // Every name followed by ";".
    const std::u16string &NameList();

  private:
    std::u16string nameList;
    std::vector<std::unique_ptr<TLed>> items;
};

// What an LED type's I-V data cover. A type described by measured curves
// (IvDesc=2) covers the temperatures of its curves (within the table's
// tolerance) and, besides 0 mA, the currents from its lowest measured point
// up: below it the curve runs straight to the origin, which no diode does. One
// described by its physical model or by functions has a curve at every
// temperature and every current up to its last point. A run or a check
// beyond that extrapolates.
struct TIvCoverage {
    bool tabulated = false;
    double lowK = 0, highK = 0;  // the curves' temperatures (tabulated only)
    double toleranceK = 0;
    double minCurrentMA = 0;  // the lowest measured current above 0 (tabulated only)
    double maxCurrentMA = 0;

    bool CoversTemperature(double temperatureK) const;
    // Within half the last digit the lines print (0.01 mA) of the data's own.
    bool CoversCurrent(double currentMA) const {
        return !(currentMA > maxCurrentMA + 0.005) && (currentMA <= 1e-6 || currentMA >= minCurrentMA - 0.005);
    }
    bool Covers(double temperatureK, double currentMA) const {
        return CoversTemperature(temperatureK) && CoversCurrent(currentMA);
    }
    // "300 K, 50 to 350 mA", "300 to 350 K, 50 to 350 mA" or "up to 10000 mA".
    std::u16string Text() const;
};

// The coverage of the type with the curve built from it (the type's current
// curve, or a die's copy of it).
TIvCoverage IvCoverage(const TLed &type, const Ttivc &curve);

// The 131 standard currents of a built characteristic (mA): 0, five per decade
// from 1e-4 to 100, then 200 to 10000 in steps of 100.
int IvCurrentGrid(std::vector<double> &target);
