// The example lamp's results, written by beamrun (the viewer_lamp_results
// fixture), read into the view model.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace viewer {
namespace {

const std::string ResultsDir = LAMP_RESULTS_DIR;

std::string ReadText(const std::string &path) {
    // Binary mode keeps each byte as it is in the file. Text mode could translate line ends on
    // some platforms.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string &path, const std::string &text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // caller reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// What one record of the file holds, taken straight from its text (y negated
// as the viewer stores it).
struct Record {
    std::vector<double> x, y, cx, cy;
    // The counts are values per point and per cell. The lists run point by point, so with 3 values
    // per point the first value of points[2] is at index 6.
    int nPointValues = 0, nCellValues = 0;
    std::vector<double> pointValues, cellValues;
};

// Serves as a second, simple reader to compare the view with. It goes word by word and passes over
// words it does not know. The points and cells of a record must come before their values, because
// the number of values is worked out from them.
std::vector<Record> ParseRecords(const std::string &text) {
    std::vector<Record> records;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "#version")
            records.emplace_back();
        // Words ahead of the first "#version" belong to no record.
        if (records.empty())
            continue;
        // The reference stays good for this round, since the list grows only before it is taken.
        Record &r = records.back();
        // A count that cannot be read leaves n at 0 and the stream failed, which ends the outer
        // loop.
        int n = 0;
        if (word == "#points") {
            in >> n;
            for (int i = 0; i < n; ++i) {
                double x, y;
                in >> x >> y;
                r.x.push_back(x);
                r.y.push_back(-y);
            }
        } else if (word == "#cells") {
            in >> n;
            for (int i = 0; i < n; ++i) {
                double cx, cy;
                int k, p;
                in >> cx >> cy >> k;
                r.cx.push_back(cx);
                r.cy.push_back(-cy);
                // The k corner numbers are read and dropped, which leaves the stream at the start
                // of the next cell.
                for (int j = 0; j < k; ++j)
                    in >> p;
            }
        } else if (word == "#points_values" || word == "#cells_values") {
            bool points = word == "#points_values";
            in >> n;
            // The names stand between the count and the numbers and must be stepped over. Each is
            // taken as one word, so a name with a space in it would throw the numbers out of step.
            std::string name;
            for (int i = 0; i < n; ++i)
                in >> name;
            // One number per variable and place: 3 variables on 125 cells give 375 numbers.
            std::size_t count = std::size_t(n) * (points ? r.x.size() : r.cx.size());
            std::vector<double> &values = points ? r.pointValues : r.cellValues;
            (points ? r.nPointValues : r.nCellValues) = n;
            for (std::size_t i = 0; i < count; ++i) {
                double v;
                in >> v;
                values.push_back(v);
            }
        }
    }
    return records;
}

// Unlike a test with a picture, these start from an empty view without a paint box, and each reads
// its own file. Categories and frames are loaded by numbers from 1, while the vectors that list
// them count from 0.
class LampResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    // Returns the message of the read, empty on success.
    std::string Read(const std::string &file) {
        std::string error;
        view.ReadResultsFile(file, "", error, false);
        return error;
    }
    std::vector<std::string> FrameNames() const {
        std::vector<std::string> names;
        for (const FrameItemType &f : view.frames)
            names.push_back(f.name);
        return names;
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    ViewComplete view;
};

TEST_F(LampResultsTest, RayTracingResults) {
    ASSERT_EQ(Read(ResultsDir + "/blue_white_rtr.cgs"), "");
    ASSERT_EQ(view.categories.size(), 4u);
    const char *names[] = {"View2D", "Active Region", "Far-Field Region", "View3D"};
    // The surfaces of View3D lie apart: its frames differ in extents.
    const char *flags[] = {"A", "", "D", "F"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(view.categories[std::size_t(c)].name, names[c]);
        EXPECT_EQ(view.categories[std::size_t(c)].flags, flags[c]) << names[c];
    }
    // Number 3 is categories[2], the "Far-Field Region".
    ASSERT_EQ(view.LoadCategory(3), "");
    EXPECT_EQ(FrameNames(), (std::vector<std::string>{"top", "bot"}));
    EXPECT_TRUE(view.radiationPattern);
    EXPECT_FALSE(view.symmetric);

    ASSERT_EQ(view.LoadCategory(4), "");
    EXPECT_EQ(view.frames.size(), 24u);
    EXPECT_EQ(view.frames[0].name, "ID = 58; External;");
    // The checks on threeD follow a frame load, both here and for the flat category below.
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_TRUE(view.threeD);
    ASSERT_GT(view.NPoints(), 0);

    // Going back to a flat category after a spatial one shows that symmetric and threeD are set
    // anew and do not linger from the previous load.
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_TRUE(view.symmetric);
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_FALSE(view.threeD);
    EXPECT_GT(view.NCells(), 0);
    EXPECT_GT(view.VariableCount(), 0);
}

TEST_F(LampResultsTest, HeatResultsFrameByFrame) {
    const std::string file = ResultsDir + "/blue_white_nst.cgs";
    ASSERT_EQ(Read(file), "");
    // The file is parsed a second time, apart from the view, so the expected values do not depend
    // on the code under test.
    const std::vector<Record> records = ParseRecords(ReadText(file));
    ASSERT_EQ(records.size(), 12u);
    ASSERT_EQ(view.categories.size(), 2u);
    EXPECT_EQ(view.categories[0].name, "Temperature");
    EXPECT_EQ(view.categories[0].flags, "A");
    EXPECT_EQ(view.categories[1].name, "Active Region");
    EXPECT_EQ(view.categories[1].flags, "");

    // Records alternate between the two categories.
    for (int c = 1; c <= 2; ++c) {
        // Adds the category number to any failure message inside the loop, as the inner trace does
        // for the frame.
        SCOPED_TRACE(c);
        ASSERT_EQ(view.LoadCategory(c), "");
        ASSERT_EQ(view.frames.size(), 6u);
        EXPECT_EQ(view.frames[0].name, "time=0");
        EXPECT_EQ(view.frames[5].name, "time = 5.0000");
        ASSERT_EQ(view.vectorPairs.size(), 1u);
        EXPECT_EQ(view.vectorPairs[0].first, "dTdx");
        EXPECT_EQ(view.vectorPairs[0].second, "dTdy");
        for (int f = 1; f <= 6; ++f) {
            SCOPED_TRACE(f);
            // Each frame has two records, one per category. Category 2 at frame 3 gives 2 * 2 + 1
            // = 5, the sixth record.
            const Record &r = records[std::size_t(2 * (f - 1) + (c - 1))];
            ASSERT_EQ(view.LoadFrame(f), "");
            // The sizes are fatal checks because the value loops below index the view's arrays
            // with the record's lengths.
            ASSERT_EQ(std::size_t(view.NPoints()), r.x.size());
            ASSERT_EQ(std::size_t(view.NCells()), r.cx.size());
            EXPECT_EQ(view.nCellValues, std::size_t(r.nCellValues));
            for (std::size_t i = 0; i < r.cellValues.size(); ++i)
                ASSERT_DOUBLE_EQ(view.cellValues[i], r.cellValues[i]) << i;
            for (std::size_t i = 0; i < r.pointValues.size(); ++i)
                ASSERT_DOUBLE_EQ(view.pointValues[i], r.pointValues[i]) << i;
        }
    }
    ASSERT_EQ(view.LoadCategory(1), "");
    EXPECT_EQ(view.VariableName(1), "T,[K]");
    // The range over all frames spans the warming of the lamp.
    double allMin, allMax, frameMin, frameMax, lastMax;
    // The last frame is visited first to note its maximum. The frame loaded afterwards is the cold
    // one, so the range over all frames must reach beyond it.
    ASSERT_EQ(view.LoadFrame(6), "");
    view.GetVariableLimits(false, 1, frameMin, lastMax);
    ASSERT_EQ(view.LoadFrame(1), "");
    view.GetVariableLimits(true, 1, allMin, allMax);
    // Overwrites the minimum noted for frame 6, so the last comparison concerns frame 1.
    view.GetVariableLimits(false, 1, frameMin, frameMax);
    EXPECT_EQ(allMax, lastMax);
    EXPECT_GT(allMax, frameMax);
    EXPECT_LE(allMin, frameMin);
    EXPECT_EQ(view.VariableName(2), "HeatCond,[W/m/K]");
    ASSERT_EQ(view.LoadFrame(1), "");
    EXPECT_EQ(view.materialList[0].name, "PMMA");
    EXPECT_EQ(view.blocks[0].name, "%GRID2");
    EXPECT_EQ(view.blocks[0].cellCount, 125);
    // Zero would mean that no material has this name.
    EXPECT_NE(view.FindMaterial("PMMA"), 0);
}

TEST_F(LampResultsTest, ValuesAtMeshPointsAndCellCentres) {
    const std::string file = ResultsDir + "/blue_white_nst.cgs";
    ASSERT_EQ(Read(file), "");
    // Index 10 is 2 * (6 - 1) + 0, the record that matches category 1 and frame 6 loaded below.
    const Record r = ParseRecords(ReadText(file))[10];  // Temperature at 5 s
    ASSERT_EQ(view.LoadCategory(1), "");
    ASSERT_EQ(view.LoadFrame(6), "");
    FoundValueType item;
    std::int32_t cell, corner[3];
    bool found;
    for (std::size_t p = 0; p < r.x.size(); ++p) {
        // Rounded to float and back so that the exact comparison with the stored points can
        // succeed: 0.1 as a double differs from 0.1 as a float.
        const double x = float(r.x[p]), y = float(r.y[p]);
        view.FindValuesAt(0, 1, x, y, &item, cell, corner[0], corner[1], corner[2], found);
        ASSERT_TRUE(found) << p;
        // Points of two blocks may share a place: the value is that of the corner there.
        bool matched = false;
        // A corner number of 0 stands for no point and is skipped before it is used as an index.
        for (std::int32_t c : corner)
            if (c != 0 && view.points[std::size_t(c - 1)].x == x &&
                view.points[std::size_t(c - 1)].y == y) {
                // At a mesh point the interpolation must return that point's value up to rounding.
                // The tolerance is relative: about 3e-5 for a value of 300.
                EXPECT_NEAR(item.value, r.pointValues[std::size_t(c - 1) * std::size_t(r.nPointValues)],
                            1e-7 * std::abs(item.value));
                matched = true;
            }
        EXPECT_TRUE(matched) << p;
    }
    // From here the values come from the cells. They are taken over without interpolation, so the
    // comparison is exact.
    view.valueSource = 2;
    for (std::size_t c = 0; c < r.cx.size(); ++c) {
        view.FindValuesAt(0, 1, r.cx[c], r.cy[c], &item, cell, corner[0], corner[1], corner[2], found);
        ASSERT_TRUE(found) << c;
        EXPECT_EQ(cell, std::int32_t(c + 1));
        EXPECT_EQ(item.value, r.cellValues[c * std::size_t(r.nCellValues)]);
    }
    // The mirrored half answers with the values at |x|.
    ASSERT_TRUE(view.symmetric);
    // The negated x must lead to the same first cell as the positive one.
    view.FindValuesAt(0, 1, -r.cx[0], r.cy[0], &item, cell, corner[0], corner[1], corner[2], found);
    EXPECT_TRUE(found);
    EXPECT_EQ(cell, 1);
}

TEST_F(LampResultsTest, ClearsKeepOrDeleteTheParkedFrames) {
    ASSERT_EQ(Read(ResultsDir + "/blue_white_nst.cgs"), "");
    // Walks the directory afresh on each call, so it counts the files present at that moment.
    auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(GetDataDir()),
                             std::filesystem::directory_iterator());
    };
    // Two files for each of the 2 categories and one for each of the 12 records make 16.
    EXPECT_EQ(files(), 2 * 2 + 12);
    // Drops the loaded data but keeps the list of categories and the files behind it, which is why
    // a category and a frame can be loaded again below.
    view.Clear(ViewMain::ClearData);
    EXPECT_EQ(view.categories.size(), 2u);
    EXPECT_EQ(files(), 16);
    ASSERT_EQ(view.LoadCategory(2), "");
    ASSERT_EQ(view.LoadFrame(3), "");
    // Called with a frame loaded, and the files must still go.
    view.Clear(ViewMain::ClearAll);
    EXPECT_EQ(files(), 0);
}

TEST_F(LampResultsTest, FlippedBytesGiveAMessageOrSuccess) {
    // The first two records of the heat results, a byte at a time damaged.
    const std::string text = ReadText(ResultsDir + "/blue_white_nst.cgs");
    // The innermost search finds the first "#version", and each + 1 steps past the previous match.
    // The text before the third one holds two whole records.
    std::size_t third = text.find("#version", text.find("#version", text.find("#version") + 1) + 1);
    const std::string head = text.substr(0, third);
    const std::string file = scratch.Root() + "flipped.cgs";
    // The fixed seed repeats the same damage on each run of the test, so a failure can be
    // reproduced.
    std::mt19937 random(20261212);
    int failed = 0;
    for (int run = 0; run < 2000; ++run) {
        // Starts from the intact text each time, so damage does not pile up over the runs.
        std::string damaged = head;
        // Up to three bytes change. Positions may coincide and a byte may be replaced by itself,
        // so a run can also leave the text intact, and success is a valid outcome.
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = char(random() % 256);
        WriteText(file, damaged);
        // Removes what the previous run left behind, so each read begins with an empty view.
        view.Clear(ViewMain::ClearAll);
        std::string error = Read(file);
        failed += error.empty() ? 0 : 1;
    }
    // At least one run must be rejected, which shows that the damage reaches the reader's checks.
    EXPECT_GT(failed, 0);
    // Errors have to come back as text from the read and not through a dialog.
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace viewer
