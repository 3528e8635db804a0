/*
 * Paints small picker widgets and turns mouse clicks into callbacks. In the cell pickers one
 * geometry method serves both painting and hit testing, so what is drawn is what can be clicked;
 * cells count from 1, and a press selects while the release calls onPick. The arrow pad instead
 * steps at once on the press, then lets a timer repeat the step and finally report the end with
 * onMove(0, 0). Init puts each widget into its starting state and, for the pad, starts that timer,
 * so selections have to be set after it.
 */
#include "viewer/ui/frames/FrPickers.h"

#include "foundation/KbdUtils.h"
#include "viewer/model/ClrUtils.h"
#include "viewer/model/FillHatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

QColor ButtonFace(const QWidget *w) { return w->palette().color(QPalette::Button); }

// A raised (white top and left, black bottom and right) or sunken edge.
void DrawEdge(QPainter &p, const QRect &r, bool sunken) {
    p.setPen(sunken ? Qt::black : Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the lower left and upper right corner pixels take this colour.
    p.setPen(sunken ? Qt::white : Qt::black);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Cells side by side in one row; rectangles include their right and bottom edge.
QRect RowCell(int n, int count, const QSize &size) {
    // Whole pixels only, so a remainder stays free on the right. Width 100 with 8 cells gives w =
    // 12: cell 1 spans columns 0 to 12 and cell 2 columns 12 to 24, sharing column 12.
    const int w = size.width() / std::max(count, 1);
    return QRect(QPoint((n - 1) * w, 0), QPoint(n * w, size.height() - 1));
}

}  // namespace

// Draws one nested frame, a pixel thick, for each letter from the outside inwards. Letters without
// a case, such as B, give black, so "BWB" is black, white, black.
void DrawRamka(QPainter &p, const std::string &letters, QRect r) {
    for (char letter : letters) {
        QColor c = Qt::black;
        switch (letter) {
        case 'D': c = Qt::darkGray; break;
        case 'F': c = QPalette().color(QPalette::Button); break;
        case 'G': c = QColor(0xC0, 0xC0, 0xC0); break;
        case 'R': c = Qt::red; break;
        case 'W': c = Qt::white; break;
        default: break;
        }
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect cover one pixel more to the right and below than its
        // rectangle, hence the reduction.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
}

// ---- Colours ----

TFrameColor::TFrameColor(QWidget *parent) : QWidget(parent) {
    setObjectName("FrameColor");
    setMinimumSize(96, 24);
}

void TFrameColor::Init(int kind_) {
    kind = std::clamp(kind_, 0, 2);
    selectedCell = 0;
    enabled = true;
    pressed = false;
    update();
}

// GetRectByNo lays out exactly two rows, so this must stay twice CellsPerRow for each kind.
int TFrameColor::CellCount() const { return kind == 0 ? 16 : kind == 1 ? 28 : 32; }

// The hatch kind puts 16 in a row so that all 32 patterns fit the two rows.
int TFrameColor::CellsPerRow() const { return kind == 0 ? 8 : kind == 1 ? 14 : 16; }

TColor TFrameColor::CellColor(int n) const { return kind == 0 ? BasicColor(n) : ChoiceColor(n); }

QRect TFrameColor::GetRectByNo(int n) const {
    const int perRow = CellsPerRow();
    const int row = (n - 1) / perRow + 1, c = (n - 1) % perRow + 1;
    // The fractional pitch spreads the rounding over the row, so the cells fill the full width and
    // neighbours share a border. With width 100 and 8 per row, e is 12.375 and cell 2 spans
    // columns 12 to 25.
    const float e = float(width() - 1) / float(perRow);
    const float f = float(height() - 1) / 2;
    const int left = std::min(int(std::lround((c - 1) * e)), width() - 1);
    const int right = int(std::lround(c * e));
    const int top = int(std::lround((row - 1) * f));
    const int bottom = std::min(int(std::lround(row * f)), height() - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TFrameColor::SetSelectedColor(TColor color) {
    // Keeps the exact colour asked for, even though the marked cell is just the nearest one; on a
    // tie the lower number wins.
    selectedColor = color;
    selectedCell = 0;
    int best = -1;
    for (int n = 1; n <= CellCount(); ++n) {
        const int d = ColorDistance(CellColor(n), color);
        if (best < 0 || d < best) {
            best = d;
            selectedCell = n;
        }
    }
    update();
}

void TFrameColor::SetSelectedHatch(const std::string &hatch) {
    selectedHatch = hatch;
    // Hatches need an exact match; without one the text is kept and no cell is marked.
    selectedCell = 0;
    for (int n = 1; n <= CellCount(); ++n)
        if (HatchPattern(n) == hatch) {
            selectedCell = n;
            break;
        }
    update();
}

void TFrameColor::EnableColors(bool on) {
    enabled = on;
    update();
}

void TFrameColor::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ButtonFace(this));
    for (int n = 1; n <= CellCount(); ++n) {
        const QRect r = GetRectByNo(n);
        if (!enabled) {
            p.fillRect(r, ButtonFace(this));
        } else if (kind == 2) {
            QImage bitmap;
            HatchBitmap(HatchPattern(n), bitmap);
            p.fillRect(r, QBrush(bitmap));
        } else {
            p.fillRect(r, ToQColor(CellColor(n)));
        }
        const bool selected = enabled && n == selectedCell;
        // The outer ring is black for selected and unselected cells alike, so a neighbour drawn
        // later over the shared border does not damage the selection frame.
        DrawRamka(p, !enabled ? "D" : selected ? (kind == 2 ? "BRR" : "BWB") : "B", r);
    }
}

void TFrameColor::mousePressEvent(QMouseEvent *event) {
    if (!enabled || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    int hit = 0;
    for (int n = 1; n <= CellCount(); ++n)
        if (GetRectByNo(n).contains(at))
            hit = n;  // a shared border belongs to the later cell
    if (hit == 0)
        return;
    selectedCell = hit;
    if (kind == 2)
        selectedHatch = HatchPattern(hit);
    else
        selectedColor = CellColor(hit);
    pressed = true;
    update();
}

void TFrameColor::mouseReleaseEvent(QMouseEvent *) {
    // The release position is not checked: letting go outside the pressed cell still reports it.
    if (pressed && selectedCell > 0 && onPick)
        onPick();
    pressed = false;
}

// ---- Cells ----

void CellPicker::mousePressEvent(QMouseEvent *event) {
    if (!enabled || event->button() != Qt::LeftButton)
        return;
    for (int n = 1; n <= count; ++n)
        if (GetRectByNo(n).contains(event->position().toPoint()) && n != selectedCell) {
            selectedCell = n;
            pressed = true;
            update();
            return;
        }
}

void CellPicker::mouseReleaseEvent(QMouseEvent *) {
    if (pressed && onPick)
        onPick();
    pressed = false;
}

// ---- Widths ----

TFrameWidth::TFrameWidth(QWidget *parent) : CellPicker(parent) {
    setObjectName("FrameWidth");
    setMinimumSize(60, 18);
}

void TFrameWidth::Init(int count_, int layout_) {
    // At least 1, because GetRectByNo divides by it.
    count = std::max(count_, 1);
    layout = layout_;
    selectedCell = 1;
    enabled = true;
    update();
}

QRect TFrameWidth::GetRectByNo(int n) const {
    if (layout == 1)
        return RowCell(n, count, size());
    // Outside layout 1 the cells stand three to a row. With 60 by 90 pixels and 9 cells, w is 20
    // and h is 30, so cell 5 covers columns 20 to 40 and rows 30 to 59.
    const int w = width() / 3, h = 3 * (height() / count);
    const int row = (n - 1) / 3, c = (n - 1) % 3;
    return QRect(QPoint(c * w, row * h), QPoint((c + 1) * w, (row + 1) * h - 1));
}

void TFrameWidth::SetSelectedWidth(int w) {
    selectedCell = w <= 0 ? 1 : std::min(w, count);
    update();
}

void TFrameWidth::EnableWidth(bool on) {
    enabled = on;
    update();
}

void TFrameWidth::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ButtonFace(this));
    for (int n = 1; n <= count; ++n) {
        const QRect r = GetRectByNo(n);
        DrawEdge(p, r, enabled && n == selectedCell);
        p.setPen(enabled ? Qt::black : Qt::gray);
        // Cell n shows a sample n pixels thick, centred: for n = 4 the lines run from one row
        // above the centre to two below.
        const int top = r.center().y() - (n - 1) / 2;
        for (int i = 0; i < n; ++i)
            p.drawLine(r.left() + 4, top + i, r.right() - 4, top + i);
    }
}

// ---- Sizes ----

TFrameSize::TFrameSize(QWidget *parent) : CellPicker(parent) {
    setObjectName("FrameSize");
    setMinimumSize(60, 18);
}

void TFrameSize::Init(int count_) {
    count = std::max(count_, 1);
    selectedCell = 1;
    enabled = true;
    update();
}

QRect TFrameSize::GetRectByNo(int n) const { return RowCell(n, count, size()); }

void TFrameSize::SetSelectedSize(int s) {
    // Cell 1 stands for size 2, so the number is one less than the size. A size out of range
    // selects cell 1: with 8 cells, size 9 gives cell 8 and size 10 gives cell 1.
    selectedCell = s - 1 >= 1 && s - 1 <= count ? s - 1 : 1;
    update();
}

void TFrameSize::EnableSizes(bool on) {
    enabled = on;
    update();
}

void TFrameSize::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ButtonFace(this));
    for (int n = 1; n <= count; ++n) {
        const QRect r = GetRectByNo(n);
        DrawEdge(p, r, enabled && n == selectedCell);
        const int half = GetSizeByNo(n);
        const QRect square(r.center() - QPoint(half, half), QSize(2 * half, 2 * half));
        if (enabled) {
            p.setPen(Qt::black);
            p.setBrush(Qt::gray);
            p.drawRect(square);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(palette().color(QPalette::Light));
            // The light copy, shifted by a pixel, lies under the dark square and gives the
            // engraved look of a disabled control.
            p.drawRect(square.translated(1, 1));
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(square);
        }
    }
}

// ---- Arrow pad ----

TFrameMove::TFrameMove(QWidget *parent) : QWidget(parent) {
    setObjectName("FrameMove");
    setMinimumSize(60, 60);
    timerRepeat = new QTimer(this);
    timerRepeat->setObjectName("TimerRepeat");
    timerRepeat->setInterval(100);
    connect(timerRepeat, &QTimer::timeout, this, [this] { TimerRepeatTimer(); });
}

void TFrameMove::Init() {
    dx = dy = 0;
    enabled = true;
    released = true;
    moving = false;
    // -1 means idle: the timer keeps running, but its ticks return at once until a press sets the
    // counter to 0.
    repeatCounter = -1;
    timerRepeat->start();
    update();
}

void TFrameMove::SetMoveEnabled(bool on) {
    enabled = on;
    update();
}

QRect TFrameMove::GetRectByXY(int i, int j) const {
    // Square cells, with the block of three by three centred. At 100 by 70, h is 23 and the block
    // starts at (15, 0), so cell (1, 0) starts at (61, 23). The extra pixel makes neighbours share
    // borders.
    const int h = std::min(width() / 3, height() / 3);
    const int left = (width() - 3 * h) / 2 + h * (i + 1);
    const int top = (height() - 3 * h) / 2 + h * (j + 1);
    return QRect(left, top, h + 1, h + 1);
}

void TFrameMove::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            if (i == 0 && j == 0)
                continue;
            const QRect r = GetRectByXY(i, j);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(r, ButtonFace(this));
            p.setPen(Qt::gray);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            DrawEdge(p, r.adjusted(1, 1, -2, -2), i == dx && j == dy);
            // The arrow: a 16-pixel picture pointing along (i, j).
            p.setRenderHint(QPainter::Antialiasing, true);
            p.save();
            p.translate(QRectF(r).center());
            // The y axis points down, so positive angles turn clockwise: (0, 1) gives 90 degrees
            // and the arrow points down.
            p.rotate(std::atan2(double(j), double(i)) * 180 / 3.14159265358979);
            QPainterPath arrow;
            arrow.moveTo(7, 0);
            arrow.lineTo(0, -5);
            arrow.lineTo(0, -2);
            arrow.lineTo(-6, -2);
            arrow.lineTo(-6, 2);
            arrow.lineTo(0, 2);
            arrow.lineTo(0, 5);
            arrow.closeSubpath();
            p.fillPath(arrow, enabled ? QColor(0, 0, 0x80) : QColor(0xA0, 0xA0, 0xA0));
            p.restore();
        }
}

void TFrameMove::mousePressEvent(QMouseEvent *event) {
    if (!enabled || event->button() != Qt::LeftButton || dx != 0 || dy != 0)
        return;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            if ((i != 0 || j != 0) && GetRectByXY(i, j).contains(event->position().toPoint())) {
                dx = i;
                dy = j;
                update();
                moving = true;
                released = false;
                // The state is complete before ProceedMove runs the callback, so even a short
                // click makes one step. A press soon after a release also restarts the count and
                // holds back the pending end report.
                repeatCounter = 0;
                ProceedMove();
                return;
            }
}

void TFrameMove::mouseReleaseEvent(QMouseEvent *) {
    if (!moving)
        return;
    released = true;
    // Counting restarts, so the closing onMove(0, 0) comes on the fifth tick after the release.
    repeatCounter = 0;
    dx = dy = 0;
    update();
}

void TFrameMove::ProceedMove() {
    // The keys are read at each step, so they may change while the button is held; Ctrl wins over
    // Shift. Left with Shift calls onMove(-5, 0).
    const int step = IsCtrlDown() ? 20 : IsShiftDown() ? 5 : 1;
    if (onMove)
        onMove(dx * step, dy * step);
}

void TFrameMove::TimerRepeatTimer() {
    // inTimer stops a nested tick if the callback runs its own event loop.
    if (inTimer || repeatCounter < 0)
        return;
    inTimer = true;
    // Five ticks of 100 ms make about half a second, both before the first repeat and between
    // repeats.
    if (++repeatCounter >= 5) {
        if (!released) {
            repeatCounter = 0;
            ProceedMove();
        } else {
            repeatCounter = -1;
            moving = false;
            if (onMove)
                onMove(0, 0);
        }
    }
    inTimer = false;
}

}  // namespace viewer
