// The "%Conversion" section: common settings and one record per medium.
#include "phosphor/model/Convers.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/SectionReader.h"
#include "phosphor/services/Sectext.h"

// Turns the common settings and the media of a TConversList into section text and back. Write puts
// out a header of version, count and settings and then calls WriteRecord for each medium; Read
// takes the lines in the same order and hands each record to ReadRecord, so a change to one side
// needs the same change on the other. For a section below version 2, Read passes the settings
// through UpgradeConversionSettings, and ReadRecord expects the older record layout. Reading stops
// at the first failure.
void UpgradeConversionSettings(Wstring_base &settings) {
    std::u16string spectrum;
    if (settings.GetParam(u"Spectrum", spectrum) && !spectrum.empty() && spectrum[0] == u'#') {
        const Wbuffer s(spectrum.c_str());
        // A version-1 reference names only the function.
        if (s.CountChar(u'(') != s.CountChar(u')') || s.CountChar(u'(') == 0 || spectrum.back() != u')') {
            // A value "#f" becomes "#f(wl,T)", while "#f(wl,T)" has matching brackets and a
            // closing one at its end, so it stays as it is.
            spectrum += u"(wl,T)";
            settings.SetParam(u"Spectrum", spectrum.c_str());
        }
    }
    std::u16string distribution;
    // A missing key and the old name "Lambert" end up the same; a value other than the two old
    // names is kept.
    if (!settings.GetParam(u"Distr", distribution))
        settings.SetParam(u"Distr", u"Lambertian");
    else if (distribution == u"Parallel")
        settings.SetParam(u"Distr", u"Unidirectional");
    else if (distribution == u"Lambert")
        settings.SetParam(u"Distr", u"Lambertian");
}

bool TConvers::WriteRecord(int file) const {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", Name.Text(), u"");
        return false;
    }
    SectextWriteLine(u"#CONVERSION", file);
    Wbuffer line;
    line.SetParam(u"Name", Name.Text());
    SectextWriteLine(line.Text(), file);
    // The block ends with "#End", which closes only the phosphor names; the record itself closes
    // with "#END", so the two differ by case alone.
    lines.WriteBlock(file, u"", u"#End");
    SectextWriteLine(resultLine.Text(), file);
    topSpectrum.Write(file, u"#TopSpectrum", u"");
    bottomSpectrum.Write(file, u"#BotSpectrum", u"");
    pattern.Write(file, u"#Pattern", u"");
    scatteringLength.Write(file, u"#SctLength", u"");
    absorptionLength.Write(file, u"#AbsLength", u"");
    SectextWriteLine(u"#END", file);
    return true;
}

bool TConvers::ReadRecord(SectionReader &reader, int recordVersion) {
    Wbuffer line(1024);
    // A record below version 2 has no opening mark and starts directly with its Name line.
    if (recordVersion >= 2 && !reader.Mark(u"#CONVERSION"))
        return false;
    if (!reader.Keys(line, {u"Name"}))
        return false;
    std::u16string value;
    line.GetParam(u"Name", value);
    Name.Assign(value.c_str());
    // One phosphor name per line up to "#End"; blanks around a name are no part
    // of it, and a blank line names nothing.
    for (;;) {
        if (!reader.AnyLine(line, u"the \"#End\" line of the phosphors of " + value))
            return false;
        const std::u16string name = TrimmedText(line.Str());
        if (name == u"#End")
            break;
        if (name.empty())
            continue;
        // A mark or a parameter line is no phosphor name: the list lost its end.
        if (name.front() == u'#' || name.find(u';') != std::u16string::npos)
            return reader.Fail(u"the phosphors of " + value + u" have no \"#End\" line.");
        // Keeps each phosphor name unique within a medium.
        if (IndexOfLine(name.c_str()) >= 0)
            return reader.Fail(u"the phosphor " + name + u" is named twice in " + value + u".");
        lines.Add(name.c_str());
    }
    if (!reader.ParameterLine(line, u"the result line of " + value))
        return false;
    resultLine.Assign(line.Text());
    const char16_t *stop = u"#END";
    const int file = reader.File();
    if (!topSpectrum.Read(file, u"#TopSpectrum", stop) || !bottomSpectrum.Read(file, u"#BotSpectrum", stop) ||
        !pattern.Read(file, u"#Pattern", stop))
        return false;
    // The older layout holds a single "#Length" table in place of the two length tables, and no
    // closing mark is read after it. Both length tables are left with IsOk false, even though one
    // of them has just been read.
    if (recordVersion < 2) {
        absorptionLength.Clear();
        if (!scatteringLength.Read(file, u"#Length", stop))
            return false;
        scatteringLength.IsOk = false;
        absorptionLength.IsOk = false;
        return true;
    }
    // The && chain reads in file order and stops at the first failure, so the closing mark is
    // looked for only after both tables were read.
    return scatteringLength.Read(file, u"#SctLength", stop) && absorptionLength.Read(file, u"#AbsLength", stop) &&
           reader.Mark(u"#END");
}

bool TConversList::Write(int file, const char16_t *section) const {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", section, u"");
        return false;
    }
    SectextWriteLine(section, file);
    Wbuffer line;
    line.SetParamInt(u"Version", version);
    SectextWriteLine(line.Text(), file);
    // Empties the buffer, since SetParamInt would otherwise add N to the text that still holds
    // Version.
    line.Assign(u"");
    line.SetParamInt(u"N", Count());
    SectextWriteLine(line.Text(), file);
    SectextWriteLine(settings.Text(), file);
    // WriteRecord returns false only for a file number of 0 or less, which is ruled out above, so
    // its result is not needed here.
    for (const auto &medium : items)
        medium->WriteRecord(file);
    SectextWriteLine(u"%END", file);
    return true;
}

bool TConversList::Read(int file, const char16_t *section) {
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
    // Version and count are checked before this point, so refusing either leaves the old list
    // untouched. A later failure leaves the new list partly filled.
    Clear();
    if (!reader.ParameterLine(line, u"the settings line"))
        return false;
    settings.Assign(line.Text());
    if (fileVersion < 2)
        UpgradeConversionSettings(settings);
    for (int i = 0; i < n; ++i) {
        // Taken before the record is read, because the reader has moved past it by the time a
        // duplicate name is found.
        const int start = reader.Line() + 1;
        if (!Add().ReadRecord(reader, fileVersion))
            return false;
        // Compares the new name with the earlier ones only: for i = 2 that is media 0 and 1, and
        // for i = 0 the loop does not run.
        for (int j = 0; j < i; ++j)
            if (Item(j).Name.Equals(Item(i).Name.Text()))
                return reader.FailAt(start, u"a second conversion medium named " + Item(i).Name.Str() + u".");
    }
    return reader.End(FormatPattern(u"more conversion media than N=%i, or a line that does not belong here", {n}));
}
