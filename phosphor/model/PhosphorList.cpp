/*
 * Keeps a set of phosphors in memory and stores it, with its chart settings, as one section of a
 * text file. A write puts out the version, the count, the phosphor records and then the chart
 * block, and a read expects the same order. One SectionReader is handed from the list to each
 * record in turn, so a refusal can name the section and the line. The version read from the file
 * decides which marks and tables a record must have. Chart codes that the list lacks are filled in
 * from a built-in table, both at construction and at the end of a successful read.
 */
#include "phosphor/model/PhosphorList.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"
#include "platform/KeyedRecord.h"

#include <new>

namespace {

// One built-in chart setting: the code is the key looked up in the chart list, and the text is
// what follows the first "=" of its line.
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

// Taken from the table, so a new row changes the size test in DefaultCharts by itself; the table
// now has 13 rows.
constexpr int NCharts = static_cast<int>(std::size(ChartDefaults));


}  // namespace

// ---- TPhosphor record -----------------------------------------------------------

bool TPhosphor::WriteRecord(int file) const {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", Name.Text(), u"");
        return false;
    }
    // From here on the order is a contract with ReadRecord, which asks for the mark, the name, the
    // parameters and the tables in this sequence.
    SectextWriteLine(u"#PHOSPHOR", file);
    Wbuffer line;
    line.SetParam(u"Name", Name.Text());
    SectextWriteLine(line.Text(), file);
    SectextWriteLine(params.Text(), file);
    // Each table is written whether or not it is built, since ReadRecord asks for every block by
    // its tag.
    sizeDistribution.Write(file, u"#SizeDistr", u"");
    matrixIndex.Write(file, u"#RefIndMatrix", u"");
    phosphorIndex.Write(file, u"#RefIndPhosph", u"");
    // ReadRecord looks for the absorption table under this same tag; renaming it here alone would
    // make stored records unreadable.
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

// Fills this phosphor from the reader's position onward and gives up at the first part that cannot
// be read. What was read before that point stays in the object.
bool TPhosphor::ReadRecord(SectionReader &reader, int recordVersion) {
    Wbuffer line(1024);
    // Version 1 records have no opening mark and start directly with the name line.
    if (recordVersion >= 2 && !reader.Mark(u"#PHOSPHOR"))
        return false;
    if (!reader.Keys(line, {u"Name"}))
        return false;
    std::u16string value;
    line.GetParam(u"Name", value);
    Name.Assign(value.c_str());
    if (!reader.ParameterLine(line, u"the parameter line of " + value))
        return false;
    // Taken before the tables are read, so that a later refusal of a parameter points at the
    // parameter line and not at the record's end.
    paramLine = reader.Line();
    paramSection = reader.Section();
    params.Assign(line.Text());
    const char16_t *stop = u"#END";
    // The chain reads in file order and stops at the first table that fails, so the operands
    // cannot be reordered.
    if (!sizeDistribution.Read(reader.File(), u"#SizeDistr", stop) ||
        !matrixIndex.Read(reader.File(), u"#RefIndMatrix", stop) ||
        !phosphorIndex.Read(reader.File(), u"#RefIndPhosph", stop) ||
        !absorption.Read(reader.File(), u"#AbsIndMatrix", stop) ||
        !emission.Read(reader.File(), u"#EmissSpectrum", stop) ||
        !quantumEfficiency.Read(reader.File(), u"#QuantEff", stop) || !asymmetry.Read(reader.File(), u"#GFactor", stop) ||
        !scatteringCrossSection.Read(reader.File(), u"#SctCrSect", stop) ||
        !absorptionCrossSection.Read(reader.File(), u"#AbsCrSect", stop) ||
        !pattern.Read(reader.File(), u"#RadPattern", stop))
        return false;
    if (recordVersion >= 2 && !effectiveIndex.Read(reader.File(), u"#EffRefInd", stop))
        return false;
    // The wavelength of the largest value is stored as a parameter. The strict comparison keeps
    // the first of equal peaks, and a table without positive values gives its first wavelength. On
    // a grid of 900 intervals over [100, 1000] nm, a peak at k = 350 stores 450.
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
    return recordVersion < 2 || reader.Mark(u"#END");
}

// ---- TPhosphorList ---------------------------------------------------------------

TPhosphorList::TPhosphorList() { DefaultCharts(); }

// The chart settings and the version are left as they are; Read replaces the charts separately.
void TPhosphorList::Clear() {
    items.clear();
    name.Assign(u"");
}

// Replaces the whole set by n new phosphors. The old ones are dropped before n is tested, so a
// refused count also leaves the set empty.
bool TPhosphorList::SetCount(int n) {
    Clear();
    if (n < 0 || n > MaxCount)
        return false;
    try {
        items.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_unique<TPhosphor>());
    } catch (const std::bad_alloc &) {
        // Drops a partly filled set, so the caller finds either n phosphors or none.
        items.clear();
        return false;
    }
    return true;
}

// The list holds pointers, so the returned reference stays valid while more phosphors are added,
// until this one is deleted or the set is cleared.
TPhosphor &TPhosphorList::Add() {
    items.push_back(std::make_unique<TPhosphor>());
    return *items.back();
}

bool TPhosphorList::Delete(int index) {
    if (index < 0 || index >= Count())
        return false;
    // Destroys the phosphor and moves the later ones down by one, so indices held elsewhere past
    // this point no longer fit.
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
    // A code already in the list is skipped, so a repeated call adds no second line for it.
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
    // WriteRecord returns false only for a file number that is not positive, which was ruled out
    // above, so its result is not looked at.
    for (const auto &phosphor : items)
        phosphor->WriteRecord(file);
    charts.Write(file, u"#ChartSett", u"#End");
    SectextWriteLine(u"%END", file);
    return true;
}

bool TPhosphorList::Read(int file, const char16_t *section) {
    SectionReader reader(file, section);
    if (!reader.Open())
        return false;
    Wbuffer line(1024);
    int fileVersion = 0, n = 0;
    if (!reader.Keys(line, {u"Version"}))
        return false;
    line.GetParamInt(u"Version", fileVersion);
    // Named with its section and line: one library reads both sections.
    if (fileVersion > CurrentVersion)
        return reader.Fail(u"Invalid file version.");
    if (!reader.Keys(line, {u"N"}))
        return false;
    line.GetParamInt(u"N", n);
    if (!reader.Count(n, MaxCount, u"N"))
        return false;
    // The old set is given up only once version and count are accepted. A failure further down
    // leaves the phosphors read so far.
    Clear();
    for (int i = 0; i < n; ++i) {
        // The line where this record begins, kept because the reader is already past the record
        // when a repeated name is found.
        const int start = reader.Line() + 1;
        if (!Add().ReadRecord(reader, fileVersion))
            return false;
        // Names must be unique because IndexOf returns the first match, which would hide a second
        // phosphor of the same name.
        for (int j = 0; j < i; ++j)
            if (Item(j).Name.Equals(Item(i).Name.Text()))
                return reader.FailAt(start, u"a second phosphor named " + Item(i).Name.Str() + u".");
    }
    // What follows the records is the chart block or the section's end.
    if (!reader.NonBlank(line)) {
        // A section without a chart block gets the built-in settings, not those left from an
        // earlier read.
        charts.Clear();
        DefaultCharts();
        return reader.End(u"");
    }
    // With N=3 and four version 2 records in the file, the fourth "#PHOSPHOR" line ends up here.
    if (TrimmedText(line.Str()) != u"#ChartSett")
        return reader.Fail(u"\"" + TrimmedText(line.Str()) + u"\" after the last of N=" + FormatPattern(u"%i", {n}) +
                           u" phosphors: more phosphors than the count, or a line that does not belong here.");
    if (!reader.Keys(line, {u"Charts"}))
        return false;
    int nCharts = 0;
    line.GetParamInt(u"Charts", nCharts);
    charts.SetCapacity(nCharts);
    for (;;) {
        if (!reader.NonBlank(line))
            return reader.Fail(u"the section ends inside the chart settings, which have no \"#End\" line.");
        std::u16string entry = TrimmedText(line.Str());
        if (entry == u"#End")
            break;
        // An entry without "=" gives find's npos, and substr then takes the whole entry as the
        // code.
        const std::u16string code = TrimmedText(entry.substr(0, entry.find(u'=')));
        // The settings after the chart's code are a record of their own.
        if (const std::size_t equals = entry.find(u'='); equals != std::u16string::npos) {
            const std::u16string_view settings = std::u16string_view(entry).substr(equals + 1);
            if (const std::u16string cause = platform::RepeatedKeyCause(settings); !cause.empty())
                return reader.Fail(cause);
            entry = entry.substr(0, equals + 1) + platform::FoldedRecord(settings);
        }
        // The count is compared before and after Add to notice an entry that the list did not
        // take.
        const int before = charts.Count();
        if (charts.IndexOf(code.c_str()) >= 0)
            return reader.Fail(u"a second chart setting " + code + u".");
        charts.Add(entry.c_str());
        if (charts.Count() == before)
            return reader.Fail(u"the chart setting \"" + entry + u"\" cannot be read.");
    }
    if (charts.Count() != nCharts)
        return reader.Fail(FormatPattern(u"%i chart settings under Charts=%i.", {charts.Count(), nCharts}));
    // Comes after the count check, because added defaults would upset it: a file with Charts=12
    // that lacks "EffRefInd" passes the check and then gets that chart here.
    DefaultCharts();
    return reader.End(u"nothing may follow the chart settings");
}
