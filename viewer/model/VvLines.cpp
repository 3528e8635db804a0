/*
 * Keeps the lines and rectangles a user draws in one table numbered from 1, and draws, picks,
 * edits and stores them. A rubber band collects mouse positions in pixels; when it ends, they are
 * converted to picture units and appended as a new object. LineSegments breaks an object into its
 * sides, and drawing, picking and area selection all work on those. Picking sets selection bits,
 * which the move, delete, colour and width steps then act on. The range of lines last added is
 * kept by number, so deleting resets it.
 */
#include "viewer/model/VvLines.h"

#include "viewer/model/RWUtils.h"
#include "viewer/ui/Dib.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace viewer {

namespace {

constexpr int BandMinimumPixels = 5;
constexpr float PickPixels = 5;

// Elements count from 1, so bit 0 stays unused. Whole is 30 = 2 + 4 + 8 + 16, which makes this
// true for each of the elements 1 to 4.
bool Has(std::uint8_t set, int element) { return set & (1u << element); }

}  // namespace

// Every level ends a running rubber band. Levels other than the transient one also empty the
// table, and ClearAll returns to drawing plain lines.
void ViewLines::Clear(int level) {
    ViewVectors::Clear(level);
    bandActive = false;
    // A transient clear keeps the user's lines; only their selection goes.
    if (level == ClearTransient) {
        for (UserLineItem &line : lines)
            line.selection = 0;
        return;
    }
    lines.clear();
    firstAdded = lastAdded = 0;
    if (level == ClearAll)
        drawKind = DrawKindLine;
}

void ViewLines::AddLine(bool rectangle, std::string &error, float x1, float y1, float x2, float y2) {
    error.clear();
    if (int(lines.size()) >= MaxLines) {
        error = "Too many lines.";
        return;
    }
    UserLineItem line;
    line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
    line.color = currentColor;
    line.width = currentWidth;
    line.rectangle = rectangle;
    lines.push_back(line);
    // The new size is the 1-based number of the line just appended: with 4 lines before, both
    // become 5.
    firstAdded = lastAdded = std::uint16_t(lines.size());
    SetModified();
}

void ViewLines::DeleteLine(int n) {
    if (n < 1 || n > int(lines.size()))
        return;
    lines.erase(lines.begin() + (n - 1));
    // Later lines move down by one number, so a kept range could point at the wrong line. Numbers
    // start at 1, so 0 to 0 matches none.
    firstAdded = lastAdded = 0;
    SetModified();
}

// Fills in the sides of object n and returns how many there are: 1 for a line, 4 for a rectangle,
// 0 for a number out of range, when the arrays stay untouched.
int ViewLines::LineSegments(int n, PointF starts[4], PointF ends[4]) const {
    if (n < 1 || n > int(lines.size()))
        return 0;
    const UserLineItem &l = lines[std::size_t(n - 1)];
    if (!l.rectangle) {
        starts[0] = {l.x1, l.y1};
        ends[0] = {l.x2, l.y2};
        return 1;
    }
    // The stored points are opposite corners. From (0,0) and (4,2) come (0,0), (4,0), (4,2),
    // (0,2); side k starts at corner k and the last side closes back to the first, so the starts
    // are also the corners in selection order.
    const PointF corner[4] = {{l.x1, l.y1}, {l.x2, l.y1}, {l.x2, l.y2}, {l.x1, l.y2}};
    for (int k = 0; k < 4; ++k) {
        starts[k] = corner[k];
        ends[k] = corner[(k + 1) % 4];
    }
    return 4;
}

void ViewLines::DrawLine(int n) {
    if (!canvas || n < 1 || n > int(lines.size()))
        return;
    const UserLineItem &l = lines[std::size_t(n - 1)];
    const bool inverted = selectionHighlight && l.selection != 0;
    QPen pen(ToQColor(l.color));
    pen.setWidth(inverted ? 1 : l.width);
    pen.setStyle(inverted ? Qt::DotLine : Qt::SolidLine);
    // Combining by exclusive or keeps a selected object visible on both light and dark parts of
    // the picture.
    canvas->setCompositionMode(inverted ? QPainter::RasterOp_SourceXorDestination
                                        : QPainter::CompositionMode_SourceOver);
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    auto pixel = [&](PointF p) {
        return QPoint(PixelOf(double(p.x) * scale + xOffset), PixelOf(double(p.y) * scale + yOffset));
    };
    PointF starts[4], ends[4];
    const int count = LineSegments(n, starts, ends);
    for (int k = 0; k < count; ++k)
        canvas->drawLine(pixel(starts[k]), pixel(ends[k]));
    QPen marks = pen;
    // Width 0 is Qt's cosmetic pen, one pixel wide at any line width.
    marks.setWidth(0);
    canvas->setPen(marks);
    // The mark reaches 3 pixels past the line's half width: for width 4, half is 5 and the square
    // has sides of 10.
    const int half = l.width / 2 + 3;
    // A line has two elements; the last two entries are fillers that the loop below does not
    // reach.
    const PointF elements[4] = {starts[0], l.rectangle ? starts[1] : ends[0],
                                l.rectangle ? starts[2] : ends[0], starts[l.rectangle ? 3 : 0]};
    for (int e = 1; e <= (l.rectangle ? 4 : 2); ++e)
        if (Has(l.selection, e)) {
            const QPoint p = pixel(elements[e - 1]);
            canvas->drawRect(p.x() - half, p.y() - half, 2 * half, 2 * half);
        }
    // The mode stays set on the painter, so later drawing would otherwise be inverted too.
    canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ViewLines::Draw(int pass) {
    for (int n = 1; n <= int(lines.size()); ++n) {
        // Asked before each line, so a cancelled pass stops without finishing the table.
        if (PassCancelled(pass))
            return;
        DrawLine(n);
    }
}

// Reverses the mapping used for drawing: with scale 2 and xOffset 10, column 30 gives 10. The
// scale is -1 after a clear, and 1 then takes its place.
PointF ViewLines::PixelToPicture(std::int32_t column, std::int32_t row) const {
    const double pixel = scale > 0 ? double(scale) : 1;
    return {float((column - xOffset) / pixel), float((row - yOffset) / pixel)};
}

// The first call fixes the start, and further calls move the other end until RubberBandEnd. The
// start is also kept in picture units so that its pixel position can be worked out again.
void ViewLines::RubberBandStart(std::int32_t column, std::int32_t row) {
    if (!bandActive) {
        bandActive = true;
        const PointF p = PixelToPicture(column, row);
        bandStartPicture[0] = p.x;
        bandStartPicture[1] = p.y;
        bandStart[0] = bandLast[0] = column;
        bandStart[1] = bandLast[1] = row;
        return;
    }
    if (drawKind == DrawKindStraight) {
        // The smaller movement is dropped. From (10,10) to (60,25) the row moves 15 and the column
        // 50, so the row returns to 10 and the line is horizontal; equal movements give a vertical
        // one.
        if (std::abs(row - bandStart[1]) < std::abs(column - bandStart[0]))
            row = bandStart[1];
        else
            column = bandStart[0];
    } else if (drawKind != DrawKindRectangle) {
        // Follows a zoom or pan since the band started.
        bandStart[0] = std::int32_t(std::nearbyint(bandStartPicture[0] * scale + xOffset));
        bandStart[1] = std::int32_t(std::nearbyint(bandStartPicture[1] * scale + yOffset));
    }
    bandLast[0] = column;
    bandLast[1] = row;
}

void ViewLines::RubberBandEnd(bool add, std::string &error) {
    error.clear();
    if (!bandActive)
        return;
    bandActive = false;
    // Draw kinds above the rectangle use the band without leaving an object behind.
    if (!add || drawKind > DrawKindRectangle)
        return;
    if (std::abs(bandLast[0] - bandStart[0]) < BandMinimumPixels &&
        std::abs(bandLast[1] - bandStart[1]) < BandMinimumPixels)
        return;
    const PointF a = PixelToPicture(bandStart[0], bandStart[1]);
    const PointF b = PixelToPicture(bandLast[0], bandLast[1]);
    AddLine(drawKind == DrawKindRectangle, error, a.x, a.y, b.x, b.y);
}

// Finds the side nearest to the mouse and toggles either one end of it or the whole object. The
// result says that something was hit, even when the click removed a selection.
bool ViewLines::SelectLineAt(std::int32_t column, std::int32_t row) {
    const PointF p = PixelToPicture(column, row);
    // The tolerance is fixed on the screen, so it shrinks in picture units as the zoom grows: at
    // scale 2 it is 2.5.
    const float tolerance = PickPixels / float(scale > 0 ? scale : 1);
    int bestLine = 0, bestSegment = 0;
    float best = 0;
    PointF bestStart, bestEnd;
    for (int n = 1; n <= int(lines.size()); ++n) {
        PointF starts[4], ends[4];
        const int count = LineSegments(n, starts, ends);
        for (int k = 0; k < count; ++k) {
            if (!NearSegmentTest(starts[k], ends[k], p, tolerance))
                continue;
            const float d = PointSegDistSqr(starts[k], ends[k], p);
            // On equal distances the side found first stays, which is the one with the lower line
            // number.
            if (bestLine == 0 || d < best) {
                best = d;
                bestLine = n;
                bestSegment = k + 1;
                bestStart = starts[k];
                bestEnd = ends[k];
            }
        }
    }
    if (bestLine == 0)
        return false;
    auto d2 = [&](PointF q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
    const float ds = d2(bestStart), de = d2(bestEnd);
    const float dm = d2({(bestStart.x + bestEnd.x) / 2, (bestStart.y + bestEnd.y) / 2});
    std::uint8_t &set = lines[std::size_t(bestLine - 1)].selection;
    // The distances are squared, so this asks whether an end is at least twice as near as the
    // middle. On a side 12 long, clicks along the outer 2 at each end pick that end; the rest
    // picks the whole object.
    if (dm / 4 >= ds || dm / 4 >= de) {
        // Emptied first, because the element's bit is part of Whole and the toggle below would
        // clear it instead of selecting the end.
        if (set == UserLineItem::Whole)
            set = 0;
        int element = bestSegment + (de <= ds ? 1 : 0);
        // Side 4 of a rectangle ends at corner 1, not at a fifth corner.
        if (element == 5)
            element = 1;
        set = Has(set, element) ? 0 : std::uint8_t(1u << element);
    } else {
        set = set == UserLineItem::Whole ? 0 : UserLineItem::Whole;
    }
    return true;
}

// Acts on objects whose ends or corners all lie in the area, borders included; one that merely
// crosses it is skipped. Action 'Y' selects, 'N' deselects, and '*' leaves unselected objects
// alone.
void ViewLines::SelectLinesInArea(const std::string &kinds, char action, float left, float top,
                                  float right, float bottom) {
    if (kinds.find('L') == std::string::npos && kinds.find('*') == std::string::npos)
        return;
    auto inside = [&](PointF q) { return left <= q.x && q.x <= right && top <= q.y && q.y <= bottom; };
    for (int n = 1; n <= int(lines.size()); ++n) {
        PointF starts[4], ends[4];
        const int count = LineSegments(n, starts, ends);
        bool all = true;
        for (int k = 0; k < count; ++k)
            all = all && inside(starts[k]) && inside(ends[k]);
        if (!all)
            continue;
        std::uint8_t &set = lines[std::size_t(n - 1)].selection;
        if (action == 'Y')
            set = UserLineItem::Whole;
        else if (action == 'N')
            set = 0;
        else if (action == '*' && set != 0)
            set = count == 4 ? UserLineItem::Whole : std::uint8_t(1u << 1);
    }
}

// Shifts what is selected by a distance in picture units. A dragged rectangle corner takes along
// the two sides that meet there, so the opposite corner stays and the shape remains axis-parallel.
void ViewLines::MoveSelected(float du, float dv) {
    for (UserLineItem &l : lines) {
        const std::uint8_t set = l.selection;
        if (set == 0)
            continue;
        if (l.rectangle) {
            if (set == UserLineItem::Whole) {
                l.x1 += du, l.x2 += du, l.y1 += dv, l.y2 += dv;
            } else if (set == 1u << 1) {
                l.x1 += du, l.y1 += dv;
            } else if (set == 1u << 2) {
                l.x2 += du, l.y1 += dv;
            } else if (set == 1u << 3) {
                l.x2 += du, l.y2 += dv;
            } else if (set == 1u << 4) {
                l.x1 += du, l.y2 += dv;
            }
        } else {
            // Whole contains both bits, so a fully selected line moves at both ends and keeps its
            // length.
            if (Has(set, 1))
                l.x1 += du, l.y1 += dv;
            if (Has(set, 2))
                l.x2 += du, l.y2 += dv;
        }
        SetModified();
    }
}

// Returns whether anything was selected. The view is not marked modified, since selections are not
// written to the file.
bool ViewLines::DeselectAll() {
    bool changed = false;
    for (UserLineItem &l : lines) {
        changed = changed || l.selection != 0;
        l.selection = 0;
    }
    return changed;
}

bool ViewLines::DeleteSelected() {
    const std::size_t before = lines.size();
    // Any selection bit is enough: a line with one selected end is removed entirely.
    std::erase_if(lines, [](const UserLineItem &l) { return l.selection != 0; });
    if (lines.size() == before)
        return false;
    firstAdded = lastAdded = 0;
    SetModified();
    return true;
}

namespace {

// The unused number is there because ChangeObjects passes number and item to its test.
bool Selected(int, const UserLineItem &l) { return l.selection != 0; }

}  // namespace

bool ViewLines::ColorSelected() {
    return ChangeObjects(lines, Selected, [&](UserLineItem &l) { l.color = currentColor; });
}

bool ViewLines::WidthSelected() {
    return ChangeObjects(lines, Selected, [&](UserLineItem &l) { l.width = currentWidth; });
}

bool ViewLines::ColorLastAdded() {
    auto added = [&](int n, const UserLineItem &) { return n >= firstAdded && n <= lastAdded; };
    return ChangeObjects(lines, added, [&](UserLineItem &l) { l.color = currentColor; });
}

bool ViewLines::WidthLastAdded() {
    auto added = [&](int n, const UserLineItem &) { return n >= firstAdded && n <= lastAdded; };
    return ChangeObjects(lines, added, [&](UserLineItem &l) { l.width = currentWidth; });
}

// One routine reads and writes, so the order of the calls is the file layout and must not change
// on one side alone.
void ViewLines::ReadWrite(int kind) {
    ViewVectors::ReadWrite(kind);
    if (kind != KindCategory && kind != KindPolylines)
        return;
    BsMark("Number of lines");
    std::uint16_t count = std::uint16_t(lines.size());
    BsWord(count);
    if (BsMode() == BsRead) {
        // A count beyond the table is a damaged file: nothing is allocated from it.
        if (count > MaxLines) {
            BsSetError(BsBadFormat);
            return;
        }
        lines.assign(count, UserLineItem{});
    }
    // Stops at the first failure, so a short file does not run through the remaining entries.
    for (std::uint16_t n = 1; n <= count && BsOk(); ++n) {
        BsMark("Line#" + std::to_string(n));
        UserLineItem &l = lines[n - 1u];
        BsCoordinate(l.x1);
        BsCoordinate(l.y1);
        BsCoordinate(l.x2);
        BsCoordinate(l.y2);
        std::uint32_t color = std::uint32_t(l.color);
        BsCardinal(color);
        l.color = TColor(color);
        BsWord(l.width);
        char type = l.rectangle ? 'R' : 'L';
        BsChar(type);
        if (BsMode() == BsRead) {
            // When reading, any letter other than 'L' gives a rectangle.
            l.rectangle = type != 'L';
            l.selection = 0;
        }
    }
    // A failed read leaves an empty table instead of half-filled lines.
    if (BsMode() == BsRead && !BsOk())
        lines.clear();
}

}  // namespace viewer
