// The main window's menus, buttons and the rule that sets their states.
#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/VarTabStrip.h"
#include "viewer/ui/ViewerWindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <utility>

namespace viewer {

namespace {

// The menu owns the new action, so nobody deletes it by hand. The object name is set apart from
// the caption because controls are looked up by name, as ApplyControlStates does with
// "MenuItemAnimation"; a changed caption leaves such lookups working.
QAction *Item(QMenu *menu, const char *name, const QString &text) {
    QAction *item = menu->addAction(text);
    item->setObjectName(name);
    return item;
}

}  // namespace

// Fills the menu pointers and toolActions that ApplyControlStates uses without a null test, so it
// has to run before the first InspectScreen. It is meant to run once per window: a second run
// would append every menu and every toolActions entry again.
void TFormFieldscopeDraw::BuildMenus() {
    menuFile = menuBar()->addMenu("File");
    menuFile->setObjectName("MenuItemFile");
    QAction *open = Item(menuFile, "MenuItemOpenAsNew", "Open");
    open->setShortcut(Qt::Key_F3);
    connect(open, &QAction::triggered, this, [this] {
        if (!CheckBusy())
            return;
        // The busy test returns before this line, so the two EnablePopUps calls stay paired. A
        // return added between them would leave the pop-ups switched off.
        EnablePopUps(false);
        OpenAnyCgsFile(false, "");
        EnablePopUps(true);
    });
    menuItemOpenAsPrevious = Item(menuFile, "MenuItemOpenAsPrevious", "Open As Previous");
    menuItemOpenAsPrevious->setShortcut(Qt::Key_F4);
    menuItemOpenAsPrevious->setVisible(false);
    connect(menuItemOpenAsPrevious, &QAction::triggered, this, [this] {
        // The order matters: CheckReadDataOk is asked only after CheckBusy has let the command
        // through.
        if (CheckBusy() && CheckReadDataOk())
            OpenAnyCgsFile(true, "");
    });
    menuFile->addSeparator();
    menuItemOpenViewFile = Item(menuFile, "MenuItemOpenViewFile", "Open View File");
    connect(menuItemOpenViewFile, &QAction::triggered, this, [this] { OpenViewFile(""); });
    menuItemSaveViewFile = Item(menuFile, "MenuItemSaveViewFile", "Save View File");
    connect(menuItemSaveViewFile, &QAction::triggered, this, [this] { SaveViewFile(false); });
    menuItemSaveViewFileAs = Item(menuFile, "MenuItemSaveViewFileAs", "Save View File As...");
    connect(menuItemSaveViewFileAs, &QAction::triggered, this, [this] { SaveViewFile(true); });
    menuItemLoadModelAs = Item(menuFile, "MenuItemLoadModelAs", "Load Model As ");
    menuItemLoadModelAs->setShortcut(Qt::CTRL | Qt::Key_M);
    connect(menuItemLoadModelAs, &QAction::triggered, this, [this] { LoadLastModel(); });
    menuItemLoadModel = Item(menuFile, "MenuItemLoadModel", "Load Model");
    connect(menuItemLoadModel, &QAction::triggered, this, [this] { OpenViewFileAsModel(""); });
    menuItemSaveModelAs = Item(menuFile, "MenuItemSaveModelAs", "Save Model As...");
    connect(menuItemSaveModelAs, &QAction::triggered, this, [this] { SaveViewFileAsModel(); });
    QAction *modelInfo = Item(menuFile, "MenuItemModelInfo", "Model Info");
    connect(modelInfo, &QAction::triggered, this, [this] { ShowModelInfo(""); });
    // View and model files are a user's way to keep a set-up view, so their
    // commands are shown; "Load Model As " only once there is a last model file.
    menuItemLoadModelAs->setVisible(false);
    menuItemFilesSeparator = menuFile->addSeparator();
    // Entries are numbered from 1, as ReadFromRecentFile expects, while the array starts at 0:
    // entry 1 is "MenuItemFile1", has Ctrl+F3 and is stored at index 0.
    for (int n = 1; n <= RecentFiles::Count; ++n) {
        QAction *item = Item(menuFile, "", QString::number(n));
        item->setObjectName("MenuItemFile" + QString::number(n));
        if (n == 1)
            item->setShortcut(Qt::CTRL | Qt::Key_F3);
        // n is captured by value because the action fires long after the loop variable is gone.
        connect(item, &QAction::triggered, this, [this, n] { ReadFromRecentFile(n); });
        menuItemFiles[std::size_t(n - 1)] = item;
    }
    menuFile->addSeparator();
    // Leaves through QWidget::close, so Exit passes through closeEvent just as the window's own
    // close button does.
    connect(Item(menuFile, "MenuItemExit", "Exit"), &QAction::triggered, this, &QWidget::close);

    struct Tool {
        const char *name, *text;
        ViewerTool window;
    };
    // Every command made here also lands in toolActions, the list ApplyControlStates walks to
    // enable or disable tool commands. A tool command added to a menu without this helper would
    // miss that.
    auto addTool = [this](QMenu *menu, const Tool &t) {
        QAction *item = Item(menu, t.name, t.text);
        // Copied out because t usually refers to a temporary that is gone when the action fires;
        // the inner lambda must not hold a reference to it.
        const ViewerTool window = t.window;
        connect(item, &QAction::triggered, this, [this, window] { OpenTool(window); });
        toolActions.emplace_back(item, window);
        return item;
    };
    QMenuBar *bar = menuBar();
    const Tool flood{"MenuItemParams", "Flood", ViewerTool::DisplayParameters};
    // The caption given last is the one shown, so this item reads "Display parameters..." under
    // the "Flood" menu.
    addTool(bar->addMenu("Flood"), flood)->setText("Display parameters...");
    addTool(bar->addMenu("Contour"), {"MenuItemIzolines", "Contours...", ViewerTool::Contours});
    addTool(bar->addMenu("Vector"), {"MenuItemVectors", "Vectors...", ViewerTool::Vectors});
    QMenu *probe = bar->addMenu("Probe");
    probe->setObjectName("MenuItemProbe");
    addTool(probe, {"MenuItemPointProbe", "Point probe", ViewerTool::PointProbe});
    addTool(probe, {"MenuItemLineProbe", "Line probe", ViewerTool::LineProbe});
    // This item is kept in a member, like the radiation pattern and the integral, because
    // ApplyControlStates gives it a condition of its own.
    menuItemFrameProbe = addTool(probe, {"MenuItemFrameProbe", "Frame probe", ViewerTool::FrameProbe});
    addTool(probe, {"MenuItemTraceProbe", "Trace probe", ViewerTool::TraceProbe});
    menuItemRadiationPattern =
        addTool(probe, {"MenuItemRadiationPattern", "Radiation Pattern", ViewerTool::RadiationPattern});
    addTool(probe, {"MenuItemProbe2d", "2D probe", ViewerTool::Probe2d});
    addTool(bar->addMenu("Block"), {"MenuItemBlock", "Blocks...", ViewerTool::BlocksList});
    addTool(bar->addMenu("Calculator"),
            {"MenuItemCalculator", "User variables...", ViewerTool::UserVariables});
    QMenu *picture = bar->addMenu("Picture");
    // The action that stands for the whole menu: disabling it shuts off everything inside, even
    // "Translucency Windows", whose own item does not depend on data.
    menuItemPicture = picture->menuAction();
    menuItemPicture->setObjectName("MenuItemPicture");
    addTool(picture, {"MenuItemContrast", "Contrast", ViewerTool::Contrast});
    addTool(picture, {"MenuItemBlend", "Translucency Windows", ViewerTool::Translucency});
    menuItemIntegral =
        addTool(bar->addMenu("Integral"), {"MenuItemIntegral", "Integral...", ViewerTool::Integral});
}

// Opens a tool window after the checks its kind needs. Menu items are already greyed by
// ApplyControlStates, but the data and busy tests are repeated here at the moment of the command.
void TFormFieldscopeDraw::OpenTool(ViewerTool which) {
    const bool needsFrame = which != ViewerTool::Translucency && which != ViewerTool::Contrast &&
                            which != ViewerTool::Integral;
    // CheckBusy is asked only when data are loaded; without data the command ends silently.
    // Translucency, contrast and integral skip both tests.
    if (needsFrame && (!dataLoaded || !CheckBusy()))
        return;
    const bool probe = which == ViewerTool::PointProbe || which == ViewerTool::LineProbe ||
                       which == ViewerTool::FrameProbe || which == ViewerTool::TraceProbe ||
                       which == ViewerTool::RadiationPattern || which == ViewerTool::Probe2d;
    // Probes and the user variables take turns. Choosing "Line probe" while the user variables are
    // open closes those first, and choosing the user variables closes the probes.
    if (probe || which == ViewerTool::UserVariables) {
        CloseAllProbes();
        CloseToolWindow(ViewerTool::UserVariables);
    }
    // The blocks window takes Shift+clicks on the picture; its close clears the prompt.
    if (ShowToolWindow(which, *this) && which == ViewerTool::BlocksList)
        SetStageTitle(3, "Shift+Click to select block.");
    // A new line starts with the command, never at a start picked before it.
    if (which == ViewerTool::LineProbe)
        CancelLineProbeStart();
}

// Switching on moves to the first tab, opens the window and only then turns the picture over.
// Switching off merely closes the window here; the user's variable is brought back by
// SetMaterialsPicture(false).
void TFormFieldscopeDraw::ShowMaterials(bool on) {
    if (on) {
        // The materials are coloured on the first variable's picture; the
        // user's own variable comes back when the window closes.
        std::string userVariable;
        // On the first tab already, userVariable stays empty and there is nothing to bring back
        // later. On the third tab (index 2) its caption is noted before index 0 replaces it, since
        // afterwards it could no longer be read from the strip.
        if (tabControlVariable->count() > 0 && tabControlVariable->currentIndex() != 0) {
            userVariable = tabControlVariable->tabText(tabControlVariable->currentIndex()).toStdString();
            CloseInfoWindows(0);
            tabControlVariable->setCurrentIndex(0);
            SetActiveVariable();
        }
        if (dataLoaded && ShowToolWindow(ViewerTool::MaterialColors, *this)) {
            // Stored only once the window is open. SetMaterialsPicture(true) leaves the name
            // alone; it is used up when the picture is switched off.
            variableBeforeMaterials = userVariable;
            SetStageTitle(2, "Shift+Click to select block.");
            SetMaterialsPicture(true);
        } else {
            // No window opened, so the button must not stay pressed as if the materials were
            // shown.
            speedButtonMatColors->setChecked(false);
        }
    } else {
        CloseToolWindow(ViewerTool::MaterialColors);
    }
    InspectScreen(1);
}

// The flag is set before the closing InspectScreen, because ApplyControlStates reads it to decide
// whether the contrast window is allowed.
void TFormFieldscopeDraw::SetMaterialsPicture(bool on) {
    materialsPicture = on;
    if (!on && !variableBeforeMaterials.empty())
        FillVarsTabs(std::exchange(variableBeforeMaterials, {}));
    SetActiveVariable();
    view.Redraw();
    // The legend and the contrast window follow the picture.
    InspectScreen(inspectState);
}

// One handler for all the per-side picture flags: the member pointer names the flag, the side
// picks the half. For example left = true with &HalfItemsType::grid writes view.halfItems[0].grid.
void TFormFieldscopeDraw::SetHalfFlag(bool left, bool HalfItemsType::*flag, bool on) {
    // InspectScreen lowers uiEventsEnabled while it sets the buttons, so a setChecked made there
    // cannot come back here as a user's click.
    if (!uiEventsEnabled || !dataLoaded)
        return;
    const bool contours = flag == &HalfItemsType::isolines;
    const bool vectors = flag == &HalfItemsType::vectors;
    // Contours need a variable. The flag stays as it was, and InspectScreen puts the clicked
    // button back to match it.
    if (contours && view.activeVariable < 0) {
        InspectScreen(inspectState);
        return;
    }
    // The first contours or vectors need their window to set them up.
    if (on && contours && view.ActiveItem().isoValues.empty() && !OpenedToolWindow(ViewerTool::Contours))
        ShowToolWindow(ViewerTool::Contours, *this);
    // Without an active pair the arrows have nothing to draw: the pair is chosen there.
    if (on && vectors && (view.vectorPairs.empty() || view.activePair == 0))
        ShowToolWindow(ViewerTool::Vectors, *this);
    // Written whether or not a setup window was opened above, and before InspectScreen, which
    // copies the flags back onto the buttons.
    view.halfItems[left ? 0 : 1].*flag = on;
    view.Redraw();
    InspectScreen(inspectState);
}

// The frames keep their shown flags themselves: closed by CloseInfoWindows,
// a frame comes back with the next data that can show it.
void TFormFieldscopeDraw::SyncFrameButtons() {
    speedButtonLegend->setChecked(frameLegend->isVisible());
    speedButtonVectScale->setChecked(frameRefVect->isVisible());
}

// Gathers the facts about the view, lets InspectRules turn them into ControlStates and hands these
// to ApplyControlStates. The state is remembered so that callers can refresh the controls with
// InspectScreen(inspectState) without changing it.
void TFormFieldscopeDraw::InspectScreen(int state) {
    inspectState = state;
    InspectInputs in;
    in.state = state;
    in.hasData = dataLoaded;
    in.polyline = view.contentKind == ViewMain::ContentPolylines;
    in.symmetric = view.symmetric;
    in.frameCount = int(view.frames.size());
    in.integralSeries = view.HasSeries();
    in.radiationPattern = view.radiationPattern;
    // Uniform arrows have no scale a reference arrow could show.
    const VectParamType *activePair = view.ActiveVectorParams();
    // The pointer is null when there is no active pair, which counts as not to scale.
    in.activePairToScale = activePair != nullptr && activePair->relativeSize;
    in.reloadAllowed = reloadAllowed;
    // Only the file name counts, in any case: "run/RESULTS.DAT" matches, "run/Results.dat.bak"
    // does not.
    in.resultsDat = QFileInfo(QString::fromStdString(currentFile))
                        .fileName()
                        .compare("Results.dat", Qt::CaseInsensitive) == 0;
    in.has3dData = view.Has3dData();
    in.threeDFlag = view.threeD;
    // The old value is put back rather than true, so a call made while events are already off does
    // not switch them on early.
    const bool previous = uiEventsEnabled;
    uiEventsEnabled = false;
    ApplyControlStates(InspectRules(in));
    uiEventsEnabled = previous;
}

// Writes the decided states to the controls. Whether a control is enabled comes mostly from s, but
// pressed buttons are read from the view, so the view must be up to date before the call.
void TFormFieldscopeDraw::ApplyControlStates(const ControlStates &s) {
    menuFile->setEnabled(s.file);
    for (QAction *item : {menuItemOpenAsPrevious, menuItemSaveViewFile, menuItemSaveViewFileAs,
                          menuItemSaveModelAs, menuItemLoadModel, menuItemLoadModelAs,
                          menuItemPicture})
        item->setEnabled(s.dataMenus);
    // The recording menu is the media folder's, added after the window is built.
    if (auto *animation = findChild<QAction *>("MenuItemAnimation"))
        animation->setEnabled(s.frameTools);
    // A command whose window is not there yet stays disabled.
    for (const auto &[item, window] : toolActions) {
        // Most commands start from frameTools and are narrowed: with frameTools true and
        // frameProbe false, "Frame probe" is greyed while "Point probe" stays on. Integral and
        // translucency replace the value instead, as OpenTool opens them without asking for data.
        bool on = s.frameTools;
        if (item == menuItemFrameProbe)
            on = on && s.frameProbe;
        else if (item == menuItemRadiationPattern)
            on = on && s.radiationPattern;
        else if (item == menuItemIntegral)
            on = s.integral;
        else if (window == ViewerTool::Translucency)
            on = true;
        else if (window == ViewerTool::Contrast)
            on = s.dataMenus && s.frameTools;
        item->setEnabled(on && IsToolWindowRegistered(window));
    }
    if (s.clearTabs)
        tabControlVariable->Clear();
    groupBoxLeftSide->setVisible(s.leftSideVisible);
    groupBoxRightSide->setVisible(s.rightSideVisible);
    groupBoxLeftSide->setTitle(QString::fromStdString(s.leftCaption));
    groupBoxRightSide->setTitle(QString::fromStdString(s.rightCaption));
    comboBoxPolylines->setEnabled(s.polylines);
    for (int side = 0; side < 2; ++side) {
        const HalfItemsType &half = view.halfItems[side];
        // Same order as sideButtons: Flood, Contours, Vectors, Geom, Grid. The two must change
        // together, and index 1 below relies on contours being second, as they have their own
        // enabling rule.
        const bool pressed[5] = {half.fill, half.isolines, half.vectors, half.geometry, half.grid};
        for (int i = 0; i < 5; ++i) {
            QToolButton *button = sideButtons[std::size_t(side)][std::size_t(i)];
            button->setEnabled(i == 1 ? s.contours : s.sideButtons);
            button->setChecked(pressed[i]);
        }
    }
    for (QWidget *w : std::initializer_list<QWidget *>{comboBoxPresKind, speedButtonBounds,
                                                       speedButtonArrowValues, speedButtonLegend})
        w->setEnabled(s.displayButtons);
    // Sources 1 and 2 become list rows 0 and 1. Values outside are clamped first, so 0 gives row 0
    // and 5 gives row 1, never an invalid row.
    comboBoxPresKind->setCurrentIndex(std::clamp<int>(view.valueSource, 1, 2) - 1);
    speedButtonOpenWatch->setEnabled(s.displayButtons && IsToolWindowRegistered(ViewerTool::Watch));
    speedButtonMatColors->setEnabled(s.displayButtons && IsToolWindowRegistered(ViewerTool::MaterialColors));
    speedButtonVectScale->setEnabled(s.vectScale);
    speedButtonReload->setEnabled(s.reload);
    checkBoxAutoReload->setEnabled(s.reload);
    checkBoxAutoReload->setVisible(s.autoReloadVisible);
    groupBoxPlane->setEnabled(s.plane);
    // Both buttons are set from the one projection value, so at most one of them is pressed.
    speedButtonProectionNormal->setChecked(view.projection == 0);
    speedButtonProectionDiam->setChecked(view.projection == 1);
    speedButton3D->setEnabled(s.button3d && IsToolWindowRegistered(ViewerTool::View3d));
    speedButton3dLed->setEnabled(s.button3dLed && IsToolWindowRegistered(ViewerTool::Led3d));
    for (QWidget *w : navigationButtons)
        w->setEnabled(s.navigation);
    for (QToolButton *b : toolButtons)
        b->setEnabled(s.dataControls);
    // Set after the loop over toolButtons, so that this stricter condition has the last word on
    // the text buttons. A name not found in the panel is skipped.
    const bool textTools = s.dataControls && MouseTools::HasTextInput();
    for (const char *name : {"SpeedButtonText", "SpeedButtonTextNote", "SpeedButtonEditText"})
        if (auto *b = panelTools->findChild<QToolButton *>(name))
            b->setEnabled(textTools);
    speedButtonDrawTools->setEnabled(s.dataControls);
    frameColorMain->EnableColors(s.dataControls);
    frameWidthMain->EnableWidth(s.dataControls);
    frameMoveMain->SetMoveEnabled(s.navigation);
    frameRtfMain->SetRtfEnabled(s.dataControls);
    comboBoxCategoria->setEnabled(s.dataControls);
    speedButtonFrames->setEnabled(s.dataControls);
    listBoxFrames->setEnabled(s.dataControls);
    InspectButtonsMoveFrame(s.dataControls);
    // The rules only permit the reference arrow; it opens when the view also asks for it, and is
    // closed otherwise.
    if (s.vectScale && dataLoaded && view.refVectorVisible)
        frameRefVect->OpenVectScale();
    else
        frameRefVect->CloseVectScale(false);
    // There is no closing branch here, unlike for the reference arrow: a legend already open stays
    // when the condition fails.
    if (s.displayButtons && view.legendVisible && view.activeVariable >= 0)
        frameLegend->OpenLegend();
    // The flood contrast means nothing on the materials picture or a polyline.
    AllowToolWindowContrast(ViewerTool::Contrast,
                            !materialsPicture && view.contentKind != ViewMain::ContentPolylines);
    // Must follow the opening and closing above, because it reads whether the two frames are
    // visible. PositionPanels comes last, when it is settled what is shown.
    SyncFrameButtons();
    PositionPanels();
}

// isHidden asks about the panel itself, so the answer holds even while the main window is not
// shown, where isVisible would be false. The null test covers calls before the panel is built.
bool TFormFieldscopeDraw::DrawToolsVisible() const { return panelTools != nullptr && !panelTools->isHidden(); }

// The tools panel takes turns with the status box and the button that opens it. The lock is a
// counter, raised and lowered in pairs, so it can nest inside another holder's; the single Redraw
// comes after it is released.
void TFormFieldscopeDraw::MakeToolsVisible(bool visible) {
    ++view.redrawLock;
    // Sent before Switch, so that it reaches the tools while they are still in the old mode.
    mouseTools->Send(MouseTools::End);
    paintBoxStatus->setVisible(!visible);
    panelTools->setVisible(visible);
    speedButtonDrawTools->setVisible(!visible);
    mouseTools->Switch(visible ? MouseTools::Mode::Select : MouseTools::Mode::Idle);
    view.editMarks = visible;
    view.DeselectAll();
    --view.redrawLock;
    view.Redraw();
}

}  // namespace viewer
