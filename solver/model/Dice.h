#pragma once

#include "circuit/CircuitSectionText.h"
#include "phosphor/services/Tables.h"
#include "solver/model/IvCurve.h"

#include <optional>
#include <string>
#include <vector>

class TLed;

// The current waveform of a die: constant (type 0), sine (1), pulse (2) or a
// time table from the circuit solution (3). Times in ms, frequency in Hz,
// currents in mA, the phase in radians inside (degrees in the settings text).
class TDieCurrent {
  public:
    static constexpr const char16_t *DefaultSettings = u"c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;";

    // Reads "c", "a", "w", "phi", "r", "type" and "abs" ("Y" true, absent false);
    // false when one of the six others is missing (the values found so far stay).
    bool Parse(const std::u16string &settings);
    // Derives omega, the period and the pulse width; false with the reason in
    // message ("Error: Invalid duty cycle.", "Error: Invalid frequency.").
    bool Check(std::u16string &message);
    // Type 3 from a circuit solution: points first..last, times as x and
    // |current| x 1000 (A to mA) as y.
    bool SetTable(const double *currents, const double *times, int first, int last);
    // The time step that the waveform asks for at time t (sine: a twentieth of
    // the period; pulse: to the next switching); other types leave step as it is.
    void NextStep(double timeMs, double &step) const;
    // The current at time t (negative sine values as the abs flag says).
    double CurrentAt(double timeMs) const;
    // The largest current the waveform drives over its period (mA); 0 for a
    // die switched off.
    double PeakCurrent() const;
    // No forward current at all, and below 0 somewhere: a die set by hand
    // to a reverse current (which the waveform cuts to 0).
    bool Reversed() const;

    Ttable table;
    bool absFlag = false;
    double omega = 0;
    double w = 50;
    double c = 0;
    double a = 0;
    double phi = 0;
    double q = 2;
    double period = 0;
    double pulseWidth = 0;
    int type = 0;
};

// One LED die of the lamp: a block of the dice grid with its LED type, its
// temperature and waveform, and the powers that follow from them.
struct TDie {
    // Mean current (mA), heat and light power (W) over [t1, t2] of the waveform
    // on the curve. With shareBelow, also the share of the interval spent at
    // currents above 0 and below floorMA (where the curve has no data).
    static void AveragePowers(const Ttivc &curve, double &current, double t1, double t2,
                              const TDieCurrent &waveform, double &heat, double &light,
                              double *shareBelow = nullptr, double floorMA = 0);
    // The die's emission spectrum over its waveform into target, with the light
    // power (W); false when the type's spectrum cannot be built.
    static bool BuildSpectrum(Tarray_one &target, const TDieCurrent &waveform, TLed &led, const Ttivc &curve,
                              double &light);
    void UpdatePhotonEnergy();
    bool FormatIvWarning(int k, std::u16string &line) const;
    // Frees what a run builds: the I-V curve and the spectrum (or its photon
    // sampling table).
    void ReleaseRunData();

    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
    double offsetX = 0;
    double offsetY = 0;
    double area = 0;
    double centreX = 0;
    double centreY = 0;
    double T = 300;
    double meanCurrent = 0;
    double meanHeat = 0;
    double meanLight = 0;
    double width = 0;
    double height = 0;
    double photonEnergy = 0;
    TDieCurrent waveform;
    int id = 0;
    int n = 0;
    int c = 0;
    int block = 0;
    int line = 0;  // of the die's block line in "%LedLinking", for messages
    Ttivc curve;
    Tarray_one spectrum;
    TLed *led = nullptr;  // the die's LED type, owned by the type list
    std::u16string name;
    std::u16string typeName;
    std::u16string settings;
};

// The dice of the lamp ("%LedLinking"), numbered from 1.
class TDice {
  public:
    // More dice than this in one section are refused.
    static constexpr int MaxCount = 100000;

    int Count() const { return static_cast<int>(dice.size()) - 1; }
    TDie &Die(int i) { return dice[static_cast<std::size_t>(i)]; }
    const TDie &Die(int i) const { return dice[static_cast<std::size_t>(i)]; }

    void Resize(int n);
    void Clear();
    // Opens the file through Sectext and reads the section.
    int ReadFromFile(const std::u16string &path);
    // 0 success, 1 no file, 2 no section or Sectext missing, 3 no version, no
    // "Nblock" or a negative one, 4 a newer version, 5 a die line missing.
    int ReadSection(int file);
    // Why the last reading refused the section (its name, line and cause), or empty.
    std::u16string readFault;
    // The time step for unsteady runs (ms): at most x, limited by the waveforms
    // (or the circuit period); with whole the length of a whole period.
    double TimeStep(double x, bool whole) const;
    // Every die's curve at its temperature, validated; false (reported) at the first failure.
    bool BuildIvCurves();
    // Spectra, photon sampling tables and radiation patterns before a ray pass;
    // "" or the error line.
    std::u16string PrepareEmission();

    bool lightValid = false;
    int currentSettings = 0;
    double totalLight = 0;
    double totalHeat = 0;
    double circuitPeriod = -1;
    double maxTime = 0;
    double timeStep = 0;

  private:
    std::vector<TDie> dice = std::vector<TDie>(1);
};

// The lines of the section the file stands in, after its name line, up to its
// "%END" (read through Sectext, numbered as in the file); a fault when it has none.
std::optional<circuit_text::SectionFault> ReadSectionLines(int file, std::vector<circuit_text::NumberedLine> &lines);

// A version-2 settings text in the form of version 3: phi from radians to
// degrees, r from the period-to-pulse ratio to the duty cycle in percent.
void UpgradeDieSettings(std::u16string &settings);
