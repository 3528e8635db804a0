// View files (".vf") and model files (".mvf") as the viewer reads them; the
// first byte chooses: 0 a view file, 1 a model file, 2 a results text whose
// view and model files are written. An accepted file is written, read and
// written again until its bytes settle: the first copy may number its
// temporary streams otherwise, the second and third are the same bytes. A
// model file also gives its summary.

#include "fuzz/ViewerSupport.h"

namespace {

// A view (or model-only view) that reads path; "" or the stream's message.
std::string Read(fuzz::FuzzView &fv, bool model, const std::string &path) {
    return fv.view.ReadWriteViewFile('R', model, path);
}

std::string Write(fuzz::FuzzView &fv, bool model, const char *name) {
    const std::string path = fuzz::Folder() + name;
    const std::string error = fv.view.ReadWriteViewFile('W', model, path);
    if (!error.empty())
        fuzz::Fail("an accepted file was not written: " + error);
    return fuzz::ReadFile(path);
}

// The copy written by a fresh view that read the file `from`.
std::string Copy(bool model, const char *from, const char *to) {
    fuzz::FuzzView fv(model);
    const std::string error = Read(fv, model, fuzz::Folder() + from);
    if (!error.empty())
        fuzz::Fail(std::string("a written file does not read: ") + error);
    if (model) {
        std::string info;
        fv.view.GetModelInfo(info);
    }
    return Write(fv, model, to);
}

}  // namespace

namespace {

void Settle(bool model) {
    const std::string second = Copy(model, "first", "second");
    if (Copy(model, "second", "third") != second)
        fuzz::Fail("read and written again, the file changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const int kind = data[0] % 3;
    const std::string bytes = fuzz::Bytes(data + 1, size - 1);
    if (kind == 2) {
        const std::string results = fuzz::WriteFile("input.cgs", bytes);
        for (const bool model : {false, true}) {
            {
                fuzz::FuzzView fv;
                std::string error;
                fv.view.ReadResultsFile(results, "", error, false);
                if (!error.empty() || fv.view.categories.empty())
                    return 0;
                if (!fv.view.LoadCategory(1).empty())
                    return 0;
                Write(fv, model, "first");
            }
            Settle(model);
        }
        return 0;
    }
    const bool model = kind == 1;
    const std::string path = fuzz::WriteFile(model ? "input.mvf" : "input.vf", bytes);
    {
        fuzz::FuzzView fv(model);
        if (!Read(fv, model, path).empty())
            return 0;
        if (model) {
            std::string info;
            fv.view.GetModelInfo(info);
        }
        Write(fv, model, "first");
    }
    Settle(model);
    return 0;
}
