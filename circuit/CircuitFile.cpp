#include "circuit/CircuitFile.h"

#include "circuit/LedLinkingSection.h"

int SaveCircuitFile(const ONet &net, const OLedLinc &linc, const std::u16string &file,
                    const std::u16string &section) {
    const int result = WriteCircuitSection(net, file, section);
    if (result != 0)
        return result;
    return WriteLedLinking(linc, file, u"%LedLinking") ? 0 : 1;
}

CircuitLoadCodes LoadCircuitFile(ONet &net, OLedLinc &linc, electric::TRwLib &rw, const std::u16string &file,
                                 const std::u16string &section) {
    CircuitLoadCodes codes;
    const int number = rw.Open(file, u"r");
    RwSectionSource source(rw, number);
    codes.circuit = ReadCircuitSection(net, source, section);
    net.EnsureBuiltInContact();
    net.ResetIdCounters();
    // Keys the section lacks (or the whole section) mean the defaults, not the
    // values of the project read before.
    linc.ResetSettings();
    codes.linking = ReadLedLinking(linc, source, u"%LedLinking");
    rw.Close(number);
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
    for (std::size_t end = list.find(u';'); end != std::u16string::npos; end = list.find(u';', begin)) {
        const std::u16string item = list.substr(begin, end - begin);
        names.push_back(item.substr(0, item.find(u'|')));
        begin = end + 1;
    }
    return names;
}

LedIndexByName LedIndexOf(electric::TLEDLib &led) {
    return [&led](const std::u16string &name) { return led.GetIndexByName(name); };
}
