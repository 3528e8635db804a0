/*
 * Models LED dice driven by a constant, sine, pulsed or tabulated current, and derives from
 * waveform and I-V curve the mean heat and light, the spectrum and the tables for sampling
 * photons. ReadSection fills the list of dice from text but stores the waveform as settings only;
 * Parse and then Check must turn these into a usable waveform, and each die needs its LED and
 * temperature. After that BuildIvCurves must run before PrepareEmission, which reads the curves.
 * Several dice may point to one LED object, whose evaluation point and results are overwritten
 * from die to die. Times are in ms, currents in mA, and powers are summed in mW and returned in W.
 */
#include "solver/model/Dice.h"

#include "circuit/CircuitSectionText.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "solver/model/LedTypes.h"
#include "solver/model/SolverCatalog.h"
#include "solver/model/SolverChannel.h"
#include "solver/model/SolverUtils.h"
#include "solver/model/TableOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;

std::size_t Ix(int i) { return static_cast<std::size_t>(i); }

// A phase reduced to [0, 2 pi) by whole periods, with the count of periods.
double ReducePhase(double p, double &periods) {
    periods = std::trunc(p / TwoPi);
    return p - TwoPi * periods;
}

// x rounded to 6 significant digits.
double RoundSignificant6(double x) {
    if (!std::isfinite(x) || x == 0)
        return x;
    char text[64];
    // One digit before the point and five after it make six: 0.0123456789 is written as
    // 1.23457e-02 and read back.
    std::snprintf(text, sizeof text, "%.5e", x);
    return std::strtod(text, nullptr);
}

// An empty text counts as blank too, since the search then finds nothing.
bool IsBlank(const std::u16string &text) { return text.find_first_not_of(u" \t\r") == std::u16string::npos; }

// One operating point of the averaging: light P, heat V I - P and current I,
// each with its weight.
struct PowerSums {
    // Weighted totals until Divide is called; below collects the weight of the currents under
    // floor.
    double current = 0, heat = 0, light = 0, below = 0;
    // With a floor of 0 no current can count as below.
    double floor = 0;

    // Volts times mA give mW: 3 V at 350 mA is 1050 mW, and with 400 mW of light 650 mW remain as
    // heat.
    void Add(const Ttivc &curve, double i, double weight, bool countBelow = true) {
        double v = 0, p = 0;
        curve.VoltageAndPower(i, v, p);
        light += weight * p;
        heat += weight * (v * i - p);
        current += weight * i;
        if (countBelow)
            CountBelow(i, weight);
    }
    void CountBelow(double i, double weight) {
        // A nanoampere is off, not a current below the data.
        if (i > 1e-6 && i < floor)
            below += weight;
    }
    // The divisor must not be 0. The floor stays as it is, being a limit and not a sum.
    void Divide(double d) {
        current /= d;
        heat /= d;
        light /= d;
        below /= d;
    }
};

double SineCurrent(const TDieCurrent &w, double timeMs) {
    // omega is per second and the time in ms, hence the factor 0.001.
    double i = w.a * std::sin(w.omega * 0.001 * timeMs + w.phi) + w.c;
    // With c = 100 and a = 300 the trough of -200 mA becomes 200 with absFlag and 0 without.
    if (i < 0)
        i = w.absFlag ? -i : 0;
    return i;
}

}  // namespace

// ---- TDieCurrent ----------------------------------------------------------------

bool TDieCurrent::Parse(const std::u16string &settings) {
    const Wstring text(settings.c_str());
    double r = 0;
    // The chain stops at the first key not found, while the members before it are already
    // overwritten; after a false answer the waveform must not be used.
    const bool found = text.GetParamDouble(u"c", c) && text.GetParamDouble(u"a", a) &&
                       text.GetParamDouble(u"w", w) && text.GetParamDouble(u"phi", phi) &&
                       text.GetParamDouble(u"r", r) && text.GetParamInt(u"type", type);
    // The key is optional, so the flag is reset first and one from an earlier Parse cannot carry
    // over.
    absFlag = false;
    text.GetParamBool(u"abs", absFlag);
    if (!found)
        return false;
    // The duty cycle in percent becomes the ratio of period to pulse: 25 % gives q = 4. A value of
    // 0.01 or less gives 0, which Check refuses for pulses.
    q = r > 0.01 ? 100 / r : 0;
    // Degrees become radians, the unit of every phase below.
    phi *= 0.017453292519943295;
    return true;
}

// Besides checking, this derives omega, period and pulseWidth, on which the time-dependent methods
// rely, so it must follow each Parse. Types other than 1 and 2 pass without deriving anything.
bool TDieCurrent::Check(std::u16string &message) {
    message.clear();
    if (type == 2) {
        // Written as a negation so that NaN is refused as well; q = 1 is a pulse that fills the
        // whole period.
        if (!(q >= 1)) {
            message = u"Error: Invalid duty cycle.";
            return false;
        }
        if (!(w >= 1e-6)) {
            message = u"Error: Invalid frequency.";
            return false;
        }
        omega = TwoPi * w;
        period = 1000 / w;
        // The pulse length as a phase: q = 4 gives a quarter turn, pi / 2. At w = 100 the period
        // is 10 ms and the pulse lasts 2.5 ms.
        pulseWidth = TwoPi / q;
    } else if (type == 1) {
        if (!(w >= 1e-6)) {
            message = u"Error: Invalid frequency.";
            return false;
        }
        omega = TwoPi * w;
        period = 1000 / w;
    }
    return true;
}

bool TDieCurrent::SetTable(const double *currents, const double *times, int first, int last) {
    // Type and table change before the arguments are checked, so a refused call leaves a cleared
    // table of type 3 and not the former waveform.
    type = 3;
    table.Clear();
    if (!currents || !times || first < 0 || last < first)
        return false;
    // last is included and N is the highest index, not the number of points: a single point gives
    // N = 0.
    if (!table.SetSize(last - first))
        return false;
    for (int k = first; k <= last; ++k) {
        table.x[Ix(k - first)] = times[k];
        // The sign is dropped and the factor 1000 brings the values to mA.
        table.y[Ix(k - first)] = std::fabs(currents[k]) * 1000;
    }
    table.IsOk = true;
    return true;
}

// A pulse gets the time to its next switching edge, so that no step runs across one. With a period
// of 10 ms, q = 4 and phi = 0, time 0 gives 2.5 ms and time 2.5 gives 7.5 ms. Constant and
// tabulated currents leave step untouched.
void TDieCurrent::NextStep(double timeMs, double &step) const {
    if (type == 1) {
        step = period / 20;
    } else if (type == 2) {
        double periods = 0;
        const double p = ReducePhase(omega * 0.001 * timeMs + phi, periods);
        step = pulseWidth > p ? period / TwoPi * (pulseWidth - p) : period / TwoPi * (TwoPi - p);
    }
}

double TDieCurrent::CurrentAt(double timeMs) const {
    switch (type) {
    case 0:
        return std::max(a, 0.0);
    case 1:
        return SineCurrent(*this, timeMs);
    case 2: {
        double periods = 0;
        const double p = ReducePhase(omega * 0.001 * timeMs + phi, periods);
        // The pulse is on from phase 0 up to, not including, pulseWidth. Each level is cut at 0 by
        // itself; absFlag has no effect here.
        return p < pulseWidth ? std::max(a + c, 0.0) : std::max(c, 0.0);
    }
    case 3: {
        if (!table.HasValues())
            return 0;
        const int n = table.N;
        // Before the first and after the last time the end values hold, without extrapolation.
        if (timeMs <= table.x[0] || n == 0)
            return table.y[0];
        if (timeMs >= table.x[Ix(n)])
            return table.y[Ix(n)];
        const int k = FindGridInterval(table.x.data(), timeMs, n);
        if (k < 1)
            return table.y[0];
        const double dx = table.x[Ix(k)] - table.x[Ix(k - 1)];
        // Two points at the same time have no slope; their mean is taken instead of dividing by 0.
        const double t = dx > 0 ? (timeMs - table.x[Ix(k - 1)]) / dx : 0.5;
        return (1 - t) * table.y[Ix(k - 1)] + t * table.y[Ix(k)];
    }
    default:
        return 0;
    }
}

double TDieCurrent::PeakCurrent() const {
    switch (type) {
    case 0:
        return std::max(a, 0.0);
    case 1:
        // c + a sin: negative values are cut to 0, or turned over by abs.
        return absFlag ? std::fabs(c) + std::fabs(a) : std::max(c + std::fabs(a), 0.0);
    case 2:
        // With a negative a the pause is the higher level: a = -100 and c = 300 peak at 300.
        return std::max({a + c, c, 0.0});
    case 3: {
        double peak = 0;
        if (table.HasValues())
            for (int k = 0; k <= table.N; ++k)
                peak = std::max(peak, table.y[Ix(k)]);
        return peak;
    }
    default:
        return 0;
    }
}

bool TDieCurrent::Reversed() const {
    // Tells a die driven backwards from one that is switched off: the current never gets above 0
    // and a setting is negative. For type 0 c takes no part in the current and is not asked.
    return !(PeakCurrent() > 0) && (a < 0 || (type != 0 && type != 3 && c < 0));
}

// ---- TDie ------------------------------------------------------------------------

void TDie::AveragePowers(const Ttivc &curve, double &current, double t1, double t2, const TDieCurrent &waveform,
                         double &heat, double &light, double *shareBelow, double floorMA) {
    // The interval t1 to t2 matters for sine and pulse only. A constant current needs none, and a
    // table is averaged over its whole length, with t1 used just when it has no length.
    PowerSums sums;
    sums.floor = floorMA;
    switch (waveform.type) {
    case 0:
        sums.Add(curve, std::max(waveform.a, 0.0), 1);
        break;
    case 1: {
        const double d = t2 - t1;
        const double period = waveform.period;
        // Midpoint rule with m steps of at most a hundredth of a period; h is half a step. A
        // quarter period gives about 26 steps. The clamp keeps the cast within the range of int.
        int m = static_cast<int>(std::clamp(std::trunc(d / (period / 100)), 0.0, 1e6)) + 1;
        double h = d / 2 / m;
        // Beyond 20 periods one full period, sampled at 100 midpoints, stands for the whole
        // interval, which bounds the cost.
        if (d / period > 20) {
            m = 100;
            h = period / 200;
        }
        if (d / 2 < h) {
            h = d / 2;
            m = 1;
        }
        // Odd multiples of the half step h are the midpoints of the steps.
        for (int k = 1; k <= 2 * m - 1; k += 2)
            sums.Add(curve, SineCurrent(waveform, t1 + k * h), 1);
        sums.Divide(m);
        break;
    }
    case 2: {
        const double p1 = waveform.omega * 0.001 * t1 + waveform.phi;
        const double p2 = waveform.omega * 0.001 * t2 + waveform.phi;
        if (!(std::fabs(p2 - p1) > 0)) {
            // A zero-length interval: the current of that instant.
            sums.Add(curve, waveform.CurrentAt(t1), 1);
            break;
        }
        double k1 = 0, k2 = 0;
        const double u = ReducePhase(p1, k1);
        const double v = ReducePhase(p2, k2);
        const double width = waveform.pulseWidth;
        auto on = [width](double x) { return std::min(x, width); };
        auto off = [width](double x) { return std::max(x - width, 0.0); };
        // Whole periods times the pulse, plus what the last period adds and less what the first
        // had used up. For a width of pi / 2, from pi / 4 to 3 pi: pi / 2 + pi / 2 - pi / 4 = 3 pi
        // / 4.
        const double onPhase = (k2 - k1) * width + on(v) - on(u);
        const double offPhase = (k2 - k1) * (TwoPi - width) + off(v) - off(u);
        sums.Add(curve, std::max(waveform.a + waveform.c, 0.0), onPhase);
        sums.Add(curve, std::max(waveform.c, 0.0), offPhase);
        // The on and off phases add up to p2 - p1, so the division turns the weights into shares
        // of 1.
        sums.Divide(p2 - p1);
        break;
    }
    case 3: {
        const Ttable &table = waveform.table;
        if (!table.HasValues())
            break;
        double total = 0;
        for (int k = 1; k <= table.N; ++k) {
            const double length = table.x[Ix(k)] - table.x[Ix(k - 1)];
            sums.Add(curve, 0.5 * (table.y[Ix(k)] + table.y[Ix(k - 1)]), length, false);
            // Each end holds half the step: a switching step, on at one end
            // and off at the other, is half below the data, not wholly.
            sums.CountBelow(table.y[Ix(k - 1)], 0.5 * length);
            sums.CountBelow(table.y[Ix(k)], 0.5 * length);
            total += length;
        }
        if (std::fabs(total) > 1e-16) {
            sums.Divide(total);
        } else {
            // A table without length (one point): the current of that instant.
            sums = PowerSums();
            // Fresh sums have a floor of 0, which would hide a current below the data.
            sums.floor = floorMA;
            sums.Add(curve, waveform.CurrentAt(t1), 1);
        }
        break;
    }
    default:
        break;
    }
    current = sums.current;
    // From mW to W; the mean current stays in mA.
    heat = sums.heat * 0.001;
    light = sums.light * 0.001;
    // The share is optional and may be asked for with null. The clamp removes rounding outside 0
    // to 1.
    if (shareBelow)
        *shareBelow = std::clamp(sums.below, 0.0, 1.0);
}

bool TDie::BuildSpectrum(Tarray_one &target, const TDieCurrent &waveform, TLed &led, const Ttivc &curve,
                         double &light) {
    target.Clear();
    // Temperature and current are set on the LED object itself, so they stay there for whoever
    // uses it next.
    led.evaluationT = curve.T;
    const bool dependent = led.SpectrumDependsOnCurrent();
    // One spectrum serves every current here; the operating points below then only add up light
    // power.
    if (!dependent) {
        led.evaluationI = 0;
        if (led.BuildSpectrum().size() >= 2)
            return false;
        target.CopyFrom(led.spectrum);
    }
    double sum = 0;
    // One operating point: its power counts with its weight; with a
    // current-dependent spectrum the spectrum at its current, scaled to the
    // weighted power, is added (scaled only when asked).
    auto point = [&](double current, double weight, bool scale) {
        // Without current a point adds nothing, which is no failure.
        if (current <= 1e-8)
            return true;
        double v = 0, p = 0;
        curve.VoltageAndPower(current, v, p);
        sum += weight * p;
        if (!dependent || !(p > 1e-10))
            return true;
        led.evaluationI = current;
        if (led.BuildSpectrum().size() >= 2)
            return false;
        Tarray_one spectrum;
        spectrum.CopyFrom(led.spectrum);
        if (scale) {
            // Scaled to an integral of weight * p, the spectra add up by the light each point
            // contributes and not by the height of their curves.
            const double integral = Integral(spectrum);
            if (integral > 0)
                Scale(spectrum, weight * p / integral);
            AddTo(spectrum, target);
        } else {
            target.CopyFrom(spectrum);
        }
        return true;
    };
    double lightPower = 0;
    switch (waveform.type) {
    case 0:
        if (!point(std::max(waveform.a, 0.0), 1, false))
            return false;
        lightPower = sum;
        break;
    case 1:
        // The 100 midpoints of one period, 1/200 to 199/200, each with weight 1; hence the
        // division by 100 below.
        for (int k = 1; k <= 199; k += 2)
            if (!point(SineCurrent(waveform, k * waveform.period / 200), 1, true))
                return false;
        lightPower = sum / 100;
        break;
    case 2: {
        // The share of the period the pulse is on, 1 / q: q = 4 weighs the pulse with 0.25 and the
        // pause with 0.75.
        const double f = waveform.pulseWidth / TwoPi;
        if (!point(std::max(waveform.a + waveform.c, 0.0), f, true) ||
            !point(std::max(waveform.c, 0.0), 1 - f, true))
            return false;
        lightPower = sum;
        break;
    }
    case 3: {
        const Ttable &table = waveform.table;
        double total = 0;
        if (table.HasValues()) {
            for (int k = 1; k <= table.N; ++k) {
                const double length = table.x[Ix(k)] - table.x[Ix(k - 1)];
                if (!point(0.5 * (table.y[Ix(k)] + table.y[Ix(k - 1)]), length, true))
                    return false;
                total += length;
            }
            if (total > 1e-16) {
                // Only the power is averaged. The spectrum keeps its weights in ms, which leaves
                // its shape right, and PrepareEmission scales it to its maximum anyway.
                lightPower = sum / total;
            } else if (table.N == 0 || total == 0) {
                // A table without length (one point): the current of that instant.
                sum = 0;
                if (!point(table.y[0], 1, true))
                    return false;
                lightPower = sum;
            }
        }
        break;
    }
    default:
        break;
    }
    light = lightPower * 0.001;
    return true;
}

void TDie::UpdatePhotonEnergy() {
    photonEnergy = 0;
    if (!spectrum.HasValues())
        return;
    // The energy that turns watts into photons: the power over the photon
    // count, sum p / sum (p / E), not the power-weighted mean of E.
    double power = 0, photons = 0;
    for (int i = 0; i <= spectrum.N; ++i) {
        const double p = spectrum.values[Ix(i)];
        const double wavelength = spectrum.min + i * spectrum.step;
        if (wavelength <= 0)
            continue;
        power += p;
        // This is p / E with E = 1239 / wavelength. Equal powers at 450 and 600 give 2 * 1239 /
        // 1050 = 2.36, while the plain mean of the two energies would be 2.41.
        photons += p * wavelength / 1239;
    }
    // A spectrum without power leaves the energy at 0 instead of dividing by 0.
    if (power > 1e-16 && photons > 0)
        photonEnergy = power / photons;
}

// Drops what BuildIvCurves and PrepareEmission stored; both must run again before the die can
// emit. Settings, waveform and LED stay.
void TDie::ReleaseRunData() {
    curve.Clear();
    spectrum.Clear();
    photonEnergy = 0;
}

bool TDie::FormatIvWarning(int k, std::u16string &line) const {
    // The leading :: names the free function; without it the member of the same name would hide
    // it.
    return ::FormatIvWarning(k, name, id, typeName, line);
}

// ---- TDice ------------------------------------------------------------------------

void TDice::Resize(int n) {
    // Dice count from 1 and entry 0 stays unused. The old dice are dropped, not kept up to the new
    // size.
    dice.assign(Ix(std::max(n, 0)) + 1, TDie());
    totalLight = totalHeat = 0;
    // A period of 0 or less means that no circuit period is known, and TimeStep then returns its
    // argument.
    circuitPeriod = -1;
}

// Keeps the unused entry 0 as Resize(0) does, but leaves the totals and the circuit period alone.
void TDice::Clear() { dice.assign(1, TDie()); }

int TDice::ReadFromFile(const std::u16string &path) {
    const int file = SectextOpen(path.c_str(), u"r");
    const int code = ReadSection(file);
    // Without an open file there is nothing to close; ReadSection has then emptied the list and
    // answered 1.
    if (file > 0)
        SectextClose(file);
    return code;
}

// The inverse of the conversions in Parse: phi goes from radians to degrees, r from a
// period-to-pulse ratio to percent, so 4 becomes 25. Rounding to six digits turns a phi of
// 1.570796 into 90 instead of 89.99998.
void UpgradeDieSettings(std::u16string &settings) {
    Wstring text(settings.c_str());
    double phi = 0, r = 2;
    text.GetParamDouble(u"phi", phi);
    text.GetParamDouble(u"r", r);
    phi *= 57.29577951308232;
    r = r > 0.99 ? 100 / r : 50;
    text.SetParam(u"phi", FormatCompactText(RoundSignificant6(phi), 6).c_str());
    text.SetParam(u"r", FormatCompactText(RoundSignificant6(r), 6).c_str());
    settings = text.Str();
}

std::optional<circuit_text::SectionFault> ReadSectionLines(int file, std::vector<circuit_text::NumberedLine> &lines) {
    return circuit_text::CollectSection(
        [file](std::u16string &line, int &number) {
            Wbuffer text;
            if (!SectextReadLine(text, file))
                return false;
            line = text.Str();
            number = SectextLineIndex(file);
            return true;
        },
        lines);
}

int TDice::ReadSection(int file) {
    // Emptied before anything can fail, so every code other than 0 leaves no dice of an earlier
    // reading behind.
    Resize(0);
    readFault.clear();
    // Every reading decides the mode anew: a section without the key is mode 0.
    currentSettings = 0;
    if (file < 1)
        return 1;
    if (!SectextIsBound() || !SectextGoToSection(u"%LedLinking", file))
        return 2;
    // The circuit editor's own reading of the section: the run takes the dice
    // the editor shows, or refuses the section for the same cause.
    std::vector<circuit_text::NumberedLine> lines;
    circuit_text::SectionFault fault;
    circuit_text::LinkingRecords records;
    // Stands when collecting the lines already fails, because the parser, which sets the code
    // otherwise, is then not called.
    int code = 3;
    if (const auto unended = ReadSectionLines(file, lines))
        fault = *unended;
    else
        code = circuit_text::ParseLedLinking(lines, records, fault);
    // Warnings go out before the code is looked at, so they are seen for a refused section too.
    for (const circuit_text::SectionFault &warning : records.warnings)
        SendMessageText(u"Warning: " + circuit_text::FaultText(u"%LedLinking", warning));
    if (code != 0) {
        readFault = circuit_text::FaultText(u"%LedLinking", fault);
        return code;
    }
    if (records.blocks.size() > static_cast<std::size_t>(MaxCount))
        return 3;
    currentSettings = records.currentSettings.value_or(0);
    // Unlike the mode above, a missing time key keeps the value held before.
    if (records.maxTime)
        maxTime = *records.maxTime;
    if (records.timeStep)
        timeStep = *records.timeStep;
    Resize(static_cast<int>(records.blocks.size()));
    for (int i = 1; i <= Count(); ++i) {
        const circuit_text::LinkingBlock &read = records.blocks[static_cast<std::size_t>(i - 1)];
        TDie &die = Die(i);
        std::u16string settingsText = read.settings;
        // Blank settings must not be upgraded: that would write phi and r into them, they would no
        // longer be blank, and the default below would not be taken.
        if (records.version == 2 && !IsBlank(settingsText))
            UpgradeDieSettings(settingsText);
        if (IsBlank(settingsText))
            settingsText = TDieCurrent::DefaultSettings;
        // Only the text is stored; die.waveform still has to be parsed from it and checked.
        die.settings = settingsText;
        die.id = read.id;
        die.n = read.n;
        die.c = read.c;
        die.typeName = read.led;
        die.name = read.name;
        die.line = read.line;
    }
    return 0;
}

double TDice::TimeStep(double x, bool whole) const {
    // In this mode the circuit sets the pace, and the waveforms of the single dice are not asked.
    if (currentSettings == 1) {
        if (circuitPeriod <= 0)
            return x;
        return whole ? circuitPeriod : circuitPeriod / 20;
    }
    double s = x, longest = -1;
    for (int i = 1; i <= Count(); ++i) {
        const TDieCurrent &w = Die(i).waveform;
        longest = std::max(longest, w.period);
        // Limits of no length (a pulse of 100 % duty has no pause) are no limits.
        auto limit = [&s](double step) {
            if (step > 0)
                s = std::min(s, step);
        };
        if (w.type == 1) {
            limit(w.period / 8);
        } else if (w.type == 2 && w.q > 0) {
            // Half the pulse and, next, half the pause: a period of 10 ms with q = 4 limits the
            // step to 1.25 ms and 3.75 ms, so neither phase is stepped over.
            limit(w.period / (2 * w.q));
            limit(w.period * (1 - 1 / w.q) / 2);
        }
    }
    if (longest < 0)
        longest = x;
    // whole asks for the longest period, at most x; otherwise the tightest limit of all dice
    // holds.
    return whole ? std::min(x, longest) : s;
}

bool TDice::BuildIvCurves() {
    for (int i = 1; i <= Count(); ++i) {
        TDie &die = Die(i);
        if (!die.led || !die.led->BuildIvCurve(die.T)) {
            if (die.led)
                die.led->ReportBuildError();
            // Named with its LED type and die: after a damaged "%LED" was opened
            // empty, a type may be kept by its name alone.
            const std::string id = std::to_string(die.id);
            SolverReport("ER", (u"Failed to create iv-characteristic. Section %LED: the LED type \"" + die.typeName +
                                u"\" of die \"" + die.name + u"\" (block ID=" + std::u16string(id.begin(), id.end()) +
                                u") gives no I-V curve. Give the type its I-V data on the LED page.")
                                   .c_str());
            return false;
        }
        // A copy, because the LED's own curve is built anew for the temperature of the next die of
        // that type.
        die.curve.CopyFrom(die.led->iv.current);
        die.curve.T = die.T;
        if (!die.curve.Validate(die.typeName))
            return false;
    }
    return true;
}

std::u16string TDice::PrepareEmission() {
    // Needs a pass of its own: a reset within the next loop would wipe out the range gathered from
    // earlier dice of the same LED.
    for (int i = 1; i <= Count(); ++i) {
        if (TLed *led = Die(i).led) {
            led->usedRangeSet = false;
            led->pattern.IsOk = false;
        }
    }
    for (int i = 1; i <= Count(); ++i) {
        TDie &die = Die(i);
        const std::u16string answer =
            FormatPattern(u"Error: Failed to create spectrum for LED %ls (ID=%i).", {die.typeName, die.id});
        if (!die.led)
            return answer;
        TLed &led = *die.led;
        double light = 0;
        if (!TDie::BuildSpectrum(die.spectrum, die.waveform, led, die.curve, light)) {
            led.ReportBuildError();
            return answer;
        }
        // A die switched off has no spectrum where it depends on the current:
        // it sends no photons and needs none.
        if (!die.spectrum.HasValues() && !(light > 0)) {
            die.photonEnergy = 0;
            continue;
        }
        // Must come before the spectrum is replaced by the sampling table, which no longer holds
        // power over wavelength.
        die.UpdatePhotonEnergy();
        if (!die.spectrum.NormalizeMax())
            return answer;
        int first = 0, last = 0;
        // After NormalizeMax the maximum is 1, so the level is a millionth of the peak.
        LevelRange(1e-6, die.spectrum, first, last);
        const double lower = die.spectrum.min + first * die.spectrum.step;
        const double upper = die.spectrum.min + last * die.spectrum.step;
        // The LED covers all its dice: 430 to 480 and 440 to 500 give 430 to 500.
        if (led.usedRangeSet) {
            led.usedLower = std::min(led.usedLower, lower);
            led.usedUpper = std::max(led.usedUpper, upper);
        } else {
            led.usedLower = lower;
            led.usedUpper = upper;
            led.usedRangeSet = true;
        }
        Tarray_one sampling;
        if (!BuildPhotonSamplingTable(die.spectrum, sampling, 10000))
            return answer;
        die.spectrum = sampling;
    }
    for (int i = 1; i <= Count(); ++i) {
        TDie &die = Die(i);
        // Not null here, since the loop above has returned for any die without an LED.
        TLed &led = *die.led;
        // A pattern is built once per LED. One that uses a ray file keeps IsOk false, so each of
        // its dice comes through here and is checked with its own width and height.
        if (led.pattern.IsOk)
            continue;
        const std::u16string error = led.BuildRadiationPattern();
        if (!error.empty())
            return u"Error: " + led.Named(error);
        if (led.pattern.IsOk) {
            if (!BuildAngleSampling(led.pattern))
                return FormatPattern(u"Error: Failed to create radiation pattern for LED %ls.", {led.name});
        } else if (!CheckRayFileSize(led.name, die.width, die.height, led.rayFile, die.id)) {
            return u"Error: Failed to use ray-file.";
        }
    }
    return u"";
}
