/*
 * Builds the drawing page and turns tool buttons, popup menus, the wheel and page messages into
 * document edits and drawing modes. A button click reaches RunCommand by the button's name, which
 * either edits the document at once or goes through StartMode, so that the new mode procedure
 * handles later mode events. Edits store an undo step before they touch the document, and several
 * paths withdraw it when the edit came to nothing. The document and the adapter belong to others
 * and outlive the page, so callbacks put into them are taken out in the destructor. Exports and
 * fragments are written to a temporary that replaces the user's file only when the write
 * succeeded.
 */
#include "geometry/editor/DrawGeom.h"

#include "foundation/ClrScheme.h"
#include "foundation/ColorType.h"
#include "foundation/FDialogs.h"
#include "foundation/Instance.h"
#include "foundation/MkHint.h"
#include "foundation/RWUtils.h"
#include "foundation/Utils.h"
#include "geometry/editor/DrawProc.h"
#include "geometry/editor/FDxDy.h"
#include "geometry/editor/FImpGeom.h"
#include "geometry/editor/FMeasure.h"
#include "geometry/editor/MntWindows.h"
#include "geometry/editor/MoveRot.h"
#include "geometry/editor/PBoxEvents.h"
#include "geometry/editor/PointsList.h"
#include "geometry/editor/ScParam.h"
#include "geometry/editor/ToolGlyphs.h"
#include "geometry/model/DwComplete.h"
#include "platform/SafeFile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cerrno>
#include <cstring>

namespace {

const QString Geom = QStringLiteral("Geom");
const QString Geometry = QStringLiteral("Geometry");

// One row of the tool panel. The name serves as the widget's object name, the key of its glyph and
// the word RunCommand compares with, so renaming a row means changing the matching texts in
// RunCommand, AlwaysEnabled and the Button() calls too.
struct ToolDef {
    const char *name;
    const char *hint;
    bool mode;  // a mode button (group index 10): at most one of them is down
};

// The tool panel, in the order of the panel (three buttons a row).
const ToolDef Tools[] = {
    {"SpeedButtonSelect", "Select Objects", true},
    {"SpeedButtonSelectRect", "Select Objects in The Rectangle", true},
    {"SpeedButtonUnselect", "Clear Selection", false},
    {"SpeedButtonToolPoint", "Add Point", true},
    {"SpeedButtonPointToGrid", "Align Selected Point To Grid", true},
    {"SpeedButtonPointsList", "Create Points/Lines/Ploylines by Keyboard Input", false},
    {"SpeedButtonLineFree", "Add Line", true},
    {"SpeedButtonLineFixed", "Add Vertical or Horizontal Line", true},
    {"SpeedButtonRect", "Add Rectangle", true},
    {"SpeedButtonToolArc", "Add Arc By 3 Points", true},
    {"SpeedButtonToolArcByCenter", "Add Arc By Center And 2 Points", true},
    {"SpeedButtonToolCircle", "Add Circle", true},
    {"SpeedButtonTwoArcs", "Make Two Arcs Concentric", true},
    {"SpeedButtonMoveByArc", "Move Arc Point", true},
    {"SpeedButtonDeltaRadius", "Change Arc Radius", true},
    {"SpeedButtonBreak", "Split Line or Arc By Point", true},
    {"SpeedButtonPerpLineBreak", "Add Normal Splitting an Existing Line, Arc ... ", true},
    {"SpeedButtonPerpBreakOnly", "Split Line, Arc... by Normal Projection", true},
    {"SpeedButtonSplain", "Spline", true},
    {"SpeedButtonPolyline", "Polyline", true},
    {"SpeedButtonInsSplainPoint", "Add point to spline or Polyline", true},
    {"SpeedButtonProlongSplain", "Continue spline", true},
    {"SpeedButtonSplainPolyline", "Convert: spline <-> polyline", true},
    {"SpeedButtonText", "Add Text", true},
    {"SpeedButtonTextCallOut", "Callout", true},
    {"SpeedButtonEditText", "Edit Text", true},
    {"SpeedButtonScaleTextsPlus", "Increase Font Size", false},
    {"SpeedButtonScaleTextsMinus", "Decrease Font Size", false},
    {"SpeedButtonMoveXY", "Move Selected Objects by Mouse", true},
    {"SpeedButtonMoveX", "Move Horizontally by Mouse", true},
    {"SpeedButtonMoveY", "Move Vertically by Mouse", true},
    {"SpeedButtonMoveDxDy", "Move Selected Objects by Explicit Shift", true},
    {"SpeedButtonFlag", "Put Flag", true},
    {"SpeedButtonLink", "Merge Selected Points", false},
    {"SpeedButtonLinkRect", "Merge All Points in the Rectangle", true},
    {"SpeedButtonUnlink", "Unlink Lines with a Common Point", false},
    {"SpeedButtonAlignH", "Align Selected Points Horizontally", false},
    {"SpeedButtonAlignV", "Align Selected Points Vertically", false},
    {"SpeedButtonCopySelected", "Multiply Selected Objects", true},
    {"SpeedButtonCopyToPoint", "Duplicate Selected Objects at Specified Shift", true},
    {"SpeedButtonCopyMoveXY", "Duplicate Selected Objects at Preset Shift", true},
    {"SpeedButtonCopyMoveX", "Duplicate at Preset Shift Horizontally", true},
    {"SpeedButtonCopyMoveY", "Duplicate at Preset Shift Vertically", true},
    {"SpeedButtonMeasure", "Measure Distances and Orientation", true},
    {"SpeedButton1Contact", "Analyze for Dangling Lines ", false},
    {"SpeedButtonScale", "", false},
    {"SpeedButtonDelete", "Delete Selected Objects", false},
    {"SpeedButtonUndo", "Undo", false},
    {"SpeedButtonRedo", "Redo", false},
};

// Buttons that InspectScreen leaves enabled whatever the state.
bool AlwaysEnabled(const QString &name) {
    // Undo and redo are listed because InspectUndoRedo sets them from the undo state, right after
    // InspectScreen has gone through the other buttons.
    static const QStringList names = {
        QStringLiteral("SpeedButtonPointsList"),     QStringLiteral("SpeedButtonSplain"),
        QStringLiteral("SpeedButtonPolyline"),       QStringLiteral("SpeedButtonInsSplainPoint"),
        QStringLiteral("SpeedButtonProlongSplain"),  QStringLiteral("SpeedButtonSplainPolyline"),
        QStringLiteral("SpeedButtonScale"),          QStringLiteral("SpeedButtonUndo"),
        QStringLiteral("SpeedButtonRedo")};
    return names.contains(name);
}

// The drawing surface: painted by the adapter through its event filter.
class PaintBoxWidget final : public QWidget {
  public:
    explicit PaintBoxWidget(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PaintBoxGeom"));
        // Without tracking, Qt sends move events only while a mouse button is held, and the
        // adapter could not follow a mouse that merely hovers.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        // The toolkit opens no menu of its own here; the popup menu comes through the adapter's
        // OnContextMenu callback, set in the page's constructor.
        setContextMenuPolicy(Qt::NoContextMenu);
        setMinimumSize(100, 100);
    }
};

// Adds the extension only to a name that has no suffix at all: "part" becomes "part.txt", while
// "part.v2" stays as it is because "v2" counts as a suffix.
QString WithExtension(const QString &file, const QString &extension) {
    return QFileInfo(file).suffix().isEmpty() ? file + extension : file;
}

// Fails a file whose writer (the serializer, a text file) said only that it
// failed, with the reason its disk tells.
void FailFromDisk(platform::SafeFile &target) {
    // The cause is looked up by the path of the temporary. When none is found, the system's text
    // for a general input/output error stands in, so the message shown to the user is not empty.
    const std::string cause = platform::WriteFailureCause(target.TemporaryPath());
    target.Fail(cause.empty() ? std::strerror(EIO) : cause);
}

}  // namespace

// The order of building matters: the tool panel, the drawing surface and the menus must exist
// before the document and adapter callbacks are set, since those callbacks use them. The blink
// timer may start earlier, as its ticks come only once the event loop runs.
TFormGeom::TFormGeom(TPBoxEv &adapter, DwgComplete &document, const QString &lengthUnit,
                     QWidget *parent)
    : QWidget(parent), adapter(adapter), document(document), lengthUnit(lengthUnit) {
    setObjectName(QStringLiteral("FormGeom"));
    setWindowTitle(QStringLiteral("Geometry"));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *panelLeft = new QWidget(this);
    panelLeft->setObjectName(QStringLiteral("PanelLeft"));
    panelLeft->setFixedWidth(83);
    auto *leftLayout = new QVBoxLayout(panelLeft);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    // The member is set before BuildToolPanel runs, because that method ends with a Button()
    // lookup, which searches this panel.
    panelMainTools = new QWidget(panelLeft);
    panelMainTools->setObjectName(QStringLiteral("PanelMainTools"));
    leftLayout->addWidget(panelMainTools);
    leftLayout->addStretch(1);
    BuildToolPanel(panelMainTools);
    outer->addWidget(panelLeft);

    auto *panelDraw = new QWidget(this);
    panelDraw->setObjectName(QStringLiteral("PanelDraw"));
    auto *drawLayout = new QVBoxLayout(panelDraw);
    drawLayout->setContentsMargins(0, 0, 0, 0);
    drawLayout->setSpacing(0);
    auto *panelUnderDraw = new QWidget(panelDraw);
    panelUnderDraw->setObjectName(QStringLiteral("PanelUnderDraw"));
    // A plain child widget does not paint its palette background by itself, so without this flag
    // the colour set below would not appear.
    panelUnderDraw->setAutoFillBackground(true);
    QPalette underPalette = panelUnderDraw->palette();
    underPalette.setColor(QPalette::Window, ToQColor(SchemeColor(1)));
    panelUnderDraw->setPalette(underPalette);
    auto *underLayout = new QVBoxLayout(panelUnderDraw);
    underLayout->setContentsMargins(0, 0, 0, 0);
    paintBox = new PaintBoxWidget(panelUnderDraw);
    underLayout->addWidget(paintBox);
    drawLayout->addWidget(panelUnderDraw, 1);

    auto *statusFrame = new QWidget(panelDraw);
    statusFrame->setFixedHeight(22);
    auto *statusLayout = new QHBoxLayout(statusFrame);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    panelStatus = new QLabel(statusFrame);
    panelStatus->setObjectName(QStringLiteral("PanelStatus"));
    // Status texts are shown letter for letter; the label's default would treat a text that looks
    // like markup as rich text.
    panelStatus->setTextFormat(Qt::PlainText);
    labelGrid = new QLabel(statusFrame);
    labelGrid->setObjectName(QStringLiteral("LabelGrid"));
    labelGrid->setAutoFillBackground(true);
    labelGrid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLayout->addWidget(panelStatus, 1);
    statusLayout->addWidget(labelGrid);
    drawLayout->addWidget(statusFrame);
    outer->addWidget(panelDraw, 1);

    // The hint label is a child of the page but is in no layout, so it can float over the other
    // widgets without moving them.
    staticTextHint = new QLabel(this);
    staticTextHint->setObjectName(QStringLiteral("StaticTextHint"));
    staticTextHint->setFrameShape(QFrame::Box);
    staticTextHint->setAutoFillBackground(true);
    QPalette hintPalette = staticTextHint->palette();
    hintPalette.setColor(QPalette::Window, ToQColor(13303807));
    staticTextHint->setPalette(hintPalette);
    staticTextHint->hide();

    timerBlinkPoints = new QTimer(this);
    timerBlinkPoints->setObjectName(QStringLiteral("TimerBlinkPoints"));
    // A point under the mouse changes its look on each tick, so a full blink takes two ticks, half
    // a second.
    timerBlinkPoints->setInterval(250);
    connect(timerBlinkPoints, &QTimer::timeout, this, [this] { BlinkPointsStep(); });
    timerBlinkPoints->start();

    BuildPopupMenus();

    // Kept as a function object so that another way of asking can take its place. It returns an
    // empty string when the user cancels, which the file commands take as a reason to do nothing.
    AskFileName = [this](bool save, const QString &filter, const QString &defaultExt) {
        // "caption|pattern|caption|pattern..." as one name filter per pair.
        const QStringList parts = filter.split(QLatin1Char('|'));
        QStringList qtFilters;
        // The filter ".txt-files|*.txt|.dxf-files|*.dxf" gives two entries, ".txt-files (*.txt)"
        // and ".dxf-files (*.dxf)". A last part without a partner is left out.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            qtFilters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        QFileDialog dialog(this);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters(qtFilters);
        // The callers pass the extension with its dot; mid(1) drops it, so ".txt" is set as "txt".
        dialog.setDefaultSuffix(defaultExt.mid(1));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };

    // FormCreate.
    document.OnUndoStateChanged = [this] { InspectUndoRedo(); };
    labelGrid->clear();
    adapter.Attach(paintBox);
    adapter.OnContextMenu = [this](QPoint global) {
        // The visible items must be chosen first, because isEmpty() counts visible actions only.
        // When every item was left hidden, as while the adapter reports RightHeld, no menu opens.
        PopupMenuDrawPopup();
        if (!popupMenuDraw->isEmpty()) popupMenuDraw->popup(global);
    };
}

TFormGeom::~TFormGeom() {
    // An import still reading is told to stop; its window outlives this page.
    AbandonImport();
    // The document and the adapter outlive the page: drop every call back into it.
    document.OnUndoStateChanged = nullptr;
    // The after-draw callback is installed when the page is shown. A page that was never shown
    // leaves whatever callback the document holds.
    if (ownsAfterDraw) document.OnAfterDraw = nullptr;
    adapter.OnContextMenu = nullptr;
    // The adapter is detached only if it still paints on this page's surface; if it has been
    // attached to another widget since, that link must stay.
    if (adapter.PaintBox() == paintBox) adapter.Attach(nullptr);
    if (pointsList) pointsList->deleteLater();
    if (copyWindow) copyWindow->deleteLater();
    if (measureWindow) measureWindow->deleteLater();
}

// Makes one button for each row of Tools, three to a grid row: index 7 lands in row 2, column 1,
// counting from zero. The order of the table is therefore the order on the screen.
void TFormGeom::BuildToolPanel(QWidget *panel) {
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    int index = 0;
    for (const ToolDef &tool : Tools) {
        auto *button = new QToolButton(panel);
        const QString name = QLatin1String(tool.name);
        button->setObjectName(name);
        // Shown by hint slot 2, not as the toolkit's tooltip.
        button->setToolTip(QLatin1String(tool.hint));
        button->setStatusTip(QLatin1String(tool.hint));
        button->installEventFilter(this);
        button->setIcon(ToolGlyph(name));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(25, 25);
        button->setAutoRaise(true);
        button->setCheckable(tool.mode);
        // The hidden button still uses up its index, so the ones after it keep their places: it
        // has index 45 (row 15, column 0) and the delete button stays in column 1.
        if (name == QLatin1String("SpeedButtonScale")) button->hide();
        if (tool.mode) {
            // Lets at most one mode button be down, but also allows none, which an exclusive
            // button group would not. Raising the others calls this handler again for each with
            // down false, and the first line ends those calls, so there is no endless chain.
            connect(button, &QToolButton::toggled, this, [this, button](bool down) {
                if (!down) return;
                for (QToolButton *other : panelMainTools->findChildren<QToolButton *>())
                    if (other != button && other->isCheckable()) other->setChecked(false);
            });
        }
        // The name is captured by value because the lambda lives on after the loop variable is
        // gone.
        connect(button, &QToolButton::clicked, this, [this, name] { RunCommand(name); });
        grid->addWidget(button, index / 3, index % 3);
        ++index;
    }
    // setChecked() emits toggled but not clicked, so the select button is shown down here without
    // RunCommand being called.
    Button(QStringLiteral("SpeedButtonSelect"))->setChecked(true);
}

// Fills the drawing menu and the small curve kind menu. Items get object names because
// PopupMenuDrawPopup finds them by name: it hides everything and then shows the names on its list,
// so a new item must be added there as well or it stays hidden.
void TFormGeom::BuildPopupMenus() {
    popupMenuDraw = new QMenu(this);
    popupMenuDraw->setObjectName(QStringLiteral("PopupMenuDraw"));
    auto item = [this](const char *name, const QString &caption, std::function<void()> action) {
        QAction *a = popupMenuDraw->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (action) connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    auto separator = [this](const char *name) { popupMenuDraw->addSeparator()->setObjectName(QLatin1String(name)); };
    item("PopUpMenuUnSelectAll", QStringLiteral("Unselect all"), [] { SendModeEvent(MeSpace); });
    separator("N1");
    item("PopUpMenuLineByPoints", QStringLiteral("Connect selected points"), [this] {
        QString error;
        document.StoreUndo();
        document.AddLineBySelectedPoints(error);
        if (!error.isEmpty()) {
            document.WithdrawUndo();
            ErrorBox(this, error, Geom);
            return;
        }
        document.UpdatePointMarks(true);
        document.Redraw();
        document.DrawIds();
    });
    separator("PopUpMenuBreakLine");
    item("PopUpMenuAlignH", QStringLiteral("Allign horizontally"), [this] { MakeAlign('X'); });
    item("PopUpMenuAlignV", QStringLiteral("Allign vertically"), [this] { MakeAlign('Y'); });
    separator("PopUpMenuBreakPoints");
    item("PopUpMenuLinkPoints", QStringLiteral("Merge points"), [this] { MakeLinkPoints(); });
    separator("N9");
    item("PopUpMenuGridPlus", QStringLiteral("Increase grid step"), [this] {
        // GridStepCommand is a hook that is set from outside this code; while it is empty, the two
        // grid items do nothing.
        if (GridStepCommand) GridStepCommand(true);
    });
    item("PopUpMenuGridMinus", QStringLiteral("Decrease grid step"), [this] {
        if (GridStepCommand) GridStepCommand(false);
    });
    separator("N8");
    item("PopUpMenuUndo", QStringLiteral("Undo"), [this] { MakeUndo(); });
    separator("N2");
    item("PopUpMenuCopySelected", QStringLiteral("Copy Selected"), [this] { document.CopyToPasteBuffer(); });
    item("PopUpMenuPasteSelected", QStringLiteral("Paste Selected"), [this] {
        // The buffer's reference corner goes under the mouse, whatever the user axes.
        float x, y;
        document.MouseToModel(adapter.MouseX(), adapter.MouseY(), x, y);
        QString error;
        document.StoreUndo();
        document.PasteFromBuffer(error, x, y);
        // A paste that made no copy keeps no step (nothing when it made one).
        document.WithdrawUndo();
        if (!error.isEmpty()) ErrorBox(this, error, Geom);
    });
    // The commands that have no tool button.
    separator("N10");
    item("PopUpMenuImport", QStringLiteral("Import..."), [this] { ImportPointsAndLines(); });
    item("PopUpMenuExportSegments", QStringLiteral("Export segments..."), [this] { ExportSegments(); });
    item("PopUpMenuWriteFragment", QStringLiteral("Write fragment..."), [this] { WriteFragment(); });
    item("PopUpMenuReadFragment", QStringLiteral("Read fragment..."), [this] { ReadFragment(); });
    item("PopUpMenuCopyPicture", QStringLiteral("Copy picture to clipboard"), [this] { CopyPictureToClipboard(); });
    item("PopUpMenuSavePicture", QStringLiteral("Save picture..."), [this] { SavePicture(); });

    popupMenuCurveKind = new QMenu(this);
    popupMenuCurveKind->setObjectName(QStringLiteral("PopupMenuSplainPolyline"));
    // The spline item must be added before the polyline item: PopupCurveKindMenu takes them by
    // position, 0 for spline and 1 for polyline.
    QAction *spline = popupMenuCurveKind->addAction(QStringLiteral("Spline"));
    spline->setObjectName(QStringLiteral("PopUpMenuSpline"));
    spline->setCheckable(true);
    QAction *polyline = popupMenuCurveKind->addAction(QStringLiteral("Polyline"));
    polyline->setObjectName(QStringLiteral("PopUpMenuPolyline"));
    polyline->setCheckable(true);
    connect(spline, &QAction::triggered, this, [this] { ConvertSelectedCurves(false); });
    connect(polyline, &QAction::triggered, this, [this] { ConvertSelectedCurves(true); });
}

// False means spline and true means polyline. Both checks come before StoreUndo, so a call with no
// curve selected, or with curves that already report the wanted kind, leaves no empty undo step.
void TFormGeom::ConvertSelectedCurves(bool toPolyline) {
    if (document.CountSelected(QStringLiteral("S")) == 0) return;
    if (document.GetSelectedSplineKind() == toPolyline) return;
    document.StoreUndo();
    document.SetSelectedSplineKind(toPolyline);
    document.Redraw();
}

// Ticks the present kind, then shows the menu at the given screen position. popup() returns at
// once, so the choice arrives later through the triggered signals, not as a result of this call.
// With an override set, the prepared menu is handed to it and is not shown here.
void TFormGeom::PopupCurveKindMenu(bool spline, int screenX, int screenY) {
    const QList<QAction *> items = popupMenuCurveKind->actions();
    items[0]->setChecked(spline);
    items[1]->setChecked(!spline);
    if (CurveKindMenuOverride) {
        CurveKindMenuOverride(popupMenuCurveKind);
        return;
    }
    popupMenuCurveKind->popup(QPoint(screenX, screenY));
}

QMenu *TFormGeom::PopupMenuDraw() const { return popupMenuDraw; }

// Gives null for a name the panel does not have. Callers with a fixed name from the Tools table
// may use the result directly; StartMode, which takes the name as a parameter, checks it.
QAbstractButton *TFormGeom::Button(const QString &name) const {
    return panelMainTools->findChild<QAbstractButton *>(name);
}

void TFormGeom::SetCursorShape(int n) { paintBox->setCursor(EditorCursor(n)); }

bool TFormGeom::eventFilter(QObject *watched, QEvent *event) {
    // Swallows the toolkit's own tooltip event for each tool button, so the hint label is the only
    // hint to appear.
    if (event->type() == QEvent::ToolTip) return true;
    return QWidget::eventFilter(watched, event);
}

void TFormGeom::ProcessHint() {
    // Both the adapter's flag and the real cursor position must put the mouse over the drawing
    // before the hint is taken down. In other cases the hint is brought up to date from the tool
    // panel.
    if (adapter.MouseInArea && paintBox->rect().contains(paintBox->mapFromGlobal(QCursor::pos())))
        HideHint(2, staticTextHint);
    else
        UpdateHint(2, this, {panelMainTools}, staticTextHint);
}

// ---- Page messages ----

bool TFormGeom::event(QEvent *e) {
    // The type comparison must come before the cast, as it is what tells that the event really is
    // a PageMessage.
    if (e->type() == PageMessage::Type()) {
        MainPageChanged(static_cast<PageMessage *>(e)->PageEventCode());
        return true;
    }
    return QWidget::event(e);
}

void TFormGeom::MainPageChanged(int pageEvent) {
    // On each showing the page takes the adapter back, since the constructor is not run again when
    // another page has used it meanwhile. Selection, view mode and running tool are reset, and a
    // current frame of 0 becomes 1. Leaving the page only cancels the tool, and the after-draw
    // callback stays in place.
    if (pageEvent == PePageShown) {
        adapter.Attach(paintBox);
        document.UnselectAll(false);
        document.ViewMode = 0;
        document.UpdatePointMarks(false);
        document.InvalidateArcGeometry();
        if (document.CurrentFrame == 0) document.CurrentFrame = 1;
        CancelTool();
        InspectScreen(1);
        FocusEditorWindow();
        document.OnAfterDraw = [this] { AfterDrawAllGeom(); };
        ownsAfterDraw = true;
    } else if (pageEvent == PePageLeft) {
        CancelTool();
    }
}

void TFormGeom::wheelEvent(QWheelEvent *e) {
    MouseWheel(e->angleDelta().y());
    e->accept();
}

// One event makes one zoom step whatever its size: 120 and 360 both zoom once in the same
// direction. A purely sideways wheel movement has a vertical delta of 0 and is ignored.
void TFormGeom::MouseWheel(int delta) {
    if (delta != 0) adapter.WheelZoom(delta > 0);
}

void TFormGeom::closeEvent(QCloseEvent *e) {
    // Only the editor closing all its pages closes the page.
    if (!IsClosing()) {
        e->ignore();
        return;
    }
    AbandonImport();
    CloseToolWindows();
    e->accept();
}

void TFormGeom::CloseToolWindows() {
    CloseImport();
    ClosePointsList();
    CloseCopyWindow();
    if (measureWindow) measureWindow->CloseForGood();
}

// ---- Status and buttons ----

void TFormGeom::AfterDrawAllGeom() {
    // The text is built from two independent parts. A close-point count of 0 and a positive count
    // each have their own wording, and a negative count adds nothing; the grid part is left out
    // while the grid is off. With no close points and a grid step of 5 that is too dense, the
    // label says so in one line and turns yellow.
    QString text;
    if (document.NearPointsCount == 0)
        text = QStringLiteral("No close points");
    else if (document.NearPointsCount > 0)
        text = QStringLiteral("Close points in the frames:") + QString::number(document.NearPointsCount);
    if (document.GridState != GsOff) {
        text += QStringLiteral(" Grid: ") + FloatToText(document.GridStep) + QLatin1Char(' ') + lengthUnit;
        if (document.GridState == GsTooDense) text += QStringLiteral(" too close.");
        if (document.GridState == GsTooCoarse) text += QStringLiteral(" too rare.");
    }
    text += QLatin1Char(' ');
    labelGrid->setText(text);
    QPalette palette = labelGrid->palette();
    const bool warn = document.GridState == GsTooDense || document.GridState == GsTooCoarse;
    // The normal colour is read from the Button role, not from Window, because Window may still
    // hold the yellow of an earlier draw; reading it back would keep the warning colour for good.
    palette.setColor(QPalette::Window, warn ? QColor(Qt::yellow) : palette.color(QPalette::Button));
    labelGrid->setPalette(palette);
}

void TFormGeom::InspectUndoRedo() {
    // Undo also steps a multi-click tool back.
    Button(QStringLiteral("SpeedButtonUndo"))->setEnabled(undoAllowed && (document.CanUndo() || IsToolInProgress()));
    Button(QStringLiteral("SpeedButtonRedo"))->setEnabled(undoAllowed && document.CanRedo());
}

// State 1 enables the tools, any other value disables them. undoAllowed must be set before
// InspectUndoRedo is called, since that method combines it with the document's undo state. Buttons
// named in AlwaysEnabled are not touched by the loop.
void TFormGeom::InspectScreen(int state) {
    for (QToolButton *button : panelMainTools->findChildren<QToolButton *>())
        if (!AlwaysEnabled(button->objectName())) button->setEnabled(state == 1);
    undoAllowed = state == 1;
    InspectUndoRedo();
}

void TFormGeom::PopupMenuDrawPopup() {
    // Starts from a menu with everything hidden and shows what fits the state: nothing while
    // RightHeld is set, "Unselect all" alone when the view mode is not 0, and the full list
    // otherwise.
    const QList<QAction *> items = popupMenuDraw->actions();
    for (QAction *a : items) a->setVisible(false);
    if (adapter.RightHeld) return;
    auto find = [this](const char *name) { return popupMenuDraw->findChild<QAction *>(QLatin1String(name)); };
    find("PopUpMenuUnSelectAll")->setVisible(true);
    if (document.ViewMode != 0) return;
    // Names that are not on this list stay hidden, as the separators PopUpMenuBreakLine and
    // PopUpMenuBreakPoints do.
    for (const char *name :
         {"PopUpMenuUndo", "N8", "PopUpMenuLineByPoints", "PopUpMenuAlignH", "PopUpMenuAlignV",
          "PopUpMenuLinkPoints", "N9", "PopUpMenuGridPlus", "PopUpMenuGridMinus", "PopUpMenuCopySelected",
          "PopUpMenuPasteSelected", "N1", "N2", "N10", "PopUpMenuImport", "PopUpMenuExportSegments", "PopUpMenuWriteFragment",
          "PopUpMenuReadFragment", "PopUpMenuCopyPicture", "PopUpMenuSavePicture"})
        if (QAction *a = find(name)) a->setVisible(true);
    // This item calls MakeUndo directly and does not step a running tool back, so it depends on
    // the document alone, unlike the undo button, which is also enabled while a tool is in
    // progress.
    find("PopUpMenuUndo")->setEnabled(document.CanUndo());
    // Two is the least number of points that MakeAlign and MakeLinkPoints accept, so the menu
    // offers them under the same condition.
    const bool severalPoints = document.CountSelected(QStringLiteral("P")) > 1;
    find("PopUpMenuAlignH")->setEnabled(severalPoints);
    find("PopUpMenuAlignV")->setEnabled(severalPoints);
    find("PopUpMenuLinkPoints")->setEnabled(severalPoints);
    // A copy of what a paste leaves out (texts, flags, points) is a copy all the
    // same: its paste says what it did not paste.
    find("PopUpMenuCopySelected")->setEnabled(document.CountSelected(QStringLiteral("A,L,S,T,F,P")) > 0);
    find("PopUpMenuPasteSelected")->setEnabled(!document.PasteIds.isEmpty() || !document.PasteLeftOutText().isEmpty());
}

// ---- Commands ----

void TFormGeom::StartMode(const QString &button, TModeProcedure mode) {
    // The order is essential: MeLeave is sent while the old procedure is still set, and MeEnter
    // after the new one has taken its place. Callers that change settings first have already sent
    // MeLeave themselves, so the event can be sent twice in a row.
    SendModeEvent(MeLeave);
    // A second click on a mode button that was down has just raised it, and a mode can also be
    // started without a click of that button; this puts it down in both cases. It emits no clicked
    // signal, so RunCommand is not entered again.
    if (QAbstractButton *b = Button(button); b && b->isCheckable()) b->setChecked(true);
    ModeProcedure = mode;
    SendModeEvent(MeEnter);
}

void TFormGeom::RunCommand(const QString &name) {
    // The commands are told apart by comparing names. A branch that changes shared mode settings
    // sends MeLeave before it does so, letting the old mode finish with the settings it was
    // started with.
    const auto is = [&](const char *n) { return name == QLatin1String(n); };
    const auto lineTool = [&](int kind) {
        // RubberKind is 0 for a free line, 1 for a vertical or horizontal one and 2 for a
        // rectangle. The same three tools run point to point when PickMode is 1 and elastically
        // otherwise.
        SendModeEvent(MeLeave);
        document.RubberKind = kind;
        StartMode(name, PickMode == 1 ? PointToPointLineMode : ElasticLineMode);
    };
    const auto curveTool = [&](int kind) {
        SendModeEvent(MeLeave);
        // The curve kind is 1 for a new spline and 2 for a new polyline; the commands that insert
        // a point or continue a curve set it to 0.
        document.SplineKindMode = std::uint8_t(kind);
        ShowPrompt(0);
        StartMode(name, CurveMode);
    };
    if (is("SpeedButtonSelect")) StartMode(name, SelectMode);
    else if (is("SpeedButtonSelectRect")) StartMode(name, SelectRectMode);
    else if (is("SpeedButtonUnselect")) SendModeEvent(MeSpace);
    else if (is("SpeedButtonToolPoint")) StartMode(name, PointMode);
    else if (is("SpeedButtonPointToGrid")) StartMode(name, PointToGridMode);
    else if (is("SpeedButtonPointsList")) OpenPointsList();
    else if (is("SpeedButtonLineFree")) lineTool(0);
    else if (is("SpeedButtonLineFixed")) lineTool(1);
    else if (is("SpeedButtonRect")) lineTool(2);
    else if (is("SpeedButtonToolArc")) StartMode(name, PickMode == 1 ? PointToPointArcMode : ElasticArcMode);
    else if (is("SpeedButtonToolArcByCenter")) StartMode(name, ArcByCentreMode);
    else if (is("SpeedButtonToolCircle")) StartMode(name, CircleMode);
    else if (is("SpeedButtonTwoArcs")) StartMode(name, ConcentricArcsMode);
    else if (is("SpeedButtonMoveByArc")) StartMode(name, MoveArcPointMode);
    else if (is("SpeedButtonDeltaRadius")) StartMode(name, ArcRadiusMode);
    else if (is("SpeedButtonBreak")) StartMode(name, SplitMode);
    else if (is("SpeedButtonPerpLineBreak") || is("SpeedButtonPerpBreakOnly")) {
        SendModeEvent(MeLeave);
        NormalSplitKind = is("SpeedButtonPerpLineBreak") ? 2 : 3;
        StartMode(name, NormalMode);
    } else if (is("SpeedButtonSplain")) curveTool(1);
    else if (is("SpeedButtonPolyline")) curveTool(2);
    else if (is("SpeedButtonInsSplainPoint") || is("SpeedButtonProlongSplain")) {
        SendModeEvent(MeLeave);
        document.SplineKindMode = 0;
        StartMode(name, is("SpeedButtonInsSplainPoint") ? InsertCurvePointMode : ContinueCurveMode);
    } else if (is("SpeedButtonSplainPolyline")) {
        document.UnselectAll(true);
        StartMode(name, CurveKindMode);
    } else if (is("SpeedButtonText")) {
        // The click has already toggled the button, so this reads the new state: down starts the
        // text mode, up only leaves it. It is read before MeLeave is sent, so nothing the leaving
        // mode does to the buttons can change the answer.
        const bool down = Button(name)->isChecked();
        SendModeEvent(MeLeave);
        if (down) StartMode(name, TextMode);
    } else if (is("SpeedButtonTextCallOut")) StartMode(name, CalloutMode);
    else if (is("SpeedButtonEditText")) {
        document.UnselectAll(true);
        StartMode(name, EditTextMode);
    } else if (is("SpeedButtonScaleTextsPlus")) ChangeTextsFontSize(1.1);
    else if (is("SpeedButtonScaleTextsMinus")) ChangeTextsFontSize(1 / 1.1);
    else if (is("SpeedButtonMoveXY") || is("SpeedButtonMoveX") || is("SpeedButtonMoveY")) {
        SendModeEvent(MeLeave);
        MoveDirectionSetting = is("SpeedButtonMoveX") ? MoveX : is("SpeedButtonMoveY") ? MoveY : MoveXY;
        StartMode(name, MoveMode);
    } else if (is("SpeedButtonMoveDxDy")) MoveByExplicitShift();
    else if (is("SpeedButtonFlag")) StartMode(name, FlagMode);
    else if (is("SpeedButtonLink")) MakeLinkPoints();
    else if (is("SpeedButtonLinkRect")) StartMode(name, MergeNearMode);
    else if (is("SpeedButtonUnlink")) UnlinkPoints();
    else if (is("SpeedButtonAlignH")) MakeAlign('X');
    else if (is("SpeedButtonAlignV")) MakeAlign('Y');
    else if (is("SpeedButtonCopySelected")) StartMode(name, MultiplyMode);
    else if (is("SpeedButtonCopyToPoint")) {
        SendModeEvent(MeLeave);
        if (document.CountSelected(QStringLiteral("*")) == 0) {
            ErrorBox(this, QStringLiteral("No object selected."), Geom);
            // The click has already put this button down, so a refusal ends through CancelTool
            // instead of simply returning.
            CancelTool();
        } else {
            StartMode(name, CopyByVectorMode);
        }
    } else if (is("SpeedButtonCopyMoveXY") || is("SpeedButtonCopyMoveX") || is("SpeedButtonCopyMoveY")) {
        SendModeEvent(MeLeave);
        MoveDirectionSetting = is("SpeedButtonCopyMoveX") ? MoveX : is("SpeedButtonCopyMoveY") ? MoveY : MoveXY;
        StartCopyAndMove();
    } else if (is("SpeedButtonMeasure")) StartMode(name, MeasureMode);
    else if (is("SpeedButton1Contact")) FindDanglingObjects();
    else if (is("SpeedButtonScale")) ScaleObjects();
    else if (is("SpeedButtonDelete")) {
        ClearErrorMarks();
        DeleteSelected();
    } else if (is("SpeedButtonUndo")) {
        ClearErrorMarks();
        if (IsToolInProgress())
            SendModeEvent(MeEsc);
        else
            MakeUndo();
    } else if (is("SpeedButtonRedo")) {
        ClearErrorMarks();
        MakeRedo();
    }
}

// Returns early when points are already visible, which spares a redraw. InspectMainWindow is an
// optional hook and is called only after a real change.
void TFormGeom::ShowPoints() {
    if (document.ShowPoints) return;
    document.ShowPoints = true;
    document.Redraw();
    if (InspectMainWindow) InspectMainWindow();
}

void TFormGeom::SelectDrawObjects() {
    bool changed = false;
    document.SelectAtScreenPoint(QStringLiteral("*"), 0, changed, adapter.MouseX(), adapter.MouseY());
    if (changed && document.DragMode) document.Redraw();
}

void TFormGeom::DeleteSelected() {
    if (document.ViewMode != 0) return;
    if (document.CountSelected(QStringLiteral("*")) == 0) return;
    const int before = document.PointCount + document.LineCount + document.ArcCount + document.SplineCount;
    document.StoreUndo();
    document.DeleteSelected(0);
    if (document.PointCount + document.LineCount + document.ArcCount + document.SplineCount == before) {
        // Points that objects use go only with their objects: a click on an arc
        // often picks its middle point rather than the arc.
        document.WithdrawUndo();
        if (QLabel *status = PanelStatus())
            status->setText(QStringLiteral(" Nothing deleted: the selected points belong to objects. Select the "
                                           "objects themselves (\"Select Lines,Arcs Only\" picks no points) and "
                                           "delete them."));
        return;
    }
    document.ChangedGeometry();
}

void TFormGeom::MakeUndo() {
    // The drawing goes back to what the file may no longer hold: a change to save.
    if (document.Undo()) ++document.ChangeCount;
    // Sent after the document has changed, since the running mode may remember objects that the
    // undo has replaced or removed. InspectScreen then refreshes the buttons, as undo and redo may
    // both have changed their state.
    SendModeEvent(MeUndoRedo);
    InspectScreen(1);
    if (pointsList) pointsList->ClearStatusMarks();
}

void TFormGeom::MakeRedo() {
    if (document.Redo()) ++document.ChangeCount;
    SendModeEvent(MeUndoRedo);
    InspectScreen(1);
    if (pointsList) pointsList->ClearStatusMarks();
}

void TFormGeom::MakeAlign(char kind) {
    if (document.CountSelected(QStringLiteral("P")) < 2) {
        ErrorBox(this, QStringLiteral("Select two or more points before using this tool."), Geom);
        return;
    }
    // Holds back drawing during the intermediate steps, so the user sees one redraw at the end. It
    // is a counter, so suspensions can nest, and each increase needs its decrease: a return
    // between the two would leave drawing off and also stop BlinkPointsStep.
    document.RedrawSuspend++;
    document.StoreUndo();
    document.AlignSelectedPoints(kind);
    document.UnselectAll(false);
    document.RedrawSuspend--;
    document.Redraw();
}

void TFormGeom::MakeLinkPoints() {
    if (document.CountSelected(QStringLiteral("P")) < 2) {
        ErrorBox(this, QStringLiteral("Select two or more points before using this tool."), Geom);
        return;
    }
    int result = 0;
    // The check answers 2 when the points belong to one object, which is refused, 1 when they lie
    // far apart, which the user must confirm, and another value when they can be merged at once.
    // The undo step is stored after these questions, so no refusal has a step to withdraw.
    document.CheckPointsToMerge(result);
    if (result == 2) {
        ErrorBox(this, QStringLiteral("Points selected belong to the same object."), Geom);
        return;
    }
    if (result == 1 &&
        YesNoBox(this, QStringLiteral("Points selected are rather far form each other.\nStill merge ?"), Geom) !=
            MrYes)
        return;
    document.StoreUndo();
    document.MergeSelectedPoints();
    document.UpdatePointMarks(true);
    document.DrawAllPoints();
    SetFirstChange();
    InspectScreen(1);
}

void TFormGeom::UnlinkPoints() {
    QString error;
    // Whether the points can be unlinked is known only after the attempt, so the step is stored
    // beforehand and withdrawn on an error. The error box comes last, so the drawing is already up
    // to date while it waits.
    document.StoreUndo();
    document.UnlinkAtCommonPoint(error);
    if (!error.isEmpty()) document.WithdrawUndo();
    document.UpdatePointMarks(true);
    document.DrawAllPoints();
    SetFirstChange();
    if (!error.isEmpty()) ErrorBox(this, error, Geom);
    InspectScreen(1);
}

// The factor multiplies the present size. The two buttons pass 1.1 and 1 / 1.1, which undo each
// other apart from rounding: 10 grows to 11 and shrinks back to 10.
void TFormGeom::ChangeTextsFontSize(double factor) {
    if (document.CountSelected(QStringLiteral("T")) == 0) {
        ErrorBox(this, QStringLiteral("No text selected."), Geom);
        return;
    }
    // An edit like any other: undoable and counted.
    document.StoreUndo();
    document.ScaleSelectedTexts(float(factor));
    document.Changed();
    document.Redraw();
}

void TFormGeom::MoveByExplicitShift() {
    SendModeEvent(MeLeave);
    if (document.CountSelected(QStringLiteral("L,A,S,P")) == 0) {
        ErrorBox(this, QStringLiteral("No object selected."), Geom);
    } else {
        bool any = false;
        ModelBox reach;
        // The bounds of the selection are passed to the shift dialog, so they must be worked out
        // before it opens.
        document.GetFlaggedBounds(Of::Selected, any, reach);
        float dx = 0, dy = 0;
        if (TFormDxDy::Run(this, reach, dx, dy)) {
            document.StoreUndo();
            // The vertical shift changes sign between the dialog and the model: an entry of 3 and
            // 2 is passed on as 3 and -2.
            document.MoveSelected(dx, -dy);
            document.Redraw();
        }
    }
    // Reached after a move, a cancelled dialog and a refusal alike, so the tool ends in all three
    // cases.
    CancelTool();
}

void TFormGeom::FindDanglingObjects() {
    // The old selection is dropped first, so that what is selected afterwards is the result of the
    // search and the count matches it.
    document.UnselectAll(true);
    int n = 0;
    document.SelectOneContactObjects(n);
    if (n == 0)
        InfoBox(this, QStringLiteral("No objects with one contact found."), Geometry);
    else if (n == 1)
        WarningBox(this, QStringLiteral("1 object with one contact found."), Geometry);
    else
        WarningBox(this, QString::number(n) + QStringLiteral(" objects with one contact found."), Geometry);
}

void TFormGeom::ScaleObjects() {
    bool any = false;
    ModelBox reachSelected, reachAll;
    // The dialog gets the bounds of the selection and those of the whole drawing. The undo step is
    // stored only after it was accepted, so cancelling changes nothing.
    document.GetFlaggedBounds(Of::Selected, any, reachSelected);
    document.ShowAllBounds(reachAll);
    ScaleParams params;
    if (!TFormScaleParam::Run(this, QStringLiteral("Scale"), reachSelected, reachAll, params)) return;
    document.StoreUndo();
    document.ScaleObjects(params.mode, params.ax, params.bx, params.ay, params.by);
    document.ChangedGeometry();
    document.Redraw();
}

void TFormGeom::DisplayMeasureInfo(const QString &text) { MeasureWindow()->DisplayMeasureInfo(text); }

TFormMeasure *TFormGeom::MeasureWindow() {
    // The window is made on first use and then kept, so DisplayMeasureInfo can be called without
    // opening it beforehand. When the user closes it, the running mode is told by an event.
    if (!measureWindow) {
        measureWindow = new TFormMeasure(this);
        measureWindow->UserClosed = [] { SendModeEvent(MeMeasureClosed); };
    }
    return measureWindow;
}

void TFormGeom::StartCopyAndMove() {
    // Called with MoveDirectionSetting already set by RunCommand. The undo step is stored before
    // the mode starts, and an empty selection is refused before that, so a refusal leaves no step.
    SendModeEvent(MeLeave);
    if (document.CountSelected(QStringLiteral("*")) == 0) {
        ErrorBox(this, QStringLiteral("No object selected."), Geom);
        CancelTool();
        return;
    }
    document.StoreUndo();
    static const char *buttons[] = {"SpeedButtonCopyMoveX", "SpeedButtonCopyMoveY", "SpeedButtonCopyMoveXY"};
    // The button names stand in the order of the direction values, so the setting can serve as an
    // index. The clamp keeps it inside the array: a value of 5 would pick entry 2, the button for
    // both directions.
    StartMode(QLatin1String(buttons[std::clamp(MoveDirectionSetting, 0, 2)]), PresetCopyMode);
}

TFormCopyRotate *TFormGeom::OpenCopyWindow() {
    if (!copyWindow) {
        copyWindow = new TFormCopyRotate(this, document, lengthUnit);
        // A closed copy window is done with: the next multiply makes a new one.
        copyWindow->ClosedByUser = [this] {
            // This runs from within the window's own closing, so the window is freed later by the
            // event loop rather than deleted on the spot. The pointer is cleared before
            // CancelTool, so code reached from there no longer finds a copy window.
            copyWindow->deleteLater();
            copyWindow = nullptr;
            CancelTool();
        };
    }
    copyWindow->show();
    return copyWindow;
}

TFormCopyRotate *TFormGeom::CopyWindow() const { return copyWindow; }

void TFormGeom::CloseCopyWindow() {
    if (!copyWindow) return;
    TFormCopyRotate *window = copyWindow;
    // Cleared before the window is closed: if closing leads back to this method, the check at the
    // top ends that second call.
    copyWindow = nullptr;
    window->CloseFromMode();
    window->deleteLater();
}

void TFormGeom::OpenPointsList() {
    // A closed list is freed (on its way out here): the next one starts empty.
    if (!pointsList || pointsList->isHidden()) {
        TFormPointsList *list = new TFormPointsList(this, document);
        // An old list that is still waiting to be freed may be destroyed after a new one has taken
        // its place. The comparison makes sure that its end clears the pointer only if it still
        // refers to that same list.
        connect(list, &QObject::destroyed, this, [this, list] {
            if (pointsList == list) pointsList = nullptr;
        });
        pointsList = list;
    }
    pointsList->show();
    pointsList->raise();
}

TFormPointsList *TFormGeom::PointsList() const { return pointsList; }

void TFormGeom::ClosePointsList() {
    if (pointsList) pointsList->close();
}

// ---- Blinking point ----

void TFormGeom::ClearBlinkingPoint() {
    // The timer runs on this thread: it cannot be in the middle of a tick here.
    const int n = document.HoveredPoint;
    document.HoveredPoint = 0;
    // Point numbers start at 1 and 0 means no point. The remembered number may be beyond the end
    // after a deletion, so it is checked against the present count before the point is drawn in
    // its normal look.
    if (n != 0 && n <= document.PointCount) document.DrawPoint(0, n);
}

void TFormGeom::SetBlinkingPointsAllowed(bool on) {
    // Blinking is off while the old highlight is removed, even when the call is about to allow it,
    // so every call starts with no point highlighted.
    blinkingAllowed = false;
    ClearBlinkingPoint();
    blinkingAllowed = on;
}

void TFormGeom::BlinkPointsStep() {
    // A tick does nothing while the page is closing or hidden, during a drag, or while redraws are
    // suspended or batched, as it would draw in the middle of that work. With points hidden there
    // is nothing to blink.
    if (IsClosing() || !isVisible() || !blinkingAllowed || document.DragMode || document.RedrawSuspend != 0 ||
        document.BatchDepth != 0 || !document.ShowPoints)
        return;
    // Stays 0 when the mouse is outside the drawing, which makes the code below return the last
    // highlighted point to its normal look.
    int hovered = 0;
    if (adapter.MouseInArea) {
        blinkPhase = !blinkPhase;
        float x, y;
        document.ScreenToModel(adapter.MouseX(), adapter.MouseY(), x, y);
        const QAbstractButton *linkRect = Button(QStringLiteral("SpeedButtonLinkRect"));
        const float pixels = linkRect && linkRect->isChecked() ? 12.0f : 8.0f;
        // The reach is given in screen pixels and divided by the scale, so it feels the same at
        // any zoom: 8 pixels at a scale of 2 search 4 model units around the mouse, and the 12
        // pixels of the rectangle merge tool search 6.
        document.FindNearestPoint(hovered, pixels / document.Scale, x, y);
        document.HoveredReach = pixels;
    }
    const int remembered = document.HoveredPoint;
    if (remembered == 0 && hovered == 0) return;
    document.BeginUpdate();
    // When the mouse has moved from one point to another, the old one is restored first. The
    // number is checked because the document may have lost points since the last tick.
    if (remembered != 0 && remembered != hovered && remembered <= document.PointCount) document.DrawPoint(0, remembered);
    // The phase flips with each tick inside the drawing, so the hovered point alternates between
    // draw mode 2 and the normal mode 0.
    if (hovered != 0) document.DrawPoint(blinkPhase ? 2 : 0, hovered);
    document.EndUpdate();
    document.HoveredPoint = std::uint16_t(hovered);
}

// ---- Files and pictures ----

void TFormGeom::ImportPointsAndLines() {
    if (IsImportOpen()) {
        ErrorBox(this, QStringLiteral("\"Import\" window already opened."), Geometry);
        return;
    }
    const QString file = AskFileName(false, QStringLiteral(".txt-files|*.txt|.dxf-files|*.dxf"), QStringLiteral(".txt"));
    if (!file.isEmpty()) OpenImport(this, document, file, &SettingsFile());
}

void TFormGeom::ExportSegments() {
    // With no file question installed, the command behaves as if the user had cancelled.
    QString file = AskFileName ? AskFileName(true, QStringLiteral(".txt-files|*.txt"), QStringLiteral(".txt")) : QString();
    if (file.isEmpty()) return;
    file = WithExtension(file, QStringLiteral(".txt"));
    GeomEditorServices &editor = document.Editor();
    editor.CmShowWaitPanel(QStringLiteral("Exporting..."));
    // The segments go to a temporary beside the file, which replaces it only
    // when whole: a failed export keeps the earlier file.
    platform::SafeFile target;
    bool ok = target.Open(file.toStdString());
    if (ok) {
        ok = document.OutputTextFile.Rewrite(QString::fromStdString(target.TemporaryPath()));
        if (ok) document.ExportSegments(document.OutputTextFile, ok, 0.01);
        // Close() stands on the left so that it runs even when the export has failed; the other
        // way round, a false ok would skip it. It must also come before Commit, so that the
        // temporary is complete when it replaces the file.
        ok = document.OutputTextFile.Close() && ok;
        if (!ok) FailFromDisk(target);
    }
    // Commit is tried only after a full success. When opening the target failed, the block above
    // was skipped and the target already holds the error text shown below.
    ok = ok && target.Commit();
    editor.CmHideWaitPanel();
    if (ok)
        InfoBox(this, QStringLiteral("Export Ok."), QStringLiteral("Export to file"));
    else
        ErrorBox(this, QString::fromStdString(target.Error()), QStringLiteral("Export to file"));
}

void TFormGeom::WriteFragment() {
    if (document.CountSelected(QStringLiteral("*")) == 0) {
        ErrorBox(this, QStringLiteral("Nothing selected."), Geometry);
        return;
    }
    QString file = AskFileName ? AskFileName(true, QStringLiteral(".frg-files|*.frg"), QStringLiteral(".frg")) : QString();
    if (file.isEmpty()) return;
    file = WithExtension(file, QStringLiteral(".frg"));
    GeomEditorServices &editor = document.Editor();
    // The main window and this page are locked while the fragment is written and are released at
    // the very end. There must be no return in between, or both would stay disabled.
    editor.CmEnableMainWindow(0);
    setEnabled(false);
    editor.CmShowWaitPanel(QStringLiteral("Writing..."));
    bool any = false;
    ModelBox box;
    document.GetFlaggedBounds(Of::Selected, any, box);
    // The fragment replaces the file whole (through a link, keeping its mode): an
    // old fragment is never left in front of the new one, and a failed write
    // leaves the old file as it was.
    platform::SafeFile target;
    if (target.Open(file.toStdString())) {
        SerOpen(SerTextWrite, QString::fromStdString(target.TemporaryPath()), QString(), nullptr);
        document.WriteFragment(box.minX, box.minY, box.maxX, box.maxY);
        // The writer is closed before SerOk() is asked, so an error that shows up only on closing
        // counts as well, and the temporary is finished before Commit.
        SerClose();
        if (!SerOk()) FailFromDisk(target);
    }
    // Failed() covers both a target that could not be opened and a write marked as failed above;
    // Commit runs only when neither happened.
    const bool written = !target.Failed() && target.Commit();
    editor.CmHideWaitPanel();
    if (written)
        InfoBox(this, QStringLiteral("Fragment saved."), Geometry);
    else
        ErrorBox(this, QString::fromStdString(target.Error()), Geometry);
    editor.CmEnableMainWindow(1);
    setEnabled(true);
}

void TFormGeom::ReadFragment() {
    QString file = AskFileName ? AskFileName(false, QStringLiteral(".frg-files|*.frg"), QStringLiteral(".frg")) : QString();
    if (file.isEmpty()) return;
    file = WithExtension(file, QStringLiteral(".frg"));
    GeomEditorServices &editor = document.Editor();
    editor.CmEnableMainWindow(0);
    // Pending events are handled before the blocking read, which lets the windows repaint after
    // the file dialog has gone.
    editor.CmProcessMessages();
    editor.CmShowWaitPanel(QStringLiteral("Reading..."));
    document.StoreUndo();
    QString error;
    SerOpen(SerTextRead, file, QString(), nullptr);
    document.ReadFragment(error, 0, 0);
    SerClose();
    editor.CmHideWaitPanel();
    // A fragment that added nothing leaves no undo step.
    if (!SerOk() || !error.isEmpty()) document.WithdrawUndo();
    // There are two kinds of failure: the file could not be read, or it was read but the document
    // refused the contents. The reading error is reported first, as the other text may only follow
    // from it.
    if (!SerOk()) {
        SerShowError(this);
    } else if (!error.isEmpty()) {
        ErrorBox(this, error, Geometry);
    } else {
        InfoBox(this, QStringLiteral("Fragment reading is OK."), Geometry);
    }
    editor.CmEnableMainWindow(1);
}

QImage TFormGeom::DrawPicture() {
    // The picture is drawn into the same bitmap the screen uses, so the steps must keep their
    // order: draw in picture mode, copy the pixels, then switch back and redraw for the screen.
    // Without the copy, the second redraw could overwrite the picture.
    adapter.PictureMode = true;
    document.Redraw();
    QImage picture = adapter.Bitmap()->copy();
    adapter.PictureMode = false;
    document.Redraw();
    return picture;
}

void TFormGeom::CopyPictureToClipboard() {
    const QImage picture = DrawPicture();
    QClipboard *clipboard = QGuiApplication::clipboard();
    bool ok = clipboard && !picture.isNull();
    if (ok) {
        clipboard->setImage(picture);
        // setImage() reports no result, so the image is read back and its size compared to find
        // out whether the clipboard took it.
        ok = clipboard->image().size() == picture.size();
    }
    if (ok)
        NoteBox(this, QStringLiteral("Image has been added to clipboard."), QStringLiteral("Picture"));
    else
        ErrorBox(this, QStringLiteral("Write error."), QStringLiteral("Picture"));
}

void TFormGeom::SavePicture() {
    QString file = AskFileName ? AskFileName(true, QStringLiteral(".bmp files|*.bmp"), QStringLiteral(".bmp")) : QString();
    if (file.isEmpty()) return;
    file = WithExtension(file, QStringLiteral(".bmp"));
    document.Editor().CmProcessMessages();
    const QImage picture = DrawPicture();
    // Encoded in memory, then written through the checked writer: an image
    // writer can report success over a file the disk cut short.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    // The format is named because a memory buffer has no file name to take it from. An empty error
    // text means success from here on, whether encoding or writing would have filled it.
    if (picture.isNull() || !picture.save(&buffer, "BMP"))
        error = "Can not write file " + file.toStdString() + ": the picture could not be encoded.";
    else
        platform::WriteFileWhole(file.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                 &error);
    if (error.empty())
        NoteBox(this, QStringLiteral("Image has been saved."), QStringLiteral("Picture"));
    else
        ErrorBox(this, QString::fromStdString(error), QStringLiteral("Picture"));
}
