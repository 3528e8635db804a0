/*
 * Runs the grid page of the editor: a scrolling tool panel on the left, the drawing surface on the
 * right, and six sub-modes picked by tab buttons. A tab change installs a plain function as the
 * current ModeProcedure, which passes each mouse or key event on to the page. The handlers change
 * the selection in the document and load the picked edge's setting into the panel. Applying goes
 * the other way: the fields are packed into an entry and given to the model under a busy flag. The
 * page-shown message has to come first, because it attaches the drawing surface and enters the
 * first sub-mode; the page-left message undoes this.
 */
#include "geometry/editor/DrawGrid.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "foundation/FDialogs.h"
#include "foundation/Utils.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/GenGrid.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/model/DwComplete.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Tabs in their order, with the document's sub-mode number of each.
struct SubModeTab {
    // Object name of the tab's button, not shown to the user.
    const char *name;
    const char *caption;
    // Reported by SubMode(), which decides the visible parts of the panel and becomes the
    // document's GridViewMode.
    int subMode;
};
// The index in this table is also the button id in modeTabs, the index of the sheet in
// subModeSheets and the index in TabProcs. A tab that is added or moved has to change place in all
// of them, or a click shows one sheet and runs another mode.
constexpr std::array<SubModeTab, 6> Tabs{{{"TabGridByEdges", "Grid by Edges", GsmByEdges},
                                          {"TabMismatchedEdges", "Mismatched Edges", GsmMismatched},
                                          {"TabGridByBlock", "Grid by Block", GsmByBlock},
                                          {"TabAutoGrid", "Auto Grid", GsmAutoGrid},
                                          {"TabCopyGrids", "Copy Grids", GsmCopy},
                                          {"TabAutoGridByBlocks", "Auto Grid By Blocks", GsmAutoByBlocks}}};

// Passed to every SelectAtScreenPoint call of the page, so the edge sub-modes pick among the same
// kinds of object.
const QString EdgeKinds = QStringLiteral("L,A,S");

// The page whose sub-mode is the current drawing mode.
TFormGrid *gridPage = nullptr;

// ModeProcedure is a plain function pointer and cannot carry an object, so these forwarders find
// the page through gridPage. With gridPage null, an event that arrives after the page was left,
// closed or destroyed does nothing.
void ByEdgesProc(std::uint8_t e) { if (gridPage) gridPage->GridByEdgesMode(e); }
void MismatchedProc(std::uint8_t e) { if (gridPage) gridPage->MismatchedEdgesMode(e); }
void ByBlockProc(std::uint8_t e) { if (gridPage) gridPage->GridByBlockMode(e); }
void AutoGridProc(std::uint8_t e) { if (gridPage) gridPage->AutoGridMode(e); }
void CopyProc(std::uint8_t e) { if (gridPage) gridPage->CopyGridsMode(e); }
void AutoByBlocksProc(std::uint8_t e) { if (gridPage) gridPage->AutoGridByBlocksMode(e); }

// Same order as Tabs: SubModeChanged indexes both with the checked tab, so tab 3 (Auto Grid) gets
// AutoGridProc.
constexpr std::array<TModeProcedure, 6> TabProcs{ByEdgesProc, MismatchedProc, ByBlockProc,
                                                 AutoGridProc, CopyProc, AutoByBlocksProc};

// While a command may run the mesh generator, Esc anywhere stops it.
class EscStopsMesh final : public QObject {
  public:
    // A filter on the application object sees the events of every widget, so Esc works wherever
    // the focus is. It is tied to the lifetime of this object, which RunBusy limits to the scope
    // of the running work.
    EscStopsMesh() { qApp->installEventFilter(this); }
    ~EscStopsMesh() override { qApp->removeEventFilter(this); }

  protected:
    // Returning true swallows the key, so Esc stops the generator without also reaching the
    // focused widget. Other events pass on unchanged. Key presses get here only while the running
    // work lets Qt process events.
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            StopMeshGenerator();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

// A width of 0 leaves the button at its natural size. The button takes no focus, so a click on it
// does not pull the keyboard away from a field being edited.
QPushButton *Button(const char *name, const QString &caption, QWidget *parent, int width = 0) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    if (width > 0) b->setFixedWidth(width);
    return b;
}

QToolButton *StepButton(const char *name, const QString &caption, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(38);
    return b;
}

QRadioButton *Radio(const char *name, const QString &caption, QWidget *parent) {
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    r->setFocusPolicy(Qt::NoFocus);
    return r;
}

// Group boxes with tight margins: the panel is tall.
void Tighten(QLayout *layout) {
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);
}

QLabel *EscLabel(const char *name, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
    label->setWordWrap(true);
    return label;
}

// A ratio with two decimals, trailing zeros cut.
QString RatioText(double ratio) {
    // Two decimals guarantee a point in the text, and the loop stops there, so zeros of the whole
    // part survive: 1.5 gives "1.50" and then "1.5", while 10 gives "10.00", then "10." and, after
    // the last chop, "10".
    QString t = QString::number(ratio, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

}  // namespace

TFormGrid::TFormGrid(TPBoxEv &adapter, DwgComplete &document, bool &copyGridMode, QWidget *parent)
    : QWidget(parent), adapter(adapter), document(document), copyGridMode(copyGridMode) {
    setObjectName(QStringLiteral("FormGrid"));
    setWindowTitle(QStringLiteral("Grid"));
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tools scroll rather than squeeze when the page is low.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBoxGridTools"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(300);
    auto *left = new QWidget(scroll);
    left->setObjectName(QStringLiteral("PanelGridLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    leftLayout->setSpacing(4);
    // Tabs, sheets and the parameter panel share one column. Hidden sheets take no room in it, so
    // the panel moves up under whichever sheet is shown.
    leftLayout->addWidget(BuildModeTabs());
    BuildSubModePanels(leftLayout);
    leftLayout->addWidget(BuildParamPanel());
    leftLayout->addStretch(1);
    scroll->setWidget(left);
    layout->addWidget(scroll);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("PanelRight"));
    right->setAutoFillBackground(true);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    paintBox = new QWidget(right);
    paintBox->setObjectName(QStringLiteral("PaintBoxGrid"));
    paintBox->setMouseTracking(true);
    rightLayout->addWidget(paintBox, 1);
    auto *status = new QWidget(right);
    status->setObjectName(QStringLiteral("StatusBarGrid"));
    status->setAutoFillBackground(true);
    status->setPalette(palette());
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    totalCells = new QLabel(status);
    totalCells->setObjectName(QStringLiteral("LabelTotalCells"));
    blockId = new QLabel(status);
    blockId->setObjectName(QStringLiteral("PanelBlockId"));
    statusLayout->addWidget(totalCells, 1);
    statusLayout->addWidget(blockId);
    rightLayout->addWidget(status);
    layout->addWidget(right, 1);

    // Creation: empty intervals, power 1.0, "symmetry", "Delauney", 1.25.
    editPower->setText(QStringLiteral("1.0"));
    // setChecked does not emit clicked, and the handlers here are connected to clicked, so setting
    // these defaults runs no command.
    law->button(3)->setChecked(true);
    delaunay->setChecked(true);
    editCoeff->setText(QStringLiteral("1.25"));
    tryQGrids->setChecked(true);
    blockSelected->setChecked(true);
    edgeScope->button(0)->setChecked(true);
    // Handlers that test this flag act from here on, once all the widgets they read exist and hold
    // their defaults.
    eventsEnabled = true;

    // Kept as a replaceable function. An empty string means the dialog was cancelled, and
    // ReadDebugPoints then leaves without touching the document.
    AskPointsFile = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("*.txt (*.txt)"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
}

TFormGrid::~TFormGrid() {
    // Another page object may have become current since, so the pointer is cleared only if it is
    // still this one. ModeProcedure may keep pointing at a forwarder, which then finds no page.
    if (gridPage == this) gridPage = nullptr;
}

QWidget *TFormGrid::BuildModeTabs() {
    auto *tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("TabControlMode"));
    auto *grid = new QGridLayout(tabs);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    modeTabs = new QButtonGroup(this);
    for (int i = 0; i < int(Tabs.size()); ++i) {
        auto *tab = new QPushButton(QLatin1String(Tabs[std::size_t(i)].caption), tabs);
        tab->setObjectName(QLatin1String(Tabs[std::size_t(i)].name));
        tab->setCheckable(true);
        tab->setFocusPolicy(Qt::NoFocus);
        // The id is the index in Tabs, which is how SubMode() and SubModeChanged get from the
        // checked button to the table entry. The layout puts two tabs in a row, so index 3 lands
        // in row 1, column 1.
        modeTabs->addButton(tab, i);
        grid->addWidget(tab, i / 2, i % 2);
    }
    modeTabs->button(0)->setChecked(true);
    // idClicked comes from a user's click, not from setChecked. Code that checks a tab itself, as
    // MainPageChanged does, therefore has to call SubModeChanged on its own.
    connect(modeTabs, &QButtonGroup::idClicked, this, [this] { SubModeChanged(); });
    return tabs;
}

// Each call of the page helper appends a sheet to subModeSheets, so the order of the calls here
// has to be that of Tabs. Tabs without controls of their own still need an empty sheet to keep the
// indexes in step.
void TFormGrid::BuildSubModePanels(QVBoxLayout *column) {
    // One sheet per tab, only the current one shown.
    const auto page = [this, column](const char *name) {
        auto *w = new QWidget(this);
        w->setObjectName(QLatin1String(name));
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        column->addWidget(w);
        subModeSheets.push_back(w);
        return v;
    };
    // Grid by Edges: the parameter panel only.
    page("TabSheetGridByEdges");

    // Mismatched Edges.
    QVBoxLayout *mismatched = page("TabSheetMismatchedEdges");
    auto *matching = new QGroupBox(QStringLiteral("Matching"), this);
    matching->setObjectName(QStringLiteral("RadioGroupMatching"));
    auto *m = new QVBoxLayout(matching);
    Tighten(m);
    matchAllowed = Radio("RadioButtonMismatchedAllowed", QStringLiteral("Mismatched Grid Allowed"), matching);
    matchRequired = Radio("RadioButtonMatchedRequired", QStringLiteral("Matched Grid Required"), matching);
    m->addWidget(matchAllowed);
    m->addWidget(matchRequired);
    mismatched->addWidget(matching);
    auto *matchButtons = new QHBoxLayout;
    applyMatching = Button("BitBtnApplyMatching", QStringLiteral("Apply"), this);
    cancelMatching = Button("BitBtnCancelMatching", QStringLiteral("Cancel"), this);
    matchButtons->addWidget(applyMatching);
    matchButtons->addWidget(cancelMatching);
    mismatched->addLayout(matchButtons);
    // A click writes the mark into the document at once, but no grid is made until Apply. r is
    // captured by value because the loop variable is gone when the click comes.
    for (QRadioButton *r : {matchAllowed, matchRequired})
        connect(r, &QAbstractButton::clicked, this, [this, r] {
            if (!eventsEnabled) return;
            SetSelectedMatching(document, r == matchRequired);
            // InspectScreen enables Apply and Cancel from this flag. After the first mark they are
            // enabled already, so later clicks need no refresh.
            if (!unappliedMatching) {
                unappliedMatching = true;
                InspectScreen();
            }
        });
    connect(applyMatching, &QAbstractButton::clicked, this, [this] { ApplyMatching(); });
    connect(cancelMatching, &QAbstractButton::clicked, this, [this] { CancelMatching(); });

    // Grid by Block.
    QVBoxLayout *byBlock = page("TabSheetGridByBlock");
    auto *blockButtons = new QHBoxLayout;
    selectBlock = Button("SpeedButtonSelectBlock", QStringLiteral("Select Block"), this);
    selectEdges = Button("SpeedButtonSelectEdges", QStringLiteral("Select Edges"), this);
    // Auto-exclusive buttons exclude each other among children of one parent. The layout moves
    // this pair onto its own sheet, so it does not interfere with the pairs of the other sheets.
    // The checked button is also the state that GridByBlockMode reads to decide what a click on
    // the drawing means.
    for (QAbstractButton *b : {selectBlock, selectEdges}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        blockButtons->addWidget(b);
    }
    byBlock->addLayout(blockButtons);
    escBlock = EscLabel("LabelEscBlock", QStringLiteral("Press ESC for select block mode"), this);
    byBlock->addWidget(escBlock);
    // Going back to choosing a block forgets the current one. currentBlock is cleared before
    // InspectScreen, which disables Select Edges when there is no block.
    connect(selectBlock, &QAbstractButton::clicked, this, [this] {
        currentBlock = 0;
        document.SelectGridBlock(0);
        document.UnselectAll(false);
        document.Redraw();
        InspectScreen();
        DisplayGridParam(0, 0);
    });
    connect(selectEdges, &QAbstractButton::clicked, this, [this] {
        document.UnselectAll(true);
        InspectScreen();
    });

    // Auto Grid: the parameter panel only.
    page("TabSheetAutoGrid");

    // Copy Grids.
    QVBoxLayout *copy = page("TabSheetCopyGrids");
    auto *copyMode = new QGroupBox(QStringLiteral("Copy"), this);
    copyMode->setObjectName(QStringLiteral("RadioGroupCopy"));
    auto *c = new QVBoxLayout(copyMode);
    Tighten(c);
    copyIntervals = Radio("RadioButtonCopyIntervals", QStringLiteral("Number of intervals"), copyMode);
    copyRanges = Radio("RadioButtonCopyRanges", QStringLiteral("Ranges"), copyMode);
    c->addWidget(copyIntervals);
    c->addWidget(copyRanges);
    copy->addWidget(copyMode);
    selectSource = Button("SpeedButtonSelectSource", QStringLiteral("Select Source Block"), this);
    selectDestination = Button("SpeedButtonSelectDestination", QStringLiteral("Select Destination Block"), this);
    for (QAbstractButton *b : {selectSource, selectDestination}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        copy->addWidget(b);
    }
    escSource = EscLabel("LabelEscSource", QStringLiteral("Press ESC for select source block"), this);
    copy->addWidget(escSource);
    // The choice goes both to copyGridMode, from which the page restores the buttons when it is
    // shown again, and to the document flag.
    for (QRadioButton *r : {copyIntervals, copyRanges})
        connect(r, &QAbstractButton::clicked, this, [this] {
            if (!eventsEnabled) return;
            copyGridMode = copyRanges->isChecked();
            document.ScaleIntervalsOnCopy = copyGridMode;
        });
    connect(selectSource, &QAbstractButton::clicked, this, [this] { SetStageCopyGrid(1); });
    connect(selectDestination, &QAbstractButton::clicked, this, [this] { SetStageCopyGrid(2); });

    // Auto Grid By Blocks.
    QVBoxLayout *byBlocks = page("TabSheetAutoGridByBlocks");
    auto *stageButtons = new QHBoxLayout;
    selectBlocks = Button("SpeedButtonSelectBlocks", QStringLiteral("Select Blocks"), this);
    selectBaseEdge = Button("SpeedButtonSelectBaseEdge", QStringLiteral("Select Base Edge"), this);
    for (QAbstractButton *b : {selectBlocks, selectBaseEdge}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        stageButtons->addWidget(b);
    }
    byBlocks->addLayout(stageButtons);
    escBlocks = EscLabel("LabelEscBlocks", QStringLiteral("Press ESC for select block mode"), this);
    byBlocks->addWidget(escBlocks);
    // SetStageAutoGridByBlock does not refresh the panel itself, unlike SetStageCopyGrid, so its
    // callers follow it with InspectScreen where the buttons must change.
    connect(selectBlocks, &QAbstractButton::clicked, this, [this] {
        SetStageAutoGridByBlock(1);
        InspectScreen();
    });
    connect(selectBaseEdge, &QAbstractButton::clicked, this, [this] {
        SetStageAutoGridByBlock(2);
        InspectScreen();
    });
}

// Builds one panel that four of the sub-modes share. Nothing here depends on the sub-mode:
// InspectScreen shows or hides the whole panel, and DisplayGridParam decides which groups are
// visible and enabled.
QWidget *TFormGrid::BuildParamPanel() {
    paramPanel = new QWidget(this);
    paramPanel->setObjectName(QStringLiteral("PanelGridParam"));
    auto *v = new QVBoxLayout(paramPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    // Interval
    groupInterval = new QGroupBox(QStringLiteral("Interval"), paramPanel);
    groupInterval->setObjectName(QStringLiteral("GroupBoxInterval"));
    auto *iv = new QVBoxLayout(groupInterval);
    Tighten(iv);
    auto *row = new QHBoxLayout;
    editNParts = new QLineEdit(groupInterval);
    editNParts->setObjectName(QStringLiteral("EditNParts"));
    editNParts->setFixedWidth(90);
    row->addWidget(editNParts);
    auto *up = StepButton("SpeedButtonNPartsUp", QStringLiteral("\u25B2"), groupInterval);
    auto *down = StepButton("SpeedButtonNPartsDown", QStringLiteral("\u25BC"), groupInterval);
    row->addWidget(up);
    row->addWidget(down);
    row->addStretch(1);
    iv->addLayout(row);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(2);
    for (int n : IntervalCountButtons) {
        const QByteArray name = "SpeedButtonNParts" + QByteArray::number(n);
        auto *b = new QToolButton(groupInterval);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::number(n));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(33);
        counts->addWidget(b);
        // A count button sets the number and applies it at once, while the arrows below change
        // just the text and leave it waiting for Apply, Store or Return.
        connect(b, &QAbstractButton::clicked, this, [this, n] { SetGridNParts(n); });
    }
    counts->addStretch(1);
    iv->addLayout(counts);
    connect(up, &QAbstractButton::clicked, this, [this] { SetPlusMinusGridParts(1); });
    connect(down, &QAbstractButton::clicked, this, [this] { SetPlusMinusGridParts(-1); });
    v->addWidget(groupInterval);

    // Refinement
    groupRefinement = new QGroupBox(QStringLiteral("Refinement"), paramPanel);
    groupRefinement->setObjectName(QStringLiteral("GroupBoxRefinement"));
    auto *rv = new QVBoxLayout(groupRefinement);
    Tighten(rv);
    auto *powerRow = new QHBoxLayout;
    powerRow->addWidget(new QLabel(QStringLiteral("Power"), groupRefinement));
    editPower = new QLineEdit(groupRefinement);
    editPower->setObjectName(QStringLiteral("EditPower"));
    editPower->setFixedWidth(60);
    powerRow->addWidget(editPower);
    const struct {
        const char *name;
        const char *caption;
        double delta;
    } powerSteps[] = {{"SpeedButtonPowerPlus1", "+1", 1},
                      {"SpeedButtonPowerMinus1", "-1", -1},
                      {"SpeedButtonPowerPlus01", "+0.1", 0.1},
                      {"SpeedButtonPowerMinus01", "-0.1", -0.1}};
    for (const auto &s : powerSteps) {
        auto *b = StepButton(s.name, QLatin1String(s.caption), groupRefinement);
        // The lambda outlives the local table, so it keeps its own copy of the step.
        const double delta = s.delta;
        connect(b, &QAbstractButton::clicked, this, [this, delta] { AddGridDensPower(delta); });
        powerRow->addWidget(b);
    }
    powerRow->addStretch(1);
    rv->addLayout(powerRow);
    auto *lawRow = new QHBoxLayout;
    law = new QButtonGroup(this);
    // The ids are the values that an edge setting holds in Law and that Entry() sends back: 1
    // forward, 2 back, 3 symmetry. DisplayGridParam looks the button up by this number, so
    // changing an id changes the meaning of stored settings.
    const struct {
        const char *name;
        const char *caption;
        int id;
    } laws[] = {{"RadioButtonForward", "forward", 1}, {"RadioButtonBack", "back", 2}, {"RadioButtonSymmetry", "symmetry", 3}};
    for (const auto &l : laws) {
        QRadioButton *r = Radio(l.name, QLatin1String(l.caption), groupRefinement);
        law->addButton(r, l.id);
        lawRow->addWidget(r);
        // The law is applied straight away, but not while the panel is being filled or when the
        // interval field is empty, since there is then no setting to go with it.
        connect(r, &QAbstractButton::clicked, this, [this] {
            if (CanApplyGridParam()) ApplyGridParam(false);
        });
    }
    rv->addLayout(lawRow);
    v->addWidget(groupRefinement);

    // T-grid options
    groupTGrid = new QGroupBox(QStringLiteral("T-grid options"), paramPanel);
    groupTGrid->setObjectName(QStringLiteral("GroupBoxTGrid"));
    auto *tv = new QVBoxLayout(groupTGrid);
    Tighten(tv);
    auto *kindRow = new QHBoxLayout;
    advFront = Radio("RadioButtonAdvFront", QStringLiteral("Adv.front"), groupTGrid);
    delaunay = Radio("RadioButtonDelauney", QStringLiteral("Delauney"), groupTGrid);
    kindRow->addWidget(advFront);
    kindRow->addWidget(delaunay);
    editCoeff = new QLineEdit(groupTGrid);
    editCoeff->setObjectName(QStringLiteral("EditCoeff"));
    editCoeff->setFixedWidth(60);
    kindRow->addWidget(editCoeff);
    kindRow->addStretch(1);
    tv->addLayout(kindRow);
    coeffSteps = new QWidget(groupTGrid);
    auto *stepRow = new QHBoxLayout(coeffSteps);
    stepRow->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char *name;
        const char *caption;
        double delta;
    } coeffDeltas[] = {{"SpeedButtonCoeffPlus01", "+0.1", 0.1},
                       {"SpeedButtonCoeffMinus01", "-0.1", -0.1},
                       {"SpeedButtonCoeffPlus001", "+0.01", 0.01},
                       {"SpeedButtonCoeffMinus001", "-0.01", -0.01}};
    for (const auto &s : coeffDeltas) {
        auto *b = StepButton(s.name, QLatin1String(s.caption), coeffSteps);
        b->setFixedWidth(46);
        const double delta = s.delta;
        connect(b, &QAbstractButton::clicked, this, [this, delta] { ChangeCoeffValue(delta); });
        stepRow->addWidget(b);
    }
    stepRow->addStretch(1);
    tv->addWidget(coeffSteps);
    // The coefficient belongs to the Delauney choice alone, so its field and step buttons
    // disappear for the other one. A hidden coefficient also no longer counts as a pending change
    // in GridParamPending.
    for (QRadioButton *r : {advFront, delaunay})
        connect(r, &QAbstractButton::clicked, this, [this] {
            if (!eventsEnabled) return;
            InspectScreen();
            editCoeff->setVisible(delaunay->isChecked());
            coeffSteps->setVisible(delaunay->isChecked());
            if (CanApplyGridParam()) ApplyGridParam(false);
        });
    v->addWidget(groupTGrid);

    // Auto grid type
    groupAutoType = new QGroupBox(QStringLiteral("Auto grid type"), paramPanel);
    groupAutoType->setObjectName(QStringLiteral("RadioGroupAutoGridType"));
    auto *av = new QVBoxLayout(groupAutoType);
    Tighten(av);
    tryQGrids = Radio("RadioButtonTryQGrids", QStringLiteral("try to create Q-grids"), groupAutoType);
    allTGrids = Radio("RadioButtonAllTGrids", QStringLiteral("all grids should be T-grids"), groupAutoType);
    av->addWidget(tryQGrids);
    av->addWidget(allTGrids);
    v->addWidget(groupAutoType);

    // Apply to (a block)
    groupBlockScope = new QGroupBox(QStringLiteral("Apply to"), paramPanel);
    groupBlockScope->setObjectName(QStringLiteral("RadioGroupBlockApplyTo"));
    auto *bv = new QHBoxLayout(groupBlockScope);
    Tighten(bv);
    blockSelected = Radio("RadioButtonBlockSelected", QStringLiteral("Selected"), groupBlockScope);
    blockAll = Radio("RadioButtonBlockAll", QStringLiteral("All"), groupBlockScope);
    bv->addWidget(blockSelected);
    bv->addWidget(blockAll);
    bv->addStretch(1);
    v->addWidget(groupBlockScope);

    // Apply to (edges)
    groupEdgeScope = new QGroupBox(QStringLiteral("Apply to"), paramPanel);
    groupEdgeScope->setObjectName(QStringLiteral("RadioGroupEdgesApplyTo"));
    auto *ev = new QHBoxLayout(groupEdgeScope);
    Tighten(ev);
    // The ids follow the captions: 0 Selected, 1 Empty, 2 All. Entry() passes the id on as it is,
    // and ApplyGridParam goes back to button 0 when the model asks for it.
    edgeScope = new QButtonGroup(this);
    const char *scopeNames[] = {"RadioButtonEdgesSelected", "RadioButtonEdgesEmpty", "RadioButtonEdgesAll"};
    const char *scopeCaptions[] = {"Selected", "Empty", "All"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton *r = Radio(scopeNames[i], QLatin1String(scopeCaptions[i]), groupEdgeScope);
        edgeScope->addButton(r, i);
        ev->addWidget(r);
    }
    ev->addStretch(1);
    v->addWidget(groupEdgeScope);

    auto *buttons = new QHBoxLayout;
    apply = Button("BitBtnApply", QStringLiteral("Apply"), paramPanel);
    store = Button("BitBtnStore", QStringLiteral("Store"), paramPanel);
    buttons->addWidget(apply);
    buttons->addWidget(store);
    v->addLayout(buttons);
    points = Button("BitBtnPoints", QStringLiteral("Points"), paramPanel);
    auto *pointsRow = new QHBoxLayout;
    pointsRow->addWidget(points);
    pointsRow->addStretch(1);
    v->addLayout(pointsRow);
    // Apply keeps the edge selected, so its setting can be tuned further. Store does the same work
    // and, when there is no error, also sends the space-key event, which clears the selection for
    // the next edge.
    connect(apply, &QAbstractButton::clicked, this, [this] { ApplyGridParam(false); });
    connect(store, &QAbstractButton::clicked, this, [this] { ApplyGridParam(true); });
    connect(points, &QAbstractButton::clicked, this, [this] { ReadDebugPoints(); });
    // Return in a field works as Store. The test is needed because returnPressed is not tied to
    // the button: Store is disabled while no edge is shown.
    for (QLineEdit *edit : {editNParts, editPower, editCoeff})
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (store->isEnabled()) ApplyGridParam(true);
        });
    return paramPanel;
}

// ---- Page messages ----

bool TFormGrid::event(QEvent *e) {
    // The cast to PageMessage is valid only after this type check. Other events go to the base
    // class, or the widget would stop painting and reacting.
    if (e->type() == PageMessage::Type()) {
        MainPageChanged(static_cast<PageMessage *>(e)->PageEventCode());
        return true;
    }
    return QWidget::event(e);
}

void TFormGrid::closeEvent(QCloseEvent *e) {
    // Makes the forwarders idle, so that no mode event works on a closed page.
    if (gridPage == this) gridPage = nullptr;
    e->accept();
}

void TFormGrid::MainPageChanged(int pageEvent) {
    if (pageEvent == PePageShown) {
        // Keeps the handlers quiet while the controls are set. SubModeChanged and InspectScreen
        // save and restore the value they find, so it stays off until the end of this branch.
        eventsEnabled = false;
        modeTabs->button(0)->setChecked(true);
        adapter.Attach(paintBox);
        document.ViewMode = 2;
        // Edges alone while this page is in front; the page switch that leaves
        // it gives back what the filter buttons say.
        document.ObjectsPickable = true;
        document.PointsPickable = false;
        document.InvalidateArcGeometry();
        document.SaveCoinsideMarks();
        // The callback holds a pointer to this page, which is why leaving the page resets it to
        // null.
        document.OnAfterDraw = [this] { AfterDrawAllGrids(); };
        document.LastRedrawTime = 0;
        if (QWidget *right = paintBox->parentWidget()) {
            QPalette pal = right->palette();
            pal.setColor(QPalette::Window, ToQColor(SchemeBackground(GetColorScheme())));
            right->setPalette(pal);
        }
        document.ScaleIntervalsOnCopy = copyGridMode;
        (copyGridMode ? copyRanges : copyIntervals)->setChecked(true);
        // Cleared before SubModeChanged, which would otherwise take a leftover flag for marks to
        // be applied and start grid work just because the page was shown.
        unappliedMatching = false;
        // Installs the first tab's mode and sends it MeEnter. The attached surface and the
        // document settings above have to be in place by then, because entering redraws the
        // document.
        SubModeChanged();
        InspectScreen();
        eventsEnabled = true;
    } else if (pageEvent == PePageLeft) {
        // What still waits here is dropped, never kept as applied: the roads that
        // leave the page ask first (the tabs, a save), the others replace the drawing.
        SettleGridParam(false);
        // Unapplied marks are taken back before MeLeave and the unselecting, while the page is
        // still the current one.
        if (unappliedMatching) CancelMatching();
        // Has to come before gridPage is cleared: afterwards the forwarders drop the event, and
        // the mode could not undo its block selection or highlight.
        SendModeEvent(MeLeave);
        if (gridPage == this) gridPage = nullptr;
        document.UnselectAll(false);
        document.OnAfterDraw = nullptr;
    }
}

// ---- Sub-modes ----

int TFormGrid::SubMode() const {
    // checkedId is -1 when no button is checked. Such a value falls back to Grid by Edges instead
    // of indexing outside the table.
    const int tab = modeTabs->checkedId();
    return tab >= 0 && tab < int(Tabs.size()) ? Tabs[std::size_t(tab)].subMode : GsmByEdges;
}

// Switches from the old tab's mode to the new one. The checked button has changed already, so
// SubMode() reports the new tab while ModeProcedure is still the old one until it is replaced
// below. The order matters: MeLeave goes to the old mode, then pending marks are applied, the new
// sheet and mode are installed, and MeEnter comes last.
void TFormGrid::SubModeChanged() {
    const bool events = eventsEnabled;
    eventsEnabled = false;
    document.UnselectAll(false);
    document.ClearHighlight();
    copyStage = 1;
    SetStageAutoGridByBlock(1);
    SendModeEvent(MeLeave);
    QString message;
    // Leaving the tab applies marks that still wait, unlike leaving the page, which drops them.
    // This may run the mesh generator, so it goes through RunBusy; without pending marks a direct
    // call is enough.
    if (unappliedMatching) {
        RunBusy([&] { message = LeaveSubMode(document, true); });
        unappliedMatching = false;
    } else {
        LeaveSubMode(document, false);
    }
    document.Redraw();
    // Block 0 means no block. It is reset before MeEnter, so Grid by Block starts with nothing
    // chosen.
    currentBlock = 0;
    const int tab = std::max(0, modeTabs->checkedId());
    for (int i = 0; i < int(subModeSheets.size()); ++i) subModeSheets[std::size_t(i)]->setVisible(i == tab);
    gridPage = this;
    ModeProcedure = TabProcs[std::size_t(tab)];
    InspectScreen();
    blockId->clear();
    eventsEnabled = events;
    // Shown late, when the new mode is installed and the handlers have their flag back, so the
    // message box does not appear over a half-switched page.
    if (!message.isEmpty()) ShowGenerationError(message, QStringLiteral("Grids"));
    SendModeEvent(MeEnter);
}

void TFormGrid::GridByEdgesMode(std::uint8_t event) {
    // Work that lets Qt process events can deliver clicks and keys in the middle of a command. All
    // the modes drop them while busy, so the selection does not change under the running model
    // code.
    if (busy) return;
    switch (event) {
    case MeEnter:
        DisplayGlobalGridParam();
        // Taken from the tab rather than written as a constant, because AutoGridMode runs this
        // same function for its own sub-mode.
        document.GridViewMode = SubMode();
        document.ViewMode = 2;
        document.Redraw();
        InspectScreen();
        DisplayGridParam(0, 0);
        break;
    case MeClick: {
        bool found = false;
        document.SelectAtScreenPoint(EdgeKinds, 0, found, adapter.MouseX(), adapter.MouseY());
        // After a click the panel shows the first selected edge, or empties and disables itself
        // when nothing is selected, since the edge is then 0. Block 0 asks for the edge's setting
        // outside any particular block.
        DisplayGridParam(FirstSelectedEdge(), 0);
        InspectScreen();
        break;
    }
    case MeSpace:
        document.UnselectAll(true);
        DisplayGridParam(0, 0);
        InspectScreen();
        break;
    case MeEnterKey:
        if (store->isEnabled()) ApplyGridParam(true);
        break;
    default:
        break;
    }
}

void TFormGrid::AutoGridMode(std::uint8_t event) { GridByEdgesMode(event); }

void TFormGrid::GridByBlockMode(std::uint8_t event) {
    if (busy) return;
    switch (event) {
    case MeEnter:
        document.ViewMode = 2;
        document.GridViewMode = GsmByBlock;
        document.SelectGridBlock(currentBlock);
        document.UnselectAll(false);
        document.Redraw();
        InspectScreen();
        selectBlock->setChecked(true);
        DisplayGridParam(0, 0);
        break;
    case MeClick:
        // The checked button decides what a click means: choose a block, or choose edges within
        // the current one. A click that hits no block gives 0, and SetCurrentBlock(0) stays in
        // block choosing.
        if (selectBlock->isChecked()) {
            SetCurrentBlock(document.FindBlockAtScreenPoint(adapter.MouseX(), adapter.MouseY()));
        } else {
            bool found = false;
            document.SelectAtScreenPoint(EdgeKinds, 2, found, adapter.MouseX(), adapter.MouseY());
            DisplayGridParam(FirstSelectedEdge(), currentBlock);
            InspectScreen();
        }
        break;
    case MeEsc:
        if (currentBlock != 0) {
            SetCurrentBlock(0);
            DisplayGridParam(0, 0);
        }
        break;
    case MeSpace:
        if (selectEdges->isChecked()) {
            document.UnselectAll(true);
            DisplayGridParam(0, 0);
            InspectScreen();
        }
        break;
    case MeEnterKey:
        if (store->isEnabled()) ApplyGridParam(true);
        break;
    case MeLeave:
        // The chosen block is shown by the document, not by the page, so it has to be released
        // before another mode draws.
        document.SelectGridBlock(0);
        break;
    default:
        break;
    }
}

// Makes a block current and moves the page to the matching step. A block other than 0 checks
// Select Edges, so the next click picks edges; 0 returns to Select Block. InspectScreen comes last
// because it reads both currentBlock and the checked button.
void TFormGrid::SetCurrentBlock(int block) {
    currentBlock = block;
    document.SelectGridBlock(block);
    document.UnselectAll(false);
    document.Redraw();
    (block != 0 ? selectEdges : selectBlock)->setChecked(true);
    InspectScreen();
}

void TFormGrid::AutoGridByBlocksMode(std::uint8_t event) {
    if (busy) return;
    switch (event) {
    case MeEnter:
        DisplayGlobalGridParam();
        document.GridViewMode = GsmAutoByBlocks;
        document.ViewMode = 2;
        document.UnselectAll(false);
        document.UnselectBlocksExcept(0);
        document.Redraw();
        InspectScreen();
        DisplayGridParam(0, 0);
        break;
    case MeClick:
        // Stage 1 collects blocks, each click toggling one. Stage 2 picks the base edge.
        if (autoStage == 1) {
            const int b = document.FindBlockAtScreenPoint(adapter.MouseX(), adapter.MouseY());
            if (b == 0) return;
            document.ToggleBlockSelection(b);
            // The user sees the contour's Id. The number b is its index in Contours, and the two
            // need not be equal.
            blockId->setText(QStringLiteral("Block ") + QString::number(document.Contours[b].Id));
            document.Redraw();
            InspectScreen();
        } else {
            bool found = false;
            document.SelectAtScreenPoint(EdgeKinds, 5, found, adapter.MouseX(), adapter.MouseY());
            if (found) {
                document.Redraw();
                std::int32_t edge = 0;
                document.FindBaseEdge(edge);
                // Several blocks can be selected here, so the block whose setting is shown is
                // looked up from the edge. Without a base edge both arguments are 0, which empties
                // and disables the panel.
                DisplayGridParam(edge, edge ? document.FindSelectedBlockWithEdge(edge) : 0);
            }
            InspectScreen();
        }
        break;
    case MeSpace:
        if (autoStage == 1) {
            document.UnselectBlocksExcept(0);
            document.UnselectAll(true);
            blockId->clear();
            InspectScreen();
        } else {
            // In stage 2 the space key takes back just the base edge; the selected blocks stay.
            document.ClearMark(Of::BaseEdge);
            document.Redraw();
            DisplayGridParam(0, 0);
        }
        break;
    case MeEsc:
        if (autoStage == 2) {
            SetStageAutoGridByBlock(1);
            InspectScreen();
        }
        break;
    case MeEnterKey:
        if (store->isEnabled()) ApplyGridParam(true);
        break;
    default:
        break;
    }
}

// Changes the stage and drops the base edge in either direction, so stage 2 starts without one.
// The redraw is spared when there was no base edge. SubModeChanged calls this for every tab as a
// reset, so it must also work when this sub-mode is not the current one.
void TFormGrid::SetStageAutoGridByBlock(int stage) {
    autoStage = stage;
    (stage == 2 ? selectBaseEdge : selectBlocks)->setChecked(true);
    escBlocks->setVisible(stage == 2);
    std::int32_t edge = 0;
    document.FindBaseEdge(edge);
    if (edge != 0) {
        document.ClearMark(Of::BaseEdge);
        document.Redraw();
    }
    DisplayGridParam(0, 0);
}

void TFormGrid::MismatchedEdgesMode(std::uint8_t event) {
    if (busy) return;
    switch (event) {
    case MeEnter:
        document.SelectGridBlock(0);
        document.GridViewMode = GsmMismatched;
        document.UnselectAll(false);
        document.Redraw();
        InspectScreen();
        break;
    case MeClick: {
        bool found = false;
        document.SelectAtScreenPoint(EdgeKinds, 0, found, adapter.MouseX(), adapter.MouseY());
        // The radio buttons show the state of the selection, so a click that found nothing needs
        // no refresh.
        if (found) InspectScreen();
        break;
    }
    case MeSpace:
        document.UnselectAll(true);
        InspectScreen();
        break;
    default:
        break;
    }
}

void TFormGrid::ApplyMatching() {
    if (busy) return;
    QString message;
    // The leading :: picks the model's free function; without it the name would mean this member.
    // The flag is cleared even when a message comes back, so the marks no longer count as pending.
    RunBusy([&] { message = ::ApplyMatching(document); });
    unappliedMatching = false;
    if (!message.isEmpty()) ShowGenerationError(message, QStringLiteral("Grids"));
    InspectScreen();
}

// Settles waiting marks one way or the other for a caller that has the answer already. With
// nothing pending it does nothing, so it can be called without a check.
void TFormGrid::SettleMatching(bool apply) {
    if (!unappliedMatching) return;
    if (apply)
        ApplyMatching();
    else
        CancelMatching();
}

void TFormGrid::CancelMatching() {
    ::CancelMatching(document);
    unappliedMatching = false;
    InspectScreen();
}

// The copy takes two steps: a click on a source that passes CheckCopySource makes it current and
// moves to stage 2, then each click on a different block copies the source's grid to it. The stage
// stays at 2 afterwards, so one source can serve several destinations until Esc.
void TFormGrid::CopyGridsMode(std::uint8_t event) {
    if (busy) return;
    switch (event) {
    case MeEnter:
        document.GridViewMode = GsmCopy;
        document.Redraw();
        SetStageCopyGrid(1);
        break;
    case MeClick: {
        const int b = document.FindBlockAtScreenPoint(adapter.MouseX(), adapter.MouseY());
        if (b == 0) return;
        document.SelectBlock(b);
        document.MarkSelectedBlockEdges();
        document.Redraw();
        if (copyStage == 1) {
            // An empty refusal means the block can be a source. Otherwise the reason is shown and
            // the selection made just above is undone, and the page stays in stage 1.
            const QString refusal = CheckCopySource(document, b);
            if (refusal.isEmpty()) {
                currentBlock = b;
                document.SelectGridBlock(b);
                SetStageCopyGrid(2);
            } else {
                ErrorBox(this, refusal, QStringLiteral("Grids"));
                document.UnselectBlocksExcept(0);
                document.UnselectAll(false);
                document.Redraw();
            }
        } else if (b != currentBlock) {
            QString message;
            RunBusy([&] { message = CopyGrid(document, currentBlock, b); });
            if (!message.isEmpty()) ShowGenerationError(message, QStringLiteral("Grid"));
            // Puts the selection back to the source alone, ready for the next destination. This is
            // done after a failed copy too.
            document.UnselectAll(false);
            document.UnselectBlocksExcept(currentBlock);
            document.MarkSelectedBlockEdges();
            document.Redraw();
        }
        break;
    }
    case MeEsc:
        SetStageCopyGrid(1);
        break;
    case MeLeave:
        document.ClearHighlight();
        document.SelectGridBlock(0);
        break;
    default:
        break;
    }
}

// Stage 1 forgets the source and clears everything that marked it. Stage 2 expects currentBlock
// and the selection to be set already, which holds for both ways in: the click handler sets them
// first, and the Select Destination button is enabled only when there is a current block.
void TFormGrid::SetStageCopyGrid(int stage) {
    copyStage = stage;
    if (stage == 1) {
        currentBlock = 0;
        document.SelectGridBlock(0);
        document.ClearHighlight();
        document.UnselectBlocksExcept(0);
        document.UnselectAll(true);
        selectSource->setChecked(true);
    } else {
        document.HighlightSelected();
        document.Redraw();
        selectDestination->setChecked(true);
    }
    InspectScreen();
}

// ---- The panel ----

void TFormGrid::InspectScreen() {
    // The flag is saved and restored rather than set to true, because this function is also called
    // from code that keeps the handlers off for longer.
    const bool events = eventsEnabled;
    eventsEnabled = false;
    const int sub = SubMode();
    if (sub == GsmMismatched) {
        int state = 0;
        document.GetSelectedCoinsideState(state);
        const QSignalBlocker a(matchAllowed), r(matchRequired);
        // An auto-exclusive group refuses to uncheck its checked button, so exclusion is lifted
        // while the state is shown. States 1 and 2 check one button each; a state of 3, for
        // example, leaves both unchecked but enabled, so the user can still choose.
        matchAllowed->setAutoExclusive(false);
        matchRequired->setAutoExclusive(false);
        matchAllowed->setChecked(state == 1);
        matchRequired->setChecked(state == 2);
        matchAllowed->setAutoExclusive(true);
        matchRequired->setAutoExclusive(true);
        // States 0 and 4 leave nothing to choose, so both buttons are disabled.
        const bool usable = state != 0 && state != 4;
        matchAllowed->setEnabled(usable);
        matchRequired->setEnabled(usable);
        applyMatching->setEnabled(unappliedMatching);
        cancelMatching->setEnabled(unappliedMatching);
    } else if (sub == GsmByBlock) {
        selectEdges->setEnabled(currentBlock != 0);
        escBlock->setVisible(selectEdges->isChecked());
    } else if (sub == GsmAutoByBlocks) {
        selectBaseEdge->setEnabled(document.CountSelectedBlocks() > 0);
    } else if (sub == GsmCopy) {
        selectDestination->setEnabled(currentBlock != 0);
        escSource->setVisible(selectDestination->isChecked());
    }
    // Mismatched Edges and Copy Grids have no use for the parameters. Hiding the panel also makes
    // GridParamPending answer false there.
    paramPanel->setVisible(sub == GsmByBlock || sub == GsmAutoGrid || sub == GsmAutoByBlocks || sub == GsmByEdges);
    eventsEnabled = events;
}

// Loads the options that belong to the document as a whole, not to an edge. Keys missing from
// GridOptions fall back to Delauney, 1.25 and Q-grids allowed, the same values the constructor
// sets.
void TFormGrid::DisplayGlobalGridParam() {
    const bool events = eventsEnabled;
    eventsEnabled = false;
    const bool del = GetParamFlag(QStringLiteral("GridDelone"), true, document.GridOptions);
    (del ? delaunay : advFront)->setChecked(true);
    editCoeff->setText(GetParamStr(QStringLiteral("GridCoeff"), QStringLiteral("1.25"), document.GridOptions));
    // The loaded text becomes the reference for GridParamPending, or just entering the mode would
    // look like a typed change.
    shownCoeff = editCoeff->text();
    const bool q = GetParamFlag(QStringLiteral("StructAllowed"), true, document.GridOptions);
    (q ? tryQGrids : allTGrids)->setChecked(true);
    eventsEnabled = events;
}

// Shows the setting of one edge, seen from a block when block is not 0. Edge 0 means no edge: the
// setting is not read and the input groups, Apply and Store are disabled. At the end the field
// texts are remembered as shown, which is what later tells typed changes from loaded ones.
void TFormGrid::DisplayGridParam(std::int32_t edge, int block) {
    const bool events = eventsEnabled;
    eventsEnabled = false;
    const bool have = edge > 0;
    EdgeGridRecType setting;
    if (have) document.GetEdgeGridParam(block, edge, setting);
    const int sub = SubMode();
    groupRefinement->setVisible(sub == GsmByBlock);
    groupBlockScope->setVisible(sub == GsmByBlock);
    groupEdgeScope->setVisible(sub == GsmByEdges);
    if (sub != GsmByBlock) {
        editPower->clear();
        // An exclusive button group keeps one button checked, so exclusion is switched off to
        // clear them all. Entry() then finds no law and sends 3.
        law->setExclusive(false);
        for (QAbstractButton *b : law->buttons()) b->setChecked(false);
        law->setExclusive(true);
    }
    for (QWidget *w : {static_cast<QWidget *>(groupInterval), static_cast<QWidget *>(groupTGrid),
                       static_cast<QWidget *>(groupAutoType), static_cast<QWidget *>(groupBlockScope),
                       static_cast<QWidget *>(groupEdgeScope), static_cast<QWidget *>(apply),
                       static_cast<QWidget *>(store)})
        w->setEnabled(have);
    groupRefinement->setEnabled(have && sub == GsmByBlock);
    editCoeff->setVisible(delaunay->isChecked());
    coeffSteps->setVisible(delaunay->isChecked());
    editNParts->setText(setting.Intervals != 0 ? QString::number(setting.Intervals) : QString());
    if (sub == GsmByBlock) {
        // A ratio of 0 or below leaves the field as it is. For a positive one the zeros are cut,
        // so 1.5 shows as "1.5" and 2 as "2".
        if (setting.Ratio > 0) editPower->setText(RatioText(setting.Ratio));
        // button() returns null for an id outside 1 to 3, and the checked law then stays.
        if (QAbstractButton *b = law->button(setting.Law)) b->setChecked(true);
    }
    shownNParts = editNParts->text();
    shownPower = editPower->text();
    shownCoeff = editCoeff->text();
    eventsEnabled = events;
}

bool TFormGrid::GridParamPending() const {
    // Only while the Grids page is the editor's page: the host may have hidden it already.
    if (gridPage != this || !paramPanel->isVisibleTo(this) || !apply->isEnabled()) return false;
    // Compares texts, not numbers: "1.50" typed over "1.5" counts as a change, and typing the
    // shown text again does not. isVisibleTo(this) ignores whether the page itself is hidden, so
    // hidden groups are left out while a page the host has already hidden still answers correctly.
    return editNParts->text() != shownNParts ||
           (groupRefinement->isVisibleTo(this) && editPower->text() != shownPower) ||
           (editCoeff->isVisibleTo(this) && editCoeff->text() != shownCoeff);
}

// Either applies typed values or puts back the last shown ones. In both cases nothing happens when
// no change is waiting.
void TFormGrid::SettleGridParam(bool applyIt) {
    if (!GridParamPending()) return;
    if (applyIt) {
        ApplyGridParam(false);
        return;
    }
    editNParts->setText(shownNParts);
    editPower->setText(shownPower);
    editCoeff->setText(shownCoeff);
}

// Gives one sentence for each kind of unapplied change, in a form that can be shown to the user.
// An empty list means nothing waits.
QStringList TFormGrid::PendingLines() const {
    QStringList lines;
    if (MatchingPending()) lines << QStringLiteral("Matching marks on the Grids page wait for Apply.");
    if (GridParamPending()) lines << QStringLiteral("Grid parameters typed on the Grids page wait for Apply.");
    return lines;
}

// False while the panel is being filled, so showing a setting does not apply it.
bool TFormGrid::CanApplyGridParam() const { return eventsEnabled && !editNParts->text().isEmpty(); }

GridPanelEntry TFormGrid::Entry() const {
    GridPanelEntry e;
    e.subMode = SubMode();
    e.intervals = editNParts->text();
    e.power = editPower->text();
    // checkedId is -1 when no law is checked, as it is outside Grid by Block, and 3 (symmetry)
    // stands in for it. The edge scope below falls back to 0 (Selected) in the same way.
    e.law = law->checkedId() > 0 ? law->checkedId() : 3;
    e.delaunay = delaunay->isChecked();
    e.coefficient = editCoeff->text();
    e.structuredAllowed = tryQGrids->isChecked();
    e.blockApplyAll = blockAll->isChecked();
    e.edgeScope = std::max(0, edgeScope->checkedId());
    return e;
}

// Hands the panel's values to the model and brings the outcome back to the fields. The entry is a
// copy taken before the work starts. With storeFlag set and no error, the selection is cleared as
// by the space key.
void TFormGrid::ApplyGridParam(bool storeFlag) {
    if (busy) return;
    const GridPanelEntry entry = Entry();
    GridApplyOutcome out;
    RunBusy([&] { out = ::ApplyGridParam(document, entry, currentBlock); });
    // The model may answer with another power text. It has to be in the field before the shown
    // texts are taken below, or the field would count as changed by the user.
    if (!out.powerShown.isEmpty()) editPower->setText(out.powerShown);
    if (out.scopeBackToSelected) edgeScope->button(0)->setChecked(true);
    // A grid that failed after the setting was stored leaves nothing waiting:
    // the document holds what the fields show.
    if (out.error.isEmpty() || out.stored) {
        shownNParts = editNParts->text();
        shownPower = editPower->text();
        shownCoeff = editCoeff->text();
    }
    // Possible only after RunBusy has ended, since the modes ignore events while busy. On an error
    // the selection is kept, so the values can be corrected for the same edges.
    if (out.error.isEmpty() && storeFlag) SendModeEvent(MeSpace);
    if (!out.error.isEmpty())
        ShowGenerationError(out.error, QStringLiteral("Grid param"));
    else if (!out.note.isEmpty())
        InfoBox(this, out.note, QStringLiteral("Grid param"));
    FocusEditorWindow();
}

void TFormGrid::RunBusy(const std::function<void()> &work) {
    // The model's commands disable the host window themselves, once their undo
    // snapshot is stored (storing it enables the window).
    busy = true;
    // Throws away a reason left by earlier work, so that ShowGenerationError does not put an old
    // one beside a new failure.
    TakeMeshGeneratorError();
    {
        // The inner scope removes the Esc filter as soon as the work returns, and Esc then means
        // the usual mode event again.
        EscStopsMesh escape;
        work();
    }
    busy = false;
}

void TFormGrid::ShowGenerationError(const QString &message, const QString &caption) {
    // The count of failed blocks says nothing of why: the launch's own reason first.
    const QString reason = TakeMeshGeneratorError();
    if (!reason.isEmpty()) ErrorBox(this, reason, QStringLiteral("Grid"));
    ErrorBox(this, message, caption);
}

// Unlike the arrows, a count button applies at once.
void TFormGrid::SetGridNParts(int n) {
    editNParts->setText(QString::number(n));
    ApplyGridParam(false);
}

void TFormGrid::SetPlusMinusGridParts(int step) {
    // Changes the text alone, so several steps can be made before one Apply. Until then
    // GridParamPending reports the change.
    editNParts->setText(StepIntervals(editNParts->text(), step));
    if (editNParts->isEnabled() && editNParts->isVisible()) editNParts->setFocus();
}

void TFormGrid::AddGridDensPower(double delta) {
    editPower->setText(StepPower(editPower->text(), delta));
    // Each power step is applied at once. The focus is set afterwards because applying ends by
    // giving it to the editor window.
    ApplyGridParam(false);
    if (editPower->isEnabled() && editPower->isVisible()) editPower->setFocus();
}

// Not applied here: the new coefficient waits for Apply, Store or Return.
void TFormGrid::ChangeCoeffValue(double delta) { editCoeff->setText(StepCoefficient(editCoeff->text(), delta)); }

// Runs after each redraw through document.OnAfterDraw. A count of 0 empties the label instead of
// showing a zero.
void TFormGrid::AfterDrawAllGrids() {
    const std::int32_t cells = document.DrawnGridCells;
    totalCells->setText(cells > 0 ? QStringLiteral("Total grid cells: ") + QString::number(cells) + QLatin1Char(' ')
                                  : QString());
}

void TFormGrid::ReadDebugPoints() {
    // An unset AskPointsFile counts as a cancelled dialog, because calling an empty std::function
    // would throw.
    const QString file = AskPointsFile ? AskPointsFile() : QString();
    if (file.isEmpty()) return;
    const QString error = ::ReadDebugPoints(file, document.DebugPoints);
    if (!error.isEmpty()) ErrorBox(this, error, QString());
    document.Redraw();
}

// Returns 0 when no edge is selected, since edge then keeps its initial value; DisplayGridParam
// takes 0 as no edge. BestSelOrder is reset first, so that each search starts from the same state.
std::int32_t TFormGrid::FirstSelectedEdge() {
    std::int32_t edge = 0;
    document.BestSelOrder = -1;
    document.FindSelectedByOrder(true, edge);
    return edge;
}
