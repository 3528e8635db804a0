#pragma once

// The shipped example lamp (examples/lamp/blue_white.kvr): a blue LED die with
// a phosphor layer on top, in a reflector cup filled with silicone, under a
// lens; axisymmetric. Lengths in mm; x is the radius, y the height.
//
// The lamp and the die are drawn with the geometry model, which writes their
// sections with the grids (ExampleDrawing.cpp). The phosphor set and the
// conversion media are written by the phosphor library's own writers.

#include "apps/beamrun/tests/ExampleDrawing.h"
#include "phosphor/model/Convers.h"
#include "phosphor/model/PhosphorList.h"
#include "phosphor/services/Binders.h"
#include "phosphor/services/Sectext.h"
#include "platform/Utf16.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace example_lamp {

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

// The whole project text; empty when a part of it could not be made.
inline std::string ProjectText(const std::string &scratch, LensSquare square = LensSquare::None) {
    const std::string phosphors = PhosphorSections(scratch);
    const std::string lamp = LampGeometry(square), dice = DiceGeometry("RoyalBlue");
    if (phosphors.empty() || lamp.empty() || dice.empty())
        return "";
    return lamp + Functions() + Materials() + dice + Leds() + phosphors + Linking() + "%Solver\n%END\n";
}

}  // namespace example_lamp
