#include "geometry/model/SavedDrawing.h"

#include "foundation/RWUtils.h"
#include "geometry/model/DwComplete.h"

#include <QFile>
#include <QStringList>


QString CheckFaultText(const DwgKontur &drawing, const QString &message) {
    // The shared-edge message names its own objects.
    const QString marked = drawing.FaultyObjectsText();
    if (marked.isEmpty() || message.contains(QLatin1String("Id="))) return message;
    return message + QLatin1Char('\n') + marked;
}

std::string SavedDrawingRefusal(const std::string &projectPath, const std::string &section) {
    DwgComplete drawing(nullptr, nullptr);
    drawing.Clear(1);
    SerResetStreamSize();
    SerOpen(SerTextRead, QFile::decodeName(projectPath.c_str()), QString::fromStdString(section), nullptr);
    drawing.ExchangeDocument();
    SerClose();
    if (!SerOk())
        return std::string();
    drawing.CurrentFrame = 1;
    QString message, gridMessage;
    int faultyFrame = 0;
    drawing.ValidateGeometry(false, message, gridMessage, faultyFrame);
    if (!message.isEmpty())
        return CheckFaultText(drawing, message).toStdString();
    // Check would mesh those it can; a run can only name them.
    const QStringList stale = drawing.BlocksWithoutGrid();
    return stale.isEmpty() ? std::string() : BlocksWithoutGridCheckText(stale).toStdString();
}

QString BlocksWithoutGridCheckText(const QStringList &blocks) {
    const bool one = blocks.size() == 1;
    return (one ? QStringLiteral("This block has no grid: ") : QStringLiteral("These blocks have no grid: ")) +
           blocks.join(QStringLiteral(", ")) + (one ? QStringLiteral(".\nMesh it") : QStringLiteral(".\nMesh them")) +
           QStringLiteral(" on the Grids page: the solver needs the grid of every block.");
}
