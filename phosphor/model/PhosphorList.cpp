#include "phosphor/model/PhosphorList.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"

#include <new>

namespace {

struct ChartDefault {
    const char16_t *code;
    const char16_t *text;
};

constexpr ChartDefault ChartDefaults[] = {
    {u"EmissSp", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1;"},
    {u"QuantEff", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=500;YMin=0;YMax=1;"},
    {u"SctCrSect", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1;"},
    {u"AbsCrSect", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1;"},
    {u"GFactor", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=-1;YMax=1;"},
    {u"RefIndMatrix", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=3;"},
    {u"SizeDistr", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=1e-3;XMax=10;YMin=0;YMax=1;"},
    {u"RefIndPart", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=3;"},
    {u"AbsCFPart", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=10;"},
    {u"SctPatt", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=0;XMax=180;YMin=0;YMax=1.0;"},
    {u"TestSpectrum", u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1;"},
    {u"SctLength", u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=1000;"},
    {u"EffRefInd", u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=N;XLog=N;YLog=N;XMin=100;XMax=1000;YMin=0;YMax=3;"},
};

constexpr int NCharts = static_cast<int>(std::size(ChartDefaults));


}  // namespace

// ---- TPhosphor record -----------------------------------------------------------

bool TPhosphor::WriteRecord(int file) const {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", Name.Text(), u"");
        return false;
    }
    SectextWriteLine(u"#PHOSPHOR", file);
    Wbuffer line;
    line.SetParam(u"Name", Name.Text());
    SectextWriteLine(line.Text(), file);
    SectextWriteLine(params.Text(), file);
    sizeDistribution.Write(file, u"#SizeDistr", u"");
    matrixIndex.Write(file, u"#RefIndMatrix", u"");
    phosphorIndex.Write(file, u"#RefIndPhosph", u"");
    absorption.Write(file, u"#AbsIndMatrix", u"");
    emission.Write(file, u"#EmissSpectrum", u"");
    quantumEfficiency.Write(file, u"#QuantEff", u"");
    asymmetry.Write(file, u"#GFactor", u"");
    scatteringCrossSection.Write(file, u"#SctCrSect", u"");
    absorptionCrossSection.Write(file, u"#AbsCrSect", u"");
    pattern.Write(file, u"#RadPattern", u"");
    effectiveIndex.Write(file, u"#EffRefInd", u"");
    SectextWriteLine(u"#END", file);
    return true;
}

bool TPhosphor::ReadRecord(int file, int recordVersion) {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", Name.Text(), u"");
        return false;
    }
    Wbuffer line(1024);
    if (recordVersion >= 2 && !FindSection(line, file, u"#PHOSPHOR", u"#END")) {
        ReportMessage("ER", u"#ER_SNF", u"#PHOSPHOR", u"");
        return false;
    }
    std::u16string value;
    if (!SectextReadLine(line, file) || !line.GetParam(u"Name", value)) {
        ReportInvalidLine(file);
        return false;
    }
    Name.Assign(value.c_str());
    if (!SectextReadLine(line, file)) {
        ReportInvalidLine(file);
        return false;
    }
    params.Assign(line.Text());
    const char16_t *stop = u"#END";
    if (!sizeDistribution.Read(file, u"#SizeDistr", stop) ||
        !matrixIndex.Read(file, u"#RefIndMatrix", stop) ||
        !phosphorIndex.Read(file, u"#RefIndPhosph", stop) ||
        !absorption.Read(file, u"#AbsIndMatrix", stop) ||
        !emission.Read(file, u"#EmissSpectrum", stop) ||
        !quantumEfficiency.Read(file, u"#QuantEff", stop) || !asymmetry.Read(file, u"#GFactor", stop) ||
        !scatteringCrossSection.Read(file, u"#SctCrSect", stop) ||
        !absorptionCrossSection.Read(file, u"#AbsCrSect", stop) ||
        !pattern.Read(file, u"#RadPattern", stop))
        return false;
    if (recordVersion >= 2 && !effectiveIndex.Read(file, u"#EffRefInd", stop))
        return false;
    if (recordVersion < 2 && absorption.IsOk && absorption.HasValues()) {
        // Version-1 absorption tables were scaled at their peak.
        int k = 0;
        double largest = 0;
        for (int i = 0; i <= absorption.N; ++i)
            if (absorption.values[i] > largest) {
                largest = absorption.values[i];
                k = i;
            }
        params.SetParam(u"AbsCfWl", FormatCompact(absorption.XAt(k), 5));
    }
    if (recordVersion >= 2 && !FindSection(line, file, u"#END", u"")) {
        ReportInvalidLine(file);
        return false;
    }
    return true;
}

// ---- TPhosphorList ---------------------------------------------------------------

TPhosphorList::TPhosphorList() { DefaultCharts(); }

void TPhosphorList::Clear() {
    items.clear();
    name.Assign(u"");
}

bool TPhosphorList::SetCount(int n) {
    Clear();
    if (n < 0 || n > MaxCount)
        return false;
    try {
        items.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_unique<TPhosphor>());
    } catch (const std::bad_alloc &) {
        items.clear();
        return false;
    }
    return true;
}

TPhosphor &TPhosphorList::Add() {
    items.push_back(std::make_unique<TPhosphor>());
    return *items.back();
}

bool TPhosphorList::Delete(int index) {
    if (index < 0 || index >= Count())
        return false;
    items.erase(items.begin() + index);
    return true;
}

int TPhosphorList::IndexOf(const char16_t *phosphorName) const {
    for (int i = 0; i < Count(); ++i)
        if (items[static_cast<std::size_t>(i)]->Name.Equals(phosphorName))
            return i;
    return -1;
}

void TPhosphorList::DefaultCharts() {
    charts.SetName(0, u"Charts");
    if (charts.Count() < NCharts)
        charts.Reset(NCharts);
    for (const ChartDefault &chart : ChartDefaults)
        if (charts.IndexOf(chart.code) < 0) {
            std::u16string line = chart.code;
            line += u'=';
            line += chart.text;
            charts.Add(line.c_str());
        }
}

bool TPhosphorList::Write(int file, const char16_t *section) const {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", section, u"");
        return false;
    }
    SectextWriteLine(section, file);
    Wbuffer line;
    line.SetParamInt(u"Version", version);
    SectextWriteLine(line.Text(), file);
    line.Assign(u"");
    line.SetParamInt(u"N", Count());
    SectextWriteLine(line.Text(), file);
    for (const auto &phosphor : items)
        phosphor->WriteRecord(file);
    charts.Write(file, u"#ChartSett", u"#End");
    SectextWriteLine(u"%END", file);
    return true;
}

bool TPhosphorList::Read(int file, const char16_t *section) {
    int fileVersion = 0;
    int n = 0;
    if (!ReadSectionHead(file, section, CurrentVersion, fileVersion, n))
        return false;
    Wbuffer line(1024);
    if (!SetCount(n)) {
        ReportMessage("ER", u"#ER_OOM", n, u"TPhosphor");
        return false;
    }
    for (auto &phosphor : items)
        if (!phosphor->ReadRecord(file, fileVersion))
            return false;
    // The chart block is looked for inside this section only: a search past
    // "%END" would swallow the sections after it.
    Wstring report;
    Wbuffer chartLine(1024);
    if (!FindSection(chartLine, file, u"#ChartSett", u"")) {
        charts.Clear();
    } else if (!charts.Read(file, u"", u"#End", report)) {
        ReportMessage("ER", u"#ER_FRS", u"#ChartSett", u"");
        return false;
    }
    DefaultCharts();
    return true;
}
