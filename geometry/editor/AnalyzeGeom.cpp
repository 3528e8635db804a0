#include "geometry/editor/AnalyzeGeom.h"

#include "foundation/FDialogs.h"
#include "geometry/model/DwComplete.h"

#include <cstdint>

bool CheckGeometry(int mode, DwgComplete &document, GeomEditorServices &editor,
                   const std::function<void()> &showGeometryPage, bool nameBlocksWithoutGrid) {
    QString gridMessage;
    if (document.GeometryChanged) {
        editor.CmEnableMainWindow(0);
        editor.CmShowWaitPanel(QStringLiteral("Analyzing..."));
        const bool faultsShownBefore = document.ErrorsShown;
        QString message;
        int faultyFrame = 0;
        document.AnalyzeGeometry(mode, message, gridMessage, faultyFrame);
        editor.CmHideWaitPanel();
        const bool fault = !message.isEmpty();
        if (fault) {
            if (faultyFrame > 0) document.CurrentFrame = std::uint8_t(faultyFrame);
            if (showGeometryPage) showGeometryPage();
        }
        if (faultsShownBefore || fault) document.Redraw();
        editor.CmEnableMainWindow(1);
        if (fault) {
            // The objects the check marked, so the user finds them in a large drawing
            // (the shared-edge message names its own).
            const QString marked = document.FaultyObjectsText();
            if (!marked.isEmpty() && !message.contains(QLatin1String("Id="))) message += QLatin1Char('\n') + marked;
            WarningBox(editor.CurrentPageWindow(), message, QStringLiteral("Geometry"));
            return false;
        }
    }
    const QStringList missing = nameBlocksWithoutGrid ? document.BlocksWithoutGrid() : QStringList();
    if (!missing.isEmpty()) {
        if (!gridMessage.isEmpty()) gridMessage += QLatin1Char('\n');
        gridMessage += (missing.size() == 1 ? QStringLiteral("This block has no grid: ")
                                            : QStringLiteral("These blocks have no grid: ")) +
                       missing.join(QStringLiteral(", ")) +
                       (missing.size() == 1 ? QStringLiteral(".\nMesh it") : QStringLiteral(".\nMesh them")) +
                       QStringLiteral(" on the Grids page: the solver needs the grid of every block.");
    }
    if (!gridMessage.isEmpty()) ErrorBox(editor.CurrentPageWindow(), gridMessage, QStringLiteral("Grids"));
    return true;
}

QString UpdateGridsBeforeSave(DwgComplete &document, GeomEditorServices &editor) {
    if (!document.GeometryChanged || document.BlocksWithoutGrid().isEmpty()) return QString();
    // The blocks that have a grid now, though it may no longer fit them.
    QStringList meshed;
    for (int i = 1; i <= document.ContourCount; ++i)
        if (document.IsBlock(i) && document.Contours[i].GridValid) meshed << document.BlockLabel(i);
    const bool faultsShown = document.ErrorsShown;
    const int changes = document.ChangeCount;
    editor.CmEnableMainWindow(0);
    QString message, gridMessage;
    int faultyFrame = 0;
    document.ValidateGeometry(true, message, gridMessage, faultyFrame);
    document.ErrorsShown = faultsShown;
    document.ChangeCount = changes;
    editor.CmEnableMainWindow(1);
    document.Redraw();

    QStringList lost;
    for (const QString &block : document.BlocksWithoutGrid())
        if (meshed.contains(block)) lost << block;
    if (lost.isEmpty()) return QString();
    QString why;
    if (!message.isEmpty())
        why = QStringLiteral("the geometry does not pass its check (") + message.trimmed() +
              QStringLiteral(") and cannot be meshed: mend it, then check the project.");
    else if (!gridMessage.isEmpty())
        why = gridMessage.trimmed();
    else
        why = QStringLiteral("an edge of theirs has no intervals: set them on the Grids page.");
    return (lost.size() == 1 ? QStringLiteral("Saved without the grid of 1 block: ")
                             : QStringLiteral("Saved without the grids of ") + QString::number(lost.size()) +
                                   QStringLiteral(" blocks: ")) +
           lost.join(QStringLiteral(", ")) + QStringLiteral(".\nThe solver needs the grid of every block; ") + why;
}
