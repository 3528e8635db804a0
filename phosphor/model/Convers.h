#pragma once

#include "phosphor/services/Tables.h"
#include "platform/ConversionMedium.h"
#include "phosphor/services/Wstring.h"
#include "phosphor/services/Wstrings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPhosphorList;
class Trandom;

// Conversion media: mixtures of phosphors of the phosphor set in the matrix, as
// used in a lamp's conversion layer, and the Monte Carlo slab test that sends
// photons through a slab of one medium.
//
// Units: wavelength nm, slab length and free paths µm, cross-sections µm²,
// concentration 1/cm³, matrix absorption coefficient 1/cm, photon energy eV
// (1239/λ), temperature K.

// A source of uniform numbers in (0, 1) for the photon steps. The slab test uses
// the module's Park-Miller generator; the solver passes its own locked one.
class UniformSource {
  public:
    virtual ~UniformSource() = default;
    virtual double Uniform() = 0;
};

// Draws from a Trandom that the caller owns.
class TrandomSource final : public UniformSource {
  public:
    explicit TrandomSource(Trandom &generator) : random(generator) {}
    double Uniform() override;

  private:
    Trandom &random;
};

// Progress of the slab test: percent done in, "go on" out. An empty function
// never stops the test.
using TestProgress = std::function<bool(int percent)>;

// Steps one photon or ray may take in a conversion medium (events, and for the
// solver's walk also cells crossed): far beyond any real phosphor's needs. One
// the medium still scatters after them cannot be followed to its end; it is
// left out of the figures and counted.
constexpr long long MaxScatteringSteps = 20'000'000;
// Events between two looks at the slab test's Stop inside one photon's life.
constexpr long long StopCheckEvents = 1 << 16;

// Simulation tables of one phosphor that a medium under test uses, built from
// the phosphor's property tables at the test temperature.
class TPhosphorBase {
  public:
    static constexpr int EmissionIntervals = 10000;
    static constexpr int AngleColumns = 1000;

    int index = -1;                     // position in the phosphor set
    Wstring name;
    double Conc = 0;                    // particles per cm³
    Tarray_one quantumEfficiency;       // over temperature
    Tarray_one emissionSampling;        // fraction in [0, 1] -> wavelength
    Tarray_one scatteringCrossSection;  // µm² over wavelength
    Tarray_one absorptionCrossSection;  // µm² over wavelength
    Tarray_two angleSampling;           // (fraction in [0, 1], wavelength) -> cos θ
};

// Step results of TConvers::Interact.
enum InteractResult : int { InteractNone = 0, InteractScattered = 1, InteractAbsorbed = 2, InteractConverted = 3 };

class TConvers;
class SectionReader;

// A medium's extinction at one wavelength, for the steps of a photon between
// conversions: the sum mu of the phosphors' (s + a) N and each one's share of
// it with its scattering part. Kept by the caller (one per thread), made
// again when the medium or the wavelength changes.
struct TExtinction {
    struct Share {
        double weight;      // (s + a) N
        double scattering;  // s / (s + a)
    };
    const TConvers *medium = nullptr;
    double wavelength = 0;
    double mu = 0;
    std::vector<Share> shares;
};

// One conversion medium. Its text (a Wbuffer) is the last error text.
class TConvers : public Wbuffer {
  public:
    void Clear();
    void SetLinkCount(int n);
    // Index of the phosphor line equal to the text, -1.
    int IndexOfLine(const char16_t *text) const;

    // One photon step over the distance path (µm) to the slab boundary at the
    // wavelength (nm): InteractNone (path unchanged), InteractScattered (path
    // shortened to the event, cosine the cosine of the scattering angle),
    // InteractAbsorbed, or InteractConverted (path shortened, the new wavelength).
    // The extinction at the wavelength is kept in the caller's record (brought
    // up to date first), so that steps at one wavelength read the tables once.
    // Reads the linked tables only, so several threads may call it at once with
    // sources and records of their own.
    int Interact(double &path, double &wavelength, double &cosine, double temperature, UniformSource &random,
                 TExtinction &extinction) const;

    // The Monte Carlo slab test with the common settings; fills the result tables
    // and the result line. "" or an error text (also left as the medium's text).
    // Needs the links of TConversList::Prepare and BuildTables. A photon still
    // scattered after stepBound events is left out of the figures and counted
    // ("Endless=", of "Rays=" followed); Stop is seen inside a photon's life too.
    std::u16string RunTest(const Wstring_base &settings, const TestProgress &progress,
                           UniformSource &random, long long stepBound = MaxScatteringSteps);

    // One record inside its section (the reader names what is damaged).
    bool ReadRecord(SectionReader &reader, int version);
    bool WriteRecord(int file) const;

    Wstring resultLine;
    Tarray_one pattern;          // exit-angle distribution over [0, π]
    Tarray_one topSpectrum;      // energy leaving the top over wavelength
    Tarray_one bottomSpectrum;   // energy leaving the bottom
    Tarray_one scatteringLength; // Σ s·N over wavelength (10^12 over it: free path in µm)
    Tarray_one absorptionLength; // Σ a·N over wavelength
    Wstring Name;
    Wstrings lines;              // one phosphor name per line
    bool used = false;
    std::vector<TPhosphorBase *> links;  // owned by the list, valid until its next Prepare
};

// All conversion media of a project with the common test settings, stored as the
// section "%Conversion":
//
//   %Conversion
//   Version=2;
//   N=<count>;
//   <common settings>
//   #CONVERSION / Name=...; / <phosphor lines> / #End / <result line> /
//   #TopSpectrum #BotSpectrum #Pattern #SctLength #AbsLength blocks / #END   (per medium)
//   %END
//
// Version 1 sections are upgraded on reading; newer ones are refused with
// "#ER_IFV" and the list left as it was. Failures are reported through the
// module log and return false.
class TConversList {
  public:
    static constexpr int CurrentVersion = 2;
    static constexpr int MaxCount = 100000;
    static constexpr const char16_t *DefaultSettings =
        u"Spectrum=400;Distr=Lambertian;NRays=1e5;Temp=300;Length=100;AbsCoef=0;Current=0";

    TConversList();

    // Media and simulation tables destroyed; settings and name list emptied.
    void Clear();
    // Clear, then the default settings: the state of a new project.
    void Reset();
    bool SetCount(int n);
    TConvers &Add();
    bool Delete(int index);
    int IndexOf(const char16_t *mediumName) const;
    // Every medium's name followed by ";", in list order; lives in the list's own
    // buffer until the next call.
    const char16_t *NameList();
    // Every medium by name, in list order, with what it converts with: none
    // when it lists no phosphor or when each phosphor it lists has
    // concentration 0. A phosphor line naming no phosphor, or an unreadable
    // concentration, counts as converting: the run refuses those itself.
    std::vector<platform::HeldMedium> Held(const TPhosphorList &phosphors) const;
    void RenamePhosphor(const char16_t *oldName, const char16_t *newName);
    void RemovePhosphor(const char16_t *phosphorName);

    // Links every medium marked used to simulation records of its phosphors
    // (made anew, one per used phosphor in set order). False at once when a
    // phosphor line names no phosphor of the set (named in *error when given).
    bool Prepare(TPhosphorList &phosphors, std::u16string *error = nullptr);
    // Builds the used phosphors at temperature T and their simulation tables.
    // False with the reason in error.
    bool BuildTables(double temperature, TPhosphorList &phosphors, std::u16string &error);

    bool Read(int file, const char16_t *section);
    bool Write(int file, const char16_t *section) const;

    int Count() const { return static_cast<int>(items.size()); }
    TConvers &Item(int i) { return *items[static_cast<std::size_t>(i)]; }
    const TConvers &Item(int i) const { return *items[static_cast<std::size_t>(i)]; }
    int BaseCount() const { return static_cast<int>(bases.size()); }
    TPhosphorBase &Base(int i) { return *bases[static_cast<std::size_t>(i)]; }

    Wstring settings;
    int version = CurrentVersion;

  private:
    std::vector<std::unique_ptr<TPhosphorBase>> bases;
    Wstring nameList;
    std::vector<std::unique_ptr<TConvers>> items;
};

// Version-1 settings in the form of version 2: a spectrum function reference
// gains its argument list "(wl,T)", "Distr" names the launch the way the editor's
// list does ("Parallel" -> "Unidirectional", "Lambert" or none -> "Lambertian").
void UpgradeConversionSettings(Wstring_base &settings);
