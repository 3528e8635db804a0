/*
 * Loads one section of a project file into a temporary document, validates its geometry and, if
 * that finds no fault, names the blocks without a grid.
 */
#include "geometry/model/SavedDrawing.h"

#include "foundation/RWUtils.h"
#include "geometry/model/DwComplete.h"
#include "platform/GridBody.h"

#include <QFile>
#include <QStringList>

#include <vector>

std::string SavedDrawingRefusal(const std::string &projectPath, const std::string &section) {
    DwgComplete drawing(nullptr, nullptr);
    drawing.Clear(1);
    SerResetStreamSize();
    SerOpen(SerTextRead, QFile::decodeName(projectPath.c_str()), QString::fromStdString(section), nullptr);
    drawing.ExchangeDocument();
    SerClose();
    // Asked after closing, so the whole read is covered. The empty result then means no verdict,
    // not a sound drawing.
    if (!SerOk())
        return std::string();
    drawing.CurrentFrame = 1;
    QString message, gridMessage;
    int faultyFrame = 0;
    drawing.ValidateGeometry(false, message, gridMessage, faultyFrame);
    // A geometry fault comes first; missing grids are looked up only without one.
    if (!message.isEmpty())
        return drawing.CheckFaultText(message).toStdString();
    // Check would mesh these again; a run can only name them.
    std::vector<std::string> stale;
    for (const QString &block : drawing.BlocksWithoutGrid())
        stale.push_back(block.toStdString());
    return stale.empty() ? std::string() : platform::BlocksWithoutGridText(stale, section);
}
