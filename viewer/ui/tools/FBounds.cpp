/*
 * Shows one block of bounds data as a chart of a chosen column against distance, and as a text
 * table that can be copied or saved. The view's selectedBoundsData, counted from 1 with 0 for
 * none, picks the block; LoadData turns it into the zero-based block, fills the column box and
 * calls MakeChart, which draws the chart and writes the table. While loaded is false, changes of
 * the column box are ignored. Closing sets the selection back to 0.
 */
#include "viewer/ui/tools/FBounds.h"

#include "foundation/FDialogs.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/CommonDialogs.h"
#include "viewer/ui/tools/FrChart.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace viewer {

namespace {

QPointer<TFormBounds> instance;
// The column charted last, kept between openings.
QString chartedColumn;

}  // namespace

// Returns an empty string on success and the message to show otherwise. Each line, the last
// included, ends with a carriage return and line feed, in UTF-8.
QString WriteTextLines(const QString &fileName, const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // Written beside the file and renamed: a failed write keeps the earlier list.
    platform::SafeFile file;
    // The steps stop at the first failure, so Commit is reached after a complete write, and Cause
    // then tells what went wrong.
    if (file.Open(fileName.toStdString()) &&
        file.Write(std::string_view(bytes.constData(), std::size_t(bytes.size()))) && file.Commit())
        return "";
    return WriteErrorText(fileName, file.Cause());
}

QString WriteErrorText(const QString &fileName, const std::string &cause) {
    return "Error writing file \"" + fileName + "\": " + QString::fromStdString(cause) + ".";
}

TFormBounds::TFormBounds(ViewComplete &view, std::function<void()> redraw, QWidget *parent)
    : ToolForm(view, std::move(redraw), "Bounds", parent) {
    instance = this;
    setObjectName("FormBounds");
    setWindowTitle("Bounds");
    pages = new QTabWidget(this);
    pages->setObjectName("PageControlBounds");
    auto *graph = new QWidget(pages);
    labelInfo = new QLabel(graph);
    labelInfo->setObjectName("LabelInfo");
    comboVariable = new QComboBox(graph);
    comboVariable->setObjectName("ComboBoxVariable");
    comboVariable->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chart = new TFrameChart(graph);
    auto *top = new QHBoxLayout;
    top->addWidget(labelInfo, 1);
    top->addWidget(comboVariable);
    auto *graphLayout = new QVBoxLayout(graph);
    graphLayout->addLayout(top);
    graphLayout->addWidget(chart, 1);
    auto *table = new QWidget(pages);
    memoTable = new QPlainTextEdit(table);
    memoTable->setObjectName("MemoTable");
    memoTable->setReadOnly(true);
    memoTable->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *copy = new QPushButton("Copy all to clipboard", table);
    copy->setObjectName("BitBtnPointsToClipboard");
    auto *save = new QPushButton("Save to file", table);
    save->setObjectName("BitBtnPointsSaveToFile");
    auto *tableButtons = new QHBoxLayout;
    tableButtons->addWidget(copy);
    tableButtons->addWidget(save);
    tableButtons->addStretch(1);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->addWidget(memoTable, 1);
    tableLayout->addLayout(tableButtons);
    pages->addTab(graph, "Graph");
    pages->addTab(table, "Table");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    resize(640, 460);

    // LoadData clears and refills this box, which fires the signal several times; the test keeps
    // the chart from being built for each of them.
    connect(comboVariable, &QComboBox::currentIndexChanged, this, [this] {
        if (loaded)
            MakeChart();
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(TableText());
        InfoBox(this, "Table has been copied to clipboard.", "Bounds");
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // An empty name means that no file was chosen, and nothing is written.
        const QString file = CommonDialogs().SaveFileName(this, "Save to file", QString(), "*.txt files (*.txt)");
        if (!file.isEmpty())
            SaveTable(file);
    });
}

// Data is loaded on each call, also for a window already open, so it follows a newly selected
// block. view and redraw matter just when the window is created.
TFormBounds *TFormBounds::ShowFormBounds(ViewComplete &view, std::function<void()> redraw) {
    if (!instance)
        instance = new TFormBounds(view, std::move(redraw));
    instance->LoadData();
    instance->show();
    return instance;
}

void TFormBounds::CloseFormBounds() {
    if (instance)
        instance->close();
}

void TFormBounds::RefreshFormBounds() {
    if (instance)
        instance->RefreshBounds();
}

// Reloads when another block has been selected: with selection 3 and block 1, 2 differs from 1.
// With the same block or no selection, the chart is rebuilt and the chosen column stays.
void TFormBounds::RefreshBounds() {
    if (view.selectedBoundsData - 1 != block && view.selectedBoundsData > 0)
        LoadData();
    else
        MakeChart();
}

TFormBounds *TFormBounds::Instance() { return instance; }

QString TFormBounds::ChartedColumn() const { return comboVariable->currentText(); }

void TFormBounds::FirstShow() {
    if (const platform::IniFile *settings = Settings())
        chart->SetChartAxisParts(std::uint16_t(settings->ReadInteger("Bounds Chart", "Nx parts", 0)),
                                 std::uint16_t(settings->ReadInteger("Bounds Chart", "Ny parts", 0)));
}

// loaded goes down first and comes back after a full load. With no valid block it stays down and
// block is -1, which MakeChart and TableLines treat as nothing to show.
void TFormBounds::LoadData() {
    loaded = false;
    block = view.selectedBoundsData - 1;
    comboVariable->clear();
    if (block < 0 || block >= int(view.boundsData.size())) {
        block = -1;
        labelInfo->clear();
        memoTable->clear();
        return;
    }
    const BoundsDataItemType &data = view.boundsData[std::size_t(block)];
    labelInfo->setText(QString::fromStdString(data.name) + "\n" + QString::fromStdString(data.caption));
    for (const std::string &name : data.columnNames)
        comboVariable->addItem(QString::fromStdString(name));
    // The column charted before is found by name, as its position may differ between blocks; if it
    // is missing, the first one is taken.
    const int again = comboVariable->findText(chartedColumn);
    comboVariable->setCurrentIndex(again >= 0 ? again : 0);
    MakeChart();
    loaded = true;
}

// Notes the chart's draw attempt at the start and gives up without showing points once the chart
// no longer accepts that number.
void TFormBounds::MakeChart() {
    const std::int32_t attempt = chart->GetDrawAttempt();
    chart->PreparePanelWait();
    if (block < 0 || block >= int(view.boundsData.size()))
        return;
    const BoundsDataItemType &data = view.boundsData[std::size_t(block)];
    const int columns = data.columns, rows = data.rows;
    // Checked once here, so that value() below needs no range test. The product is formed in
    // size_t so that it does not overflow int.
    if (columns < 1 || rows < 1 || data.values.size() < std::size_t(columns) * std::size_t(rows))
        return;
    const int chosen = std::max(comboVariable->currentIndex(), 0);
    chartedColumn = comboVariable->currentText();
    // Values are stored row by row: with 3 columns, row 2 and column 1 are at 2 * 3 + 1 = 7.
    auto value = [&](int row, int column) {
        return data.values[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    };
    // Ranges of every column, as many as the block has.
    std::vector<double> minimum(static_cast<std::size_t>(columns)), maximum(minimum);
    for (int c = 0; c < columns; ++c) {
        minimum[std::size_t(c)] = maximum[std::size_t(c)] = value(0, c);
        for (int r = 1; r < rows; ++r) {
            minimum[std::size_t(c)] = std::min(minimum[std::size_t(c)], value(r, c));
            maximum[std::size_t(c)] = std::max(maximum[std::size_t(c)], value(r, c));
        }
    }
    std::vector<ChartXYListType> points(static_cast<std::size_t>(rows));
    double distance = 0;
    for (int r = 0; r < rows && chart->DrawAttemptOk(attempt); ++r) {
        // The first two columns are taken as coordinates and x is the path length so far: (0,0),
        // (3,4), (3,10) give 0, 5 and 11. With a single column x stays 0.
        if (r > 0 && columns >= 2)
            distance += std::hypot(value(r, 0) - value(r - 1, 0), value(r, 1) - value(r - 1, 1));
        ChartXYListType &p = points[std::size_t(r)];
        p.x = distance;
        // The box lists columnNames, which may be longer than the number of columns.
        p.y = chosen < columns ? value(r, chosen) : 0;
        p.valid = true;
        // The marker size follows the position in the block, from 0 for the first row to 1 for the
        // last; a single row uses 1, which avoids dividing by zero.
        p.size = std::uint16_t(ViewMain::MarkerSize(rows > 1 ? double(r) / (rows - 1) : 1.0));
    }
    if (!chart->DrawAttemptOk(attempt))
        return;
    if (chosen < columns) {
        chart->ForceChartYMin(minimum[std::size_t(chosen)]);
        chart->ForceChartYMax(maximum[std::size_t(chosen)]);
    }
    // The count is capped because it is passed in 16 bits: 70000 rows would wrap to 4464.
    chart->ShowChartPoints(std::uint16_t(std::min(rows, 65535)),
                           TFrameChart::FlagOwnMarkers | TFrameChart::FlagPointsList, points);
    memoTable->setPlainText(TableLines().join("\n"));
    // Tab stops from the longest text of each column.
    const QStringList lines = TableLines();
    // One distance serves the whole table, so the widest cell of any column, header included,
    // decides it, plus two spaces as a gap.
    int widest = 0;
    for (const QString &line : lines)
        for (const QString &cell : line.split('\t'))
            widest = std::max(widest, memoTable->fontMetrics().horizontalAdvance(cell));
    memoTable->setTabStopDistance(widest + memoTable->fontMetrics().horizontalAdvance("  "));
}

// Gives a header line and one line per row, with tabs between cells. Copying and saving also start
// from here and not from the text box. Cells beyond the end of the values are left out, which
// shortens the last rows.
QStringList TFormBounds::TableLines() const {
    QStringList lines;
    if (block < 0 || block >= int(view.boundsData.size()))
        return lines;
    const BoundsDataItemType &data = view.boundsData[std::size_t(block)];
    QStringList names;
    for (const std::string &name : data.columnNames)
        names << QString::fromStdString(name);
    lines << names.join('\t');
    for (int r = 0; r < data.rows; ++r) {
        QStringList cells;
        for (int c = 0; c < data.columns; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(data.columns) + std::size_t(c);
            if (at < data.values.size())
                cells << QString::fromStdString(FormatG12(data.values[at]));
        }
        lines << cells.join('\t');
    }
    return lines;
}

QString TFormBounds::TableText() const { return TableLines().join("\r\n"); }

bool TFormBounds::SaveTable(const QString &fileName) {
    const QString error = WriteTextLines(fileName, TableLines());
    if (!error.isEmpty())
        ErrorBox(this, error, "Bounds");
    return error.isEmpty();
}

// Saves the axis divisions under the keys that FirstShow reads.
void TFormBounds::Closing() {
    if (platform::IniFile *settings = Settings()) {
        std::uint16_t x = 0, y = 0;
        chart->GetChartAxisParts(x, y);
        settings->WriteInteger("Bounds Chart", "Nx parts", x);
        settings->WriteInteger("Bounds Chart", "Ny parts", y);
    }
    chart->Done();
    // 0 stands for no block, and the redraw lets the view show that.
    view.selectedBoundsData = 0;
    RedrawView();
}

}  // namespace viewer
