// A whole project through the hub with every editor library of the program
// folder (offscreen). The input is opened after one filled project and again
// after another: both saves are the same bytes, so no library keeps anything of
// the project before (a refused section included). The save opened after New
// and saved again gives the same bytes too.

#include "fuzz/FuzzSupport.h"
#include "fuzz/QtApplication.h"
#include "outside/dialog/DialogExports.h"
#include "project_hub/CasedeckExports.h"


namespace {

std::int32_t AnswerOk(void *, const char16_t *, const char16_t *, const char16_t *) { return DlgResultOk; }

struct Hub {
    PrjCfgCreateNewFn createNew = fuzz::Bind<PrjCfgCreateNewFn>("Casedeck", "PrjCfgCreateNew");
    PrjCfgLoadFromFileFn load = fuzz::Bind<PrjCfgLoadFromFileFn>("Casedeck", "PrjCfgLoadFromFile");
    PrjCfgSaveToFileFn save = fuzz::Bind<PrjCfgSaveToFileFn>("Casedeck", "PrjCfgSaveToFile");
    std::u16string filled[2];
    Hub() {
        // Boxes are answered at once, never shown.
        fuzz::Bind<DlgSetCaptureFn>("Dialog", "DlgSetCapture")(&AnswerOk, nullptr);
        const std::string example = fuzz::ReadFile(LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr");
        std::string other = example;
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"RoyalBlue", "DeepBlue"},
                                       {"PMMA", "Acrylic"},
                                       {"Garnet", "Amber"}})
            for (std::size_t at = other.find(from); at != std::string::npos; at = other.find(from, at))
                other.replace(at, from.size(), to);
        filled[0] = fuzz::U16(fuzz::WriteFile("filled0.kvr", example));
        filled[1] = fuzz::U16(fuzz::WriteFile("filled1.kvr", other));
    }
    // New after a filled project, then the file opened and saved under name.
    std::string OpenAndSave(int before, const std::u16string &file, const char *name, bool *opened) {
        if (load(filled[before].c_str()) != 1)
            fuzz::Fail("a filled project does not open");
        createNew();
        *opened = load(file.c_str()) == 1;
        if (!*opened)
            return "";
        const std::string path = fuzz::Folder() + name;
        if (save(fuzz::U16(path).c_str()) != 1)
            fuzz::Fail("an opened project was not saved");
        return fuzz::ReadFile(path);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::StartQtApplication();
    static Hub hub;
    const std::u16string input = fuzz::U16(fuzz::WriteFile("input.kvr", fuzz::Bytes(data, size)));
    bool opened = false;
    const std::string first = hub.OpenAndSave(0, input, "first.kvr", &opened);
    if (!opened)
        return 0;
    if (hub.OpenAndSave(1, input, "second.kvr", &opened) != first)
        fuzz::Fail("the save depends on the project opened before");
    if (hub.OpenAndSave(1, fuzz::U16(fuzz::Folder() + "first.kvr"), "third.kvr", &opened) != first)
        fuzz::Fail("new, open the save and save changed the project");
    return 0;
}
