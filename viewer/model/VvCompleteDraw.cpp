// The drawing side of the complete view: the full pass over the layers,
// repaints and fitting the picture into the paint box.
#include "viewer/model/VvComplete.h"

#include "viewer/model/FntUtils.h"
#include "viewer/ui/Dib.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// Passes in progress over all view objects.
int passesInProgress = 0;

}  // namespace

// Counts the pass twice, for this view and over all views. Each call needs its EndDraw, or the
// view stays busy and passesEnded is not called again.
void ViewComplete::BeginDraw() {
    ++drawPassCount;
    ++passesInProgress;
    UpdatePalette();
}

// The callback called is that of the view whose pass finishes last; the callbacks of views that
// finished earlier are not called.
void ViewComplete::EndDraw() {
    --drawPassCount;
    --passesInProgress;
    if (passesInProgress == 0 && passesEnded)
        passesEnded();
}

void ViewComplete::Redraw() {
    if (redrawLock > 0 || fileWork > 0 || !drawSlot)
        return;
    // A negative scale means no fit has been made yet. ZoomToFit may leave it negative when the
    // picture has no size.
    if (scale < 0)
        ZoomToFit();
    if (fitScale < 0)
        fitScale = scale;
    // The frame must be back in the layers before the pass number is taken, since DrawAll draws
    // what the layers hold.
    if (!RestorePendingFrame())
        return;
    const int pass = drawSlot->NewSlotPass();
    DrawAll(pass);
    if (refreshCallbacks)
        refreshCallbacks();
}

bool ViewComplete::RestorePendingFrame() {
    if (pendingFrame == 0)
        return true;
    // A pass still drawing the other frame stops here.
    if (drawSlot)
        drawSlot->NewSlotPass();
    const int frame = pendingFrame;
    // Cleared before loading, so a redraw started during the load does not load the frame again.
    // After a failure the number is not tried again either.
    pendingFrame = 0;
    return LoadFrame(frame).empty();
}

// Draws from the bottom layer up and asks before each further layer whether the pass is still
// current, so a superseded pass stops between layers.
void ViewComplete::DrawAll(int pass) {
    BeginDraw();
    // The count already includes this pass, so 1 means that no other pass of this view is under
    // way.
    if (drawPassCount == 1 && !quickDraw && drawingNotification)
        drawingNotification(true);
    statusText.clear();
    // Done before any layer is drawn, so that DrawTraces finds recounted traces. A quick draw
    // skips it and uses the traces as they are.
    if (contentKind == ContentResults && !quickDraw)
        RecountTraces(true);
    UpdateActiveScale();
    BeginPass(pass);
    auto current = [&] { return drawSlot && drawSlot->IsCurrentSlotPass(pass); };
    if (contentKind == ContentResults) {
        DrawBlocks(pass);
        if (current())
            DrawVectors(pass);
        if (current())
            DrawAxis(pass);
        if (current())
            ViewLines::Draw(pass);
        if (current())
            ViewTexts::DrawAll(pass);
        // Saved before traces, probes, marker and frame name, so that RedrawProbes can restore a
        // picture free of them.
        if (current())
            drawSlot->SaveSlotPixels(pass, 1);
        if (current())
            DrawTraces(pass);
        if (current())
            DrawProbes(pass);
    } else if (contentKind == ContentPolylines) {
        ViewPolyLines::Draw(pass);
        if (current())
            ViewLines::Draw(pass);
        if (current())
            ViewTexts::DrawAll(pass);
    }
    // Only a pass that is still current shows its picture and hands over the status text.
    if (current()) {
        DrawMarker(pass);
        DrawFrameName(pass);
        drawSlot->ShowSlot();
        if (!quickDraw && statusSink)
            statusSink(statusText);
    }
    // Reached by superseded passes too, which keeps the counters balanced.
    EndDraw();
    if (drawPassCount == 0 && drawingNotification)
        drawingNotification(false);
}

void ViewComplete::RedrawProbes() {
    if (redrawLock > 0 || fileWork > 0 || !drawSlot)
        return;
    // The saved picture belongs to the last finished pass of a frame.
    if (contentKind != ContentResults || IsBusy() || quickDraw || !canvas ||
        !drawSlot->HasSlotPixels(1)) {
        Redraw();
        return;
    }
    // Keeps the slot's present pass number: the IsBusy test above has ruled out a running pass
    // that would need stopping.
    const int pass = drawSlot->SlotPass();
    BeginDraw();
    drawSlot->RestoreSlotPixels(pass, 1);
    DrawTraces(pass);
    if (drawSlot->IsCurrentSlotPass(pass))
        DrawProbes(pass);
    if (drawSlot->IsCurrentSlotPass(pass)) {
        // The restored picture was saved without marker and frame name, so both are drawn again.
        DrawMarker(pass);
        DrawFrameName(pass);
        drawSlot->ShowSlot();
    }
    EndDraw();
}

namespace {

// Frame numbers start at 1, and the caller must have checked the range. The spaces count towards
// the measured width.
QString FrameNameText(const std::vector<FrameItemType> &frames, int frame) {
    return " " + QString::fromStdString(frames[std::size_t(frame - 1)].name) + " ";
}

QFont FrameNameQFont(const std::string &text) {
    FontSpec spec;
    TextToFont(text, spec);
    return spec.font;
}

}  // namespace

QRect ViewComplete::FrameNameBox(QPoint &textAt) const {
    if (frameNameCorner < 1 || frameNameCorner > 4 || !canvas || !paintBox || currentFrame < 1 ||
        currentFrame > frames.size())
        return {};
    // Measured for the canvas's device, as in DrawFrameName, so that box and text agree in size.
    const QFontMetrics metrics(FrameNameQFont(frameNameFont), canvas->device());
    const QString text = FrameNameText(frames, currentFrame);
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    const QSize size = paintBox->PaintBoxSize();
    const bool right = frameNameCorner == 2 || frameNameCorner == 4;
    const bool bottom = frameNameCorner == 1 || frameNameCorner == 2;
    const QPoint corner(right ? size.width() - w : 0, bottom ? size.height() - h : 0);
    textAt = corner + QPoint(1, 1);
    return QRect(corner, QSize(w + 2, h + 2));
}

void ViewComplete::DrawFrameName(int pass) {
    QPoint textAt;
    const QRect box = FrameNameBox(textAt);
    // An empty box also covers a missing canvas, which the lines below use unchecked.
    if (box.isEmpty() || !drawSlot->IsCurrentSlotPass(pass))
        return;
    const QFont font = FrameNameQFont(frameNameFont);
    canvas->setPen(Qt::black);
    canvas->setBrush(Qt::white);
    // The outline reaches one pixel beyond the rectangle's width and height, so an 82 x 18 box is
    // drawn as 81 x 17 to cover just its own pixels.
    canvas->drawRect(box.adjusted(0, 0, -1, -1));
    canvas->setFont(font);
    // drawText takes the baseline, while textAt is the top of the text; the ascent makes up the
    // difference.
    canvas->drawText(textAt.x(), textAt.y() + QFontMetrics(font, canvas->device()).ascent(),
                     FrameNameText(frames, currentFrame));
    canvas->setBrush(Qt::NoBrush);
}

void ViewComplete::SetDragging(bool dragging) {
    selectionHighlight = dragging;
    UpdateStaleTextValues();
}

// Without a slot the point is only remembered, and a later pass draws it.
void ViewComplete::SetMarker(bool right, double x, double y) {
    markerRight = right;
    markerX = float(x);
    markerY = float(y);
    markerShown = true;
    if (!drawSlot)
        return;
    DrawMarker(drawSlot->SlotPass());
    drawSlot->ShowSlot();
}

void ViewComplete::DrawMarker(int pass) {
    if (!markerShown)
        return;
    double u, v;
    // The half is passed on separately, so the projection takes the distance from the axis: -3 on
    // the left projects as 3 with side 1.
    Project(std::abs(markerX), markerY, u, v);
    std::int32_t column, row;
    WorldToScreen(u, v, column, row);
    DrawPointCross(pass, markerRight ? 2 : 1, 2, column, row);
}

// Reading resets the flag, so a second call gives false until SetMarker is called again.
bool ViewComplete::TakeMarkerShown() {
    const bool shown = markerShown;
    markerShown = false;
    return shown;
}

// Inverts pixel = value * scale + offset. With scale 2 and xOffset 100, pixel 140 is kept as 20,
// and SelectedAreaPixels turns it back into 140.
void ViewComplete::FixSelectedArea(const QRect &pixels) {
    const double s = scale > 0 ? double(scale) : 1;
    SetSelectedArea((pixels.left() - xOffset) / s, (pixels.top() - yOffset) / s, (pixels.right() - xOffset) / s,
                    (pixels.bottom() - yOffset) / s);
}

// The corners may come in any order. A coordinate that is NaN or infinite leaves the area hidden.
void ViewComplete::SetSelectedArea(double u1, double v1, double u2, double v2) {
    selectedArea[0] = std::min(u1, u2);
    selectedArea[1] = std::min(v1, v2);
    selectedArea[2] = std::max(u1, u2);
    selectedArea[3] = std::max(v1, v2);
    selectedAreaShown = std::isfinite(u1) && std::isfinite(v1) && std::isfinite(u2) && std::isfinite(v2);
}

void ViewComplete::ClearSelectedArea() { selectedAreaShown = false; }

QRect ViewComplete::SelectedAreaPixels() const {
    if (!selectedAreaShown || !(scale > 0))
        return {};
    // Far beyond any paint box, a zoom far in stays a rectangle off it.
    const auto pixel = [this](double v, float offset) {
        // Clamped before the cast, because converting a double outside the range of int is
        // undefined. Even the widest area, 2e9 pixels, still fits an int.
        return int(std::clamp(std::nearbyint(v * scale + offset), -1e9, 1e9));
    };
    QRect area;
    area.setCoords(pixel(selectedArea[0], xOffset), pixel(selectedArea[1], yOffset), pixel(selectedArea[2], xOffset),
                   pixel(selectedArea[3], yOffset));
    return area;
}

void ViewComplete::DrawSelectedArea(QPainter &painter) const {
    const QRect area = SelectedAreaPixels();
    // Only the missing area is null: the corners are sorted, so an area shrunk to one pixel is
    // still drawn.
    if (area.isNull())
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.restore();
}

void ViewComplete::Paint() {
    if (fileWork > 0 || redrawLock > 0 || !drawSlot)
        return;
    painting = true;
    // An unchanged size needs no drawing, only the slot's picture again.
    if (drawSlot->SlotSizeChanged())
        Redraw();
    else
        drawSlot->ShowSlot();
    painting = false;
}

void ViewComplete::ZoomToFit() {
    if (!paintBox)
        return;
    const QSize size = paintBox->PaintBoxSize();
    // Ordered by axis (left, right, top, bottom), unlike the extents, which hold x0, y0, x1, y1.
    clipBox[0] = 0;
    clipBox[1] = size.width();
    clipBox[2] = 0;
    clipBox[3] = size.height();
    ComputeExtents();
    ComputeFit(size.width(), size.height(), extents);
}

// Takes the smaller of the horizontal and vertical fits. For 800 x 600 pixels, extents 0, 0, 10, 5
// and both halves shown, the fits are 40 and 120, so scale is 38, yOffset 205 and xOffset 400.
void ViewComplete::ComputeFit(int width, int height, const float pictureExtents[4]) {
    const double x0 = pictureExtents[0], y0 = pictureExtents[1];
    const double x1 = pictureExtents[2], y1 = pictureExtents[3];
    const bool bothHalves = RightHalfShown() && LeftHalfShown();
    double fit = -1;  // none
    if (std::abs(x1 - x0) > 0.001) {
        // A symmetric picture that does not reach right of the axis has no
        // width to fit.
        if (!bothHalves)
            fit = width / (x1 - x0);
        else if (x1 > 0)
            fit = width / x1 / 2;
    }
    if (std::abs(y1 - y0) > 0.001) {
        const double vertical = height / (y1 - y0);
        // A negative fit means that the width gave none, so the height decides alone.
        if (fit < 0 || vertical < fit)
            fit = vertical;
    }
    if (fit <= 0)
        return;
    // The factor leaves 5% of the tighter direction free, shared between both sides.
    scale = float(0.95 * fit);
    // Puts the middle of y0 and y1 at half the height.
    yOffset = float(std::nearbyint((height - (y0 + y1) * scale) / 2));
    if (bothHalves)
        xOffset = float(std::nearbyint(width / 2.0));
    else if (LeftHalfShown())
        xOffset = float(std::nearbyint((width + (x0 + x1) * scale) / 2));
    else
        xOffset = float(std::nearbyint((width - (x0 + x1) * scale) / 2));
}

}  // namespace viewer
