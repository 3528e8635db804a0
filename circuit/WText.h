#pragma once

#include <string>
#include <utility>
#include <vector>

// Texts of the circuit library and parameter texts: items "key=value;" in a row.
// Texts are whole (no fixed buffers); nothing here fails loudly: a missing item
// or number gives false, -1 or 0 as each routine says.

// The number at the start of text (leading blanks skipped, "," read as "."), 0 when
// none; decimal digits only, as the solver library reads it (no "0x", "inf").
double WTextToDouble(const std::u16string &text);
// A number typed into a field: the whole text, blanks around it aside, is one
// finite real with "," or "." as the decimal point. False for anything else
// (letters, an empty text), value then unchanged.
bool IsTypedNumber(const std::u16string &text, double &value);
// Digits at the start of text after leading blanks and an optional sign, up to the
// first other character; 0 when none.
int WTextToInt(const std::u16string &text);
// True when every character is a blank (also for the empty text).
bool IsBlank(const std::u16string &text);

// Items of a parameter text: the first item whose key matches exactly wins; an
// item without its closing ";" is not found; out is set only when found.
bool GetParamValue(const std::u16string &text, const std::u16string &key, std::u16string &out);
bool GetParamDouble(const std::u16string &text, const std::u16string &key, double &out);
bool GetParamInt(const std::u16string &text, const std::u16string &key, int &out);
bool GetParamBool(const std::u16string &text, const std::u16string &key, bool &out);
// Replaces the item of key in place (true) or appends it (false).
bool SetParamValue(std::u16string &text, const std::u16string &key, const std::u16string &value);

// 6 significant digits for 0.001 < |x| < 10000 and for 0, else 4 in exponent form.
std::u16string FormatCircuitNumber(double x);

// A voltage source of the driving circuit as the editor's check and the run
// both weigh it: kind 5 (with resistance) or 6 (ideal), its waveform, its
// direction (state), A in V, and its nodes (their numbers in the file) no other
// element touches.
struct SupplySource {
    int id = 0;
    int kind = 6;
    int waveform = 1;
    int direction = 1;
    double amplitude = 0;
    std::vector<int> freeEnds;
    bool voltageBlank = false;  // A not given
};

// The highest |voltage| the source gives over time, V, as the run models it: a
// source with resistance is constant at A; an ideal one reaches A with
// waveform 1 to 3 and stands at A times its direction with any other.
double SourcePeakVoltage(const SupplySource &source);

// "" when a source can drive the dice, else why none can: a source with a free
// end drives nothing and is named with its free ends when it has a voltage (or
// no source is joined), else DeadSupplyText of the joined sources. An ideal
// source without its voltage is the element check's to refuse: "". A circuit
// section read without its supply (noSupplyLine > 0, the section's line) is
// judged by the sources it holds, and a refusal then names the missing supply
// too: the supply the editor adds at the open (kind 6) is left out, as the run
// never sees it.
std::u16string SupplyRefusal(const std::vector<SupplySource> &sources, int noSupplyLine = 0);
// For each element given by its two nodes, those of its nodes no other element
// shares (nodes outside 1..nodes are none): its free ends.
std::vector<std::vector<int>> FreeEnds(int nodes, const std::vector<std::pair<int, int>> &elements);

// Why no run can make light when every voltage source of the driving circuit
// stands at 0 V (or there is none): no current reaches a die. Names the sources
// by id; the editor's check and the solver both say it, the solver after "Error: ".
std::u16string DeadSupplyText(const std::vector<int> &sourceIds);
// The n-th word (blanks and tabs separate) from position start: out and the position
// just after it; out empty and 0 when the text ends first.
int GetWord(const std::u16string &text, std::u16string &out, int n, int start);
// Conversions between the library's UTF-16 texts and UTF-8.
std::u16string ToU16(const std::string &text);
std::string ToU8(const std::u16string &text);
