#pragma once

#include "circuit/ONet.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// One die of the dice geometry and its current settings (a parameter text of
// keys c, a (mA), w (Hz), phi (degrees), r (%), type, abs).
struct OBlockLed {
    int id = 0;
    int N = 0;  // linked element id, 0 none
    int C = 0;  // position of the LED inside that element, 0 for a single LED
    int ledType = 0;
    int linkedLed = 0;  // index of the circuit LED, 0 none
    std::u16string name = u"-";
    std::u16string ledTypeName;
    std::u16string settings = DefaultSettings;
    int line = 0;  // of its block line in the project file; 0 when made here

    static constexpr const char16_t *DefaultSettings = u"c=0;a=0;w=50;phi=0;r=50;type=0;abs=N;";
};

// One LED of the circuit, made by a passed check.
struct ONetLed {
    std::u16string ledTypeName;
    int ledType = 0;
    int elementId = 0;
    int linkedBlock = 0;  // block id, 0 none
    int position = 0;
    int elementIndex = 0;
};

// Number of an LED type by name, 1..; -1 when unknown or without the LED library.
using LedIndexByName = std::function<int(const std::u16string &)>;

// Which LED of the circuit drives which die, and the dice's current settings.
// Arrays count from 1.
class OLedLinc {
  public:
    int Nblock() const { return static_cast<int>(blocks.size()); }
    OBlockLed &Block(int i) { return blocks[static_cast<std::size_t>(i - 1)]; }
    const OBlockLed &Block(int i) const { return blocks[static_cast<std::size_t>(i - 1)]; }
    int NNetLeds() const { return static_cast<int>(netLeds.size()); }
    const ONetLed &NetLed(int i) const { return netLeds[static_cast<std::size_t>(i - 1)]; }
    ONetLed &NetLed(int i) { return netLeds[static_cast<std::size_t>(i - 1)]; }

    // Replaces the blocks by n default ones and frees the circuit LEDs.
    void MakeBlocks(int n);
    void AddBlock(const OBlockLed &block) { blocks.push_back(block); }
    void FreeBlocks();

    int FindBlock(int key, int position, bool byId) const;
    int FindNetLed(int key, int position, bool byBlock) const;
    int CountUnlinked() const;
    void BackupBlockSettings();
    // Settings follow their block by id; links only while the LED type is the same.
    void RestoreBlockSettings();
    // Checks the LEDs of the circuit against the dice by type and rebuilds the
    // circuit LEDs: "" when passed, else the message.
    std::u16string CheckLinks(ONet &net, const std::vector<std::u16string> &ledTypes, const LedIndexByName &indexOf);

    // Every die set by hand (CurrentSettings 0) at 0 mA over its whole
    // waveform: a run makes no light and no heat. False without dice.
    bool EveryDieOff() const;
    // "" or why no run can make light, as the solver refuses it: every die off
    // when set by hand, every voltage source of net at 0 V when driven by it.
    // noSupplyLine > 0: the file's circuit section, at that line, lacks the
    // supply net holds, which a refusal then names as the run does.
    std::u16string DriveRefusal(const ONet &net, int noSupplyLine = 0) const;

    // The current mode and the chart and run times of a project that gives none.
    void ResetSettings();

    double ChartTime = 100.0;
    double MaxTime = 100.0;
    double TimeStep = 0.01;
    int CurrentSettings = 0;

  private:
    std::vector<std::u16string> backup;
    std::map<int, int> backupLines;  // block id -> its line in the file
    std::vector<OBlockLed> blocks;
    std::vector<ONetLed> netLeds;
};

// LED counts of the circuit's LED elements into tally[1..typeCount] (types set
// on the elements): the total, or -1 when a type number exceeds typeCount.
int CountLeds(ONet &net, std::vector<int> &tally, int typeCount, const LedIndexByName &indexOf);
