#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace viewer {

// The variable tabs of the main window: a strip of tabs that wraps into as
// many rows as its width needs (QTabBar has only one row), the current tab in
// the row next to the picture above it. Each tab may carry a mark: 'Y' a user
// variable (blue dot), 'E' values not valid (red dot), anything else none.
class VarTabStrip : public QWidget {
  public:
    explicit VarTabStrip(QWidget *parent = nullptr);

    void SetTabs(const QStringList &names, const QString &marks);
    void Clear() { SetTabs({}, {}); }
    int count() const { return int(names.size()); }
    QString tabText(int index) const { return names.value(index); }
    int currentIndex() const { return current; }
    // Selects without asking Changing; -1 for none. Notifies Changed.
    void setCurrentIndex(int index);
    // Where tab i lies in the widget, at its present width.
    QRect tabRect(int index) const;
    int RowCount() const;

    // A click asks this first (false refuses), then selects and calls Changed.
    std::function<bool()> Changing;
    std::function<void(int index)> Changed;
    std::function<void(QPoint globalPos)> RightClicked;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Rectangles of every tab for the width; rows from the top.
    std::vector<QRect> Layout(int width, int *rows = nullptr) const;
    int TabWidth(int index) const;
    int TabHeight() const;

    QStringList names;
    QString marks;
    int current = -1;
};

}  // namespace viewer
