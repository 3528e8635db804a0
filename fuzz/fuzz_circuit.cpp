// The circuit's sections: the first byte chooses the reader. '0' (even): the
// rest is a project file read through the circuit library's load ("%Electric"
// and "%LedLinking"); an accepted file is saved, loaded and saved again and the
// two saves hold the same bytes. Odd: the rest is an undo snapshot, one entry a
// line, its first line the label; an accepted snapshot written and read again
// gives the same entries, and its circuit's section read back gives the same text.

#include "circuit/CircuitSections.h"
#include "circuit/ElectricExports.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/QtApplication.h"
#include "outside/dialog/DialogExports.h"
#include "platform/Utf16.h"


namespace {

std::int32_t AnswerOk(void *, const char16_t *, const char16_t *, const char16_t *) { return DlgResultOk; }

void LoadSaveLoadSave(const std::string &bytes) {
    // A refused section says why in a box: answered at once, never shown.
    static const bool answered = (fuzz::Bind<DlgSetCaptureFn>("Dialog", "DlgSetCapture")(&AnswerOk, nullptr), true);
    (void)answered;
    static const auto load = fuzz::Bind<ElLoadFromFileFn>("Electric", "ElLoadFromFile");
    static const auto save = fuzz::Bind<ElSaveToFileFn>("Electric", "ElSaveToFile");
    static const auto clear = fuzz::Bind<ElClearFn>("Electric", "ElClear");
    const char16_t *section = u"%Electric";
    clear();
    const std::u16string input = fuzz::U16(fuzz::WriteFile("input.kvr", bytes));
    if (load(input.c_str(), section) != 1)
        return;
    const std::string first = fuzz::WriteFile("first.kvr", "");
    const std::string second = fuzz::WriteFile("second.kvr", "");
    if (save(fuzz::U16(first).c_str(), section) != 1)
        fuzz::Fail("an accepted circuit was not saved");
    clear();
    if (load(fuzz::U16(first).c_str(), section) != 1)
        fuzz::Fail("a saved circuit does not load");
    if (save(fuzz::U16(second).c_str(), section) != 1)
        fuzz::Fail("a reloaded circuit was not saved");
    if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
        fuzz::Fail("save, load and save changed the circuit");
}

void Snapshot(const std::string &bytes) {
    TextList list;
    const std::u16string text = platform::Utf8ToUtf16(bytes);
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos)
            end = text.size();
        list.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ONet net;
    if (ReadSnapshot(net, list, list.front()) != 0)
        return;
    TextList again;
    WriteSnapshot(net, again, list.front());
    ONet back;
    if (ReadSnapshot(back, again, list.front()) != 0)
        fuzz::Fail("a written snapshot does not read");
    TextList third;
    WriteSnapshot(back, third, list.front());
    if (third != again)
        fuzz::Fail("a snapshot changed when written and read");
    const std::u16string section = CircuitSectionText(back, u"%Electric");
    ONet fromSection;
    TextSectionSource source(section);
    if (ReadCircuitSection(fromSection, source, u"%Electric") != 0)
        fuzz::Fail("the section of a snapshot's circuit does not read");
    if (CircuitSectionText(fromSection, u"%Electric") != section)
        fuzz::Fail("the section of a snapshot's circuit changed when read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::StartQtApplication();
    const std::string bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0)
        LoadSaveLoadSave(bytes);
    else
        Snapshot(bytes);
    return 0;
}
