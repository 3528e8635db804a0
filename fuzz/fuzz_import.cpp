// The import of points and lines. The first byte chooses the reader (bit 0: DXF,
// else text) and the options (bit 1 rotate, bit 2 metres into millimetres, bit 3
// no splitting); the rest is the file. Every item is selected and imported into a
// drawing that already holds a line. A refused import leaves the drawing's bytes
// as they were; an accepted one leaves only lines between two distinct points
// with finite coordinates, and one Undo takes it back.

#include "foundation/RWUtils.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GeometryDocument.h"
#include "geometry/model/GeomImport.h"

#include <QByteArray>

#include <cmath>
#include <string>

namespace {

std::string Snapshot(DwgComplete &d) {
    MemoryStream stream;
    SerResetStreamSize();
    SerOpen(SerStreamWrite, QString(), QString(), &stream);
    d.ExchangeDocument();
    SerClose();
    return std::string(reinterpret_cast<const char *>(stream.Data()), stream.Size());
}

void CheckDrawing(const DwgComplete &d) {
    for (int i = 1; i <= d.PointCount; ++i)
        if (!std::isfinite(d.Points[i].X) || !std::isfinite(d.Points[i].Y))
            fuzz::Fail("an imported point is not finite");
    for (int i = 1; i <= d.LineCount; ++i) {
        const LineRecType &l = d.Lines[i];
        if (l.P1 < 1 || l.P1 > d.PointCount || l.P2 < 1 || l.P2 > d.PointCount)
            fuzz::Fail("a line refers to a missing point");
        if (l.P1 == l.P2)
            fuzz::Fail("a line joins a point to itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    auto doc = fuzz::TheGeometryEditor().NewDocument();
    QString error;
    doc->AddPoint(error, 1, 1);
    doc->AddPoint(error, 3, 1);
    doc->AddLine(1, 2, error);
    const std::string before = Snapshot(*doc);

    GeomImport import(*doc);
    const std::uint8_t options = data[0];
    import.Rotate = options & 2;
    import.ConvertMm = options & 4;
    import.AutoSplit = !(options & 8);
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString read = options & 1 ? import.ReadDxf(file) : import.ReadText(file);
    if (read.isEmpty() == import.HasErrors())
        fuzz::Fail("the reading's message and its error items disagree");
    import.SelectAll();
    bool failed = false;
    import.ImportSelected(failed);
    if (failed) {
        if (Snapshot(*doc) != before)
            fuzz::Fail("a refused import changed the drawing");
        return 0;
    }
    CheckDrawing(*doc);
    doc->Undo();
    if (doc->PointCount != 2 || doc->LineCount != 1)
        fuzz::Fail("undo did not take the import back");
    return 0;
}
