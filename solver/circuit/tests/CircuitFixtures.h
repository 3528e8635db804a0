#pragma once

// Small driving circuits for the circuit-run tests: "%Electric" texts built from
// element lists, an LED type whose table is the Shockley diode, and a reader
// that loads them into a circuit with its diodes built and checked.

#include "phosphor/services/Sectext.h"
#include "platform/Utf16.h"
#include "solver/model/LedTypes.h"
#include "solver/model/tests/OutsideFixtures.h"
#include "solver/circuit/Circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace circuit_testing {

// One element of a version-6 "%Electric" section.
struct Part {
    int id;
    int node1;
    int node2;
    int type;
    std::string value;
    std::string a = "";
    std::string w = "";
    int waveform = 1;
    int state = 1;
    int count = 1;
    std::string r = "";
    std::string f = "";
    int linked = 1;
};

// Nodes 1..nodes (IDs 11, 12, ...), the parts, the ground nodes.
inline std::string ElectricSection(int nodes, const std::vector<Part> &parts, const std::vector<int> &grounds) {
    std::string text = "%Electric\nVersion=6\n" + std::to_string(nodes) + "\n";
    for (int i = 1; i <= nodes; ++i)
        text += std::to_string(10 + i) + " 0 0 0\n";
    text += std::to_string(parts.size()) + "\n";
    for (const Part &p : parts) {
        text += std::to_string(p.id) + " " + std::to_string(p.node1) + " " + std::to_string(p.node2) + " " +
                std::to_string(p.type) + " " + std::to_string(p.state) + " " + std::to_string(p.waveform) + " " +
                std::to_string(p.linked) + " " + std::to_string(p.count) + " c=" + p.value + "\nA=" + p.a +
                " W=" + p.w + " F=" + p.f + " R=" + p.r + "\n";
    }
    text += std::to_string(grounds.size()) + "\n";
    for (int g : grounds)
        text += "5 " + std::to_string(g) + " 0 A=0 F=0 R=0 T=0\n";
    return text + "%END\n";
}

// The Shockley diode I = Is (exp(V / (n Vt)) - 1) at 27 C, the temperature of
// SPICE's diode parameters (Vt = k T / q with CODATA 2018 constants).
struct Shockley {
    double is = 1e-12;  // A
    double n = 2;
    double vt = 8.617333262e-5 * 300.15;

    double Voltage(double currentA) const { return n * vt * std::log(currentA / is + 1); }
    double Current(double voltage) const { return is * std::expm1(voltage / (n * vt)); }
    // The current through the diode in series with resistance r from source e
    // (bisection on e = I r + V(I)).
    double SeriesCurrent(double e, double r, int diodes = 1) const {
        if (e <= 0)
            return 0;
        double lo = 0, hi = e / r;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (mid * r + diodes * Voltage(mid) > e ? hi : lo) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

// "%LED" with one type of the given name: a table of the Shockley curve from
// 1e-6 mA to 2 A, 200 points a decade, light 30 % of the electric power.
inline std::string ShockleyLedSection(const std::string &name, const Shockley &diode = Shockley()) {
    std::string points;
    int count = 0;
    char line[160];
    for (int k = 0; k <= 9 * 200 + 60; ++k) {
        const double currentMa = 1e-6 * std::pow(10.0, k / 200.0);
        const double v = diode.Voltage(currentMa * 1e-3);
        std::snprintf(line, sizeof line, "%.12g %.12g %.12g 0.3\n", v, currentMa, 0.3 * v * currentMa);
        points += line;
        ++count;
    }
    return "%LED\nVersion=3;\nN=1;\nName=" + name +
           ";\nPtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;Delta1=10;Delta2=12;Gamma=1;\n#Ivpc\nN=1;IsOk=Y;\nT=300;\n" +
           std::to_string(count) + "\n" + points + "%END\n";
}

// A circuit read from its sections, with its diodes built at 300 K and checked.
struct Bench {
    TCircuit circuit;
    TLedList leds;

    // "" or the first error of reading, building and checking.
    std::string Load(const std::string &electric, const std::string &ledSection = "%LED\nVersion=3;\nN=0;\n%END\n") {
        EXPECT_TRUE(solver_testing::BindRealSectext());
        solver_testing::TempFolder folder;
        const int file = solver_testing::OpenThroughSectext(folder.File("c.in"), ledSection + electric);
        if (file < 1)
            return "not opened";
        FillSolverCatalog(ModuleLog());
        const bool ledsRead = leds.ReadSection(file);
        const int read = ReadElectricSection(circuit, file);
        SectextClose(file);
        if (!ledsRead)
            return "LED section";
        if (read != 0)
            return "Electric section " + std::to_string(read);
        std::u16string error = BuildCircuitDiodes(circuit, false, leds, 300);
        if (error.empty())
            error = CheckCircuit(circuit);
        return platform::Utf16ToUtf8(error);
    }

    int Columns() const { return circuit.history.column; }
    double TimeS(int k) const { return circuit.history.nodeSeries[0][static_cast<std::size_t>(k)] * 0.001; }
    double Node(int i, int k) const {
        return circuit.history.nodeSeries[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    }
    double Current(int e, int k) const {
        return circuit.history.elementSeries[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)];
    }
};

}  // namespace circuit_testing
