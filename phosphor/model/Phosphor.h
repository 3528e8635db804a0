#pragma once

#include "phosphor/services/Tables.h"
#include "phosphor/services/Wstring.h"

#include <string>
#include <string_view>

// One phosphor powder dispersed in a transparent matrix. Every property is
// described in the parameter string (a constant, an analytic shape or a user
// function of the outside function library) or computed by Mie or Rayleigh
// theory over the particle size distribution; a builder turns each description
// into a table. The phosphor itself (a Wbuffer) holds the last error text.
//
// Units: wavelength nm, radius µm, concentration "Conc" 1/cm³, absorption
// coefficient 1/cm, cross-sections µm², temperature K. Grids: wavelength tables
// 900 intervals over [100, 1000] nm (Mie and Rayleigh tables 300), quantum
// efficiency 700 intervals over [100, 800] K, pattern 180 angle intervals over
// [0, π] by rows of wavelength.
//
// Every builder clears its table first, sets IsOk only on success and returns ""
// or an error text (also left as the phosphor's text); nothing is thrown.
class SectionReader;

// The description a type key of a phosphor's parameter string chooses ("SDstrType",
// "EffRefInd", ...): false when the key is absent. A value that is no whole number
// (a hand edit's "x", "1x" or nothing) gives UnreadableType, which no description
// has, so the builders refuse it rather than take its leading digits for another.
constexpr int UnreadableType = -2147483647 - 1;
bool GetDescriptionType(const Wstring_base &params, const char16_t *key, int &type);

class TPhosphor : public Wbuffer {
  public:
    TPhosphor();

    void CopyFrom(const TPhosphor &other);
    // Temperature from a text (decimal comma accepted), also stored under
    // "Temperature" in the parameter string.
    void SetTemperature(const char16_t *text);

    // Runs every builder in order and stops at the first error.
    std::u16string Build(bool compile);

    std::u16string BuildSizeDistribution(bool compile);
    std::u16string BuildMatrixIndex(bool compile);
    std::u16string BuildPhosphorIndex(bool compile);
    std::u16string BuildAbsorption(bool compile);
    std::u16string BuildEmission(bool compile);
    std::u16string BuildQuantumEfficiency(bool compile);
    std::u16string BuildAsymmetry(bool compile);
    std::u16string BuildScatteringCrossSection(bool compile);
    std::u16string BuildAbsorptionCrossSection(bool compile);
    std::u16string BuildPattern(bool compile);
    std::u16string BuildEffectiveIndex();
    std::u16string BuildMie(bool asymmetryByMie, bool scattering, bool absorptionCs, bool patternByMie);
    std::u16string BuildRayleigh(bool scattering, bool absorptionCs, bool patternByRayleigh);

    // A number parameter in [min, max]: a plain number, or the value of a user
    // function ("#name") of the temperature (group 5, variable T). false with the
    // reason as the phosphor's text.
    bool GetParamValue(const char16_t *key, double &result, double min, double max);
    // "" when every user function the builders would call for the chosen
    // descriptions is in the list and compiled, else the first refusal, in the
    // words the build would give.
    std::u16string UserFunctionRefusal() const;
    // Whether the builders read the key as a number or, when it begins with "#",
    // as the name of a user function (the fields GetParamValue reads, and the
    // constant asymmetry factor).
    static bool TakesUserFunction(std::u16string_view key);
    // The builder's refusal of the first description type key whose value is no
    // description it offers (a missing key is left to the builder); "" when none.
    static std::u16string DescriptionRefusal(const Wstring_base &params);

    // Volume fraction of the particles for a concentration; -1 when it cannot be computed.
    double VolumeFraction(double conc) const;
    // The one rule for a concentration over the built size distribution, as every
    // build that mixes the indices applies it: "Invalid volume fraction." when the
    // fraction is no number in [0, 1] (within 1e-5), else "". Nothing to say
    // while the size distribution is not built.
    std::u16string VolumeFractionRefusal(double conc) const;
    // The same rule over the size distribution a run builds from the parameters
    // (the stored table may be stale or not built); nothing to say when that
    // build fails, which the run names itself.
    std::u16string ConcentrationRefusal(double conc) const;
    std::u16string GetVolumeFraction(double &out);
    // Rayleigh theory holds only for particles much smaller than the wavelength
    // in the matrix: size parameter x = 2π·n·r/λ well below 1 (Bohren and
    // Huffman 1983, "Absorption and Scattering of Light by Small Particles",
    // §5.1). When a table is chosen to be by Rayleigh theory and the largest
    // particles that count (those the Rayleigh builder sums) have x above 1 even
    // at the longest wavelength of the tables, the theory holds at none of its
    // wavelengths: the warning names the tables, the radius and x, and the cure.
    // "" otherwise, and when the size distribution or the matrix index cannot be
    // built (the build names that itself).
    std::u16string RayleighRangeWarning() const;
    // The stored concentration: "Concentration not found." when there is none,
    // "Invalid concentration." when it is not a number or negative.
    std::u16string GetConcentration(double &conc) const;

    bool NeedsMie();
    bool NeedsRayleigh();
    bool PatternUsesAsymmetry();
    // The matrix index description when Mie or Rayleigh theory is needed.
    bool MatrixIndexText(std::u16string &out);

    // Section record (see TPhosphorList).
    // One record inside its section (the reader names what is damaged).
    bool ReadRecord(SectionReader &reader, int version);
    bool WriteRecord(int file) const;

    double wavelengthMin = 100.0;
    double wavelengthMax = 1000.0;
    double temperature = 300.0;
    bool usedByMedium = false;
    bool needsMie = false;
    bool needsRayleigh = false;
    bool patternUsesAsymmetry = false;
    int simulationIndex = -1;
    // Where a refusal points: the record's parameter line in the section it was
    // read from (0 when not read from a file), and the key GetParamValue refused.
    int paramLine = 0;
    std::u16string paramSection;
    std::u16string refusedKey;

    Wstring Name;
    Wstring params;
    Ttable sizeDistribution;
    Tarray_one matrixIndex;
    Tarray_one phosphorIndex;
    Tarray_one absorption;
    Tarray_one emission;
    Tarray_one quantumEfficiency;
    Tarray_one asymmetry;
    Tarray_one scatteringCrossSection;
    Tarray_one absorptionCrossSection;
    Tarray_two pattern;
    Tarray_one effectiveIndex;

  private:
    std::u16string Fail(const std::u16string &error);
    std::u16string Succeed();
    // A required text parameter: absent gives notFound, blank gives notSpecified.
    bool RequireText(const char16_t *key, std::u16string &value, const char16_t *notFound,
                     const char16_t *notSpecified, std::u16string &error) const;
    void CompileIfAsked(bool compile);
    // Evaluates a user function of wl (group 2) on the 900-interval wavelength grid.
    std::u16string EvaluateOnWavelengths(const std::u16string &function, Tarray_one &table);
    std::u16string BuildIndex(bool compile, bool matrix);
    std::u16string BuildPeak(bool compile, bool absorptionShape);
    std::u16string BuildWavelengthFunction(bool compile, Tarray_one &table, const char16_t *typeKey,
                                           const char16_t *functionKey, const char16_t *what);
    // Mixing-rule checks shared by the effective index and Rayleigh builders.
    std::u16string MixingPrerequisites(double &fraction, int &model);
    std::u16string GetMixingModel(int &model) const;
};

// Effective permittivity of the composite by the mixing rule (model 1: the
// volume-average rule, anything else the symmetric Bruggeman rule).
double EffectivePermittivity(int model, double fraction, double epsMatrix, double epsParticle);
