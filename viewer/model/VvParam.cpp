/*
 * Keeps the display settings of result variables and materials and turns them into colours.
 * SetActiveVariable and PutActiveParamItem recompute the linear scale for the value range and
 * rebuild the palette from the spectrum marks and the flood intensity. The material list outlasts
 * the loaded data: it is filled from the settings file at creation, marked by AddMaterial and
 * written back on destruction. One set of calls both reads and writes view files, so their order
 * is the file layout. Variable numbers count from 1, while activeVariable and FindVariable count
 * from 0.
 */
#include "viewer/model/VvParam.h"

#include "platform/IniFile.h"
#include "viewer/model/ClrUtils.h"
#include "viewer/model/FillHatch.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/RdData.h"
#include "viewer/model/Utils.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace viewer {

namespace {

TColor Rgb(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

int RoundHalfEven(double x) { return int(std::nearbyint(x)); }

// Blank lines inside the text are kept, so that later lines hold their positions when lists are
// compared; blank lines at the end are dropped. An empty text gives no lines, and a carriage
// return before a line feed is removed.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Counts days from 30 December 1899, so 1 January 1900 is day 2. AddMaterial stamps entries with
// this number.
std::int32_t DayNumber(const QDate &date) {
    return std::int32_t(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

}  // namespace

// The coloured spectrum is four ramps of 255 steps: blue at 0, cyan at 255, green at 510, yellow
// at 765 and red at 1020. Index 600, for example, gives red 90, green 255 and blue 0. The grey one
// runs from black to white over 0 to 255.
TColor SpectrumBaseColor(bool colored, int i) {
    if (!colored) {
        i = std::clamp(i, 0, 255);
        return Rgb(i, i, i);
    }
    i = std::clamp(i, 0, 1020);
    if (i <= 255)
        return Rgb(0, i, 255);
    if (i <= 510)
        return Rgb(0, 255, 510 - i);
    if (i <= 765)
        return Rgb(i - 510, 255, 0);
    return Rgb(255, 1020 - i, 0);
}

void ViewParam::Create(bool onlyModel, platform::IniFile *settingsFile) {
    // The parent must run first because it keeps the settings file that the two ini readers use.
    ViewSplains::Create(onlyModel, settingsFile);
    today = DayNumber(QDate::currentDate());
    ReadSpectrumIni();
    floodIntensity = gridIntensity = 256;
    materials.clear();
    for (int i = 0; i < PaletteSize; ++i)
        baseColors[std::size_t(i)] = SpectrumBaseColor(true, i);
    ReadMaterialsIni();
    geometryLineWidth = 0;
    markPointsSize = 2;
    longNames = true;
    legendFont = refVectorFont = DefaultFontText();
    dynamicLegendCursor = legendVisible = false;
    refVectorWidth = "0";
    refVectorFixedLength = true;
    refVectorVisible = false;
    activeVariable = -1;
    UpdatePalette();
}

void ViewParam::Destroy() {
    WriteMaterialsIni();
    ViewSplains::Destroy();
}

void ViewParam::Clear(int level) {
    ViewSplains::Clear(level);
    if (level == ClearAll || level == ClearData) {
        variables.clear();
        fileVariables = 0;
        activeVariable = -1;
    }
    // Entries stay in the list with their colour and date, so a material met again in other
    // results keeps its colour. Unmarked entries may be replaced once the list is full.
    if (level == ClearAll) {
        for (MaterialsColorsType &m : materials) {
            m.used = false;
            m.hatch.clear();
        }
    }
    markedMaterial = -1;
}

// ---- Variables ----

void ViewParam::AddVariable(const std::string &name, const std::string &usedNames) {
    ParamItemType item;
    item.name = name;
    item.usedNames = usedNames;
    variables.push_back(item);
}

void ViewParam::AddVariables(const std::string &lineFeedList) {
    for (const std::string &line : SplitLines(lineFeedList))
        AddVariable(line, "");
}

void ViewParam::DeleteVariable(int index) {
    if (index < 0 || index >= VariableCount())
        return;
    variables.erase(variables.begin() + index);
    // With index 5 active, deleting 3 moves it to 4, so the same variable stays active; deleting 5
    // itself leaves none.
    if (activeVariable == index)
        activeVariable = -1;
    else if (activeVariable > index)
        --activeVariable;
    if (index < fileVariables)
        --fileVariables;
}

std::string ViewParam::VariableName(int number) const {
    return number >= 1 && number <= VariableCount() ? variables[std::size_t(number - 1)].name : "";
}

std::string ViewParam::VariableLongName(int number) const { return NameOfPair(VariableName(number)); }

int ViewParam::FindVariable(const std::string &shortName) const {
    for (int i = 0; i < VariableCount(); ++i)
        if (SameLeadingName(variables[std::size_t(i)].name, shortName))
            return i;
    return -1;
}

bool ViewParam::IsUserVariable(const std::string &shortName) const {
    int i = FindVariable(shortName);
    return i >= 0 && variables[std::size_t(i)].name.find('=') != std::string::npos;
}

bool ViewParam::IsHiddenVariable(const std::string &name) {
    std::string shortName = LeadingName(name);
    return !shortName.empty() && shortName[0] == '$';
}

bool ViewParam::IsNullName(const std::string &name) { return SameTextUpper(LeadingName(name), "NULL"); }

bool ViewParam::VariableValid(const std::string &shortName) const {
    int i = FindVariable(shortName);
    // A name that is not in the list counts as valid; only a known variable with its flag cleared
    // is refused.
    return i < 0 || variables[std::size_t(i)].valuesValid;
}

// Counts variables, not mentions: the break leaves a list at its first match, so a variable whose
// used names are "a,b,a" adds one to the count of a.
int ViewParam::UsageCount(const std::string &name) const {
    int count = 0;
    std::string shortName = LeadingName(name);
    for (const ParamItemType &item : variables) {
        std::size_t start = 0;
        const std::string &used = item.usedNames;
        while (start <= used.size() && !used.empty()) {
            std::size_t comma = used.find(',', start);
            if (comma == std::string::npos)
                comma = used.size();
            if (SameLeadingName(used.substr(start, comma - start), shortName)) {
                ++count;
                break;
            }
            start = comma + 1;
        }
    }
    return count;
}

// Also finds indirect users. Each newly found variable joins the collected names, and the list is
// scanned again until a scan adds nothing. If 3 uses 1 and 2 uses 3, the first scan for 1 finds 3
// and the second finds 2. The taken flags keep circular uses from looping for ever.
std::string ViewParam::DependentVariables(int number) const {
    std::vector<std::string> collected{LeadingName(VariableName(number))};
    std::vector<bool> taken(variables.size(), false);
    std::string result;
    bool added = true;
    while (added) {
        added = false;
        for (std::size_t i = 0; i < variables.size(); ++i) {
            if (taken[i] || int(i) + 1 == number)
                continue;
            const std::string &used = variables[i].usedNames;
            std::size_t start = 0;
            bool uses = false;
            while (!uses && start < used.size()) {
                std::size_t comma = used.find(',', start);
                if (comma == std::string::npos)
                    comma = used.size();
                std::string name = LeadingName(used.substr(start, comma - start));
                for (const std::string &c : collected)
                    uses = uses || SameLeadingName(name, c);
                start = comma + 1;
            }
            if (uses) {
                taken[i] = true;
                added = true;
                collected.push_back(LeadingName(variables[i].name));
                AppendListItem(result, std::to_string(i + 1));
            }
        }
    }
    return result;
}

std::string ViewParam::VisibleVariableNames() const {
    std::string text;
    for (const ParamItemType &item : variables) {
        if (IsHiddenVariable(item.name))
            continue;
        if (!text.empty())
            text += '\n';
        text += longNames ? NameOfPair(item.name) : LeadingName(item.name);
    }
    return text;
}

bool ViewParam::VariableListEquals(const std::string &lineFeedText) const {
    // With no variables loaded, whatever list is given is accepted.
    if (variables.empty())
        return true;
    std::string joined;
    for (std::size_t i = 0; i < variables.size(); ++i)
        joined += (i == 0 ? "" : "\n") + variables[i].name;
    return joined == lineFeedText;
}

// 0 means the same names, 2 a different list, and 1 that the first differing line still has the
// same leading name. That first difference decides; lines after it are not compared.
int ViewParam::CompareVariableNames(const std::string &lineFeedText) const {
    std::vector<std::string> lines = SplitLines(lineFeedText);
    if (lines.size() != variables.size())
        return 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == variables[i].name)
            continue;
        return SameLeadingName(lines[i], variables[i].name) ? 1 : 2;
    }
    return 0;
}

std::string ViewParam::ParamsReport() const {
    std::string report;
    for (const ParamItemType &item : variables) {
        std::string line = "Variable " + item.name + ". ";
        if (!item.colored)
            line += "Mono. ";
        if (item.reversed)
            line += "Rev.spectrum. ";
        if (item.logScale)
            line += "LogScale. ";
        if (!item.smooth)
            line += "Scaled by step. ";
        if (!item.isoMinimum.empty() && !item.isoMaximum.empty())
            line += "Countours:" + item.isoMinimum + " to " + item.isoMaximum + " ";
        AppendLineFeed(report, line);
    }
    return report;
}

void ViewParam::AppendLineFeed(std::string &text, const std::string &line) {
    if (!text.empty())
        text += '\n';
    text += line;
}

// ---- Records ----

void ViewParam::ClearParamItem(int index) {
    if (index < 0 || index >= VariableCount())
        return;
    // The record stays in place so that the numbers of later variables do not move. Its colour,
    // scale and range settings are kept; the names and isoline settings are reset.
    ParamItemType &item = variables[std::size_t(index)];
    item.name.clear();
    item.usedNames.clear();
    item.isoMinimum.clear();
    item.isoMaximum.clear();
    item.isoStep.clear();
    item.isoIntervals.clear();
    item.isoValues.clear();
    item.isoFlag = false;
    item.isoWidth = 0;
    item.isoColor = 0;
    item.isoColorMode = 0;
    item.isoColorPerValue = false;
    item.valuesValid = true;
}

void ViewParam::CopyParamItem(int from, int to) {
    if (from < 0 || to < 0 || from >= VariableCount() || to >= VariableCount())
        return;
    variables[std::size_t(to)] = variables[std::size_t(from)];
}

// One routine reads and writes, the direction being the stream's, so the order and width of these
// calls are the record's layout and cannot change without a new version.
void ViewParam::ReadWriteParamItem(ParamItemType &item) {
    const bool current = fileVersion >= 29;
    BsString(item.name);
    BsString(item.usedNames);
    BsBoolean(item.valuesValid);
    BsBoolean(item.colored);
    BsBoolean(item.reversed);
    BsBoolean(item.logScale);
    BsBoolean(item.smooth);
    if (current) {
        BsString(item.manualMinimum);
        BsString(item.manualMaximum);
    } else {
        // Before version 29 these 32 bytes stand where the manual limits are now; stepping over
        // them keeps the following fields aligned.
        BsSkip(32);
    }
    BsBoolean(item.keepRanges);
    BsDouble(item.steps);
    BsWord(item.legendIntervals);
    BsWord(item.digits);
    BsString(item.isoMinimum);
    BsString(item.isoMaximum);
    BsString(item.isoStep);
    BsString(item.isoIntervals);
    BsWord(item.isoWidth);
    BsBoolean(item.isoFlag);
    BsCardinal(item.isoColor);
    if (!current)
        BsSkip(2);
    BsBoolean(item.isoColorPerValue);
    BsString(item.isoValues);
    std::uint16_t rangeMode = item.rangeMode, colorMode = item.isoColorMode;
    if (current) {
        BsWord(rangeMode);
        BsWord(colorMode);
    } else {
        rangeMode = colorMode = 0;
    }
    // The modes travel as 16-bit words but are held in bytes, so they are limited to 2 before
    // narrowing: a read value of 256 becomes 2, where a bare cast would make it 0.
    item.rangeMode = std::uint8_t(std::min<std::uint16_t>(rangeMode, 2));
    item.isoColorMode = std::uint8_t(std::min<std::uint16_t>(colorMode, 2));
}

void ViewParam::ReadWrite(int kind) {
    ViewSplains::ReadWrite(kind);
    // The stream's direction; in this method it hides the base layer's field of the same name.
    const bool reading = BsMode() == BsRead;
    if (kind == KindGlobal) {
        BsBeginSection("Globals");
        std::uint32_t color = std::uint32_t(inactiveBlockColor);
        BsCardinal(color);
        inactiveBlockColor = TColor(color);
        BsEndSection();
        return;
    }
    if (kind != KindCategory)
        return;

    BsBeginSection("MatColors");
    std::uint16_t count = 0;
    for (const MaterialsColorsType &m : materials)
        count = std::uint16_t(count + (m.used ? 1 : 0));
    BsWord(count);
    if (reading) {
        for (int i = 0; i < count && BsOk(); ++i) {
            std::string name, hatch;
            std::uint32_t color = 0;
            BsString(name);
            BsCardinal(color);
            if (fileVersion >= 24)
                BsString(hatch);
            if (!BsOk())
                break;
            // A model applied to loaded results only recolours materials already in the list; a
            // plain read adds missing ones first. AddMaterial clears the hatch, so the stored one
            // is put in afterwards.
            if (!applyingModel)
                AddMaterial(name);
            int index = FindMaterial(name);
            if (index > 0) {
                materials[std::size_t(index - 1)].color = TColor(color);
                materials[std::size_t(index - 1)].hatch = hatch;
            }
        }
    } else {
        for (MaterialsColorsType &m : materials) {
            if (!m.used)
                continue;
            std::uint32_t color = std::uint32_t(m.color);
            BsString(m.name);
            BsCardinal(color);
            if (fileVersion >= 24)
                BsString(m.hatch);
        }
    }
    BsEndSection();

    BsMark("ParamVars");
    // A local takes the stored number, so applying a model still moves past it in the stream but
    // leaves the count of the loaded results alone.
    std::uint16_t fileCount = fileVariables;
    BsWord(fileCount);
    if (!applyingModel)
        fileVariables = fileCount;
    std::uint16_t n = std::uint16_t(variables.size());
    BsWord(n);
    if (reading && !applyingModel) {
        variables.clear();
        // Records are read one by one, so a damaged count never sizes the list.
        for (int i = 0; i < n && BsOk(); ++i) {
            ParamItemType item;
            ReadWriteParamItem(item);
            if (BsOk())
                variables.push_back(item);
        }
        fileVariables = std::min<std::uint16_t>(fileVariables, std::uint16_t(variables.size()));
    } else if (reading) {
        // When a model is applied, its records are matched to the loaded variables by leading name
        // and their settings copied, while the variable list itself stays. Names with an equals
        // sign are gathered in modelUserVariables, separated by backslashes.
        for (int i = 0; i < n && BsOk(); ++i) {
            ParamItemType scratch;
            ReadWriteParamItem(scratch);
            if (!BsOk())
                break;
            if (scratch.name.find('=') != std::string::npos) {
                if (!modelUserVariables.empty())
                    modelUserVariables += '\\';
                modelUserVariables += scratch.name;
            }
            for (ParamItemType &item : variables) {
                if (!SameLeadingName(item.name, scratch.name))
                    continue;
                std::string ownName = item.name;
                item = scratch;
                item.name = ownName;
            }
        }
    } else {
        for (ParamItemType &item : variables)
            ReadWriteParamItem(item);
    }
    // The active variable is stored by name, because its position may differ in the list it is
    // matched against. An empty name, written while materials are shown, reads back as none
    // active.
    std::string activeName = activeVariable >= 0 && activeVariable < VariableCount()
                                 ? variables[std::size_t(activeVariable)].name
                                 : "";
    BsString(activeName);
    if (reading) {
        activeVariable = -1;
        for (int i = 0; i < VariableCount(); ++i)
            if (!activeName.empty() && SameLeadingName(variables[std::size_t(i)].name, activeName))
                activeVariable = i;
    }

    BsBeginSection("ParamDraw");
    for (HalfItemsType &half : halfItems) {
        BsBoolean(half.geometry);
        BsBoolean(half.fill);
        BsBoolean(half.isolines);
        BsBoolean(half.grid);
        BsBoolean(half.vectors);
        if (fileVersion >= 8)
            BsBoolean(half.traces);
        BsBoolean(half.bounds);
        BsWord(half.reserved);
    }
    BsEndSection();

    BsBeginSection("ParamIntens");
    BsWord(floodIntensity);
    BsWord(gridIntensity);
    // 256 is full strength. Values are cut to it on writing as well as reading; the palette takes
    // the new flood intensity at the next UpdatePalette.
    floodIntensity = std::min<std::uint16_t>(floodIntensity, 256);
    gridIntensity = std::min<std::uint16_t>(gridIntensity, 256);
    BsEndSection();
}

// ---- Active variable ----

void ViewParam::SetActiveVariable(int number) {
    activeVariable = number >= 1 && number <= VariableCount() ? number - 1 : -1;
    UpdateActiveScale();
    UpdatePalette();
}

void ViewParam::ShowMaterials() {
    activeVariable = -1;
    UpdatePalette();
}

std::string ViewParam::ActiveShortName() const { return LeadingName(VariableName(activeVariable + 1)); }

std::string ViewParam::ActiveLongName() const { return VariableLongName(activeVariable + 1); }

std::string ViewParam::ActiveKey() const {
    return activeVariable < 0 ? "$Materials" : ActiveShortName();
}

ParamItemType ViewParam::GetActiveParamItem() const {
    // With no active variable, callers get a record of default settings and need not test for one.
    return activeVariable >= 0 && activeVariable < VariableCount()
               ? variables[std::size_t(activeVariable)]
               : ParamItemType();
}

void ViewParam::PutActiveParamItem(const ParamItemType &item) {
    if (activeVariable < 0 || activeVariable >= VariableCount())
        return;
    variables[std::size_t(activeVariable)] = item;
    UpdateActiveScale();
    UpdatePalette();
}

void ViewParam::SetActiveParamItem(const ParamItemType &item) {
    PutActiveParamItem(item);
    SetModified();
}

void ViewParam::RefreshActiveScale() {
    if (activeVariable >= 0)
        UpdateActiveScale();
}

std::string ViewParam::FormatActiveValue(double value) const {
    return FormatFloatG(GetActiveParamItem().digits, value);
}

// ---- Colours ----

void ViewParam::ActiveValueRange(double &minimum, double &maximum) const {
    minimum = maximum = 0;
    ParamItemType item = GetActiveParamItem();
    // Mode 2 takes the typed limits, a text that is no number counting as 0. The other modes ask
    // the provider, with allFrames true for mode 0 and false for mode 1; with no provider both
    // limits stay 0.
    if (item.rangeMode == 2) {
        if (!TokenToDouble(item.manualMinimum, minimum))
            minimum = 0;
        if (!TokenToDouble(item.manualMaximum, maximum))
            maximum = 0;
    } else if (rangeProvider) {
        rangeProvider(item.rangeMode == 0, activeVariable + 1, minimum, maximum);
    }
}

void ViewParam::UpdateActiveScale() {
    double minimum, maximum;
    ActiveValueRange(minimum, maximum);
    scaledMinimum = ScaleValue(minimum);
    scaledMaximum = ScaleValue(maximum);
    degenerateRange = std::abs(scaledMaximum - scaledMinimum) < 1e-20;
    // Maps the scaled range onto 0 to 1: limits 2 and 6 give slope 0.25 and offset -0.5, so 4
    // lands at 0.5. For a degenerate range both keep their old values, so degenerateRange must be
    // tested before they are used.
    if (!degenerateRange) {
        slope = 1 / (scaledMaximum - scaledMinimum);
        offset = -scaledMinimum * slope;
    }
}

// Magenta above and purple below lie outside the blue-to-red spectrum; without colour they are
// white and black. A reversed scale swaps the two ends.
TColor ViewParam::OutOfRangeColor(bool above, bool colored, bool isReversed) {
    if (isReversed)
        above = !above;
    if (colored)
        return above ? 0xFF00FF : 0x800080;
    return above ? 0xFFFFFF : 0;
}

TColor ViewParam::BaseSpectrumColor(double x) const {
    // The inner limit keeps the product small enough for an int before it is rounded; the outer
    // one picks a table entry. 0.5 gives 510, pure green. Spectrum marks and intensity play no
    // part here.
    int i = std::clamp(RoundHalfEven(std::clamp(x, -1.0, 2.0) * 1020), 0, 1020);
    return baseColors[std::size_t(i)];
}

// The marks, with 0 and 1 at the ends, cut the palette into 16 pieces, and piece j is stretched
// over the sixteenth of the spectrum that ends at j/16. If mark 8 moves from 0.5 to 0.55, entry
// 561 of 1020 gets colour 510, pure green. The marks must not descend. Without colour just entries
// 0 to 255 are rewritten.
void ViewParam::BuildPalette(bool colored, const double marks[MarkCount]) {
    const int last = colored ? 1020 : 255;
    double mark[17];
    mark[0] = 0;
    for (int j = 1; j <= 15; ++j)
        mark[j] = marks[j - 1];
    mark[16] = 1;
    for (int i = 0; i <= last; ++i) {
        double m = double(i) / last;
        int j = 1;
        while (j < 16 && m > mark[j])
            ++j;
        double width = mark[j] - mark[j - 1];
        // Equal successive marks leave a piece without width: it maps to its end.
        double warped = width > 0 ? ((m - mark[j - 1]) / width + (j - 1)) / 16 : j / 16.0;
        int k = std::clamp(RoundHalfEven(last * warped), 0, last);
        TColor color = SpectrumBaseColor(colored, k);
        if (floodIntensity < 256)
            color = BlendColor(floodIntensity, color, 0xFFFFFF);
        palette[std::size_t(i)] = color;
    }
}

void ViewParam::UpdatePalette() {
    bool colored = activeVariable < 0 || GetActiveParamItem().colored;
    BuildPalette(colored, spectrumMarks);
}

void ViewParam::GetPalette(TColor out[PaletteSize]) const {
    std::copy(palette.begin(), palette.end(), out);
}

void ViewParam::SetPalette(const TColor in[PaletteSize]) {
    std::copy(in, in + PaletteSize, palette.begin());
}

void ViewParam::GetSpectrumMarks(double out[MarkCount]) const {
    std::copy(spectrumMarks, spectrumMarks + MarkCount, out);
}

void ViewParam::SetSpectrumMarks(const double in[MarkCount]) {
    std::copy(in, in + MarkCount, spectrumMarks);
}

void ViewParam::DefaultSpectrumMarks() {
    // Evenly spaced marks leave the spectrum undistorted: entry k gets colour k.
    for (int i = 1; i <= MarkCount; ++i)
        spectrumMarks[i - 1] = i / 16.0;
}

void ViewParam::ReadSpectrumIni() {
    // The defaults go in first, so that an early return below leaves a full, usable set.
    DefaultSpectrumMarks();
    inactiveBlockColor = 0xFFFFFF;
    if (settings == nullptr)
        return;
    inactiveBlockColor = settings->ReadInteger("Param", "InactiveBlockColor", 0xFFFFFF);
    if (settings->ReadInteger("Spectrum", "NParts", 0) != MarkCount)
        return;
    double marks[MarkCount];
    double previous = 0;
    for (int i = 1; i <= MarkCount; ++i) {
        std::string text = settings->ReadString("Spectrum", "Part" + std::to_string(i), "");
        double value;
        // The negated range test also turns away NaN. Equal marks are accepted, falling ones are
        // not. One bad value rejects the whole set, as the marks are stored after the loop has
        // ended.
        if (!TokenToDouble(text, value) || !(value >= 0 && value <= 1) || value < previous)
            return;
        marks[i - 1] = previous = value;
    }
    SetSpectrumMarks(marks);
}

void ViewParam::WriteSpectrumIni() {
    if (settings == nullptr)
        return;
    settings->WriteInteger("Spectrum", "NParts", MarkCount);
    for (int i = 1; i <= MarkCount; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.10f", spectrumMarks[i - 1]);
        std::string value = text;
        // 0.0625000000 is written as 0.0625; 1.0000000000 shrinks to "1." and then loses the point
        // as well.
        while (value.size() > 1 && value.back() == '0')
            value.pop_back();
        if (value.back() == '.')
            value.pop_back();
        settings->WriteString("Spectrum", "Part" + std::to_string(i), value);
    }
    settings->WriteInteger("Param", "InactiveBlockColor", inactiveBlockColor);
    settings->UpdateFile();
}

// ---- Materials ----

void ViewParam::ReadMaterialsIni() {
    if (settings == nullptr)
        return;
    int count = settings->ReadInteger("Materials", "Number of materials", 0);
    for (int n = 1; n <= count && int(materials.size()) < MaxMaterials; ++n) {
        std::string value = settings->ReadString("Materials", "MT#" + std::to_string(n), "");
        // Entries read "colour;date;name". The name comes last and takes the rest of the text, so
        // it may itself contain semicolons. An entry that does not parse is skipped.
        std::size_t first = value.find(';');
        if (first == std::string::npos)
            continue;
        std::size_t second = value.find(';', first + 1);
        if (second == std::string::npos)
            continue;
        std::string colorText = value.substr(0, first);
        std::string dateText = value.substr(first + 1, second - first - 1);
        if (colorText.empty() || dateText.empty())
            continue;
        MaterialsColorsType entry;
        if (!TokenToInt(colorText, entry.color) || !TokenToInt(dateText, entry.date))
            continue;
        entry.name = value.substr(second + 1);
        materials.push_back(entry);
    }
}

void ViewParam::WriteMaterialsIni() {
    if (settings == nullptr || modelOnly)
        return;
    // Entries left over from an earlier, longer list are not erased, but the reader stops at this
    // count. Hatches are not saved here.
    settings->WriteInteger("Materials", "Number of materials", int(materials.size()));
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const MaterialsColorsType &m = materials[i];
        settings->WriteString("Materials", "MT#" + std::to_string(i + 1),
                              std::to_string(m.color) + ";" + std::to_string(m.date) + ";" + m.name);
    }
    settings->UpdateFile();
}

// Returns a position counted from 1, so that 0 can mean not found; subtract 1 before indexing.
int ViewParam::FindMaterial(const std::string &name) const {
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name)
            return int(i) + 1;
    return 0;
}

// For each candidate the distance to the nearest colour in use is found, and the candidate whose
// nearest is farthest wins: nearest distances 40, 90 and 70 pick the second. Ties go to the colour
// closer to white. Black is left out.
TColor ViewParam::NewMaterialColor(int skip) const {
    bool anyUsed = false;
    for (std::size_t i = 0; i < materials.size(); ++i)
        anyUsed = anyUsed || (materials[i].used && int(i) + 1 != skip);
    if (!anyUsed)
        return ChoiceColor(5);
    TColor best = 0;
    int bestDistance = -1;
    for (int n = 1; n <= 28; ++n) {
        TColor candidate = ChoiceColor(n);
        if (candidate == 0)
            continue;
        int nearest = 1 << 30;
        for (std::size_t i = 0; i < materials.size(); ++i)
            if (materials[i].used && int(i) + 1 != skip)
                nearest = std::min(nearest, ColorDistance(candidate, materials[i].color));
        bool better = nearest > bestDistance ||
                      (nearest == bestDistance && ColorDistance(candidate, 0xFFFFFF) <
                                                      ColorDistance(best, 0xFFFFFF));
        if (better) {
            best = candidate;
            bestDistance = nearest;
        }
    }
    return best;
}

// A known material keeps its colour and is only marked, dated and stripped of its hatch. A new one
// is appended or, in a full list, takes the place of the unused entry with the oldest date.
// Returns 0 when the list is full and all entries are in use.
int ViewParam::AddMaterial(const std::string &name) {
    int index = FindMaterial(name);
    if (index == 0) {
        if (int(materials.size()) < MaxMaterials) {
            materials.emplace_back();
            index = int(materials.size());
        } else {
            // Only an entry that the loaded results do not use may be replaced.
            for (std::size_t i = 0; i < materials.size(); ++i)
                if (!materials[i].used &&
                    (index == 0 || materials[i].date < materials[std::size_t(index - 1)].date))
                    index = int(i) + 1;
            if (index == 0)
                return 0;
        }
        MaterialsColorsType &entry = materials[std::size_t(index - 1)];
        entry.name = name;
        entry.used = false;
        entry.color = NewMaterialColor(index);
    }
    MaterialsColorsType &entry = materials[std::size_t(index - 1)];
    entry.used = true;
    entry.hatch.clear();
    entry.date = today;
    return index;
}

void ViewParam::MaterialColor(const std::string &name, TColor &color, std::string &hatch) const {
    int index = FindMaterial(name);
    if (index == 0) {
        color = 0;
        hatch = HatchPattern(0);
        return;
    }
    color = materials[std::size_t(index - 1)].color;
    hatch = materials[std::size_t(index - 1)].hatch;
}

void ViewParam::SetMaterialColor(const std::string &name, TColor color) {
    int index = FindMaterial(name);
    if (index > 0)
        materials[std::size_t(index - 1)].color = color;
}

void ViewParam::SetMaterialHatch(const std::string &name, const std::string &hatch) {
    int index = FindMaterial(name);
    if (index > 0)
        materials[std::size_t(index - 1)].hatch = hatch;
}

bool ViewParam::AllMaterialsHatched() const {
    // Also true when no material is in use.
    for (const MaterialsColorsType &m : materials)
        if (m.used && m.hatch.empty())
            return false;
    return true;
}

// The text holds "colour$hatch;" for the entries in list order, used or not, without names: two
// entries may give "255$;65280$;". RestoreMaterialColors matches by position, so the list must not
// be reordered or shortened in between.
std::string ViewParam::MaterialColorsText() const {
    std::string text;
    for (const MaterialsColorsType &m : materials)
        text += std::to_string(m.color) + "$" + m.hatch + ";";
    return text;
}

void ViewParam::RestoreMaterialColors(const std::string &text) {
    std::size_t start = 0, index = 0;
    while (start < text.size() && index < materials.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        std::size_t dollar = item.find('$');
        std::int32_t color = 0;
        // A colour that does not parse leaves the old one, yet the hatch is still replaced;
        // without a dollar sign the hatch becomes empty. Surplus items are ignored.
        if (TokenToInt(item.substr(0, dollar), color))
            materials[index].color = color;
        materials[index].hatch = dollar == std::string::npos ? "" : item.substr(dollar + 1);
        ++index;
        start = end + 1;
    }
}

}  // namespace viewer
