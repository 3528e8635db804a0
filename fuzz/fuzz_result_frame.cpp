// ReadResultFrame on any ".cgs" text: with and without geometry, frame after
// frame, for both versions.

#include "fuzz/FuzzSupport.h"
#include "platform/TextCursor.h"
#include "solver/model/ResultGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text = fuzz::Bytes(data, size);
    struct Read {
        const char16_t *category;
        const char16_t *version;
        const char16_t *frameLine;
    };
    const Read reads[] = {
        {u"Active Region", u"#version 5", u"P"},
        {u"Temperature", u"#version 7", u"P Angle=90"},
        {u"Temperature", u"#version 7", u"P"},
    };
    TextCursor in;
    in.OpenText(text);
    TGridBlock block;
    TValue value;
    // Frame after frame from one cursor: the geometry of the first frame is the
    // block of the next ones.
    for (const Read &r : reads)
        ReadResultFrame(r.category, r.version, in, r.frameLine, &block, &value, true);
    TextCursor again;
    again.OpenText(text);
    for (const Read &r : reads)
        ReadResultFrame(r.category, r.version, again, r.frameLine, &block, &value, false);
    return 0;
}
