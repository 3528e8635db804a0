// IniFile: any text reads; reading, saving and reading again keeps sections,
// keys and values, and the second save is the first one's bytes.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

namespace {

std::string Contents(const platform::IniFile &ini) {
    std::string out;
    for (const std::string &section : ini.SectionNames()) {
        out += "[" + section + "]\n";
        for (const std::string &key : ini.KeyNames(section))
            out += key + "=" + ini.ReadString(section, key, "<none>") + "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    platform::IniFile first, second;
    first.SetText(fuzz::Bytes(data, size));
    const std::string saved = first.Text();
    second.SetText(saved);
    if (Contents(second) != Contents(first))
        fuzz::Fail("sections, keys or values changed by a save");
    if (second.Text() != saved)
        fuzz::Fail("the second save differs from the first");
    return 0;
}
