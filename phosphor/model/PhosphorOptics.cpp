/*
 * Computes how the particles and the matrix act together on light: volume fraction, effective
 * index, and cross-sections, asymmetry and pattern averaged over the particle sizes. The builders
 * pass results through the phosphor's tables, and each tests the IsOk flags of the tables it
 * reads, so the order in Build matters. The type keys in the parameter string decide which tables
 * come from Mie theory, which from Rayleigh theory and which from their own builders. The checks
 * that must not disturb stored tables work on a scratch phosphor with the same parameters and
 * temperature.
 */
#include "phosphor/model/MieTheory.h"
#include "phosphor/model/Phosphor.h"
#include "phosphor/services/Module.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

// Optics of a phosphor over its size distribution: volume fraction, effective
// index of the composite, Mie and Rayleigh averages, and the build order.

namespace {

// Intervals, not points: a table has 301 values, with both ends of the range included.
constexpr int OpticsIntervals = 300;     // Mie and Rayleigh tables: 3 nm apart
constexpr int PatternRowIntervals = 9;   // 10 pattern rows
constexpr int AngleIntervals = 180;
constexpr double MinIntervalWeight = 0.001;

// A text of one character still counts as success, so an error text needs at least two.
bool IsError(const std::u16string &text) { return text.size() >= 2; }

// One size interval of the distribution: mean radius, mean weight and width.
struct SizeInterval {
    double radius;
    double weight;
    double width;
};

// The intervals that count (mean weight of at least 0.001), last to first.
std::vector<SizeInterval> CountingIntervals(const Ttable &sizes) {
    // Walking down from the last interval puts the largest radius in front when the radii ascend;
    // the Mie size check and the Rayleigh warning rely on that. The list is empty when no interval
    // has enough weight.
    std::vector<SizeInterval> intervals;
    for (int i = sizes.N - 1; i >= 0; --i) {
        // End weights of 0.0004 and 0.001 give 0.0007, and the interval is skipped; 0.4 and 0.6
        // give 0.5, and it counts.
        const double w = (sizes.y[i] + sizes.y[i + 1]) / 2;
        if (w < MinIntervalWeight)
            continue;
        intervals.push_back({(sizes.x[i] + sizes.x[i + 1]) / 2, w, sizes.x[i + 1] - sizes.x[i]});
    }
    return intervals;
}

// The mean absorption cross-section from the extinction and scattering sums. For
// particles that hardly absorb, Cext - Csca is rounding of either sign; an
// absorption below 0 would have the media scatter more than they extinguish.
double MeanAbsorption(double se, double ss, double sw) { return sw > 0 ? std::max(se / sw - ss / sw, 0.0) : 0; }

// Three significant digits ("8.83", "78.2").
std::u16string ThreeDigits(double x) {
    // to_chars writes no terminating zero, so the text is built from the returned end pointer. It
    // also ignores the locale, so the decimal sign is a point.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 3).ptr;
    return std::u16string(buffer, end);
}

// Empties the table and lays out its grid. IsOk is left to the builder, which sets it after the
// values are filled.
void SizeOpticsTable(Tarray_one &table, double lo, double hi) {
    table.Clear();
    table.SetRange(lo, hi);
    table.SetSize(OpticsIntervals);
}

}  // namespace

double EffectivePermittivity(int model, double f, double em, double ep) {
    if (model == 1) {
        // Here l is the plain volume average, which the next line corrects. At f = 0 the result is
        // em and at f = 1 it is ep; with em = 2.25, ep = 3.24 and f = 0.5, l is 2.745 and the
        // result about 2.715.
        const double l = (1 - f) * em + f * ep;
        return (2 * l * l + em * ep) / (l + em + ep);
    }
    // Symmetric effective-medium rule for spheres (Bruggeman 1935).
    const double b = ((1 - f) * (2 * em - ep) + f * (2 * ep - em)) / 4;
    // The positive root of e² - 2·b·e - em·ep/2 = 0; for positive em and ep the other root is
    // negative. With em = 2, ep = 4 and f = 0.5, b is 0.75 and the result about 2.886.
    return b + std::sqrt(b * b + em * ep / 2);
}

double TPhosphor::VolumeFraction(double conc) const {
    const Ttable &t = sizeDistribution;
    // -1 lies outside the range VolumeFractionRefusal accepts, so a missing table is refused there
    // like any bad fraction.
    if (!t.IsOk || t.N < 1 || !t.HasValues())
        return -1;
    // s0 sums the particles and s3 their cubed radii, so the scale of the weights cancels in the
    // quotient. One interval from 4 to 6 µm has a mean cube of 125 µm³; at 1e8 particles per cm³
    // the fraction is about 0.052.
    double s0 = 0, s3 = 0;
    for (int i = 0; i < t.N; ++i) {
        const double dr = t.x[i + 1] - t.x[i];
        const double r = (t.x[i] + t.x[i + 1]) / 2;
        const double w = (t.y[i] + t.y[i + 1]) / 2;
        s0 += dr * w;
        s3 += dr * r * r * r * w;
    }
    // Written as a negation so that a sum that is not a number is caught along with one near zero.
    if (!(s0 >= 1e-32))
        return -1;
    // 4π/3 times the mean cube of the radius, µm³ turned into cm³.
    return s3 * conc * 4.188790203739193 * 1e-12 / s0;
}

std::u16string TPhosphor::VolumeFractionRefusal(double conc) const {
    if (!sizeDistribution.IsOk)
        return u"";
    // A fraction that is not a number fails both comparisons and is refused too.
    const double f = VolumeFraction(conc);
    return f >= -1e-16 && f <= 1.00001 ? u"" : u"Invalid volume fraction.";
}

// The scratch phosphor takes the parameters and the temperature, so this object's table and error
// text stay as they were.
std::u16string TPhosphor::ConcentrationRefusal(double conc) const {
    TPhosphor sized;
    sized.params.AssignFrom(params);
    sized.temperature = temperature;
    if (IsError(sized.BuildSizeDistribution(false)))
        return u"";
    return sized.VolumeFractionRefusal(conc);
}

// The size parameter past which a Rayleigh cross section makes the light's
// free path so short that a run takes hours.
constexpr double SlowRayleighSize = 5;

std::u16string TPhosphor::RayleighRangeWarning() const {
    int sct = 0, abs = 0, ptrn = 0;
    GetDescriptionType(params, u"SctSctType", sct);
    GetDescriptionType(params, u"AbsSctType", abs);
    GetDescriptionType(params, u"PtrnType", ptrn);
    std::vector<std::u16string> tables;
    // The codes 2 for the cross-sections and 4 for the pattern are the same ones NeedsRayleigh and
    // Build test; they must change together.
    if (sct == 2)
        tables.push_back(u"scattering cross section");
    if (abs == 2)
        tables.push_back(u"absorption cross section");
    if (ptrn == 4)
        tables.push_back(u"scattering pattern");
    if (tables.empty())
        return u"";
    TPhosphor sized;
    sized.params.AssignFrom(params);
    sized.temperature = temperature;
    if (IsError(sized.BuildSizeDistribution(false)) || IsError(sized.BuildMatrixIndex(false)))
        return u"";
    const std::vector<SizeInterval> intervals = CountingIntervals(sized.sizeDistribution);
    if (intervals.empty())
        return u"";
    // The intervals run from the largest radius down.
    const double radius = intervals.front().radius;
    const double wl = wavelengthMax;
    // The factor 1000 turns the radius from µm into nm. With an index of 1.5 at 1000 nm, a radius
    // of 0.1 µm gives x = 0.94 and no warning, while 5 µm gives 47.1.
    const double x = 2 * std::numbers::pi * sized.matrixIndex.Value(wl) * radius * 1000 / wl;
    if (!(x > 1))
        return u"";
    std::u16string named;
    // Joins the names as a sentence would: two become "a and b", three become "a, b and c".
    for (std::size_t i = 0; i < tables.size(); ++i)
        named += (i == 0 ? u"" : i + 1 == tables.size() ? u" and " : u", ") + tables[i];
    std::u16string text = u"Rayleigh theory is chosen for its " + named +
                          u", but the theory holds only for particles much smaller than the wavelength (size "
                          u"parameter x = 2\u03C0\u00B7n\u00B7r/\u03BB well below 1), and its particles of up to " +
                          ThreeDigits(radius) + u" \u00B5m radius have x = " + ThreeDigits(x) +
                          u" even at " + FormatCompactText(wl, 5) + u" nm.";
    // Rayleigh's cross section grows as x^4: beyond its range it is more than
    // the particles can scatter, and the light's free path shrinks with it.
    // Past x = 5 (some 600 times) the events to cross a filling grow by the
    // square of that, and a run slows to hours.
    if (sct == 2 && x > SlowRayleighSize)
        text += u" Its scattering cross section is then many times what the particles scatter: light scatters "
                u"millions of times in a medium of it, so a run is very slow and its figures are not those of "
                u"these particles.";
    else if (sct == 2)
        text += u" Its scattering cross section is then more than the particles scatter, and the figures of a run "
                u"are not those of these particles.";
    return text + u" Choose Mie Theory for particles of this size on the Phosphor page.";
}

// The output is assigned only after both checks, so the caller's value survives an error. Zero is
// accepted.
std::u16string TPhosphor::GetConcentration(double &conc) const {
    std::u16string text;
    if (!params.GetParam(u"Conc", text) || text.find_first_not_of(u" \t") == std::u16string::npos)
        return u"Concentration not found.";
    // Text read as a number would silently become no phosphor at all.
    double value = 0;
    if (!TextToNumber(text, value) || value < 0)
        return u"Invalid concentration.";
    conc = value;
    return u"";
}

std::u16string TPhosphor::GetVolumeFraction(double &out) {
    double conc = 0;
    if (const std::u16string error = GetConcentration(conc); !error.empty())
        return Fail(error);
    if (!sizeDistribution.IsOk)
        return Fail(u"Size distribution is not constructed.");
    // The plain figure is handed out without the range check, so it can be -1 or above 1 although
    // the call succeeds.
    out = VolumeFraction(conc);
    return Succeed();
}

std::u16string TPhosphor::GetMixingModel(int &model) const {
    if (!GetDescriptionType(params, u"EffRefInd", model))
        return u"Model for effective refractive index not found.";
    // Read as a rule it does not name, it would silently choose the symmetric one.
    if (model == UnreadableType)
        return u"Invalid model for effective refractive index.";
    return u"";
}

// Gathers what the mixing rule needs. The order of the tests decides which error is reported when
// several things are missing: parameters first, then tables, then the fraction, which needs the
// size distribution.
std::u16string TPhosphor::MixingPrerequisites(double &fraction, int &model) {
    double conc = 0;
    if (std::u16string error = GetConcentration(conc); !error.empty())
        return error;
    if (std::u16string error = GetMixingModel(model); !error.empty())
        return error;
    if (!matrixIndex.IsOk)
        return u"Matrix refractive index is not constructed.";
    if (!phosphorIndex.IsOk)
        return u"Phosphor refractive index is not constructed.";
    if (!sizeDistribution.IsOk)
        return u"Size distribution is not constructed.";
    if (std::u16string refusal = VolumeFractionRefusal(conc); !refusal.empty())
        return refusal;
    // The range check lets rounding through, such as 1.000005; the clamp brings it to 1 so that 1
    // - f cannot become negative in the mixing rule.
    fraction = std::clamp(VolumeFraction(conc), 0.0, 1.0);
    return u"";
}

std::u16string TPhosphor::BuildEffectiveIndex() {
    effectiveIndex.Clear();
    double f = 0;
    int model = 0;
    const std::u16string error = MixingPrerequisites(f, model);
    if (IsError(error))
        return Fail(error);
    effectiveIndex.SetRange(wavelengthMin, wavelengthMax);
    if (!effectiveIndex.SetSize(900))
        return Fail(u"Out of memory.");
    for (int i = 0; i <= effectiveIndex.N; ++i) {
        const double wl = effectiveIndex.XAt(i);
        // The rule mixes permittivities, which are the squares of the indices; the root taken
        // below turns the result back into an index.
        const double em = std::pow(matrixIndex.Value(wl), 2);
        const double ep = std::pow(phosphorIndex.Value(wl), 2);
        const double eps = EffectivePermittivity(model, f, em, ep);
        // The negated comparison also catches a value that is not a number. The table is emptied
        // so that no half-filled curve remains.
        if (!(eps >= 1e-16) || !std::isfinite(eps)) {
            effectiveIndex.Clear();
            return Fail(u"Invalid effective refractive index.");
        }
        effectiveIndex.values[i] = std::sqrt(eps);
    }
    effectiveIndex.IsOk = true;
    return Succeed();
}

// Also stores the answer in the field of the same meaning, so calling this changes the phosphor.
bool TPhosphor::PatternUsesAsymmetry() {
    int type = 0;
    GetDescriptionType(params, u"PtrnType", type);
    patternUsesAsymmetry = type == 0 || type == 1;
    return patternUsesAsymmetry;
}

bool TPhosphor::NeedsMie() {
    int g = 0, sct = 0, abs = 0, ptrn = 0;
    GetDescriptionType(params, u"GFctrType", g);
    GetDescriptionType(params, u"SctSctType", sct);
    GetDescriptionType(params, u"AbsSctType", abs);
    GetDescriptionType(params, u"PtrnType", ptrn);
    // Asymmetry by Mie counts only when the pattern is made from it: g = 1 with pattern type 2 and
    // no other Mie table needs no Mie theory.
    needsMie = sct == 1 || abs == 1 || ptrn == 3 || (g == 1 && PatternUsesAsymmetry());
    return needsMie;
}

bool TPhosphor::NeedsRayleigh() {
    int sct = 0, abs = 0, ptrn = 0;
    GetDescriptionType(params, u"SctSctType", sct);
    GetDescriptionType(params, u"AbsSctType", abs);
    GetDescriptionType(params, u"PtrnType", ptrn);
    needsRayleigh = sct == 2 || abs == 2 || ptrn == 4;
    return needsRayleigh;
}

bool TPhosphor::MatrixIndexText(std::u16string &out) {
    // Both are called before the test so that both stored flags are refreshed; joining the calls
    // with || would skip the second.
    const bool mie = NeedsMie();
    const bool rayleigh = NeedsRayleigh();
    if (!mie && !rayleigh)
        return false;
    int type = 0;
    GetDescriptionType(params, u"RIndMtType", type);
    // Type 1 gives the function's text and any other type the constant's. When neither theory is
    // needed, the method has already returned and left out unchanged.
    params.GetParam(type == 1 ? u"RIndMtF" : u"RIndMtC", out);
    return true;
}

std::u16string TPhosphor::BuildMie(bool byMieG, bool byMieSct, bool byMieAbs, bool byMiePtrn) {
    // Returns before anything is touched, so tables from other descriptions keep their values and
    // flags.
    if (!byMieG && !byMieSct && !byMieAbs && !byMiePtrn)
        return u"";
    // The tables asked for are cleared before the inputs are checked, so a failed check leaves no
    // old result that could pass as new.
    if (byMieG)
        SizeOpticsTable(asymmetry, wavelengthMin, wavelengthMax);
    if (byMieSct)
        SizeOpticsTable(scatteringCrossSection, wavelengthMin, wavelengthMax);
    if (byMieAbs)
        SizeOpticsTable(absorptionCrossSection, wavelengthMin, wavelengthMax);
    // Ten rows of 181 angles; over [100, 1000] nm the rows lie 100 nm apart.
    if (byMiePtrn) {
        pattern.Clear();
        pattern.SetXRange(0, std::numbers::pi);
        pattern.SetPRange(wavelengthMin, wavelengthMax);
        pattern.SetSize(AngleIntervals, PatternRowIntervals);
    }
    if (!matrixIndex.IsOk)
        return Fail(u"Matrix refractive index is not constructed.");
    if (!phosphorIndex.IsOk)
        return Fail(u"Phosphor refractive index is not constructed.");
    if (!absorption.IsOk)
        return Fail(u"Phosphor absorption coefficient is not constructed.");
    if (!sizeDistribution.IsOk)
        return Fail(u"Size distribution is not constructed.");

    const std::vector<SizeInterval> intervals = CountingIntervals(sizeDistribution);
    TMieTheory mie;
    // Averages over the size distribution at one wavelength, weighted by the
    // number of particles (weight·width) and, for g and the pattern, by Csca.
    struct Averages {
        // Running sums: sg of g times Csca, ss of Csca, se of Cext, and sw of the particle weights
        // that divide the cross-sections.
        double sg = 0, ss = 0, se = 0, sw = 0;
    };
    bool tooLarge = false;
    // Sums all counting sizes at one wavelength. A null row skips the angular pattern; otherwise
    // the row is zeroed, summed and scaled in place.
    auto average = [&](double wl, double *row) {
        Averages s;
        mie.wavelengthNm = wl;
        mie.absorptionPerCm = absorption.Value(wl);
        mie.particleIndex = phosphorIndex.Value(wl);
        mie.matrixIndex = matrixIndex.Value(wl);
        if (row)
            std::fill(row, row + AngleIntervals + 1, 0.0);
        for (const SizeInterval &interval : intervals) {
            mie.radiusUm = interval.radius;
            // A failed sphere keeps the previous sphere's results.
            if (mie.Compute(row != nullptr) == TMieTheory::Status::TooManyTerms)
                tooLarge = true;
            const double w = interval.weight * interval.width;
            // Weighting g by Csca lets each sphere count by the light it scatters. Equal numbers
            // with Csca 1 and 3 and g 0 and 0.8 give 2.4 / 4 = 0.6, not 0.4.
            s.sg += w * mie.Csca * mie.g;
            s.ss += w * mie.Csca;
            s.se += w * mie.Cext;
            s.sw += w;
            if (row && mie.pattern.HasValues())
                for (int k = 0; k <= AngleIntervals; ++k)
                    row[k] += w * mie.pattern.values[k] * mie.Csca;
        }
        // Dividing by the summed Csca turns the row into a weighted mean. The fallback 0.5
        // integrates to 1 over sin θ from 0 to π.
        if (row) {
            for (int k = 0; k <= AngleIntervals; ++k)
                // Nothing scatters: an isotropic row instead of 0/0.
                row[k] = s.ss > 0 ? row[k] / s.ss : 0.5;
        }
        return s;
    };

    // Spheres beyond the longest series are refused before any work is done.
    const double span = wavelengthMax - wavelengthMin;
    // Testing the front interval covers the rest, as it has the largest radius. Each grid
    // wavelength is tested because the indices vary along with it.
    if (!intervals.empty()) {
        for (int j = 0; j <= OpticsIntervals; ++j) {
            const double wl = wavelengthMin + j * span / OpticsIntervals;
            mie.wavelengthNm = wl;
            mie.absorptionPerCm = absorption.Value(wl);
            mie.particleIndex = phosphorIndex.Value(wl);
            mie.matrixIndex = matrixIndex.Value(wl);
            mie.radiusUm = intervals.front().radius;
            if (mie.CheckSize() == TMieTheory::Status::TooManyTerms)
                tooLarge = true;
        }
    }
    if (!tooLarge)
        ShowCalculationWait(u"Calculations...");
    for (int j = 0; j <= OpticsIntervals && !tooLarge; ++j) {
        SetCalculationProgress(100 * j / OpticsIntervals);
        const double wl = wavelengthMin + j * span / OpticsIntervals;
        // With only the pattern asked for, this loop has nothing to store; the rows are computed
        // below at their own wavelengths.
        if (!byMieG && !byMieSct && !byMieAbs)
            break;
        const Averages s = average(wl, nullptr);
        // The mean g is divided by scattering, while the cross-sections below are divided by
        // particle number and so are means per particle.
        if (byMieG)
            asymmetry.values[j] = s.ss > 0 ? s.sg / s.ss : 0;
        if (byMieSct)
            scatteringCrossSection.values[j] = s.sw > 0 ? s.ss / s.sw : 0;
        if (byMieAbs)
            absorptionCrossSection.values[j] = MeanAbsorption(s.se, s.ss, s.sw);
    }
    // Pattern rows at their own wavelengths (row i at min + i·span/9).
    if (byMiePtrn && !tooLarge)
        for (int i = 0; i <= PatternRowIntervals; ++i)
            average(wavelengthMin + i * span / PatternRowIntervals, pattern.Row(i));
    if (!tooLarge)
        HideCalculationWait();

    // Only the tables this call was asked for are emptied; those made by other builders stay.
    if (tooLarge) {
        if (byMieG)
            asymmetry.Clear();
        if (byMieSct)
            scatteringCrossSection.Clear();
        if (byMieAbs)
            absorptionCrossSection.Clear();
        if (byMiePtrn)
            pattern.Clear();
        return Fail(u"Particles too large for Mie theory.");
    }
    // The "or" keeps the flag of a table this call did not build; plain assignment would mark such
    // a table as not built.
    asymmetry.IsOk = asymmetry.IsOk || byMieG;
    scatteringCrossSection.IsOk = scatteringCrossSection.IsOk || byMieSct;
    absorptionCrossSection.IsOk = absorptionCrossSection.IsOk || byMieAbs;
    pattern.IsOk = pattern.IsOk || byMiePtrn;
    return Succeed();
}

std::u16string TPhosphor::BuildRayleigh(bool byRayleighSct, bool byRayleighAbs, bool byRayleighPtrn) {
    double conc = 0;
    int model = 0;
    // Concentration and mixing model are checked even when no Rayleigh table is asked for, so
    // Build stops here if either is missing, whatever the descriptions.
    if (const std::u16string error = GetConcentration(conc); !error.empty())
        return Fail(error);
    if (const std::u16string error = GetMixingModel(model); !error.empty())
        return Fail(error);
    if (!byRayleighSct && !byRayleighAbs && !byRayleighPtrn)
        return Succeed();
    if (byRayleighPtrn) {
        pattern.Clear();
        pattern.SetXRange(0, std::numbers::pi);
        pattern.SetPRange(wavelengthMin, wavelengthMax);
        // The shape does not depend on wavelength, so two equal rows span the range. The value is
        // 3/8·(1 + cos²θ): 0.75 forward and backward, 0.375 at 90°, and its integral over sin θ is
        // 1.
        if (pattern.SetSize(AngleIntervals, 1))
            for (int row = 0; row <= 1; ++row)
                for (int j = 0; j <= AngleIntervals; ++j)
                    pattern.At(row, j) = 0.375 * (std::pow(std::cos(j * std::numbers::pi / AngleIntervals), 2) + 1);
    }
    if (byRayleighSct)
        SizeOpticsTable(scatteringCrossSection, wavelengthMin, wavelengthMax);
    if (byRayleighAbs)
        SizeOpticsTable(absorptionCrossSection, wavelengthMin, wavelengthMax);
    double f = 0;
    const std::u16string error = MixingPrerequisites(f, model);
    if (IsError(error))
        return Fail(error);
    if (!absorption.IsOk)
        return Fail(u"Phosphor absorption coefficient is not constructed.");

    const std::vector<SizeInterval> intervals = CountingIntervals(sizeDistribution);
    const double span = wavelengthMax - wavelengthMin;
    for (int j = 0; j <= OpticsIntervals; ++j) {
        const double wl = wavelengthMin + j * span / OpticsIntervals;
        const double nm = matrixIndex.Value(wl);
        const double np = phosphorIndex.Value(wl);
        const double eps = EffectivePermittivity(model, f, nm * nm, np * np);
        // Returning here leaves IsOk unset, so cross-sections filled for earlier wavelengths do
        // not count as built.
        if (!(eps >= 1e-16) || !std::isfinite(eps))
            return Fail(u"Invalid effective refractive index.");
        const double nEff = std::sqrt(eps);
        // The particle index relative to the composite; the negative imaginary part carries
        // absorption, with 1e-7 turning nm into cm. For 100 per cm at 500 nm and nEff = 1.5 it is
        // about -2.65e-4.
        const std::complex<double> m(np / nEff, -absorption.Value(wl) * wl * 1e-7 / (4 * std::numbers::pi * nEff));
        double ss = 0, se = 0, sw = 0;
        for (const SizeInterval &interval : intervals) {
            const double x = 2 * std::numbers::pi * nm * interval.radius * 1000 / wl;
            const RayleighEfficiencies q = RayleighSmallSphere(m, x);
            // Efficiencies are relative to the sphere's geometric cross-section, so this area in
            // µm² turns them into cross-sections.
            const double area = std::numbers::pi * interval.radius * interval.radius;
            const double w = interval.weight * interval.width;
            ss += w * area * q.Qsca;
            // Extinction is summed as scattering plus absorption, the form MeanAbsorption expects,
            // which subtracts the scattering again.
            se += w * area * (q.Qsca + q.Qabs);
            sw += w;
        }
        if (byRayleighSct)
            scatteringCrossSection.values[j] = sw > 0 ? ss / sw : 0;
        if (byRayleighAbs)
            absorptionCrossSection.values[j] = MeanAbsorption(se, ss, sw);
    }
    scatteringCrossSection.IsOk = scatteringCrossSection.IsOk || byRayleighSct;
    absorptionCrossSection.IsOk = absorptionCrossSection.IsOk || byRayleighAbs;
    pattern.IsOk = pattern.IsOk || byRayleighPtrn;
    return Succeed();
}

std::u16string TPhosphor::Build(bool compile) {
    // These two calls are made for their stored flags; their results are not used here.
    NeedsRayleigh();
    NeedsMie();
    int g = 0, sct = 0, abs = 0, ptrn = 0;
    GetDescriptionType(params, u"GFctrType", g);
    GetDescriptionType(params, u"SctSctType", sct);
    GetDescriptionType(params, u"AbsSctType", abs);
    GetDescriptionType(params, u"PtrnType", ptrn);
    std::u16string result;
    // Keeps the builder's text and tells the chain whether to go on, so after a stop the result
    // holds the error that caused it.
    auto step = [&](std::u16string r) {
        result = std::move(r);
        return !IsError(result);
    };
    // Sizes, indices and absorption come first because Mie and Rayleigh read them. A table made by
    // either theory skips its own builder, which would clear it: with sct = 2 the Rayleigh values
    // stay and BuildScatteringCrossSection is not called.
    const bool ok =
        step(BuildSizeDistribution(compile)) && step(BuildMatrixIndex(compile)) &&
        step(BuildPhosphorIndex(compile)) && step(BuildAbsorption(compile)) &&
        step(BuildMie(g == 1, sct == 1, abs == 1, ptrn == 3)) &&
        step(BuildRayleigh(sct == 2, abs == 2, ptrn == 4)) && step(BuildEmission(compile)) &&
        step(BuildQuantumEfficiency(compile)) && (g == 1 || step(BuildAsymmetry(compile))) &&
        (sct == 1 || sct == 2 || step(BuildScatteringCrossSection(compile))) &&
        (abs == 1 || abs == 2 || step(BuildAbsorptionCrossSection(compile))) &&
        (ptrn == 3 || ptrn == 4 || step(BuildPattern(compile))) && step(BuildEffectiveIndex());
    // Normalizing waits until every step has succeeded and treats all pattern sources alike. Np
    // counts intervals, so the last row is included.
    if (ok && pattern.HasRows())
        for (int row = 0; row <= pattern.Np; ++row)
            pattern.NormalizeRow(row);
    return ok ? Succeed() : Fail(result);
}
