#include "viewer/ui/tools/VectorProbeScreenshots.h"

#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/ToolScreenshots.h"
#include "viewer/ui/tools/VectParam.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace viewer {

using tool_screenshots::Command;
using tool_screenshots::Save;

int WriteVectorProbeScreenshots(TFormFieldscopeDraw &main, const QString &folder) {
    ViewComplete &view = main.View();
    int failed = 0;

    // The vector window on a pair of this category, else the first two shown variables.
    int pair = 0;
    for (int n = int(view.vectorPairs.size()); n >= 1; --n)
        if (view.VectorPairValid(n))
            pair = n;
    const QStringList shown = QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    if (pair == 0 && shown.size() >= 2 &&
        view.AddVectorPair(LeadingName(shown[0].toStdString()), LeadingName(shown[1].toStdString())))
        pair = int(view.vectorPairs.size());
    auto *vectors = static_cast<TFormVector *>(Command(main, "MenuItemVectors", ViewerTool::Vectors));
    if (vectors != nullptr)
        vectors->ApplyVectPair(pair);
    failed += !Save(vectors, folder, "vectors");
    CloseToolWindow(ViewerTool::Vectors);

    // The line probe across the picture's middle, and a frame probe at the first cell.
    view.ComputeExtents();
    const double y = (view.extents[1] + view.extents[3]) / 2;
    view.AddLineProbe(view.extents[0], y, view.extents[2], y);
    failed += !Save(Command(main, "MenuItemLineProbe", ViewerTool::LineProbe), folder, "line-probe");
    CloseToolWindow(ViewerTool::LineProbe);

    // The frame probe on the heat results beside these, which have several frames.
    const std::string current = main.CurrentFile();
    const QDir folderOfResults = QFileInfo(QString::fromStdString(current)).dir();
    const QStringList heat = folderOfResults.entryList({"*_nst.cgs"}, QDir::Files);
    if (!heat.isEmpty())
        main.OpenAnyCgsFile(folderOfResults.filePath(heat.first()).toStdString());
    if (view.NCells() > 0)
        view.AddFrameProbe(SideRight, view.cells[0].cx, view.cells[0].cy);
    failed += !Save(Command(main, "MenuItemFrameProbe", ViewerTool::FrameProbe), folder, "frame-probe");
    CloseToolWindow(ViewerTool::FrameProbe);
    if (!heat.isEmpty())
        main.OpenAnyCgsFile(current);
    return failed;
}

}  // namespace viewer
