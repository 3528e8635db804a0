// What the Grids page names, it draws: the base edge of "Auto Grid By Blocks",
// the fade of "Grids Contrast" and the size of the matching marks, seen in a grab
// of the drawing in the real casedeck on a copy of the example lamp.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QSlider>

#include <cstdlib>
#include <functional>

using namespace shell_testing;

namespace {

// An edge between the lens and the encapsulant, by a point on it (mm, y up),
// and points just inside the blocks on either side.
constexpr double EdgeX = 0.29, EdgeY = 1.0;

class GridsViewTest : public ExampleOnLampEditor<> {
  protected:
    GridsViewTest() : ExampleOnLampEditor(2) {}

    DrawingView View() { return DrawingView(editor, box); }
    QImage Grab() { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The drawing once a throttled redraw has shown what the test waits for.
    QImage GrabWhen(const std::function<bool(const QImage &)> &shown) {
        QImage image;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(image = Grab()); }, 10000));
        return image;
    }
    // A slider moved to an end by its keys, as a user does with the focus on it.
    void SlideTo(const char *name, Qt::Key key) {
        auto *slider = Find<QSlider>(editor, name);
        ASSERT_TRUE(slider && slider->isEnabled()) << name;
        ASSERT_NO_FATAL_FAILURE(FocusOn(&window, slider));
        QTest::keyClick(slider, key);
    }
};

int CountColour(const QImage &image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

int CountDifferent(const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

// A block picked, "Select Base Edge", an edge clicked: the blue dots at its ends
// and its middle show; the space bar drops the base edge and its dots.
TEST_F(GridsViewTest, TheBaseEdgeIsMarkedWhereItLies) {
    const QRgb blue = qRgb(0, 0, 255);
    Press(editor, "TabAutoGridByBlocks");
    View().Click(EdgeX, EdgeY + 0.1);
    ASSERT_TRUE(Find<QLabel>(editor, "PanelBlockId")->text().startsWith("Block "));
    Press(editor, "SpeedButtonSelectBaseEdge");
    const QImage before = Grab();
    const int nBefore = CountColour(before, blue);
    View().Click(EdgeX, EdgeY);
    const QImage marked = Grab();
    // Three dots of radius 4 px.
    EXPECT_GT(CountColour(marked, blue), nBefore + 3 * 30);
    // The new blue lies on the clicked level edge's line, on both sides of the axis.
    const int edgeY = View().At(EdgeX, EdgeY).y();
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) == blue && before.pixel(x, y) != blue) {
                ASSERT_LE(std::abs(y - edgeY), 6) << "a dot off the edge at " << x << ", " << y;
            }

    QTest::keyClick(box, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(CountColour(GrabWhen([&](const QImage &i) { return CountColour(i, blue) == nBefore; }), blue),
              nBefore);
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}

// "Grids Contrast" fades the block grids toward the background and brings them back.
TEST_F(GridsViewTest, GridsContrastFadesTheBlockGrids) {
    // "Grid by Edges" shows the grids of every block.
    Press(editor, "TabGridByEdges");
    ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGridsContrast", Qt::Key_End));
    const QImage full = GrabWhen([&](const QImage &) {
        return Find<QSlider>(editor, "TrackBarGridsContrast")->value() == 100;
    });
    ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGridsContrast", Qt::Key_Home));
    const QImage faded = GrabWhen([&](const QImage &i) { return CountDifferent(i, full) > 0; });
    // The lamp's grids are thousands of lines long.
    EXPECT_GT(CountDifferent(faded, full), 2000);
    ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarGridsContrast", Qt::Key_End));
    GrabWhen([&](const QImage &i) { return CountDifferent(i, full) == 0; });
}

// With the matching marks shown, " Mark Size" sizes them: a mark of half size 8
// covers several times the pixels of one of half size 2.
TEST_F(GridsViewTest, MarkSizeSizesTheMatchingMarks) {
    const QRgb yellow = qRgb(255, 255, 0);
    Press(editor, "TabMismatchedEdges");
    const DrawingView view = View();
    view.Click(EdgeX, EdgeY);
    Press(editor, "RadioButtonMatchedRequired");
    view.Click(EdgeX, EdgeY);
    Press(editor, "BitBtnApplyMatching");
    EXPECT_EQ(Find<QSlider>(editor, "TrackBarCoinsMarkSize")->isEnabled(), false);
    const int nOff = CountColour(Grab(), yellow);
    Press(editor, "SpeedButtonShowCoinsUser");
    ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarCoinsMarkSize", Qt::Key_Home));
    const QImage small = GrabWhen([&](const QImage &i) {
        return Find<QSlider>(editor, "TrackBarCoinsMarkSize")->value() == 2 && CountColour(i, yellow) > nOff;
    });
    const int nSmall = CountColour(small, yellow) - nOff;
    ASSERT_NO_FATAL_FAILURE(SlideTo("TrackBarCoinsMarkSize", Qt::Key_End));
    const QImage large = GrabWhen([&](const QImage &i) { return CountColour(i, yellow) - nOff > nSmall; });
    EXPECT_GT(CountColour(large, yellow) - nOff, 4 * nSmall);
    // Off, the marks go whatever their size.
    Press(editor, "SpeedButtonShowCoinsUser");
    GrabWhen([&](const QImage &i) { return CountColour(i, yellow) == nOff; });
}
