// "%LED", "%Materials" and "%Solver" through their libraries' load and save.
// The first byte chooses the library, the rest is the project file. A refused
// section leaves its library empty (no project's data survives a refusal); an
// accepted one is saved, loaded and saved again: the two saves hold the same
// bytes.

#include "fuzz/FuzzSupport.h"
#include "outside/led/LEDExports.h"
#include "outside/materials/MaterialsExports.h"
#include "outside/solver/SolverExports.h"

#include <string>

namespace {

using Load = std::int32_t (*)(const char16_t *, const char16_t *);
using Clear = void (*)();
using List = const char16_t *(*)();

struct Section {
    const char *library;
    const char16_t *name;
    Load load;
    Load save;
    Clear clear;
    List list;  // what the library holds; null where the defaults stand for empty
    // A project that fills the library, loaded before each input.
    const char *filled;
};

const Section &Pick(std::uint8_t choice) {
    static const Section sections[] = {
        {"LED", u"%LED", fuzz::Bind<Load>("LED", "LdLoadFromFile"), fuzz::Bind<Load>("LED", "LdSaveToFile"),
         fuzz::Bind<Clear>("LED", "LdClear"), fuzz::Bind<List>("LED", "LdGetLEDsList"),
         "%LED\nVersion=4;\nN=1;\n#LED\nName=Old;\nIF=1;\n#Ivpc\nN=0;IsOk=N;\n#END\n%END\n"},
        {"Materials", u"%Materials", fuzz::Bind<Load>("Materials", "MtLoadFromFile"),
         fuzz::Bind<Load>("Materials", "MtSaveToFile"), fuzz::Bind<Clear>("Materials", "MtClear"),
         fuzz::Bind<List>("Materials", "MtGetMaterialsList"), "%Materials\n1 1\nNAME=Old;COND=1;\n%END\n"},
        {"Solver", u"%Solver", fuzz::Bind<Load>("Solver", "RtLoadFromFile"), fuzz::Bind<Load>("Solver", "RtSaveToFile"),
         fuzz::Bind<Clear>("Solver", "RtClear"), nullptr, "%Solver\nNray=12345;\n%END\n"},
    };
    return sections[choice % 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const Section &s = Pick(data[0]);
    const std::u16string filled = fuzz::U16(fuzz::WriteFile("filled.kvr", s.filled));
    if (s.load(filled.c_str(), s.name) != 1)
        fuzz::Fail(std::string("the filled project does not load into ") + s.library);
    if (s.list && fuzz::U8(s.list()).empty())
        fuzz::Fail(std::string("the filled project left ") + s.library + " empty");

    const std::u16string input = fuzz::U16(fuzz::WriteFile("input.kvr", fuzz::Bytes(data + 1, size - 1)));
    if (s.load(input.c_str(), s.name) != 1) {
        if (s.list && !fuzz::U8(s.list()).empty())
            fuzz::Fail(std::string("a refused section kept the old data of ") + s.library);
        return 0;
    }
    const std::string first = fuzz::WriteFile("first.kvr", "");
    const std::string second = fuzz::WriteFile("second.kvr", "");
    if (s.save(fuzz::U16(first).c_str(), s.name) != 1)
        fuzz::Fail("an accepted section was not saved");
    s.clear();
    if (s.load(fuzz::U16(first).c_str(), s.name) != 1)
        fuzz::Fail("a saved section does not load");
    if (s.save(fuzz::U16(second).c_str(), s.name) != 1)
        fuzz::Fail("a reloaded section was not saved");
    if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
        fuzz::Fail("save, load and save changed the section");
    return 0;
}
