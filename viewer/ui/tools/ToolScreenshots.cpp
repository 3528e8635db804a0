#include "viewer/ui/tools/ToolScreenshots.h"

#include "viewer/model/VvComplete.h"
#include "viewer/ui/tools/EdIzolines.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/Params.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <cstdio>

namespace viewer {

namespace {

bool Save(QWidget &window, const QString &folder, const char *name) {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString file = folder + "/fieldscope-" + name + ".png";
    const QImage image = window.grab().toImage();
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "No picture of %s in %s.\n", name, qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int WriteToolWindowScreenshots(ViewComplete &view, const QString &folder) {
    int failed = 0;
    auto redraw = [&view] { view.Redraw(); };

    TFormParams *params = TFormParams::ShowFormParams(view, redraw);
    params->findChild<QToolButton *>("SpeedButtonSpectr")->setChecked(true);
    failed += !Save(*params, folder, "flood-options");
    params->close();

    TFormIzolines *contours = TFormIzolines::ShowFormIzolines(view, redraw);
    QApplication::processEvents();
    contours->findChild<QPushButton *>("BitBtnFillValues")->click();
    failed += !Save(*contours, folder, "contours");
    contours->close();

    // The chart frame with the active variable over the first cells.
    TFrameChart chart;
    chart.resize(640, 420);
    std::vector<ChartXYListType> points;
    const int column = view.activeVariable >= 0 && std::size_t(view.activeVariable) < view.nCellValues
                           ? view.activeVariable
                           : 0;
    for (std::int32_t c = 1; view.nCellValues > 0 && c <= std::min<std::int32_t>(view.NCells(), 40); ++c)
        points.push_back({double(c), view.CellValue(c, column), 3, true});
    chart.ShowChartPoints(std::uint16_t(points.size()),
                          TFrameChart::FlagMarkers | TFrameChart::FlagPointsList |
                              TFrameChart::FlagNPoints,
                          points);
    chart.show();
    chart.ShowChartPoints(std::uint16_t(points.size()),
                          TFrameChart::FlagMarkers | TFrameChart::FlagPointsList |
                              TFrameChart::FlagNPoints,
                          points);
    failed += !Save(chart, folder, "chart");
    std::vector<ChartXYListType> pattern;
    for (int angle = -90; angle <= 90; angle += 5)
        pattern.push_back({double(angle), std::cos(angle * 3.14159265358979 / 180), 3, true});
    chart.ShowChartPoints(std::uint16_t(pattern.size()), 200, pattern);
    failed += !Save(chart, folder, "chart-polar");
    return failed;
}

}  // namespace viewer
