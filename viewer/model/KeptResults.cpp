/*
 * Moves a view's results between the view, an in-memory copy and the set-aside stream numbers; an
 * empty copy marks a keeper already restored or dropped, which later calls leave alone.
 */
#include "viewer/model/KeptResults.h"

#include "viewer/model/FileUtils.h"

namespace viewer {

KeptResults::KeptResults(ViewComplete &view) : view(view), copy(view) {
    // Edits of the report since its frame was shown live only in its window.
    if (view.reportSave)
        report = view.reportSave();
    SetChannelNumbersAside();
}

KeptResults::~KeptResults() { Drop(); }

void KeptResults::Restore() {
    if (!copy)
        return;
    view.Clear(ViewMain::ClearAll);
    // Taken back after the clear, so that the clear cannot reach the files of these numbers.
    TakeBackChannelNumbers();
    const std::int16_t redrawLock = view.redrawLock, fileWork = view.fileWork;
    const std::int32_t drawPassCount = view.drawPassCount;
    view = *copy;
    copy.reset();
    view.redrawLock = redrawLock;
    view.fileWork = fileWork;
    view.drawPassCount = drawPassCount;
    if (view.reportLoad)
        view.reportLoad(report);
}

void KeptResults::DropKeepingCategoryParts() {
    if (!copy)
        return;
    // Numbers released here escape the deletion of set-aside files in Drop.
    for (const CategoriaItemType &category : copy->categories)
        if (category.viewStream != 0)
            ReleaseSetAsideNumber(category.viewStream);
    Drop();
}

void KeptResults::Drop() {
    if (!copy)
        return;
    copy.reset();
    DeleteSetAsideTempFiles();
}

}  // namespace viewer
