#pragma once

#include <QLayout>
#include <QList>

namespace viewer {

// A row of panels that wraps into further lines when the width runs out, so
// that a narrow window never clips a control or lays one over its neighbour.
// Every panel keeps its own size. When all fit on one line, the space left
// over goes evenly into the gaps between them, so the first starts at the left
// edge and the last ends at the right one (a lone panel is centred); wrapped
// lines start at the left edge. Hidden panels take no room. The layout owns
// its items.
class RowWrapLayout : public QLayout {
  public:
    RowWrapLayout(QWidget *parent, int spacing);
    ~RowWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

  private:
    // Places the items in `rect` when `apply`; returns the height the lines need.
    int Arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items;
};

}  // namespace viewer
