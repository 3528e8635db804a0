// LmLoadFromFile with the phosphor set ("%Glowmix") and the conversion media
// ("%Conversion"). Sections that load are saved, loaded and saved again: the two
// saves hold the same bytes.

#include "fuzz/FuzzSupport.h"
#include "phosphor/module/GlowmixExports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const auto load = fuzz::Bind<LmLoadFromFileFn>("Glowmix", "LmLoadFromFile");
    static const auto save = fuzz::Bind<LmSaveToFileFn>("Glowmix", "LmSaveToFile");
    static const auto clear = fuzz::Bind<LmClearFn>("Glowmix", "LmClear");
    const std::u16string input = fuzz::U16(fuzz::WriteFile("input.kvr", fuzz::Bytes(data, size)));
    // The key names the phosphor set; the media are always "%Conversion".
    const char16_t *section = u"%Glowmix";
    clear();
    if (load(input.c_str(), section) == 1) {
        const std::string first = fuzz::WriteFile("first.kvr", "");
        const std::string second = fuzz::WriteFile("second.kvr", "");
        if (save(fuzz::U16(first).c_str(), section) != 1)
            fuzz::Fail("accepted sections were not saved");
        clear();
        if (load(fuzz::U16(first).c_str(), section) != 1)
            fuzz::Fail("saved sections do not load");
        if (save(fuzz::U16(second).c_str(), section) != 1)
            fuzz::Fail("reloaded sections were not saved");
        if (fuzz::ReadFile(first) != fuzz::ReadFile(second))
            fuzz::Fail("save, load and save changed the sections");
    }
    return 0;
}
