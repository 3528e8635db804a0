/*
 * Builds the circuit editor page and turns its widget events into edits of the shared module.
 * Pointer events, tool buttons and settings change the canvas state in module.canvas, and actions
 * that edit the circuit go through Changed, which counts the change and rebuilds the list and
 * drawing. Drawing is deferred: code sets canvas.dirty, and PaintStep, called directly and by a 25
 * ms timer, presents the canvas. While settings are loaded into the widgets, showingSettings stops
 * the handlers from reading them back. A solver run is handed the page itself, and EnableRun then
 * locks the editing controls.
 */
#include "circuit/ui/FormTest.h"

#include "circuit/WText.h"
#include "circuit/ui/CurrentPage.h"
#include "circuit/ui/ElectricModule.h"
#include "circuit/ui/FormColor.h"
#include "circuit/ui/FormResults.h"
#include "circuit/ui/FormElement.h"
#include "circuit/ui/FormLink.h"
#include "circuit/ui/FormVariables.h"
#include "circuit/ui/FormSolver.h"
#include "circuit/ui/PaintBox.h"
#include "circuit/ui/Pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Q(const std::u16string &text) { return QString::fromStdU16String(text); }

// Hands back the same pointer with its own type, so a widget can be created, named and stored in a
// typed field in one expression.
template <typename W>
W *Named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// "Settings" grid values shown for the up-down positions 1..5.
const int GridMeshes[] = {5, 10, 20, 40, 80};

// Goes the other way from GridMeshes and accepts values that are not in it: the limits 7, 15, 30
// and 60 lie between neighbouring meshes, so 12 gives position 2 (mesh 10) and 18 gives position 3
// (mesh 20). Zero gives 1 and anything above 60 gives 5, so the result is always a valid position.
int GridPosition(int n) {
    if (n <= 7)
        return 1;
    if (n <= 15)
        return 2;
    if (n <= 30)
        return 3;
    if (n <= 60)
        return 4;
    return 5;
}


}  // namespace

// Hints of the tool buttons by index (16 is not used).
const char *const HintTexts[20] = {
    "  Select Object ", "  Add Node ",       "  Add Contact ",  "  Add Resistance ", "  Add Capacity ",
    "  Add Diode ",     "  Add Inductance ", "  Add Source ",   "  Add Ground ",     "  Move Object ",
    "  Delete Object ", "  Add Watch ",      "  Undo ",         "  Redo ",           "  Merge Nodes ",
    "  Break Contact",  "  Settings ",       "  Color Settings ", "  Run Solver ",   "  Add Lock "};

// The columns are object name, glyph, canvas mode, element kind and index into HintTexts. A kind
// of -1 leaves the canvas's elementKind as it was. The table is static and const because
// toolButtons and the click handlers keep the addresses of its entries for as long as the page
// lives.
const std::vector<TFormTest::Tool> &TFormTest::Tools() {
    static const std::vector<Tool> tools = {
        {"BitBtnSelect", "select", 0, -1, 0},     {"BitBtnNewNode", "node", 1, -1, 1},
        {"BitBtnNewElement", "wire", 2, 0, 2},    {"BitBtnRes", "resistor", 2, 1, 3},
        {"BitBtnCap", "capacitor", 2, 2, 4},      {"BitBtnDiod", "diode", 2, 3, 5},
        {"BitBtnInd", "inductor", 2, 4, 6},       {"BitBtnSourse", "source", 2, 5, 7},
        {"BitBtnLock", "lock", 2, 7, 19},         {"BitBtnZero", "ground", 5, 0, 8},
        {"BitBtnMove", "move", 4, -1, 9},         {"BitBtnDelete", "delete", 3, -1, 10},
        {"BitBtnUnion", "merge", 7, -1, 14},      {"BitBtnBreak", "split", 8, -1, 15}};
    return tools;
}

// The order matters. The ini file is read before any widget is filled from the module, the column,
// tool bar, canvas and bottom bar are all made before RefreshCircuit touches their widgets, and
// currentPage exists before ShowSettings calls it. The module stays suspended throughout, so
// filling the page is not taken for user edits.
TFormTest::TFormTest(ElectricModule &module, QWidget *parent) : QWidget(parent), module(module) {
    setObjectName(QStringLiteral("TFormTest"));
    ++module.suspended;
    module.ReadIni();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *modeGroup = Named(new QGroupBox(QStringLiteral("Current Mode"), this), "GroupBoxMode");
    auto *modeRow = new QHBoxLayout(modeGroup);
    radioCurrent = Named(new QRadioButton(QStringLiteral("Manual Specification of Current for Each LED Chip")),
                         "RadioButtonCurrent");
    radioCircuit = Named(new QRadioButton(QStringLiteral("Simulation of the Driving Circuit")), "RadioButtonCircuit");
    modeRow->addWidget(radioCurrent);
    modeRow->addWidget(radioCircuit);
    modeRow->addStretch();
    layout->addWidget(modeGroup);

    pages = Named(new QStackedWidget(this), "PageControl1");
    circuitSheet = Named(new QWidget, "TabSheet1");
    auto *circuitLayout = new QHBoxLayout(circuitSheet);
    circuitLayout->setContentsMargins(0, 0, 0, 0);
    // The element column gives way to the canvas as far as the user drags it.
    auto *splitter = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    splitter->addWidget(MakeLeftColumn());
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(MakeToolBar());
    rightLayout->addWidget(MakeCanvasPanel(), 1);
    rightLayout->addWidget(MakeBottomBar());
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // Dragging the splitter changes the canvas width, so the canvas is bound again to the new size
    // of the paint box.
    connect(splitter, &QSplitter::splitterMoved, this, &TFormTest::FitCanvas);
    circuitLayout->addWidget(splitter);
    // The canvas's mode hint shows while the pointer is over the sheet.
    circuitSheet->installEventFilter(this);
    pages->addWidget(circuitSheet);
    currentPage = new TCurrentPage(module, this);
    pages->addWidget(currentPage);
    layout->addWidget(pages, 1);

    // A click on the mode already chosen changes nothing.
    const auto chooseMode = [this] {
        // The old value has to be taken before ChoosePage, which overwrites CurrentSettings from
        // the radio buttons. Comparing the two tells a real switch from a repeated click.
        const int before = this->module.linc.CurrentSettings;
        ChoosePage();
        if (this->module.linc.CurrentSettings != before) Changed();
    };
    // The clicked signal is not sent by setChecked, so ShowSettings can tick a radio button
    // without counting a change. With toggled it would also fire twice per switch, once for each
    // button.
    connect(radioCurrent, &QRadioButton::clicked, this, chooseMode);
    connect(radioCircuit, &QRadioButton::clicked, this, chooseMode);

    timer = Named(new QTimer(this), "Timer1");
    // The first step comes soon after opening, the others every half second.
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &TFormTest::TimerStep);
    timer->start();
    paintTimer = Named(new QTimer(this), "TimerPaint");
    // This polls about 40 times a second. A tick on which nothing is dirty costs little, since
    // PaintStep then just compares the cursor and the tool buttons.
    paintTimer->setInterval(25);
    connect(paintTimer, &QTimer::timeout, this, &TFormTest::PaintStep);
    paintTimer->start();

    // Kept as a replaceable callable that returns an empty string when the user cancels, which
    // LoadClicked takes as nothing to do. The owner window is cast without a check, so it must be
    // a QWidget or null; with null the page itself is the parent.
    askProjectFile = [this] {
        auto *owner = static_cast<QWidget *>(this->module.libs.dialog.ownerWindow);
        return QFileDialog::getOpenFileName(owner ? owner : this, QStringLiteral("Open"), QString(),
                                            QStringLiteral("Project File *.kvr (*.kvr)"));
    };
    hintBox = Named(new QLabel(this), "StaticTextHint");
    hintBox->setFrameShape(QFrame::Box);
    hintBox->setAutoFillBackground(true);
    hintBox->setStyleSheet(QStringLiteral("background: #ffffe1; color: black;"));
    hintBox->hide();

    // The callback captures this page, so the destructor has to take it back before the page goes.
    module.canvas.onResultsCleared = [this] {
        if (results)
            results->Withdraw();
    };
    // The canvas starts in mode 0, the selecting tool, whatever mode it was left in. ShowTool then
    // presses the matching button on the first PaintStep.
    module.canvas.SetMode(0);
    module.canvas.UpdateCursor();
    module.canvas.ShowModeHint(false);
    ShowSettings();
    RefreshCircuit();
    --module.suspended;
}

// Settings survive a restart: the ini file is written (made when missing).
TFormTest::~TFormTest() {
    // The callback and the global pointer are cleared first, so nothing can reach the results
    // window through them while it is being destroyed. The window is unregistered before it is
    // deleted because unregistering needs its pointer. The ini file is written last.
    module.canvas.onResultsCleared = nullptr;
    _Form1 = nullptr;
    if (results) {
        module.libs.comm.UnRegWindow(results.data());
        delete results.data();
    }
    module.WriteIni();
}

// The column is made without a parent and the splitter adopts it. Group boxes go into
// disabledDuringRun whole, since disabling a parent widget disables what is inside it.
QWidget *TFormTest::MakeLeftColumn() {
    auto *column = Named(new QWidget, "PanelLeft");
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *listGroup = Named(new QGroupBox(QStringLiteral("List of Elements")), "GroupBoxList");
    auto *listLayout = new QVBoxLayout(listGroup);
    list = Named(new QListWidget, "ListBox1");
    listLayout->addWidget(list, 1);
    editButton = Named(new QPushButton(QStringLiteral("Edit")), "BitBtnEdit");
    editButton->setEnabled(false);
    listLayout->addWidget(editButton);
    layout->addWidget(listGroup, 1);
    connect(list, &QListWidget::itemClicked, this, &TFormTest::ListClicked);
    // ListClicked runs first so that the row under the pointer is the selected element before the
    // dialog opens. With a drawing tool active (mode above 0) a double click selects without
    // editing.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        ListClicked();
        if (module.canvas.selectedElement > 0 && module.canvas.mode <= 0)
            EditElement();
    });
    connect(editButton, &QPushButton::clicked, this, &TFormTest::EditElement);

    auto *load = Named(new QPushButton(QStringLiteral("Load ")), "BitBtnLoad");
    layout->addWidget(load);
    connect(load, &QPushButton::clicked, this, &TFormTest::LoadClicked);
    disabledDuringRun.push_back(load);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Settings")));
    bar->addStretch();
    openSettings = Named(new QToolButton, "BitBtn3");
    openSettings->setArrowType(Qt::DownArrow);
    closeSettings = Named(new QToolButton, "BitBtn2");
    closeSettings->setArrowType(Qt::UpArrow);
    closeSettings->hide();
    bar->addWidget(openSettings);
    bar->addWidget(closeSettings);
    layout->addLayout(bar);
    layout->addWidget(MakeSettingsGroup());
    settingsGroup->hide();
    // The two arrow buttons take turns: exactly one is visible, matching whether the settings
    // group is folded away or open.
    connect(openSettings, &QToolButton::clicked, this, [this] {
        settingsGroup->show();
        openSettings->hide();
        closeSettings->show();
    });
    connect(closeSettings, &QToolButton::clicked, this, [this] {
        settingsGroup->hide();
        closeSettings->hide();
        openSettings->show();
    });

    auto *solverGroup = Named(new QGroupBox(QStringLiteral("Solver Parameter")), "GroupBoxSolver");
    auto *form = new QFormLayout(solverGroup);
    stepEdit = Named(new QLineEdit(QStringLiteral("1e-2")), "EditStep");
    timeEdit = Named(new QLineEdit(QStringLiteral("100")), "EditTime");
    form->addRow(QStringLiteral("Time step, ms:"), stepEdit);
    form->addRow(QStringLiteral("Full Time, ms:"), timeEdit);
    layout->addWidget(solverGroup);
    // The run times are saved with the project: typing in them is an edit.
    for (int k = 0; k < 2; ++k) {
        QLineEdit *edit = k == 0 ? stepEdit : timeEdit;
        connect(edit, &QLineEdit::textEdited, this, [this, k] {
            if (module.suspended == 0)
                ++unstoredTimes[k];
            module.IncChanges();
        });
        // Sent on Return and when the field loses focus. ReadSettings reads the other settings
        // too, not just the times.
        connect(edit, &QLineEdit::editingFinished, this, &TFormTest::ReadSettings);
    }
    disabledDuringRun.insert(disabledDuringRun.end(), {listGroup, openSettings, closeSettings, solverGroup});
    return column;
}

// Each up-down setting is a pair: the spin box holds a position and the read-only field beside it
// holds the real value. A handler turns the position into the value, writes it to the field and
// calls ReadSettings, which takes the value from the field. Grid position 3, for example, writes
// 20, and ReadSettings stores a gridStep of 1/20 = 0.05.
QWidget *TFormTest::MakeSettingsGroup() {
    settingsGroup = Named(new QGroupBox, "GroupBoxSettings");
    auto *form = new QFormLayout(settingsGroup);
    // The pointers are taken by reference because the lambda creates the widgets and stores them
    // in the page's own fields.
    const auto row = [&](const char *label, QLineEdit *&edit, const char *editName, QSpinBox *&upDown,
                         const char *upDownName, int low, int high) {
        edit = Named(new QLineEdit, editName);
        edit->setReadOnly(true);
        upDown = Named(new QSpinBox, upDownName);
        upDown->setRange(low, high);
        auto *pair = new QHBoxLayout;
        pair->addWidget(edit, 1);
        pair->addWidget(upDown);
        form->addRow(QString::fromLatin1(label), pair);
    };
    // The upper limit of 5 must match the number of entries in GridMeshes, which the handler below
    // indexes with the position less one.
    row("Grid Mesh:", gridEdit, "Edit5", gridUpDown, "UpDown2", 1, 5);
    row("Line Thickness:", lineEdit, "Edit4", lineUpDown, "UpDown1", 1, 3);
    row("Picture Size:", sizeEdit, "Edit6", sizeUpDown, "UpDown3", 3, 15);
    // Set before the handlers are connected, so nothing reads the half-built group. ShowSettings
    // later replaces it with the canvas's size.
    sizeUpDown->setValue(5);
    showGrid = Named(new QCheckBox(QStringLiteral("Show Grid")), "CheckBox1");
    bindGrid = Named(new QCheckBox(QStringLiteral("Bind to Grid")), "CheckBox2");
    showNodeIds = Named(new QCheckBox(QStringLiteral("Show Node ID")), "CheckBox3");
    showContactIds = Named(new QCheckBox(QStringLiteral("Show Contact ID")), "CheckBox4");
    for (QCheckBox *box : {showGrid, bindGrid, showNodeIds, showContactIds})
        form->addRow(box);

    // Without the showingSettings test, loading a stored mesh that is not in the table would
    // change it: 12 puts the spin box at position 2, and the handler would then write 10 and store
    // that.
    connect(gridUpDown, &QSpinBox::valueChanged, this, [this](int position) {
        if (showingSettings)
            return;
        gridEdit->setText(QString::number(GridMeshes[std::clamp(position, 1, 5) - 1]));
        ReadSettings();
    });
    connect(lineUpDown, &QSpinBox::valueChanged, this, [this](int position) {
        if (showingSettings)
            return;
        lineEdit->setText(QString::number(position));
        ReadSettings();
    });
    connect(sizeUpDown, &QSpinBox::valueChanged, this, [this](int position) {
        if (showingSettings)
            return;
        // The position is half the picture size, so the range 3 to 15 covers even sizes from 6 to
        // 30. ShowSettings halves the size to get back to the position.
        sizeEdit->setText(QString::number(2 * position));
        ReadSettings();
    });
    for (QCheckBox *box : {showGrid, showNodeIds, showContactIds})
        connect(box, &QCheckBox::toggled, this, &TFormTest::ReadSettings);
    // ReadSettings does not read this box, so it is stored here directly. No guard is needed while
    // settings load, because ShowSettings sets the box to the value the canvas already has.
    connect(bindGrid, &QCheckBox::toggled, this, [this](bool on) { module.canvas.bindToGrid = on; });
    return settingsGroup;
}

QWidget *TFormTest::MakeToolBar() {
    auto *bar = Named(new QWidget, "PanelTools");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const Tool &tool : Tools()) {
        auto *button = Named(new QToolButton, tool.name);
        button->setIcon(ToolGlyph(tool.glyph));
        button->setIconSize(QSize(24, 24));
        button->setCheckable(true);
        // Qt applies this exclusion among buttons with the same parent. The watch button sits in a
        // panel of its own, so it is ShowTool that releases buttons across the two parents.
        button->setAutoExclusive(true);
        connect(button, &QToolButton::clicked, this, [this, &tool] { ChooseTool(tool); });
        toolButtons.emplace_back(button, &tool);
        WatchForHint(button, tool.hint);
        row->addWidget(button);
        disabledDuringRun.push_back(button);
    }
    // The watch tool waits in a hidden panel.
    static const Tool watch{"BitBtnWatch", "watch", 6, -1, 11};
    auto *watchPanel = Named(new QWidget, "PanelWatch");
    auto *watchRow = new QHBoxLayout(watchPanel);
    watchRow->setContentsMargins(0, 0, 0, 0);
    auto *watchButton = Named(new QToolButton, watch.name);
    watchButton->setIcon(ToolGlyph(watch.glyph));
    watchButton->setIconSize(QSize(24, 24));
    watchButton->setCheckable(true);
    watchButton->setAutoExclusive(true);
    connect(watchButton, &QToolButton::clicked, this, [this] { ChooseTool(watch); });
    toolButtons.emplace_back(watchButton, &watch);
    WatchForHint(watchButton, watch.hint);
    watchRow->addWidget(watchButton);
    row->addWidget(watchPanel);
    watchPanel->hide();
    disabledDuringRun.push_back(watchButton);
    undoButton = Named(new QToolButton, "BitBtnUndo");
    undoButton->setIcon(ToolGlyph("undo"));
    redoButton = Named(new QToolButton, "BitBtnRedo");
    redoButton->setIcon(ToolGlyph("redo"));
    for (QToolButton *button : {undoButton, redoButton})
        button->setIconSize(QSize(24, 24));
    connect(undoButton, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(redoButton, &QToolButton::clicked, this, [this] { Step(1); });
    WatchForHint(undoButton, 12);
    WatchForHint(redoButton, 13);
    row->addSpacing(8);
    row->addWidget(undoButton);
    row->addWidget(redoButton);
    row->addStretch();
    disabledDuringRun.insert(disabledDuringRun.end(), {undoButton, redoButton});
    return bar;
}

// The paint box handles no editing itself; it passes its events to the page through callbacks. The
// wait panel is a child of the same panel but stays out of the layout, so it floats over the
// drawing.
QWidget *TFormTest::MakeCanvasPanel() {
    auto *panel = Named(new QWidget, "PanelMain");
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    paintBox = new TPaintBox(module.canvas, panel);
    layout->addWidget(paintBox);
    paintBox->onResized = [this] { FitCanvas(); };
    paintBox->onPress = [this](QMouseEvent *e) { MousePress(e); };
    paintBox->onMove = [this](QMouseEvent *e) { MouseMove(e); };
    paintBox->onRelease = [this](QMouseEvent *e) { MouseRelease(e); };
    paintBox->onDoubleClick = [this](QMouseEvent *e) {
        OSettings &canvas = module.canvas;
        if (canvas.mode > 0)
            return;
        // The first click of the pair has usually made the selection. When nothing is selected,
        // the point is clicked here so that the dialog has something to show.
        if (canvas.selectedElement < 1 && canvas.selectedSource < 1)
            canvas.ClickAt(e->position().toPoint().x(), e->position().toPoint().y());
        // The button release that ends the double click still arrives after the dialog closes.
        // With leftDown false, MouseRelease ignores it and does not click the canvas a second
        // time.
        leftDown = false;
        EditElement();
    };
    paintBox->onEnter = [this] { labelXY->show(); };
    paintBox->onLeave = [this] {
        labelXY->hide();
        // MouseMove sees nothing outside the paint box, so without this the last node pointed at
        // would stay highlighted. The value -1 means no node.
        if (module.canvas.hoverNode != -1) {
            module.canvas.hoverNode = -1;
            module.canvas.dirty = true;
        }
    };

    waitPanel = Named(new QWidget(panel), "PanelWait");
    waitPanel->setAutoFillBackground(true);
    auto *waitRow = new QHBoxLayout(waitPanel);
    waitLabel = Named(new QLabel(QStringLiteral("Completed:  0%")), "LabelWait");
    auto *stop = Named(new QPushButton(QStringLiteral("Stop")), "BitBtn1");
    // This sets a flag rather than ending the run directly. The click can arrive during a run
    // because ProcessEvents lets events through, and because the button is not inside the paint
    // box, which is disabled then.
    connect(stop, &QPushButton::clicked, this, [this] { module.net.stop = true; });
    waitRow->addWidget(waitLabel);
    waitRow->addWidget(stop);
    waitPanel->adjustSize();
    waitPanel->hide();
    disabledDuringRun.push_back(paintBox);

    results = new TForm1(module.net.results, module.libs.rw,
                         [this](const std::u16string &text, const std::u16string &caption) {
                             module.libs.dialog.Stop(text, caption);
                         },
                         panel);
    _Form1 = results.data();
    return panel;
}

QWidget *TFormTest::MakeBottomBar() {
    auto *bar = Named(new QWidget, "PanelBottom");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    labelXY = Named(new QLabel, "LabelXY");
    labelXY->setMinimumWidth(160);
    labelComment = Named(new QLabel, "LabelComment");
    // Both come and go with the pointer; the buttons beside them stay put.
    for (QLabel *label : {labelXY, labelComment}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->hide();
    }
    row->addWidget(labelXY);
    row->addWidget(labelComment, 1);
    auto *colours = Named(new QPushButton(QStringLiteral("Colors")), "BitBtn8");
    auto *minus = Named(new QPushButton(QStringLiteral("-")), "BitBtnMinus");
    auto *plus = Named(new QPushButton(QStringLiteral("+")), "BitBtnPlus");
    minus->setFixedWidth(32);
    plus->setFixedWidth(32);
    runButton = Named(new QPushButton(QStringLiteral("Run")), "BitBtn10");
    auto *link = Named(new QPushButton(QStringLiteral("Link")), "BitBtnLink");
    for (QWidget *w : std::initializer_list<QWidget *>{colours, minus, plus, runButton, link})
        row->addWidget(w);
    // The factors are reciprocal (0.8 × 1.25 = 1), so one press of plus undoes one press of minus.
    connect(minus, &QPushButton::clicked, this, [this] { Zoom(0.8); });
    connect(plus, &QPushButton::clicked, this, [this] { Zoom(1.25); });
    connect(runButton, &QPushButton::clicked, this, &TFormTest::RunSolver);
    connect(colours, &QPushButton::clicked, this, &TFormTest::ShowColors);
    connect(link, &QPushButton::clicked, this, &TFormTest::ShowLink);
    WatchForHint(colours, 17);
    WatchForHint(runButton, 18);
    disabledDuringRun.insert(disabledDuringRun.end(), {colours, minus, plus, runButton, link});
    return bar;
}

void TFormTest::ChooseTool(const Tool &tool) {
    OSettings &canvas = module.canvas;
    // SetMode may itself edit the circuit, and it does so by moving the history position. The
    // position is noted beforehand so that the comparison below can notice it.
    const int position = canvas.historyPosition;
    canvas.SetMode(tool.mode);
    if (tool.kind >= 0)
        canvas.elementKind = tool.kind;
    canvas.UpdateCursor();
    // The delete tool removes a selected item at once: an edit like any other.
    if (canvas.historyPosition != position)
        Changed();
    ShowModeHint();
    PaintStep();
}

// The pressed tool button is the canvas's mode, whoever changed it: the Link
// dialog and the delete tool return to selecting; mode -1 has no button.
void TFormTest::ShowTool() {
    const OSettings &canvas = module.canvas;
    for (const auto &[button, tool] : toolButtons) {
        // Several buttons share mode 2 and differ in kind alone, so the kind counts there and
        // nowhere else. With mode 2 and elementKind 1, BitBtnRes is pressed and the other mode 2
        // buttons are not.
        const bool pressed = tool->mode == canvas.mode && (canvas.mode != 2 || tool->kind == canvas.elementKind);
        if (button->isChecked() == pressed)
            continue;
        // An exclusive button cannot be released on its own.
        button->setAutoExclusive(false);
        button->setChecked(pressed);
        button->setAutoExclusive(true);
    }
}

// A step at either end of the history leaves the position where it is, and then no change is
// counted. The position, not the button state, decides this.
void TFormTest::Step(int delta) {
    const int position = module.canvas.historyPosition;
    module.canvas.StepHistory(delta);
    if (module.canvas.historyPosition != position)
        Changed();
    UpdateButtons();
}

// The common end of every circuit edit on this page. Code that changes the circuit and skips it
// leaves the change uncounted and the element list stale.
void TFormTest::Changed() {
    module.IncChanges();
    RefreshCircuit();
}

// Rebuilds everything shown from the canvas. The list is refilled first, because
// SelectElementEntry looks for the selected element in it to set elementListIndex. Selecting the
// row below does not call ListClicked, since that listens to itemClicked, which setCurrentRow does
// not send.
void TFormTest::RefreshCircuit() {
    OSettings &canvas = module.canvas;
    canvas.FillElementList();
    canvas.SelectElementEntry(canvas.selectedElement);
    list->clear();
    for (const std::u16string &entry : canvas.elementList)
        list->addItem(Q(entry));
    if (canvas.elementListIndex >= 0)
        list->setCurrentRow(canvas.elementListIndex);
    // Rendering comes before the dirty mark and PaintStep, so that what PaintStep presents is
    // already the new drawing.
    canvas.RenderCanvas();
    canvas.dirty = true;
    UpdateButtons();
    PaintStep();
}

// Undo needs a position above 0 and redo one below the top: at position 3 of 3, undo is on and
// redo off. The running test keeps the buttons off when this is called in the middle of a run.
void TFormTest::UpdateButtons() {
    const OSettings &canvas = module.canvas;
    undoButton->setEnabled(!running && canvas.historyPosition > 0);
    redoButton->setEnabled(!running && canvas.historyPosition < canvas.historyTop);
    editButton->setEnabled(!running && canvas.selectedElement > 0);
    ShowModeHint();
}

void TFormTest::ShowModeHint() {
    const OSettings &canvas = module.canvas;
    labelComment->setText(Q(canvas.hintText));
    labelComment->setVisible(canvas.hintVisible);
}

void TFormTest::FitCanvas() {
    module.canvas.BindCanvas(paintBox->width(), paintBox->height());
    PaintStep();
}

// Scales about the centre of the canvas. The model point under the centre is read before and after
// the scale changes, and the offset is shifted by the difference so the point stays put. With x =
// (pixel - offsetX) / scale, centre 200, offset 0 and scale 10, x0 is 20; at 1.25 the scale is
// 12.5 and x1 is 16, so the offset becomes -50 and (200 + 50) / 12.5 is 20 again.
void TFormTest::Zoom(double factor) {
    OSettings &canvas = module.canvas;
    const int cx = canvas.canvasWidth / 2, cy = canvas.canvasHeight / 2;
    double x0, y0, x1, y1;
    canvas.PixelToModel(cx, cy, x0, y0);
    canvas.scale *= factor;
    canvas.PixelToModel(cx, cy, x1, y1);
    canvas.offsetX += (x1 - x0) * canvas.scale;
    canvas.offsetY += (y1 - y0) * canvas.scale;
    canvas.RenderCanvas();
    canvas.dirty = true;
    PaintStep();
}

// The page index runs opposite to the setting: the circuit is CurrentSettings 1 but page 0, and
// the manual currents are CurrentSettings 0 but page 1.
void TFormTest::ChoosePage() {
    module.linc.CurrentSettings = radioCircuit->isChecked() ? 1 : 0;
    pages->setCurrentIndex(radioCircuit->isChecked() ? 0 : 1);
}

void TFormTest::ListClicked() {
    OSettings &canvas = module.canvas;
    // With no current row the text is empty, its number reads as 0, and the lookup is made with
    // that; the selection changes for a result above 0 and otherwise stays.
    const QString entry = list->currentItem() ? list->currentItem()->text() : QString();
    // Entries begin with the element's id, padded with blanks ("  2: R=5.6").
    const int element = module.net.FindById(entry.section(QLatin1Char(':'), 0, 0).trimmed().toInt(), 2);
    if (element > 0) {
        canvas.selectedElement = element;
        canvas.dirty = true;
        if (canvas.mode == 0)
            ShowElementResults();
    }
    UpdateButtons();
    PaintStep();
}

// Elements are numbered from 1 to NContacts. Without a valid selection or without computed series
// nothing happens, so callers need not check first. Passing the active page back to ShowPage keeps
// the tab the user was on, and resultsPlaced stops ShowResults from later moving the window to its
// first place.
void TFormTest::ShowElementResults() {
    const ONet &net = module.net;
    const int e = module.canvas.selectedElement;
    if (e < 1 || e > net.NContacts() || !net.results.HasSeries())
        return;
    const OContact &contact = net.Contact(e);
    results->ShowElementResults(e, contact.first, contact.second, contact.kind, contact.direction, contact.id);
    resultsPlaced = true;
    results->ShowPage(results->ActivePage());
}

// Three significant digits: 12.3456 shows as 12.3 and 1234.5 as 1.23e+03.
void TFormTest::ShowPosition(double x, double y) {
    labelXY->setText(QStringLiteral("X: %1   Y: %2").arg(x, 0, 'g', 3).arg(y, 0, 'g', 3));
}

// A left press edits nothing; it is remembered, and the work is done on release, so a press can
// still turn into a drag. A right press stores the model point under the pointer, which MouseMove
// then keeps under the pointer while panning.
void TFormTest::MousePress(QMouseEvent *event) {
    OSettings &canvas = module.canvas;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        canvas.PixelToModel(p.x(), p.y(), canvas.panX, canvas.panY);
        canvas.panning = true;
        canvas.cursorNumber = 8;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftDown = true;
        if (canvas.mode == 4)
            canvas.PixelToModel(p.x(), p.y(), canvas.dragX, canvas.dragY);
    }
}

void TFormTest::MouseMove(QMouseEvent *event) {
    OSettings &canvas = module.canvas;
    const QPoint p = event->position().toPoint();
    double x, y;
    canvas.PixelToModel(p.x(), p.y(), x, y);
    ShowPosition(x, y);
    if (canvas.panning && (event->buttons() & Qt::RightButton)) {
        // x was computed with the old offset, so x - panX is how far the grabbed point has fallen
        // behind the pointer. At scale 10, with the point grabbed at 3 and the pointer now reading
        // 5, the offset grows by 20 pixels.
        canvas.offsetX += canvas.scale * (x - canvas.panX);
        canvas.offsetY += canvas.scale * (y - canvas.panY);
        canvas.RenderCanvas();
        canvas.dirty = true;
    } else if (leftDown && (event->buttons() & Qt::LeftButton) && canvas.mode == 4 && canvas.selectedNode > 0) {
        // Set on the first move and not on the press, so pressing and releasing in mode 4 without
        // moving still counts as a click.
        canvas.dragging = true;
        canvas.DragNode(canvas.selectedNode, x, y);
    } else {
        // The pick radius is in pixels and NodeAt works in model units. Dividing by the scale
        // keeps the reach on screen the same at every zoom: 6 pixels at scale 3 is 2 units.
        const int node = module.net.NodeAt(x, y, canvas.nodePickRadius / canvas.scale);
        // Elements are looked for in the break and delete modes (8 and 3) and sources in mode 3
        // alone. In other modes the value is -1, which also clears a highlight left from before.
        const int element = canvas.mode == 8 || canvas.mode == 3
                                ? module.net.ContactNear(x, y, canvas.nodePickRadius / canvas.scale)
                                : -1;
        const int source =
            canvas.mode == 3 ? module.net.SourceAt(x, y, 2 * canvas.pictureSize / canvas.scale) : -1;
        // The canvas is marked dirty only when the highlight changes; otherwise each small move of
        // the pointer would repaint it.
        if (node != canvas.hoverNode || element != canvas.hoverElement || source != canvas.hoverSource) {
            canvas.hoverNode = node;
            canvas.hoverElement = element;
            canvas.hoverSource = source;
            canvas.dirty = true;
        }
    }
    PaintStep();
}

void TFormTest::MouseRelease(QMouseEvent *event) {
    OSettings &canvas = module.canvas;
    if (event->button() == Qt::RightButton) {
        canvas.panning = false;
        canvas.UpdateCursor();
        return;
    }
    // leftDown is also false after a double click, whose last release must not act.
    if (event->button() != Qt::LeftButton || !leftDown)
        return;
    leftDown = false;
    // Off for now; each path below leads to UpdateButtons, directly or through Changed, and that
    // sets the button according to the new selection.
    editButton->setEnabled(false);
    if (canvas.dragging) {
        canvas.dragging = false;
        // One snapshot at the end makes the whole drag a single undo step. It is taken before
        // Changed so that the undo and redo buttons are set from the new history position.
        canvas.SaveSnapshot();
        Changed();
        return;
    }
    const QPoint p = event->position().toPoint();
    // A true result means that the click edited the circuit; a mere change of selection needs just
    // the buttons updated.
    if (canvas.ClickAt(p.x(), p.y()))
        Changed();
    else
        UpdateButtons();
    if (canvas.mode <= 0)
        ShowElementResults();
    canvas.dirty = true;
    PaintStep();
}

void TFormTest::PaintStep() {
    OSettings &canvas = module.canvas;
    // The cursor and the tool buttons are handled before the dirty test, so they follow the canvas
    // even when there is nothing to paint. shownCursor avoids setting the same cursor on each
    // tick.
    if (canvas.cursorNumber != shownCursor) {
        shownCursor = canvas.cursorNumber;
        paintBox->setCursor(CircuitCursor(shownCursor));
    }
    ShowTool();
    if (!canvas.dirty)
        return;
    canvas.PresentCanvas();
    canvas.dirty = false;
    paintBox->update();
}

// The first tick does what needs a page already laid out: the standalone start when no host is
// loaded, and binding the canvas to the paint box's real size. Later ticks keep the page fitted to
// its parent and show the button hints, so a hint can take up to half a second to appear.
void TFormTest::TimerStep() {
    if (firstTick) {
        firstTick = false;
        if (!module.libs.comm.IsLoaded())
            module.StartStandAlone();
        module.canvas.BindCanvas(paintBox->width(), paintBox->height());
        PaintStep();
        timer->setInterval(500);
    }
    FitToHost();
    hintBox->setVisible(overButton);
    // The text is set and the box placed again only for a different hint. The test for 0 or more
    // keeps a missing index out of HintTexts.
    if (hintIndex != shownHintIndex && hintIndex >= 0) {
        shownHintIndex = hintIndex;
        hintBox->setText(QString::fromLatin1(HintTexts[hintIndex]));
        hintBox->adjustSize();
        PlaceHint();
    }
}

// Applies when the page runs without a host program but inside a parent widget. The size is polled
// by TimerStep, and comparing it first avoids setting the geometry again when it already fits.
void TFormTest::FitToHost() {
    QWidget *host = parentWidget();
    if (module.libs.comm.IsLoaded() || !host || geometry() == host->rect())
        return;
    setGeometry(host->rect());
}

// The property marks a widget for eventFilter and carries its index into HintTexts. Mouse tracking
// is needed because Qt otherwise sends moves only while a button is held.
void TFormTest::WatchForHint(QWidget *button, int hint) {
    button->setProperty("hintIndex", hint);
    button->setMouseTracking(true);
    button->installEventFilter(this);
}

// Settings and colour hints open up and left of the pointer, so they stay on
// the page; the others below and right.
void TFormTest::PlaceHint() {
    // Positions are in page coordinates, as the box is a child of the page. With a 100 by 20 box
    // and the pointer at (300, 400), an ordinary hint opens at (315, 415) and a colour hint at
    // (195, 375).
    QPoint at = pointer + QPoint(15, 15);
    if (hintIndex == 16 || hintIndex == 17)
        at = pointer - QPoint(hintBox->width() + 5, hintBox->height() + 5);
    hintBox->move(at);
    hintBox->raise();
}

// Handles two kinds of watched object: the circuit sheet, for the mode hint, and widgets marked by
// WatchForHint. It only observes; every path returns the base class result, so the widgets still
// get their events.
bool TFormTest::eventFilter(QObject *watched, QEvent *event) {
    if (watched == circuitSheet && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        module.canvas.ShowModeHint(event->type() == QEvent::Enter);
        ShowModeHint();
        return QWidget::eventFilter(watched, event);
    }
    auto *button = qobject_cast<QWidget *>(watched);
    const QVariant hint = watched->property("hintIndex");
    if (!button || !hint.isValid())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        hintIndex = hint.toInt();
        overButton = true;
        // The event position is relative to the button, while PlaceHint needs it relative to the
        // page.
        pointer = button->mapTo(this, static_cast<QEnterEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        // Hidden at once instead of on the next TimerStep, which could be half a second away.
        // Clearing overButton keeps that step from showing it again.
        hintBox->hide();
        overButton = false;
        break;
    case QEvent::MouseMove:
        pointer = button->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint());
        if (overButton && hintBox->isVisible())
            PlaceHint();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The results float above the host: they go with the page and come back with it.
void TFormTest::hideEvent(QHideEvent *event) {
    if (results)
        results->FollowOwner(false);
    QWidget::hideEvent(event);
}

void TFormTest::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (results)
        results->FollowOwner(true);
}

void TFormTest::Warn(const std::u16string &text, const std::u16string &caption) {
    module.libs.dialog.Exclamation(text, caption);
}

// A refused text goes back to the stored value before the box shows, so that
// the focus the box takes finishes no second edit of it.
// A time that is not above 0 is refused too: the solver takes no such step, and
// a full time before the start would turn the run into a periodic one.
bool TFormTest::ReadTimeField(QLineEdit *edit, const std::u16string &field, double &out) {
    // On success the tally is dropped and the counted changes stand, since the new value is now
    // stored. On refusal out keeps its old value, the field shows it again, and the tallied
    // changes are taken back. Typing 0 gives the message about being above 0, typing letters the
    // one about a number.
    int &unstored = unstoredTimes[edit == stepEdit ? 0 : 1];
    double typed = 0;
    const bool number = IsTypedNumber(edit->text().toStdU16String(), typed);
    if (number && typed > 0) {
        out = typed;
        unstored = 0;
        return true;
    }
    edit->setText(Q(FormatCircuitNumber(out)));
    module.TakeBackChanges(unstored);
    unstored = 0;
    Warn(field + (number ? u" must be above 0." : u" must be a number."), u"Settings");
    return false;
}

// Both fields are read before the results are combined. Joining the calls with && would skip the
// full time whenever the step was refused, leaving its text unchecked and unstored.
bool TFormTest::ReadRunTimes() {
    RunSettings &run = module.canvas.run;
    const bool step = ReadTimeField(stepEdit, u"Time step, ms:", run.timeStepMs);
    const bool full = ReadTimeField(timeEdit, u"Full Time, ms:", run.fullTimeMs);
    return step && full;
}

void TFormTest::ShowSettings() {
    const OSettings &canvas = module.canvas;
    // Setting the spin boxes and check boxes below fires their handlers. Until the flag is cleared
    // these return early; otherwise ReadSettings would store a mix of new values and ones not yet
    // loaded.
    showingSettings = true;
    (module.linc.CurrentSettings == 1 ? radioCircuit : radioCurrent)->setChecked(true);
    ChoosePage();
    stepEdit->setText(Q(FormatCircuitNumber(canvas.run.timeStepMs)));
    timeEdit->setText(Q(FormatCircuitNumber(canvas.run.fullTimeMs)));
    showGrid->setChecked(canvas.showGrid);
    bindGrid->setChecked(canvas.bindToGrid);
    showNodeIds->setChecked(canvas.showNodeNumbers);
    showContactIds->setChecked(canvas.showContactNumbers);
    // Turns the step back into lines per unit. The 0.1 guards the cut to an integer against
    // rounding: a quotient of 19.9999 would otherwise give 19 and not 20. A step of 0 or less
    // shows as 0 without a division.
    const int n = canvas.gridStep > 0 ? static_cast<int>(1.0 / canvas.gridStep + 0.1) : 0;
    // The spin box gets the nearest position while the field keeps the exact number, so a stored
    // mesh of 12 shows as 12 beside position 2 and survives the next ReadSettings.
    gridUpDown->setValue(GridPosition(n));
    gridEdit->setText(QString::number(n));
    lineEdit->setText(QString::number(canvas.lineWidth));
    lineUpDown->setValue(canvas.lineWidth);
    sizeEdit->setText(QString::number(static_cast<int>(canvas.pictureSize)));
    sizeUpDown->setValue(static_cast<int>(canvas.pictureSize * 0.5));
    currentPage->ShowChartTime();
    currentPage->ShowBlocks();
    showingSettings = false;
}

// Reads every field even after one is refused. A refused value warns, leaves the stored one in
// place and makes the result false, while the good ones still take effect. During ShowSettings it
// reads nothing and returns true.
bool TFormTest::ReadSettings() {
    if (showingSettings)
        return true;
    OSettings &canvas = module.canvas;
    bool accepted = ReadRunTimes();
    canvas.showGrid = showGrid->isChecked();
    canvas.showNodeNumbers = showNodeIds->isChecked();
    canvas.showContactNumbers = showContactIds->isChecked();
    // Text that is not a whole number reads as 0, so the test for a positive value catches that
    // too, and it keeps the division from meeting a zero.
    const int n = gridEdit->text().toInt();
    if (n > 0)
        canvas.gridStep = 1.0 / n;
    else {
        Warn(u"Grid Mesh - positive value.", u"Settings");
        accepted = false;
    }
    const int width = lineEdit->text().toInt();
    if (width > 0)
        canvas.lineWidth = width;
    else {
        Warn(u"Line Width - positive value.", u"Settings");
        accepted = false;
    }
    const int size = sizeEdit->text().toInt();
    if (size > 0)
        canvas.pictureSize = size;
    else {
        Warn(u"Picture Size - positive value.", u"Settings");
        accepted = false;
    }
    canvas.RenderCanvas();
    canvas.dirty = true;
    PaintStep();
    return accepted;
}

// The running test is needed because ProcessEvents can deliver events in the middle of a run. The
// times are read first, so text still being typed is used, and a refused time stops the run before
// it starts.
void TFormTest::RunSolver() {
    if (running)
        return;
    if (!ReadRunTimes())
        return;
    CircuitRun run(module.net, module.linc, module.libs, module.canvas.run, *this);
    run.Run(CircuitInputFile());
    RefreshCircuit();
}

void TFormTest::LoadClicked() {
    const QString file = askProjectFile ? askProjectFile() : QString();
    if (file.isEmpty())
        return;
    // If the load fails, the page is left as it is. After a successful one both the settings and
    // the circuit are shown afresh, under suspension so that this does not count as editing the
    // new project.
    if (!module.LoadCircuitOf(file.toStdU16String()))
        return;
    // The page may be the module's own or one made apart from it.
    ++module.suspended;
    ShowSettings();
    RefreshCircuit();
    --module.suspended;
}

void TFormTest::ShowColors() {
    if (_FormColor)
        return;
    auto *dialog = new TFormColor(module.canvas, [this] { PaintStep(); }, this);
    dialog->setWindowFlag(Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _FormColor = dialog;
    // The dialog deletes itself on closing, and this clears the global pointer so that the next
    // click can open a new one. The connection has no receiver, so it also works when the dialog
    // dies as a child of the page.
    connect(dialog, &QObject::destroyed, [] { _FormColor = nullptr; });
    dialog->show();
}

void TFormTest::ShowLink() {
    // CheckLinking comes last, so it is not called during a run or while the dialog is already
    // open.
    if (running || _FormLink || module.CheckLinking() != LinkCheck::Passed)
        return;
    auto *dialog = new TFormLink(module, [this] { PaintStep(); }, this);
    dialog->setWindowFlag(Qt::Dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    _FormLink = dialog;
    connect(dialog, &QObject::destroyed, [] { _FormLink = nullptr; });
    // Shown rather than run in a nested loop: modal all the same, and the page's
    // timers keep painting the highlighted element.
    dialog->show();
}

void TFormTest::EditElement() {
    OSettings &canvas = module.canvas;
    if (running || (canvas.selectedElement < 1 && canvas.selectedSource < 1))
        return;
    // The results window is taken away before editing begins, as its curves belong to the circuit
    // before the edit.
    results->Withdraw();
    TFormElement dialog(canvas, module.ledTypes,
                        [this](const std::u16string &text, const std::u16string &caption) { Warn(text, caption); },
                        this);
    // The dialog lives on the stack, so the global pointer is valid only until exec returns and
    // must be cleared before this function ends.
    _FormElement = &dialog;
    // A selected source takes precedence when both a source and an element are selected.
    if (canvas.selectedSource >= 1)
        dialog.ShowSource(canvas.selectedSource, false, false);
    else
        dialog.ShowElement(canvas.selectedElement, false);
    dialog.exec();
    _FormElement = nullptr;
    Changed();
}

std::u16string TFormTest::AskRunSettings(const std::u16string &temperatureText) {
    return AskRunSettingsModal(this, temperatureText);
}

// The whole page but Stop rests while the solver runs: the circuit under the run
// must not change.
void TFormTest::EnableRun(bool enabled) {
    // Set first because UpdateButtons reads it. The loop enables undo and redo along with the
    // rest, so UpdateButtons must come last to switch off those that the history or the selection
    // does not allow.
    running = !enabled;
    for (QWidget *widget : disabledDuringRun)
        widget->setEnabled(enabled);
    radioCurrent->setEnabled(enabled);
    radioCircuit->setEnabled(enabled);
    UpdateButtons();
}

// The panel is outside any layout, so its size and place are worked out each time it is shown: a
// 200 by 40 panel over a 600 by 400 one goes to (200, 180). Raising it puts it above the paint
// box, its sibling.
void TFormTest::ShowWaitPanel(bool shown) {
    if (shown) {
        waitPanel->adjustSize();
        QWidget *panel = waitPanel->parentWidget();
        waitPanel->move((panel->width() - waitPanel->width()) / 2, (panel->height() - waitPanel->height()) / 2);
        waitPanel->raise();
    }
    waitPanel->setVisible(shown);
}

void TFormTest::SetWaitText(const std::u16string &text) { waitLabel->setText(Q(text)); }

// Lets Stop, the timers and repainting work during a long computation on this thread. Other
// handlers can run here too, which is why the editing controls are disabled and RunSolver tests
// running.
void TFormTest::ProcessEvents() { QCoreApplication::processEvents(); }

void TFormTest::ClearResultCurves() { results->ClearCurves(); }

// After a run: the window refilled, placed on the panel the first time, the
// selected element's curves, and the report page in front.
void TFormTest::ShowResults() {
    results->FillRunResults();
    if (!resultsPlaced)
        results->PlaceOnOwner();
    ShowElementResults();
    resultsPlaced = true;
    // Comes last because ShowElementResults ends by showing the page that was active, which need
    // not be the report.
    results->ShowPage(TForm1::Result);
}

TForm1 *TFormTest::Results() const { return results.data(); }

// Reads the time fields as well, so a time typed but not yet finished with Return is stored. A
// refused one warns and keeps its earlier value.
void TFormTest::StorePages() {
    currentPage->StorePage();
    ReadRunTimes();
}

void TFormTest::FillDieList(int position) { currentPage->FillDieList(position); }
