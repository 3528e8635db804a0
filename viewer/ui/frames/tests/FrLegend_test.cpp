/*
 * Tests the colour legend on a view whose value range the fixture sets. The legend draws into a
 * buffer that the tests read pixel by pixel, and it counts its bar drawings, which tells a real
 * redraw from one skipped because nothing had changed. Each test builds a legend over the
 * fixture's picture and opens it; a new range reaches the legend with the next redraw.
 */
#include "viewer/ui/frames/FrLegend.h"

#include "foundation/ColorType.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "viewer/model/FntUtils.h"
#include "viewer/model/VvComplete.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace viewer {
namespace {

class LegendTest : public ::testing::Test {
  protected:
    // The variable has to exist before SetRange makes number 1 active. The picture is shown
    // because a child frame can be visible only in a visible parent.
    void SetUp() override {
        view.Create(false, nullptr);
        view.AddVariable("T,[K]", "");
        SetRange(0, 100);
        picture.resize(800, 600);
        picture.show();
    }
    // Runs after the test body, so the legend, a local there, is already gone when the view is
    // destroyed.
    void TearDown() override { view.Destroy(); }
    // The provider gives the same range whatever variable it is asked for. Variable 1 also becomes
    // active again, so call this before choosing another one.
    void SetRange(double lo, double hi) {
        view.rangeProvider = [lo, hi](bool, int, double &a, double &b) { a = lo, b = hi; };
        view.SetActiveVariable(1);
    }
    // Colours in the bar's middle column, top to bottom, without the black
    // tick lines of the labels that cross it.
    std::set<QRgb> BarColours(const TFrameLegend &legend) {
        // The loop leaves out the first and last row of the bar. Erasing black would also drop a
        // black that belonged to the scale itself.
        const QRect bar = legend.BarRect();
        std::set<QRgb> colours;
        for (int y = bar.top() + 1; y < bar.bottom(); ++y)
            colours.insert(legend.Buffer().pixel(bar.center().x(), y));
        colours.erase(qRgb(0, 0, 0));
        return colours;
    }
    // Counts exact matches only, so a blended pixel at the edge of a glyph does not count.
    int CountPixels(const QImage &image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }

    ViewComplete view;
    QWidget picture;
    platform::IniFile settings;
};

TEST_F(LegendTest, UnforcedRedrawsWithUnchangedDataDrawTheBarOnce) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    QApplication::processEvents();
    legend.RedrawLegend();  // settles the size the first draw chose
    const int drawn = legend.BarDrawCount();
    legend.RedrawLegend();
    legend.RedrawLegend();
    EXPECT_EQ(legend.BarDrawCount(), drawn);
    SetRange(0, 200);
    legend.RedrawLegend();
    // The changed range causes one drawing without force. The forced call below adds another
    // although nothing has changed since.
    EXPECT_EQ(legend.BarDrawCount(), drawn + 1);
    legend.DrawLegendOnForm(true);
    EXPECT_EQ(legend.BarDrawCount(), drawn + 2);
    EXPECT_EQ(legend.findChild<QWidget *>("PanelTitle")->property("text").toString(), " T,[K]");
}

// A name wider than the bar and its labels widens the frame: the title shows it whole.
TEST_F(LegendTest, TheTitleShowsTheWholeName) {
    view.AddVariable("Qvolume,[W/mm^3]", "");
    view.SetActiveVariable(2);
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    QApplication::processEvents();
    const auto *title = legend.findChild<QWidget *>("PanelTitle");
    EXPECT_EQ(title->property("text").toString(), " Qvolume,[W/mm^3]");
    // The size hint is the room the title needs for its text, so a narrower title would cut the
    // name.
    EXPECT_GE(title->width(), title->sizeHint().width());
}

TEST_F(LegendTest, BarColoursFollowTheRange) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    EXPECT_GT(BarColours(legend).size(), 20u);
    // Both ends are equal, so there is no span to spread colours over: the whole bar takes the
    // colour of the middle, fraction 0.5.
    SetRange(3, 3);
    legend.DrawLegendOnForm(true);
    const std::set<QRgb> one = BarColours(legend);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(*one.begin(), ToQRgb(view.FractionColor(0.5)));
}

TEST_F(LegendTest, NegativeLabelsAreNavy) {
    const QRgb navy = qRgb(0, 0, 0x80);
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    // With 0 to 100 neither the labels nor the bar contain this exact colour, so the pixels
    // counted after the change come from the negative range.
    EXPECT_EQ(CountPixels(legend.Buffer(), navy), 0);
    SetRange(-50, 50);
    legend.DrawLegendOnForm(true);
    EXPECT_GT(CountPixels(legend.Buffer(), navy), 10);
}

TEST_F(LegendTest, SavedPicturesCarryTheLegendAndTheFrameRedrawsAfter) {
    TFrameLegend legend(view, &settings, &picture);
    legend.move(20, 30);
    legend.OpenLegend();
    QApplication::processEvents();
    legend.RedrawLegend();
    const int drawn = legend.BarDrawCount();
    QImage saved(picture.size(), QImage::Format_RGB32);
    // The white ground lets the check below tell a painted pixel from an untouched one.
    saved.fill(Qt::white);
    {
        QPainter painter(&saved);
        legend.DrawLegendOnPicture(painter, 5, 5);
    }
    // The buffer's coordinates start at the paint box. Its place within the picture and the (5,5)
    // given to the drawing call are added to find the same pixel in the saved image.
    const QPoint box = legend.findChild<QWidget *>("PaintBoxLegend")->mapTo(&picture, QPoint(0, 0));
    // A row near the top, clear of the labels' tick lines.
    const QPoint inBar(legend.BarRect().center().x(), legend.BarRect().top() + 5);
    const QPoint inPicture = inBar + box + QPoint(5, 5);
    EXPECT_EQ(saved.pixel(inPicture), legend.Buffer().pixel(inBar));
    EXPECT_NE(saved.pixel(inPicture), qRgb(255, 255, 255));
    legend.RedrawLegend();  // the picture's drawing spoiled the signature
    // One drawing was for the picture and one for the frame's redraw after it.
    EXPECT_EQ(legend.BarDrawCount(), drawn + 2);
}

TEST_F(LegendTest, NoActiveVariableClosesIt) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    ASSERT_TRUE(legend.isVisible());
    // No variable is active after this, but it is the redraw that closes the legend.
    view.ShowMaterials();
    legend.RedrawLegend();
    EXPECT_FALSE(legend.isVisible());
    // The user's choice stays for the next variable.
    EXPECT_TRUE(view.legendVisible);
    EXPECT_TRUE(settings.ValueExists("Legend", "Window-X"));
    // The fallback is 0, so reading 40 shows that the width was really stored.
    EXPECT_EQ(settings.ReadInteger("Legend", "Ruler width", 0), 40);
}

TEST_F(LegendTest, MarkPointsAtTheValue) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    // 50 is halfway between 0 and 100, so the mark belongs midway between the bar's top and
    // bottom, give or take a pixel.
    legend.DrawLegendMark(50);
    const QRect bar = legend.BarRect();
    EXPECT_NEAR(legend.MarkY(), (bar.top() + bar.bottom()) / 2.0, 1);
    legend.DrawLegendMark(1000);  // beyond the scale: no mark
    EXPECT_EQ(legend.MarkY(), -1);
}

TEST_F(LegendTest, RightEdgeDragStopsAtTheWidestBar) {
    // The clock stands still, so no pause between the moves can make the drag stale.
    std::uint32_t now = 10000;
    platform::ScopedTickSource clock([&] { return now; });
    // Starts 4 below the widest bar of 40, which leaves room for one step that fits and one that
    // does not.
    settings.WriteInteger("Legend", "Ruler width", 36);
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    QApplication::processEvents();
    const int box = legend.findChild<QWidget *>("PaintBoxLegend")->width();
    const QPoint edge(box - 3, 40);
    // The move without the button sets the drag start at the right edge. The next one presses
    // there without moving, and the third goes 3 pixels right: 36 + 3 = 39.
    legend.PaintBoxLegendMouseMove(false, edge);
    legend.PaintBoxLegendMouseMove(true, edge);
    legend.PaintBoxLegendMouseMove(true, edge + QPoint(3, 0));
    EXPECT_EQ(legend.RulerWidth(), 39);
    const int width = legend.width();
    legend.PaintBoxLegendMouseMove(true, edge + QPoint(10, 0));  // 39 + 7 > 40
    // A step that would pass 40 is refused as a whole; the bar does not grow the one pixel still
    // left.
    EXPECT_EQ(legend.RulerWidth(), 39);
    EXPECT_EQ(legend.width(), width);
}

TEST_F(LegendTest, SizesClampTheBarAndKeepTheFrameInside) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    // The arguments are left, top, height and bar width. The left of 5000 is pulled back into the
    // 800-pixel picture and the 99 is cut to 40, while top and height are kept.
    legend.SetSizes(5000, 10, 200, 99);
    EXPECT_EQ(legend.RulerWidth(), 40);
    EXPECT_LE(legend.geometry().right() + 1, picture.width());
    int left, top, height, ruler;
    legend.GetSizes(left, top, height, ruler);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(height, 200);
}

TEST_F(LegendTest, TheFontDialogSetsTheLabelFontAndACancelKeepsIt) {
    TFrameLegend legend(view, &settings, &picture);
    legend.OpenLegend();
    // Answers the font dialog in place of the user, as a cancel until fontAccepted is set.
    testing::ScriptedCommonDialogs dialogs;
    legend.findChild<QAction *>("MenuItemFont")->trigger();
    EXPECT_EQ(view.legendFont, DefaultFontText()) << "cancelled: the default stays";
    dialogs.fontAccepted = true;
    dialogs.font = QFont("DejaVu Serif", 13);
    dialogs.font.setItalic(true);
    legend.findChild<QAction *>("MenuItemFont")->trigger();
    EXPECT_EQ(dialogs.fontsAsked, 2);
    FontSpec chosen;
    // The view keeps the font as text, so it is parsed back before its parts are compared.
    TextToFont(view.legendFont, chosen);
    EXPECT_EQ(chosen.font.family(), "DejaVu Serif");
    EXPECT_EQ(chosen.font.pointSize(), 13);
    EXPECT_TRUE(chosen.font.italic());
}

}  // namespace
}  // namespace viewer
