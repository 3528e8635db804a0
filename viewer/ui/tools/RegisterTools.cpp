/*
 * Fills the registry of tool windows with one entry of callbacks per ViewerTool. An entry's create
 * builds the window over the main window's view model and wires its callbacks back to the main
 * window; the other callbacks let the registry refresh, reload or position the window through a
 * plain QWidget. Windows that change the picture get MainRedraw as their way to show the result.
 * The watch window is also fed by WatchFeeder, an event filter on the main picture, and the 2D
 * probe takes over the mouse while it is open.
 */
#include "viewer/ui/tools/RegisterTools.h"

#include "viewer/model/Utils.h"
#include "viewer/ui/Dib.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/tools/Blocks.h"
#include "viewer/ui/tools/DiagNapr.h"
#include "viewer/ui/tools/EdIzolines.h"
#include "viewer/ui/tools/FBounds.h"
#include "viewer/ui/tools/Params.h"
#include "viewer/ui/tools/PointProbe.h"
#include "viewer/ui/tools/Probe2d.h"
#include "viewer/ui/tools/TraceProbe.h"
#include "viewer/ui/tools/VarsList.h"
#include "viewer/ui/tools/RegisterVectorsProbes.h"
#include "viewer/ui/tools/Watch.h"

#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <utility>

namespace viewer {

namespace {

// The main window redraws the picture and brings its controls up to date.
std::function<void()> MainRedraw(TFormFieldscopeDraw &main) {
    // Holds the main window by reference, so the callback must not be run after that window is
    // gone.
    return [&main] {
        main.RedrawView();
        main.InspectScreenCallback();
    };
}

// Feeds the watch window the values under the pointer on the main picture.
class WatchFeeder : public QObject {
  public:
    // The watch window is the parent, so the feeder is deleted with it and Qt then drops the event
    // filter. That keeps the watch reference from outliving its window.
    WatchFeeder(TFormFieldscopeDraw &main, TFormWatch &watch) : QObject(&watch), main(main), watch(watch) {}

  protected:
    // Watches without consuming: false lets the picture handle the event as usual. The queued call
    // belongs to this object, so Qt discards it if the watch window is deleted before it runs.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Leave)
            watch.ClearValues();
        else if (event->type() == QEvent::MouseMove)
            // After the main window has taken the pointer's position.
            QMetaObject::invokeMethod(this, [this] { Show(); }, Qt::QueuedConnection);
        return false;
    }

  private:
    void Show() {
        ViewComplete &view = main.View();
        // Without data, under a redraw lock or in quick drawing nothing is looked up, and the
        // watch window keeps what it last showed.
        if (!main.HasData() || view.redrawLock > 0 || view.quickDraw)
            return;
        double u = 0, v = 0, x = 0, y = 0;
        // The pointer goes through two mappings: from screen to picture coordinates u, v, then to
        // the x, y that the watch window is given.
        view.ScreenToPicture(main.SideX(), main.SideY(), u, v);
        view.Unproject(u, v, x, y);
        std::int32_t cell = 0;
        // Without a slot the cell stays 0, and the watch window still gets the position.
        if (view.Slot() != nullptr) {
            cell = view.Slot()->GetSlotOwner(main.MouseX(), main.MouseY());
            view.CheckCellNumber(cell);
        }
        watch.DisplayVariables(cell, x, y);
    }

    TFormFieldscopeDraw &main;
    TFormWatch &watch;
};

}  // namespace

void RegisterToolsWindows() {
    ToolWindowEntry params;
    params.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormParams(main.View(), MainRedraw(main));
    };
    // The cast relies on the registry passing a window that this entry's own create made. The same
    // holds for the casts in the entries below, so a create and its callbacks must name the same
    // class.
    params.refresh = [](QWidget &window) { static_cast<TFormParams &>(window).RefreshParam(); };
    RegisterToolWindow(ViewerTool::DisplayParameters, params);

    ToolWindowEntry contours;
    // Returns null when no variable is active, so whoever opens this window must be ready to get
    // none. Index 0 is a valid variable; a negative one means none.
    contours.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        if (main.View().activeVariable < 0)
            return nullptr;
        return new TFormIzolines(main.View(), MainRedraw(main));
    };
    RegisterToolWindow(ViewerTool::Contours, contours);

    ToolWindowEntry bounds;
    // The data is loaded before the window is handed over, so its first show already has the
    // values.
    bounds.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormBounds(main.View(), MainRedraw(main));
        form->LoadData();
        return form;
    };
    bounds.refresh = [](QWidget &window) { static_cast<TFormBounds &>(window).RefreshBounds(); };
    // Another boundary picked on the picture.
    bounds.reload = bounds.refresh;
    RegisterToolWindow(ViewerTool::BoundaryValues, bounds);

    ToolWindowEntry calculator;
    calculator.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormVarsList(main.View(), MainRedraw(main));
        // The window reports a variable by number; the main window wants the leading part of its
        // name, so it is looked up here at the time of the change.
        form->variablesChanged = [&main](int number) {
            main.VariablesChangedCallback(LeadingName(main.View().VariableName(number)));
        };
        return form;
    };
    RegisterToolWindow(ViewerTool::UserVariables, calculator);

    ToolWindowEntry blocks;
    blocks.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormBlocksList(main.View(), MainRedraw(main));
        // Closing the list blanks stage title 3, which would otherwise stay behind without its
        // window. The materials window does the same with title 2.
        form->closed = [&main] { main.SetStageTitle(3, QString()); };
        return form;
    };
    blocks.position = [](QWidget &window, int block) {
        static_cast<TFormBlocksList &>(window).PositionBlocksList(block);
    };
    RegisterToolWindow(ViewerTool::BlocksList, blocks);

    ToolWindowEntry materials;
    materials.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormMaterials(main.View(), MainRedraw(main));
        // The guarded pointer covers both a button that was not found and one already deleted when
        // the window closes.
        QPointer<QToolButton> button = main.findChild<QToolButton *>("SpeedButtonMatColors");
        // Closing by whatever route must undo what the open window stood for: the title is
        // blanked, the button comes up and the materials picture is switched off.
        form->closed = [&main, button] {
            main.SetStageTitle(2, QString());
            if (button)
                button->setChecked(false);
            main.SetMaterialsPicture(false);
        };
        return form;
    };
    materials.positionName = [](QWidget &window, const std::string &name) {
        static_cast<TFormMaterials &>(window).PositionList(name);
    };
    RegisterToolWindow(ViewerTool::MaterialColors, materials);

    ToolWindowEntry contrast;
    contrast.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormColorsInt(main.View(), MainRedraw(main));
        // Sets the starting state from the active variable; later changes arrive through
        // contrastAllowed.
        form->SetContrSpectrAllowed(main.View().activeVariable >= 0);
        return form;
    };
    contrast.contrastAllowed = [](QWidget &window, bool allowed) {
        static_cast<TFormColorsInt &>(window).SetContrSpectrAllowed(allowed);
    };
    RegisterToolWindow(ViewerTool::Contrast, contrast);

    ToolWindowEntry point;
    point.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormPointProbe(main.View(), MainRedraw(main));
    };
    point.refresh = [](QWidget &window) { static_cast<TFormPointProbe &>(window).RefreshProbesList(); };
    point.reload = [](QWidget &window) { static_cast<TFormPointProbe &>(window).ReloadProbesList(); };
    point.position = [](QWidget &window, int n) { static_cast<TFormPointProbe &>(window).PositionList(n); };
    RegisterToolWindow(ViewerTool::PointProbe, point);

    ToolWindowEntry trace;
    trace.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormTraceProbe(main.View(), MainRedraw(main));
    };
    trace.refresh = [](QWidget &window) { static_cast<TFormTraceProbe &>(window).RefreshProbesList(); };
    trace.reload = [](QWidget &window) { static_cast<TFormTraceProbe &>(window).ReloadProbesList(); };
    trace.position = [](QWidget &window, int n) { static_cast<TFormTraceProbe &>(window).PositionList(n); };
    // Counting and progress let a running trace report to its window; no other entry here sets
    // these two callbacks.
    trace.counting = [](QWidget &window, bool on) {
        static_cast<TFormTraceProbe &>(window).ShowTraceCounting(on);
    };
    trace.progress = [](QWidget &window, double fraction) {
        static_cast<TFormTraceProbe &>(window).DisplayProgress(fraction);
    };
    RegisterToolWindow(ViewerTool::TraceProbe, trace);

    ToolWindowEntry probe2d;
    probe2d.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormProbe2d(main.View(), MainRedraw(main));
        MouseTools &tools = main.Tools();
        form->UseArea(tools.area);
        // The text is stored under its number first, then that number is shown; the other way
        // round the old text would appear.
        form->showPrompt = [&tools](int n, const QString &text) {
            tools.SetPrompt(n, text);
            tools.ShowPrompt(n);
        };
        form->showRect = [&tools](const QRect &rect) { tools.ShowAreaRect(rect); };
        QPointer<TFormProbe2d> window = form;
        // While the window owns the mouse its close lets it go; another mode
        // that takes the mouse closes the window, whose life is its mode.
        auto owns = std::make_shared<bool>(true);
        // The flag is shared with the second callback of Install. When the user closes the window
        // it is still true, so exchange clears it and the mouse is released once. When another
        // mode takes the mouse, the flag is cleared before close(), so this close does not release
        // the mouse the new mode has just taken.
        form->closed = [&tools, owns] {
            if (std::exchange(*owns, false))
                tools.Release();
        };
        // The first callback receives mouse events, the second runs when the mouse is taken away.
        // Both hold the window through a QPointer, since the mouse tools can outlive it. Dragging
        // the picture is switched off at Start and on again at End; other events leave it alone.
        tools.Install(
            [window, &main](int event) {
                if (window)
                    window->MouseProc(event, main.MouseX(), main.MouseY());
                // A drag grows the rectangle instead of moving the picture.
                if (event == MouseTools::Start || event == MouseTools::End)
                    main.pictureDragAllowed = event == MouseTools::End;
            },
            [window, owns] {
                *owns = false;
                if (window)
                    window->close();
            });
        return form;
    };
    RegisterToolWindow(ViewerTool::Probe2d, probe2d);

    ToolWindowEntry radiation;
    radiation.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        return new TFormDiagNapr(main.View(), MainRedraw(main));
    };
    radiation.refresh = [](QWidget &window) { static_cast<TFormDiagNapr &>(window).ShowProbeChart(); };
    radiation.position = [](QWidget &window, int n) {
        static_cast<TFormDiagNapr &>(window).PositionDiagramWindow(n);
    };
    RegisterToolWindow(ViewerTool::RadiationPattern, radiation);

    // These two fill in further entries of the same registry from their own source file.
    RegisterVectorWindows();
    RegisterLineAndFrameProbes();

    ToolWindowEntry watch;
    watch.create = [](TFormFieldscopeDraw &main) -> QWidget * {
        auto *form = new TFormWatch(main.View(), MainRedraw(main));
        QPointer<QToolButton> button = main.findChild<QToolButton *>("SpeedButtonOpenWatch");
        form->closed = [button] {
            if (button)
                button->setChecked(false);
        };
        // The filter sits on the picture widget itself, as pointer moves go there. If that widget
        // is not found, the watch window still opens but gets no values from the pointer.
        if (QWidget *picture = main.findChild<QWidget *>("PaintBoxMain"))
            picture->installEventFilter(new WatchFeeder(main, *form));
        return form;
    };
    RegisterToolWindow(ViewerTool::Watch, watch);
}

}  // namespace viewer
