#include "outside/solver/front/LampFigures.h"

#include "platform/NumberText.h"
#include "solver/photometry/Colorimetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The value of "key=" in a "key=value;" text, false when absent or no number.
// Only a whole key counts: "I=" is not the end of "CRI=".
bool ItemValue(const std::string &text, const std::string &key, double &value) {
    std::size_t at = text.find(key + "=");
    while (at != std::string::npos && at > 0 && text[at - 1] != ';')
        at = text.find(key + "=", at + 1);
    if (at == std::string::npos)
        return false;
    const std::size_t from = at + key.size() + 1;
    const std::size_t end = text.find(';', from);
    return end != std::string::npos && platform::ParseDouble(text.substr(from, end - from), value);
}

std::string LineAfter(std::istringstream &in, const std::string &label) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == label)
            return std::getline(in, line) ? line : "";
    }
    return "";
}

struct TUv {
    double u = 0, v = 0;
};

// The black body's chromaticity in the CIE 1960 (u, v) plane.
TUv PlanckUv(double temperatureK) {
    double x = 0, y = 0;
    PlanckChromaticity(temperatureK, x, y);
    const double c = 12 * y - 2 * x + 3;
    return {4 * x / c, 6 * y / c};
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Printed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string ReadFarFieldColour(const std::string &ffrText, TLampFigures &figures) {
    std::istringstream in(ffrText);
    std::istringstream sizes(LineAfter(in, "#FarFieldGrid"));
    long long nodes = 0, cells = -1;
    if (!(sizes >> nodes >> cells) || cells < 0)
        return "no far-field grid";
    // The cells' lines come first, then the output spectrum's.
    std::string line = LineAfter(in, "#FarFieldGist");
    for (long long c = 1; c <= cells && std::getline(in, line); ++c) {
    }
    TLampFigures read = figures;
    double step = 0;
    if (!ItemValue(line, "step", step) || !ItemValue(line, "x", read.x) || !ItemValue(line, "y", read.y) ||
        !ItemValue(line, "T", read.cctK) || !ItemValue(line, "CRI", read.cri) || !(step > 0))
        return "no output spectrum";
    // The samples: a count, then index and value pairs.
    std::istringstream samples(line.substr(line.rfind(';') + 1));
    long long count = 0;
    samples >> count;
    double all = 0, seen = 0, tristimulus = 0;
    for (long long i = 0; i < count; ++i) {
        long long k = 0;
        std::string value;
        double s = 0;
        if (!(samples >> k >> value) || !platform::ParseDouble(value, s))
            return "a broken output spectrum";
        all += s;
        const double nm = (static_cast<double>(k) + 0.5) * step;
        seen += s * PhotopicEfficiency(nm);
        tristimulus += s * TristimulusWeight(nm);
    }
    // The total the solver wrote; an older line without it has its samples'.
    read.outputEnergy = all;
    ItemValue(line, "I", read.outputEnergy);
    read.tristimulusOut = tristimulus;
    read.duv = PlanckianDuv(read.x, read.y);
    read.colour = true;
    // Kept for the flux figures: lumens per watt of the radiation.
    read.efficacyLmPerW = all > 0 ? LuminousEfficacyMax * seen / all : 0;
    figures = read;
    return "";
}

std::string ReadPhotometricFlux(const std::string &iesText, TLampFigures &figures) {
    std::istringstream in(iesText);
    std::string line;
    while (std::getline(in, line) && line.rfind("TILT=", 0) != 0) {
    }
    std::string lamps, lumens, multiplier, rest, ballast, future, watts;
    if (!(in >> lamps >> lumens >> multiplier) || !std::getline(in, rest) || !(in >> ballast >> future >> watts))
        return "no lamp line";
    double luminous = 0, input = 0;
    if (!platform::ParseDouble(lumens, luminous) || !platform::ParseDouble(watts, input))
        return "no lumens or watts";
    if (!figures.colour)
        return "no spectrum for the radiant flux";
    // The radiant flux is the lumens over the radiation's efficacy: 0 W
    // without light out; light with nothing visible has 0 lm and efficacy, so
    // its watts are not in these files.
    const bool dark = NoLightLeft(figures.outputEnergy);
    figures.radiantKnown = dark || figures.efficacyLmPerW > 0;
    figures.electricalW = input;
    figures.luminousLm = luminous;
    figures.radiantW = dark || !figures.radiantKnown ? 0 : luminous / figures.efficacyLmPerW;
    figures.efficacyLmPerW = input > 0 ? luminous / input : 0;
    figures.flux = true;
    return "";
}

double PlanckianDuv(double x, double y) {
    const double c = 12 * y - 2 * x + 3;
    if (!(std::fabs(c) > 1e-12))
        return 0;
    const double u = 4 * x / c, v = 6 * y / c;
    auto distance = [&](double logT) {
        const TUv p = PlanckUv(std::exp(logT));
        return std::hypot(u - p.u, v - p.v);
    };
    // A coarse walk along the locus (1000 K to 100000 K), then golden-section
    // refinement around the nearest point.
    const double low = std::log(1000.0), high = std::log(100000.0);
    const int steps = 200;
    int best = 0;
    double bestDistance = distance(low);
    for (int i = 1; i <= steps; ++i) {
        const double d = distance(low + (high - low) * i / steps);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    double a = low + (high - low) * std::max(best - 1, 0) / steps;
    double b = low + (high - low) * std::min(best + 1, steps) / steps;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 60; ++i) {
        const double m1 = b - g * (b - a), m2 = a + g * (b - a);
        if (distance(m1) < distance(m2))
            b = m2;
        else
            a = m1;
    }
    const TUv p = PlanckUv(std::exp((a + b) / 2));
    const double d = std::hypot(u - p.u, v - p.v);
    return v >= p.v ? d : -d;
}

bool ReadLampFigures(const std::string &ffrFile, const std::string &iesFile, const TRunDrive &drive,
                     const TRunRays &rays, TLampFigures &figures) {
    TLampFigures read;
    read.drive = drive;
    read.rays = rays;
    if (!ReadFarFieldColour(ReadText(ffrFile), read).empty())
        return false;
    if (!iesFile.empty())
        ReadPhotometricFlux(ReadText(iesFile), read);
    figures = read;
    return true;
}

std::vector<TLampFigureRow> LampFigureRows(const TLampFigures &figures) {
    std::vector<TLampFigureRow> rows;
    if (!figures.colour)
        return rows;
    if (figures.drive.Known()) {
        rows.push_back({"Drive", figures.drive.Mode()});
        for (const TDieDrive &die : figures.drive.Dice())
            rows.push_back({die.die, die.drive});
    }
    // Dice the circuit leaves dark give none of the light below.
    if (!figures.drive.DarkDice().empty())
        rows.push_back({"Dark LED dice", figures.drive.DarkDice()});
    // A die beyond its I-V data makes every figure below an extrapolation.
    for (const std::string &what : figures.drive.Extrapolations())
        rows.push_back({"Extrapolated beyond the I-V data", what});
    // A hand-edited parameter section was not run: the figures are the drawing's.
    if (const std::vector<std::string> &over = figures.drive.ParameterSectionsPassedOver(); !over.empty()) {
        std::string where;
        for (const std::string &one : over)
            where += (where.empty() ? "" : "; ") + one;
        rows.push_back({"Parameters", where +
                                          (over.size() > 1 ? ": see the warnings above" : ": see the warning above")});
    }
    // A medium that converts nothing let its light pass: the figures hold no conversion of it.
    if (const std::vector<std::string> &clear = figures.drive.ClearMedia(); !clear.empty()) {
        std::string names;
        for (const std::string &name : clear)
            names += (names.empty() ? "" : ", ") + name;
        rows.push_back({"Converting nothing",
                        (clear.size() > 1 ? "conversion media " : "conversion medium ") + names +
                            (figures.drive.ClearMediumWarnings() > 1 ? ": see the warnings above"
                                                                     : ": see the warning above")});
    }

    // A theory used far outside its range gives figures of the theory, not of the particles.
    if (const std::vector<std::string> &phosphors = figures.drive.RayleighOutOfRange(); !phosphors.empty()) {
        std::string names;
        for (const std::string &name : phosphors)
            names += (names.empty() ? "" : ", ") + name;
        rows.push_back({"Outside its theory's range",
                        "Rayleigh theory of phosphor" + std::string(phosphors.size() > 1 ? "s " : " ") + names +
                            (phosphors.size() > 1 ? ": see the warnings above" : ": see the warning above")});
    }

    // Driven by the circuit, the dice take only part of what the supply gives.
    const bool supply = figures.drive.SupplyKnown();
    const double supplyW = figures.drive.SupplyPowerW();
    if (figures.flux)
        rows.push_back({supply ? "Electrical input of the dice" : "Electrical input",
                        Printed("%.4f W", figures.electricalW)});
    if (supply)
        rows.push_back({"Supply power", Printed("%.4f W", supplyW)});
    // Figures of a pass that ended early stand on the rays it traced.
    if (figures.rays.Known() && figures.rays.Stopped())
        rows.push_back({"Ray tracing", figures.rays.StoppedText()});
    // The flux counts a failed ray as light that never left the lamp.
    if (figures.rays.Known() && figures.rays.Failed() > 0) {
        const double share = figures.rays.Total() > 0
                                 ? 100.0 * static_cast<double>(figures.rays.Failed()) /
                                       static_cast<double>(figures.rays.Total())
                                 : 100.0;
        rows.push_back({"Failed rays", std::to_string(figures.rays.Failed()) + " of " +
                                           std::to_string(figures.rays.Total()) +
                                           (share < 0.01 ? std::string(" (< 0.01 %)") : Printed(" (%.2f %%)", share))});
        // Rays a medium scattered without end: the medium, not the drawing.
        if (const std::int64_t endless = figures.rays.Endless(); endless > 0)
            rows.push_back({"Scattered without end", std::to_string(endless) + " of the failed rays, in " +
                                                         figures.rays.EndlessMedia() + ": see the warning above"});
    }
    // Rays a layer let go at its bound: their way through it is not followed.
    if (const std::int64_t bound = figures.rays.LayerBound(); figures.rays.Known() && bound > 0)
        rows.push_back({"Left a layer at its bound", std::to_string(bound) + " of the traced rays, in a layer of " +
                                                         figures.rays.LayerBoundMedia() + ": see the warning above"});
    if (figures.flux) {
        rows.push_back({"Luminous flux", Printed("%.2f lm", figures.luminousLm)});
        rows.push_back({"Radiant flux out", figures.radiantKnown
                                                ? Printed("%.4f W", figures.radiantW)
                                                : std::string("not known: ") + NoVisibleLightReason});
        rows.push_back({supply ? "Luminous efficacy per dice W" : "Luminous efficacy per electrical W",
                        Printed("%.2f lm/W", figures.efficacyLmPerW)});
        if (supply)
            rows.push_back({"Luminous efficacy per supply W",
                            Printed("%.2f lm/W", supplyW > 0 ? figures.luminousLm / supplyW : 0.0)});
    }
    // Colour that stands on next to no light, or on none, is no figure: each
    // colour row says so, so that a reader of a row never takes a 0 for a colour.
    if (const std::string why = MissingColourReason(figures); !why.empty()) {
        for (const char *name :
             {"Chromaticity x", "Chromaticity y", "Correlated colour temperature", "Duv", "Colour rendering index Ra"})
            rows.push_back({name, "none: " + why});
        return rows;
    }
    rows.push_back({"Chromaticity x", Printed("%.4f", figures.x)});
    rows.push_back({"Chromaticity y", Printed("%.4f", figures.y)});
    // Light far from the Planckian locus has no colour temperature (CIE 15:2004,
    // 9.5: beyond |Duv| = 0.05 it means nothing), and the rendering index
    // compares with a black body at that temperature: the solver's 0 K and
    // Ra 0 of such light are no figures.
    const bool nearLocus = std::fabs(figures.duv) <= MaxDuvForColourTemperature;
    const bool white = nearLocus && figures.cctK >= 1000;
    rows.push_back({"Correlated colour temperature",
                    white       ? Printed("%.0f K", figures.cctK)
                    : nearLocus ? std::string("none (below 1000 K)")
                                : "none (|Duv| " + Printed("%.4f", std::fabs(figures.duv)) + " > 0.05: too far from white)"});
    rows.push_back({"Duv", Printed("%+.4f", figures.duv)});
    rows.push_back({"Colour rendering index Ra", white ? Printed("%.1f", figures.cri)
                                                       : std::string("none (no colour temperature)")});
    return rows;
}

namespace {

const char *const NoPhotometry = "a pass of 10 rays or fewer makes no photometry";

bool MakesNoPhotometry(const TLampFigures &figures) {
    return figures.rays.Known() && figures.rays.Total() <= 10;
}

}  // namespace

std::string MissingFluxReason(const TLampFigures &figures) {
    if (figures.flux)
        return "";
    if (MakesNoPhotometry(figures))
        return NoPhotometry;
    return "no photometric file";
}

std::string MissingColourReason(const TLampFigures &figures) {
    if (!figures.colour)
        return "no far-field file";
    if (MakesNoPhotometry(figures))
        return NoPhotometry;
    return NoColourReason(figures.outputEnergy, figures.tristimulusOut);
}

std::string FormatLampFigures(const TLampFigures &figures) {
    if (!figures.colour)
        return "";
    const std::vector<TLampFigureRow> rows = LampFigureRows(figures);
    // The values line up in one column.
    constexpr std::size_t ValueColumn = 37;
    std::string text = "Lamp figures:\n";
    for (const TLampFigureRow &row : rows) {
        std::string line = " " + row.name + ":";
        line.resize(std::max(ValueColumn, line.size() + 1), ' ');
        text += line + row.value + "\n";
    }
    return text;
}
