#pragma once

#include <string>
#include <vector>

// The drive of a run's dice as the solver states it in its message lines
// before its figures (the supply's power only in circuit mode):
//
//   Drive of the LED dice: Simulation of the Driving Circuit.
//    "RoyalBlue" - "Die 1" ID=1: 348.21 mA, 3.049 V, 1.0617 W
//    Electrical input of the dice: 1.0617 W
//    Supply power: 2.0000 W
//
// The fronts hand every line of a run to a TRunDrive and show what it kept
// with the lamp figures. A run that posts its drive again (none does today)
// is known by the last block. The run's lines that say a die lies beyond its
// type's I-V data are kept too: the figures are then an extrapolation.
//
//   Warning: Extrapolated beyond the I-V data: "RoyalBlue" - "Die 1" ID=1 at 360.00 K and 500.00 mA; the data cover 300 K, up to 350 mA.
//
// So is the line that names the dice the driving circuit leaves dark: the
// figures have no light of theirs.
//
//   Warning: Dark LED dice, no light from them in the figures: "RoyalBlue" - "Die 2" ID=2 (LED element ID=4): no current.
//
// And the conversion media that convert nothing (no phosphor, or each of its
// phosphors at concentration 0): the light the figures count passed them
// unconverted.
//
//   Warning: Conversion medium Warm white holds no phosphor: it converts nothing. Section ...
//   Warning: Conversion medium Warm white holds no phosphor with a concentration above 0: it converts nothing. ...
//
// And the phosphors a medium lists whose Rayleigh description is far outside
// its theory's range: the figures are those of the theory, not the particles.
//
//   Warning: Phosphor Garnet: Rayleigh theory is chosen for its scattering cross section, but ...
struct TDieDrive {
    std::string die;    // "\"RoyalBlue\" - \"Die 1\" ID=1"
    std::string drive;  // "348.21 mA, 3.049 V, 1.0617 W"
};

class TRunDrive {
  public:
    // The next message line of the run.
    void Take(const std::string &line);

    bool Known() const { return !mode.empty(); }
    // "Simulation of the Driving Circuit" or "Manual Specification of Current
    // in Each LED Chip" (without the solver's full stop); "" until stated.
    const std::string &Mode() const { return mode; }
    const std::vector<TDieDrive> &Dice() const { return dice; }
    // The driving circuit's supply power (W), when the run stated one.
    bool SupplyKnown() const { return supplyKnown; }
    double SupplyPowerW() const { return supplyPowerW; }
    // What follows the warning's opening, without its full stop, per die.
    const std::vector<std::string> &Extrapolations() const { return extrapolations; }
    // What follows the dark dice warning's opening, without its full stop.
    const std::string &DarkDice() const { return darkDice; }
    // Where the run took the drawing's parameters over a hand-edited section,
    // as its warnings name them: "the drawing's (%Geometry), not those of
    // %BOUNDSPARAMETERS, line 576".
    const std::vector<std::string> &ParameterSectionsPassedOver() const { return passedOver; }
    // The media converting nothing that the run used, once each, in the order
    // said, as "\"Warm white\" (no phosphor)" or "... (phosphor concentration
    // 0)", and the number of warnings that said them (one per block or layer).
    const std::vector<std::string> &ClearMedia() const { return clearMedia; }
    int ClearMediumWarnings() const { return clearMediumWarnings; }
    // The phosphors said to be described by Rayleigh theory outside its range,
    // once each, in the order said.
    const std::vector<std::string> &RayleighOutOfRange() const { return rayleighOutOfRange; }

  private:
    std::string darkDice;
    std::vector<std::string> extrapolations;
    std::vector<std::string> passedOver;
    std::vector<std::string> clearMedia;
    int clearMediumWarnings = 0;
    std::vector<std::string> rayleighOutOfRange;
    std::string mode;
    std::vector<TDieDrive> dice;
    bool inBlock = false;
    bool supplyKnown = false;
    double supplyPowerW = 0;
};
