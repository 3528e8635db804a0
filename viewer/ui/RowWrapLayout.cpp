/*
 * Lays panels out left to right and breaks the line when the next one would pass the right edge.
 * Arrange does both the measuring and the placing: heightForWidth runs it without moving anything,
 * setGeometry runs it for real, so the height promised and the lines drawn follow the same breaks.
 * Sizes come from ItemSize throughout, and empty items are left out of each calculation.
 */
#include "viewer/ui/RowWrapLayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace viewer {

namespace {

// The size hint, raised in either direction where the item's minimum is larger.
QSize ItemSize(const QLayoutItem &item) { return item.sizeHint().expandedTo(item.minimumSize()); }

}  // namespace

RowWrapLayout::RowWrapLayout(QWidget *parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

RowWrapLayout::~RowWrapLayout() {
    // takeAt unlinks the item before it is deleted and gives nullptr once the list is empty, which
    // ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RowWrapLayout::addItem(QLayoutItem *item) { items.append(item); }

int RowWrapLayout::count() const { return int(items.size()); }

QLayoutItem *RowWrapLayout::itemAt(int index) const {
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem *RowWrapLayout::takeAt(int index) {
    // The item leaves the list without being deleted; from here on the caller owns it.
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

Qt::Orientations RowWrapLayout::expandingDirections() const { return {}; }

bool RowWrapLayout::hasHeightForWidth() const { return true; }

int RowWrapLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize RowWrapLayout::minimumSize() const {
    // The widest panel alone on its line.
    QSize size;
    // The height is that of the tallest single panel, not of the wrapped lines; that one depends
    // on the width and comes from heightForWidth.
    for (const QLayoutItem *item : items)
        if (!item->isEmpty())
            size = size.expandedTo(ItemSize(*item));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize RowWrapLayout::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : items)
        if (!item->isEmpty()) {
            const QSize size = ItemSize(*item);
            width += size.width();
            height = std::max(height, size.height());
            ++shown;
        }
    const QMargins m = contentsMargins();
    // Three shown panels have two gaps; the max keeps the count at 0 when nothing is shown.
    return {width + std::max(shown - 1, 0) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

void RowWrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int RowWrapLayout::Arrange(const QRect &rect, bool apply) const {
    // Only the left, top and width of the area are used below, so heightForWidth can pass a height
    // of 0.
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    std::vector<QLayoutItem *> shown;
    for (QLayoutItem *item : items)
        if (!item->isEmpty())
            shown.push_back(item);
    int total = 0;
    for (const QLayoutItem *item : shown)
        total += ItemSize(*item).width();
    // The size is unsigned: taking off min(size, 1) instead of 1 keeps an empty row at 0 gaps
    // rather than wrapping round.
    const bool oneLine = total + int(shown.size() - std::min<std::size_t>(shown.size(), 1)) * gap <= area.width();
    int y = area.top();
    std::size_t first = 0;
    while (first < shown.size()) {
        // As many panels as fit, and at least one.
        std::size_t end = first + 1;
        // The first panel is taken without a test. One wider than the area gets a line to itself,
        // and the outer loop is sure to advance.
        int used = ItemSize(*shown[first]).width();
        while (end < shown.size() && used + gap + ItemSize(*shown[end]).width() <= area.width()) {
            used += gap + ItemSize(*shown[end]).width();
            ++end;
        }
        int lineHeight = 0;
        for (std::size_t i = first; i < end; ++i)
            lineHeight = std::max(lineHeight, ItemSize(*shown[i]).height());
        if (apply) {
            const int n = int(end - first);
            // Spread over the gaps on one line; wrapped lines start at the left
            // edge, so that their panels stand in columns.
            const int left = oneLine ? std::max(area.width() - used, 0) : 0;
            int x = area.left() + (n == 1 ? left / 2 : 0);
            // With 3 panels and 7 pixels left over there are 2 gaps: they grow by 4 and 3, and the
            // last panel ends at the right edge.
            for (int i = 0; i < n; ++i) {
                QLayoutItem *item = shown[first + std::size_t(i)];
                const QSize size = ItemSize(*item);
                // Lower panels are centred in the height of their line.
                item->setGeometry(QRect(x, y + (lineHeight - size.height()) / 2, size.width(), size.height()));
                x += size.width() + gap;
                // The left-over pixels, the first gaps taking one more.
                if (n > 1)
                    x += left / (n - 1) + (i < left % (n - 1) ? 1 : 0);
            }
        }
        y += lineHeight + gap;
        first = end;
    }
    // y stands one gap beyond the last line. Lines of 20 and 30 with a gap of 5 bring it to top +
    // 60, so the height is 55.
    const int linesHeight = shown.empty() ? 0 : y - gap - area.top();
    const QMargins m = contentsMargins();
    return linesHeight + m.top() + m.bottom();
}

}  // namespace viewer
