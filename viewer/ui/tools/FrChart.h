#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabBar;
class QTimer;
class QToolButton;
class QPushButton;

namespace viewer {

// One point of a chart; an invalid point has no y (a point outside the mesh).
struct ChartXYListType {
    double x = 0;
    double y = 0;
    std::uint16_t size = 3;
    bool valid = true;
};

// The chart frame of the viewer's tool windows: a list of (x, y) points drawn
// with QPainter as an XY chart, a bar chart or a polar diagram, with a points
// list, copies to the clipboard, a readout of the mouse position and an
// optional editor of the number of points that asks the owner to recompute.
// The frame owns its copy of the points and stays hidden until a list of at
// least two points arrives.
class TFrameChart : public QWidget {
  public:
    enum : std::uint8_t {
        FlagBars = 1, FlagMarkers = 2, FlagOwnMarkers = 4, FlagPointsList = 8,
        FlagNPoints = 16, FlagNoXAxis = 32, FlagNoAxisGroups = 64, FlagPolar = 128
    };
    static constexpr int MaxPoints = 1000;

    explicit TFrameChart(QWidget *parent = nullptr);

    void Init();
    void Done();
    void ShowChartPoints(std::uint16_t count, std::uint8_t flags,
                         const std::vector<ChartXYListType> &points);
    void SetChartAxisParts(std::uint16_t xParts, std::uint16_t yParts);
    void GetChartAxisParts(std::uint16_t &xParts, std::uint16_t &yParts) const;
    void ForceChartYMin(double value);
    void ForceChartYMax(double value);
    std::int32_t GetDrawAttempt();
    bool DrawAttemptOk(std::int32_t attempt) const { return attempt == drawAttempt; }
    void PreparePanelWait();
    void SetProgressBar(double fraction);
    void HidePanelWait();
    void ShowAnyway();
    bool CanCloseChart() const;

    // Draw on any canvas of the given size; the screen uses silver and
    // yellow, the clipboard copies white and black.
    void DrawChart(QPainter &canvas, QSize size, QColor background, QColor line);
    void DrawPolar(QPainter &canvas, QSize size, QColor background, QColor line);

    // The owner's callback for a new point count.
    std::function<void(std::uint16_t)> onNewCount;

    // The count timer's step (the 100 ms timer calls it; tests call it directly).
    void TimerApplyNPointsTimer();
    void PlusMinusPoints(int step);

    // The pictures of the last drawing on screen.
    const QImage &ChartImage() const { return chartImage; }
    const QImage &PolarImage() const { return polarImage; }
    QRect DataArea() const { return dataArea; }
    QRect PlotFrame() const { return plotFrame; }
    const std::vector<ChartXYListType> &Points() const { return points; }
    bool YDegenerate() const { return yDegenerate; }

  private:
    class PaintBox;
    friend class PaintBox;

    void BuildLayout();
    void PointsToMemo();
    // Draws the chart on screen now; RedrawChart only while painting is allowed.
    void DrawChartDefault();
    void RedrawChart();
    void RedrawPolar();
    void PaintChartBox(QPainter &painter);
    void PaintPolarBox(QPainter &painter);
    void ChartMouseMove(QPoint at);
    void ChangeXParts(int step);
    void ChangeYParts(int step);
    void ApplyNPoints();
    void ShowTab(int tab, bool visible);
    void CopyChart(bool polar);

    std::vector<ChartXYListType> points;
    std::uint16_t shownCount = 0;
    std::uint8_t flags = 0;
    std::uint16_t xParts = 4, yParts = 4;
    double forcedYMin = 0, forcedYMax = 0;
    bool yMinForced = false, yMaxForced = false;

    QRect plotFrame, dataArea;
    double xScale = 0, xOffset = 0, yScale = 0, yOffset = 0;
    bool yDegenerate = false;

    std::int32_t drawAttempt = 0;
    int busy = 0;
    bool paintAllowed = true;
    bool countWriting = false;
    int applyCountdown = -1;
    std::uint16_t requestedCount = 0;
    std::int32_t waitTick = 0;
    int waitInterval = 500;

    QImage chartImage, polarImage;

    QTabBar *tabControlChart = nullptr;
    PaintBox *paintBoxChart = nullptr;
    PaintBox *paintBoxPolar = nullptr;
    QGroupBox *groupBoxX = nullptr;
    QGroupBox *groupBoxY = nullptr;
    QToolButton *xMinus = nullptr, *xPlus = nullptr, *yMinus = nullptr, *yPlus = nullptr;
    QGroupBox *groupBoxNPoints = nullptr;
    QLineEdit *editNPoints = nullptr;
    QToolButton *applyNPoints = nullptr;
    QLabel *panelChartXY = nullptr;
    QPlainTextEdit *memoPoints = nullptr;
    QWidget *panelWait = nullptr;
    QProgressBar *progressBar = nullptr;
    QTimer *timerApplyNPoints = nullptr;
};

}  // namespace viewer
