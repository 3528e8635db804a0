/*
 * Draws a wrapping strip of tabs and turns clicks into a selection. Layout works out the tab
 * rectangles afresh at each call, and painting, hit testing, tabRect and the height all rest on
 * it, so what is drawn is also what is clicked. A left click passes Changing and then
 * setCurrentIndex, which reports through Changed; SetTabs may move the selection without reporting
 * it.
 */
#include "viewer/ui/VarTabStrip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace viewer {

namespace {

constexpr int Padding = 10;  // each side of a tab's text
constexpr int MarkSize = 8;

}  // namespace

VarTabStrip::VarTabStrip(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a parent layout ask heightForWidth, since the number of rows depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VarTabStrip::SetTabs(const QStringList &tabNames, const QString &tabMarks) {
    names = tabNames;
    marks = tabMarks;
    // Keeps the index where it can: 5 with three new tabs becomes 2, and -1 becomes 0 as soon as
    // there are tabs. Changed is not called, so the caller must act on the new selection itself.
    current = names.isEmpty() ? -1 : std::clamp(current, 0, int(names.size()) - 1);
    updateGeometry();
    update();
}

void VarTabStrip::setCurrentIndex(int index) {
    // Selecting the current tab again ends here, so a Changed handler that sets the same index
    // does not loop.
    if (index < -1 || index >= count() || index == current)
        return;
    // Set before Changed is called, so that the handler reads the new index from currentIndex.
    current = index;
    update();
    if (Changed)
        Changed(current);
}

int VarTabStrip::TabHeight() const { return fontMetrics().height() + 8; }

int VarTabStrip::TabWidth(int index) const {
    // marks may be shorter than names; tabs beyond its end have no mark.
    const bool marked = index < marks.size() && (marks[index] == 'Y' || marks[index] == 'E');
    // Must agree with paintEvent: a marked tab is 10 + 8 + 4 + text + 10 wide.
    return fontMetrics().horizontalAdvance(names[index]) + 2 * Padding +
           (marked ? MarkSize + 4 : 0);
}

std::vector<QRect> VarTabStrip::Layout(int width, int *rows) const {
    std::vector<QRect> rects;
    const int h = TabHeight();
    int x = 0, row = 0;
    for (int i = 0; i < count(); ++i) {
        // A tab wider than the strip is cut to the strip's width; the max keeps it at least 1
        // pixel wide.
        const int w = std::min(TabWidth(i), std::max(width, 1));
        // x > 0 keeps the first tab of a row from breaking again and leaving an empty row.
        if (x > 0 && x + w > width) {
            x = 0;
            ++row;
        }
        rects.emplace_back(x, row * h, w, h);
        x += w;
    }
    if (rows != nullptr)
        *rows = count() == 0 ? 0 : row + 1;
    // The row of the current tab goes to the top, next to the picture.
    if (current >= 0 && row > 0) {
        // Taken before the loop moves anything. With tops 0, 20, 40 and the current tab at 20, its
        // row goes to 0, the row at 0 goes down to 20 and the one at 40 stays.
        const int currentTop = rects[std::size_t(current)].top();
        for (QRect &r : rects)
            if (r.top() == currentTop)
                r.moveTop(0);
            else if (r.top() < currentTop)
                r.translate(0, h);
    }
    return rects;
}

QRect VarTabStrip::tabRect(int index) const {
    if (index < 0 || index >= count())
        return {};
    return Layout(width())[std::size_t(index)];
}

int VarTabStrip::RowCount() const {
    int rows = 0;
    Layout(width(), &rows);
    return rows;
}

int VarTabStrip::heightForWidth(int width) const {
    int rows = 0;
    Layout(width, &rows);
    // Without tabs the strip still keeps the height of one row.
    return std::max(rows, 1) * TabHeight() + 2;
}

// Until the widget has a width, the rows are counted for 400 pixels.
QSize VarTabStrip::sizeHint() const { return {400, heightForWidth(width() > 0 ? width() : 400)}; }

QSize VarTabStrip::minimumSizeHint() const { return {50, heightForWidth(width())}; }

void VarTabStrip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Another width may need another number of rows.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void VarTabStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const std::vector<QRect> rects = Layout(width());
    const QPalette &pal = palette();
    for (int i = 0; i < count(); ++i) {
        // A one-pixel outline reaches one pixel beyond the rectangle at the right and bottom; the
        // cut keeps it inside the tab.
        const QRect r = rects[std::size_t(i)].adjusted(0, 0, -1, -1);
        const bool selected = i == current;
        painter.setPen(pal.color(QPalette::Mid));
        painter.setBrush(selected ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
        painter.drawRect(r);
        int textLeft = r.left() + Padding;
        if (i < marks.size() && (marks[i] == 'Y' || marks[i] == 'E')) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(marks[i] == 'E' ? QColor(Qt::red) : QColor(Qt::blue));
            painter.drawEllipse(textLeft, r.center().y() - MarkSize / 2, MarkSize, MarkSize);
            textLeft += MarkSize + 4;
        }
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, names[i]);
    }
}

void VarTabStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        if (count() > 0 && RightClicked)
            RightClicked(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const std::vector<QRect> rects = Layout(width());
    for (int i = 0; i < count(); ++i)
        if (rects[std::size_t(i)].contains(event->position().toPoint())) {
            // Changing is asked only for a tab other than the current one; when it is not set, the
            // click is accepted.
            if (i != current && (!Changing || Changing()))
                setCurrentIndex(i);
            return;
        }
}

}  // namespace viewer
