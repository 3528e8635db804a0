// FnLoadFromFile on any file. A section that loads is saved, loaded and saved
// again: the two saves hold the same bytes.

#include "fuzz/FuzzSupport.h"

namespace {

using LoadSave = std::int32_t (*)(const char16_t *, const char16_t *);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const LoadSave load = fuzz::Bind<LoadSave>("Functions", "FnLoadFromFile");
    static const LoadSave save = fuzz::Bind<LoadSave>("Functions", "FnSaveToFile");
    const char16_t *section = u"%Functions";
    const std::u16string input = fuzz::U16(fuzz::WriteFile("input.kvr", fuzz::Bytes(data, size)));
    if (load(input.c_str(), section) != 1)
        return 0;
    // The save appends its section: each copy starts empty.
    const std::string first = fuzz::WriteFile("first.kvr", "");
    const std::string second = fuzz::WriteFile("second.kvr", "");
    if (save(fuzz::U16(first).c_str(), section) != 1)
        fuzz::Fail("an accepted section was not saved");
    if (load(fuzz::U16(first).c_str(), section) != 1)
        fuzz::Fail("a saved section does not load");
    if (save(fuzz::U16(second).c_str(), section) != 1)
        fuzz::Fail("a reloaded section was not saved");
    if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
        fuzz::Fail("save, load and save changed the section");
    return 0;
}
