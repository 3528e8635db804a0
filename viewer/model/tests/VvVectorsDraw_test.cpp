/*
 * Draws arrows for the cells of a regular grid and checks how many are drawn, where their pixels
 * fall and how the list of vector pairs behaves. A test sets the cell values through Field, adds a
 * pair and makes it active, then calls Draw, which opens a new pass and returns the number of
 * arrows. Pair numbers start at 1, and 0 means that none is active.
 */
#include "viewer/model/VvVectors.h"

#include "viewer/model/tests/PictureBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace viewer {
namespace {

constexpr TColor White = 0xFFFFFF;

// A 10 x 10 grid of square cells 10 pixels wide in a 100 x 100 picture, with
// two cell variables from a function of the cell's centre.
class VectorFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        view.contentKind = ViewMain::ContentResults;
        view.scale = view.fitScale = 1;
        view.materialList.push_back({1, "Glass"});
        BlockItemType block;
        block.material = 1;
        block.cellCount = 100;
        block.lastCell = 99;
        view.blocks.push_back(block);
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i) {
                PointItemType p;
                p.x = float(10 * i);
                p.y = float(10 * j);
                view.points.push_back(p);
            }
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                // Points count from one, 11 to a row, and go round the cell: the first cell has
                // points 1, 2, 13 and 12.
                const std::int32_t v[4] = {j * 11 + i + 1, j * 11 + i + 2, (j + 1) * 11 + i + 2,
                                           (j + 1) * 11 + i + 1};
                view.AppendCell(float(10 * i + 5), float(10 * j + 5), v, 4);
            }
        view.nCellValues = 2;
        view.AddVariable("vx", "");
        view.AddVariable("vy", "");
        view.halfItems[1].vectors = true;
    }
    void TearDown() override { view.Destroy(); }
    // Replaces all values, two per cell in cell order to match nCellValues. The function has to
    // set both components, as they start undefined. The values go in past the view, so the lengths
    // are marked stale by hand.
    void Field(std::function<void(double x, double y, double &vx, double &vy)> f) {
        view.cellValues.clear();
        for (const CellItemType &c : view.cells) {
            double vx, vy;
            f(c.cx, c.cy, vx, vy);
            view.cellValues.push_back(vx);
            view.cellValues.push_back(vy);
        }
        view.vectorLengthsStale = true;
    }
    int Draw() {
        const int pass = view.Slot()->NewSlotPass();
        view.BeginPass(pass);
        view.Slot()->SaveSlotPixels(pass, 1);
        view.DrawVectors(pass);
        return view.arrowsDrawn;
    }
    // A pair has to be active before this is called, as the pointer is followed at once.
    VectParamType &Params() { return *view.ActiveVectorParams(); }

    testing::PictureBox box{100, 100};
    ViewVectors view;
};

TEST_F(VectorFieldTest, ANullComponentGivesHorizontalArrows) {
    // Only the first column, with centres at x = 5, points left. vy is 5 everywhere, yet with NULL
    // as the second name it has no effect.
    Field([](double x, double, double &vx, double &vy) { vx = x < 10 ? -1 : 1, vy = 5; });
    ASSERT_TRUE(view.AddVectorPair("vx", "NULL"));
    view.SetActivePair(1);
    ASSERT_EQ(view.activePair, 1);
    EXPECT_EQ(Draw(), 100);
    // From the centre (5, 55) the arrow runs left, off the picture; from (95, 55) right.
    EXPECT_NE(testing::PixelAt(*view.Slot(), 3, 55), White);
    EXPECT_EQ(testing::PixelAt(*view.Slot(), 7, 55), White);
    EXPECT_NE(testing::PixelAt(*view.Slot(), 97, 55), White);
    EXPECT_NE(view.statusText.find("( vx, NULL )"), std::string::npos);
}

TEST_F(VectorFieldTest, DensityKeepsTheLongerArrowAndMinimumLengthSkips) {
    // Magnitude grows with x: the strongest arrows claim their space first.
    Field([](double x, double, double &vx, double &vy) { vx = x, vy = 0; });
    view.AddVectorPair("vx", "vy");
    view.SetActivePair(1);
    Params().density = 15;
    ASSERT_GT(Draw(), 0);
    EXPECT_LT(view.arrowsDrawn, 100);
    // The column of the strongest arrows is drawn whole.
    int strongest = 0;
    for (const auto &e : view.magnitudes)
        strongest += e.magnitude == view.largestMagnitude;
    EXPECT_EQ(strongest, 10);

    // The spacing is switched off first, so that only the length limit drops arrows. The limit is
    // a share of the largest magnitude, 95: the five columns from 55 to 95 remain, 50 cells.
    Params().density = 0;
    Params().minimumLength = "0.5";  // magnitudes 5..95: below 47.5 skipped
    EXPECT_EQ(Draw(), 50);
    Params().minimumLength = "";
    EXPECT_EQ(Draw(), 100);
}

TEST_F(VectorFieldTest, LogScaleWithEqualEndsAndPairLimit) {
    // Every magnitude scales to 0 under the log scale: arrows keep a length.
    Field([](double, double, double &vx, double &vy) { vx = 3, vy = 4; });
    view.AddVectorPair("vx", "vy");
    view.SetActivePair(1);
    Params().logScale = true;
    // Every magnitude is 5, so the range has no width; the size worked out from it must still be
    // finite.
    view.DefaultVectorSize();
    EXPECT_TRUE(std::isfinite(Params().relativeScale));
    EXPECT_EQ(Draw(), 100);
    EXPECT_NE(testing::PixelAt(*view.Slot(), 5 + 10, 55), White);

    while (view.vectorPairs.size() < 50)
        EXPECT_TRUE(view.AddVectorPair("vy", "vx"));
    // Fifty is the limit, and repeated pairs count towards it. The refused one adds to neither
    // list.
    EXPECT_FALSE(view.AddVectorPair("vx", "NULL"));
    EXPECT_EQ(view.vectorPairs.size(), 50u);
    EXPECT_EQ(view.vectorParams.size(), 50u);
    testing::KeepPicture(*view.Slot(), "vectors");
}

TEST_F(VectorFieldTest, DeletingAPairKeepsTheActiveOneAndTheFilePairs) {
    Field([](double, double, double &vx, double &vy) { vx = vy = 1; });
    // Pairs added this way count as file pairs; those added singly below do not.
    view.AddVectorPairs({{"vx", "vy"}});
    view.AddVectorPair("vy", "vx");
    view.AddVectorPair("vx", "NULL");
    EXPECT_EQ(view.filePairs, 1);
    EXPECT_TRUE(view.VectorPairExists("vy", "vx"));
    EXPECT_EQ(view.VectorPairsText(), "vx;vy\nvy;vx\nvx;NULL\n");
    view.SetActivePair(3);
    view.vectorParams[2].density = 7;
    // Pair 3 was active and becomes number 2 with its density of 7. Deleting the active pair
    // itself then leaves none active.
    view.DeleteVectorPair(2);
    EXPECT_EQ(view.activePair, 2);
    EXPECT_EQ(view.ActiveVectorParams()->density, 7);
    view.DeleteVectorPair(2);
    EXPECT_EQ(view.activePair, 0);
    EXPECT_EQ(view.vectorPairs.size(), 1u);
}

}  // namespace
}  // namespace viewer
