/*
 * Registers the vector parameter window, the reference value window and the line and frame probes.
 * The vector window reaches the reference frame, the value window and the pair dialog through
 * callbacks set here, so these links are made in one place. The value window in turn looks up the
 * vector window to use as its owner. The probe entries just forward the registry's calls to their
 * windows.
 */
#include "viewer/ui/tools/RegisterVectorsProbes.h"

#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/tools/AddVect.h"
#include "viewer/ui/tools/FrameProbe.h"
#include "viewer/ui/tools/LinProbe.h"
#include "viewer/ui/tools/RefVectInput.h"
#include "viewer/ui/tools/VectParam.h"

namespace viewer {

namespace {

// The picture is redrawn before the controls are updated. The main window is held by reference and
// must outlive the callback.
std::function<void()> MainRedraw(TFormFieldscopeDraw &main) {
    return [&main] {
        main.RedrawView();
        main.InspectScreenCallback();
    };
}

}  // namespace

void RegisterVectorWindows() {
    ToolWindowEntry vectors;
    vectors.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormVector(main.View(), MainRedraw(main));
        // Asks the frame each time and keeps no copy, so the vector window sees changes made
        // elsewhere, such as from the main window.
        form->refFrameVisible = [&main] { return main.RefVect().isVisible(); };
        // Opening and closing the frame both change what the main window's controls should show,
        // so they are updated after either branch.
        form->showRefFrame = [&main](bool on) {
            if (on)
                main.RefVect().OpenVectScale();
            else
                main.RefVect().CloseVectScale(true);
            main.InspectScreenCallback();
        };
        // Goes through the registry, so the value window is created by the entry registered below.
        form->openValueWindow = [&main] { ShowToolWindow(ViewerTool::ReferenceValue, main); };
        form->closeValueWindow = [] { CloseToolWindow(ViewerTool::ReferenceValue); };
        form->askPair = [&main](QWidget *owner, std::string &vx, std::string &vy) {
            return ShowAddVector(main.View(), owner, vx, vy);
        };
        return form;
    };
    vectors.refresh = [](QWidget &window) { static_cast<TFormVector &>(window).RefreshFormVector(); };
    RegisterToolWindow(ViewerTool::Vectors, vectors);

    ToolWindowEntry value;
    value.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        // Looked up when the value window is created: it is centred on the vector window if that
        // is open, otherwise on the main window.
        QWidget *owner = OpenedToolWindow(ViewerTool::Vectors);
        return new TFormRefVectInput(main.View(), MainRedraw(main), owner ? owner : &main);
    };
    RegisterToolWindow(ViewerTool::ReferenceValue, value);
}

void RegisterLineAndFrameProbes() {
    ToolWindowEntry line;
    line.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormLinProbe(main.View(), MainRedraw(main));
    };
    line.refresh = [](QWidget &window) { static_cast<TFormLinProbe &>(window).RefreshProbesList(); };
    line.reload = [](QWidget &window) { static_cast<TFormLinProbe &>(window).ReloadProbesList(); };
    line.position = [](QWidget &window, int n) { static_cast<TFormLinProbe &>(window).PositionList(n); };
    // Of the two probe windows, the line probe alone has a status panel for the registry to
    // update.
    line.showStatus = [](QWidget &window) { static_cast<TFormLinProbe &>(window).DisplayPanelStatus(); };
    RegisterToolWindow(ViewerTool::LineProbe, line);

    ToolWindowEntry frame;
    frame.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormFrameProbe(main.View(), MainRedraw(main));
    };
    frame.refresh = [](QWidget &window) { static_cast<TFormFrameProbe &>(window).RefreshProbesList(); };
    frame.reload = [](QWidget &window) { static_cast<TFormFrameProbe &>(window).ReloadProbesList(); };
    frame.position = [](QWidget &window, int n) { static_cast<TFormFrameProbe &>(window).PositionList(n); };
    RegisterToolWindow(ViewerTool::FrameProbe, frame);
}

}  // namespace viewer
