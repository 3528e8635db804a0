// A frame of the example lamp's heat results drawn off screen.

#include "platform/Clock.h"
#include "viewer/model/FileUtils.h"
#include "viewer/model/FrmtVal.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/Utils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/model/tests/PictureBox.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cmath>

namespace viewer {
namespace {

constexpr TColor Black = 0;

// Every test starts from a view bound to an 800 by 600 off-screen box, with frame 6 of the first
// category loaded and values taken from the cells. A load reports failure through a non-empty
// text. A fatal check in SetUp skips the test body, but TearDown still runs.
class LampPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        view.Create(false, nullptr);
        view.BindPaintBox(box);
        std::string error;
        view.ReadResultsFile(std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs", "", error, false);
        ASSERT_EQ(error, "");
        ASSERT_EQ(view.LoadCategory(1), "");  // Temperature, axisymmetric
        ASSERT_EQ(view.LoadFrame(6), "");
        view.valueSource = 2;
        view.SetActiveVariable(1);
        // Connected last, so text sent while the file was loading is not recorded and status holds
        // what the test itself causes.
        view.statusSink = [this](const std::string &text) { status = text; };
    }
    void TearDown() override {
        view.Destroy();
        BsInit();
    }
    const DrawingSlot &Slot() const { return *view.Slot(); }

    // Members are destroyed in reverse order, so the view goes before the box it is bound to and
    // before the scratch folder.
    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    testing::PictureBox box{800, 600};
    ViewComplete view;
    std::string status;
};

TEST_F(LampPictureTest, CellsBordersAndStatusOfAFullPass) {
    view.Redraw();
    ASSERT_GT(view.scale, 0);
    EXPECT_EQ(box.shown, 1);
    ASSERT_TRUE(Slot().SlotOwnersValid());
    testing::KeepPicture(Slot(), "lamp-temperature");

    // At each cell's centre: the owner is a cell whose value gives the pixel's colour.
    int ownCentres = 0;
    // Cell numbers start at 1 and the vector at 0. FindValuesAt and the slot's owner map both
    // answer with the number, so cell 1 is cells[0].
    for (std::int32_t c = 1; c <= view.NCells(); ++c) {
        const CellItemType &cell = view.cells[std::size_t(c - 1)];
        std::int32_t column, row;
        // The column is a distance from the symmetry axis, not a picture position. With the axis
        // at pixel 400, column 50 is drawn at 450 and, mirrored, at 350.
        view.WorldToScreen(cell.cx, cell.cy, column, row);
        const int x = view.axisPixel + column;
        FoundValueType item;
        std::int32_t found, k1, k2, k3;
        bool inside = false;
        view.FindValuesAt(0, 1, cell.cx, cell.cy, &item, found, k1, k2, k3, inside);
        ASSERT_TRUE(inside) << c;
        ASSERT_EQ(found, c);
        // The lookup above works in world coordinates and must return this cell exactly. The owner
        // is what was painted on the pixel, which may be a neighbour, so the colour is checked
        // against the owner's value.
        const std::int32_t owner = Slot().GetSlotOwner(x, row);
        ASSERT_GT(owner, 0) << c;
        ASSERT_EQ(testing::PixelAt(Slot(), x, row), view.ValueColor(view.CellValue(owner, 0))) << c;
        if (owner == c) {
            // Counted for the bound after the loop, which uses whole numbers: 125 cells would give
            // 1125 / 10 = 112, so at least 113 must own their centre.
            ++ownCentres;
            EXPECT_EQ(testing::PixelAt(Slot(), x, row), view.ValueColor(item.value)) << c;
        }
        // The mirrored half shows the same cell.
        EXPECT_EQ(Slot().GetSlotOwner(view.axisPixel - column, row), owner) << c;
    }
    // Only cells thinner than a pixel lose their centre to a neighbour.
    EXPECT_GT(ownCentres, view.NCells() * 9 / 10);

    // Block borders in black, but where the dashed symmetry axis runs over them.
    int drawn = 0, ends = 0;
    // Ends are counted per border, so a point shared by two borders is tested twice. The point
    // numbers start at 1.
    for (const BoundaryItemType &b : view.boundaries) {
        const PointItemType &p1 = view.points[std::size_t(b.point1 - 1)];
        const PointItemType &p2 = view.points[std::size_t(b.point2 - 1)];
        std::int32_t column, row;
        for (const PointItemType *p : {&p1, &p2}) {
            view.WorldToScreen(p->x, p->y, column, row);
            if (column == 0)
                continue;
            ++ends;
            // The comparison adds 1 or 0, so drawn equals ends only when each tested end is black.
            drawn += testing::PixelAt(Slot(), view.axisPixel + column, row) == Black;
        }
    }
    // Guards the equality below, which would also hold if no ends had been tested.
    ASSERT_GT(ends, 100);
    EXPECT_EQ(drawn, ends);

    double allMin, allMax, frameMin, frameMax;
    // The first argument picks the range: true spans the frames of the category, false covers the
    // loaded frame alone.
    view.GetVariableLimits(true, 1, allMin, allMax);
    view.GetVariableLimits(false, 1, frameMin, frameMax);
    auto limits = [](double a, double b) {
        return "{B+}" + FormatFloat4(a) + "{B-} to {B+}" + FormatFloat4(b) + "{B-}";
    };
    // The ranges are compared as formatted text, so two that differ only beyond the printed digits
    // count as equal and give "actual ones".
    const std::string all = limits(allMin, allMax), frame = limits(frameMin, frameMax);
    const std::string head = "{B-S}Variable {B+}T,[K]{B-S}Actual limits: " + all +
                             "{S}This frame: " + (frame == all ? "actual ones" : frame) + "{S}";
    EXPECT_EQ(status, head + "Limits for display: actual ones{S}");

    // The item is a copy: the changes take effect once it is put back, and the status text follows
    // with the next Redraw. The manual limits are expected as typed, while the actual limits in
    // head stay the same.
    ParamItemType item = view.GetActiveParamItem();
    item.rangeMode = 2;
    item.manualMinimum = "290";
    item.manualMaximum = "310.5";
    view.PutActiveParamItem(item);
    view.Redraw();
    EXPECT_EQ(status, head + "Limits for display: {B+}290{B-} to {B+}310.5{B-}{S}");
}

TEST_F(LampPictureTest, APassSupersededHalfwayWritesNothingMore) {
    view.Redraw();
    // QImage::copy() duplicates the pixels, so later passes into the same slot cannot alter this
    // reference.
    const QImage clean = Slot().SlotBitmap().copy();

    // Every look at the pass finds 100 ms gone: the pump runs each time.
    std::uint32_t now = 0;
    // Successive readings give 101, 202, 303 and so on, which makes the number of pumps
    // independent of the machine's speed.
    platform::ScopedTickSource ticks([&] { return now += 101; });
    int pumps = 0;
    view.messagePump = [&] { ++pumps; };
    // This pass only counts pumps. The next full pass repeats the same work, so half the count
    // lands in its middle: 41 pumps would give 20.
    view.Redraw();
    ASSERT_GT(pumps, 10);
    const int halfway = pumps / 2;

    int calls = 0;
    QImage afterNewer;
    view.messagePump = [&] {
        // The nested Redraw pumps through this same function and raises calls too. Testing for
        // equality lets exactly one call through, so the nesting stops at one level.
        if (++calls != halfway)
            return;
        view.Redraw();  // a resize or a new frame while drawing
        afterNewer = Slot().SlotBitmap().copy();
    };
    view.Redraw();
    // The image stays null if the outer pass never reached the chosen pump, and the comparisons
    // below would then prove nothing.
    ASSERT_FALSE(afterNewer.isNull());
    // The outer pass resumes after the nested one has finished. Any pixel it still wrote could
    // show up here, and the comparison with clean shows that the nested pass was complete.
    EXPECT_TRUE(Slot().SlotBitmap() == afterNewer);
    EXPECT_TRUE(Slot().SlotBitmap() == clean);
    EXPECT_TRUE(Slot().SlotOwnersValid());
    EXPECT_FALSE(view.IsBusy());
}

TEST_F(LampPictureTest, MaterialsPictureAndContours) {
    view.ShowMaterials();
    view.Redraw();
    EXPECT_EQ(status, "{B+S}Materials{B-S}");
    testing::KeepPicture(Slot(), "lamp-materials");

    view.SetActiveVariable(1);
    double minimum, maximum;
    view.GetVariableLimits(false, 1, minimum, maximum);
    ParamItemType item = view.GetActiveParamItem();
    // Halfway between the limits, so the line must cross the frame: limits of 290 and 310 would
    // give 300.
    const double level = (minimum + maximum) / 2;
    // A line that does not start with "Y" is not drawn.
    item.isoValues = "N" + std::to_string(minimum) + "|255\nY" + std::to_string(level) + "|255\n";
    view.PutActiveParamItem(item);
    // With the fill off in both halves, a red pixel can come from the isoline and not from a
    // cell's colour.
    view.halfItems[1].isolines = view.halfItems[0].isolines = true;
    view.halfItems[1].fill = view.halfItems[0].fill = false;
    view.Redraw();
    // The "N" line is left out of the table as well as out of the picture.
    ASSERT_EQ(view.contourTable.size(), 1u);
    int red = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            red += testing::PixelAt(Slot(), x, y) == 0x0000FF;
    EXPECT_EQ(red, 0) << "cells of one value have no isolines";
    // Values at the mesh points vary across a cell, so the same level now has a line to draw.
    view.valueSource = 1;
    view.Redraw();
    // The level passed through text with six decimals, so the expected value takes the same route:
    // 300.12345678 becomes 300.123457.
    EXPECT_DOUBLE_EQ(view.contourTable[0].level, std::stod(std::to_string(level)));
    red = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            red += testing::PixelAt(Slot(), x, y) == 0x0000FF;
    EXPECT_GT(red, 20);
    testing::KeepPicture(Slot(), "lamp-isoline");
}

TEST_F(LampPictureTest, FrameNameAtTheLowerRightCorner) {
    view.frameNameCorner = 2;
    view.Redraw();
    QPoint textAt;
    // This local box hides the fixture's paint box for the rest of the test.
    const QRect box = view.FrameNameBox(textAt);
    FontSpec font;
    TextToFont(view.frameNameFont, font);
    // Measured on the canvas's own device, since text widths depend on its resolution.
    const QFontMetrics metrics(font.font, view.Canvas()->device());
    const int w = metrics.horizontalAdvance(" time = 5.0000 "), h = metrics.height();
    // With w = 90 and h = 15 the box starts at (710, 585) and is 92 by 17. Its right and bottom
    // edges fall outside the picture, so the checks below look at both ends of the visible top
    // edge.
    EXPECT_EQ(box, QRect(800 - w, 600 - h, w + 2, h + 2));
    EXPECT_EQ(textAt, QPoint(800 - w + 1, 600 - h + 1));
    EXPECT_EQ(testing::PixelAt(Slot(), 800 - w, 600 - h), 0u);
    EXPECT_EQ(testing::PixelAt(Slot(), 799, 600 - h), 0u);
    testing::KeepPicture(Slot(), "lamp-frame-name");
}

TEST_F(LampPictureTest, ThePickedPointMarkerInItsHalf) {
    view.Redraw();
    const CellItemType &cell = view.cells[10];
    // The sign of x selects the half. The marker is expected in the picture at once, without a
    // Redraw.
    view.SetMarker(false, -cell.cx, cell.cy);
    std::int32_t column, row;
    view.WorldToScreen(cell.cx, cell.cy, column, row);
    const int left = view.axisPixel - column, right = view.axisPixel + column;
    // Mirrored half only: a white core over a black outline.
    EXPECT_EQ(testing::PixelAt(Slot(), left, row), 0xFFFFFFu);
    EXPECT_EQ(testing::PixelAt(Slot(), left + 8, row), 0u);
    // The same offset in the other half must not be black, or the marker was drawn on both sides.
    EXPECT_NE(testing::PixelAt(Slot(), right + 8, row), 0u);
    // Taking the flag also resets it, so a second call answers false.
    EXPECT_TRUE(view.TakeMarkerShown());
    EXPECT_FALSE(view.TakeMarkerShown());
    // A new pass paints over the marker, and the pixel that was black on its outline is no longer
    // black.
    view.Redraw();
    EXPECT_NE(testing::PixelAt(Slot(), left + 8, row), 0u);
}

TEST_F(LampPictureTest, ALabelShowsTheValueAtItsPointer) {
    view.Redraw();
    const CellItemType &cell = view.cells[10];
    double value = 0;
    bool found = false;
    // The expected number comes from the view's own lookup at the cell centre, where the label's
    // pointer will also be placed.
    view.ValueAtPoint(0, 0, cell.cx, cell.cy, value, found);
    ASSERT_TRUE(found);
    TextParamType params;
    // The bytes 0x05 enclose the variable's name and its format code. The literal is split because
    // a hex escape swallows the hex digits after it: "\x05F2" would be read as one character.
    params.textTemplate = std::string("T = \x05") + "T\x05" + "F2\x05 K";
    params.leader = true;
    params.size = 10;
    std::string error;
    view.currentColor = 0x0000FF;
    view.AddText(params, error, cell.cx, cell.cy);
    ASSERT_EQ(error, "");
    EXPECT_EQ(view.texts[0].shownText, "T = " + FormatByCode("F2", value) + " K");
    // Outside the mesh there is no value.
    view.texts[0].pointerY = -1e6f;
    // Moving the pointer does not change the text by itself, so the label is recomputed. Labels
    // are numbered from 1 here, while texts counts from 0.
    view.UpdateTextValue(1);
    EXPECT_EQ(view.texts[0].shownText, "\"T\" undefined");
    // Puts the pointer back and recomputes, so that the picture shows a number and not the message
    // for an undefined value.
    view.texts[0].pointerY = cell.cy;
    view.UpdateTextValue(1);
    view.texts[0].selected = false;
    view.Redraw();
    int red = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            red += testing::PixelAt(Slot(), x, y) == 0x0000FF;
    EXPECT_GT(red, 50);
    testing::KeepPicture(Slot(), "lamp-label");
}

}  // namespace
}  // namespace viewer
