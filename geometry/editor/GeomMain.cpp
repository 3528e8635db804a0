/*
 * Builds the geometry editor's main window and keeps its controls and the document in step. User
 * actions on the strips change document switches or send events to the current drawing mode;
 * InspectScreen carries the state back from the document to the buttons, with interfaceEvents off
 * so that their handlers stay quiet. Pages and the drawing box are created at the first show,
 * after which redrawing is released and two timers drive drawing ticks and hints. Page changes,
 * reading, saving and closing first end an open import or running tool as needed, and closing
 * writes the settings back into a file that others share.
 */
#include "geometry/editor/GeomMain.h"

#include "foundation/ClrScheme.h"
#include "foundation/ClrUtils.h"
#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "foundation/KbdUtils.h"
#include "foundation/MkHint.h"
#include "foundation/RWUtils.h"
#include "geometry/editor/AnalyzeGeom.h"
#include "geometry/editor/DrawCommands.h"
#include "geometry/editor/DrawGeom.h"
#include "geometry/editor/DrawGrid.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/DrawTransport.h"
#include "geometry/editor/EditUserParam.h"
#include "geometry/editor/EdText.h"
#include "geometry/editor/FImpGeom.h"
#include "geometry/editor/MainGlyphs.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/editor/SetUp.h"
#include "geometry/model/DwComplete.h"
#include "platform/IniFile.h"
#include "project_hub/WaitingEdits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor; the static key hook finds the window
// through it.
TFormGeomMain *currentWindow = nullptr;

const QString Geom = QStringLiteral("Geometry");

// The position in this list is the kind number: KindPicture, CoordTemplate and ApplyCoordinateText
// are given it, and CoordKindIndex gives it back, so a new order here must be followed there.
const char *const EditKindItems[] = {"Point", "Line", "Arc", "Circle", "Splain", "PoliLine"};

// A small picture of each object kind for the kind list, drawn here.
QPixmap KindPicture(int index) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    switch (index) {
    case 0: p.setBrush(QColor(0, 0, 128)); p.drawEllipse(QPointF(8, 8), 2.5, 2.5); break;
    case 1: p.drawLine(2, 13, 14, 3); break;
    // Qt counts arc angles in sixteenths of a degree: this one starts at 20 degrees and runs over
    // 140.
    case 2: p.drawArc(QRectF(2, 4, 12, 16), 20 * 16, 140 * 16); break;
    case 3: p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
    case 4: {
        QPainterPath path(QPointF(1, 12));
        path.cubicTo(5, 0, 10, 16, 15, 4);
        p.drawPath(path);
        break;
    }
    default: p.drawPolyline(QPolygonF({QPointF(1, 13), QPointF(6, 4), QPointF(10, 11), QPointF(15, 3)})); break;
    }
    return picture;
}

// The kind list's items: the kind's picture 6 pixels from the left on white, or on
// light green when highlighted, framed in black.
class KindDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool highlighted = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, highlighted ? QColor(192, 220, 192) : QColor(Qt::white));
        if (highlighted) {
            p->setPen(Qt::black);
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        // Centres the 16 pixel picture in the row: a row 24 pixels high leaves 4 above it.
        const int top = option.rect.top() + (option.rect.height() - 16) / 2;
        p->drawPixmap(option.rect.left() + 6, top, KindPicture(index.row()));
        p->setPen(Qt::black);
        p->drawText(option.rect.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data().toString());
    }
};

// The background list: each scheme as a white cell with its background inside.
class SchemeDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->fillRect(option.rect, option.state & QStyle::State_Selected ? QColor(192, 220, 192) : QColor(Qt::white));
        const int scheme = index.row() + 1;
        const TColor background = SchemeBackground(scheme);
        SchemeBackground(GetColorScheme());  // the drawing's scheme stays applied
        const QRect cell = option.rect.adjusted(3, 3, -3, -3);
        p->fillRect(cell, ToQColor(background));
        // A black frame would vanish on a black background, so that one is framed in grey.
        p->setPen(background == 0 ? Qt::gray : Qt::black);
        p->drawRect(cell.adjusted(0, 0, -1, -1));
    }
};

// The colour palette: 6 columns by 2 rows of colour codes 1..12.
class ColourBox final : public QWidget {
  public:
    explicit ColourBox(QWidget *parent) : QWidget(parent) {}
    // Both callbacks may stay empty; the event handlers test them before calling.
    std::function<void(QPainter &)> onPaint;
    std::function<void(QPoint)> onClick;

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        if (onPaint) onPaint(p);
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick(event->position().toPoint());
    }
    QSize sizeHint() const override { return {6 * 14, 2 * 12}; }
};

QSlider *TrackBar(const char *name, int lo, int hi, QWidget *parent) {
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    // The range is set before the caller connects its handler. A range of 2 to 8 moves a new
    // slider from 0 to 2, and that change must not be taken for one made by the user.
    slider->setRange(lo, hi);
    slider->setFixedWidth(90);
    return slider;
}

}  // namespace

// An optional test used by EditorKeyHook; while it is empty, the hook does not ask about the
// active window.
std::function<bool()> TFormGeomMain::IsEditorWindowActive;

TFormGeomMain *TFormGeomMain::Current() { return currentWindow; }

TFormGeomMain::TFormGeomMain(GeomMainHost &host, DwgComplete &document, TPBoxEv &adapter, const QString &editorName,
                             const QString &unitLabel, std::int32_t editorFlags)
    : QWidget(nullptr, Qt::FramelessWindowHint), host(host), document(document), adapter(adapter),
      editorName(editorName), unitLabel(unitLabel), editorFlags(editorFlags) {
    setObjectName(QStringLiteral("FormGeomMain"));
    setWindowTitle(Geom);
    // Set early, so that Current() already gives this window to whatever the host calls below set
    // going.
    currentWindow = this;
    // Paired with StopComm in closeEvent; the instance registered next is released in the
    // destructor.
    host.StartComm();
    RegisterInstance();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panelMain = new QWidget(this);
    panelMain->setObjectName(QStringLiteral("PanelMain"));
    outer->addWidget(panelMain);
    auto *column = new QVBoxLayout(panelMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget(panelMain);
    top->setObjectName(QStringLiteral("PanelTop"));
    BuildTopStrip(top);
    column->addWidget(top);

    panelChildWindows = new QWidget(panelMain);
    panelChildWindows->setObjectName(QStringLiteral("PanelChildWindows"));
    panelChildWindows->setMinimumSize(200, 150);
    column->addWidget(panelChildWindows, 1);

    auto *bottom = new QWidget(panelMain);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(2, 0, 2, 2);
    pageControl = new QTabWidget(bottom);
    pageControl->setObjectName(QStringLiteral("PageControl"));
    pageControl->setTabPosition(QTabWidget::South);
    pageControl->setDocumentMode(true);
    pageControl->addTab(BuildGeometryTools(), QStringLiteral("Geometry"));
    pageControl->addTab(BuildBlocksTools(), QStringLiteral("Blocks"));
    pageControl->addTab(BuildGridsTools(), QStringLiteral("Grids"));
    // The filter lets eventFilter swallow mouse presses on the tabs while the editor is disabled.
    pageControl->tabBar()->installEventFilter(this);
    bottomRow->addWidget(pageControl, 1);
    panelViewControls = BuildViewControls();
    bottomRow->addWidget(panelViewControls, 0, Qt::AlignBottom);
    column->addWidget(bottom);

    // The hint label is a child of the window but sits in no layout, so HintTimerStep can place it
    // freely over the strips.
    hintLabel = new QLabel(this);
    hintLabel->setObjectName(QStringLiteral("StaticTextHint"));
    hintLabel->setStyleSheet(QStringLiteral("background: #ffffe1; border: 1px solid gray;"));
    hintLabel->hide();

    // The signal also comes when code moves the tab; interfaceEvents tells the two apart, here and
    // in most handlers below.
    connect(pageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (interfaceEvents) PageTabChanged(index);
    });

    pictureTimer = new QTimer(this);
    pictureTimer->setInterval(100);
    connect(pictureTimer, &QTimer::timeout, this, &TFormGeomMain::PictureTimerStep);
    hintTimer = new QTimer(this);
    hintTimer->setObjectName(QStringLiteral("TimerHint"));
    hintTimer->setInterval(250);
    connect(hintTimer, &QTimer::timeout, this, &TFormGeomMain::HintTimerStep);

    // The document: its switches from the host's flags, its settings from the file.
    document.RedrawSuspend = 1;
    // Bit 0 of the flags means axis symmetry and bit 1 several blocks, so a value of 3 turns both
    // on.
    document.AxisSym = (editorFlags & 1) != 0;
    document.MultiBlock = (editorFlags & 2) != 0;
    document.ReadSettings(SettingsFile());
    settings.Read(SettingsFile(), editorName);
    // The zoom step comes from the settings, so the reading has to be done before this line.
    adapter.ZoomStep = float(settings.ScaleValue);
    ApplySettings();

    SerMarkClosed();
    SerResetStreamSize();
    newObjectKind = -1;
    newObjectText.clear();

    // This callback and the adapter's below hold this window's address; the destructor takes them
    // back, as the document and the adapter are not owned here.
    document.OnSelectionChanged = [this] { DisplayInfoOfSelected(); };
    editXY->clear();
    // From here on the controls speak for the user; the settings were put into them before.
    interfaceEvents = true;
    adapter.Enabled = true;
    adapter.OnMouseMove = [this] { DisplayMouseXY(); };
    panelXY->hide();
    HideHint(1, hintLabel);
    pictureTimer->start();
    hintTimer->start();
    // Hints are shown by the hint timer; the toolkit's own tooltips stay away.
    for (QWidget *child : findChildren<QWidget *>()) child->installEventFilter(this);
}

TFormGeomMain::~TFormGeomMain() {
    // The tabs emit their changes while they are taken down: no handler runs then.
    interfaceEvents = false;
    // An accepted close has already taken the pages down and set the flag. This branch serves a
    // window destroyed without one, and drops the hooks before the pages go.
    if (!closing) {
        closing = true;
        SetPageSwitchHooks({}, {});
        CloseAllPages();
    }
    adapter.Enabled = false;
    adapter.OnMouseMove = nullptr;
    document.OnSelectionChanged = nullptr;
    document.OnAfterDraw = nullptr;
    // The drawing modes keep no pointer to the page and adapter that go with the window.
    InitDrawModes(nullptr, nullptr, nullptr);
    // Another window may have made itself the current one since, and its entry must stay.
    if (currentWindow == this) currentWindow = nullptr;
    ReleaseInstance();
}

// ---------------------------------------------------------------------------
// Building the strips

QToolButton *TFormGeomMain::Button(QWidget *parent, const char *name, const QString &text, const QString &hint,
                                   bool checkable) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    // The glyph is looked up by object name, so the name has to be set before this line. A button
    // without a glyph shows its text instead.
    const QIcon glyph = MainGlyph(button->objectName());
    if (!glyph.isNull()) {
        button->setIcon(glyph);
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setMinimumSize(24, 24);
    return button;
}

// Fills the top strip: the coordinate read-out, two commands, and the edit group of tabs, kind
// list and text box, of which InspectScreen shows the last part on the Geometry page alone.
void TFormGeomMain::BuildTopStrip(QWidget *strip) {
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    panelXY = new QWidget(strip);
    panelXY->setObjectName(QStringLiteral("PanelXY"));
    panelXY->setStyleSheet(QStringLiteral("#PanelXY { background: white; border: 1px solid gray; }"));
    auto *xyLayout = new QHBoxLayout(panelXY);
    xyLayout->setContentsMargins(4, 4, 4, 4);
    labelXY = new QLabel(panelXY);
    labelXY->setObjectName(QStringLiteral("LabelXY"));
    labelXY->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
    // The read-out's two lines keep their room while it is hidden, so the strip
    // never moves when the mouse enters the drawing.
    const QFontMetrics readout(labelXY->font());
    // The width is measured on a sample with sign, four digits and decimals in the label's own
    // font, so the font must be set first.
    labelXY->setMinimumSize(readout.horizontalAdvance(QStringLiteral(" X=-0000.0000 mm ")), 2 * readout.lineSpacing());
    QSizePolicy keepRoom = panelXY->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    panelXY->setSizePolicy(keepRoom);
    xyLayout->addWidget(labelXY);
    row->addWidget(panelXY);

    auto *options = Button(strip, "SpeedButtonOptions", QStringLiteral("Options"), QStringLiteral("Options"));
    auto *notes = Button(strip, "SpeedButtonNotes", QStringLiteral("Notes"), QStringLiteral("Notes"));
    // Overrides the style chosen by Button, so these two show their words even if a glyph exists
    // for them.
    options->setToolButtonStyle(Qt::ToolButtonTextOnly);
    notes->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(options, &QToolButton::clicked, this, &TFormGeomMain::EditOptionsCommand);
    connect(notes, &QToolButton::clicked, this, &TFormGeomMain::EditNotesCommand);
    row->addStretch(1);
    row->addWidget(options);
    row->addWidget(notes);

    tabControlEdit = new QTabBar(strip);
    tabControlEdit->setObjectName(QStringLiteral("TabControlEdit"));
    tabControlEdit->addTab(QStringLiteral("Selected object"));
    tabControlEdit->addTab(QStringLiteral("New object"));
    tabControlEdit->setDrawBase(false);
    tabControlEdit->setExpanding(false);
    row->addWidget(tabControlEdit);

    comboBoxEdit = new QComboBox(strip);
    comboBoxEdit->setObjectName(QStringLiteral("ComboBoxEdit"));
    for (const char *item : EditKindItems) comboBoxEdit->addItem(QString::fromLatin1(item));
    comboBoxEdit->setItemDelegate(new KindDelegate(comboBoxEdit));
    // A combo box selects the first item added to it; -1 puts it back to no kind chosen.
    comboBoxEdit->setCurrentIndex(-1);
    comboBoxEdit->setMinimumWidth(110);
    row->addWidget(comboBoxEdit);

    editXY = new QLineEdit(strip);
    editXY->setObjectName(QStringLiteral("EditXY"));
    editXY->setMinimumWidth(260);
    editXY->installEventFilter(this);
    row->addWidget(editXY, 2);

    bitBtnApplyEdit = Button(strip, "BitBtnApplyEdit", QStringLiteral("Apply"), QStringLiteral("Apply editing results"));
    bitBtnApplyEdit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(bitBtnApplyEdit);

    // Connected after both tabs and the edit widgets exist: adding the first tab emits a change,
    // and EditTabChanged uses the list, the box and the button.
    connect(tabControlEdit, &QTabBar::currentChanged, this, &TFormGeomMain::EditTabChanged);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling the list from the selection does not put a template into the box.
    connect(comboBoxEdit, &QComboBox::activated, this, &TFormGeomMain::EditKindChosen);
    connect(editXY, &QLineEdit::returnPressed, this, &TFormGeomMain::ApplyEdit);
    connect(bitBtnApplyEdit, &QToolButton::clicked, this, &TFormGeomMain::ApplyEdit);
}

// Builds the tools of the Geometry page. Buttons whose state InspectScreen sets from the document
// listen to toggled and therefore test interfaceEvents; plain commands listen to clicked. The
// object names matter, since other methods find the buttons by them.
QWidget *TFormGeomMain::BuildGeometryTools() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheetGeometry"));
    auto *row = new QHBoxLayout(sheet);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    auto *colours = new ColourBox(sheet);
    colours->setObjectName(QStringLiteral("PaintBoxColors"));
    colours->setToolTip(QStringLiteral("Draw Color"));
    colours->setFixedSize(6 * 14, 2 * 12);
    colours->onPaint = [this](QPainter &p) { PaintColours(p); };
    colours->onClick = [this](QPoint at) { ColourClick(at); };
    paintBoxColors = colours;
    row->addWidget(colours);

    const struct {
        const char *name;
        int width;
    } widths[] = {{"SpeedButtonPenWidth0", 0}, {"SpeedButtonPenWidth2", 2}, {"SpeedButtonPenWidth3", 3}};
    // Each row of buttons is exclusive in itself only: the pen and the pick
    // mode share the strip, and one must not release the other.
    auto *widthGroup = new QButtonGroup(sheet);
    for (const auto &w : widths) {
        // Width 0 is captioned 1, the other widths by their own number.
        auto *b = Button(sheet, w.name, QString::number(w.width == 0 ? 1 : w.width), QStringLiteral("Pen Width"), true);
        widthGroup->addButton(b);
        // The handler outlives the loop, so it keeps a copy of the number.
        const int width = w.width;
        connect(b, &QToolButton::clicked, this, [this, width] {
            if (interfaceEvents) SelectPenWidth(width);
        });
        row->addWidget(b);
    }
    row->addSpacing(6);

    auto *pickOff = Button(sheet, "SpeedButtonPickOff", QStringLiteral("Elastic"), QStringLiteral("Elastic Lines and Arcs"), true);
    auto *pickOn = Button(sheet, "SpeedButtonPickOn", QStringLiteral("Pt-Pt"), QStringLiteral("Point-To-Point Lines and Arcs"), true);
    auto *pickGroup = new QButtonGroup(sheet);
    for (QToolButton *b : {pickOff, pickOn}) {
        pickGroup->addButton(b);
        row->addWidget(b);
    }
    // Serves both pick buttons. The mode and the setting are written at each click, but the
    // drawing mode hears of it only on a real change, so clicking the pressed button again does
    // not disturb a line being drawn.
    auto pick = [this](int mode) {
        if (!interfaceEvents) return;
        ClearErrors();
        const bool changed = PickMode != mode;
        PickMode = mode;
        settings.PickMode = mode != 0;
        if (changed) SendModeEvent(MePickModeChanged);
    };
    connect(pickOff, &QToolButton::clicked, this, [pick] { pick(0); });
    connect(pickOn, &QToolButton::clicked, this, [pick] { pick(1); });
    row->addSpacing(6);

    auto *grid = Button(sheet, "SpeedButtonGrid", QStringLiteral("#"), QStringLiteral("Show Grid"), true);
    auto *align = Button(sheet, "SpeedButtonAlignToGrid", QStringLiteral("Snap"), QStringLiteral("Draw Aligning To Grid"), true);
    auto *minus = Button(sheet, "SpeedButtonGridMinus", QStringLiteral("#-"), QStringLiteral("Decrease Grid Step"));
    auto *plus = Button(sheet, "SpeedButtonGridPlus", QStringLiteral("#+"), QStringLiteral("Increase Grid Step"));
    for (QToolButton *b : {grid, align, minus, plus}) row->addWidget(b);
    connect(grid, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        document.GridShown = down;
        // Snapping without a visible grid is not offered: hiding the grid also drops the
        // alignment, and InspectScreen then releases and disables the Snap button.
        if (!down) document.AlignToGrid = false;
        Redraw();
        InspectScreen();
    });
    connect(align, &QToolButton::toggled, this, [this](bool down) {
        if (interfaceEvents) document.AlignToGrid = down;
    });
    connect(minus, &QToolButton::clicked, this, [this] { GridStepChange(false); });
    connect(plus, &QToolButton::clicked, this, [this] { GridStepChange(true); });
    labelGeomGridContrast = new QLabel(QStringLiteral("Contrast"), sheet);
    labelGeomGridContrast->setObjectName(QStringLiteral("LabelGeomGridContrast"));
    row->addWidget(labelGeomGridContrast);
    trackBarGeomGridContrast = TrackBar("TrackBarGeomGridContrast", 0, 100, sheet);
    trackBarGeomGridContrast->setToolTip(QStringLiteral("Contrast"));
    connect(trackBarGeomGridContrast, &QSlider::valueChanged, this, [this](int value) {
        if (!interfaceEvents) return;
        settings.GridsGeomContrast = value;
        document.GridContrast = value;
        // A drag changes the value many times, so the drawing is requested and not made at once
        // for each step.
        ThrottledRedraw();
    });
    row->addWidget(trackBarGeomGridContrast);
    row->addSpacing(6);

    auto *points = Button(sheet, "SpeedButtonShowPoints", QStringLiteral("Pts"), QStringLiteral("Show Points"), true);
    auto *near = Button(sheet, "SpeedButtonMarkNearPoints", QStringLiteral("[·]"), QStringLiteral("Show Frame Around Close Points"), true);
    row->addWidget(points);
    row->addWidget(near);
    connect(points, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        ClearErrors();
        document.ShowPoints = down;
        if (!down) {
            // The two filter buttons are released silently; otherwise their own handlers would run
            // in the middle of this one. The filters are applied once, further down.
            interfaceEvents = false;
            for (const char *name : {"SpeedButtonSelPointsOnly", "SpeedButtonSelLinesOnly"})
                findChild<QToolButton *>(QString::fromLatin1(name))->setChecked(false);
            interfaceEvents = true;
            // Points that are no longer shown must not stay selected, where a later command would
            // act on them unseen.
            document.SelectAllPoints(false);
            SendModeEvent(MePointsSwitched);
        }
        ApplySelectFilters();
        InspectScreen();
        Redraw();
    });
    connect(near, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        ClearErrors();
        document.MarkNearPoints = down;
        document.UpdatePointMarks(false);
        Redraw();
    });

    panelSelFilters = new QWidget(sheet);
    panelSelFilters->setObjectName(QStringLiteral("PanelSelFilters"));
    panelSelFilters->setAutoFillBackground(true);
    auto *filters = new QHBoxLayout(panelSelFilters);
    filters->setContentsMargins(1, 1, 1, 1);
    filters->setSpacing(1);
    auto *pointsOnly = Button(panelSelFilters, "SpeedButtonSelPointsOnly", QStringLiteral("P"), QStringLiteral("Select Points Only"), true);
    auto *linesOnly = Button(panelSelFilters, "SpeedButtonSelLinesOnly", QStringLiteral("L"), QStringLiteral("Select Lines,Arcs Only"), true);
    filters->addWidget(pointsOnly);
    filters->addWidget(linesOnly);
    row->addWidget(panelSelFilters);
    // The two filters exclude each other but may both be up, which means no filter; an exclusive
    // button group would not allow that, so each handler releases the other button itself.
    connect(pointsOnly, &QToolButton::toggled, this, [this, linesOnly](bool down) {
        if (!interfaceEvents) return;
        ClearErrors();
        if (down) {
            interfaceEvents = false;
            linesOnly->setChecked(false);
            interfaceEvents = true;
            // Narrows what is selected already, before the mode is told; ApplySelectFilters below
            // then limits what can be picked from now on.
            ApplySelectFilter(document, true, false);
            SendModeEvent(MeFilterChanged);
        }
        ApplySelectFilters();
        InspectScreen();
    });
    connect(linesOnly, &QToolButton::toggled, this, [this, pointsOnly](bool down) {
        if (!interfaceEvents) return;
        if (down) {
            interfaceEvents = false;
            pointsOnly->setChecked(false);
            interfaceEvents = true;
            ApplySelectFilter(document, false, true);
            SendModeEvent(MeFilterChanged);
        }
        // Also runs when the button is released, which makes points and lines pickable again as
        // far as the other switches allow.
        ApplySelectFilters();
        InspectScreen();
    });
    row->addSpacing(6);

    auto *axis = Button(sheet, "SpeedButtonAxis", QStringLiteral("Axes"), QStringLiteral("Show Axes"), true);
    auto *setAxis = Button(sheet, "SpeedButtonSetAxis", QStringLiteral("O→"), QStringLiteral("Move Origin"), true);
    auto *axisZero = Button(sheet, "SpeedButtonAxisZero", QStringLiteral("O=0"), QStringLiteral("Reset Origin"));
    for (QToolButton *b : {axis, setAxis, axisZero}) row->addWidget(b);
    connect(axis, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        document.AxisOriginSet = down;
        InspectScreen();
        // A running set-axis mode can end on this event; PictureTimerStep notices the change of
        // mode and releases the Move Origin button.
        if (!down) SendModeEvent(MeAxesHidden);
        Redraw();
    });
    connect(setAxis, &QToolButton::toggled, this, [this](bool down) {
        if (interfaceEvents) SetAxisToggled(down);
    });
    connect(axisZero, &QToolButton::clicked, this, [this] {
        document.ResetAxisOrigin();
        Redraw();
    });
    row->addSpacing(6);

    auto *check = Button(sheet, "SpeedButtonCheckGeom", QStringLiteral("Check"), QStringLiteral("Analyze Geometry"));
    row->addWidget(check);
    connect(check, &QToolButton::clicked, this, [this] {
        // An open import is ended first, so the check sees a drawing that the import window no
        // longer changes.
        BeforeAnyAction();
        // When the check returns false nothing more is said here. The callback brings up the
        // Geometry page.
        if (!CheckGeometry(0, document, document.Editor(), [] { ShowPageByName(QStringLiteral("GEOM")); })) return;
        // A clean drawing may still be refused by the host: its text, if there is one, is shown as
        // a warning in place of the note that the check passed.
        if (const QString refusal = host.RunRefusal(); !refusal.isEmpty())
            WarningBox(CurrentPageWindow(), refusal, Geom);
        else
            NoteBox(CurrentPageWindow(), host.CheckPassedNote(), Geom);
    });
    row->addStretch(1);
    return sheet;
}

QWidget *TFormGeomMain::BuildBlocksTools() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheetBlocks"));
    auto *row = new QHBoxLayout(sheet);
    row->setContentsMargins(4, 2, 2, 2);
    auto *all = Button(sheet, "SpeedButtonInfoAll", QStringLiteral("All"), QStringLiteral("Show all block information"));
    auto *none = Button(sheet, "SpeedButtonInfoNone", QStringLiteral("None"), QStringLiteral("Show no block information"));
    row->addWidget(all);
    row->addWidget(none);
    // The index in these lists is also the bit number in the mask of ApplyHintMask, and
    // InspectScreen addresses entries 3 and 4 directly, so the order is fixed.
    const char *names[] = {"CheckBoxInfMaterials", "CheckBoxInfBlocksNames", "CheckBoxInfFeatures",
                           "CheckBoxInfParameters", "CheckBoxInfBounds"};
    const char *captions[] = {"Materials", "Block Names", "Features", "Parameters", "Bounds"};
    for (int i = 0; i < 5; ++i) {
        infoBoxes[i] = new QCheckBox(QString::fromLatin1(captions[i]), sheet);
        infoBoxes[i]->setObjectName(QString::fromLatin1(names[i]));
        connect(infoBoxes[i], &QCheckBox::toggled, this, [this] {
            if (interfaceEvents) ApplyHintMask();
        });
        row->addWidget(infoBoxes[i]);
    }
    // The five boxes change with events off and the mask is applied once at the end, instead of
    // five times with half-changed states.
    auto tickAll = [this](bool on) {
        interfaceEvents = false;
        for (QCheckBox *box : infoBoxes) box->setChecked(on);
        interfaceEvents = true;
        ApplyHintMask();
    };
    connect(all, &QToolButton::clicked, this, [tickAll] { tickAll(true); });
    connect(none, &QToolButton::clicked, this, [tickAll] { tickAll(false); });
    row->addStretch(1);
    return sheet;
}

QWidget *TFormGeomMain::BuildGridsTools() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheetGrids"));
    auto *row = new QHBoxLayout(sheet);
    row->setContentsMargins(4, 2, 2, 2);
    auto *user = Button(sheet, "SpeedButtonShowCoinsUser", QStringLiteral("User"), QStringLiteral("User"), true);
    auto *automatic = Button(sheet, "SpeedButtonShowCoinsAuto", QStringLiteral("Auto"), QStringLiteral("Auto"), true);
    row->addWidget(user);
    row->addWidget(automatic);
    connect(user, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        // One assignment feeds the document and the setting together, so the saved choice can't
        // drift from the one being shown.
        settings.DsplayCoinsideUser = document.ShowCoinsideMarks = down;
        InspectScreen();
        Redraw();
    });
    connect(automatic, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        settings.DsplayCoinsideAuto = document.ShowAutoCoinsideMarks = down;
        InspectScreen();
        Redraw();
    });
    labelCoinsMarkSize = new QLabel(QStringLiteral(" Mark Size"), sheet);
    row->addWidget(labelCoinsMarkSize);
    // The object name is needed for looks by name, and the range of 2 to 8 limits what the user
    // can set; the value becomes the half size of the marks.
    trackBarCoinsMarkSize = TrackBar("TrackBarCoinsMarkSize", 2, 8, sheet);
    row->addWidget(trackBarCoinsMarkSize);
    connect(trackBarCoinsMarkSize, &QSlider::valueChanged, this, [this](int value) {
        if (!interfaceEvents) return;
        settings.CoinsideMarkSize = document.MarkerHalfSize = value;
        ThrottledRedraw();
    });
    row->addWidget(new QLabel(QStringLiteral("Grids Contrast"), sheet));
    trackBarGridsContrast = TrackBar("TrackBarGridsContrast", 0, 100, sheet);
    row->addWidget(trackBarGridsContrast);
    connect(trackBarGridsContrast, &QSlider::valueChanged, this, [this](int value) {
        if (!interfaceEvents) return;
        settings.GridsContrast = document.GridsContrast = value;
        ThrottledRedraw();
    });
    checkBoxMaterialInGrids = new QCheckBox(QStringLiteral("Show material"), sheet);
    checkBoxMaterialInGrids->setObjectName(QStringLiteral("CheckBoxMaterialInGrids"));
    row->addWidget(checkBoxMaterialInGrids);
    connect(checkBoxMaterialInGrids, &QCheckBox::toggled, this, [this](bool on) {
        if (!interfaceEvents) return;
        // This switch goes to the document alone; unlike the two above, it is not copied into the
        // settings here.
        document.ColourGridsByMaterial = on;
        Redraw();
    });
    row->addStretch(1);
    return sheet;
}

// Builds the panel that stands beside the page tabs and so stays in reach whichever page is shown.
QWidget *TFormGeomMain::BuildViewControls() {
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelViewControls"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    // The side buttons get a parent of their own: auto-exclusive buttons release each other among
    // the children of one parent, and the whole group can be hidden when the drawing has no
    // symmetry axis.
    groupSides = new QWidget(panel);
    groupSides->setObjectName(QStringLiteral("GroupBoxSides"));
    auto *sides = new QHBoxLayout(groupSides);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(1);
    const struct {
        const char *name;
        const char *text;
        const char *hint;
        bool left, right;
    } sideButtons[] = {{"SpeedButtonSideLeft", "|<", "Left side", true, false},
                       {"SpeedButtonSidesBoth", "<|>", "Both sides", true, true},
                       {"SpeedButtonSideRight", ">|", "Right side", false, true}};
    for (const auto &s : sideButtons) {
        auto *b = Button(groupSides, s.name, QString::fromLatin1(s.text), QString::fromLatin1(s.hint), true);
        b->setAutoExclusive(true);
        const bool left = s.left, right = s.right;
        // Each button sets both flags, so no earlier choice remains: Left gives true and false,
        // Both gives true and true, Right gives false and true.
        connect(b, &QToolButton::clicked, this, [this, left, right] {
            if (!interfaceEvents) return;
            document.ShowLeftSide = left;
            document.ShowRightSide = right;
            Redraw();
        });
        sides->addWidget(b);
    }
    row->addWidget(groupSides);
    row->addSpacing(4);

    auto *pointId = Button(panel, "SpeedButtonPointId", QStringLiteral("P#"), QStringLiteral("Points Id"), true);
    auto *objId = Button(panel, "SpeedButtonObjId", QStringLiteral("L#"), QStringLiteral("Lines and Arcs Id"), true);
    auto *findId = Button(panel, "SpeedButtonFindId", QStringLiteral("Id?"), QStringLiteral("Find Object by Id"), true);
    for (QToolButton *b : {pointId, objId, findId}) row->addWidget(b);
    connect(pointId, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        ClearErrors();
        document.ShowPointIds = down;
        Redraw();
    });
    connect(objId, &QToolButton::toggled, this, [this](bool down) {
        if (!interfaceEvents) return;
        ClearErrors();
        document.ShowObjectIds = down;
        Redraw();
    });
    // The button is checkable and stays down while the search dialog is open; FindById releases it
    // at the end.
    connect(findId, &QToolButton::clicked, this, [this] { FindById(); });
    row->addSpacing(4);

    auto *zoomIn = Button(panel, "SpeedButtonZoomIn", QStringLiteral("+"), QStringLiteral("Zoom In"));
    auto *zoomOut = Button(panel, "SpeedButtonZoomOut", QStringLiteral("−"), QStringLiteral("Zoom Out"));
    auto *showAll = Button(panel, "SpeedButtonShowAll", QStringLiteral("All"), QStringLiteral("Show All"));
    auto *showPage = Button(panel, "SpeedButtonShowBounds", QStringLiteral("Page"), QStringLiteral("Show Page"));
    auto *refresh = Button(panel, "SpeedButtonRefresh", QStringLiteral("↻"), QStringLiteral("Refresh"));
    for (QToolButton *b : {zoomIn, zoomOut, showAll, showPage, refresh}) row->addWidget(b);
    // The two factors are close to reciprocal, so In followed by Out returns to nearly the same
    // scale: 100 becomes 120 and then 99.999996.
    connect(zoomIn, &QToolButton::clicked, this, [this] { Zoom(1.2); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { Zoom(0.8333333); });
    connect(showAll, &QToolButton::clicked, this, [this] {
        const HoverPause pause(document);
        // An empty drawing has no objects to fit the view to, so the page is shown instead.
        if (document.IsEmpty())
            document.ShowPage();
        else
            document.ShowAll();
    });
    connect(showPage, &QToolButton::clicked, this, [this] {
        const HoverPause pause(document);
        document.ShowPage();
    });
    connect(refresh, &QToolButton::clicked, this, [this] { Redraw(); });

    comboBoxBackground = new QComboBox(panel);
    comboBoxBackground->setObjectName(QStringLiteral("ComboBoxBackground"));
    comboBoxBackground->setToolTip(QStringLiteral("Background"));
    // Items are captioned from 1 while list rows count from 0: row 0 is scheme 1. SchemeDelegate,
    // the handler below and ApplySettings all convert by one.
    for (int i = 1; i <= SchemeCount(); ++i) comboBoxBackground->addItem(QString::number(i));
    comboBoxBackground->setItemDelegate(new SchemeDelegate(comboBoxBackground));
    comboBoxBackground->setFixedWidth(56);
    row->addWidget(comboBoxBackground);
    // This signal also comes from setCurrentIndex and, with -1, when nothing is selected; both
    // cases must leave the scheme alone.
    connect(comboBoxBackground, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!interfaceEvents || index < 0) return;
        settings.ColorScheme = index + 1;
        SetColorScheme(settings.ColorScheme);
        ApplyColorScheme(settings.ColorScheme);
        Redraw();
        InspectScreen();
        // The palette is painted by hand and does not follow the drawing's redraw, so it is told
        // to repaint.
        paintBoxColors->update();
    });
    return panel;
}

// ---------------------------------------------------------------------------
// Settings

void TFormGeomMain::ApplySettings() {
    // Copies the settings that were read into the mode, the document and the colour scheme, and
    // then into the controls. WriteSettings goes the other way.
    PickMode = settings.PickMode ? 1 : 0;
    document.GridContrast = settings.GridsGeomContrast;
    document.GridsContrast = settings.GridsContrast;
    document.MarkerHalfSize = settings.CoinsideMarkSize;
    document.MosaicSize = settings.MosaicSize;
    document.ShowCoinsideMarks = settings.DsplayCoinsideUser;
    document.ShowAutoCoinsideMarks = settings.DsplayCoinsideAuto;
    document.CurrentColour = std::uint8_t(settings.ActiveColor);
    document.CurrentWidth = std::uint8_t(settings.ActiveWidth);
    SetColorScheme(settings.ColorScheme);
    ApplyColorScheme(settings.ColorScheme);

    // The former value is kept and put back rather than set to true: the constructor calls this
    // before it lets the handlers work.
    const bool events = interfaceEvents;
    interfaceEvents = false;
    trackBarGeomGridContrast->setValue(settings.GridsGeomContrast);
    trackBarGridsContrast->setValue(settings.GridsContrast);
    trackBarCoinsMarkSize->setValue(settings.CoinsideMarkSize);
    comboBoxBackground->setCurrentIndex(settings.ColorScheme - 1);
    interfaceEvents = events;
}

// Gathers the present state into the settings, writes them to the in-memory image, and then merges
// this window's sections into the file on disk.
void TFormGeomMain::WriteSettings() {
    settings.PickMode = PickMode != 0;
    // The palette has the codes 1 to 12. A current colour outside them is not saved, and the last
    // good setting remains.
    settings.ActiveColor = document.CurrentColour >= 1 && document.CurrentColour <= 12 ? document.CurrentColour
                                                                                       : settings.ActiveColor;
    settings.ActiveWidth = document.CurrentWidth;
    // Keeps the stored size within 6 to 36: 40 is saved as 36, 2 as 6.
    settings.MosaicSize = std::clamp(document.MosaicSize, 6, 36);
    settings.ColorScheme = GetColorScheme();
    platform::IniFile &image = SettingsFile();
    settings.Write(image, editorName);
    // An image without a file name has nowhere to go, so the settings stay in memory.
    if (image.FileName().empty()) return;
    // The image was read when the host opened the editor; the host's other
    // libraries (the other geometry editor among them) have written their own
    // sections of the file since. Only this window's sections go back, into the
    // file as it is now, and the image takes in what the others wrote.
    platform::IniFile file(image.FileName());
    // Each key that the image holds in these two sections is written over the file's value; other
    // sections and keys of the file keep what they have.
    for (const std::string &section : {DrawSettingsSection(editorName), std::string(EditUserParamSection)})
        for (const std::string &key : image.KeyNames(section))
            file.WriteString(section, key, image.ReadString(section, key, ""));
    // If the file can't be written, the image is left as it was, still holding this window's
    // values.
    if (!file.UpdateFile()) return;
    // Taking the merged text keeps a later write of the image from putting old sections of the
    // others back.
    image.SetText(file.Text());
    image.UpdateFile();
}

// ---------------------------------------------------------------------------
// Showing, pages, closing

void TFormGeomMain::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again after each hiding, but pages and hooks must be made once.
    if (!firstShowDone) FirstShow();
}

void TFormGeomMain::FirstShow() {
    // Raised before the work begins, so that a further show event arriving during it does not
    // start a second set-up.
    firstShowDone = true;
    // The page table is prepared before the main window, the hooks and the pages are entered.
    InitPageWindows();
    SetMainWindow(this, panelChildWindows, [this](QWidget *page, QWidget *panel) { host.DockPage(page, panel); });
    // Every page picks as the filter buttons say unless it narrows that itself
    // when shown (the Grids page picks edges alone), so leaving one by any road
    // gives the user's choice back.
    SetPageSwitchHooks([this] { ApplySelectFilters(); }, {});
    // Collects the windows that belong to the editor; the host gets the list once the three pages
    // have joined it.
    std::vector<QWidget *> windows{host.ApplicationWindow(), this};
    formGeom = new TFormGeom(adapter, document, unitLabel);
    formTransport = new TFormTransport(adapter, document, [this] { return host.BoundsExists(); });
    // BlocksPage() is a view of formTransport, so this call has to follow the creation of that
    // page.
    host.SetUpBlocksPage(*BlocksPage());
    formGrid = new TFormGrid(adapter, document, settings.CopyGridMode);
    // These numbers are the page numbers used throughout: activePage holds them, and the tab index
    // is one less.
    RegisterPage(1, QStringLiteral("GEOM"), formGeom);
    RegisterPage(2, QStringLiteral("TRANSPORT"), formTransport);
    RegisterPage(3, QStringLiteral("GRID"), formGrid);
    windows.push_back(formGeom);
    windows.push_back(formTransport);
    windows.push_back(formGrid);
    host.SetEditorWindows(windows);
    formGeom->InspectMainWindow = [this] { InspectScreen(); };
    formGeom->GridStepCommand = [this](bool plus) { GridStepChange(plus); };
    // The adapter needs its paint box before the drawing modes are given adapter and page.
    adapter.Attach(formGeom->PaintBoxGeom());
    InitDrawModes(&document, &adapter, formGeom);
    host.FitWindows();
    ShowPage(activePage);
    InspectScreen();
    // Ends the suspension the constructor began: until now there was no attached box to draw into.
    document.RedrawSuspend = 0;
    host.FitWindows();
}

void TFormGeomMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A resize can arrive before the first show, when the adapter has no paint box yet, or while
    // closing, when the pages are on their way out.
    if (!firstShowDone || IsClosing()) return;
    adapter.FitBitmap();
    host.FitWindows();
}

// Takes the editor down in order: first the refusals, then the tool and timers, then the pages,
// and last the settings. The destructor sees from the closing flag that the pages are done.
void TFormGeomMain::closeEvent(QCloseEvent *event) {
    // The host may forbid the close, and a disabled main panel forbids it too; the window then
    // stays fully working, since nothing has been touched yet.
    if (!host.CloseAllowed() || !panelMain->isEnabled()) {
        event->ignore();
        return;
    }
    hide();
    host.StopComm();
    // The running tool is cancelled while the pages and the paint box it works on still exist.
    CancelTool();
    closing = true;
    // Taking down the pages changes controls and tabs, and none of that may reach the handlers.
    interfaceEvents = false;
    pictureTimer->stop();
    hintTimer->stop();
    if (formGeom) formGeom->CloseToolWindows();
    // The hooks are dropped before the pages close, because the page-switch hook looks up buttons
    // and applies the filters for a page that is to be used.
    SetPageSwitchHooks({}, {});
    CloseAllPages();
    adapter.Enabled = false;
    WriteSettings();
    event->accept();
}

int TFormGeomMain::ActivePage() const { return activePage; }

// Changes the page by command. Unlike a click on a tab, which goes through PageTabChanged, it
// neither checks the geometry nor asks about waiting grid edits.
void TFormGeomMain::SetActivePage(int page) {
    // Pages count from 1; a number outside the tabs is ignored and the present page stays.
    if (page < 1 || page > pageControl->count()) return;
    BeforeAnyAction();
    const HoverPause pause(document);
    const bool events = interfaceEvents;
    // Without this, moving the tab would run PageTabChanged, which would check the page being left
    // and do the switch a second time.
    interfaceEvents = false;
    pageControl->setCurrentIndex(page - 1);
    activePage = page;
    ShowPage(page);
    InspectScreen();
    interfaceEvents = events;
}

// Handles a tab the user has already moved: the old page is still in activePage, and the new one
// is accepted only if leaving the old one is allowed.
void TFormGeomMain::PageTabChanged(int index) {
    if (closing || IsClosing()) return;
    BeforeAnyAction();
    const int page = index + 1;
    // Equal numbers mean that the tab stands where the page already is, so there is nothing to
    // leave and nothing to check.
    if (page == activePage) return;
    // The tests run in this order and stop at the first refusal: a disabled editor asks nothing,
    // leaving page 3 settles its waiting edits, and leaving page 1 checks the geometry. From page
    // 2 the user may go freely.
    const bool allowed =
        panelMain->isEnabled() && (activePage != 3 || SettleGridPage()) &&
        (activePage != 1 ||
         CheckGeometry(1, document, document.Editor(), [] { ShowPageByName(QStringLiteral("GEOM")); }));
    if (!allowed) {
        const bool events = interfaceEvents;
        interfaceEvents = false;
        // The tab bar has moved on its own, so it is put back to the page that stays, silently so
        // as not to enter this handler again.
        pageControl->setCurrentIndex(activePage - 1);
        interfaceEvents = events;
        return;
    }
    activePage = page;
    ShowPage(activePage);
    InspectScreen();
}

// Returns true when the Grids page may be left: no page, no waiting edits, or edits that have been
// applied or discarded. The host is asked first and the editor's own box comes second.
bool TFormGeomMain::SettleGridPage() {
    TFormGrid *grid = GridPage();
    if (!grid || grid->PendingLines().isEmpty()) return true;
    // The host asks as it does for its own tabs, and settles through the library.
    if (QWidget *application = host.ApplicationWindow()) {
        // Sent, not posted, so the answer is in the event when the call returns.
        SettleEditsEvent settle;
        QCoreApplication::sendEvent(application, &settle);
        if (!settle.goOn) return false;
    }
    // Read again, because the host may have settled the edits while handling the event; then no
    // second question is asked.
    const QStringList waiting = grid->PendingLines();
    if (waiting.isEmpty()) return true;
    // A host that does not know the event: the editor asks itself. A box closed
    // otherwise keeps the page, with the edits waiting.
    const int answer = AskWithButtons(this, waiting.join(QLatin1Char('\n')) + QStringLiteral("\n\nApply them?"),
                                      QStringLiteral("Apply\\Discard\\Cancel"), 1, editorName);
    // Button 1 applies and button 2 discards; any other answer, such as 3 for Cancel, keeps the
    // page.
    if (answer != 1 && answer != 2) return false;
    grid->SettleMatching(answer == 1);
    grid->SettleGridParam(answer == 1);
    // Edits that are still waiting after the attempt to settle them hold the page as well.
    return grid->PendingLines().isEmpty();
}

bool TFormGeomMain::event(QEvent *event) {
    if (event->type() == ShowPageMessage::Type()) {
        // A page change sent as a message takes the direct way of SetActivePage, without the
        // checks made for a tab click.
        SetActivePage(static_cast<ShowPageMessage *>(event)->Page());
        return true;
    }
    return QWidget::event(event);
}

bool TFormGeomMain::eventFilter(QObject *watched, QEvent *event) {
    // Returning true stops the toolkit's tooltip; the texts set by setToolTip serve the hint timer
    // instead.
    if (event->type() == QEvent::ToolTip) return true;
    // A disabled editor keeps its page; the check of a page change runs when the tab changes.
    if (watched == pageControl->tabBar() && event->type() == QEvent::MouseButtonPress && !panelMain->isEnabled())
        return true;
    if (watched == editXY) {
        // Blank, Esc and Enter belong to the box while it has the focus.
        if (event->type() == QEvent::FocusIn) ModeKeySet().reset();
        // Gives the drawing modes their keys back; while the set is empty, EditorKeyHook passes
        // each key on.
        if (event->type() == QEvent::FocusOut) InitModeKeySet();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Reading and writing the section

bool TFormGeomMain::SaveToFile(const QString &fileName, const QString &sectionName) {
    // Ending the import first means the file gets the drawing without a half-done import behind
    // it.
    BeforeAnyAction();
    SerResetStreamSize();
    SerOpen(SerTextWrite, fileName, sectionName, nullptr);
    // The same call reads and writes: the mode given to SerOpen decides the direction, so saving
    // and ReadFromFile share one description of the document.
    document.ExchangeDocument();
    SerClose();
    // Asked after the close, so that the answer also covers it.
    return SerOk();
}

// Replaces the drawing with the section of a file. The order is: suspend drawing, end the tool and
// the points list, clear, read, tell the pages, and draw once at the end. A missing section yields
// an empty drawing and true.
bool TFormGeomMain::ReadFromFile(const QString &fileName, const QString &sectionName) {
    const HoverPause pause(document);
    BeforeAnyAction();
    // Counted up and not set, so a suspension already in force survives this method; it is counted
    // down near the end.
    ++document.RedrawSuspend;
    CancelTool();
    // Rows typed for the old drawing are not points of the one read.
    if (formGeom) formGeom->ClosePointsList();
    document.Clear(1);
    document.CurrentFrame = 1;
    ShowPageByName(QStringLiteral("GEOM"));
    SerResetStreamSize();
    SerOpen(SerTextRead, fileName, sectionName, nullptr);
    document.Clear(1);
    // Symmetry is set from the host's flags after the clearing and before the exchange, so the
    // reading starts from a known value.
    document.AxisSym = (editorFlags & 1) != 0;
    document.ExchangeDocument();
    SerClose();
    bool ok = SerOk();
    if (!ok) {
        // A project without this drawing is no failure: it stays empty.
        ok = SerErrorState() == SerSectionMissing;
        // A failed read may have left part of a drawing; it is cleared and the symmetry flag set
        // again, as for a fresh one.
        document.Clear(1);
        document.AxisSym = (editorFlags & 1) != 0;
        if (!ok) SerShowError(this);
    }
    document.CurrentFrame = 1;
    // The pages hear of the new document before anything is drawn, so that they can drop what they
    // kept about the old one.
    BroadcastPageMessage(PeDocumentRead);
    SendPageMessage(PePageShown);
    // A first show in the meantime would have set the counter to 0, and it must not go below that.
    if (document.RedrawSuspend > 0) --document.RedrawSuspend;
    InspectScreen();
    Redraw();
    return ok;
}

// Turns the present document into an empty one with the host's flags and the stored settings. It
// does not count as a change by itself; MakeNewFile adds that.
void TFormGeomMain::MakeEmptyFile() {
    const HoverPause pause(document);
    BeforeAnyAction();
    ShowPageByName(QStringLiteral("GEOM"));
    document.Clear(1);
    document.CurrentFrame = 1;
    document.AxisSym = (editorFlags & 1) != 0;
    document.MultiBlock = (editorFlags & 2) != 0;
    BroadcastPageMessage(PeNewDocument);
    SendPageMessage(PePageShown);
    // The settings are read after the clearing and the announcements, so that the fresh document
    // starts with the stored values.
    document.ReadSettings(SettingsFile());
    // There are no objects to fit, so the view goes to the page.
    document.ShowPage();
    Redraw();
    SerResetStreamSize();
    CancelTool();
    InspectScreen();
}

void TFormGeomMain::MakeNewFile() {
    const HoverPause pause(document);
    if (formGeom) formGeom->CloseToolWindows();
    // Holds back the drawing that MakeEmptyFile asks for; the one Redraw after the count goes down
    // shows the finished state.
    ++document.RedrawSuspend;
    MakeEmptyFile();
    // A new drawing counts as a change, so whoever compares this count sees a document that
    // differs from before.
    ++document.ChangeCount;
    --document.RedrawSuspend;
    Redraw();
    BroadcastPageMessage(PeNewDocument);
}

// ---------------------------------------------------------------------------
// Screen state

void TFormGeomMain::InspectScreen() {
    // Brings buttons, boxes and sliders into line with the document and the mode. It may be called
    // from handlers that have already turned events off, hence the former value is put back at the
    // end and not simply true.
    const bool events = interfaceEvents;
    interfaceEvents = false;
    // The lookup gives null for an unknown name and the results are used untested, so these names
    // must match those given when the buttons were built.
    auto button = [this](const char *name) { return findChild<QToolButton *>(QString::fromLatin1(name)); };
    const bool geometryPage = activePage == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{tabControlEdit, comboBoxEdit, editXY, bitBtnApplyEdit})
        w->setVisible(geometryPage);

    groupSides->setVisible(document.AxisSym);
    if (document.AxisSym) {
        // Both flags give the middle button and the left flag alone the left one; anything else
        // shows the right button.
        const char *side = document.ShowLeftSide && document.ShowRightSide ? "SpeedButtonSidesBoth"
                           : document.ShowLeftSide                         ? "SpeedButtonSideLeft"
                                                                           : "SpeedButtonSideRight";
        button(side)->setChecked(true);
    }

    if (geometryPage) {
        button("SpeedButtonGrid")->setChecked(document.GridShown);
        button("SpeedButtonAlignToGrid")->setEnabled(document.GridShown);
        // The button is down only when the grid is visible too, so a remembered alignment does not
        // show as active on a hidden grid.
        button("SpeedButtonAlignToGrid")->setChecked(document.GridShown && document.AlignToGrid);
        labelGeomGridContrast->setEnabled(document.GridShown);
        trackBarGeomGridContrast->setEnabled(document.GridShown);
        button("SpeedButtonAxis")->setChecked(document.AxisOriginSet);
        button("SpeedButtonSetAxis")->setEnabled(document.AxisOriginSet);
        button("SpeedButtonAxisZero")->setEnabled(document.AxisOriginSet);
        button("SpeedButtonShowPoints")->setChecked(document.ShowPoints);
        for (const char *name : {"SpeedButtonMarkNearPoints", "SpeedButtonSelPointsOnly", "SpeedButtonSelLinesOnly"})
            button(name)->setEnabled(document.ShowPoints);
        button("SpeedButtonMarkNearPoints")->setChecked(document.MarkNearPoints);
        // Yellow behind the filter buttons warns that part of the drawing can't be picked; without
        // a filter the window's own colour returns.
        const bool filterOn = button("SpeedButtonSelPointsOnly")->isChecked() ||
                              button("SpeedButtonSelLinesOnly")->isChecked();
        QPalette palette = panelSelFilters->palette();
        palette.setColor(QPalette::Window, filterOn ? QColor(Qt::yellow) : this->palette().color(QPalette::Window));
        panelSelFilters->setPalette(palette);
        // Pressing one button is enough: its exclusive group releases the other.
        button(PickMode != 0 ? "SpeedButtonPickOn" : "SpeedButtonPickOff")->setChecked(true);
        // Widths 2 and 3 have their own buttons; any other value, such as 0 or 1, shows as the
        // thin pen.
        const int width = document.CurrentWidth;
        button(width == 3 ? "SpeedButtonPenWidth3" : width == 2 ? "SpeedButtonPenWidth2" : "SpeedButtonPenWidth0")
            ->setChecked(true);
    } else if (activePage == 3) {
        // The mark size matters only while at least one kind of mark is shown, so slider and
        // caption follow either switch.
        const bool marks = document.ShowCoinsideMarks || document.ShowAutoCoinsideMarks;
        trackBarCoinsMarkSize->setEnabled(marks);
        labelCoinsMarkSize->setEnabled(marks);
    }
    button("SpeedButtonShowCoinsUser")->setChecked(document.ShowCoinsideMarks);
    button("SpeedButtonShowCoinsAuto")->setChecked(document.ShowAutoCoinsideMarks);
    checkBoxMaterialInGrids->setChecked(document.ColourGridsByMaterial);

    button("SpeedButtonObjId")->setEnabled(true);
    button("SpeedButtonFindId")->setEnabled(true);
    button("SpeedButtonPointId")->setEnabled(geometryPage);
    button("SpeedButtonPointId")->setChecked(document.ShowPointIds);
    button("SpeedButtonObjId")->setChecked(document.ShowObjectIds);
    // Bit 0 enables the Parameters box and bit 1 the Bounds box: a value of 2 leaves Parameters
    // grey and Bounds usable.
    const int bounds = host.BoundsExists();
    infoBoxes[3]->setEnabled((bounds & 1) != 0);
    infoBoxes[4]->setEnabled((bounds & 2) != 0);
    interfaceEvents = events;
}

TFormTransport *TFormGeomMain::BlocksPage() const { return static_cast<TFormTransport *>(formTransport.data()); }

// The page exists from the first show on. Before that, and after the page is gone, the result is
// null, which SettleGridPage tests for.
TFormGrid *TFormGeomMain::GridPage() const { return static_cast<TFormGrid *>(formGrid.data()); }

void TFormGeomMain::ClearErrors() { document.ClearErrorDisplay(); }

void TFormGeomMain::Redraw() { document.Redraw(); }

// The import works on the objects added since it opened: any other command ends it.
void TFormGeomMain::BeforeAnyAction() { CloseImport(); }

// Returns true when the key belongs to the drawing, even if the button is disabled and nothing
// happens; false leaves the key to whoever else wants it.
bool TFormGeomMain::UndoRedoKey(const QKeyEvent &key) {
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Z is not taken here.
    if (key.modifiers() != Qt::ControlModifier || (key.key() != Qt::Key_Z && key.key() != Qt::Key_Y)) return false;
    // Undo by key works on the Geometry page alone, and not while the editor is hidden or
    // disabled.
    if (!formGeom || activePage != 1 || !isVisible() || !panelMain->isEnabled()) return false;
    const QWidget *focus = QApplication::focusWidget();
    // A text field keeps its own undo.
    const bool typing = qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QComboBox *>(focus) ||
                        (focus && focus->inherits("QAbstractSpinBox")) || (focus && focus->inherits("QTextEdit")) ||
                        (focus && focus->inherits("QPlainTextEdit"));
    const QWidget *box = formGeom->PaintBoxGeom();
    // The mouse counts only when the adapter is attached to this page's box, as it may serve the
    // box of another page.
    const bool mouseOver = adapter.MouseInArea && adapter.PaintBox() == box;
    // Every stored step gives the focus back to this window (FocusEditorWindow).
    const bool focused = focus && !typing && (focus == this || formGeom->isAncestorOf(focus));
    // One of three is enough: the mouse over the drawing, the focus on this window or inside the
    // page but not in a text field, or the focus on the drawing box itself.
    if (!mouseOver && !focused && focus != box) return false;
    QAbstractButton *button =
        formGeom->Button(key.key() == Qt::Key_Z ? QStringLiteral("SpeedButtonUndo") : QStringLiteral("SpeedButtonRedo"));
    // Going through the button keeps the key and the mouse on one path, including the button's
    // enabled state.
    if (button && button->isEnabled()) button->click();
    return true;
}

void TFormGeomMain::EditOptionsCommand() {
    BeforeAnyAction();
    if (EditOptions(this, document)) {
        // Sent only when the dialog was accepted; the redraw below is made in both cases.
        SendPageMessage(PeOptionsChanged);
        InspectScreen();
    }
    Redraw();
}

void TFormGeomMain::EditNotesCommand() {
    BeforeAnyAction();
    // The dialog works on a copy, so cancelling leaves the document's text and its change state as
    // they were.
    QString text = document.CommentText;
    if (!EditNotes(this, text, &SettingsFile())) return;
    document.CommentText = text;
    document.Changed();
}

// Asks the adapter for a redraw, where Redraw goes to the document directly; the sliders use this
// way.
void TFormGeomMain::ThrottledRedraw() { adapter.RequestRedraw(); }

// Derives what can be picked from two buttons and the point switch. With both buttons up, points
// and lines can be picked; P leaves the points, L leaves the lines. Hidden points can't be picked
// in any case.
void TFormGeomMain::ApplySelectFilters() {
    const bool pointsOnly = findChild<QToolButton *>(QStringLiteral("SpeedButtonSelPointsOnly"))->isChecked();
    const bool linesOnly = findChild<QToolButton *>(QStringLiteral("SpeedButtonSelLinesOnly"))->isChecked();
    document.PointsPickable = document.ShowPoints && !linesOnly;
    document.ObjectsPickable = !pointsOnly;
}

// Turns the ticked boxes into bits by their index: Materials and Features, boxes 0 and 2, give 1 +
// 4 = 5, and all five give 31. A ticked box counts even while it is disabled.
void TFormGeomMain::ApplyHintMask() {
    int mask = 0;
    for (int i = 0; i < 5; ++i)
        if (infoBoxes[i]->isChecked()) mask += 1 << i;
    const HoverPause pause(document);
    document.ShownInfo = std::uint16_t(mask);
}

// Zooms about the middle of the drawing box: in a box of 600 by 400 the point 300, 200 stays in
// place. Before the first show there is no box, and the call does nothing.
void TFormGeomMain::Zoom(double factor) {
    if (!formGeom) return;
    const HoverPause pause(document);
    const QWidget *box = formGeom->PaintBoxGeom();
    document.ZoomAt(box->width() / 2, box->height() / 2, factor);
    Redraw();
}

// Starts or ends the choice of a new origin. The current mode is left first and the resulting mode
// entered last, so each mode sees a matching pair of events.
void TFormGeomMain::SetAxisToggled(bool down) {
    // The set-axis mode, when it is current, puts the remembered mode back on leaving.
    SendModeEvent(MeLeave);
    if (down) {
        // Saved after the leave event, because that event may itself have put another mode back;
        // saving earlier could remember the set-axis mode as its own predecessor.
        SavedModeProcedure = ModeProcedure;
        document.AxisOriginSet = true;
        InspectScreen();
        Redraw();
        ModeProcedure = SetAxisMode;
    } else {
        document.ResetAxisOrigin();
        Redraw();
    }
    // Goes to whichever mode is current now: the set-axis mode when switching on, otherwise the
    // one that the leave event left in place.
    SendModeEvent(MeEnter);
}

// ---------------------------------------------------------------------------
// Timers and hooks

void TFormGeomMain::PictureTimerStep() {
    // The timer starts in the constructor, before pages and paint box exist, so ticks are ignored
    // until the first show is done and again while closing.
    if (!pictureTimerEnabled || IsClosing() || !firstShowDone) return;
    adapter.TimerStep();
    SendModeEvent(MeTick);
    // The set-axis mode ends by itself (Esc, axes hidden): its button follows.
    auto *setAxis = findChild<QToolButton *>(QStringLiteral("SpeedButtonSetAxis"));
    if (setAxis->isChecked() && ModeProcedure != SetAxisMode) {
        const bool events = interfaceEvents;
        // Releasing the button with events on would run SetAxisToggled(false), which resets the
        // origin the user has just placed.
        interfaceEvents = false;
        setAxis->setChecked(false);
        interfaceEvents = events;
    }
}

void TFormGeomMain::HintTimerStep() {
    if (!firstShowDone || IsClosing()) return;
    // Hints are sought among the controls of the tab now in front and the view controls beside it.
    QList<QWidget *> containers{pageControl->currentWidget(), panelViewControls};
    UpdateHint(1, this, containers, hintLabel);
    if (!hintLabel->isVisible()) return;
    // The view controls sit in the bottom-right corner: a hint that would leave
    // the window goes above the cursor and left of the edge instead.
    QRect r = hintLabel->geometry();
    // The cursor position is global, while the label's geometry counts from this window's corner,
    // so it is converted first.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // In a window 400 high, a hint whose bottom lies at 410 with the cursor at 390 is moved so
    // that it ends at 386, above the cursor.
    if (r.bottom() >= height()) r.moveBottom(cursor.y() - 4);
    if (r.right() >= width()) r.moveRight(width() - 1);
    // A hint larger than the room left of or above the edge would now start outside; its top left
    // corner is held at 0 or more, so the beginning of the text stays readable.
    r.moveTopLeft(QPoint(std::max(0, r.left()), std::max(0, r.top())));
    if (r != hintLabel->geometry()) hintLabel->setGeometry(r);
}

// Offers a key to the drawing mode and returns 1 when it was used, 0 when it should go its normal
// way. Blank, Esc and Enter are the keys it can use, and each becomes a mode event.
std::int32_t TFormGeomMain::EditorKeyHook(char16_t key) {
    if (!currentWindow || (IsEditorWindowActive && !IsEditorWindowActive())) return 0;
    // Codes above 254 become 0, which keeps the index into the key set small; 0 matches no case
    // below, so such keys are passed on.
    const int code = key > 254 ? 0 : int(key);
    // The set is emptied while the coordinate box has the focus, so a blank typed there does not
    // reach the drawing.
    if (!ModeKeySet().test(std::size_t(code))) return 0;
    switch (code) {
    case ' ': SendModeEvent(MeSpace); return 1;
    case 27: SendModeEvent(MeEsc); return 1;
    case 13: SendModeEvent(MeEnterKey); return 1;
    default: return 0;
    }
}

void TFormGeomMain::DisplayMouseXY() {
    if (!adapter.MouseInArea) {
        panelXY->hide();
        return;
    }
    double x = 0, y = 0;
    // Pixels are turned into drawing coordinates first; the differences below are then in the
    // user's unit as well.
    document.MouseToUser(adapter.MouseX(), adapter.MouseY(), x, y);
    auto f = [this](double v) { return document.FormatCoord(v) + QLatin1Char(' ') + unitLabel; };
    // With a start of 10, 5 and the mouse at 12.5, 4, the read-out shows Dx 2.5 and Dy -1.
    const double dx = x - ReadoutStartX, dy = y - ReadoutStartY;
    QString text;
    // Mode 1 shows the differences alone, mode 2 position and differences, and any other value the
    // position alone.
    switch (ReadoutMode) {
    case 1: text = QStringLiteral(" Dx=") + f(dx) + QStringLiteral("\r Dy=") + f(dy); break;
    case 2:
        text = QStringLiteral(" X=") + f(x) + QStringLiteral(" Dx=") + f(dx) + QStringLiteral(" \r Y=") + f(y) +
               QStringLiteral(" Dy=") + f(dy) + QLatin1Char(' ');
        break;
    default: text = QStringLiteral(" X=") + f(x) + QStringLiteral("\r Y=") + f(y); break;
    }
    // The texts are put together with CR between the lines, which the label would not take as a
    // line break.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    labelXY->setText(shown);
    panelXY->setVisible(!text.isEmpty());
}

// ---------------------------------------------------------------------------
// Commands

void TFormGeomMain::SelectColour(int code) {
    // With something selected the colour goes to the selected objects; otherwise it becomes the
    // colour for new ones. Either way it is noted in the settings and the palette repaints.
    ClearErrors();
    if (document.CountSelected(QStringLiteral("*")) > 0) {
        // A restyle is an edit like any other: Undo takes it back.
        document.StoreUndo();
        document.SetSelectedColor(code);
    } else
        document.CurrentColour = std::uint8_t(code);
    settings.ActiveColor = code;
    paintBoxColors->update();
}

void TFormGeomMain::SelectPenWidth(int width) {
    // Works like SelectColour: a selection is restyled after an undo step is stored, and without
    // one the width applies to new objects.
    ClearErrors();
    if (document.CountSelected(QStringLiteral("*")) > 0) {
        document.StoreUndo();
        document.SetSelectedWidth(width);
    } else
        document.CurrentWidth = std::uint8_t(width);
    Redraw();
}

// Used by the strip's buttons and, through GridStepCommand, by the Geometry page. The screen state
// follows, since the change may touch switches that the buttons show.
void TFormGeomMain::GridStepChange(bool increase) {
    ChangeGridStep(document, increase);
    InspectScreen();
}

void TFormGeomMain::FindById() {
    // The current mode is left and the tool cancelled before the dialog opens, so nothing half
    // drawn waits behind it.
    SendModeEvent(MeLeave);
    ClearErrors();
    CancelTool();
    auto *findButton = findChild<QToolButton *>(QStringLiteral("SpeedButtonFindId"));
    bool accepted = false;
    // The list from the last accepted search is offered again; a cancelled dialog leaves it
    // unchanged.
    QString text = lastIdList;
    InputText(this, QStringLiteral("Searching entities"), QStringLiteral("Id list"), accepted, text);
    if (accepted) {
        lastIdList = text;
        const QString message = FindObjectsById(document, text);
        // The state is refreshed before a possible error box, so that the controls behind the box
        // are already right.
        InspectScreen();
        if (!message.isEmpty()) ErrorBox(this, message, Geom);
    }
    // Reached whether the search was accepted or cancelled, so the button does not stay down.
    findButton->setChecked(false);
}

// Shows the coordinates of the selected object. It leaves the New object tab alone, where the box
// holds what the user is typing.
void TFormGeomMain::FillEditBox() {
    if (tabControlEdit->currentIndex() != 0) return;
    char kind = '-';
    QString text;
    document.GetSelectedCoordsText(kind, text);
    // A negative index means that the selection has no editable coordinates, as with the '-' the
    // kind starts from; the box is then emptied and disabled together with Apply.
    const int index = CoordKindIndex(kind);
    comboBoxEdit->setCurrentIndex(index);
    // The kind of an existing object is shown but can't be chosen.
    comboBoxEdit->setEnabled(false);
    editXY->setText(index >= 0 ? text : QString());
    editXY->setEnabled(index >= 0);
    bitBtnApplyEdit->setEnabled(index >= 0);
}

// Switches the shared list and box between two uses. The text of a new object is kept in two
// fields while the other tab is in front.
void TFormGeomMain::EditTabChanged(int index) {
    if (index == 0) {
        // Leaving "New object" (a click, or a selection change showing the other tab):
        // the text typed and not yet applied is there again when the user comes back.
        newObjectKind = comboBoxEdit->currentIndex();
        newObjectText = editXY->text();
        FillEditBox();
        return;
    }
    // Back on New object: the kept kind and text return, and the controls are enabled again in
    // case FillEditBox had disabled them.
    comboBoxEdit->setEnabled(true);
    comboBoxEdit->setCurrentIndex(newObjectKind);
    editXY->setText(newObjectText);
    editXY->setEnabled(true);
    bitBtnApplyEdit->setEnabled(true);
}

void TFormGeomMain::EditKindChosen(int index) {
    // On the other tab the list only reports the kind of the selected object, so no template is
    // put in.
    if (tabControlEdit->currentIndex() != 1 || index < 0) return;
    newObjectKind = index;
    const QString pattern = CoordTemplate(index);
    editXY->setText(pattern);
    // Places the cursor behind the first equals sign, ready for the first number. For a pattern
    // without one, -1 + 1 puts it at the start.
    editXY->setCursorPosition(int(pattern.indexOf(QLatin1Char('='))) + 1);
    editXY->setFocus();
    newObjectText = pattern;
}

// Applies the box to the selected object or makes a new one, depending on the tab. Both ways
// return an error text, and an empty one means success.
void TFormGeomMain::ApplyEdit() {
    QString error;
    if (tabControlEdit->currentIndex() == 0) {
        char kind = '-';
        QString current;
        // The kind is read from the selection again, as it may have changed since the box was
        // filled; without an editable object there is nothing to do.
        document.GetSelectedCoordsText(kind, current);
        if (CoordKindIndex(kind) < 0) return;
        error = ApplyCoordinateText(document, false, CoordKindIndex(kind), editXY->text());
        // Refilling shows the coordinates as the document now holds them. After an error the typed
        // text stays, so it can be corrected.
        if (error.isEmpty()) FillEditBox();
    } else {
        newObjectText = editXY->text();
        error = ApplyCoordinateText(document, true, comboBoxEdit->currentIndex(), editXY->text());
        // The stored undo step took the keyboard to this window: the box keeps it,
        // ready for the next object (or for mending the text after the error box).
        if (editXY->isVisible()) editXY->setFocus(Qt::OtherFocusReason);
        // With the whole text marked, typing the next object's coordinates replaces it.
        if (error.isEmpty()) editXY->selectAll();
    }
    if (!error.isEmpty()) ErrorBox(this, error, Geom);
}

void TFormGeomMain::DisplayInfoOfSelected() {
    // On other pages the edit controls are hidden and need no refresh. Before the first show
    // nothing is visible yet, and the fields are filled all the same.
    if (!tabControlEdit->isVisible() && firstShowDone) return;
    const bool events = interfaceEvents;
    interfaceEvents = false;
    tabControlEdit->setCurrentIndex(0);
    interfaceEvents = events;
    // Called here as well, because a tab already at 0 emits no change and EditTabChanged would not
    // fill the box.
    FillEditBox();
    std::int32_t id = 0;
    // The layers keep the best order between calls: start the search afresh.
    document.BestSelOrder = -1;
    document.FindSelectedByOrder(false, id);
    // The document's current colour and width are the starting values; they remain when no
    // selected object is found, so the palette shows what a new object would get.
    std::uint8_t colour = document.CurrentColour, width = document.CurrentWidth;
    if (id != 0) document.GetObjectStyle(id, colour, width);
    // PaintColours marks this cell; the document's own current colour is not changed by looking at
    // an object.
    shownColour = colour;
    auto button = [this](const char *name) { return findChild<QToolButton *>(QString::fromLatin1(name)); };
    // The pen buttons are to show the object's width without applying it to anything.
    interfaceEvents = false;
    button(width == 3 ? "SpeedButtonPenWidth3" : width == 2 ? "SpeedButtonPenWidth2" : "SpeedButtonPenWidth0")
        ->setChecked(true);
    interfaceEvents = events;
    paintBoxColors->update();
}

// The palette: cell i = 2 (column - 1) + row, each a colour inside a grey frame
// with a white bottom-right and a black top-left inner edge.
void TFormGeomMain::PaintColours(QPainter &p) {
    // At the fixed size of 84 by 24 pixels a cell is 14 wide and 12 high.
    const int w = paintBoxColors->width() / 6, h = paintBoxColors->height() / 2;
    for (int column = 1; column <= 6; ++column)
        for (int row = 1; row <= 2; ++row) {
            // Codes run down each column first: column 1 holds 1 and 2, and column 3, row 2 is 6.
            const int i = 2 * (column - 1) + row;
            const QRect cell((column - 1) * w, (row - 1) * h, w, h);
            // Remembered for ColourClick, so hits are judged by the cells that were last painted.
            colourCells[i] = cell;
            p.fillRect(cell, Qt::gray);
            const QRect inner = cell.adjusted(2, 2, -2, -2);
            // Code 1 is painted black whatever EntityColor would give for it; the others take
            // their colour from there.
            p.fillRect(inner, ToQColor(i == 1 ? TColor(0) : EntityColor(i)));
            p.setPen(Qt::white);
            p.drawLine(inner.bottomLeft(), inner.bottomRight());
            p.drawLine(inner.topRight(), inner.bottomRight());
            p.setPen(Qt::black);
            p.drawLine(inner.topLeft(), inner.topRight());
            p.drawLine(inner.topLeft(), inner.bottomLeft());
            // The dotted frame marks the colour of the selected object or, without one, the
            // current colour.
            if (i == shownColour) {
                p.setPen(QPen(Qt::white, 1, Qt::DotLine));
                p.drawRect(inner.adjusted(2, 2, -3, -3));
            }
        }
}

void TFormGeomMain::ColourClick(QPoint at) {
    int found = 0;
    // Each cell is taken one pixel wider and higher, so neighbours overlap and the last match
    // wins: in 14 by 12 cells a click at x 14, y 3 fits cells 1 and 3 and gives 3.
    for (int i = 1; i <= 12; ++i)
        if (colourCells[i].adjusted(0, 0, 1, 1).contains(at)) found = i;
    // A click outside the cells leaves the colour and the mark unchanged.
    if (found > 0) {
        shownColour = found;
        SelectColour(found);
    }
}
