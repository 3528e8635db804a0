// The "%Conversion" section: common settings and one record per medium.
#include "phosphor/model/Convers.h"

#include "phosphor/services/Module.h"
#include "phosphor/services/Sectext.h"

void UpgradeConversionSettings(Wstring_base &settings) {
    std::u16string spectrum;
    if (settings.GetParam(u"Spectrum", spectrum) && !spectrum.empty() && spectrum[0] == u'#') {
        const Wbuffer s(spectrum.c_str());
        // A version-1 reference names only the function.
        if (s.CountChar(u'(') != s.CountChar(u')') || s.CountChar(u'(') == 0 || spectrum.back() != u')') {
            spectrum += u"(wl,T)";
            settings.SetParam(u"Spectrum", spectrum.c_str());
        }
    }
    std::u16string distribution;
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

bool TConvers::ReadRecord(int file, int recordVersion) {
    if (file <= 0) {
        ReportMessage("ER", u"#ER_FOF", Name.Text(), u"");
        return false;
    }
    Wbuffer line(1024);
    // Searched within the section only.
    if (recordVersion >= 2 && !FindSection(line, file, u"#CONVERSION", u"")) {
        ReportMessage("ER", u"#ER_SNF", u"#CONVERSION", u"");
        return false;
    }
    std::u16string value;
    if (!SectextReadLine(line, file) || !line.GetParam(u"Name", value)) {
        ReportInvalidLine(file);
        return false;
    }
    Name.Assign(value.c_str());
    // Phosphor lines up to "#End"; a block that runs into the section's end is damaged.
    for (;;) {
        if (!SectextReadLine(line, file) || line.Contains(u"%END")) {
            ReportInvalidLine(file);
            return false;
        }
        if (line.Contains(u"#End"))
            break;
        lines.Add(line.Text());
    }
    if (!SectextReadLine(line, file)) {
        ReportInvalidLine(file);
        return false;
    }
    resultLine.Assign(line.Text());
    const char16_t *stop = u"#END";
    if (!topSpectrum.Read(file, u"#TopSpectrum", stop) || !bottomSpectrum.Read(file, u"#BotSpectrum", stop) ||
        !pattern.Read(file, u"#Pattern", stop))
        return false;
    if (recordVersion < 2) {
        absorptionLength.Clear();
        if (!scatteringLength.Read(file, u"#Length", stop))
            return false;
        scatteringLength.IsOk = false;
        absorptionLength.IsOk = false;
        return true;
    }
    return scatteringLength.Read(file, u"#SctLength", stop) && absorptionLength.Read(file, u"#AbsLength", stop);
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
    line.Assign(u"");
    line.SetParamInt(u"N", Count());
    SectextWriteLine(line.Text(), file);
    SectextWriteLine(settings.Text(), file);
    for (const auto &medium : items)
        medium->WriteRecord(file);
    SectextWriteLine(u"%END", file);
    return true;
}

bool TConversList::Read(int file, const char16_t *section) {
    int fileVersion = 0;
    int n = 0;
    if (!ReadSectionHead(file, section, CurrentVersion, fileVersion, n))
        return false;
    Wbuffer line(1024);
    if (!SetCount(n)) {
        ReportMessage("ER", u"#ER_OOM", n, u"TConvers");
        return false;
    }
    if (!SectextReadLine(line, file)) {
        ReportInvalidLine(file);
        return false;
    }
    settings.Assign(line.Text());
    if (fileVersion < 2)
        UpgradeConversionSettings(settings);
    for (auto &medium : items)
        if (!medium->ReadRecord(file, fileVersion))
            return false;
    return true;
}
