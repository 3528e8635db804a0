/*
 * Renders the scale into an off-screen image and copies that image to the screen on paint.
 * DrawLegendOnForm settles the layout, lets DrawLegendScale fill buffer, fits the frame to the
 * labels and schedules the paint that eventFilter serves. DrawLegendScale also leaves barRect
 * behind, from which DrawLegendMark later turns a value into a row. Setting legendSignature to 0
 * asks for a full redraw at the next unforced call without drawing at once. Mouse moves on the
 * body end either in a resize with a forced redraw or in the base class's handling.
 */
#include "viewer/ui/frames/FrLegend.h"

#include "foundation/ColorType.h"
#include "foundation/CrcSum.h"
#include "platform/IniFile.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/FramePlacement.h"

#include <QEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

constexpr const char *Section = "Legend";
constexpr const char *RulerKey = "Ruler width";
constexpr int MinFrameHeight = 150;
constexpr TColor Navy = 0x800000;

QFont CanvasFont(const std::string &fontText, QColor *color = nullptr) {
    FontSpec spec;
    TextToFont(fontText, spec);
    if (color)
        *color = ToQColor(TColor(spec.color));
    return spec.font;
}

}  // namespace

TFrameLegend::TFrameLegend(ViewComplete &view_, platform::IniFile *settings_, QWidget *picture)
    : FloatingFrame(picture), view(view_), settings(settings_) {
    setObjectName("FrameLegend");
    setMinimumSize(20, 50);
    auto *panelMain = new QFrame(this);
    panelMain->setObjectName("PanelMain");
    panelMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panelMain);

    QFrame *titleRow =
        frames::MakeFrameTitleRow(panelMain, " Legend", [this] { CloseLegend(); }, panelTitle);

    auto *under = new QFrame(panelMain);
    under->setObjectName("PanelUnderLegend");
    under->setAutoFillBackground(true);
    QPalette white = under->palette();
    white.setColor(QPalette::Window, Qt::white);
    under->setPalette(white);
    paintBox = new QWidget(under);
    paintBox->setObjectName("PaintBoxLegend");
    WatchMouse(panelTitle, paintBox);
    auto *underLayout = new QVBoxLayout(under);
    underLayout->setContentsMargins(0, 0, 0, 0);
    underLayout->addWidget(paintBox);
    auto *mainLayout = new QVBoxLayout(panelMain);
    mainLayout->setContentsMargins(1, 1, 1, 1);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(titleRow);
    mainLayout->addWidget(under, 1);

    popupMenu = new QMenu(this);
    popupMenu->setObjectName("PopupMenuLegend");
    QAction *on = popupMenu->addAction("Dynamic cursor on", this, [this] { MenuDynamicCursorOnClick(); });
    on->setObjectName("MenuDynamicCursorOn");
    on->setCheckable(true);
    QAction *off =
        popupMenu->addAction("Dynamic cursor off", this, [this] { MenuDynamicCursorOffClick(); });
    off->setObjectName("MenuDynamicCursoroff");
    off->setCheckable(true);
    popupMenu->addSeparator();
    popupMenu->addAction("Font", this, [this] { MenuItemFontClick(); })->setObjectName("MenuItemFont");
    // A checkable action flips its own tick when clicked, so both ticks are set again from the
    // view's flag before the menu appears.
    connect(popupMenu, &QMenu::aboutToShow, this, [this, on, off] {
        on->setChecked(view.dynamicLegendCursor);
        off->setChecked(!view.dynamicLegendCursor);
    });
    resize(154, 248);
    // An explicit hide keeps this child from appearing together with its parent; the drawing
    // methods test isHidden.
    hide();
    Init();
}

void TFrameLegend::Init() {
    resizeZone = 0;
    resizeDragging = false;
    markY = -1;
    if (settings)
        frames::RestoreFramePos(*settings, Section, *this);
}

void TFrameLegend::OpenLegend() {
    if (isVisible())
        return;
    if (settings) {
        frames::RestoreFramePos(*settings, Section, *this);
        // A missing entry gives the widest bar, and a stored value outside the limits is pulled
        // in: 60 becomes 40, 2 becomes 5.
        rulerWidth = std::clamp(settings->ReadInteger(Section, RulerKey, MaxRulerWidth),
                                MinRulerWidth, MaxRulerWidth);
    }
    legendSignature = 0;
    resize(10, height());  // the first draw sets the real width
    show();
    raise();
    moveTime = 0;
    // Set before drawing: without an active variable the draw hides the frame again through
    // CloseLegend(false), and the flag must still say that the user wants the legend.
    view.legendVisible = true;
    DrawLegendOnForm(true);
    if (refreshCallbacks)
        refreshCallbacks();
}

void TFrameLegend::CloseLegend(bool clearShownFlag) {
    // An already hidden frame returns here, before the flag, the settings or the callback are
    // touched.
    if (isHidden())
        return;
    hide();
    if (clearShownFlag)
        view.legendVisible = false;
    if (settings) {
        frames::SaveFramePos(*settings, Section, *this);
        WriteRulerWidth();
    }
    if (refreshCallbacks)
        refreshCallbacks();
}

void TFrameLegend::WriteRulerWidth() {
    if (settings)
        settings->WriteInteger(Section, RulerKey, rulerWidth);
}

void TFrameLegend::GetSizes(int &left, int &top, int &frameHeight, int &ruler) const {
    left = x();
    top = y();
    frameHeight = height();
    ruler = rulerWidth;
}

// The width stays as it is because the labels decide it at the next draw. FitInScreen runs before
// saving, so the settings receive the corrected position.
void TFrameLegend::SetSizes(int left, int top, int frameHeight, int ruler) {
    setGeometry(left, top, width(), frameHeight);
    rulerWidth = std::clamp(ruler, MinRulerWidth, MaxRulerWidth);
    FitInScreen();
    if (settings) {
        frames::SaveFramePos(*settings, Section, *this);
        WriteRulerWidth();
    }
    legendSignature = 0;
}

void TFrameLegend::FitInScreen() { frames::KeepFrameInParent(*this); }

void TFrameLegend::RedrawLegend() {
    if (isHidden() || view.IsBusyOrMoving())
        return;
    if (view.activeVariable < 0) {
        CloseLegend(false);
        return;
    }
    DrawLegendOnForm(false);
}

void TFrameLegend::DrawLegendOnForm(bool force) {
    // Without a variable (the materials picture) the legend steps aside; the
    // user's choice stays, so it comes back with the variable.
    if (view.activeVariable < 0) {
        CloseLegend(false);
        return;
    }
    // A forced draw paints the whole buffer white first, which wipes the arrow, so its remembered
    // row must go too.
    if (force)
        markY = -1;
    // Applies pending layout changes now; otherwise the paint box could still report its size from
    // before the last resize.
    layout()->activate();
    const QSize size = paintBox->size().expandedTo(QSize(1, 1));
    if (buffer.size() != size) {
        buffer = QImage(size, QImage::Format_RGB32);
        buffer.fill(Qt::white);
        force = true;
    }
    int needed;
    {
        // The inner block ends this painter before buffer may be replaced below; an image must not
        // be reassigned while a painter is active on it.
        QPainter canvas(&buffer);
        needed = DrawLegendScale(force, canvas, buffer.rect());
    }
    const int extra = width() - paintBox->width();
    // The name goes in before the title row is measured, so that sizeHint already counts the new
    // text.
    panelTitle->setText(" " + QString::fromStdString(view.ActiveLongName()));
    // Wide enough for the labels, and for the variable's name in the title
    // beside its close button.
    const QWidget *titleRow = panelTitle->parentWidget();
    const int titleWidth = titleRow->sizeHint().width() + width() - titleRow->width();
    // The frame shrinks as well as grows. With needed 90, extra 4 and a title width of 120 it
    // becomes 120 wide.
    if (needed > 0 && std::max(needed + extra, titleWidth) != width())
        resize(std::max(needed + extra, titleWidth), height());
    if (height() < MinFrameHeight)
        resize(width(), MinFrameHeight);
    // A new size redraws at once rather than at the next paint.
    layout()->activate();
    // The new image starts with undefined pixels, so this second pass has to be forced; its white
    // fill covers the whole rectangle.
    if (paintBox->size() != buffer.size() && paintBox->width() > 1) {
        buffer = QImage(paintBox->size(), QImage::Format_RGB32);
        QPainter canvas(&buffer);
        DrawLegendScale(true, canvas, buffer.rect());
    }
    paintBox->update();
}

// Works in two passes: the first computes labels, row colours and a checksum, the second paints.
// An unchanged checksum stops after the first, yet still returns the label width so that the
// caller can size the frame.
int TFrameLegend::DrawLegendScale(bool force, QPainter &canvas, const QRect &r) {
    if (view.legendFont.empty())
        view.legendFont = DefaultFontText();
    canvas.setFont(CanvasFont(view.legendFont));
    const QFontMetrics metrics(canvas.font());
    const int th = metrics.height();

    const ParamItemType item = view.GetActiveParamItem();
    view.UpdatePalette();
    view.UpdateActiveScale();
    double minimum, maximum;
    view.ActiveValueRange(minimum, maximum);
    // Such a narrow range cannot be divided into steps. The bar then takes the colour of fraction
    // 0.5 throughout, and a middle label replaces the divisions.
    const bool degenerate = std::abs(maximum - minimum) < 1e-20;

    // The 8 pixels on the left hold the arrow. The margins above and below give the end labels
    // room for half their height: with a text height of 16 and rows 0 to 247, the bar runs from 10
    // to 237.
    const int left = r.left() + 8, right = left + rulerWidth;
    const int top = r.top() + th / 2 + 2, bottom = r.bottom() - (th / 2 + 2);
    barRect = QRect(QPoint(left, top), QPoint(right, bottom));

    // The labels and their rows, as pass 2 will write them.
    struct Label {
        QString text;
        int row;
        double value;
    };
    std::vector<Label> labels{{{}, top, maximum}, {{}, bottom, minimum}};
    // Zero intervals count as one, which avoids a division by zero and leaves just the two end
    // labels.
    const int n = item.legendIntervals == 0 ? 1 : item.legendIntervals;
    if (degenerate) {
        const int middle = (top + bottom) / 2;
        if (middle - top > th && bottom - middle > th)
            labels.push_back({{}, middle, (minimum + maximum) / 2});
    } else {
        const double a = view.ScaleValue(minimum), b = view.ScaleValue(maximum);
        const double step = (maximum - minimum) / n;
        bool written = false;
        int lastRow = 0;
        // Counted steps, so rounding never adds or drops the last division.
        for (int i = 0; i <= n; ++i) {
            // Steps are equal in value, while rows follow the scaled value. On a linear scale from
            // 0 to 100 with n = 4, top 10 and bottom 210, i = 1 gives v = 25, o = 0.25 and row
            // 0.75 * 210 + 0.25 * 10 = 160.
            const double v = minimum + i * step;
            const double o = std::abs(a - b) <= 1e-30 ? 0.5 : (view.ScaleValue(v) - a) / (b - a);
            const int row = int(std::nearbyint((1 - o) * bottom + o * top));
            // Divisions closer than one text height to an end would overlap its label. This also
            // drops i = 0 and i = n, whose labels are already in the list.
            if (row < top + th || row > bottom - th)
                continue;
            if (written && std::abs(row - lastRow) < th)
                continue;
            labels.push_back({{}, row, v});
            written = true;
            lastRow = row;
        }
    }
    // As many digits as the range needs, the variable's own at least, so that
    // no two labels of different values read the same.
    for (int digits = item.digits;; ++digits) {
        QStringList texts;
        for (Label &label : labels) {
            label.text = QString::fromStdString(FormatFloatG(digits, label.value));
            texts << label.text;
        }
        bool clash = false;
        for (std::size_t i = 0; i < labels.size() && !clash; ++i)
            for (std::size_t j = i + 1; j < labels.size() && !clash; ++j)
                clash = labels[i].text == labels[j].text && labels[i].value != labels[j].value;
        if (!clash || digits >= 15) {
            labelTexts = texts;
            break;
        }
    }

    // Pass 1: the signature of everything pass 2 would draw.
    auto rowColor = [&](int j) {
        // Gives 1 at the top and 0 at the bottom: with top 10 and bottom 210, row 60 gives 1 - 50
        // / 200 = 0.75. A bar of a single row would divide by zero, hence the 0.5.
        const double t = degenerate || bottom == top ? 0.5 : 1 - double(j - top) / (bottom - top);
        return view.FractionColor(t);
    };
    // The bar width is not part of the sum, so code that changes rulerWidth must force the draw or
    // reset legendSignature, as OpenLegend, SetSizes and the edge drag do.
    std::uint32_t crc = 0;
    CrcOfString(QString::fromStdString(view.legendFont), crc);
    if (view.dynamicLegendCursor)
        CrcOfString("Y", crc);
    const std::int32_t rect[4] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    CrcUpdate(rect, sizeof rect, crc);
    for (int j = top; j <= bottom; ++j) {
        const std::uint32_t c = rowColor(j);
        CrcUpdate(&c, sizeof c, crc);
    }
    for (const Label &label : labels)
        CrcOfString(label.text + ";" + QString::number(label.row), crc);
    const bool unchanged = !force && crc == legendSignature;
    legendSignature = crc;

    int widestRight = 0;
    for (const Label &label : labels)
        widestRight = std::max(widestRight, right + 14 + metrics.horizontalAdvance(label.text));
    if (unchanged)
        return widestRight + 16;

    ++barDrawCount;
    canvas.fillRect(r, Qt::white);
    for (int j = top; j <= bottom; ++j) {
        canvas.setPen(ToQColor(rowColor(j)));
        canvas.drawLine(left, j, right, j);
    }
    // The outline comes after the colour rows, which would otherwise cover it.
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    widestRight = 0;
    for (const Label &label : labels)
        DrawLegendTick(canvas, barRect, label.text, widestRight, label.row);
    return widestRight > 0 ? widestRight + 16 : 0;
}

void TFrameLegend::DrawLegendTick(QPainter &canvas, const QRect &bar, const QString &text,
                                  int &widestRight, int row) {
    canvas.setPen(Qt::black);
    canvas.drawLine(bar.left(), row, bar.right() + 10, row);
    const QFontMetrics metrics(canvas.font());
    canvas.setPen(text.startsWith('-') ? ToQColor(Navy) : QColor(Qt::black));
    const int x = bar.right() + 14;
    // drawText expects the baseline; this centres the text on its row. With height 16 and ascent
    // 13, row 100 puts the baseline at 105.
    canvas.drawText(x, row - metrics.height() / 2 + metrics.ascent(), text);
    widestRight = std::max(widestRight, x + metrics.horizontalAdvance(text));
}

void TFrameLegend::DrawLegendMark(double value) {
    if (isHidden())
        return;
    // The old arrow goes first, so a value outside the range leaves none behind.
    ClearLegendMark();
    const double t = view.RelativeValue(value);
    if (t < -0.001 || t > 1.001)
        return;
    // The small tolerance on t can round to one pixel past the bar, and that pixel is pulled back.
    // With top 10 and bottom 1010, t = 1.001 gives row 9, which becomes 10.
    int row = int(std::nearbyint((1 - t) * barRect.bottom() + t * barRect.top()));
    if (row == barRect.bottom() + 1)
        row = barRect.bottom();
    else if (row == barRect.top() - 1)
        row = barRect.top();
    if (row >= barRect.top() && row <= barRect.bottom())
        DrawLegendArrow(row);
}

void TFrameLegend::ClearLegendMark() {
    if (isHidden() || markY == -1 || buffer.isNull())
        return;
    QPainter canvas(&buffer);
    canvas.fillRect(QRect(QPoint(0, markY - 4), QPoint(8, markY + 4)), Qt::white);
    markY = -1;
    paintBox->update();
}

void TFrameLegend::DrawLegendArrow(int y) {
    markY = y;
    if (buffer.isNull())
        return;
    QPainter canvas(&buffer);
    canvas.setPen(Qt::black);
    // The tip lies at x = 7, just left of the bar's edge at 8. The shape reaches 3 rows above and
    // below y, within the 4 rows that ClearLegendMark blanks.
    const QPoint arrow[] = {{0, y}, {0, y - 1}, {3, y - 1}, {3, y - 3}, {4, y - 3}, {7, y},
                            {4, y + 3}, {3, y + 3}, {3, y + 1}, {0, y + 1}, {0, y}};
    canvas.drawPolyline(arrow, int(std::size(arrow)));
    paintBox->update();
}

void TFrameLegend::DrawLegendOnPicture(QPainter &picture, int dx, int dy) {
    if (isHidden() || view.activeVariable < 0)
        return;
    // The paint box's offset inside the frame plus the frame's position in its parent gives
    // picture coordinates; dx and dy shift them further.
    const QPoint at = paintBox->mapTo(this, QPoint(0, 0)) + pos() + QPoint(dx, dy);
    const QRect r(at, paintBox->size());
    picture.save();
    const QRect formBar = barRect;  // the mark keeps pointing into the frame
    DrawLegendScale(true, picture, r);
    barRect = formBar;
    // The checksum now describes the picture's drawing rather than buffer, so it must not let the
    // next redraw of the frame be skipped.
    legendSignature = 0;
    QFont font = CanvasFont(view.legendFont);
    font.setUnderline(true);
    // Qt reports a point size of -1 for a font set in pixels, so the enlargement uses whichever
    // unit the font has.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 2);
    else
        font.setPixelSize(font.pixelSize() + 2);
    picture.setFont(font);
    picture.setPen(Qt::black);
    const QFontMetrics metrics(font);
    picture.drawText(r.left(), r.top() - metrics.height() + metrics.ascent(),
                     QString::fromStdString(view.ActiveLongName()));
    picture.restore();
}

// The zone is chosen while the button is up and stays fixed during a drag: 1 is the right edge, 2
// the bottom, 3 the corner. In a box of 140 by 220, point (135, 100) gives 1 and (135, 215) gives
// 3.
void TFrameLegend::PaintBoxLegendMouseMove(bool leftDown, QPoint point) {
    if (!leftDown) {
        const bool nearRight = paintBox->width() - point.x() < 10;
        const bool nearBottom = paintBox->height() - point.y() < 10;
        resizeZone = (nearRight ? 1 : 0) + (nearBottom ? 2 : 0);
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::SizeHorCursor,
                                                 Qt::SizeVerCursor, Qt::SizeFDiagCursor};
        paintBox->setCursor(shapes[resizeZone]);
        resizeDragging = false;
    }
    if (resizeZone == 0) {
        AnyMouseMove(leftDown, point);
        return;
    }
    if (!leftDown)
        return;
    // The first move with the button down just records the anchor; resizing starts with the next
    // one.
    if (!resizeDragging) {
        dragStart = point;
        resizeDragging = true;
        return;
    }
    int dx = resizeZone & 1 ? point.x() - dragStart.x() : 0;
    int dy = resizeZone & 2 ? point.y() - dragStart.y() : 0;
    if (dx == 0 && dy == 0)
        return;
    if (dx != 0) {
        // A step past the limits is dropped rather than cut short: at width 38, a dx of 5 would
        // give 43, so the bar stays at 38.
        if (rulerWidth + dx >= MinRulerWidth && rulerWidth + dx <= MaxRulerWidth)
            rulerWidth += dx;
        else
            dx = 0;
    }
    if (dy < 0 && height() + dy < MinFrameHeight)
        dy = 0;
    const QRect wanted(x(), y(), width() + dx, height() + dy);
    const QSize before = size();
    if (frames::FrameBoundsInParent(*this, wanted) == wanted)
        setGeometry(wanted);
    // The anchor follows the size change that really happened, so the next move counts from the
    // new edge. This must precede the redraw, which may change the width again to fit the labels.
    dragStart += QPoint(width() - before.width(), height() - before.height());
    DrawLegendOnForm(true);
}

bool TFrameLegend::eventFilter(QObject *watched, QEvent *event) {
    if (watched == paintBox && event->type() == QEvent::Paint) {
        QPainter p(paintBox);
        // The old image is still shown below, but the zeroed checksum makes the next unforced
        // redraw a full one.
        if (view.redrawLock > 0 || buffer.size() != paintBox->size())
            legendSignature = 0;
        if (!buffer.isNull())
            p.drawImage(0, 0, buffer);
        return true;
    }
    if (watched == paintBox && event->type() == QEvent::Resize)
        legendSignature = 0;
    return FloatingFrame::eventFilter(watched, event);
}

void TFrameLegend::BodyReleased() {
    // Edge drags have already redrawn at each step, so just the other releases redraw here.
    if (view.redrawLock == 0 && resizeZone == 0)
        DrawLegendOnForm(true);
}

void TFrameLegend::ShowMenu() { popupMenu->popup(QCursor::pos()); }

void TFrameLegend::MenuDynamicCursorOnClick() {
    view.dynamicLegendCursor = true;
    DrawLegendOnForm(true);
    if (redrawView)
        redrawView();
}

void TFrameLegend::MenuDynamicCursorOffClick() {
    view.dynamicLegendCursor = false;
    DrawLegendOnForm(true);
    if (redrawView)
        redrawView();
}

void TFrameLegend::MenuItemFontClick() {
    if (view.legendFont.empty())
        view.legendFont = DefaultFontText();
    FontSpec spec;
    TextToFont(view.legendFont, spec);
    if (!CommonDialogs().ChooseFont(this, spec.font))
        return;
    // The dialog is given just the font member, so whatever else spec took from the old text goes
    // back with it. Cancelling returns before this point.
    view.legendFont = FontToText(spec);
    DrawLegendOnForm(true);
}

}  // namespace viewer
