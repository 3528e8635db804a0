#include "circuit/LedLinkingSection.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

std::u16string Real(const char *key, double value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s=%6.4e;\n", key, value);
    return ToU16(buffer);
}

std::u16string Int(int value) { return ToU16(std::to_string(value)); }

// The text after the first "=" of a key line.
std::u16string ValueOf(const std::u16string &line) {
    const std::size_t eq = line.find(u'=');
    return eq == std::u16string::npos ? std::u16string() : line.substr(eq + 1);
}

std::u16string KeyOf(const std::u16string &line) { return line.substr(0, line.find(u'=')); }

int ReadBody(OLedLinc &linc, SectionSource &source, const std::u16string &section) {
    if (!source.IsOpen())
        return 1;
    if (!source.GoToSection(section))
        return 2;
    std::u16string line;
    if (!source.ReadLine(line) || KeyOf(line) != u"Version" || line.find(u'=') == line.npos)
        return 3;
    const int version = WTextToInt(ValueOf(line));
    if (version > 3)
        return 4;
    int nBlocks = 0;
    for (;;) {
        if (!source.ReadLine(line))
            return 3;
        const std::u16string key = KeyOf(line);
        const std::u16string value = ValueOf(line);
        if (key == u"Nblock") {
            nBlocks = WTextToInt(value);
            break;
        }
        if (key == u"CurrentSettings")
            linc.CurrentSettings = WTextToInt(value);
        else if (key == u"ChartTime")
            linc.ChartTime = WTextToDouble(value);
        else if (key == u"MaxTime")
            linc.MaxTime = WTextToDouble(value);
        else if (key == u"TimeStep")
            linc.TimeStep = WTextToDouble(value);
    }
    if (nBlocks < 0)
        return 3;
    // Blocks are added as their lines come, so a count beyond the lines present
    // allocates nothing for it.
    for (int i = 1; i <= nBlocks; ++i) {
        if (!source.ReadLine(line))
            return 5;
        OBlockLed block;
        if (version > 1) {
            const std::size_t bar = line.rfind(u'|');
            if (bar != std::u16string::npos && bar > 0) {
                block.settings = line.substr(bar + 1);
                line.resize(bar);
                if (version == 2)
                    UpgradeVersion2Settings(block.settings);
            }
        }
        GetParamInt(line, u"ID", block.id);
        GetParamInt(line, u"N", block.N);
        GetParamInt(line, u"C", block.C);
        GetParamValue(line, u"Led", block.ledTypeName);
        GetParamValue(line, u"Name", block.name);
        if (IsBlank(block.settings))
            block.settings = OBlockLed::DefaultSettings;
        linc.AddBlock(block);
    }
    return 0;
}

}  // namespace

void UpgradeVersion2Settings(std::u16string &settings) {
    double phi = 0, r = 2.0;
    GetParamDouble(settings, u"phi", phi);
    GetParamDouble(settings, u"r", r);
    phi *= 57.29577951308232;
    r = r > 0.99 ? 100 / r : 50;
    SetParamValue(settings, u"phi", FormatCircuitNumber(phi));
    SetParamValue(settings, u"r", FormatCircuitNumber(r));
}

std::u16string LedLinkingText(const OLedLinc &linc) {
    std::u16string out = u"%LedLinking\nVersion=3\nCurrentSettings=" + Int(linc.CurrentSettings) + u";\n";
    out += Real("ChartTime", linc.ChartTime) + Real("MaxTime", linc.MaxTime) + Real("TimeStep", linc.TimeStep);
    out += u"Nblock=" + Int(linc.Nblock()) + u"\n";
    for (int i = 1; i <= linc.Nblock(); ++i) {
        const OBlockLed &b = linc.Block(i);
        out += u"ID=" + Int(b.id) + u";Led=" + b.ledTypeName + u";Name=" + b.name + u";N=" + Int(b.N) + u";C=" +
               Int(b.C) + u";|" + b.settings + u"\n";
    }
    return out + u"%END\n";
}

bool WriteLedLinking(const OLedLinc &linc, const std::u16string &path, const std::u16string &section) {
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::Append))
        return false;
    std::u16string text = LedLinkingText(linc);
    text.replace(0, text.find(u'\n'), section);
    const std::string bytes = ToU8(text);
    const bool written = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

int ReadLedLinking(OLedLinc &linc, SectionSource &source, const std::u16string &section) {
    linc.FreeBlocks();
    const int result = ReadBody(linc, source, section);
    if (result != 0)
        linc.FreeBlocks();
    return result;
}
