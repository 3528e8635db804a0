/*
 * Writes a circuit and its LED linking as two sections of one file, and reads them back. Loading
 * takes two passes, the circuit first and then the linking that refers to its elements, each with
 * its own opening of the file. The two result codes are then weighed together: they decide the
 * refusal text, the warnings and how much of the document is emptied. Emptying after damage uses
 * the same routine that sets up a new project.
 */
#include "circuit/CircuitFile.h"

#include "circuit/LedLinkingSection.h"
#include "circuit/WText.h"

int SaveCircuitFile(const ONet &net, const OLedLinc &linc, const std::u16string &file,
                    const std::u16string &section) {
    const int result = WriteCircuitSection(net, file, section);
    if (result != 0)
        return result;
    // A failure here leaves the circuit section in the file, so a result of 1 does not mean that
    // nothing was written.
    return WriteLedLinking(linc, file, u"%LedLinking") ? 0 : 1;
}

CircuitLoadCodes LoadCircuitFile(ONet &net, OLedLinc &linc, electric::TRwLib &rw, const std::u16string &file,
                                 const std::u16string &section) {
    CircuitLoadCodes codes;
    circuit_text::SectionFault circuitFault;
    int noSupplyLine = 0;
    {
        // A number of 0 is not tested here: the source then reports itself as not open, and the
        // reader turns that into its code.
        const int number = rw.Open(file, u"r");
        RwSectionSource source(rw, number);
        codes.circuit = ReadCircuitSection(net, source, section, &circuitFault, &noSupplyLine);
        rw.Close(number);
    }
    net.EnsureBuiltInContact();
    net.ResetIdCounters();
    // Keys the section lacks (or the whole section) mean the defaults, not the
    // values of the project read before.
    linc.ResetSettings();
    LinkingReadNotes notes;
    {
        // Opened anew: the section is found wherever it stands in the file.
        const int number = rw.Open(file, u"r");
        RwSectionSource source(rw, number);
        codes.linking = ReadLedLinking(linc, source, u"%LedLinking", &notes);
        rw.Close(number);
    }
    codes.blockLines = notes.blockLines;
    // A circuit fault goes before a linking fault, and warnings are gathered only when neither
    // section is refused.
    if (codes.circuit == 3 || codes.circuit == 4)
        codes.refusal = circuit_text::FaultText(section.empty() ? u"%Electric" : section, circuitFault);
    else if (codes.linking >= 3)
        codes.refusal = circuit_text::FaultText(u"%LedLinking", notes.fault);
    else {
        // The save writes the added supply, which the file does not hold.
        if (noSupplyLine > 0) {
            codes.noSupplyLine = noSupplyLine;
            codes.warnings.push_back(circuit_text::NoSupplyText(noSupplyLine) +
                                     u"; a supply of 220 V AC was added between two new nodes, joined to nothing: "
                                     u"join it to the circuit on the Circuit page.");
        }
        for (const circuit_text::SectionFault &warning : notes.warnings)
            codes.warnings.push_back(u"%LedLinking" +
                                     (warning.line > 0 ? u" (line " + ToU16(std::to_string(warning.line)) + u")"
                                                       : std::u16string()) +
                                     u": " + warning.cause);
    }
    // "%LedLinking" names the circuit's elements, so it is read only with the
    // circuit; a circuit that can be read stands without it.
    if (codes.circuit >= 2 && codes.circuit <= 4) {
        ClearCircuitDocument(net, linc);
        codes.warnings.clear();
        codes.blockLines.clear();
    } else if (!codes.refusal.empty()) {
        // Only the linking was refused: the circuit just read stays, while half-read die blocks
        // and settings are dropped.
        linc.FreeBlocks();
        linc.ResetSettings();
    }
    return codes;
}

void ClearCircuitDocument(ONet &net, OLedLinc &linc) {
    net.ClearCircuit();
    net.ResetIdCounters();
    net.MakeBuiltInContact();
    linc.FreeBlocks();
    linc.ResetSettings();
}

std::vector<std::u16string> LedTypeNames(electric::TLEDLib &led) {
    std::vector<std::u16string> names;
    const std::u16string list = led.GetLEDsList();
    std::size_t begin = 0;
    // An item counts only once its ";" is found: "A|x;B|y;" gives "A" and "B", and a tail without
    // ";" is left out. An item without "|" is taken whole.
    for (std::size_t end = list.find(u';'); end != std::u16string::npos; end = list.find(u';', begin)) {
        const std::u16string item = list.substr(begin, end - begin);
        names.push_back(item.substr(0, item.find(u'|')));
        begin = end + 1;
    }
    return names;
}

LedIndexByName LedIndexOf(electric::TLEDLib &led) {
    // The function returned keeps a reference to led, so the binder must outlive it.
    return [&led](const std::u16string &name) { return led.GetIndexByName(name); };
}
