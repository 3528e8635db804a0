#include "platform/BlockMaterial.h"

namespace platform {

namespace {

std::u16string_view Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::u16string UnassignedMaterialRefusal(std::u16string_view material, std::u16string_view name) {
    material = Trimmed(material);
    if (!material.empty() && material != u"-") return u"";
    name = Trimmed(name);
    const std::u16string_view shown = name.empty() || name == u"-" ? std::u16string_view(u"No Name") : name;
    return u"Material of block \"" + std::u16string(shown) + u"\" is not assigned.";
}

}  // namespace platform
