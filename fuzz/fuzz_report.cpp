// The report panel: the first byte chooses the input, even for RTF (loaded as
// a user loads a file or a view file restores a frame's report), odd for the
// report markup of a results file. Saved, read and saved again, the report
// gives the same RTF.

#include "fuzz/FuzzSupport.h"
#include "fuzz/QtApplication.h"
#include "viewer/ui/frames/FrRtf.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::StartQtApplication();
    static viewer::TFrameRtf *panel = [] {
        auto *p = new viewer::TFrameRtf;
        p->Init();
        return p;
    }();
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        if (!panel->SetRichText(input))
            return 0;
    } else {
        panel->FormatText(input.toStdString());
    }
    const QByteArray first = panel->RichText();
    if (!panel->SetRichText(first))
        fuzz::Fail("the panel's own RTF does not read");
    const QByteArray second = panel->RichText();
    if (second != first)
        fuzz::Fail("saved, read and saved again, the report changed:\n" + first.toStdString() + "\n" +
                   second.toStdString());
    return 0;
}
