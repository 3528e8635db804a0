#pragma once

#include "viewer/model/VvSpln.h"

#include <array>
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
    std::array<TColor, PaletteSize> palette{};
    std::array<TColor, PaletteSize> baseColors{};
    TColor inactiveBlockColor = 0xFFFFFF;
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

// Colour i of the unwarped spectrum: grey 0..255, coloured 0..1020 from blue
// through cyan, green and yellow to red.
TColor SpectrumBaseColor(bool colored, int i);

}  // namespace viewer
