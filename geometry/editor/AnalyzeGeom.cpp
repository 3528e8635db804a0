#include "geometry/editor/AnalyzeGeom.h"

#include "foundation/FDialogs.h"
#include "geometry/model/DwComplete.h"

#include <cstdint>

bool CheckGeometry(int mode, DwgComplete &document, GeomEditorServices &editor,
                   const std::function<void()> &showGeometryPage) {
    if (!document.GeometryChanged) return true;
    editor.CmEnableMainWindow(0);
    editor.CmShowWaitPanel(QStringLiteral("Analyzing..."));
    const bool faultsShownBefore = document.ErrorsShown;
    QString message, gridMessage;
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
    if (fault)
        WarningBox(editor.CurrentPageWindow(), message, QStringLiteral("Geometry"));
    else if (!gridMessage.isEmpty())
        ErrorBox(editor.CurrentPageWindow(), gridMessage, QStringLiteral("Grids"));
    return !fault;
}
