/*
 * Tests the results window on numbers put in by hand, without running the solver. A test first
 * calls FillRunResults for the pages of the whole run, then ShowElementResults for the curves of
 * one element, and afterwards looks at the pages and curves or saves a page as a table. The window
 * works on the fixture's OResult, so a test can change or clear the data and fill the pages again.
 * Messages about failed saves are gathered in a vector.
 */
#include "circuit/Binders.h"
#include "circuit/OResult.h"
#include "circuit/ui/CircuitCharts.h"
#include "circuit/ui/FormResults.h"
#include "platform/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <qcustomplot.h>

namespace {

const std::string BinDir = LUCIDRA_BIN_DIR;

// Finds a curve by its object name within one chart. The chart is tested in the loop condition, so
// a missing chart and a missing curve end in the same recorded failure and null.
QCPGraph *Series(QWidget &root, const char *chartName, const char *name) {
    auto *chart = root.findChild<QCustomPlot *>(QString::fromLatin1(chartName));
    for (int i = 0; chart && i < chart->graphCount(); ++i)
        if (chart->graph(i)->objectName() == QLatin1String(name))
            return chart->graph(i);
    ADD_FAILURE() << name;
    return nullptr;
}

// Takes only the values in key order, the times or wavelengths are left out.
std::vector<double> Values(const QCPGraph *graph) {
    std::vector<double> values;
    for (const QCPGraphData &point : *graph->data())
        values.push_back(point.value);
    return values;
}

// Splits at CR LF, so a table with bare line feeds would come back as a single line. The empty
// piece after the last line end is skipped, which makes the count equal to the header plus the
// samples. A missing file gives one marker line instead of none.
QStringList Lines(const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {"<missing>"};
    return QString::fromUtf8(in.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

}  // namespace

// Three time points of two nodes and one element, the light power and a
// spectrum of five values; the window on a panel of its own.
struct ResultsWindow : ::testing::Test {
    void SetUp() override {
        libs.Bind(BinDir + "/casedeck");
        ASSERT_TRUE(libs.rw.IsLoaded());
        // Three times, two nodes, one element. Samples count from 1, so the first value of each
        // series below is only a filler. Series 0 of the nodes holds the times 0, 1 and 2, and
        // series 0 of the elements the light power. The current of element 1 is in amperes.
        results.AllocResultSeries(3, 2, 1);
        results.nodeSeries[0] = {0, 0, 1, 2};
        results.nodeSeries[1] = {0, 5, 5, 5};
        results.nodeSeries[2] = {0, 2, -1, 3};
        results.elementSeries[1] = {0, 0.1, -0.05, 0.2};
        results.elementSeries[0] = {0, 100, 200, 340};  // mW
        // The argument is the last index, so there are five values from 0 to 4. Over 400 to 800
        // they lie 100 apart.
        results.AllocSpectrum(4);
        results.spectrum = {0.5, 1, 0.3, 0.2, 0.1};
        results.spectrumMin = 400;
        results.spectrumMax = 800;
        results.report = {u"Line 1", u"Line 2"};
        panel.resize(900, 600);
        panel.show();
        // The window takes its place from the panel's, so the panel is sized and shown first.
        window.PlaceOnOwner();
    }
    QString Saved(int page, const char *name) {
        // SaveChart writes the page that is in front, so the page is chosen before the call.
        window.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(page);
        const QString file = QDir(folder.path()).filePath(name);
        EXPECT_TRUE(window.SaveChart(file.toStdU16String())) << name;
        return file;
    }

    electric::CircuitLibs libs;
    OResult results;
    QWidget panel;
    std::vector<std::u16string> boxes;
    // Declared after the results, the libraries, the boxes and the panel it is given, so it goes
    // away before them. Binding the libraries waits until SetUp.
    TForm1 window{results, libs.rw, [this](const std::u16string &text, const std::u16string &) { boxes.push_back(text); },
                  &panel};
    QTemporaryDir folder;
};

// The run's pages, an element's curves (a diode's voltage cut at zero, the
// direction flipping both curves) and the report page in front.
TEST_F(ResultsWindow, PagesAndCurves) {
    window.FillRunResults();
    // Element 1 lies between nodes 1 and 2, followed by kind 1, direction 1 and ID 5. The ID
    // appears in the chart's title, and an ID of 0, used below, leaves the title bare.
    window.ShowElementResults(1, 1, 2, 1, 1, 5);
    window.ShowPage(TForm1::Result);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ActivePage(), TForm1::Result);
    // A window of its own, placed at the panel's top right.
    EXPECT_TRUE(window.isWindow());
    const QPoint corner = panel.mapToGlobal(QPoint(panel.width(), 0));
    EXPECT_EQ(window.geometry().x() + window.width(), corner.x() - 5);
    EXPECT_EQ(window.geometry().y(), corner.y() + 5);
    for (int page : {TForm1::Contact, TForm1::LedPower, TForm1::Spectrum, TForm1::Result})
        EXPECT_TRUE(window.PageVisible(page)) << page;
    EXPECT_FALSE(window.PageVisible(TForm1::Watch));
    EXPECT_EQ(ChartTitle(*window.findChild<QCustomPlot *>("Chart1")), "Voltage(ID=5)");
    EXPECT_EQ(ChartTitle(*window.findChild<QCustomPlot *>("Chart5")), "Spectrum");

    // The voltage is node 2 minus node 1: 2 - 5 = -3, -1 - 5 = -6 and 3 - 5 = -2. The current is
    // drawn in mA, so 0.1 A becomes 100.
    EXPECT_EQ(Values(Series(window, "Chart1", "Series1")), (std::vector<double>{-3, -6, -2}));
    EXPECT_EQ(Values(Series(window, "Chart2", "FastLineSeries1")), (std::vector<double>{100, -50, 200}));
    EXPECT_EQ(Values(Series(window, "Chart1", "Series2")), (std::vector<double>{0.001, 0, 0}));
    // Kind 3 is the diode. The same three voltages are negative, so each is drawn as 0.
    window.ShowElementResults(1, 1, 2, 3, 1, 5);
    EXPECT_EQ(Values(Series(window, "Chart1", "Series1")), (std::vector<double>{0, 0, 0})) << "a diode";
    window.ShowElementResults(1, 1, 2, 1, -1, 0);
    EXPECT_EQ(Values(Series(window, "Chart1", "Series1")), (std::vector<double>{3, 6, 2}));
    EXPECT_EQ(Values(Series(window, "Chart2", "FastLineSeries1")), (std::vector<double>{-100, 50, -200}));
    EXPECT_EQ(ChartTitle(*window.findChild<QCustomPlot *>("Chart1")), "Voltage");

    // Every spectrum value, its first at the grid's lower end.
    const QCPGraph *spectrum = Series(window, "Chart5", "Series5");
    ASSERT_EQ(spectrum->dataCount(), 5);
    EXPECT_DOUBLE_EQ(spectrum->data()->at(0)->key, 400);
    EXPECT_DOUBLE_EQ(spectrum->data()->at(0)->value, 0.5);
    EXPECT_DOUBLE_EQ(spectrum->data()->at(4)->key, 800);

    // False means that the close was refused. The window hides itself instead and keeps its pages,
    // so it can be shown again without being filled again.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    window.ShowPage(TForm1::Contact);
    EXPECT_TRUE(window.isVisible()) << "closing only hid it";
    EXPECT_EQ(window.ActivePage(), TForm1::Contact);
}

// A light power that never reaches 1e-10 hides its page; without a time series
// nothing shows.
TEST_F(ResultsWindow, DarkRunAndNoSeries) {
    // The series is in mW and the limit applies to watts: the peak of 5e-8 mW is 5e-11 W and stays
    // below 1e-10. Compared without the conversion it would pass the limit.
    results.elementSeries[0] = {0, 1e-8, 0, 5e-8};
    window.FillRunResults();
    window.ShowPage(TForm1::LedPower);
    EXPECT_FALSE(window.PageVisible(TForm1::LedPower));
    EXPECT_EQ(window.ActivePage(), TForm1::Result) << "the first page with content";
    // Hidden first, so that a window seen after the next ShowPage could only have been opened by
    // that call.
    window.hide();
    results.ClearResults();
    window.ShowPage(-1);
    EXPECT_FALSE(window.isVisible());
}

// Each page's table: its header and one line per sample; "Result" writes an
// empty file; a file that cannot be written is reported.
TEST_F(ResultsWindow, SavedTables) {
    window.FillRunResults();
    window.ShowElementResults(1, 1, 2, 1, 1, 5);
    const QStringList contact = Lines(Saved(TForm1::Contact, "contact.txt"));
    // One header and three samples.
    ASSERT_EQ(contact.size(), 4);
    EXPECT_EQ(contact[0], "Time,ms    Current,mA    Voltage,V");
    EXPECT_EQ(contact[2], "1.000000e+00 -5.000000e+01 -6.000000e+00");
    const QStringList power = Lines(Saved(TForm1::LedPower, "power.txt"));
    ASSERT_EQ(power.size(), 4);
    EXPECT_EQ(power[0], "Time,ms    LightPower,W");
    // The third sample, 340 mW, is written as 0.34 W.
    EXPECT_EQ(power[3], "2.000000e+00 3.400000e-01") << "in watts";
    const QStringList spectrum = Lines(Saved(TForm1::Spectrum, "spectrum.txt"));
    ASSERT_EQ(spectrum.size(), 6);
    EXPECT_EQ(spectrum[0], "Wavelength,nm    Intensity");
    EXPECT_EQ(spectrum[1], "4.000000e+02 5.000000e-01");
    const QString report = Saved(TForm1::Result, "report.txt");
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_EQ(QFile(report).size(), 0);
    EXPECT_TRUE(boxes.empty());

    // The page is set by hand here because Saved expects the write to succeed.
    window.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(TForm1::Spectrum);
    const std::u16string nowhere = QDir(folder.path()).filePath("no/such/folder/t.txt").toStdU16String();
    EXPECT_FALSE(window.SaveChart(nowhere));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"Failed to write file " + nowhere + u": No such file or directory.");
}

// A chart's table cut by the disk, early or in its last buffer:
// the earlier table stays byte for byte, no temporary is left, and the
// failure is reported.
TEST_F(ResultsWindow, ACutTableKeepsTheEarlierOne) {
    window.FillRunResults();
    window.ShowElementResults(1, 1, 2, 1, 1, 5);
    // A complete save first, to learn how many bytes the table has. The limits below are set from
    // that size.
    const auto size = rlim_t(QFile(Saved(TForm1::Spectrum, "whole.txt")).size());
    const QString earlier = QDir(folder.path()).filePath("spectrum.txt");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier table");
    }
    // Listed after both files exist and with hidden ones included, so a temporary file left by a
    // failed save would make the lists differ.
    const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // With 8 bytes the write fails near the start. With one byte less than the whole table only
    // the very end fails, an error that may not show before the buffer is flushed.
    for (rlim_t limit : {rlim_t(8), size - 1}) {
        SCOPED_TRACE(limit);
        boxes.clear();
        {
            // The limit holds only inside this block. It is lifted again before the earlier table
            // is read back and the folder is listed.
            platform::testing::FileSizeLimit cut(limit);
            EXPECT_FALSE(window.SaveChart(earlier.toStdU16String()));
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], u"Failed to write file " + earlier.toStdU16String() + u": File too large.");
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the earlier table"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), names);
    }
}
