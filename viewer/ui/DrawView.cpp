// The main window's layout, life cycle and settings.
#include "viewer/ui/DrawView.h"

#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "platform/IniFile.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/Cursors.h"
#include "viewer/ui/DrTxtAttr.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/PassPump.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrPickers.h"
#include "viewer/ui/frames/FrRefVect.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/InpText.h"
#include "viewer/ui/PopUpWnd.h"
#include "viewer/ui/RowWrapLayout.h"
#include "viewer/ui/SlotPaintBox.h"
#include "viewer/ui/VarTabStrip.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/WaitPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace viewer {

namespace {

const QString BoxTitle = "Glimra VIEW";
const QString Caption = "Glimra VIEW   ";
const QColor MoneyGreen(0xc0, 0xdc, 0xc0);

// The status line: the view's text with its style codes.
class StatusPaintBox : public QWidget {
  public:
    explicit StatusPaintBox(QWidget *parent) : QWidget(parent) {}
    // Only a repaint is asked for here. The codes in the text are read again at each paint.
    void SetText(const QString &shown) {
        text = shown;
        update();
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        DrawAttributedLine(painter, rect().adjusted(4, 0, 0, 0), text);
    }

  private:
    QString text;
};

// The button belongs to its parent, which deletes it. It takes no keyboard focus, so a click on it
// leaves the focus where it was.
QToolButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint,
                    bool checkable = false) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Makes a hidden notice that lies in no layout. Its size is fitted to the text once, here, so a
// caller that sets a longer text has to adjust the size itself, and a caller that wants it
// elsewhere has to move it.
QLabel *ColouredPanel(QWidget *parent, const char *name, const QString &text,
                      const QString &style) {
    auto *panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setStyleSheet(style);
    panel->setAlignment(Qt::AlignCenter);
    panel->adjustSize();
    panel->hide();
    return panel;
}

// The reader's progress goes to the wait panel and the application title.
class WaitPanelProgress final : public ReadProgressSink {
  public:
    void ShowBar(float fraction) override { UpdateWaitProgress(fraction); }
    void ShowTitle(const std::string &, int percent) override { ShowPercentInTitle(percent); }
    void RestoreTitle() override {}
};

// The view keeps a pointer to this object. Being static, it outlives the window.
WaitPanelProgress waitPanelProgress;

}  // namespace

// Builds the window in an order that later steps depend on: widgets first, then the view and its
// callbacks, then the floating frames, the mouse tools, the timer and last the settings.
// timerDepth is -1 until the parts are in place. uiEventsEnabled is switched on at the end of
// FirstActivation, so filling the controls before that does not set off the handlers that test it.
TFormFieldscopeDraw::TFormFieldscopeDraw(QWidget *parent) : QMainWindow(parent) {
    timerDepth = -1;
    setObjectName("FormFieldscopeDraw");
    commandLine = QCoreApplication::arguments();
    setWindowTitle(Caption);
    QApplication::setApplicationDisplayName(QString());
    InitCursors();
    // The picture and status widgets have to exist before the view is bound to them below.
    BuildLayout();

    view.Create(false, &FieldscopeIni());
    view.BindPaintBox(*paintBoxMain);
    view.statusSink = [this](const std::string &text) {
        // The cast holds because BuildLayout creates paintBoxStatus as a StatusPaintBox. The
        // member has a more general type, as that class is known to this file alone.
        static_cast<StatusPaintBox *>(paintBoxStatus)->SetText(QString::fromStdString(text));
    };
    // A user's wheel, drag or Esc may end a long pass; other work keeps input back.
    view.messagePump = [this] {
        // Input is let through only for a drawing pass that is neither locked nor part of file
        // work. In the other case Qt holds mouse and key events back and delivers them later,
        // while paints and timers still run.
        if (view.IsBusy() && view.redrawLock == 0 && view.fileWork == 0)
            PumpDuringPass(paintBoxMain, [this] { view.Slot()->NewSlotPass(); });
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    view.passesEnded = [] { HideBusyCursor(); };
    view.waitPanel = [this](const std::string &text) {
        // An empty text is the signal to take the panel away.
        if (text.empty())
            HideWaitPanel();
        else
            ShowWaitPanel(paintBoxMain, QString::fromStdString(text));
    };
    view.drawingNotification = [this](bool busy) {
        // A note in the panel stays for its time.
        if (panelWorking->text() != "Working...")
            return;
        panelWorking->setVisible(busy);
        // repaint() paints at once. An update() would wait for the event loop, which may not be
        // reached until the long drawing is over.
        panelWorking->repaint();
    };
    view.refreshCallbacks = [this] {
        // The view calls this when its state has changed in ways the surrounding windows show. The
        // frame pointers are read when the call comes, so the callback can be set before
        // BuildFloatingFrames has made them.
        SyncFrameButtons();
        frameLegend->RedrawLegend();
        frameRefVect->RedrawVectScale();
        RefreshToolWindows();
    };
    view.reportCallback = [this](const std::string &text) { frameRtfMain->FormatText(text); };
    view.reportSave = [this] {
        // An empty report is stored as an empty byte array rather than as a rich text document
        // without content. reportLoad takes the empty array as the order to clear the report.
        return frameRtfMain->IsEmpty() ? QByteArray() : frameRtfMain->RichText();
    };
    view.reportLoad = [this](const QByteArray &rtf) {
        // A report that the frame refuses is treated like an empty one, so the text of the
        // previous frame does not stay beside a new picture.
        if (rtf.isEmpty() || !frameRtfMain->SetRichText(rtf))
            frameRtfMain->ClearRtf();
    };
    // The frames come before view.Clear, because refreshCallbacks uses both of them without a
    // check for null.
    BuildFloatingFrames();
    view.progress = &waitPanelProgress;
    view.Clear(0);
    SetCursorPair(1, 2);
    ShowPictureCursor(paintBoxMain);
    // The tools keep references to this window and its view, so they are made once the view has
    // been created. The tool buttons built earlier reach them through `this` at the time of a
    // click.
    mouseTools = std::make_unique<MouseTools>(*this);
    InitTextInput();
    // The text input is shared by the MouseTools objects while this function captures the window.
    // The destructor therefore replaces it with an empty one.
    MouseTools::SetTextInput([this](QWidget *owner, int flags, const TextParamType &params,
                                    const ApplyTextProc &apply) {
        ShowTextInput(owner, view, flags, params, apply, [this] { view.Redraw(); });
    });
    MakeToolsVisible(false);

    // Zero opens the timer for work. It goes back to -1 when the window closes or is destroyed.
    timerDepth = 0;
    timerAll.setInterval(100);
    connect(&timerAll, &QTimer::timeout, this, [this] { TimerTick(); });
    timerAll.start();

    // The settings are read after the layout is built, since the report's width is checked against
    // the minimum width of its panel.
    ReadSettings();
    InitPopUps(this);
    {
        int active = 255, inactive = 255;
        // The values are kept from 25 to 255, so a stored 0 becomes 25 and the window cannot be
        // made wholly transparent. A missing entry gives 255, which is opaque.
        active = std::clamp(FieldscopeIni().ReadInteger("BlendValues", "OnActive", 255), 25, 255);
        inactive =
            std::clamp(FieldscopeIni().ReadInteger("BlendValues", "OnInActive", 255), 25, 255);
        SetBlendValues(active, inactive);
    }
    ClearFileLoadedInfo();
    currentFile = FieldscopeIni().ReadString("LastFile", "FileName", "");
    recentFiles.Load(FieldscopeIni());
    lastModelFile = FieldscopeIni().ReadString("Files", "FileModel", "");
    // A model file that is gone from a fixed drive is forgotten. On a removable or network drive
    // it may only be out of reach for now, so its name is kept.
    if (!lastModelFile.empty() && !QFileInfo::exists(QString::fromStdString(lastModelFile)) &&
        !RecentFiles::OnRemovableOrNetworkDrive(lastModelFile))
        lastModelFile.clear();
    SetFilesList();
    addToRecentAllowed = true;
    InspectScreen(0);
}

TFormFieldscopeDraw::~TFormFieldscopeDraw() {
    // A window left open (one that refused to close) would outlive the view it works on.
    DestroyToolWindows();
    // This releases the function that captured this window. With the input empty, the text tools
    // do nothing.
    MouseTools::SetTextInput({});
    // The timer is stopped and timerDepth set back before the view is destroyed, so no tick works
    // on a view that is half taken down.
    timerAll.stop();
    timerDepth = -1;
    InitPopUps(nullptr);
    view.Destroy();
}

void TFormFieldscopeDraw::ReadSettings() {
    const platform::IniFile &ini = FieldscopeIni();
    // Values beyond what the windows accept are clamped, never range errors.
    view.markPointsSize = std::uint16_t(std::clamp(ini.ReadInteger("MarkingPoints", "Size", 2), 2, 7));
    view.longNames = ini.ReadBool("Variables", "ShowLong", true);
    view.legendFont = ini.ReadString("Legend", "Font", "");
    view.dynamicLegendCursor = ini.ReadBool("Legend", "IsArrow", true);
    view.refVectorFont = ini.ReadString("RefVector", "Font", "");
    view.refVectorWidth = ini.ReadString("RefVector", "Width", "");
    // Zero stands for a width that was never stored, and then the default stays. Otherwise 5000
    // becomes 1000, and 90 becomes 150, the minimum set in BuildPanelRtf.
    const int reportWidth = ini.ReadInteger("Report", "Width", 0);
    if (reportWidth > 0)
        rtfWidth = std::clamp(reportWidth, panelRtf->minimumWidth(), 1000);
}

void TFormFieldscopeDraw::WriteSettings() {
    platform::IniFile &ini = FieldscopeIni();
    // geometry() is the client area without the window frame. PlaceOnFirstShow gives it back
    // through setGeometry, which uses the same measure, so the window does not creep by the height
    // of its title bar from run to run.
    const QRect r = geometry();
    ini.WriteInteger("MainWindow", "Top", r.top());
    ini.WriteInteger("MainWindow", "Left", r.left());
    ini.WriteInteger("MainWindow", "Width", r.width());
    ini.WriteInteger("MainWindow", "Height", r.height());
    ini.WriteBool("MainWindow", "IsMaximized", isMaximized());
    ini.WriteInteger("MarkingPoints", "Size", view.markPointsSize);
    int active = 255, inactive = 255;
    // The values are asked from the module that applies them, so a change made while the program
    // ran is stored and not what the constructor read.
    GetBlendValues(active, inactive);
    ini.WriteInteger("BlendValues", "OnActive", active);
    ini.WriteInteger("BlendValues", "OnInActive", inactive);
    ini.WriteBool("Variables", "ShowLong", view.longNames);
    ini.WriteInteger("Report", "Width", rtfWidth);
    ini.WriteString("Legend", "Font", view.legendFont);
    ini.WriteBool("Legend", "IsArrow", view.dynamicLegendCursor);
    ini.WriteString("RefVector", "Font", view.refVectorFont);
    ini.WriteString("RefVector", "Width", view.refVectorWidth);
    ini.WriteString("LastFile", "FileName", currentFile);
    ini.UpdateFile();
}

// Stacks the window from top to bottom: the top panel, the drawing area and the bottom panel. The
// drawing area holds the tools at the left and two nested splitters at the right. The inner one
// divides the picture from the frames list, the outer one divides both of these from the report.
void TFormFieldscopeDraw::BuildLayout() {
    BuildMenus();
    auto *central = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(BuildPanelTop());

    auto *panelDraw = new QWidget(central);
    panelDraw->setObjectName("PanelDraw");
    auto *drawLayout = new QHBoxLayout(panelDraw);
    drawLayout->setContentsMargins(0, 0, 0, 0);
    drawLayout->setSpacing(0);
    drawLayout->addWidget(BuildPanelTools());

    // This layout has no parent yet. It is filled first and handed to pictureArea further down,
    // which then also becomes the parent of the widgets in it.
    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->setSpacing(0);
    panelUnderPaintBox = new QWidget(panelDraw);
    panelUnderPaintBox->setObjectName("PanelUnderPaintBox");
    // A child widget does not paint its palette's background unless told to, so both this flag and
    // the white palette are needed.
    panelUnderPaintBox->setAutoFillBackground(true);
    QPalette white = panelUnderPaintBox->palette();
    white.setColor(QPalette::Window, Qt::white);
    panelUnderPaintBox->setPalette(white);
    auto *underLayout = new QVBoxLayout(panelUnderPaintBox);
    underLayout->setContentsMargins(0, 0, 0, 0);
    paintBoxMain = new SlotPaintBox(panelUnderPaintBox);
    paintBoxMain->setObjectName("PaintBoxMain");
    paintBoxMain->setMinimumSize(200, 150);
    // Without tracking Qt reports mouse moves only while a button is held. The coordinate
    // read-out, the area rectangle and the line band have to follow the mouse without one.
    paintBoxMain->setMouseTracking(true);
    // The window sees the picture's events in its own eventFilter before the picture handles them.
    paintBoxMain->installEventFilter(this);
    // A box of another size is drawn anew at the zoom the user chose.
    paintBoxMain->SetPaintHandler([this] {
        // A paint event can arrive while events are pumped during a drawing or a load. Drawing
        // then would start a second pass inside the first, so the handler leaves the box as it is.
        if (view.redrawLock > 0 || view.fileWork > 0 || view.IsBusy())
            return;
        // A changed size needs a new drawing, since the stored picture no longer fits. Otherwise
        // Paint alone is enough, for instance when the window is uncovered.
        if (view.Slot() != nullptr && view.Slot()->SlotSizeChanged())
            view.Redraw();
        view.Paint();
    });
    underLayout->addWidget(paintBoxMain);
    // The label floats over the picture and lies in no layout. It lets mouse events through, so it
    // does not interrupt the moves that place it.
    labelValue = new QLabel(paintBoxMain);
    labelValue->setObjectName("LabelValue");
    labelValue->setStyleSheet("background: #ffffe1; border: 1px solid gray; padding: 1px 3px;");
    labelValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    labelValue->hide();
    panelReloading = ColouredPanel(paintBoxMain, "PanelReloading", "Reloading...",
                                   "background: navy; color: white; font-weight: bold; padding: 4px;");
    panelVarCountError =
        ColouredPanel(paintBoxMain, "PanelVarCountError",
                      QString::fromUtf8("\xD0\xA1omputational error for this variable."),
                      "background: red; color: white; font-weight: bold; padding: 4px;");
    pictureColumn->addWidget(panelUnderPaintBox, 1);

    tabControlVariable = new VarTabStrip(panelDraw);
    tabControlVariable->setObjectName("TabControlVariable");
    // The strip asks this before it changes. A new variable would need a redraw during a running
    // pass, or would change the picture in the middle of a recording.
    tabControlVariable->Changing = [this] { return !view.IsBusy() && !recordingActive; };
    tabControlVariable->Changed = [this](int) {
        // A tab set by the program while uiEventsEnabled is off does not load anything. The code
        // that set it is then responsible for the drawing.
        if (uiEventsEnabled)
            TabChanged();
    };
    tabControlVariable->RightClicked = [this](QPoint at) { ShowVariablesMenu(at); };
    pictureColumn->addWidget(tabControlVariable);

    panelStatus = new QWidget(panelDraw);
    panelStatus->setObjectName("PanelStatus");
    // The stage title gets a line above the status line: side by side, the
    // two would cut each other's text.
    auto *statusColumn = new QVBoxLayout(panelStatus);
    statusColumn->setContentsMargins(2, 1, 2, 1);
    statusColumn->setSpacing(1);
    panelStage = new QLabel(panelStatus);
    panelStage->setObjectName("PanelStage");
    panelStage->setStyleSheet("background: #d4d0c8; padding: 2px;");
    panelStage->hide();
    statusColumn->addWidget(panelStage);
    auto *statusLayout = new QHBoxLayout;
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusColumn->addLayout(statusLayout);
    speedButtonDrawTools = Button(panelStatus, "SpeedButtonDrawTools", "Draw tools", "Draw tools");
    connect(speedButtonDrawTools, &QToolButton::clicked, this, [this] { MakeToolsVisible(true); });
    statusLayout->addWidget(speedButtonDrawTools);
    paintBoxStatus = new StatusPaintBox(panelStatus);
    paintBoxStatus->setObjectName("PaintBoxStatus");
    paintBoxStatus->setMinimumHeight(22);
    statusLayout->addWidget(paintBoxStatus, 1);
    speedButtonFrames = Button(panelStatus, "SpeedButtonFrames", "Frames", "Frames", true);
    // clicked comes from the user's press and not from setChecked, so SetFramesListVisible can set
    // the button without being called again.
    connect(speedButtonFrames, &QToolButton::clicked, this,
            [this](bool on) { SetFramesListVisible(on); });
    speedButtonFrames->hide();
    statusLayout->addWidget(speedButtonFrames);
    pictureColumn->addWidget(panelStatus);
    // The frames list and the report beside the picture, each behind a splitter.
    auto *pictureArea = new QWidget(panelDraw);
    pictureArea->setObjectName("PanelPicture");
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureArea->setLayout(pictureColumn);
    splitterFrames = new QSplitter(Qt::Horizontal, panelDraw);
    splitterFrames->setObjectName("SplitterFrames");
    splitterFrames->addWidget(pictureArea);
    splitterFrames->addWidget(BuildPanelFrames());
    // The picture has stretch 1 and the list 0, so a wider window gives its new pixels to the
    // picture and the list keeps its width.
    splitterFrames->setStretchFactor(0, 1);
    splitterFrames->setStretchFactor(1, 0);
    // Without this the user could drag a panel to nothing, and its button would still show it as
    // open. Hiding is left to the buttons.
    splitterFrames->setChildrenCollapsible(false);
    splitterRtf = new QSplitter(Qt::Horizontal, panelDraw);
    splitterRtf->setObjectName("SplitterRtf");
    splitterRtf->addWidget(splitterFrames);
    splitterRtf->addWidget(BuildPanelRtf());
    splitterRtf->setStretchFactor(0, 1);
    splitterRtf->setStretchFactor(1, 0);
    splitterRtf->setChildrenCollapsible(false);
    // The width the user drags to is remembered, so the panel has it again when it is hidden and
    // shown.
    connect(splitterRtf, &QSplitter::splitterMoved, this, [this] { rtfWidth = panelRtf->width(); });
    connect(splitterFrames, &QSplitter::splitterMoved, this, [this] { framesWidth = panelFrames->width(); });
    drawLayout->addWidget(splitterRtf, 1);
    mainLayout->addWidget(panelDraw, 1);
    mainLayout->addWidget(BuildPanelBottom());
    setCentralWidget(central);
    // The designed size, on a smaller screen as much of it as the screen offers.
    QSize size(1382, 740);
    // On a screen that offers 1280 by 1000 pixels the window becomes 1280 by 740. Without a known
    // screen the full size is used.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

QWidget *TFormFieldscopeDraw::BuildPanelTop() {
    auto *panelTop = new QWidget(this);
    panelTop->setObjectName("PanelTop");
    panelTop->setFixedHeight(50);
    auto *layout = new QHBoxLayout(panelTop);
    layout->setContentsMargins(8, 2, 8, 2);
    auto *cursorColumn = new QVBoxLayout;
    cursorColumn->setSpacing(4);
    labelCursorX = new QLabel(panelTop);
    labelCursorX->setObjectName("LabelCursorX");
    labelCursorY = new QLabel(panelTop);
    labelCursorY->setObjectName("LabelCursorY");
    // Both coordinate labels are bold, so that they stand out, and wide enough that short numbers
    // do not make the row jump.
    for (QLabel *label : {labelCursorX, labelCursorY}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setMinimumWidth(130);
        // The read-out comes and goes with the mouse; the row beside it stays put.
        QSizePolicy keep = label->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        label->setSizePolicy(keep);
        label->hide();
        cursorColumn->addWidget(label);
    }
    layout->addLayout(cursorColumn);
    comboBoxPolylines = new QComboBox(panelTop);
    comboBoxPolylines->setObjectName("ComboBoxPolylines");
    comboBoxPolylines->setMinimumWidth(180);
    comboBoxPolylines->hide();
    // currentIndexChanged also comes when the program fills the list, and with -1 when the list is
    // cleared. The two conditions keep those cases from being taken as the user's choice.
    connect(comboBoxPolylines, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (uiEventsEnabled && index >= 0)
            PolylineChanged(index);
    });
    layout->addWidget(comboBoxPolylines);
    layout->addStretch(1);
    // Up here: the bottom row has no room left for it.
    speedButtonMatColors = Button(panelTop, "SpeedButtonMatColors", "Materials", "Show materials", true);
    // Although clicked is not sent by setChecked, a press before the window has finished starting
    // would still arrive here. uiEventsEnabled stops it.
    connect(speedButtonMatColors, &QToolButton::clicked, this, [this](bool on) {
        if (uiEventsEnabled)
            ShowMaterials(on);
    });
    layout->addWidget(speedButtonMatColors);
    comboBoxCategoria = new QComboBox(panelTop);
    comboBoxCategoria->setObjectName("ComboBoxCategoria");
    comboBoxCategoria->setMinimumWidth(220);
    comboBoxCategoria->hide();
    // The same conditions as for the polylines apply: refilling the box, or clearing it to index
    // -1, must not change the category.
    connect(comboBoxCategoria, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (uiEventsEnabled && index >= 0)
            CategoryChanged(index);
    });
    layout->addWidget(comboBoxCategoria);
    speedButtonRtf = Button(panelTop, "SpeedButtonRtf", "Report", "Report", true);
    connect(speedButtonRtf, &QToolButton::clicked, this, [this](bool on) { SetRtfVisible(on); });
    layout->addWidget(speedButtonRtf);
    auto *logo = Button(panelTop, "SpeedButtonLogotip", "About", "About the viewer");
    connect(logo, &QToolButton::clicked, this, [this] {
        InfoBox(this,
                "Glimra VIEW\nResults viewer of the LED lamp design suite.\n"
                "Copyright 2012-2026",
                BoxTitle);
    });
    layout->addWidget(logo);
    // The busy panel covers the top left corner.
    panelWorking = ColouredPanel(panelTop, "PanelWorking", "Working...",
                                 "background: #c0dcc0; font-weight: bold; padding: 4px 8px;");
    // The panel is placed by move and raised by PositionPanels. It lies in no layout, so showing
    // or hiding it does not shift the controls beneath it.
    panelWorking->setMinimumSize(126, 31);
    panelWorking->move(0, 0);
    return panelTop;
}

// Builds the column of drawing tools from one table. Small functions make the click handler for
// each group of tools, so a new tool takes one more line in the table. The handlers capture
// `this`, because mouseTools does not exist yet while the panel is being built.
QWidget *TFormFieldscopeDraw::BuildPanelTools() {
    panelTools = new QWidget(this);
    panelTools->setObjectName("PanelTools");
    auto *layout = new QVBoxLayout(panelTools);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    struct Tool {
        const char *name, *text, *hint;
        std::function<void()> action;
    };
    auto tool = [this](MouseTools::Mode mode) { return [this, mode] { mouseTools->Switch(mode); }; };
    auto line = [this](std::uint8_t kind) {
        return [this, kind] {
            // The old mode is ended before drawKind changes, so a band still under way is closed
            // with the kind it was begun with. Switch then sends End once more. After a line that
            // second End reaches the Select mode, which ignores it.
            mouseTools->Send(MouseTools::End);
            view.drawKind = kind;
            mouseTools->Switch(MouseTools::Mode::Line);
        };
    };
    auto text = [this](bool leader) {
        return [this, leader] {
            // The flag has no effect until a click opens the text window, where TextEvent passes
            // it on as the leader.
            mouseTools->textLeader = leader;
            mouseTools->Switch(MouseTools::Mode::Text);
        };
    };
    auto move = [this](int direction) {
        return [this, direction] {
            // 0 leaves only the horizontal part of a drag, 1 only the vertical part and 2 both.
            // MoveEvent reads it at each drag.
            mouseTools->moveDirection = direction;
            mouseTools->Switch(MouseTools::Mode::Move);
        };
    };
    auto sizeBy = [this](double factor) {
        return [this, factor] {
            // The two buttons use 1.1 and its inverse, so a size of 10 goes to 11 and back to 10.
            // Nothing is drawn when there was nothing to scale.
            if (view.ScaleSelected(factor))
                view.Redraw();
        };
    };
    const Tool tools[] = {
        {"SpeedButtonSelect", "Select", "Select object", tool(MouseTools::Mode::Select)},
        {"SpeedButtonSelectRect", "Rect select", "Select objects in the rectangle",
         tool(MouseTools::Mode::SelectRect)},
        {"SpeedButtonUnselectAll", "Unselect", "Unselect all",
         [this] {
             // DeselectAll tells whether it changed something, which saves a full redraw when
             // nothing was selected.
             if (view.DeselectAll())
                 view.Redraw();
         }},
        {"SpeedButtonLine", "Line", "Create line", line(ViewLines::DrawKindLine)},
        {"SpeedButtonLineHV", "H/V line", "Vertical or horizontal line",
         line(ViewLines::DrawKindStraight)},
        {"SpeedButtonRectangle", "Rectangle", "Rectangle", line(ViewLines::DrawKindRectangle)},
        {"SpeedButtonText", "Text", "Text", text(false)},
        {"SpeedButtonTextNote", "Note", "Text with marginal note", text(true)},
        {"SpeedButtonEditText", "Edit text", "Edit text", tool(MouseTools::Mode::EditText)},
        {"SpeedButtonTextBigger", "Text +", "Increase text size", sizeBy(1.1)},
        {"SpeedButtonTextSmaller", "Text -", "Decrease text size", sizeBy(1 / 1.1)},
        {"SpeedButtonMove", "Move", "Move selected entities", move(2)},
        {"SpeedButtonMoveH", "Move H", "Move horizontally", move(0)},
        {"SpeedButtonMoveV", "Move V", "Move vertically", move(1)},
        {"SpeedButtonDelete", "Delete", "Delete selected",
         [this] {
             if (view.DeleteSelected())
                 view.Redraw();
         }},
    };
    for (const Tool &t : tools) {
        QToolButton *button = Button(panelTools, t.name, t.text, t.hint);
        button->setMinimumWidth(80);
        // connect keeps its own copy of the action, so the handlers go on working after the local
        // table is gone.
        connect(button, &QToolButton::clicked, this, t.action);
        layout->addWidget(button);
        // The buttons are kept in table order as well, so code that uses toolButtons by position
        // depends on the order of the table.
        toolButtons.push_back(button);
    }
    frameWidthMain = new TFrameWidth(panelTools);
    frameWidthMain->setObjectName("FrameWidthMain");
    frameWidthMain->Init(6, 2);
    frameWidthMain->SetSelectedWidth(view.CurrentWidth());
    frameWidthMain->setFixedSize(80, 60);
    frameWidthMain->onPick = [this] {
        view.currentWidth = std::uint16_t(frameWidthMain->GetSelectedWidth());
        // This is called on a line of its own and not inside the condition, where || would skip it
        // once WidthSelected had returned true. Both the object just added and the selected ones
        // are to get the width.
        const bool added = view.WidthLastAdded();
        if (view.WidthSelected() || added)
            view.Redraw();
    };
    layout->addWidget(frameWidthMain);
    frameColorMain = new TFrameColor(panelTools);
    frameColorMain->setObjectName("FrameColorMain");
    frameColorMain->Init(0);
    frameColorMain->SetSelectedColor(view.CurrentColor());
    frameColorMain->setFixedSize(80, 120);
    frameColorMain->onPick = [this] {
        view.currentColor = frameColorMain->GetSelectedColor();
        // As with the width, the call stands apart from the condition, so it runs even when
        // selected objects have changed colour too.
        const bool added = view.ColorLastAdded();
        if (view.ColorSelected() || added)
            view.Redraw();
    };
    layout->addWidget(frameColorMain);
    layout->addStretch(1);
    auto *close = Button(panelTools, "SpeedButtonCloseTools", "Close", "Hide the drawing tools");
    connect(close, &QToolButton::clicked, this, [this] { MakeToolsVisible(false); });
    layout->addWidget(close);
    panelTools->hide();
    return panelTools;
}

// Builds the frames list with its two step buttons. The buttons only move the current row; loading
// follows from the row change, so a click in the list and a press on a button take the same path.
QWidget *TFormFieldscopeDraw::BuildPanelFrames() {
    panelFrames = new QWidget(this);
    panelFrames->setObjectName("PanelFrames");
    // The splitter keeps it between 50 and 200 pixels wide.
    panelFrames->setMinimumWidth(50);
    panelFrames->setMaximumWidth(200);
    auto *layout = new QVBoxLayout(panelFrames);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(" Frames", panelFrames), 1);
    auto *close = Button(panelFrames, "SpeedButtonCloseFrames", "x", "Hide the frames list");
    connect(close, &QToolButton::clicked, this, [this] { SetFramesListVisible(false); });
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    listBoxFrames = new QListWidget(panelFrames);
    listBoxFrames->setObjectName("ListBoxFrames");
    listBoxFrames->setStyleSheet("QListWidget { background: #c0dcc0; }");
    // The row changes as well when the program fills the list, and it is -1 when nothing is
    // current. Neither may load a frame.
    connect(listBoxFrames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (uiEventsEnabled && row >= 0)
            LoadFrameFromList(true);
    });
    InstallFramesDelegate();
    layout->addWidget(listBoxFrames, 1);
    auto *scroll = new QGroupBox("Scroll", panelFrames);
    auto *scrollLayout = new QHBoxLayout(scroll);
    speedButtonPrevFrame = Button(scroll, "SpeedButtonPrevFrame", "Previous", "Previous frame");
    speedButtonNextFrame = Button(scroll, "SpeedButtonNextFrame", "Next", "Next frame");
    connect(speedButtonPrevFrame, &QToolButton::clicked, this, [this] {
        // At the first row, and with no row current, nothing happens.
        if (listBoxFrames->currentRow() > 0)
            listBoxFrames->setCurrentRow(listBoxFrames->currentRow() - 1);
    });
    connect(speedButtonNextFrame, &QToolButton::clicked, this, [this] {
        // With five rows the last is row 4, and 4 + 1 is not below 5, so the button stops there.
        // With no row current the value is -1, and a list that is not empty goes to row 0.
        if (listBoxFrames->currentRow() + 1 < listBoxFrames->count())
            listBoxFrames->setCurrentRow(listBoxFrames->currentRow() + 1);
    });
    scrollLayout->addWidget(speedButtonPrevFrame);
    scrollLayout->addWidget(speedButtonNextFrame);
    layout->addWidget(scroll);
    panelFrames->hide();
    return panelFrames;
}

// Builds the switches of one half of the picture. It is called once for each side, and the two
// groups differ in their titles, their object names and the half that SetHalfFlag is told to
// change.
QWidget *TFormFieldscopeDraw::BuildSideGroup(bool left) {
    auto *group = new QGroupBox(left ? "Left side" : "Right side", this);
    group->setObjectName(left ? "GroupBoxLeftSide" : "GroupBoxRightSide");
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    const char *const side = left ? "Left" : "Right";
    struct Switch {
        const char *name, *text;
        // A pointer to a member tells which flag of HalfItemsType the button stands for, so one
        // handler serves the five switches.
        bool HalfItemsType::*flag;
    };
    const Switch switches[5] = {{"Flood", "Flood", &HalfItemsType::fill},
                                {"Contours", "Cont.", &HalfItemsType::isolines},
                                {"Vectors", "Vect.", &HalfItemsType::vectors},
                                {"Geom", "Geom", &HalfItemsType::geometry},
                                {"Grid", "Grid", &HalfItemsType::grid}};
    for (int i = 0; i < 5; ++i) {
        const Switch &s = switches[i];
        // The names are put together from three parts: "Flood" on the left gives
        // "SpeedButtonFloodLeft".
        const QByteArray name = QByteArray("SpeedButton") + s.name + side;
        QToolButton *button = Button(group, name.constData(), s.text, s.name, true);
        // The handler captures this copy by value. The table and the reference into it end with
        // this function.
        const auto flag = s.flag;
        connect(button, &QToolButton::clicked, this,
                [this, left, flag](bool on) { SetHalfFlag(left, flag, on); });
        layout->addWidget(button);
        // The left half has index 0 and the right one 1, and the second index follows the order of
        // the table.
        sideButtons[left ? 0 : 1][std::size_t(i)] = button;
    }
    // The geometry's line width by the pop-up menu of "Geom".
    QToolButton *geom = sideButtons[left ? 0 : 1][3];
    geom->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(geom, &QToolButton::customContextMenuRequested, this, [this, geom](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("PopupMenuGeomWidth");
        // The width 0 is offered as "1 pixel", and a stored 1 is ticked as the same entry. That is
        // why the list goes from 0 straight to 2.
        for (int width : {0, 2, 3, 4, 5, 6}) {
            QAction *item = menu.addAction(width == 0 ? QString("1 pixel") : QString("%1 pixels").arg(width));
            item->setCheckable(true);
            item->setChecked(width == 0 ? view.geometryLineWidth <= 1 : view.geometryLineWidth == width);
            connect(item, &QAction::triggered, this, [this, width] {
                view.geometryLineWidth = std::uint16_t(width);
                view.Redraw();
            });
        }
        // exec returns once the menu is closed, so the local menu lives as long as it is needed.
        // It is built anew at each opening, which keeps the tick in line with the current width.
        menu.exec(geom->mapToGlobal(at));
    });
    return group;
}

// Builds the row of controls under the picture in three blocks: the left switches, the main
// buttons, and the right switches with the zoom pad. The layout can move a whole block to the next
// line when the window is narrow, so controls that belong together are put into one widget first.
QWidget *TFormFieldscopeDraw::BuildPanelBottom() {
    panelBottom = new QWidget(this);
    panelBottom->setObjectName("PanelBottom");
    panelBottom->setStyleSheet("QToolButton { padding: 2px 3px; }");
    // A window too narrow for one row of controls gets two (or more), never
    // controls that are cut off or lie over each other.
    auto *layout = new RowWrapLayout(panelBottom, 4);
    layout->setContentsMargins(2, 2, 2, 2);
    // The cast holds because BuildSideGroup creates a QGroupBox and returns it as a plain widget.
    groupBoxLeftSide = static_cast<QGroupBox *>(BuildSideGroup(true));
    layout->addWidget(groupBoxLeftSide);

    panelMainButtons = new QWidget(panelBottom);
    panelMainButtons->setObjectName("PanelMainButtons");
    auto *buttons = new QHBoxLayout(panelMainButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    auto *labelDisplayKind = new QLabel("Display", panelMainButtons);
    labelDisplayKind->setObjectName("LabelDisplayKind");
    buttons->addWidget(labelDisplayKind);
    comboBoxPresKind = new QComboBox(panelMainButtons);
    comboBoxPresKind->setObjectName("ComboBoxPresKind");
    // The order counts: the handler stores the index plus one, so "Point" gives a valueSource of 1
    // and "Cells" gives 2.
    comboBoxPresKind->addItems({"Point", "Cells"});
    connect(comboBoxPresKind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!uiEventsEnabled || index < 0)
            return;
        view.valueSource = std::uint16_t(index + 1);
        view.Redraw();
    });
    buttons->addWidget(comboBoxPresKind);
    speedButtonBounds = Button(panelMainButtons, "SpeedButtonBounds", "Bounds", "Bounds", true);
    speedButtonBounds->hide();
    connect(speedButtonBounds, &QToolButton::clicked, this, [this](bool on) {
        // The bounds have one button for both halves, unlike the switches in the side groups, so
        // both flags are set together.
        view.halfItems[0].bounds = view.halfItems[1].bounds = on;
        view.Redraw();
    });
    buttons->addWidget(speedButtonBounds);
    speedButtonArrowValues = Button(panelMainButtons, "SpeedButtonArrowValues", "Value",
                                    "Indicator for current variable", true);
    speedButtonArrowValues->setChecked(true);
    connect(speedButtonArrowValues, &QToolButton::clicked, this, [this] { DisplayMouseXY(); });
    buttons->addWidget(speedButtonArrowValues);
    speedButtonOpenWatch = Button(panelMainButtons, "SpeedButtonOpenWatch", "Watch",
                                  "Indicator for all variables", true);
    connect(speedButtonOpenWatch, &QToolButton::clicked, this, [this](bool on) {
        // If the window could not be opened, the button is released again, so that it does not
        // claim a window that is not there.
        if (on && !ShowToolWindow(ViewerTool::Watch, *this))
            speedButtonOpenWatch->setChecked(false);
        if (!on)
            CloseToolWindow(ViewerTool::Watch);
    });
    buttons->addWidget(speedButtonOpenWatch);
    speedButtonVectScale = Button(panelMainButtons, "SpeedButtonVectScale", "Ref. vect.",
                                  "Reference vector", true);
    buttons->addWidget(speedButtonVectScale);
    // On opens the frame alone. Off closes the window for the reference value too, since it has
    // nothing to work on without the frame. The buttons and the vectors window are brought up to
    // date in either case.
    connect(speedButtonVectScale, &QToolButton::clicked, this, [this](bool on) {
        if (!uiEventsEnabled)
            return;
        if (on) {
            frameRefVect->OpenVectScale();
        } else {
            frameRefVect->CloseVectScale(true);
            CloseToolWindow(ViewerTool::ReferenceValue);
        }
        SyncFrameButtons();
        RefreshToolWindow(ViewerTool::Vectors);
    });
    speedButtonLegend = Button(panelMainButtons, "SpeedButtonLegend", "Legend", "Legend", true);
    connect(speedButtonLegend, &QToolButton::clicked, this, [this](bool on) {
        if (!uiEventsEnabled)
            return;
        // A legend needs a variable to show. Without one the press leads to CloseLegend, and
        // SyncFrameButtons afterwards corrects a button that Qt has already drawn as pressed.
        if (on && view.activeVariable >= 0)
            frameLegend->OpenLegend();
        else
            frameLegend->CloseLegend();
        SyncFrameButtons();
    });
    buttons->addWidget(speedButtonLegend);
    auto *reloadColumn = new QVBoxLayout;
    reloadColumn->setSpacing(0);
    speedButtonReload = Button(panelMainButtons, "SpeedButtonReload", "Reload", "Reload");
    connect(speedButtonReload, &QToolButton::clicked, this, [this] {
        // During a recording the user is told why nothing happens. While another file operation
        // runs, the press is dropped without a message.
        if (recordingActive)
            ErrorBox(this, "Can't reload on animation recording active.", BoxTitle);
        else if (view.fileWork == 0)
            ProceedReload("Loading...");
    });
    reloadColumn->addWidget(speedButtonReload);
    checkBoxAutoReload = new QCheckBox("AutoReload", panelMainButtons);
    checkBoxAutoReload->setObjectName("CheckBoxAutoReload");
    checkBoxAutoReload->hide();
    reloadColumn->addWidget(checkBoxAutoReload);
    buttons->addLayout(reloadColumn);
    groupBoxPlane = new QGroupBox("Plane", panelMainButtons);
    groupBoxPlane->setObjectName("GroupBoxPlane");
    auto *plane = new QHBoxLayout(groupBoxPlane);
    plane->setContentsMargins(2, 0, 2, 0);
    speedButtonProectionNormal =
        Button(groupBoxPlane, "SpeedButtonProectionNormal", "Plain", "Plain projection", true);
    speedButtonProectionDiam =
        Button(groupBoxPlane, "SpeedButtonProectionDiam", "Oblique", "Oblique projection", true);
    // Qt makes auto-exclusive buttons with the same parent release one another. Both have
    // groupBoxPlane as parent and no other exclusive button shares it.
    speedButtonProectionNormal->setAutoExclusive(true);
    speedButtonProectionDiam->setAutoExclusive(true);
    for (int kind = 0; kind < 2; ++kind) {
        QToolButton *b = kind == 0 ? speedButtonProectionNormal : speedButtonProectionDiam;
        connect(b, &QToolButton::clicked, this, [this, kind] {
            // The old zoom belongs to the other projection. -1 marks the scale as not set; the
            // mouse tools treat a scale that is not positive as 1.
            view.projection = std::int16_t(kind);
            view.scale = -1;
            view.Redraw();
        });
        plane->addWidget(b);
    }
    buttons->addWidget(groupBoxPlane);
    speedButton3D = Button(panelMainButtons, "SpeedButton3D", "3 D", "3 D");
    connect(speedButton3D, &QToolButton::clicked, this, [this] {
        // The panel is put up before the window is created, so the user sees a reason for the
        // wait. OpenTool returns here before it is taken down again.
        ShowWaitPanel(this, "Creating 3D View");
        OpenTool(ViewerTool::View3d);
        HideWaitPanel();
    });
    buttons->addWidget(speedButton3D);
    speedButton3dLed = Button(panelMainButtons, "SpeedButton3dLed", "3D Led", "3D Led");
    connect(speedButton3dLed, &QToolButton::clicked, this, [this] {
        ShowWaitPanel(this, "Creating 3D View...");
        // The main window takes no input while the 3D window is built, so a second press cannot
        // start another one. It is enabled again before the panel goes.
        setEnabled(false);
        OpenTool(ViewerTool::Led3d);
        setEnabled(true);
        HideWaitPanel();
    });
    buttons->addWidget(speedButton3dLed);
    // The buttons keep their size, captions whole; the gaps take what is left.
    for (QWidget *w : panelMainButtons->findChildren<QWidget *>())
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The hint is read after the box has its buttons and their policies are fixed. Read earlier,
    // it would be too small and the buttons would be cut.
    groupBoxPlane->setMinimumSize(groupBoxPlane->sizeHint());
    panelMainButtons->setMinimumWidth(panelMainButtons->sizeHint().width());
    layout->addWidget(panelMainButtons);
    // The right side keeps the zoom pad beside it on whichever line they land.
    auto *rightEnd = new QWidget(panelBottom);
    rightEnd->setObjectName("PanelRightEnd");
    auto *rightLayout = new QHBoxLayout(rightEnd);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    groupBoxRightSide = static_cast<QGroupBox *>(BuildSideGroup(false));
    rightLayout->addWidget(groupBoxRightSide);

    panelMoveAndZoom = new QWidget(rightEnd);
    panelMoveAndZoom->setObjectName("PanelMoveAndZoom");
    // Zoom buttons in two rows beside the arrow pad, so the row fits narrower windows.
    auto *zoom = new QHBoxLayout(panelMoveAndZoom);
    zoom->setContentsMargins(0, 0, 0, 0);
    zoom->setSpacing(4);
    auto *zoomGrid = new QGridLayout;
    zoomGrid->setSpacing(2);
    zoom->addLayout(zoomGrid);
    // This is a function and not a point, because the picture's size has to be taken at the time
    // of the click. While the panel is being built the picture does not have its final size.
    auto centre = [this] { return QPoint(paintBoxMain->width() / 2, paintBoxMain->height() / 2); };
    struct Nav {
        const char *name, *text, *hint;
        std::function<void()> action;
    };
    // The zoom factors are inverse to each other: a scale of 100 goes to 120 and with 0.8333333
    // back to about 100, so the same number of steps in and out ends where it began.
    const Nav navs[] = {
        {"SpeedButtonZoomIn", "+", "Zoom in",
         [this, centre] { ZoomAbout(centre().x(), centre().y(), 1.2); }},
        {"SpeedButtonZoomOut", "-", "Zoom out",
         [this, centre] { ZoomAbout(centre().x(), centre().y(), 0.8333333); }},
        {"SpeedButtonShowAll", "Fit", "Show all",
         [this] {
             // When panning is not allowed, the fit is left out as well, as it would change the
             // position and scale of the picture.
             if (!view.panAllowed)
                 return;
             view.ZoomToFit();
             view.Redraw();
         }},
        {"SpeedButtonRefresh", "Refresh", "Refresh", [this] { view.Redraw(); }},
    };
    for (int i = 0; i < int(std::size(navs)); ++i) {
        const Nav &n = navs[i];
        QToolButton *b = Button(panelMoveAndZoom, n.name, n.text, n.hint);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, n.action);
        // The buttons fill the grid by columns: the two zoom buttons stand one above the other in
        // column 0, and "Fit" and "Refresh" in column 1.
        zoomGrid->addWidget(b, i % 2, i / 2);
        navigationButtons.push_back(b);
    }
    frameMoveMain = new TFrameMove(panelMoveAndZoom);
    frameMoveMain->setObjectName("FrameMoveMain");
    frameMoveMain->Init();
    frameMoveMain->setFixedSize(54, 54);
    frameMoveMain->onMove = [this](int dx, int dy) { ApplyMovePictureProc(dx, dy); };
    zoom->addWidget(frameMoveMain);
    // The arrow pad goes into the same list as the buttons, so code that walks through it reaches
    // the pad too and must not take the entries for buttons.
    navigationButtons.push_back(frameMoveMain);
    rightLayout->addWidget(panelMoveAndZoom);
    layout->addWidget(rightEnd);
    return panelBottom;
}

// The busy panel is in no layout and other children may come to lie above it, so it is put back
// and raised after a resize and at each activation.
void TFormFieldscopeDraw::PositionPanels() {
    panelWorking->move(0, 0);
    panelWorking->raise();
}

// There are five title slots, and the one with the lowest number that is not empty is shown. A
// title in slot 3 gives way while slot 1, used by the mouse tools, has a text, and comes back when
// slot 1 is cleared. Numbers outside 1 to 5 are ignored.
void TFormFieldscopeDraw::SetStageTitle(int n, const QString &text) {
    if (n < 1 || n > 5)
        return;
    stageTitles[std::size_t(n - 1)] = text;
    const auto shown = std::find_if(stageTitles.begin(), stageTitles.end(),
                                    [](const QString &t) { return !t.isEmpty(); });
    if (shown == stageTitles.end()) {
        panelStage->hide();
        paintBoxStatus->show();
    } else {
        // The text is trimmed and indented anew, so titles that bring their own leading spaces, as
        // those of MouseTools do, line up with the others.
        panelStage->setText("  " + shown->trimmed());
        panelStage->show();
    }
    // The picture takes its new height at once, so that the next drawing fits it.
    if (QLayout *column = panelStatus->parentWidget()->layout()) {
        // Both layouts are marked as out of date, from the inside outwards, and activate() then
        // arranges the column now. Otherwise this would wait for the event loop, and a drawing
        // started right away would use the old height.
        panelStatus->layout()->invalidate();
        column->invalidate();
        column->activate();
    }
}

// Returns true when the program is free and false when it is busy, so a caller goes on with true.
// The message to the user has already been shown when it returns false.
bool TFormFieldscopeDraw::CheckBusy() {
    if (view.IsBusy() || view.fileWork > 0) {
        ErrorBox(this, "Program is busy.", BoxTitle);
        return false;
    }
    // framesPlaying is a callback that may not be set. It is tested before it is called, since
    // calling an empty std::function throws.
    if (framesPlaying && framesPlaying()) {
        ErrorBox(this, "Playing frames is active.", BoxTitle);
        return false;
    }
    return true;
}

// The level is handed on to the tool windows. Level 1, which closeEvent uses, closes the floating
// frames too. The false there differs from the true that the reference vector's own button passes,
// with which the user gives the frame up.
void TFormFieldscopeDraw::CloseInfoWindows(int level) {
    CloseToolWindows(level);
    // The floating frames close with the window, keeping their shown flags.
    if (level == 1) {
        frameLegend->CloseLegend(false);
        frameRefVect->CloseVectScale(false);
    }
}

void TFormFieldscopeDraw::BuildFloatingFrames() {
    // The frames are children of the picture, so they float over it, move with it and are cut off
    // at its edge. They work on the same view and ask for a redraw through redrawView instead of
    // knowing this window.
    frameLegend = new TFrameLegend(view, &FieldscopeIni(), paintBoxMain);
    frameLegend->setObjectName("FrameLegend");
    frameLegend->Init();
    frameLegend->refreshCallbacks = [this] { SyncFrameButtons(); };
    frameLegend->redrawView = [this] { view.Redraw(); };
    // When the pointer passes onto a frame, it has left the picture although it is still inside
    // the picture's rectangle. The flag has to be cleared by the frame in that case.
    frameLegend->mouseLeftPicture = [this] { mouseOverPicture = false; };
    frameRefVect = new TFrameRefVect(view, &FieldscopeIni(), paintBoxMain);
    frameRefVect->setObjectName("FrameRefVect");
    frameRefVect->Init();
    frameRefVect->refreshCallbacks = [this] { SyncFrameButtons(); };
    frameRefVect->redrawView = [this] { view.Redraw(); };
    frameRefVect->mouseLeftPicture = [this] { mouseOverPicture = false; };
    frameRefVect->openValueWindow = [this] { ShowToolWindow(ViewerTool::ReferenceValue, *this); };
    frameRefVect->closeValueWindow = [] { CloseToolWindow(ViewerTool::ReferenceValue); };
}

// Builds the report panel: a bar with two buttons above the text frame. rtfWidth is the width
// wanted for the panel. It is kept while the panel is hidden and applied by PlaceSplitter when it
// is shown.
QWidget *TFormFieldscopeDraw::BuildPanelRtf() {
    panelRtf = new QWidget(this);
    panelRtf->setObjectName("PanelRtf");
    auto *layout = new QVBoxLayout(panelRtf);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    auto *tools = Button(panelRtf, "SpeedButtonRtfTools", "Report tools", "Report tools", true);
    auto *close = Button(panelRtf, "SpeedButtonCloseRtf", "x", "Hide the report");
    bar->addWidget(tools);
    bar->addStretch(1);
    bar->addWidget(close);
    layout->addLayout(bar);
    frameRtfMain = new TFrameRtf(panelRtf);
    frameRtfMain->setObjectName("FrameRtfMain");
    frameRtfMain->Init();
    frameRtfMain->changeCallback = [this] {
        // The callback comes for changes the program makes as well. While a file is loaded or a
        // frame is read, the new text is what is already stored, so storePending is not set then.
        view.MarkModifiedIfIdle();
        // An edited report goes with its frame when another frame is shown.
        if (view.fileWork == 0 && !view.reading)
            view.storePending = true;
    };
    frameRtfMain->widthCallback = [this] {
        // The 10 pixels are room around the tools. With the panel hidden only the width is
        // remembered, and SetRtfVisible applies it later.
        rtfWidth = frameRtfMain->WidthByTools() + 10;
        if (panelRtf->isVisible())
            PlaceSplitter(*splitterRtf, rtfWidth);
    };
    layout->addWidget(frameRtfMain, 1);
    connect(tools, &QToolButton::clicked, this, [this](bool on) {
        frameRtfMain->SetToolsVisible(on);
        // The tools need their width; the text alone does with less.
        if (on) {
            // The panel grows when it is too narrow for the tools but does not shrink when it is
            // wider. Hiding the tools leaves the width as it is.
            rtfWidth = std::max(panelRtf->width(), frameRtfMain->WidthByTools() + 10);
            PlaceSplitter(*splitterRtf, rtfWidth);
        }
    });
    connect(close, &QToolButton::clicked, this, [this] { SetRtfVisible(false); });
    panelRtf->setMinimumWidth(150);
    panelRtf->hide();
    return panelRtf;
}

void TFormFieldscopeDraw::PlaceSplitter(QSplitter &splitter, int sideWidth) {
    // The side panel takes its width, at most all but 200 pixels of the picture.
    const int total = splitter.width() - splitter.handleWidth();
    // With 1000 pixels to share, a wanted width of 900 is cut to 800, so the picture keeps 200. If
    // less than 200 is there, the limit would be negative and is raised to 0.
    const int side = std::clamp(sideWidth, 0, std::max(total - 200, 0));
    splitter.setSizes({total - side, side});
}

void TFormFieldscopeDraw::SetRtfVisible(bool visible) {
    // Showing the panel resizes the picture, and the events let through below would draw it at
    // each size on the way. The lock makes the paint handler return, and a single redraw follows
    // at the final size. It is a counter, so calls inside one another do not open it too early.
    ++view.redrawLock;
    speedButtonRtf->setChecked(visible);
    panelRtf->setVisible(visible);
    if (visible)
        PlaceSplitter(*splitterRtf, rtfWidth);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --view.redrawLock;
    view.Redraw();
}

void TFormFieldscopeDraw::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // A window is shown again after being minimised or hidden, but the stored place is applied
    // once. Later shows keep the place the user has chosen since.
    if (firstShowPending) {
        firstShowPending = false;
        PlaceOnFirstShow();
        // Not at the first activation only: a viewer started by a script or
        // without a window manager may never be activated.
        QTimer::singleShot(0, this, [this] { FirstActivation(); });
    }
}

// The defaults -1 and 0 mark values that were never stored. If one of them is found, the window
// keeps the size from BuildLayout. A stored left or top edge below 0 has the same effect.
void TFormFieldscopeDraw::PlaceOnFirstShow() {
    const platform::IniFile &ini = FieldscopeIni();
    const int left = ini.ReadInteger("MainWindow", "Left", -1);
    const int top = ini.ReadInteger("MainWindow", "Top", -1);
    int width = ini.ReadInteger("MainWindow", "Width", 0);
    int height = ini.ReadInteger("MainWindow", "Height", 0);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // Within the area the screen leaves to windows (without its panels).
        const QRect area = screen->availableGeometry();
        // A width of 1900 stored on a larger screen becomes 1280 on one that offers 1280. The
        // position is taken over as it was stored.
        width = std::min(width, area.width());
        height = std::min(height, area.height());
    }
    if (left >= 0 && top >= 0 && width > 0 && height > 0)
        setGeometry(left, top, width, height);
}

bool TFormFieldscopeDraw::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate) {
        PositionPanels();
        if (firstActivatePending)
            FirstActivation();
    }
    return QMainWindow::event(event);
}

// Does the start-up work that needs a visible window. Both the first activation and the timer set
// in showEvent lead here, and whichever comes first does the work.
void TFormFieldscopeDraw::FirstActivation() {
    if (!firstActivatePending)
        return;
    // The flag is cleared before the work begins. Opening a file can let events through, and an
    // activation among them would otherwise run all this a second time.
    firstActivatePending = false;
    // Other running copies of the program may have files in the work directory, so it is cleared
    // only when this one is the first.
    if (IsFirstInstance())
        ClearWorkDir();
    // Without a stored setting the window starts maximised. The flag is added to the present
    // state, so the other state bits are kept.
    if (FieldscopeIni().ReadBool("MainWindow", "IsMaximized", true))
        setWindowState(windowState() | Qt::WindowMaximized);
    // Entry 0 is the program itself, so a file name is there only when the list has more than one
    // entry. Further arguments are not read here.
    if (commandLine.size() > 1)
        OpenCommandLineFile(commandLine.at(1));
    paintBoxStatus->update();
    // This comes last, so the controls filled while the command line file was opened do not act as
    // if the user had changed them.
    uiEventsEnabled = true;
}

void TFormFieldscopeDraw::closeEvent(QCloseEvent *event) {
    // During a recording the window refuses to close, without asking. The refusal has to be set on
    // the event, because Qt accepts a close event by default.
    if (recordingActive) {
        event->ignore();
        return;
    }
    // The counter is raised for as long as the question is open and lowered before the answer is
    // looked at, so a No leaves it as it was.
    ++reloadHold;
    const bool yes = YesNoBox(this, "Are you sure to Exit ?", BoxTitle) == MrYes;
    --reloadHold;
    if (!yes) {
        event->ignore();
        return;
    }
    // From here on the order counts: the timer's work is shut off first, the tool windows are
    // closed next, and the settings are written while the view and the window still have their
    // values. ClearFileLoadedInfo follows after that.
    timerDepth = -1;
    CloseInfoWindows(1);
    WriteSettings();
    ClearFileLoadedInfo();
    event->accept();
}

void TFormFieldscopeDraw::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    PositionPanels();
    if (dataLoaded) {
        // The count starts again at each step of a resize, and the drawings on the way are quick
        // ones. Without loaded data there is nothing to draw anew.
        delayedRedrawTicks = 0;
        view.quickDraw = true;
    }
}

}  // namespace viewer
