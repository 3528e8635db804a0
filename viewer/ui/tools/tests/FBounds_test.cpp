// The boundary values window on hand-made boundary blocks (the solver writes
// none): chart and table, the column kept between openings, saved tables.

#include "platform/IniFile.h"
#include "viewer/ui/ViewerIni.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/tools/FBounds.h"
#include "viewer/ui/tools/FrChart.h"
#include "viewer/ui/tools/tests/CutSaves.h"
#include "viewer/ui/tools/tests/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>

#include <csignal>
#include <sys/resource.h>

namespace viewer {
namespace {

// Feeds the boundary window hand-made blocks and checks its table text, its chart and its saved
// files, including writes that fail. A test puts blocks into view.boundsData, and Open selects one
// by number and shows the window, which reads the selection from the view. This builder fills a
// block by formula, so that the expected numbers in the tests can be worked out by hand.
BoundsDataItemType Block(const std::string &name, std::vector<std::string> columns, int rows) {
    BoundsDataItemType block;
    block.name = name;
    block.caption = "along the lens";
    // Counted before the names are moved into the block below, after which the vector's size can
    // no longer be relied on.
    block.columns = std::int32_t(columns.size());
    block.rows = rows;
    block.columnNames = std::move(columns);
    // Values are stored row by row. Row r lies at (3r, 4r), so neighbouring points are 5 apart,
    // and a later column c holds 0.5r + c: row 1 of column 2 is 2.5.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < block.columns; ++c)
            block.values.push_back(c == 0 ? 3.0 * r : c == 1 ? 4.0 * r : 0.5 * r + c);
    return block;
}

class FBoundsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        OpenFieldscopeIni(scratch.Root() + "fieldscope.ini");
        view.Create(false, &settings);
    }
    // The window works on the view, so it is closed and its pending events are run before the view
    // is destroyed.
    void TearDown() override {
        TFormBounds::CloseFormBounds();
        QApplication::processEvents();
        view.Destroy();
        BsInit();
    }
    // `n` counts from 1 and must be set before the window is shown; 0 means that no block is
    // selected.
    TFormBounds *Open(int n) {
        view.selectedBoundsData = n;
        TFormBounds *form = TFormBounds::ShowFormBounds(view, [this] { ++redraws; });
        QApplication::processEvents();
        return form;
    }
    // The file is opened without the text flag, so the \r\n line ends reach the comparisons
    // unchanged.
    QString ReadFile(const QString &name) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    testing::ScratchFolder scratch;
    testing::ScriptedDialogs dialogs;
    // Bound before SetUp opens the settings file, so FieldscopeIni() has to return the same object
    // before and after that.
    platform::IniFile &settings = FieldscopeIni();
    ViewComplete view;
    int redraws = 0;
};

TEST_F(FBoundsTest, OneRowGivesATableLineAndNoChart) {
    view.boundsData.push_back(Block("Lens", {"X", "Y", "T"}, 1));
    TFormBounds *form = Open(1);
    EXPECT_FALSE(form->Chart().isVisible());
    // The table text has no line break after its last row, unlike the saved file, which ends in
    // one.
    EXPECT_EQ(form->TableText(), "X\tY\tT\r\n0\t0\t2");
    form->close();
    QApplication::processEvents();
    EXPECT_EQ(view.selectedBoundsData, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(settings.ValueExists("Bounds", "Window-X"));
    EXPECT_EQ(settings.ReadInteger("Bounds Chart", "Nx parts", 0), 4);
}

TEST_F(FBoundsTest, ChartAlongTheBoundaryKeepsTheColumnByName) {
    // More columns than a fixed table of 100 ranges would hold.
    std::vector<std::string> many{"X", "Y"};
    // X and Y plus C3 to C150 make 150 columns, so C150 has index 149 in this block.
    for (int c = 3; c <= 150; ++c)
        many.push_back("C" + std::to_string(c));
    view.boundsData.push_back(Block("Wide", many, 4));
    // Here C150 has index 3. An index kept from the first block would point past the end, so the
    // choice has to be carried over by name.
    view.boundsData.push_back(Block("Other", {"X", "Y", "Q", "C150"}, 3));
    TFormBounds *form = Open(1);
    auto *combo = form->findChild<QComboBox *>("ComboBoxVariable");
    combo->setCurrentIndex(149);
    const std::vector<ChartXYListType> &points = form->Chart().Points();
    ASSERT_EQ(points.size(), 4u);
    // Distances along the boundary: steps of (3, 4) are 5 long.
    EXPECT_DOUBLE_EQ(points[3].x, 15);
    // Row 2 of column 149: 0.5 * 2 + 149 = 150.
    EXPECT_DOUBLE_EQ(points[2].y, 0.5 * 2 + 149);
    EXPECT_EQ(points[0].size, 2);
    EXPECT_EQ(points[3].size, 5);
    EXPECT_TRUE(form->Chart().isVisible());

    form = Open(2);
    EXPECT_EQ(form->ChartedColumn(), "C150");
    EXPECT_EQ(form->Chart().Points().size(), 3u);
}

TEST_F(FBoundsTest, SavedTableAndFailedWrites) {
    view.boundsData.push_back(Block("Lens", {"X", "Y", "T"}, 40));
    TFormBounds *form = Open(1);
    const QString file = QString::fromStdString(scratch.Root()) + "table.txt";
    ASSERT_TRUE(form->SaveTable(file));
    const QString text = ReadFile(file);
    EXPECT_TRUE(text.startsWith("X\tY\tT\r\n0\t0\t2\r\n3\t4\t2.5\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_TRUE(dialogs.shown.empty());

    const QString missing = QString::fromStdString(scratch.Root()) + "no/such/table.txt";
    EXPECT_FALSE(form->SaveTable(missing));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("no/such/table.txt"), std::string::npos);
    EXPECT_EQ(dialogs.shown[0].caption, "Bounds");

    // A disk that fills up after a few bytes: the partial file goes.
    const QString partial = QString::fromStdString(scratch.Root()) + "partial.txt";
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveTable can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the old value can be set again. Forty rows need far more
    // than 64 bytes, so the write is sure to be cut.
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = form->SaveTable(partial);
    // The limit is lifted before the checks, so that it cannot cut other files the process writes,
    // such as a redirected test log.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_EQ(dialogs.shown.size(), 2u);
}


TEST_F(FBoundsTest, ACutTableKeepsTheEarlierOne) {
    view.boundsData.push_back(Block("Lens", {"X", "Y", "T"}, 40));
    TFormBounds *form = Open(1);
    // The helper takes the save and the box count as callables. Its own subfolder keeps the folder
    // listing free of the settings file.
    testing::ExpectCutSavesKeepTheEarlierFile(
        QString::fromStdString(scratch.Root()) + "tables", [form](const QString &file) { return form->SaveTable(file); },
        [this] { return dialogs.shown.size(); });
    // The box names the file the user asked for, followed by the system's text for a write over
    // the size limit.
    EXPECT_EQ(dialogs.shown.back().text,
              "Error writing file \"" + scratch.Root() + "tables/earlier.txt\": File too large.");
}

}  // namespace
}  // namespace viewer
