/*
 * Saves pictures of three tool windows, vectors, line probe and frame probe, by driving the main
 * window as a user would. For each tool the window is opened from its menu command, given a vector
 * pair or Shift+clicks on the main picture, saved and then closed. Clicks are aimed at fractions
 * of the picture's size and moved to the nearest pixel that shows a mesh cell, so they suit
 * different box sizes. The frame probe may switch to another results file for a while, and the
 * file open at the start is opened again afterwards.
 */
#include "viewer/ui/tools/VectorProbeScreenshots.h"

#include "foundation/KbdUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/ToolScreenshots.h"
#include "viewer/ui/tools/VectParam.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>

#include <climits>
#include <cstdio>

namespace viewer {

using tool_screenshots::Command;
using tool_screenshots::Save;

namespace {

// The pixel over a cell of the mesh nearest to the fraction (fx, fy) of the picture.
QPoint CellPixel(TFormFieldscopeDraw &main, double fx, double fy) {
    // Scans every second pixel in both directions and keeps the one with the smallest Manhattan
    // distance to the wanted point. With a 400 by 300 box and fractions 0.5 and 0.5 the target is
    // (200, 150); a cell pixel at (204, 150), distance 4, beats one at (202, 154), distance 6.
    // Equal distances keep the first one found.
    SlotPaintBox &box = main.PaintBoxMain();
    const QPoint wanted(int(fx * box.width()), int(fy * box.height()));
    QPoint best(-1, -1);
    int bestDistance = INT_MAX;
    for (int y = 0; y < box.height(); y += 2)
        for (int x = 0; x < box.width(); x += 2) {
            std::int32_t cell = box.OwnSlot().GetSlotOwner(x, y);
            main.View().CheckCellNumber(cell);
            const int distance = (QPoint(x, y) - wanted).manhattanLength();
            if (cell > 0 && distance < bestDistance) {
                best = {x, y};
                bestDistance = distance;
            }
        }
    // Still (-1, -1) when no pixel shows a cell; ShiftClickPicture takes a negative x as nothing
    // to click.
    return best;
}

// A Shift+click on the main picture, as a user places a probe.
void ShiftClickPicture(TFormFieldscopeDraw &main, QPoint at) {
    if (at.x() < 0)
        return;
    SlotPaintBox &box = main.PaintBoxMain();
    // Shift is reported through this source until the function returns, as the mouse events
    // themselves carry no modifier.
    ScopedModifierSource shift([] { return Qt::ShiftModifier; });
    const struct {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
    } steps[] = {{QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
                 {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton}};
    for (const auto &step : steps) {
        QMouseEvent event(step.type, at, box.mapToGlobal(at), step.button, step.buttons, Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
    }
    // Lets queued work from the click run before the next click or the picture.
    QApplication::processEvents();
}

}  // namespace

int WriteVectorProbeScreenshots(TFormFieldscopeDraw &main, const QString &folder) {
    ViewComplete &view = main.View();
    int failed = 0;

    // The vector window on a pair of this category, else the first two shown variables.
    int pair = 0;
    // Pair numbers start at 1. Counting down leaves the lowest valid one: with pairs 2 and 3 valid
    // out of 3, pair ends as 2. It stays 0 when none is valid.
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

    // Line probes placed as a user does: two Shift+clicks each on the picture.
    QWidget *line = Command(main, "MenuItemLineProbe", ViewerTool::LineProbe);
    ShiftClickPicture(main, CellPixel(main, 0.55, 0.35));
    ShiftClickPicture(main, CellPixel(main, 0.9, 0.45));
    ShiftClickPicture(main, CellPixel(main, 0.55, 0.6));
    ShiftClickPicture(main, CellPixel(main, 0.85, 0.7));
    failed += !Save(line, folder, "line-probe");
    CloseToolWindow(ViewerTool::LineProbe);

    // The frame probe on the heat results beside these, which have several frames.
    const std::string current = main.CurrentFile();
    const QDir folderOfResults = QFileInfo(QString::fromStdString(current)).dir();
    const QStringList heat = folderOfResults.entryList({"*_nst.cgs"}, QDir::Files);
    if (!heat.isEmpty())
        main.OpenAnyCgsFile(folderOfResults.filePath(heat.first()).toStdString());
    QWidget *frame = Command(main, "MenuItemFrameProbe", ViewerTool::FrameProbe);
    ShiftClickPicture(main, CellPixel(main, 0.6, 0.4));
    ShiftClickPicture(main, CellPixel(main, 0.75, 0.55));
    failed += !Save(frame, folder, "frame-probe");
    CloseToolWindow(ViewerTool::FrameProbe);
    // Matches the condition of the switch above: without a heat file the first one was never left.
    if (!heat.isEmpty())
        main.OpenAnyCgsFile(current);
    return failed;
}

}  // namespace viewer
