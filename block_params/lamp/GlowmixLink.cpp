#include "block_params/lamp/GlowmixLink.h"

#include "platform/ProgramFolder.h"

namespace {

// An address inside this library, to find the folder it was loaded from.
void Anchor() {}

}  // namespace

bool GlowmixLink::Bind() {
    if (tried)
        return getNChanges && listConversion;
    tried = true;
    // The folder this library was loaded from is the program folder.
    const std::string folder = platform::ModuleFolder(reinterpret_cast<const void *>(&Anchor));
    if (!library.LoadFromFolder(folder, "Glowmix"))
        return false;
    getNChanges = library.Function<LmGetNChangesFn>("LmGetNChanges");
    listConversion = library.Function<LmListConversionFn>("LmListConversion");
    if (getNChanges && listConversion)
        return true;
    getNChanges = nullptr;
    listConversion = nullptr;
    library.Unload();
    return false;
}

QString GlowmixLink::ListConversion() {
    if (!Bind())
        return QString();
    const char16_t *list = listConversion();
    return list ? QString::fromUtf16(list) : QString();
}

std::int32_t GlowmixLink::NChanges() { return Bind() ? getNChanges() : -1; }
