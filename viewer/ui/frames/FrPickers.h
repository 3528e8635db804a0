#pragma once

#include "foundation/ColorType.h"

#include <QWidget>

#include <functional>
#include <string>

class QTimer;

namespace viewer {

// Small frames that pick a value by clicking drawn cells. Each paints itself
// and reports a pick through one callback that its owner sets after Init.

// A colour of a palette (kind 0: 16 basic colours, kind 1: 28 colours) or a
// hatch pattern (kind 2: 32 patterns), in two rows of cells. The selected
// colour is kept exactly as set; the cell shown selected is the nearest one.
class TFrameColor : public QWidget {
  public:
    explicit TFrameColor(QWidget *parent = nullptr);

    void Init(int kind);
    void SetSelectedColor(TColor color);
    TColor GetSelectedColor() const { return selectedColor; }
    void SetSelectedHatch(const std::string &hatch);
    std::string GetSelectedHatch() const { return selectedHatch; }
    void EnableColors(bool enabled);
    int SelectedCell() const { return selectedCell; }
    int CellCount() const;
    QRect GetRectByNo(int n) const;

    std::function<void()> onPick;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    int CellsPerRow() const;
    TColor CellColor(int n) const;

    int kind = 0;
    int selectedCell = 0;
    TColor selectedColor = 0;
    std::string selectedHatch;
    bool enabled = true;
    bool pressed = false;
};

// Draws nested one-pixel outlines inward from the rectangle's edge, one per
// letter: D dark grey, F button face, G silver, R red, W white, others black.
void DrawRamka(QPainter &painter, const std::string &letters, QRect rect);

// A row of numbered cells of which one is selected (from 1): a left press on
// another cell selects it and its release reports the pick through onPick.
// The derived frame places the cells (GetRectByNo) and paints them.
class CellPicker : public QWidget {
  public:
    virtual QRect GetRectByNo(int n) const = 0;
    int SelectedCell() const { return selectedCell; }
    void SetHint(const QString &text) { setToolTip(text); }

    std::function<void()> onPick;

  protected:
    using QWidget::QWidget;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    int count = 6;
    int selectedCell = 1;
    bool enabled = true;
    bool pressed = false;
};

// A line width: count cells in one row (layout 1) or two rows of three.
// GetSelectedWidth gives 0 for the first cell (the thinnest line) and the
// cell number otherwise.
class TFrameWidth : public CellPicker {
  public:
    explicit TFrameWidth(QWidget *parent = nullptr);

    void Init(int count, int layout);
    void SetSelectedWidth(int width);
    int GetSelectedWidth() const { return selectedCell == 1 ? 0 : selectedCell; }
    void EnableWidth(bool enabled);
    QRect GetRectByNo(int n) const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    int layout = 1;
};

// A point size: count cells in one row; cell i stands for size i + 1.
class TFrameSize : public CellPicker {
  public:
    explicit TFrameSize(QWidget *parent = nullptr);

    void Init(int count);
    void SetSelectedSize(int size);
    int GetSelectedSize() const { return GetSizeByNo(selectedCell); }
    static int GetSizeByNo(int n) { return n + 1; }
    void EnableSizes(bool enabled);
    QRect GetRectByNo(int n) const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
};

// An arrow pad of eight directions that moves something by pixels: one move
// at the press (1 pixel, 5 with Shift, 20 with Ctrl) and one every 500 ms
// while held; (0, 0) reports the end of a movement 500 ms after the release.
// TimerRepeatTimer runs every 100 ms; tests call it directly.
class TFrameMove : public QWidget {
  public:
    explicit TFrameMove(QWidget *parent = nullptr);

    void Init();
    void SetMoveEnabled(bool enabled);
    bool MoveEnabled() const { return enabled; }
    // Cell of column i and row j (each -1, 0 or 1).
    QRect GetRectByXY(int i, int j) const;
    void ProceedMove();
    void TimerRepeatTimer();
    bool Moving() const { return moving; }

    std::function<void(int dx, int dy)> onMove;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    int dx = 0, dy = 0;
    bool enabled = true;
    bool released = true;
    bool moving = false;
    int repeatCounter = -1;
    bool inTimer = false;
    QTimer *timerRepeat = nullptr;
};

}  // namespace viewer
