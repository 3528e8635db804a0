/*
 * Writes the die blocks and run settings of an OLedLinc as a text section and reads them back.
 * Reading collects the section's lines, parses them all into records and only then fills linc,
 * converting version 2 settings on the way. Writing builds the whole text first and appends it
 * under the section name the caller gives.
 */
#include "circuit/LedLinkingSection.h"

#include "circuit/WText.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// A value of 0.02 under ChartTime gives "ChartTime=2.0000e-02;", so five significant digits
// survive a save.
std::u16string Real(const char *key, double value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s=%6.4e;\n", key, value);
    return ToU16(buffer);
}

std::u16string Int(int value) { return ToU16(std::to_string(value)); }

int ReadBody(OLedLinc &linc, SectionSource &source, const std::u16string &section, LinkingReadNotes &notes) {
    if (!source.IsOpen())
        return 1;
    if (!source.GoToSection(section))
        return 2;
    std::vector<circuit_text::NumberedLine> lines;
    if (const auto unended = CollectSection(source, lines)) {
        notes.fault = *unended;
        return 3;
    }
    circuit_text::LinkingRecords records;
    const int result = circuit_text::ParseLedLinking(lines, records, notes.fault);
    // Copied before the result is tested, so warnings reach the caller even when the section is
    // refused.
    notes.warnings = records.warnings;
    if (result != 0)
        return result;
    // Nothing in linc is touched until parsing has succeeded, and a key the section lacks leaves
    // the present value alone.
    if (records.currentSettings)
        linc.CurrentSettings = *records.currentSettings;
    if (records.chartTime)
        linc.ChartTime = *records.chartTime;
    if (records.maxTime)
        linc.MaxTime = *records.maxTime;
    if (records.timeStep)
        linc.TimeStep = *records.timeStep;
    for (const circuit_text::LinkingBlock &read : records.blocks) {
        notes.blockLines.push_back(read.line);
        OBlockLed block;
        block.id = read.id;
        block.N = read.n;
        block.C = read.c;
        block.ledTypeName = read.led;
        block.name = read.name;
        block.settings = read.settings;
        block.line = read.line;
        // Blank settings skip the conversion and take DefaultSettings below, which must not be
        // converted.
        if (records.version == 2 && !IsBlank(block.settings))
            UpgradeVersion2Settings(block.settings);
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
    // A period of 4 times the on time becomes 25 percent, and 1 becomes 100. Values up to 0.99,
    // zero included, give 50, which also avoids a division by zero.
    r = r > 0.99 ? 100 / r : 50;
    SetParamValue(settings, u"phi", FormatCircuitNumber(phi));
    SetParamValue(settings, u"r", FormatCircuitNumber(r));
}

std::u16string LedLinkingText(const OLedLinc &linc) {
    // Version=3 keeps the reader from converting the settings a second time.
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
    // Only the header line is replaced, up to its line break, so the body is the same under any
    // section name.
    text.replace(0, text.find(u'\n'), section);
    const std::string bytes = ToU8(text);
    // The length is compared in UTF-8 bytes, not characters, and the flush brings out a write
    // error that buffering would hide.
    const bool written = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

int ReadLedLinking(OLedLinc &linc, SectionSource &source, const std::u16string &section, LinkingReadNotes *notes) {
    linc.FreeBlocks();
    LinkingReadNotes read;
    const int result = ReadBody(linc, source, section, read);
    // Handed over before the result is checked, because the fault matters most when the read
    // failed.
    if (notes)
        *notes = read;
    if (result != 0)
        linc.FreeBlocks();
    return result;
}
