/*
 * Keeps the display settings of the result variables and turns a value into a colour. A value
 * passes through an optional logarithm, then a linear map by slope and offset to a fraction,
 * nominally 0 to 1, then optional rounding to steps, and the fraction picks a palette entry.
 * ViewParam owns the settings, the map and the palette; ActiveColorScale gathers them into a
 * ValueColorScale, whose methods do the lookup. Single lookups such as ValueColor build that
 * snapshot on every call, so both routes give the same colour. Slope, offset and palette must be
 * up to date before a lookup.
 */
#pragma once

#include "viewer/model/VvSpln.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace viewer {

// Display parameters of one variable.
struct ParamItemType {
    std::string name;
    std::string usedNames;
    bool valuesValid = true;
    bool colored = true;
    bool reversed = false;
    bool logScale = false;
    bool smooth = true;
    std::string manualMinimum, manualMaximum;
    std::uint8_t rangeMode = 1;  // 0 all frames, 1 each frame, 2 manual
    bool keepRanges = false;
    // Number of colour bands when smooth is off. With zero or less, ActiveColorScale leaves the
    // colours continuous.
    double steps = 10;
    std::uint16_t legendIntervals = 10;
    std::uint16_t digits = 2;
    std::string isoMinimum, isoMaximum, isoStep, isoIntervals = "10";
    std::string isoValues;
    bool isoFlag = false;
    std::uint16_t isoWidth = 0;
    std::uint32_t isoColor = 0;
    std::uint8_t isoColorMode = 0;
    bool isoColorPerValue = false;
};

struct MaterialsColorsType {
    std::string name;
    TColor color = 0;
    std::string hatch;
    bool used = false;
    std::int32_t date = 0;
};

// A snapshot of how the active variable's values become colours, for loops
// that colour many pixels; valid until the scale or palette changes.
struct ValueColorScale {
    // Borrowed from the ViewParam that made the snapshot, which must outlive it. It is null in a
    // default-made scale, so lookups need one filled by ActiveColorScale.
    const TColor *palette = nullptr;
    bool colored = true, reversed = false, valuesValid = true, stepped = false,
         logScale = false, degenerate = false;
    double steps = 10, slope = 0, offset = 0;

    double Scale(double x) const;
    TColor Palette(bool isColored, bool isReversed, double r) const;
    TColor Fraction(double r) const;
    TColor Color(double x) const;
};

// Used whenever no variable is active. It consists of the defaults above, so changing one of them
// also changes how that picture is coloured.
inline const ParamItemType NoParamItem{};

// What one half of the picture shows.
struct HalfItemsType {
    bool geometry = true, fill = true, isolines = false, grid = false, vectors = false,
         traces = false, bounds = false;
    std::uint16_t reserved = 0;
};

// Layer of the result variables and their display parameters, the colour
// machinery that turns a value into a colour (1021-colour spectrum warped by 15
// marks, fading, out-of-range colours) and the material colours, which live in
// the settings file for the whole program. Variable numbers are 1-based where
// named "number", the active variable is a 0-based index (-1: materials).
class ViewParam : public ViewSplains {
  public:
    // Four runs of 255 steps and one closing entry: 4 * 255 + 1. ValueColorScale::Palette writes
    // the last index as a literal 1020, so the two must change together.
    static constexpr int PaletteSize = 1021;
    static constexpr int MaxMaterials = 200;
    static constexpr int MarkCount = 15;

    void Create(bool modelOnly, platform::IniFile *settings);
    void Destroy();
    void Clear(int level);
    void ReadWrite(int kind);

    // Variables.
    void AddVariable(const std::string &name, const std::string &usedNames);
    void AddVariables(const std::string &lineFeedList);
    void DeleteVariable(int index);
    int VariableCount() const { return int(variables.size()); }
    std::string VariableName(int number) const;
    std::string VariableLongName(int number) const;
    // A negative result means there is no such variable; VariableExists relies on this.
    int FindVariable(const std::string &shortName) const;
    bool VariableExists(const std::string &shortName) const { return FindVariable(shortName) >= 0; }
    bool IsUserVariable(const std::string &shortName) const;
    static bool IsHiddenVariable(const std::string &name);
    static bool IsNullName(const std::string &name);
    bool VariableValid(const std::string &shortName) const;
    int UsageCount(const std::string &name) const;
    std::string DependentVariables(int number) const;
    std::string VisibleVariableNames() const;
    bool VariableListEquals(const std::string &lineFeedText) const;
    int CompareVariableNames(const std::string &lineFeedText) const;
    std::string ParamsReport() const;

    // Records.
    void ClearParamItem(int index);
    void CopyParamItem(int from, int to);
    void ReadWriteParamItem(ParamItemType &item);

    // Active variable.
    void SetActiveVariable(int number);
    void ShowMaterials();
    std::string ActiveShortName() const;
    std::string ActiveLongName() const;
    std::string ActiveKey() const;
    ParamItemType GetActiveParamItem() const;
    // The active record, or a default one for the materials picture (no copy:
    // colours are looked up per pixel).
    const ParamItemType &ActiveItem() const;
    ValueColorScale ActiveColorScale() const;
    void PutActiveParamItem(const ParamItemType &item);
    void SetActiveParamItem(const ParamItemType &item);
    void RefreshActiveScale();
    std::string FormatActiveValue(double value) const;

    // Colours.
    double ScaleValue(double x) const;
    void ActiveValueRange(double &minimum, double &maximum) const;
    void UpdateActiveScale();
    double RelativeValue(double x) const;
    TColor FractionColor(double r) const;
    TColor ValueColor(double x) const;
    TColor PaletteColor(bool colored, bool isReversed, double r) const;
    static TColor OutOfRangeColor(bool above, bool colored, bool isReversed);
    TColor BaseSpectrumColor(double x) const;
    void BuildPalette(bool colored, const double marks[MarkCount]);
    void UpdatePalette();
    // An array parameter is only a pointer in C++, so the compiler does not check its size: the
    // caller must provide PaletteSize entries. The same holds for the arrays of marks.
    void GetPalette(TColor out[PaletteSize]) const;
    void SetPalette(const TColor in[PaletteSize]);
    void GetSpectrumMarks(double out[MarkCount]) const;
    void SetSpectrumMarks(const double in[MarkCount]);
    void DefaultSpectrumMarks();
    void ReadSpectrumIni();
    void WriteSpectrumIni();

    // Materials; indexes 1-based, 0 = none.
    int FindMaterial(const std::string &name) const;
    int AddMaterial(const std::string &name);
    void MaterialColor(const std::string &name, TColor &color, std::string &hatch) const;
    void SetMaterialColor(const std::string &name, TColor color);
    void SetMaterialHatch(const std::string &name, const std::string &hatch);
    bool AllMaterialsHatched() const;
    std::string MaterialColorsText() const;
    void RestoreMaterialColors(const std::string &text);

    std::int32_t activeVariable = -1;
    std::uint16_t fileVariables = 0;
    std::vector<ParamItemType> variables;
    bool longNames = true;
    double spectrumMarks[MarkCount] = {};
    std::uint16_t floodIntensity = 256;
    std::uint16_t gridIntensity = 256;
    // Snapshots point into this array but copy the slope, offset and flags. After a palette change
    // an old snapshot would therefore mix new colours with old settings.
    std::array<TColor, PaletteSize> palette{};
    std::array<TColor, PaletteSize> baseColors{};
    TColor inactiveBlockColor = 0xFFFFFF;
    // Map from a scaled value to its fraction: a slope of 0.01 with an offset of -0.2 puts 20 at 0
    // and 120 at 1. Lookups ignore both while degenerateRange is set.
    double slope = 0, offset = 0;
    bool degenerateRange = false;
    double scaledMinimum = 0, scaledMaximum = 0;
    std::vector<MaterialsColorsType> materials;
    std::int32_t markedMaterial = -1;
    HalfItemsType halfItems[2];  // left, right
    std::string legendFont;
    bool dynamicLegendCursor = false;
    bool legendVisible = false;
    std::string refVectorFont;
    std::string refVectorWidth = "0";
    bool refVectorFixedLength = true;
    bool refVectorVisible = false;
    std::string modelUserVariables;
    std::uint16_t geometryLineWidth = 0;
    std::uint16_t markPointsSize = 2;
    // Day number of "today" for the materials' last use; tests may set it.
    std::int32_t today = 0;

  private:
    static void AppendLineFeed(std::string &text, const std::string &line);
    void ReadMaterialsIni();
    void WriteMaterialsIni();
    TColor NewMaterialColor(int skip) const;
};

// Checks both ends, so an index of -1 or one past a shortened list gives the default record. The
// reference points into the vector and must not be kept while variables are added or deleted.
inline const ParamItemType &ViewParam::ActiveItem() const {
    return activeVariable >= 0 && activeVariable < VariableCount()
               ? variables[std::size_t(activeVariable)]
               : NoParamItem;
}

inline ValueColorScale ViewParam::ActiveColorScale() const {
    const ParamItemType &item = ActiveItem();
    ValueColorScale s;
    s.palette = palette.data();
    s.colored = item.colored;
    s.reversed = item.reversed;
    s.valuesValid = item.valuesValid;
    // The test for positive steps protects the division 1 / steps in Fraction.
    s.stepped = !item.smooth && !degenerateRange && item.steps > 0;
    s.logScale = activeVariable >= 0 && activeVariable < VariableCount() && item.logScale;
    s.degenerate = degenerateRange;
    s.steps = item.steps;
    s.slope = slope;
    s.offset = offset;
    return s;
}

// A logarithm that also accepts zero and negative values: 100 gives about 4.6, -100 gives about
// -4.6, and everything from -1 to 1 gives 0. The branches meet without a jump because the
// logarithm of 1 is 0.
inline double ValueColorScale::Scale(double x) const {
    if (!logScale)
        return x;
    if (x > 1)
        return std::log(x);
    if (x < -1)
        return -std::log(-x);
    return 0;
}

inline TColor ValueColorScale::Palette(bool isColored, bool isReversed, double r) const {
    if (isColored) {
        // Stays a double until the range is checked, as converting a huge value to int would be
        // undefined.
        const double scaled = std::nearbyint(r * 1020);
        if (scaled < 0)
            return ViewParam::OutOfRangeColor(false, true, isReversed);
        if (scaled > 1020)
            return ViewParam::OutOfRangeColor(true, true, isReversed);
        const int i = int(scaled);
        return palette[isReversed ? 1020 - i : i];
    }
    // The inner clamp keeps a huge fraction within what an int can hold; the outer one limits the
    // index.
    const int i = std::clamp(int(std::nearbyint(std::clamp(r, -1.0, 2.0) * 255)), 0, 255);
    return palette[isReversed ? 255 - i : i];
}

inline TColor ValueColorScale::Fraction(double r) const {
    if (!valuesValid)
        return 0x8000FF;
    if (stepped) {
        // Moves the fraction to the middle of its band. With 10 steps w is 0.1, so 0.33 becomes
        // 0.05 + 0.1 * nearbyint(2.8) = 0.35.
        const double w = 1 / steps;
        r = w / 2 + w * std::nearbyint(steps * (r - w / 2));
    }
    // The clamp takes up the small overshoot that Color lets through, and any caused by the
    // rounding to bands.
    return Palette(colored, reversed, std::clamp(r, 0.0, 1.0));
}

// A degenerate range gives every value the middle fraction 0.5.
inline TColor ValueColorScale::Color(double x) const {
    const double r = degenerate ? 0.5 : Scale(x) * slope + offset;
    // The margin of 0.001 keeps rounding errors at the ends of the range from showing as
    // out-of-range colours: -0.0005 still gets the first colour.
    if (r < -0.001)
        return ViewParam::OutOfRangeColor(false, colored, reversed);
    if (r > 1.001)
        return ViewParam::OutOfRangeColor(true, colored, reversed);
    return Fraction(r);
}

inline double ViewParam::ScaleValue(double x) const { return ActiveColorScale().Scale(x); }
// The result is not clamped, so a value outside the range gives a fraction below 0 or above 1.
inline double ViewParam::RelativeValue(double x) const {
    return degenerateRange ? 0.5 : ScaleValue(x) * slope + offset;
}
inline TColor ViewParam::FractionColor(double r) const { return ActiveColorScale().Fraction(r); }
inline TColor ViewParam::ValueColor(double x) const { return ActiveColorScale().Color(x); }
// The arguments replace the active variable's own flags; only the palette is taken from the
// snapshot.
inline TColor ViewParam::PaletteColor(bool isColored, bool isReversed, double r) const {
    return ActiveColorScale().Palette(isColored, isReversed, r);
}

// Colour i of the unwarped spectrum: grey 0..255, coloured 0..1020 from blue
// through cyan, green and yellow to red.
TColor SpectrumBaseColor(bool colored, int i);

}  // namespace viewer
