/*
 * Draws a reference arrow with its value label in a small floating frame over the picture and lets
 * the user change its length, width, font and mode. DrawRefVectOnForm sizes the frame, has
 * DrawVectScale paint into an image buffer and then fits the height; eventFilter copies that
 * buffer to the paint box when it is painted. DrawRefVectOnPicture runs the same DrawVectScale
 * straight on a given painter. The view supplies the mode, width, font and value, and a label
 * worked out from the arrow's length is written back to it, so drawing can change the view's
 * reference text.
 */
#include "viewer/ui/frames/FrRefVect.h"

#include "foundation/ColorType.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/frames/FramePlacement.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

constexpr const char *Section = "VectScale";
constexpr int EdgeZone = 10;

}  // namespace

// The settings pointer may be null; positions are then neither restored nor saved. Init comes last
// because it reads the layout margins and the frame width that are set here.
TFrameRefVect::TFrameRefVect(ViewComplete &view_, platform::IniFile *settings_, QWidget *picture)
    : FloatingFrame(picture), view(view_), settings(settings_) {
    setObjectName("FrameRefVect");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *panelMain = new QFrame(this);
    panelMain->setObjectName("PanelMain");
    panelMain->setAutoFillBackground(true);
    QPalette white = panelMain->palette();
    white.setColor(QPalette::Window, Qt::white);
    panelMain->setPalette(white);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(panelMain);

    QLabel *title = nullptr;
    QFrame *titleRow = frames::MakeFrameTitleRow(
        panelMain, " Reference vector", [this] { CloseVectScale(true); }, title);

    paintBox = new QWidget(panelMain);
    paintBox->setObjectName("PaintBoxScale");
    WatchMouse(title, paintBox);
    auto *mainLayout = new QVBoxLayout(panelMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(titleRow);
    mainLayout->addWidget(paintBox, 1);

    popupMenu = new QMenu(this);
    popupMenu->setObjectName("PopupMenuVs");
    auto add = [this](const char *name, const char *caption, auto handler) {
        QAction *a = popupMenu->addAction(caption, this, handler);
        a->setObjectName(name);
        return a;
    };
    add("MenuItemSetvalue", "Set value", [this] {
        if (openValueWindow)
            openValueWindow();
    });
    popupMenu->addSeparator();
    QAction *fixedValue = add("MenuItemFixedValue", "Fixed value", [this] { MenuItemFixedValueClick(); });
    QAction *fixedLength =
        add("MenuItemFixedLength", "Fixed length", [this] { MenuItemFixedLengthClick(); });
    popupMenu->addSeparator();
    QAction *widths[3] = {
        add("MenuItemWidth1", "Width 1 pxl", [this] { SetRefVectLineWidth("0"); }),
        add("MenuItemWidth2", "Width 2 pxl", [this] { SetRefVectLineWidth("2"); }),
        add("MenuItemWidth3", "Width 3 pxl", [this] { SetRefVectLineWidth("3"); })};
    popupMenu->addSeparator();
    add("MenuItemFont", "Font", [this] { MenuItemFontClick(); });
    for (QAction *a : {fixedValue, fixedLength, widths[0], widths[1], widths[2]})
        a->setCheckable(true);
    // The marks are taken from the view whenever the menu opens, since a click on a checkable
    // action flips its own mark. A width text other than 0, 2 or 3 leaves all three width items
    // unmarked.
    connect(popupMenu, &QMenu::aboutToShow, this, [this, fixedValue, fixedLength, widths] {
        widths[0]->setChecked(view.refVectorWidth == "0");
        widths[1]->setChecked(view.refVectorWidth == "2");
        widths[2]->setChecked(view.refVectorWidth == "3");
        fixedLength->setChecked(view.refVectorFixedLength);
        fixedValue->setChecked(!view.refVectorFixedLength);
    });
    resize(321, 105);
    hide();
    Init();
}

// Sets extraWidth, the difference between the frame's width and the area's. Layout margins of 1
// and 1 with a one-pixel border give 4, so a frame 321 wide holds an area of 317. GetAreaWidth,
// SetAreaWidth and the drag limits all rest on it.
void TFrameRefVect::Init() {
    resizeZone = 0;
    resizeDragging = false;
    // The paint box spans the frame but for its border.
    const QMargins m = layout()->contentsMargins();
    extraWidth = m.left() + m.right() + 2 * frameWidth();
}

int TFrameRefVect::GetMargin(int a, int w) {
    if (w > a + 200)
        return 5;
    // For a = 120 the slope is (5 - 58) / 200 = -0.265. An area 200 wide then gets 60 - 21.2,
    // rounded to a margin of 39, which leaves 122 pixels for the arrow.
    const double d = (5 - (a / 2.0 - 2)) / 200;
    return int(std::nearbyint(w * d + a / 2.0 - a * d));
}

int TFrameRefVect::HeadLength(int shaft) { return shaft < 16 ? shaft * 2 / 3 : 10; }

void TFrameRefVect::GetWidthByValue(const std::string &valueText, int &areaWidth, bool &clipped) {
    bool ok = false;
    double v = 0;
    // A decimal comma is read as a point. Text that is no number counts as length 0, which is not
    // clipped and ends the search below at an area of 121.
    const QString text = QString::fromStdString(valueText).trimmed().left(255);
    v = QString(text).replace(',', '.').toDouble(&ok);
    const double length = ok ? view.ValueToPixels(v) : 0;
    clipped = false;
    if (length > MaxArea - 2 * GetMargin(MinArea, MaxArea)) {
        areaWidth = MaxArea - 2 * GetMargin(MinArea, MaxArea);
        clipped = true;
        return;
    }
    // The inner length at MinArea is 120 - 2 * 60 = 0, so this catches negative lengths. The width
    // 0 tells DrawRefVectOnForm to leave the frame as wide as it is.
    if (length < MinArea - 2 * GetMargin(MinArea, MinArea)) {
        areaWidth = 0;
        clipped = true;
        return;
    }
    // Bisects on the inner length, which grows with the area; hi moves down while the arrow still
    // fits. A length of 100 ends at 186, whose margin of 43 leaves exactly 100, while 185 leaves
    // 99.
    int lo = MinArea, hi = MaxArea;
    areaWidth = lo;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        areaWidth = mid;
        if (2 * GetMargin(MinArea, mid) + int(std::nearbyint(length)) - mid < 1)
            hi = mid;
        else
            lo = mid;
    }
}

void TFrameRefVect::OpenVectScale() {
    if (isVisible() || Locked || view.vectorPairs.empty())
        return;
    const bool placed = settings && frames::RestoreFramePos(*settings, Section, *this);
    // Never placed before: the top right corner, clear of the legend's top left.
    if (!placed && parentWidget())
        move(std::max(0, parentWidget()->width() - width()), 0);
    view.refVectorVisible = true;
    moveTime = 0;
    show();
    raise();
    // Must follow show(), because DrawRefVectOnForm stops before fitting the height while the
    // frame is hidden.
    DrawRefVectOnForm();
    if (refreshCallbacks)
        refreshCallbacks();
}

// The close button passes true and so clears the view's shown flag; DrawVectScale passes false
// when the vectors are gone, and the flag survives. Without vector pairs the flag is kept in
// either case.
void TFrameRefVect::CloseVectScale(bool clearShownFlag) {
    if (isHidden() || Locked)
        return;
    hide();
    if (settings)
        frames::SaveFramePos(*settings, Section, *this);
    if (clearShownFlag && !view.vectorPairs.empty())
        view.refVectorVisible = false;
    if (refreshCallbacks)
        refreshCallbacks();
}

void TFrameRefVect::GetSizes(int &left, int &top, int &frameHeight, int &frameWidth) const {
    left = x();
    top = y();
    frameHeight = height();
    frameWidth = width();
}

void TFrameRefVect::SetSizes(int left, int top, int frameHeight, int frameWidth) {
    setGeometry(frames::FrameBoundsInParent(*this, QRect(left, top, frameWidth, frameHeight)));
    FitInScreen();
    if (settings)
        frames::SaveFramePos(*settings, Section, *this);
}

void TFrameRefVect::FitInScreen() { frames::KeepFrameInParent(*this); }

int TFrameRefVect::GetAreaWidth() const { return width() - extraWidth; }

void TFrameRefVect::SetAreaWidth(int w) { resize(w + extraWidth, height()); }

// Hides the frame directly when the vectors are gone: unlike CloseVectScale it saves no position
// and calls no refresh callback.
void TFrameRefVect::RedrawVectScale() {
    if (isHidden() || view.IsBusyOrMoving())
        return;
    if (view.vectorPairs.empty())
        hide();
    else
        DrawRefVectOnForm();
}

// Works in a fixed order: width from the value (fixed-value mode only), a first drawing that
// yields the needed height, then the frame's height, and a second drawing if the paint box came
// out at another height than the buffer.
void TFrameRefVect::DrawRefVectOnForm() {
    if (!view.refVectorFixedLength) {
        int area;
        bool clipped;
        GetWidthByValue(view.RefVectorText(), area, clipped);
        if (area > 0 && area != GetAreaWidth())
            SetAreaWidth(area);
    }
    // Applies the new width to the child widgets at once, so that the paint box's height read next
    // is current.
    layout()->activate();
    const QSize size(GetAreaWidth(), std::max(paintBox->height(), 1));
    if (buffer.size() != size)
        buffer = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    int needed;
    {
        QPainter canvas(&buffer);
        needed = DrawVectScale(canvas, buffer.rect());
    }
    if (isHidden())
        return;  // closed itself: no vector pairs
    refVectHeight = needed + 20;
    const int titleHeight = height() - paintBox->height();
    // The title takes titleHeight, so at least one pixel row is left for the paint box.
    resize(width(), std::max(refVectHeight, titleHeight + 1));
    layout()->activate();
    if (paintBox->height() != buffer.height() && paintBox->height() > 0) {
        buffer = QImage(GetAreaWidth(), paintBox->height(), QImage::Format_RGB32);
        QPainter canvas(&buffer);
        DrawVectScale(canvas, buffer.rect());
    }
    paintBox->update();
}

// Finds the paint box's place in the parent's coordinates and shifts it by dx, dy, so the arrow
// lands where it is seen on screen, without title or border. save and restore keep the caller's
// pen and font.
void TFrameRefVect::DrawRefVectOnPicture(QPainter &picture, int dx, int dy) {
    if (isHidden())
        return;
    const QPoint at = paintBox->mapTo(this, QPoint(0, 0)) + pos() + QPoint(dx, dy);
    picture.save();
    DrawVectScale(picture, QRect(at, paintBox->size()));
    picture.restore();
}

// Besides drawing, this may close the frame, and it fills in a missing font and an unreadable line
// width in the view. Callers have to check for a hidden frame afterwards.
int TFrameRefVect::DrawVectScale(QPainter &canvas, const QRect &r) {
    if (view.vectorPairs.empty()) {
        CloseVectScale(false);
        return 0;
    }
    canvas.fillRect(r, Qt::white);
    const int m = GetMargin(MinArea, r.width());
    const int x1 = r.left() + m, x2 = r.left() + r.width() - m;
    view.refVectorDrawnText.clear();
    int y0 = 0;
    FontSpec spec;
    if (view.refVectorFont.empty())
        view.refVectorFont = DefaultFontText();
    TextToFont(view.refVectorFont, spec);
    const QColor penColor = ToQColor(TColor(spec.color));
    // With a scale of practically zero no value belongs to the arrow: the label is left out and
    // refVectorDrawnText stays empty.
    if (std::abs(view.VectorScale()) > 1e-100) {
        canvas.setFont(spec.font);
        std::string label;
        // The user's text is kept only if the area really has the width that this value asks for,
        // give or take a pixel. Otherwise the label would name a value the drawn arrow does not
        // show.
        if (!view.refVectorFixedLength) {
            label = view.RefVectorText();
            int area;
            bool clipped;
            GetWidthByValue(label, area, clipped);
            if (clipped || std::abs(area - r.width()) > 1)
                label.clear();
        }
        // In fixed-length mode, or when the value did not fit, the value comes from the shaft's
        // length in pixels and becomes the view's reference text.
        if (label.empty()) {
            label = FormatG12(view.PixelsToValue(std::abs(x1 - x2)));
            view.SetRefVectorText(label);
        }
        const QFontMetrics metrics(spec.font);
        const QString text = QString::fromStdString(label);
        canvas.setPen(penColor);
        canvas.drawText(r.left() + (r.width() - metrics.horizontalAdvance(text)) / 2,
                        r.top() + 4 + metrics.ascent(), text);
        y0 = r.top() + 4 + metrics.height();
        view.refVectorDrawnText = label;
    }
    bool ok = false;
    int width = QString::fromStdString(view.refVectorWidth).toInt(&ok);
    if (!ok) {
        view.refVectorWidth.assign(1, '0'); // a literal here trips a false -Wrestrict in GCC 12
        width = 0;
    }
    canvas.setPen(QPen(penColor, width));
    canvas.drawLine(x1, y0 + 6, x2, y0 + 6);
    const int h = HeadLength(std::abs(x2 - x1));
    // Width 0 draws a one-pixel line and is treated as 1 here. The head opens with the line: its
    // barbs end 2 pixels from the shaft for width 1 and 4 pixels for width 3.
    switch (std::clamp(width, 1, 3)) {
    case 1:
        canvas.drawLine(x2, y0 + 6, x2 - h, y0 + 8);
        canvas.drawLine(x2, y0 + 6, x2 - h, y0 + 4);
        break;
    case 2:
        canvas.drawLine(x2, y0 + 6, x2 - h, y0 + 9);
        canvas.drawLine(x2, y0 + 5, x2 - h, y0 + 2);
        break;
    default:
        canvas.drawLine(x2, y0 + 6, x2 - h, y0 + 10);
        canvas.drawLine(x2, y0 + 6, x2 - h, y0 + 2);
    }
    return y0 + 16;
}

void TFrameRefVect::SetRefVectLineWidth(const std::string &text) {
    view.refVectorWidth = text;
    DrawRefVectOnForm();
    if (redrawView)
        redrawView();
}

void TFrameRefVect::MenuItemFixedValueClick() {
    view.refVectorFixedLength = false;
    if (redrawView)
        redrawView();
    DrawRefVectOnForm();
}

void TFrameRefVect::MenuItemFixedLengthClick() {
    view.refVectorFixedLength = true;
    if (closeValueWindow)
        closeValueWindow();
    if (redrawView)
        redrawView();
    DrawRefVectOnForm();
}

void TFrameRefVect::MenuItemFontClick() {
    FontSpec spec;
    TextToFont(view.refVectorFont.empty() ? DefaultFontText() : view.refVectorFont, spec);
    // The dialog is given only the font, so the colour read from the old text goes back unchanged
    // into the new one. Cancelling leaves the view as it was.
    if (!CommonDialogs().ChooseFont(this, spec.font))
        return;
    view.refVectorFont = FontToText(spec);
    DrawRefVectOnForm();
}

// The zone is decided while the button is up and kept during the drag, so a resize goes on when
// the pointer leaves the edge. Zone 0 moves the frame, 1 resizes it, and 4, the edge in
// fixed-value mode, does neither.
void TFrameRefVect::PaintBoxScaleMouseMove(bool leftDown, QPoint point) {
    if (!leftDown) {
        const bool nearRight = paintBox->width() - point.x() < EdgeZone;
        resizeZone = nearRight ? (view.refVectorFixedLength ? 1 : 4) : 0;
        paintBox->setCursor(resizeZone == 1   ? Qt::SizeHorCursor
                            : resizeZone == 4 ? Qt::ForbiddenCursor
                                              : Qt::ArrowCursor);
        resizeDragging = false;
    }
    if (resizeZone == 0) {
        AnyMouseMove(leftDown, point);
        return;
    }
    if (!leftDown || resizeZone == 4)
        return;
    // The first move with the button down only records where the drag starts.
    if (!resizeDragging) {
        dragStart = point;
        resizeDragging = true;
        return;
    }
    const int dx = point.x() - dragStart.x();
    if (dx == 0)
        return;
    const int w = std::clamp(width() + dx, extraWidth + MinArea, extraWidth + MaxArea);
    const QRect checked = frames::FrameBoundsInParent(*this, QRect(x(), y(), w, refVectHeight));
    setGeometry(checked);
    // The point is relative to the paint box, whose left side stays put, so the start follows the
    // pointer and the next step counts only new movement.
    dragStart.rx() += dx;
    DrawRefVectOnForm();
}

bool TFrameRefVect::eventFilter(QObject *watched, QEvent *event) {
    if (watched == paintBox && event->type() == QEvent::Paint) {
        QPainter p(paintBox);
        p.fillRect(paintBox->rect(), Qt::white);
        // While the view's redraw lock is set the box stays white instead of showing the buffer.
        if (view.redrawLock == 0 && !buffer.isNull())
            p.drawImage(0, 0, buffer);
        return true;
    }
    return FloatingFrame::eventFilter(watched, event);
}

void TFrameRefVect::ShowMenu() { popupMenu->popup(QCursor::pos()); }

}  // namespace viewer
