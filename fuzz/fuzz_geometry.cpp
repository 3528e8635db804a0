// The geometry model's readers: the "%Geometry" section of a project file, a
// fragment file pasted into a drawing, and an undo snapshot stream. The first
// byte chooses the reader ('0' section, '1' fragment, '2' snapshot), the rest is
// its input. A drawing that was read is saved, loaded and saved again: the two
// saves hold the same bytes.

#include "foundation/RWUtils.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GeometryDocument.h"

#include <QString>

#include <functional>

namespace {

fuzz::GeometryEditor &TheEditor() { return fuzz::TheGeometryEditor(); }

QString Path(const char *name) { return QString::fromStdString(fuzz::Folder() + name); }

// The serializer around one exchange; true when it reports no error.
bool Exchange(int mode, const QString &path, const QString &section, const std::function<void()> &exchange) {
    SerResetStreamSize();
    SerOpen(mode, path, section, nullptr);
    exchange();
    SerClose();
    return SerOk();
}

std::string Save(DwgComplete &d, const char *name) {
    const std::string path = fuzz::WriteFile(name, "");
    if (!Exchange(SerTextWrite, Path(name), QStringLiteral("%Geometry"), [&] { d.ExchangeDocument(); }))
        fuzz::Fail("a drawing was not saved");
    return fuzz::ReadFile(path);
}

bool Load(DwgComplete &d, const char *name) {
    d.Clear(1);
    return Exchange(SerTextRead, Path(name), QStringLiteral("%Geometry"), [&] { d.ExchangeDocument(); });
}

void SaveLoadSave(DwgComplete &d) {
    const std::string first = Save(d, "first.kvr");
    auto again = TheEditor().NewDocument();
    if (!Load(*again, "first.kvr"))
        fuzz::Fail("a saved drawing does not load");
    if (Save(*again, "second.kvr") != first)
        fuzz::Fail("save, load and save changed the drawing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::GeometryEditor &editor = TheEditor();
    auto doc = editor.NewDocument();
    const std::string input = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        fuzz::WriteFile("input.kvr", input);
        if (!Load(*doc, "input.kvr"))
            return 0;
        break;
    case 1: {
        QString error;
        fuzz::WriteFile("input.frg", input);
        const bool ok = Exchange(SerTextRead, Path("input.frg"), QString(), [&] { doc->ReadFragment(error, 1, 0); });
        if (!ok || !error.isEmpty())
            return 0;
        break;
    }
    default: {
        QString error;
        doc->AddPoint(error, 1, 0);
        doc->StoreUndo();
        doc->AddPoint(error, 2, 0);
        doc->StoreUndo();
        MemoryStream &snapshot = doc->UndoSnapshot(doc->UndoPosition - 1);
        snapshot.Clear();
        snapshot.Write(input.data(), input.size());
        snapshot.SetPosition(0);
        doc->Undo();
        break;
    }
    }
    SaveLoadSave(*doc);
    return 0;
}
