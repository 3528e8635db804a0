// Every folder of the viewer that has tool windows adds its windows here.
#include "viewer/ui/ViewerWindows.h"

#include "viewer/ui/Blend.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/tools/EdIzolines.h"
#include "viewer/ui/tools/Params.h"
#include "viewer/ui/tools/VarsList.h"
#include "viewer/ui/tools/Watch.h"

namespace viewer {

namespace {

// A tool window of viewer/ui/tools: made by its own Show function over the
// main view. It applies the translucency itself, so the table only disables it.
template <class Show>
ToolWindowEntry ToolsEntry(Show show, CloseGroup group,
                           std::function<void(QWidget &)> refresh = {}) {
    ToolWindowEntry entry;
    entry.create = [show](TFormFieldscopeDraw &main) -> QWidget * {
        return show(main.View(), [&main] { main.RedrawView(); });
    };
    entry.group = group;
    entry.translucent = false;
    entry.refresh = std::move(refresh);
    return entry;
}

void RegisterToolsWindows() {
    RegisterToolWindow(ViewerTool::DisplayParameters,
                       ToolsEntry(&TFormParams::ShowFormParams, CloseGroup::DataViews,
                                  [](QWidget &w) { static_cast<TFormParams &>(w).RefreshParam(); }));
    RegisterToolWindow(ViewerTool::Contours,
                       ToolsEntry(&TFormIzolines::ShowFormIzolines, CloseGroup::DataViews));
    RegisterToolWindow(ViewerTool::UserVariables,
                       ToolsEntry(&TFormVarsList::ShowFormVarsList, CloseGroup::Session));
    RegisterToolWindow(ViewerTool::Watch,
                       ToolsEntry(&TFormWatch::ShowFormWatch, CloseGroup::Session));
}

}  // namespace

void RegisterViewerWindows() {
    RegisterBlendWindow();
    RegisterToolsWindows();
    RegisterMediaWindows();
}

}  // namespace viewer
