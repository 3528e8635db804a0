#pragma once

#include "circuit/Binders.h"
#include "circuit/OLedLinc.h"
#include "circuit/ONet.h"

#include <string>
#include <vector>

// Run settings kept between runs: the temperature of the dialog, its Run flag,
// a temperature sweep (start, end, step; set when an answer names all three) and
// the full time and time step of the run (ms).
struct RunSettings {
    double temperatureK = 300.0;
    double sweep[3] = {300.0, 300.0, 1.0};
    bool sweepGiven = false;
    bool run = false;
    double fullTimeMs = 100.0;
    double timeStepMs = 0.01;
};

// The dialog's answer "<temperature text>;Run=Y;" (or "Run=N;"): the Run flag and
// the number before the first ";" (kept also when the run is cancelled).
void ParseRunSettings(const std::u16string &text, RunSettings &settings);
// The temperature as the dialog's edit shows it ("%2.4g").
std::u16string TemperatureText(double temperatureK);

// "" or the run's refusal of the first diode whose LED type is not in the list
// (the linked LEDs left out with skipLinked: the lamp's dice give their curves).
// The editor's circuit is no file: the refusal names no line.
std::u16string InvalidDiodeRefusal(const ONet &net, const std::vector<std::u16string> &ledTypes, bool skipLinked);

// What a run asks of the window that starts it.
class CircuitRunHost {
  public:
    virtual ~CircuitRunHost() = default;
    // Shows the temperature dialog with the text; its answer for ParseRunSettings.
    virtual std::u16string AskRunSettings(const std::u16string &temperatureText) = 0;
    virtual void EnableRun(bool enabled) = 0;
    virtual void ShowWaitPanel(bool shown) = 0;
    virtual void SetWaitText(const std::u16string &text) = 0;
    // Lets the window's pending events run (the Stop button sets the circuit's stop flag).
    virtual void ProcessEvents() = 0;
    virtual void ClearResultCurves() {}
    // The results were read (or the run failed): the results window refills.
    virtual void ShowResults() {}
};

// Reads the solver's result sections from file into results for n nodes and m
// elements. False ("Failed to load result.") when a section is missing or short
// (the series read so far stay) or when the counts claim more values than the
// file can hold (nothing allocated then). A spectrum of zeros is dropped.
bool ReadCircuitResults(electric::TRwLib &rw, const std::u16string &file, int m, int n, OResult &results);

// One run of the solver library's circuit entry on the circuit: the input file
// (functions, LEDs, circuit and LED linking) in the work folder, the solver called
// synchronously with a progress callback, the results read back, the input file
// deleted. Messages go through Dialog ("Circuit" and "Warning" boxes). A run
// the solver says the Stop button ended early says so in its box too.
class CircuitRun {
  public:
    enum class Outcome { Refused, Cancelled, Failed, Solved, ResultsIncomplete };

    CircuitRun(ONet &net, OLedLinc &linc, electric::CircuitLibs &libs, RunSettings &settings, CircuitRunHost &host)
        : net(net), linc(linc), libs(libs), settings(settings), host(host) {}

    // The Run button: inputFile is "circuit.in" in the process's work folder.
    Outcome Run(const std::u16string &inputFile);
    // The solver's progress: -1 before the results are written; false stops it.
    bool RunProgress(int percent);
    // The solver's text of the last run ("" on success).
    const std::u16string &Message() const { return message; }

  private:
    ONet &net;
    OLedLinc &linc;
    electric::CircuitLibs &libs;
    RunSettings &settings;
    CircuitRunHost &host;
    std::u16string message;
    bool processing = false;
};

// "circuit.in" in a temporary folder of this process (made on first use).
std::u16string CircuitInputFile();

// The check of the drive before a run: the circuit as the editor holds it,
// solved once by the solver library as a run's first solve at temperatureK.
// Why no run can make light from it (every die dark, each named with its
// cause) or give figures that hold (a die's I-V data give it more light than
// input, also for currents set by hand), that it could not be looked at while
// a run holds the solver, or "" when the drive holds or the input cannot be
// written; the run then says its own word.
std::u16string CheckCircuitDrive(const ONet &net, const OLedLinc &linc, electric::CircuitLibs &libs,
                                 double temperatureK);
