/*
 * Traces photons by Monte Carlo through a slab of a medium holding phosphors, and prepares the
 * tables this needs. TConversList owns the media and one TPhosphorBase record per phosphor in use;
 * a medium only points to these records. Prepare comes first, checking names and making the links,
 * then BuildTables fills the records for one temperature, and only then can RunTest follow rays,
 * calling Interact for each straight stretch. RunTest leaves the spectra, the exit pattern and the
 * summary line in the medium, whose own text holds the last error or nothing.
 */
#include "phosphor/model/Convers.h"

#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Module.h"
#include "phosphor/services/Numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Where in the project a phosphor's refusal lies, or "" for one not read from a file.
std::u16string PlaceOf(const TPhosphor &phosphor) {
    if (phosphor.paramLine <= 0)
        return u"";
    std::u16string place =
        FormatPattern(u" Section %ls, line %i", {phosphor.paramSection, phosphor.paramLine});
    if (!phosphor.refusedKey.empty())
        place += u", key " + phosphor.refusedKey;
    return place + u".";
}

constexpr int SpectrumIntervals = 900;  // result and test spectra: 1 nm over [100, 1000]
constexpr double SpectrumMin = 100;
constexpr double SpectrumMax = 1000;
constexpr int ExitAngleIntervals = 180;
// Cross-sections in µm² times concentrations in 1/cm³ give 1/cm·10^-4·10^-8 ...:
// 10^12 over Σ σ·N is the mean free path in µm.
constexpr double FreePathScale = 1e12;
constexpr double MatrixAbsorptionScale = 1e-4;  // 1/cm times µm
// A photon whose weight has fallen to this or below after an event is given up, and the rest of
// its weight counts as absorbed.
constexpr double LostWeight = 0.005;
constexpr long long MaxRays = 2147483647;

// A text of one character still counts as success; only two or more are an error.
bool IsError(const std::u16string &text) { return text.size() >= 2; }

enum class Launch { Normal, Lambertian, Isotropic };

}  // namespace

double TrandomSource::Uniform() { return random.Next(); }

// ---- TConvers ------------------------------------------------------------------

void TConvers::Clear() {
    lines.Clear();
    Name.Assign(u"");
    used = false;
    links.clear();
}

// All links start as null, which Interact treats as a phosphor of zero weight. A negative count
// gives none.
void TConvers::SetLinkCount(int n) { links.assign(static_cast<std::size_t>(std::max(n, 0)), nullptr); }

int TConvers::IndexOfLine(const char16_t *text) const {
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Item(i).Equals(text))
            return i;
    return -1;
}

// Decides what happens to a photon on a straight stretch. On entry path is the distance to the
// boundary in µm; on an event it becomes the distance travelled, and otherwise it stays as it was.
// The wavelength changes only on conversion and the cosine only on scattering. Random numbers are
// drawn in a fixed order, so reordering the draws changes every result obtained from a given
// sequence.
int TConvers::Interact(double &path, double &wavelength, double &cosine, double temperature, UniformSource &random,
                       TExtinction &extinction) const {
    const int n = static_cast<int>(links.size());
    if (n == 0)
        return InteractNone;
    // Extinction weights w_i = (s_i + a_i)·N_i and scattering shares s_i/e_i.
    std::vector<TExtinction::Share> &shares = extinction.shares;
    // The weights depend on the wavelength, which stays the same between conversions, so they are
    // reused until it or the medium changes. The key does not cover the tables or concentrations,
    // so an extinction object must not outlive a rebuild of them; RunTest makes a new one for each
    // run.
    if (extinction.medium != this || extinction.wavelength != wavelength ||
        shares.size() != static_cast<std::size_t>(n)) {
        shares.resize(static_cast<std::size_t>(n));
        double mu = 0;
        for (int i = 0; i < n; ++i) {
            TExtinction::Share &share = shares[static_cast<std::size_t>(i)];
            const TPhosphorBase *base = links[static_cast<std::size_t>(i)];
            if (!base) {
                // Zero weight keeps a missing phosphor out of the sum, and the positions still
                // match the links.
                share = {0, 0.5};
                continue;
            }
            const double s = base->scatteringCrossSection.Value(wavelength);
            const double a = base->absorptionCrossSection.Value(wavelength);
            const double e = s + a;
            // The neutral share of 0.5 avoids dividing by zero where the phosphor neither scatters
            // nor absorbs.
            share = {e * base->Conc, e < 1e-16 ? 0.5 : s / e};
            mu += share.weight;
        }
        extinction.medium = this;
        extinction.wavelength = wavelength;
        extinction.mu = mu;
    }
    const double mu = extinction.mu;
    // Written as a negation so that NaN also ends here, as a medium without effect.
    if (!(mu >= 1e-16))
        return InteractNone;
    // 10^8 particles per cm³ of 100 µm² each give mu = 10^10 and a free path of 100 µm.
    const double freePath = FreePathScale / mu;
    const double depth = path / freePath;
    const double p = depth < 20 ? 1 - std::exp(-depth) : 1;
    // One number serves twice: it decides whether an event happens and, if so, where. With path
    // and free path both 100 µm, p is 0.632; a draw of 0.5 means an event at 69.3 µm, and one of
    // 0.7 lets the photon through.
    const double u1 = random.Uniform();
    if (u1 > p)
        return InteractNone;
    double u2 = random.Uniform();
    // The last phosphor is the fallback for when rounding leaves u2 slightly above every remaining
    // share.
    int chosen = n - 1;
    // Walks the shares, taking each off u2. With shares 0.3 and 0.7 a draw of 0.5 passes the
    // first, becomes 0.2 and picks the second.
    for (int i = 0; i < n; ++i) {
        const double share = shares[static_cast<std::size_t>(i)].weight / mu;
        if (u2 < share) {
            chosen = i;
            break;
        }
        u2 -= share;
    }
    // The free path actually travelled; never beyond the boundary, which the
    // cut-off of P at 20 free paths would otherwise allow once in ~10^9.
    path = std::min(path, -freePath * std::log(1 - u1));
    const TPhosphorBase *base = links[static_cast<std::size_t>(chosen)];
    // Reached when the fallback lands on a missing link; the photon then ends as absorbed.
    if (!base)
        return InteractAbsorbed;
    const double u3 = random.Uniform();
    if (shares[static_cast<std::size_t>(chosen)].scattering > u3) {
        // The cosine comes from the pattern at the current wavelength, which scattering leaves
        // unchanged.
        cosine = base->angleSampling.Value(random.Uniform(), wavelength);
        return InteractScattered;
    }
    const double u5 = random.Uniform();
    // The extinction event was an absorption. The quantum efficiency at this temperature is the
    // chance of re-emission; otherwise the photon is lost.
    if (u5 > base->quantumEfficiency.Value(temperature))
        return InteractAbsorbed;
    // The new wavelength depends on the emission table alone, not on the wavelength absorbed.
    wavelength = base->emissionSampling.Value(random.Uniform());
    return InteractConverted;
}

// Returns the error text, or an empty text on success, and keeps the same in the medium itself.
// All settings and the test spectrum are checked before any result table is cleared, so a refused
// call leaves the earlier results standing. stepBound limits the events of a single ray.
std::u16string TConvers::RunTest(const Wstring_base &settings, const TestProgress &progress,
                                 UniformSource &random, long long stepBound) {
    auto fail = [this](const std::u16string &error) {
        Assign(error.c_str());
        return error;
    };
    double nRays = 0, absCoef = 0, length = 0, temperature = 0;
    std::u16string distribution;
    if (!settings.GetParamDouble(u"NRays", nRays) || !settings.GetParamDouble(u"AbsCoef", absCoef) ||
        !settings.GetParamDouble(u"Length", length) || !settings.GetParamDouble(u"Temp", temperature) ||
        !settings.GetParam(u"Distr", distribution))
        return fail(u"Invalid parameter string.");
    // Any name other than the two tested here means an isotropic launch.
    const Launch launch = distribution == u"Unidirectional" ? Launch::Normal
                          : distribution == u"Lambertian"   ? Launch::Lambertian
                                                            : Launch::Isotropic;
    // Rounds to the nearest whole number: 9.5 becomes 10 and passes, 9.4 becomes 9 and is refused.
    // It stays a double until the range check has passed, so the later cast cannot overflow.
    const double rounded = std::trunc(nRays + 0.5);
    // The range tests are negated comparisons, so NaN fails them too.
    if (!(length >= 1e-6) || !std::isfinite(length))
        return fail(u"Invalid length of box.");
    if (!(absCoef >= 0) || !std::isfinite(absCoef))
        return fail(u"Invalid absorption coefficient.");
    if (!(rounded > 9) || rounded > MaxRays)
        return fail(u"Invalid number of rays.");
    if (!(temperature >= 100 && temperature <= 800))
        return fail(u"Temperature out of range [100-800] K.");
    std::u16string spectrum;
    if (!settings.GetParam(u"Spectrum", spectrum))
        return fail(u"Invalid parameter string.");

    // Test spectrum as a photon sampling table: fraction -> wavelength.
    Tarray_one sampling;
    // A leading # marks a function of wavelength, otherwise the text is one wavelength in nm. The
    // name is cut at the last bracket, and the closing one stays with the arguments: #Led(wl,T,J)
    // splits into #Led and wl,T,J) and selects group 8.
    if (!spectrum.empty() && spectrum[0] == u'#') {
        const std::size_t open = spectrum.rfind(u'(');
        const std::u16string function = open == std::u16string::npos ? spectrum : spectrum.substr(0, open);
        const std::u16string arguments = open == std::u16string::npos ? u"" : spectrum.substr(open + 1);
        const int group = arguments == u"wl,T,J)" ? 8 : 2;
        Tarray_one table;
        table.SetRange(SpectrumMin, SpectrumMax);
        table.SetSize(SpectrumIntervals);
        Wbuffer call;
        call.SetParamInt(u"Group", group);
        call.SetParam(u"Funct", function.c_str());
        call.SetParam(u"Var", u"wl");
        call.SetParamInt(u"N", SpectrumIntervals);
        call.AppendFormat(u"Xmin=%lf;", SpectrumMin);
        call.AppendFormat(u"Step=%lf;", 1.0);
        std::u16string further = FormatPattern(u"T=%lf;", {temperature});
        // Temperature goes to every function, the current only to group 8. The result of reading
        // Current is ignored, so its absence is not refused here.
        if (group == 8) {
            std::u16string current;
            settings.GetParam(u"Current", current);
            further += FormatPattern(u"I=%ls;", {current});
        }
        const std::u16string evaluated = ModuleFunctLib().EvaluateOnGrid(
            call, further.c_str(), table.values.data(), static_cast<int>(table.values.size()));
        if (IsError(evaluated))
            return fail(evaluated);
        // The curve must scale to its maximum and then give a sampling table; failure of either
        // refuses the spectrum.
        if (!table.NormalizeMax() || !BuildPhotonSamplingTable(table, sampling, TPhosphorBase::EmissionIntervals))
            return fail(u"Invalid function for test spectrum.");
    } else {
        const double wavelength = TextToDouble(spectrum);
        if (!(wavelength >= SpectrumMin && wavelength <= SpectrumMax))
            return fail(u"Test wavelengt out of range [100-1000] nm.");
        // Two equal points over the fractions 0 to 1 make every draw return the same wavelength,
        // so the ray loop needs no special case.
        sampling.SetRange(0, 1);
        sampling.SetSize(1);
        sampling.values = {wavelength, wavelength};
        sampling.IsOk = true;
    }

    // Result tables; the coefficients so that 10^12 over them is the free path.
    for (Tarray_one *table : {&topSpectrum, &bottomSpectrum, &scatteringLength, &absorptionLength}) {
        table->Clear();
        table->SetRange(SpectrumMin, SpectrumMax);
        table->SetSize(SpectrumIntervals);
    }
    for (int i = 0; i <= SpectrumIntervals; ++i) {
        const double wl = scatteringLength.XAt(i);
        double s = 0, a = 0;
        // Sums cross-section times concentration over the linked phosphors, the same weights as in
        // Interact but with scattering and absorption kept apart.
        for (const TPhosphorBase *base : links) {
            if (!base)
                continue;
            s += base->scatteringCrossSection.Value(wl) * base->Conc;
            a += base->absorptionCrossSection.Value(wl) * base->Conc;
        }
        scatteringLength.values[static_cast<std::size_t>(i)] = s;
        absorptionLength.values[static_cast<std::size_t>(i)] = a;
    }
    scatteringLength.IsOk = true;
    absorptionLength.IsOk = true;
    pattern.Clear();
    // Exit angles from 0 to π in steps of one degree; 0 is straight out of the top.
    pattern.SetRange(0, Pi);
    pattern.SetSize(ExitAngleIntervals);

    const long long n = static_cast<long long>(rounded);
    // Reports about every hundredth of the rays: every 2nd of 250, and every ray when there are
    // fewer than 100.
    const long long progressStep = std::max(n / 100, 1LL);
    double eTotal = 0, iTotal = 0, eTop = 0, eBottom = 0, iTop = 0, iBottom = 0, eExit = 0, iExit = 0;
    double stokesLoss = 0, pathTotal = 0;
    long long interactionTotal = 0, nConverted = 0, nTraced = 0, nEndless = 0;
    TExtinction extinction;
    bool stopped = false;
    for (long long v = 1; v <= n && !stopped; ++v) {
        if (v % progressStep == 0 && progress && !progress(static_cast<int>(100 * v / n)))
            break;
        double wavelength = sampling.Value(random.Uniform());
        // Rays start just inside the bottom face. Depth z runs from 0 to length in µm, and the
        // sideways position is not tracked, since the slab has no side walls.
        double z = 1e-16;
        double weight = 1;
        // The unidirectional launch keeps the default direction.
        Tdirection direction;
        if (launch == Launch::Lambertian) {
            const double ua = random.Uniform();
            const double ub = random.Uniform();
            direction = LambertianDirection(ua, ub, 1);
        } else if (launch == Launch::Isotropic) {
            const double ua = random.Uniform();
            const double ub = random.Uniform();
            direction = IsotropicDirection(ua, ub);
            // Folds the downward half upward, so that every ray starts into the slab.
            direction.z = std::fabs(direction.z);
        }
        const double eLaunched = PhotonEnergy(wavelength) * weight;
        const double iLaunched = weight;
        long long interactions = 0;
        double stokes = 0;
        bool endless = false;
        bool converted = false;
        double pathSum = 0;
        int result = InteractNone;
        // Each pass covers one straight stretch, ending at an event or at a face. The loop ends
        // when the photon reaches a face, is absorbed, loses its weight, passes the event bound or
        // is stopped.
        do {
            // A medium far too dense for its particles' description would keep
            // the photon here for hours; past the bound it is left out.
            if (interactions >= stepBound) {
                endless = true;
                break;
            }
            // A single ray can take very many events, so progress is also asked within it. The
            // percentage counts the v - 1 rays already finished.
            if (interactions > 0 && interactions % StopCheckEvents == 0 && progress &&
                !progress(static_cast<int>(100 * (v - 1) / n))) {
                stopped = true;
                break;
            }
            const double az = std::fabs(direction.z);
            // Distance to the face ahead, first along z and then along the ray: from z = 40 with
            // direction.z = -0.5 it is 40 / 0.5 = 80 µm. The maximum removes a negative remainder
            // from rounding, and nearly horizontal rays use a fixed large factor instead of
            // dividing by almost zero.
            double d = std::max(direction.z > 0 ? length - z : z, 0.0);
            d = az > 1e-10 ? d / az : d * 1e10;
            const double before = wavelength;
            double cosine = 1;
            result = Interact(d, wavelength, cosine, temperature, random, extinction);
            pathSum += d;
            // Non-zero only after a conversion, and negative if the new wavelength is shorter. It
            // uses the weight from before this stretch's matrix absorption.
            stokes += (PhotonEnergy(before) - PhotonEnergy(wavelength)) * weight;
            // The result keeps the value InteractAbsorbed, so the tally below does not count this
            // photon as leaving.
            if (result == InteractAbsorbed) {
                weight = 0;
                ++interactions;
                break;
            }
            if (result == InteractConverted)
                converted = true;
            if (absCoef > 0) {
                // Matrix absorption over the stretch travelled: 0.5 per cm over 100 µm is an
                // optical depth of 0.005, leaving 99.5 % of the weight.
                const double optical = d * absCoef * MatrixAbsorptionScale;
                weight = optical >= 10 ? 0 : weight * std::exp(-optical);
            }
            if (result != InteractNone) {
                // The move uses the direction travelled so far, so it must come before the new
                // direction is drawn.
                z += d * direction.z;
                ++interactions;
                if (result == InteractConverted) {
                    const double ua = random.Uniform();
                    const double ub = random.Uniform();
                    // Converted light leaves in any direction; scattered light is turned from its
                    // old direction by the sampled angle and a random azimuth.
                    direction = IsotropicDirection(ua, ub);
                } else {
                    RotateDirection(direction, cosine, 2 * Pi * random.Uniform());
                }
            }
        } while (result != InteractNone && weight > LostWeight);
        // A photon cut short by Stop counts nowhere; one scattered without end
        // is counted apart, and the figures stand on the others.
        if (stopped)
            break;
        // Counts endless rays too; they are subtracted again when k is formed.
        ++nTraced;
        if (endless) {
            ++nEndless;
            continue;
        }
        // Launched amounts are added only for rays followed to their end, so the shares below
        // refer to the same rays as the exits.
        eTotal += eLaunched;
        iTotal += iLaunched;
        stokesLoss += stokes;
        if (converted)
            ++nConverted;
        // Only a photon that reached the boundary leaves; one absorbed or with its
        // weight spent inside the slab counts as absorbed, so that the shares
        // leaving and absorbed add up to the photons launched.
        if (result == InteractNone) {
            const double energy = PhotonEnergy(wavelength) * weight;
            // The sign of the last direction tells which face was reached.
            if (direction.z > 0) {
                topSpectrum.AddAt(wavelength, energy);
                iTop += weight;
                eTop += energy;
            } else {
                bottomSpectrum.AddAt(wavelength, energy);
                iBottom += weight;
                eBottom += energy;
            }
            // The clamp keeps a direction rounded slightly past 1 from turning acos into NaN.
            pattern.AddAt(std::acos(std::clamp(direction.z, -1.0, 1.0)), energy);
            eExit += energy;
            iExit += weight;
        }
        pathTotal += pathSum;
        interactionTotal += interactions;
    }
    // Cleared before the two refusals below, so a run without figures does not show those of an
    // earlier one.
    resultLine.Assign(u"");
    if (nTraced == 0)
        return fail(u"Test stopped before the first ray: nothing traced.");
    // With no ray finished, the launched totals and k would be zero and every figure a division by
    // zero.
    if (nTraced == nEndless) {
        const std::string bound = std::to_string(stepBound);
        return fail(u"Every ray was still scattered after " + std::u16string(bound.begin(), bound.end()) +
                    u" events: the medium's phosphors scatter too strongly for a ray to be followed to its end.");
    }
    topSpectrum.IsOk = true;
    bottomSpectrum.IsOk = true;
    pattern.IsOk = true;
    const double k = static_cast<double>(nTraced - nEndless);
    auto put = [this](const char16_t *pattern, double value) { resultLine.Append(FormatPattern(pattern, {value}).c_str()); };
    put(u"Itop=%1.2lf;", 100 * iTop / iTotal);
    put(u"Ibot=%1.2lf;", 100 * iBottom / iTotal);
    put(u"Iabs=%1.2lf;", 100 * (iTotal - iExit) / iTotal);
    put(u"Etop=%1.2lf;", 100 * eTop / eTotal);
    put(u"Ebot=%1.2lf;", 100 * eBottom / eTotal);
    put(u"Eabs=%1.2lf;", 100 * (eTotal - eExit) / eTotal);
    // Energy lost to wavelength shifts, in percent of the launched energy. It is already contained
    // in Eabs, so the two must not be added.
    put(u"Stock=%1.2lf;", 100 * stokesLoss / eTotal);
    // Path length and events are means per finished ray, and Conv is the percentage of those rays
    // converted at least once.
    put(u"Dist=%1.2lf;", pathTotal / k);
    put(u"Cont=%1.2lf;", static_cast<double>(interactionTotal) / k);
    put(u"Conv=%1.2lf;", 100 * static_cast<double>(nConverted) / k);
    // Rays followed, and of them those left out as scattered without end.
    if (nEndless > 0) {
        put(u"Rays=%1.0lf;", static_cast<double>(nTraced));
        put(u"Endless=%1.0lf;", static_cast<double>(nEndless));
    }
    Assign(u"");
    return u"";
}

// ---- TConversList --------------------------------------------------------------

TConversList::TConversList() { settings.Assign(DefaultSettings); }

// Leaves the settings empty as well; Reset is the variant that puts the defaults back.
void TConversList::Clear() {
    items.clear();
    bases.clear();
    settings.Assign(u"");
    nameList.Assign(u"");
}

void TConversList::Reset() {
    Clear();
    settings.Assign(DefaultSettings);
}

// Replaces the whole list, settings included, even when n is refused. If memory runs out the list
// ends up empty, never partly filled.
bool TConversList::SetCount(int n) {
    Clear();
    if (n < 0 || n > MaxCount)
        return false;
    try {
        items.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_unique<TConvers>());
    } catch (const std::bad_alloc &) {
        items.clear();
        return false;
    }
    return true;
}

// Media are held by pointer, so the returned reference stays valid when later additions move the
// list's storage; it ends with the medium's removal.
TConvers &TConversList::Add() {
    items.push_back(std::make_unique<TConvers>());
    return *items.back();
}

bool TConversList::Delete(int index) {
    if (index < 0 || index >= Count())
        return false;
    items.erase(items.begin() + index);
    return true;
}

// The first medium of that name wins; -1 means none.
int TConversList::IndexOf(const char16_t *mediumName) const {
    for (int i = 0; i < Count(); ++i)
        if (items[static_cast<std::size_t>(i)]->Name.Equals(mediumName))
            return i;
    return -1;
}

// Classifies each medium by what its lines could do. One without lines is told apart by whether
// the project holds phosphors at all. ZeroConcentration remains only if every line names a known
// phosphor whose concentration reads without error and is not above zero.
std::vector<platform::HeldMedium> TConversList::Held(const TPhosphorList &phosphors) const {
    std::vector<platform::HeldMedium> held;
    for (const auto &medium : items) {
        platform::MediumContent content = phosphors.Count() > 0 ? platform::MediumContent::NoPhosphor
                                                                : platform::MediumContent::NoPhosphorHeld;
        for (int j = 0; j < medium->lines.Count(); ++j) {
            content = platform::MediumContent::ZeroConcentration;
            const int index = phosphors.IndexOf(medium->lines.Text(j));
            double conc = 0;
            // An unknown name or unreadable concentration counts as converting, so it is not
            // mistaken for an empty medium. The order matters: conc is tested only after
            // GetConcentration has filled it.
            if (index < 0 || !phosphors.Item(index).GetConcentration(conc).empty() || conc > 0) {
                content = platform::MediumContent::Converting;
                break;
            }
        }
        held.push_back({medium->Name.Str(), content});
    }
    return held;
}

// Each name is followed by a semicolon, so A and B give A;B; with one at the end. The text is kept
// in the nameList member, and the next call rewrites it.
const char16_t *TConversList::NameList() {
    nameList.Assign(u"");
    for (const auto &medium : items) {
        nameList.Append(medium->Name.Text());
        nameList.Append(u";");
    }
    return nameList.Text();
}

// Replaces every line equal to the old name and keeps the order of the lines, so line and link
// positions still correspond.
void TConversList::RenamePhosphor(const char16_t *oldName, const char16_t *newName) {
    for (auto &medium : items) {
        if (medium->IndexOfLine(oldName) < 0)
            continue;
        Wstrings renamed;
        for (int i = 0; i < medium->lines.Count(); ++i)
            renamed.Add(medium->lines.Item(i).Equals(oldName) ? newName : medium->lines.Text(i));
        medium->lines = std::move(renamed);
    }
}

// Searches again after each deletion because the later lines move up; a phosphor listed twice is
// removed twice. Links are not adjusted here, Prepare makes them anew.
void TConversList::RemovePhosphor(const char16_t *phosphorName) {
    for (auto &medium : items)
        for (int i = medium->IndexOfLine(phosphorName); i >= 0; i = medium->IndexOfLine(phosphorName))
            medium->lines.Delete(i);
}

// Works in three passes: check the names and mark the phosphors in use, create one record for each
// of these, then link the lines to the records. An unknown name ends the call with no records, and
// media already passed hold only null links. Media not in use are skipped and keep no links.
bool TConversList::Prepare(TPhosphorList &phosphors, std::u16string *error) {
    // Every old link goes before the records it points to.
    for (auto &medium : items)
        medium->links.clear();
    bases.clear();
    for (int i = 0; i < phosphors.Count(); ++i) {
        phosphors.Item(i).usedByMedium = false;
        phosphors.Item(i).simulationIndex = -1;
    }
    for (auto &medium : items) {
        if (!medium->used)
            continue;
        std::u16string firstMatrix, matrix;
        bool haveMatrix = false, warned = false;
        for (int j = 0; j < medium->lines.Count(); ++j) {
            const int index = phosphors.IndexOf(medium->lines.Text(j));
            if (index < 0) {
                if (error)
                    *error = u"Conversion medium " + medium->Name.Str() + u": phosphor " +
                             std::u16string(medium->lines.Text(j)) + u" is not in the list of phosphors.";
                return false;
            }
            TPhosphor &phosphor = phosphors.Item(index);
            phosphor.usedByMedium = true;
            // Phosphors that give no matrix index text take no part in the comparison.
            if (!phosphor.MatrixIndexText(matrix))
                continue;
            if (!haveMatrix) {
                firstMatrix = matrix;
                haveMatrix = true;
            } else if (matrix != firstMatrix && !warned) {
                // Differing matrix indices within one medium are reported once per medium and do
                // not stop the preparation.
                ReportMessage("WR", u"#PH1647", medium->Name.Text(), u"");
                warned = true;
            }
        }
        medium->SetLinkCount(medium->lines.Count());
    }
    // Media share records: one with A and B and another with B and C need three, and both point to
    // the same B.
    for (int i = 0; i < phosphors.Count(); ++i) {
        TPhosphor &phosphor = phosphors.Item(i);
        if (!phosphor.usedByMedium)
            continue;
        auto base = std::make_unique<TPhosphorBase>();
        // BuildTables finds the phosphor again by this position, so the phosphor list must keep
        // its order between the two calls.
        base->index = i;
        base->name = phosphor.Name;
        phosphor.simulationIndex = static_cast<int>(bases.size());
        bases.push_back(std::move(base));
    }
    // The first pass has found every name and the second has given each a record, so neither index
    // needs checking here. The bases list keeps ownership of the records.
    for (auto &medium : items) {
        if (!medium->used)
            continue;
        for (int j = 0; j < medium->lines.Count(); ++j) {
            const int index = phosphors.IndexOf(medium->lines.Text(j));
            medium->links[static_cast<std::size_t>(j)] =
                bases[static_cast<std::size_t>(phosphors.Item(index).simulationIndex)].get();
        }
    }
    return true;
}

// Fills the records made by Prepare for one temperature and stops at the first refusal, leaving
// the records before it filled. Without any phosphor in use there is nothing to do and it
// succeeds.
bool TConversList::BuildTables(double temperature, TPhosphorList &phosphors, std::u16string &error) {
    const std::u16string temperatureText = FormatCompactText(temperature, 6);
    for (auto &base : bases) {
        if (base->index < 0 || base->index >= phosphors.Count()) {
            error = u"Invalid phosphor index.";
            return false;
        }
        TPhosphor &phosphor = phosphors.Item(base->index);
        phosphor.SetTemperature(temperatureText.c_str());
        // Errors name the phosphor: a medium may hold several.
        const std::u16string named = u"Phosphor " + phosphor.Name.Str() + u": ";
        // Cleared before the build so that PlaceOf cannot name a key left from an earlier refusal.
        phosphor.refusedKey.clear();
        const std::u16string built = phosphor.Build(false);
        if (IsError(built)) {
            error = named + built + PlaceOf(phosphor);
            return false;
        }
        // Text or a negative concentration is refused, never read as 0.
        phosphor.refusedKey.clear();
        if (const std::u16string concError = phosphor.GetConcentration(base->Conc); !concError.empty()) {
            error = named + concError + PlaceOf(phosphor);
            return false;
        }
        base->quantumEfficiency.CopyFrom(phosphor.quantumEfficiency);
        // Turns the emission curve into a table from a uniform fraction to a wavelength, the form
        // Interact draws from.
        if (!BuildPhotonSamplingTable(phosphor.emission, base->emissionSampling,
                                      TPhosphorBase::EmissionIntervals)) {
            error = u"Failed to create phosphor spectrum.";
            return false;
        }
        base->scatteringCrossSection.CopyFrom(phosphor.scatteringCrossSection);
        base->absorptionCrossSection.CopyFrom(phosphor.absorptionCrossSection);
        const Tarray_two &pattern = phosphor.pattern;
        Tarray_two &angles = base->angleSampling;
        angles.Clear();
        // Columns run over the uniform fraction 0 to 1 and rows over the wavelengths of the
        // pattern, matching the two arguments Interact passes.
        angles.SetXRange(0, 1);
        angles.SetPRange(pattern.p_min, pattern.p_max);
        // Sampling rows are built one for each pattern row, and the first failure ends the loop.
        // IsOk is set only after all have succeeded, and a half-built table is cleared.
        bool ok = pattern.HasRows() && angles.SetSize(TPhosphorBase::AngleColumns, pattern.Np);
        for (int row = 0; ok && row <= pattern.Np; ++row)
            ok = BuildAngleSamplingTable(pattern.Row(row), pattern.Nx, angles.Row(row),
                                         TPhosphorBase::AngleColumns, false);
        if (!ok) {
            angles.Clear();
            error = u"Failed to create phosphor scattering pattern.";
            return false;
        }
        angles.IsOk = true;
    }
    return true;
}
