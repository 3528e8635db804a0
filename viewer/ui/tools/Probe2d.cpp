/*
 * Lets the user place a rectangle over the picture, correct its corners as numbers, and store the
 * shown variables on a regular grid inside it as a text table. MouseProc drives the states:
 * Placing while the rectangle follows the mouse, Fixed once the view holds it, Idle when the tool
 * ends. The corner fields mirror the rectangle until it is fixed; afterwards they are the input
 * for ApplyXY and StoreValues. Fields show y with the opposite sign to the view's, and x measured
 * from the axis. Storing runs in a loop that can be stopped, and a close request during it is
 * carried out afterwards.
 */
#include "viewer/ui/tools/Probe2d.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/DrawProc.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/tools/FBounds.h"
#include "viewer/ui/tools/StopProgress.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace viewer {

namespace {

QPointer<TFormProbe2d> instance;

// The rectangle of a window not given the main view's area; its size is
// kept between uses of the window.
StandingArea ownArea;
constexpr int MaxColumns = 200;
// More lines than a user can wait for or keep: refused before the file is made.
constexpr long long MaxListPoints = 10'000'000;
const char *const Caption = "2D probe";
const char *const IniSection = "Probe2d";

// A decimal number with a point, the whole trimmed text.
bool ReadNumber(const QLineEdit *edit, double &value) {
    bool ok = false;
    value = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// The grid coordinate of point k (1-based) of n between a and b; a single
// point lies on the first edge.
double GridPoint(double a, double b, long long k, long long n) {
    // From 0 to 10 with n = 5, point 3 is 0 + 10 * 2 / 4 = 5. The separate case for one point also
    // avoids dividing by zero. With b below a the points simply run downwards.
    return n <= 1 ? a : a + (b - a) * double(k - 1) / double(n - 1);
}

QLineEdit *Edit(QWidget *parent, const char *name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(90);
    return edit;
}

}  // namespace

TFormProbe2d::TFormProbe2d(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), IniSection, parent), area(&ownArea) {
    instance = this;
    setObjectName("FormProbe2d");
    setWindowTitle(Caption);

    auto *corners = new QGroupBox("Rectangle", this);
    corners->setObjectName("GroupBoxXY");
    editX1 = Edit(corners, "EditX1");
    editY1 = Edit(corners, "EditY1");
    editX2 = Edit(corners, "EditX2");
    editY2 = Edit(corners, "EditY2");
    auto *cornerGrid = new QGridLayout(corners);
    cornerGrid->addWidget(new QLabel("X1", corners), 0, 0);
    cornerGrid->addWidget(editX1, 0, 1);
    cornerGrid->addWidget(new QLabel("Y1", corners), 0, 2);
    cornerGrid->addWidget(editY1, 0, 3);
    cornerGrid->addWidget(new QLabel("X2", corners), 1, 0);
    cornerGrid->addWidget(editX2, 1, 1);
    cornerGrid->addWidget(new QLabel("Y2", corners), 1, 2);
    cornerGrid->addWidget(editY2, 1, 3);

    pageInterval = new QTabWidget(this);
    pageInterval->setObjectName("PageControlInterval");
    // Builds one page of the grid choice; the two fields are returned through the pointer
    // references, so the members are set here.
    auto page = [this](const char *name, const QString &title, QLineEdit *&first,
                       const char *firstName, const QString &firstLabel, QLineEdit *&second,
                       const char *secondName, const QString &secondLabel) {
        auto *sheet = new QWidget(pageInterval);
        sheet->setObjectName(name);
        first = Edit(sheet, firstName);
        second = Edit(sheet, secondName);
        auto *grid = new QGridLayout(sheet);
        grid->addWidget(new QLabel(firstLabel, sheet), 0, 0);
        grid->addWidget(first, 0, 1);
        grid->addWidget(new QLabel(secondLabel, sheet), 0, 2);
        grid->addWidget(second, 0, 3);
        pageInterval->addTab(sheet, title);
    };
    page("TabSheetNXNY", "NX, NY", editNX, "EditNX", "NX", editNY, "EditNY", "NY");
    page("TabSheetDxDy", "Dx, Dy", editDx, "EditDx", "Dx", editDy, "EditDy", "Dy");
    // Steps are the page shown first; GetGrid reads only the page that is current.
    pageInterval->setCurrentIndex(1);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // In a dialog, an auto-default button would take the Enter key, which keyPressEvent uses
        // to apply the corners.
        b->setAutoDefault(false);
        return b;
    };
    applyButton = button("BitBtnApplyXY", "Apply XY");
    storeButton = button("BitBtnStoreValues", "Store Values");
    auto *close = button("BitBtnClose", "Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(applyButton);
    buttons->addWidget(storeButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // The progress of a long list, with its way out.
    panelStoring = new QWidget(this);
    panelStoring->setObjectName("PanelStoring");
    progressStoring = new QProgressBar(panelStoring);
    progressStoring->setObjectName("ProgressBarStoring");
    stopButton = button("BitBtnStop", "Stop");
    // The helper makes each button a child of the window; this one moves into the panel so that it
    // is hidden and shown with it.
    stopButton->setParent(panelStoring);
    auto *storing = new QHBoxLayout(panelStoring);
    storing->setContentsMargins(0, 0, 0, 0);
    storing->addWidget(new QLabel("Storing...", panelStoring));
    storing->addWidget(progressStoring, 1);
    storing->addWidget(stopButton);
    panelStoring->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(corners);
    layout->addWidget(pageInterval);
    layout->addLayout(buttons);
    layout->addWidget(panelStoring);
    // A dialog border: the window keeps the size of its controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Without settings the fields simply start empty. The texts are restored as they were typed
    // and are not checked until a list is stored.
    if (const platform::IniFile *settings = Settings()) {
        editNX->setText(QString::fromStdString(settings->ReadString(IniSection, "NX", "")));
        editNY->setText(QString::fromStdString(settings->ReadString(IniSection, "NY", "")));
        editDx->setText(QString::fromStdString(settings->ReadString(IniSection, "DX", "")));
        editDy->setText(QString::fromStdString(settings->ReadString(IniSection, "DY", "")));
    }
    // A bit mask: 1 for the right half, 2 for the left, 3 for both. When neither is reported the
    // right half is assumed, so later code has only these three cases to handle.
    halves = (view.RightHalfShown() ? 1 : 0) + (view.LeftHalfShown() ? 2 : 0);
    if (halves == 0)
        halves = 1;
    InspectScreen();

    connect(applyButton, &QPushButton::clicked, this, &TFormProbe2d::ApplyXY);
    connect(storeButton, &QPushButton::clicked, this, &TFormProbe2d::StoreValuesClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TFormProbe2d::~TFormProbe2d() = default;

TFormProbe2d *TFormProbe2d::Instance() { return instance; }

// Once fixed, the pixels come from the view, because zooming or scrolling moves the area under a
// remembered rectangle.
QRect TFormProbe2d::RubberRect() const { return state == Fixed ? view.SelectedAreaPixels() : rubber; }

// The fields and both actions are open only for a fixed rectangle. Before that each mouse move
// rewrites the fields, and typed text would be lost.
void TFormProbe2d::InspectScreen() {
    const bool fixed = state == Fixed;
    for (QLineEdit *edit : {editX1, editY1, editX2, editY2}) {
        edit->setEnabled(fixed);
        edit->setStyleSheet(fixed ? QString() : QString("background: rgb(192, 220, 192);"));
    }
    applyButton->setEnabled(fixed);
    storeButton->setEnabled(fixed);
}

// showPrompt is optional, as are showRect and closed; each is tested before it is called. Idle
// sends an empty text.
void TFormProbe2d::Prompt(int n) {
    if (!showPrompt)
        return;
    showPrompt(n, n == Placing ? "Select Region; double click to fix it."
                  : n == Fixed ? "Press Esc to select region."
                               : QString());
}

// Remembers the rectangle as well as showing it, so passing a null one also empties rubber.
void TFormProbe2d::DrawRubber(const QRect &rect) {
    rubber = rect;
    if (showRect)
        showRect(rect);
}

// Turns a pixel column into the x shown in the fields. With the axis at pixel 300, column 340
// gives offset 40 on a right half, column 260 gives 40 on a left half, and with both halves either
// column gives 40. The fields therefore do not tell the sides of a double picture apart.
double TFormProbe2d::SideX(int column) const {
    const int a = view.axisPixel;
    const int offset = halves == 1 ? column - a : halves == 2 ? a - column : std::abs(column - a);
    double u = 0, v = 0;
    view.ScreenToPicture(offset, 0, u, v);
    return u;
}

void TFormProbe2d::ShowRubberInFields() {
    double u = 0, top = 0, bottom = 0;
    // Only the y result is wanted here; x goes through SideX because it depends on the halves
    // shown.
    view.ScreenToPicture(0, rubber.top(), u, top);
    view.ScreenToPicture(0, rubber.bottom(), u, bottom);
    auto text = [](double value) { return QString::fromStdString(FormatFloat4(value)); };
    editX1->setText(text(SideX(rubber.left())));
    // The lower edge goes to Y1 and the upper to Y2, each with its sign turned.
    editY1->setText(text(-bottom));
    editX2->setText(text(SideX(rubber.right())));
    editY2->setText(text(-top));
    // Marks the texts as a mirror of the rectangle, which the Left event may clear, unlike numbers
    // applied by the user.
    fieldsShowRubber = true;
}

void TFormProbe2d::Fix() {
    QRect r = rubber;
    const int a = view.axisPixel;
    // A rectangle across the axis of a picture with both halves loses the
    // part beyond it: the edge nearer to the axis goes onto it.
    if (halves == 3 && r.left() < a && r.right() > a) {
        // With the axis at 100, edges at 40 and 220 lie 60 and 120 away, so the left edge becomes
        // 100 and the part from 100 to 220 remains. On a tie the left edge moves.
        if (a - r.left() <= r.right() - a)
            r.setLeft(a);
        else
            r.setRight(a);
    }
    onRight = r.left() >= a || r.right() >= a;
    // Fixed, the rectangle belongs to the picture: the view keeps it in
    // picture coordinates and draws it through its scale.
    rubber = r;
    view.FixSelectedArea(r);
    // Called directly and not through DrawRubber, which would empty rubber: MouseProc still reads
    // it to fill the fields after this method returns.
    if (showRect)
        showRect(QRect());
    state = Fixed;
    Prompt(Fixed);
    InspectScreen();
    RedrawView();
}

// Only the address is kept, so the shared area must outlive its use by this window. Its size then
// carries over between the tools that share it.
void TFormProbe2d::UseArea(StandingArea &shared) { area = &shared; }

// The single entry for mouse and key events of the tool. Events that do not fit the present state
// change nothing but the remembered mouse position, so callers need not know the state.
void TFormProbe2d::MouseProc(int event, int mx, int my) {
    const QPoint mouse(mx, my);
    // The area's corner is the bottom right one: corner (200, 150) with width 80 and height 50
    // draws from (120, 100).
    const auto draw = [this] {
        const QPoint corner = area->Corner();
        QRect r;
        r.setCoords(corner.x() - area->width, corner.y() - area->height, corner.x(), corner.y());
        DrawRubber(r);
    };
    switch (event) {
    case MouseTools::Start:
        state = Placing;
        Prompt(Placing);
        InspectScreen();
        // The old area and outline are removed and the picture redrawn before the new outline is
        // drawn over it.
        view.ClearSelectedArea();
        DrawRubber(QRect());
        RedrawView();
        area->Restart(mouse);
        draw();
        ShowRubberInFields();
        break;
    case MouseTools::Move:
        if (state == Placing) {
            area->Follow(mouse);
            draw();
            ShowRubberInFields();
        }
        break;
    case MouseTools::Drag:
        if (state == Placing) {
            // Taken before Grow changes the size, so that the top left corner is the anchor of the
            // drag. INT_MAX leaves the size practically unlimited.
            const QPoint topLeft = area->Corner() - QPoint(area->width, area->height);
            area->Grow(mouse, topLeft, QSize(INT_MAX, INT_MAX), true);
            draw();
            ShowRubberInFields();
        }
        break;
    case MouseTools::DoubleClick:
        if (state == Placing) {
            Fix();
            // Fix may have cut the rectangle at the axis, so the fields are written again from the
            // result.
            ShowRubberInFields();
        }
        break;
    case MouseTools::Left:
        if (state == Placing) {
            DrawRubber(QRect());
            // Numbers applied earlier survive: after Esc they stay in the fields until the mouse
            // moves over the picture and the fields mirror the rectangle again.
            if (fieldsShowRubber)
                for (QLineEdit *edit : {editX1, editY1, editX2, editY2})
                    edit->clear();
            fieldsShowRubber = false;
        }
        break;
    case MouseTools::Esc:
        if (state == Fixed) {
            // A new rectangle at the mouse: a drag begun here grows it under
            // the pointer, not where the fixed one stood.
            state = Placing;
            area->Restart(mouse);
            Prompt(Placing);
            view.ClearSelectedArea();
            // No outline is drawn yet; it comes back with the next Move or Drag.
            DrawRubber(QRect());
            InspectScreen();
            RedrawView();
        }
        break;
    case MouseTools::End:
        // Once Idle, a second End does nothing, so the tool and the closing window may both send
        // it.
        if (state != Idle) {
            state = Idle;
            Prompt(Idle);
            view.ClearSelectedArea();
            DrawRubber(QRect());
            RedrawView();
        }
        break;
    default:
        break;
    }
    // Kept for the events that bring no position of their own: Esc from the keyboard, entering
    // this window, and closing it.
    area->Note(mouse);
    lastX = mx;
    lastY = my;
}

// Returns an empty string on success, otherwise the message for the first bad field, which also
// receives the focus. Corners before it may already have been written, so the result is usable
// only when no error is returned.
QString TFormProbe2d::GetXY(Corners &c) const {
    const struct {
        QLineEdit *edit;
        double *value;
        const char *message;
    } fields[] = {{editX1, &c.x1, "Invalid \"X1\" value."},
                  {editY1, &c.y1, "Invalid \"Y1\" value."},
                  {editX2, &c.x2, "Invalid \"X2\" value."},
                  {editY2, &c.y2, "Invalid \"Y2\" value."}};
    for (const auto &field : fields)
        if (!ReadNumber(field.edit, *field.value)) {
            field.edit->setFocus();
            return field.message;
        }
    // With both halves shown x is a distance from the axis, so a negative one is refused; zero is
    // accepted.
    if (halves == 3 && (c.x1 < 0 || c.x2 < 0)) {
        (c.x1 < 0 ? editX1 : editX2)->setFocus();
        return "X value must be positive.";
    }
    return QString();
}

// Gives the number of points each way, from the counts or the steps according to the current page.
// The outputs are set only on success.
QString TFormProbe2d::GetGrid(const Corners &c, long long &nx, long long &ny) const {
    const bool counts = pageInterval->currentIndex() == 0;
    double nxCount = 0, nyCount = 0;
    const QString error = counts ? GetCounts(nxCount, nyCount) : GetSteps(c, nxCount, nyCount);
    if (!error.isEmpty())
        return error;
    // Multiplied as doubles, since huge counts would overflow an integer. 5000 by 2000 is exactly
    // the limit and passes; 5001 by 2000 is refused.
    const double points = nxCount * nyCount;
    if (points > double(MaxListPoints)) {
        (counts ? editNX : editDx)->setFocus();
        return "The values list would have " + QString::number(points, 'g', 15) + " points; at most " +
               QString::number(MaxListPoints) + " can be stored.";
    }
    // Both counts are at least 1 and their product is within the limit, so each one fits the
    // integer type.
    nx = static_cast<long long>(nxCount);
    ny = static_cast<long long>(nyCount);
    return QString();
}

QString TFormProbe2d::GetCounts(double &nx, double &ny) const {
    bool ok = false;
    // toInt fails on fractions and on numbers too large for an int, so these are reported like any
    // other bad text.
    nx = editNX->text().trimmed().toInt(&ok);
    if (!ok || nx < 1) {
        editNX->setFocus();
        return "Invalid \"NX\" value";
    }
    ny = editNY->text().trimmed().toInt(&ok);
    if (!ok || ny < 1) {
        editNY->setFocus();
        return "Invalid \"NY\" value";
    }
    return QString();
}

QString TFormProbe2d::GetSteps(const Corners &c, double &nx, double &ny) const {
    const auto count = [](double span, double step, double &n) {
        // The ends are included, hence the + 1: a span of 10 with step 2.5 gives 5 points. A step
        // that does not divide the span is adjusted: step 3 gives 4.33, rounded to 4 points, which
        // GridPoint sets 3.33 apart. A zero span gives one point.
        n = std::nearbyint(std::abs(span) / step + 1);
        // A tiny step can make the quotient infinite; that is reported as a bad step.
        return std::isfinite(n);
    };
    double dx = 0, dy = 0;
    if (!ReadNumber(editDx, dx) || dx <= 0 || !count(c.x1 - c.x2, dx, nx)) {
        editDx->setFocus();
        return "Invalid \"DX\" value";
    }
    if (!ReadNumber(editDy, dy) || dy <= 0 || !count(c.y1 - c.y2, dy, ny)) {
        editDy->setFocus();
        return "Invalid \"DY\" value";
    }
    return QString();
}

// Gives the typed corners to the view as its new area. On bad input the area stays as it was and
// false is returned after the message.
bool TFormProbe2d::ApplyXY() {
    Corners c;
    const QString error = GetXY(c);
    if (!error.isEmpty()) {
        ErrorBox(this, error, Caption);
        return false;
    }
    // The typed corners themselves, on their side of the axis: the area marks
    // them exactly at every scale.
    const bool right = halves == 1 || (halves == 3 && onRight);
    view.SetSelectedArea(right ? c.x1 : -c.x1, -c.y1, right ? c.x2 : -c.x2, -c.y2);
    // Read back in pixels, so that rubber agrees with the typed corners and not with the rectangle
    // drawn by mouse.
    rubber = view.SelectedAreaPixels();
    if (showRect)
        showRect(QRect());
    fieldsShowRubber = false;
    RedrawView();
    return true;
}

// The fields are checked before a file name is asked for, so that nobody chooses a file for a list
// that cannot be made. StoreValues then reads the fields again itself.
void TFormProbe2d::StoreValuesClick() {
    Corners c;
    long long nx = 0, ny = 0;
    QString error = GetXY(c);
    if (error.isEmpty())
        error = GetGrid(c, nx, ny);
    if (!error.isEmpty()) {
        ErrorBox(this, error, Caption);
        return;
    }
    const QString file = CommonDialogs().SaveFileName(this, "Store Values", QString(), "Text files (*.txt)");
    if (!file.isEmpty())
        StoreValues(file);
}

// True only for a complete list. A stopped one returns false without a message, since the user
// asked for it.
bool TFormProbe2d::StoreValues(const QString &fileName) {
    Corners c;
    long long nx = 0, ny = 0;
    QString error = GetXY(c);
    if (error.isEmpty())
        error = GetGrid(c, nx, ny);
    bool stopped = false;
    if (error.isEmpty())
        error = WriteValuesList(fileName, c, nx, ny, stopped);
    // A close request came during the loop. Storing has ended, so close() can now go through; no
    // message box is shown, and nothing of the window is used after it.
    if (closeAfterStoring) {
        closeAfterStoring = false;
        close();
        return false;
    }
    if (!error.isEmpty()) {
        ErrorBox(this, error, Caption);
        return false;
    }
    if (stopped)
        return false;
    InfoBox(this, "Values list has been stored.", Caption);
    return true;
}

// Returns the error text, empty on success and also when the user stopped; the stopped flag tells
// these two apart.
QString TFormProbe2d::WriteValuesList(const QString &fileName, const Corners &c, long long nx,
                                      long long ny, bool &stopped) {
    // The columns: X, Y and the shown variables, in the order of their names.
    std::vector<std::string> titles{"X", "Y"};
    std::vector<FoundValueType> items;
    for (int v = 0; v < view.VariableCount() && int(titles.size()) < MaxColumns; ++v) {
        if (ViewParam::IsHiddenVariable(view.variables[std::size_t(v)].name))
            continue;
        FoundValueType item;
        item.variable = v;
        items.push_back(item);
    }
    const QStringList names =
        QString::fromStdString(view.VisibleVariableNames()).split('\n', Qt::SkipEmptyParts);
    // Names and variables are paired by position, so the longer list is cut and the loop below
    // cannot run past the names.
    items.resize(std::min<std::size_t>(items.size(), std::size_t(names.size())));
    for (std::size_t k = 0; k < items.size(); ++k)
        titles.push_back(names[qsizetype(k)].toStdString());
    const std::size_t columns = titles.size();

    platform::SafeFile file;
    // A failed list leaves no file of its own and any earlier one as it was.
    if (!file.Open(fileName.toStdString()))
        return WriteErrorText(fileName, file.Cause());
    // Lines go to the disk in large pieces; each piece is checked.
    std::string pending;
    constexpr std::size_t PieceSize = 1 << 16;
    ShowWaitPanel(this, "Storing...");
    // While this is set, closeEvent only notes a request, which keeps the window alive for the
    // loop below.
    storing = true;
    StopProgress progress(*panelStoring, *progressStoring, *stopButton);
    // Past its first second the list shows its progress beside "Stop".
    progress.showing = [] { HideWaitPanel(); };
    std::vector<std::size_t> widths(columns, 0);
    std::vector<std::string> cells(columns);
    // Two passes over nx * ny points, so that the progress runs once from 0 to 1 across both.
    const double total = 2.0 * double(nx) * double(ny);
    double done = 0;
    bool ok = true;
    // Takes the row in cells: pass 0 only widens the columns to fit it, pass 1 appends it to the
    // text, right-aligned and separated by tabs.
    const auto put = [&](int pass) {
        if (pass == 0) {
            for (std::size_t k = 0; k < columns; ++k)
                widths[k] = std::max(widths[k], cells[k].size());
            return;
        }
        std::string line;
        for (std::size_t k = 0; k < columns; ++k) {
            if (k > 0)
                line += '\t';
            // In a column 8 wide, "1.5" gets 5 spaces before it. The min keeps the unsigned
            // subtraction from wrapping round if a cell is wider than its column.
            line += std::string(widths[k] - std::min(widths[k], cells[k].size()), ' ') + cells[k];
        }
        pending += line;
        pending += "\r\n";
        if (pending.size() >= PieceSize) {
            // After a failed piece no more is written, and the loops end through ok.
            ok = ok && file.Write(pending);
            pending.clear();
        }
    };
    // The first pass measures the columns, the second writes them.
    for (int pass = 0; pass < 2 && ok && !stopped; ++pass) {
        // The titles go through both passes like any row, so a long name widens its column too.
        cells = titles;
        put(pass);
        // y runs fastest: with nx = 2 and ny = 3 the first three lines share the first x. Values
        // are looked up anew in each pass instead of being kept, so memory does not grow with the
        // number of points.
        for (long long i = 1; i <= nx && ok && !stopped; ++i) {
            const double x = GridPoint(c.x1, c.x2, i, nx);
            for (long long j = 1; j <= ny && ok && !stopped; ++j) {
                const double y = GridPoint(c.y1, c.y2, j, ny);
                std::int32_t cell = 0, c1 = 0, c2 = 0, c3 = 0;
                bool found = false;
                view.FindValuesAt(0, int(items.size()), x, -y, items.data(), cell, c1, c2, c3, found);
                cells[0] = FormatG12(x);
                cells[1] = FormatG12(y);
                // A point outside the mesh keeps its line, with no values.
                for (std::size_t k = 0; k < items.size(); ++k)
                    cells[k + 2] = found ? FormatE30(items[k].value) : std::string("N/A");
                put(pass);
                done += 1;
                // Either "Stop" or a request to close the window ends the list after the present
                // point.
                stopped = !progress.Step(done / total) || closeAfterStoring;
                if (!progress.Shown())
                    UpdateWaitProgress(done / total);
            }
        }
    }
    storing = false;
    // The rest below one full piece is still in pending and must be written before the commit. A
    // stopped list skips both and counts as no error, but is cancelled below.
    ok = ok && (stopped || (file.Write(pending) && file.Commit()));
    if (!ok || stopped)
        file.Cancel();
    HideWaitPanel();
    return ok ? QString() : WriteErrorText(fileName, file.Cause());
}

bool TFormProbe2d::CanClose() const { return !storing && ToolForm::CanClose(); }

// Closing in the middle of the loop would pull the window from under it. The request is put off:
// the loop sees the flag and stops, and StoreValues closes the window.
void TFormProbe2d::closeEvent(QCloseEvent *event) {
    if (storing) {
        closeAfterStoring = true;
        event->ignore();
        return;
    }
    ToolForm::closeEvent(event);
}

void TFormProbe2d::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state == Fixed) {
        ApplyXY();
        return;
    }
    // Esc is consumed in every state and does not reach the base class; it starts a new selection
    // only from Fixed.
    if (event->key() == Qt::Key_Escape) {
        MouseProc(MouseTools::Esc, lastX, lastY);
        return;
    }
    ToolForm::keyPressEvent(event);
}

void TFormProbe2d::enterEvent(QEnterEvent *event) {
    // The mouse left the picture for this window.
    MouseProc(MouseTools::Left, lastX, lastY);
    ToolForm::enterEvent(event);
}

void TFormProbe2d::Closing() {
    hide();
    // Sent with the window already hidden; it takes the area and the outline off the picture
    // before the closed callback runs.
    MouseProc(MouseTools::End, lastX, lastY);
    if (closed)
        closed();
    if (platform::IniFile *settings = Settings()) {
        settings->WriteString(IniSection, "NX", editNX->text().toStdString());
        settings->WriteString(IniSection, "NY", editNY->text().toStdString());
        settings->WriteString(IniSection, "DX", editDx->text().toStdString());
        settings->WriteString(IniSection, "DY", editDy->text().toStdString());
    }
}

}  // namespace viewer
