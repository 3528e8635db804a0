#pragma once

// The shipped example lamp (examples/lamp/blue_white.kvr): a blue LED die with
// a phosphor layer on top, in a reflector cup filled with silicone, under a
// lens; axisymmetric. Lengths in mm; x is the radius, y the height.
//
// Until the geometry model writes "%GRIDS" and "%BLOCKS", the meshes are made
// here as structured quadrilateral blocks, written as the geometry model
// writes them (nodes counter-clockwise, neighbour codes, the boundary
// stretches of each block in counter-clockwise order). The phosphor set and
// the conversion media are written by the phosphor library's own writers.

#include "phosphor/Binders.h"
#include "phosphor/Convers.h"
#include "phosphor/PhosphorList.h"
#include "phosphor/Sectext.h"
#include "platform/Utf16.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace example_lamp {

inline std::string Number(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", std::fabs(x) < 5e-7 ? 0.0 : x);
    return text;
}

// A structured block of (p + 1) x (q + 1) nodes, node (i, j) at column i and
// row j, and its boundary stretches: (line ID, edge count) going round the
// block counter-clockwise from its bottom-left corner (bottom, right, top,
// left).
struct QuadBlock {
    int p = 0;
    int q = 0;
    std::vector<std::pair<double, double>> nodes;  // (p + 1) (q + 1), row by row
    std::vector<std::pair<int, int>> stretches;
    std::string material;
    std::string name = "-";
    std::string features = "-";

    template <typename Fn>
    static QuadBlock Make(int p, int q, Fn &&at) {
        QuadBlock block;
        block.p = p;
        block.q = q;
        for (int j = 0; j <= q; ++j)
            for (int i = 0; i <= p; ++i)
                block.nodes.push_back(at(i, j));
        return block;
    }

    int Cell(int i, int j) const { return j * p + i + 1; }  // cell (i, j), i < p, j < q

    std::string GridBody(int number) const {
        std::ostringstream s;
        s << "%GRID" << number << "\npoints=" << nodes.size() << "\ncells=" << p * q << "\ntype=rectangle\n";
        for (const auto &[x, y] : nodes)
            s << Number(x) << " " << Number(y) << " ";
        s << "\n%\n";
        // The boundary edges in counter-clockwise order, each with its stretch.
        std::vector<int> code;
        for (std::size_t k = 0; k < stretches.size(); ++k)
            for (int e = 0; e < stretches[k].second; ++e)
                code.push_back(-static_cast<int>(k + 1));
        auto boundaryCode = [&](int side, int index) {
            // side 0 bottom (i), 1 right (j), 2 top (p - 1 - i), 3 left (q - 1 - j)
            const int offsets[4] = {0, p, p + q, 2 * p + q};
            const std::size_t at = static_cast<std::size_t>(offsets[side] + index);
            return at < code.size() ? code[at] : -1;
        };
        for (int j = 0; j < q; ++j) {
            for (int i = 0; i < p; ++i) {
                const int n = j * (p + 1) + i + 1;
                s << n << " " << n + 1 << " " << n + 1 + (p + 1) << " " << n + (p + 1) << " ";
                s << (j == 0 ? boundaryCode(0, i) : Cell(i, j - 1)) << " ";
                s << (i == p - 1 ? boundaryCode(1, j) : Cell(i + 1, j)) << " ";
                s << (j == q - 1 ? boundaryCode(2, p - 1 - i) : Cell(i, j + 1)) << " ";
                s << (i == 0 ? boundaryCode(3, q - 1 - j) : Cell(i - 1, j)) << " ";
            }
        }
        s << "\n%\n" << stretches.size() << "\n";
        // Boundary cells in counter-clockwise order, cut into the stretches.
        std::vector<int> ring;
        for (int i = 0; i < p; ++i)
            ring.push_back(Cell(i, 0));
        for (int j = 0; j < q; ++j)
            ring.push_back(Cell(p - 1, j));
        for (int i = p - 1; i >= 0; --i)
            ring.push_back(Cell(i, q - 1));
        for (int j = q - 1; j >= 0; --j)
            ring.push_back(Cell(0, j));
        std::size_t at = 0;
        for (const auto &[line, count] : stretches) {
            (void)line;
            s << count << "\n";
            for (int e = 0; e < count; ++e)
                s << " " << ring[at++];
            s << "\n";
        }
        s << "0\n";
        return s.str();
    }

    std::string Item(int number) const {
        std::ostringstream s;
        s << "#BLOCK_" << number << "\n#LINES ";
        for (const auto &[line, count] : stretches)
            s << " " << line;
        s << "\n#WHAT " << material << "\n#NAME " << name << "\n#FEATURES " << features << "\n#GRID #GR" << number
          << "\n";
        return s.str();
    }
};

inline std::string GridSections(const std::vector<QuadBlock> &blocks) {
    std::string grids = "%GRIDS\n", items = "%BLOCKS\n";
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        grids += blocks[b].GridBody(static_cast<int>(b) + 1);
        items += blocks[b].Item(static_cast<int>(b) + 1);
    }
    return grids + "%END\n" + items + "%END\n";
}

// The lamp's cross-section: die, phosphor layer, silicone beside and above
// them up to the cup's rim, and the lens.
inline std::string LampGeometry() {
    constexpr double dieRadius = 0.4, dieTop = 0.1, phosphorTop = 0.2, rimHeight = 1.0;
    auto wall = [](double y) { return 0.9 + 0.6 * y; };  // the cup's slanted wall
    constexpr int nDie = 4, nSide = 5;

    QuadBlock die = QuadBlock::Make(nDie, 2, [](int i, int j) {
        return std::pair{dieRadius * i / nDie, dieTop * j / 2};
    });
    die.stretches = {{1, nDie}, {2, 2}, {3, nDie}, {4, 2}};
    die.material = "Chip";
    die.name = "Die";
    die.features = "slvLED";

    QuadBlock phosphor = QuadBlock::Make(nDie, 2, [](int i, int j) {
        return std::pair{dieRadius * i / nDie, dieTop + (phosphorTop - dieTop) * j / 2};
    });
    phosphor.stretches = {{3, nDie}, {5, 2}, {6, nDie}, {7, 2}};
    phosphor.material = "Silicone";
    phosphor.name = "Phosphor";

    QuadBlock side = QuadBlock::Make(nSide, 4, [&](int i, int j) {
        const double y = phosphorTop * j / 4;
        return std::pair{dieRadius + (wall(y) - dieRadius) * i / nSide, y};
    });
    side.stretches = {{8, nSide}, {9, 4}, {10, nSide}, {5, 2}, {2, 2}};
    side.material = "Silicone";
    side.name = "Encapsulant";

    // Above the layer the columns keep their share of the cup's width.
    std::vector<double> share;
    for (int i = 0; i <= nDie; ++i)
        share.push_back(dieRadius * i / nDie / wall(phosphorTop));
    for (int i = 1; i <= nSide; ++i)
        share.push_back((dieRadius + (wall(phosphorTop) - dieRadius) * i / nSide) / wall(phosphorTop));
    const int nColumns = nDie + nSide;
    QuadBlock top = QuadBlock::Make(nColumns, 8, [&](int i, int j) {
        const double y = phosphorTop + (rimHeight - phosphorTop) * j / 8;
        return std::pair{share[static_cast<std::size_t>(i)] * wall(y), y};
    });
    top.stretches = {{6, nDie}, {10, nSide}, {11, 8}, {12, nColumns}, {13, 8}};
    top.material = "Silicone";
    top.name = "Encapsulant";

    // The lens: a short cylinder at the rim under an elliptic dome.
    QuadBlock lens = QuadBlock::Make(nColumns, 6, [&](int i, int j) {
        const double f = share[static_cast<std::size_t>(i)];
        const double angle = f * 3.14159265358979323846 / 2;
        const double bottomX = f * wall(rimHeight);
        const double topX = wall(rimHeight) * std::sin(angle);
        const double topY = rimHeight + 0.2 + 1.2 * std::cos(angle);
        return std::pair{bottomX + (topX - bottomX) * j / 6, rimHeight + (topY - rimHeight) * j / 6};
    });
    lens.stretches = {{12, nColumns}, {16, 6}, {14, nColumns}, {15, 6}};
    lens.material = "PMMA";
    lens.name = "Lens";
    lens.features = "slvLENS";

    return "%Geometry\nVersion=12;\nAxisSym=Y;\n%END\n" + GridSections({die, phosphor, side, top, lens}) +
           "%BLOCKSPARAMETERS\n#PARAMETER1\nCM=Y;Conv=Warm white;\n2\n#END\n%END\n"
           "%BOUNDSPARAMETERS\n#PARAMETER1\nOPTIC=Active;\n3\n#END\n"
           "#PARAMETER2\nOPTIC=Mirror;R=0.92;T=0;D=0;\n1\n8\n9\n11\n#END\n%END\n";
}

// The die of the dice grid, drawn in micrometres: the square whose corners lie
// on the heterostructure's circle of radius 0.4 mm (every outer node of the
// dice grid must lie on that circle), as one cell.
inline std::string DiceGeometry() {
    const double side = 400 * std::sqrt(2.0);
    QuadBlock chip = QuadBlock::Make(1, 1, [side](int i, int j) { return std::pair{side * i, side * j}; });
    chip.stretches = {{21, 1}, {22, 1}, {23, 1}, {24, 1}};
    chip.material = "RoyalBlue";
    chip.name = "Die 1";
    chip.features = "slvLED";
    return "%ActiveGeometry\nVersion=12;\n%END\n" + GridSections({chip});
}

// Empty user-function groups, as the function library keeps them.
inline std::string Functions() {
    const char *groups[8][2] = {{"2;Materials", "x;y;T;"},   {"0;Wavelength", "wl;T;"},   {"3;Diagram", "fi;g;"},
                                {"4;Diagram", "fi;wl;"},     {"5;Temperature", "T;"},     {"6;Distribution", "r;"},
                                {"1;Characteristic", "I;T;"}, {"7;Spectrum", "wl;T;I;"}};
    std::string text = "%Functions\r\nVersion=1;\r\nGroups=8;\r\n";
    for (const auto &group : groups)
        text += std::string("#GROUP\r\nText=") + group[0] + "\r\nVariables=" + group[1] + "\r\nFunctions=0;\r\n#END\r\n";
    return text + "%END\r\n";
}

inline std::string Materials() {
    return "%Materials\n1 3\n"
           "NAME=Chip;COND=130;RHO=6150;CP=490;RERFINDEX=2.4;ABSORINDEX=5;OPAQUE=N;\n"
           "NAME=Silicone;COND=0.2;RHO=1100;CP=1300;RERFINDEX=1.41;ABSORINDEX=0.02;OPAQUE=N;\n"
           "NAME=PMMA;COND=0.19;RHO=1180;CP=1470;RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=N;\n"
           "%END\n";
}

// A 450 nm power LED: voltage (V), current (mA), light (mW), efficiency.
inline std::string Leds() {
    return "%LED\nVersion=3;\nN=1;\nName=RoyalBlue;\n"
           "PtDesc=0;SpDesc=0;IvDesc=2;WlMax=450;Delta1=12;Delta2=10;Gamma=1;GFunct=0.7;\n"
           "#Ivpc\nN=1;IsOk=Y;\nT=300;\n4\n0 0 0 0\n2.75 50 57.75 0.42\n2.95 200 206.5 0.35\n3.05 350 341.6 0.32\n"
           "%END\n";
}

// A garnet phosphor in silicone, emitting around 560 nm. The size model takes
// particle radii: a gaussian in the radius centred on 5 um, width 1.5 um
// (weight exp(-((r - 5)/1.5)^2), so <r^3> = 141.9 um^3). 2e8 particles per cm^3
// fill 11.9 % of the layer's volume; the garnet absorbs 1000/cm at 450 nm.
inline const char16_t *GarnetParameters() {
    return u"SDstrType=0;SDstrM=5;SDstrW=1.5;RIndMtType=0;RIndMtC=1.41;RIndPhType=0;RIndPhC=1.83;"
           u"AbsCfType=0;AbsCfC=1000;AbsCfWl=450;AbsCfMax=450;AbsCfD1=30;AbsCfD2=30;AbsCfG=2;"
           u"EmSpType=0;EmSpMax=560;EmSpD1=50;EmSpD2=50;EmSpG=2;QEffType=1;QEffNu0=0.95;QEffT1=450;QEffT2=30;"
           u"GFctrType=1;SctSctType=1;AbsSctType=1;PtrnType=3;Conc=2e8;EffRefInd=1;";
}

// "%Glowmix" and "%Conversion" as the phosphor library writes them (Sectext
// must be bound); empty when the library refuses.
inline std::string PhosphorSections(const std::string &scratch) {
    TPhosphorList phosphors;
    TPhosphor &garnet = phosphors.Add();
    garnet.Name.Assign(u"Garnet");
    garnet.params.Assign(GarnetParameters());
    TConversList media;
    TConvers &medium = media.Add();
    medium.Name.Assign(u"Warm white");
    medium.lines.Add(u"Garnet");
    std::filesystem::remove(scratch);
    const std::u16string path = platform::Utf8ToUtf16(scratch);
    const int file = SectextOpen(path.c_str(), u"w");
    if (file < 1)
        return "";
    bool ok = phosphors.Write(file, u"%Glowmix") && media.Write(file, u"%Conversion");
    ok = SectextCloseChecked(file) && ok;
    std::ifstream in(scratch, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::filesystem::remove(scratch);
    return ok ? text.str() : "";
}

// The driving circuit, as the circuit editor writes it: its supply (the
// built-in contact, element 1: 5 V DC between nodes 1 and 2), a 5.6 ohm
// resistor from node 2 to node 3 and the LED from node 3 back to node 1, which
// is grounded; about 350 mA flow. The die is linked to the LED (element 3); its
// current for the lamp runs is still set by hand (CurrentSettings=0).
inline std::string Linking() {
    return "%Electric\nVersion=6\n3\n"
           "1 2.0000e-01 4.0000e-01 0\n2 2.0000e-01 6.0000e-01 0\n3 8.0000e-01 6.0000e-01 0\n"
           "3\n"
           "1 1 2  6 1 1 0 1 c=\nA=5 W=50 F= R=2\n"
           "2 2 3  1 1 2 0 1 c=5.6\nA= W= F= R=\n"
           "3 1 3  3 1 2 1 1 c=RoyalBlue\nA= W= F= R=\n"
           "1\n1 1 0 A=0.0 F=50 R=2 T=0.0\n"
           "%END\n"
           "%LedLinking\nVersion=3;\nCurrentSettings=0;\nChartTime=1;\nMaxTime=10;\nTimeStep=1;\n"
           "Nblock=1\nID=1;Led=RoyalBlue;Name=Die 1;N=3;C=0;|c=0;a=350;w=50;phi=0;r=50;type=0;abs=N;\n"
           "%END\n";
}

// The whole project text; empty when the phosphor sections could not be made.
inline std::string ProjectText(const std::string &scratch) {
    const std::string phosphors = PhosphorSections(scratch);
    if (phosphors.empty())
        return "";
    return LampGeometry() + Functions() + Materials() + DiceGeometry() + Leds() + phosphors + Linking() +
           "%Solver\n%END\n";
}

}  // namespace example_lamp
