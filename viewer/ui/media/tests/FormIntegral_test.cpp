/*
 * Tests the window that tabulates and charts a series of LED results, together with the helper
 * that pads its axis ranges. The window tests fill a ViewIntegral point by point, build the form
 * on it, then find the widgets by object name and compare cells, graph data, clipboard text and
 * saved files. Message boxes go to a recording dialog service, so their texts can be checked in
 * the order they came.
 */
#include "foundation/FDialogs.h"
#include "viewer/model/VVInteg.h"
#include "viewer/ui/media/FormIntegral.h"
#include "viewer/ui/tools/tests/CutSaves.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>
#include <gtest/gtest.h>

namespace viewer {
namespace {

// Replaces the dialog service for its lifetime and puts the former one back on destruction.
// Declare it before the form: locals are destroyed in reverse, so it then outlives the form.
class RecordedBoxes final : public DialogService {
  public:
    RecordedBoxes() : previous(SetDialogService(this)) {}
    ~RecordedBoxes() override { SetDialogService(previous); }
    // Answers at once, so no test waits for a click; the caption goes first, as in "Integral:
    // Table has been copied to clipboard."
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        boxes << caption + ": " + text;
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    QStringList boxes;

  private:
    DialogService *previous;
};

// Three results files of an LED at 10, 20 and 30 mA.
void FillSeries(ViewIntegral &view, bool withCurrent) {
    // Paired by index: the first point is 10 mA, -2 V and 1 mW. The negative voltage makes the
    // left axis reach below zero.
    const double u[] = {-2, 2.5, 2.9}, power[] = {1, 4, 6}, j[] = {10, 20, 30};
    for (int k = 0; k < 3; ++k) {
        view.NextPoint();
        if (withCurrent)
            view.AddValue("J = " + std::to_string(j[k]));
        view.AddValue("U = " + std::to_string(u[k]));
        view.AddValue("OutputPower = " + std::to_string(power[k]));
        // A decimal comma on purpose: the table must show it as "0.5".
        view.AddValue("Eff2 = 0,5");
    }
    view.ComputeDerived();
}

TEST(IntegralAxisRange, KeepsNegativeValuesInsideAndSpansAConstant) {
    struct Case {
        double min, max, lower, upper;
    };
    // Each bound moves outwards by a tenth of its own size: -2..4 gives -2.2..4.4, while 1..3
    // gives 0.9..3.3 because a positive minimum shrinks. 0..0 has no size to scale, so it becomes
    // -0.5..0.5.
    const Case cases[] = {{-2, 4, -2.2, 4.4}, {1, 3, 0.9, 3.3}, {-5, -1, -5.5, -0.9}, {5, 5, 4.5, 5.5}, {0, 0, -0.5, 0.5}};
    for (const Case &c : cases) {
        double lower, upper;
        IntegralAxisRange(c.min, c.max, lower, upper);
        EXPECT_DOUBLE_EQ(lower, c.lower) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(upper, c.upper) << c.min << ".." << c.max;
    }
}

TEST(IntegralWindow, TabulatesAndChartsTheSeries) {
    ViewIntegral view;
    FillSeries(view, true);
    TFormIntegral form(view);
    auto *table = form.findChild<QTableWidget *>("StringGridTable");
    // Fatal, because the loop below dereferences a header item for each of the five columns.
    ASSERT_EQ(table->columnCount(), 5);
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList headers = {"Current, mA", "Bias, V", "Output Power, mW", "", "Diff. Res., Ohm"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers[c]) << c;
    EXPECT_EQ(table->item(0, 1)->text(), "-2");
    EXPECT_EQ(table->item(2, 3)->text(), "0.5");

    auto *chart = form.findChild<QCustomPlot *>("Chart1");
    QCPGraph *voltage = chart->graph(0), *power = chart->graph(1);
    ASSERT_EQ(voltage->data()->size(), 3);
    EXPECT_DOUBLE_EQ(voltage->data()->at(0)->key, 10);
    EXPECT_EQ(power->valueAxis(), chart->yAxis2);
    EXPECT_LT(chart->yAxis->range().lower, -2);
    EXPECT_GT(chart->yAxis->range().upper, 2.9);
    EXPECT_TRUE(chart->yAxis2->visible());
    EXPECT_EQ(chart->yAxis2->label(), "Output Power, mW");

    // No "R" in the results: the differential resistance is "ROLD" alone.
    form.findChild<QTabBar *>("TabControlChart")->setCurrentIndex(4);
    // Graph 0 stays empty here, so graph 1, on the right axis in the first tab, must now use the
    // left one.
    EXPECT_EQ(chart->graph(0)->data()->size(), 0);
    ASSERT_EQ(chart->graph(1)->data()->size(), 3);
    EXPECT_EQ(chart->graph(1)->valueAxis(), chart->yAxis);
    EXPECT_FALSE(chart->yAxis2->visible());
    EXPECT_FALSE(chart->legend->visible());
    const double rold = chart->graph(1)->data()->at(2)->value;
    EXPECT_GE(rold, chart->yAxis->range().lower);
    EXPECT_LE(rold, chart->yAxis->range().upper);
}

// The current supplies the chart keys, so without it neither graph gets a point, though the three
// rows remain.
TEST(IntegralWindow, WithoutTheCurrentTheChartsAreEmptyButTheTableIsFilled) {
    ViewIntegral view;
    FillSeries(view, false);
    TFormIntegral form(view);
    EXPECT_EQ(form.findChild<QTableWidget *>("StringGridTable")->rowCount(), 3);
    auto *chart = form.findChild<QCustomPlot *>("Chart1");
    EXPECT_EQ(chart->graph(0)->data()->size(), 0);
    EXPECT_EQ(chart->graph(1)->data()->size(), 0);
}

TEST(IntegralWindow, CopiesAndSavesTheTableAndReportsAFailedWrite) {
    RecordedBoxes boxes;
    ViewIntegral view;
    FillSeries(view, true);
    TFormIntegral form(view);
    form.findChild<QTabWidget *>("PageControlMain")->setCurrentIndex(1);
    QTest::mouseClick(form.findChild<QPushButton *>("BitBtnPointsToClipboard"), Qt::LeftButton);
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("Current, mA\tBias, V\tOutput Power, mW\t\tDiff. Res., Ohm\r\n10\t-2\t1\t0.5\t")) << text.toStdString();
    // One header and three rows: the last row ends with a line break too.
    EXPECT_EQ(text.count("\r\n"), 4);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], "Integral: Table has been copied to clipboard.");

    QTemporaryDir dir;
    EXPECT_TRUE(form.SaveTableTo(dir.filePath("table.txt")));
    QFile saved(dir.filePath("table.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Opened without text mode, so the line ends are compared as written.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), form.TableText());

    // The folder "missing" is never created, so the file cannot be opened.
    const QString blocked = dir.filePath("missing/table.txt");
    EXPECT_FALSE(form.SaveTableTo(blocked));
    EXPECT_FALSE(QFile::exists(blocked));
    // Two boxes in all, the copy and this failure: the successful save showed none.
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].startsWith("Integral: Cannot write the file " + blocked)) << boxes.boxes[1].toStdString();
}


// A table cut early or in its last buffer keeps the earlier file; the box
// names the file and the cause.
TEST(IntegralWindow, ACutTableKeepsTheEarlierOne) {
    RecordedBoxes boxes;
    ViewIntegral view;
    FillSeries(view, true);
    TFormIntegral form(view);
    QTemporaryDir dir;
    // The helper saves through the first callback and reads the number of boxes through the
    // second.
    testing::ExpectCutSavesKeepTheEarlierFile(
        dir.path(), [&form](const QString &file) { return form.SaveTableTo(file); },
        [&boxes] { return std::size_t(boxes.boxes.size()); });
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.back(), "Integral: Cannot write the file " + dir.path() + "/earlier.txt: File too large.");
}

}  // namespace
}  // namespace viewer
