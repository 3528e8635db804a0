#include "circuit/OSettings.h"

#include <gtest/gtest.h>


namespace {

constexpr QRgb Background = 0xFFC0C0C0;

bool Dark(const QImage &image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.pixel(x, y) != Background;
}

// The circuit's built-in element moved out of the way, a 200 x 200 canvas at
// scale 200, no grid and no numbers, thin lines.
struct CanvasFixture : ::testing::Test {
    void SetUp() override {
        net.Node(1).x = net.Node(2).x = 0.02;
        net.Node(1).y = 0.02;
        net.Node(2).y = 0.06;
        canvas.net = &net;
        canvas.showGrid = canvas.showNodeNumbers = canvas.showContactNumbers = false;
        canvas.lineWidth = 1;
        canvas.BindCanvas(200, 200);
    }
    int Element(double x1, double y1, double x2, double y2, int kind) {
        const int a = net.AddNode(x1, y1), b = net.AddNode(x2, y2);
        const int e = net.AddContact(a, b);
        net.Contact(e).kind = kind;
        return e;
    }
    // Dark rows of column x within [from, to] (pixel offsets from row y0).
    int DarkRows(int x, int y0, int from, int to) const {
        int n = 0;
        for (int dy = from; dy <= to; ++dy)
            n += Dark(canvas.backBuffer, x, y0 + dy) ? 1 : 0;
        return n;
    }

    ONet net;
    OSettings canvas;
};

}  // namespace

// Every two-terminal symbol, placed either way round between any two points
// (also closer than the symbol is long), has its leads on the two points.
TEST(Shapes, LeadsEndOnTheirNodes) {
    const ShapeId twoTerminal[] = {ShapeId::Wire,        ShapeId::Resistance, ShapeId::Capacity, ShapeId::Diode,
                                   ShapeId::Led,         ShapeId::DiodeSeries, ShapeId::LedSeries, ShapeId::Inductance,
                                   ShapeId::Source,      ShapeId::SupplyAlternating, ShapeId::SupplyConstant,
                                   ShapeId::Lock};
    const double points[][4] = {{10, 20, 110, 20}, {50, 50, 53, 54}, {0, 0, -30, 70}, {5, 5, 5, -95}};
    for (ShapeId id : twoTerminal)
        for (const auto &p : points)
            for (int orientation : {1, -1}) {
                SCOPED_TRACE(static_cast<int>(id));
                OLineList shape = MakeShape(id);
                ASSERT_TRUE(shape.PlaceShape(p[0], p[1], p[2], p[3], 10, orientation));
                const OLine &first = shape.Line(1), &last = shape.Line(shape.Count());
                const bool forward = orientation >= 1;
                EXPECT_EQ(first.px1, forward ? p[0] : p[2]);
                EXPECT_EQ(first.py1, forward ? p[1] : p[3]);
                EXPECT_EQ(last.px2, forward ? p[2] : p[0]);
                EXPECT_EQ(last.py2, forward ? p[3] : p[1]);
            }
    OLineList wire = MakeShape(ShapeId::Wire);
    EXPECT_FALSE(wire.PlaceShape(3, 3, 3, 3 + 1e-9, 10, 1)) << "one pixel point";
}

// A diode of direction 1 points from its second node toward its first: the wide
// end of its triangle lies toward the second node; -1 turns it round.
TEST_F(CanvasFixture, DiodePointsAgainstItsDirection) {
    const int e = Element(0.2, 0.5, 0.8, 0.5, 3);
    net.Contact(e).led = false;
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        net.Contact(e).direction = direction;
        canvas.RenderCanvas();
        // Centre (100, 100); the triangle spans 15 px either side, its base 20 px high.
        const int nearSecond = DarkRows(110, 100, 14, 19) + DarkRows(110, 100, -19, -14);
        const int nearFirst = DarkRows(90, 100, 14, 19) + DarkRows(90, 100, -19, -14);
        EXPECT_EQ(nearSecond > 0, direction == 1);
        EXPECT_EQ(nearFirst > 0, direction == -1);
    }
}

TEST_F(CanvasFixture, OwnSymbolSizeScalesTheSymbol) {
    const int e = Element(0.1, 0.5, 0.9, 0.5, 1);
    auto halfHeight = [&] {
        canvas.RenderCanvas();
        int top = 0;
        while (top < 100 && !Dark(canvas.backBuffer, 100, top))
            ++top;
        return 100 - top;
    };
    const int standard = halfHeight();
    net.Contact(e).symbolSize = 20;
    EXPECT_EQ(standard, 10) << "the body is two units high";
    EXPECT_EQ(halfHeight(), 2 * standard);
}

// Wider pens draw strokes as many pixels thick.
TEST_F(CanvasFixture, LineWidthThickensStrokes) {
    Element(0.1, 0.5, 0.9, 0.5, 0);
    for (int width : {1, 2, 3}) {
        canvas.lineWidth = width;
        canvas.RenderCanvas();
        EXPECT_EQ(DarkRows(60, 100, -4, 4), width);
    }
}

// Dots 10 px apart at step 0.025 and scale 400; none with the grid off, and none
// (without hanging) at a far zoom-out.
TEST_F(CanvasFixture, GridDots) {
    canvas.net = nullptr;
    canvas.showGrid = true;
    canvas.BindCanvas(400, 400);
    ASSERT_EQ(canvas.scale, 400);
    std::vector<int> columns;
    for (int x = 0; x < 400; ++x)
        if (Dark(canvas.backBuffer, x, 390))
            columns.push_back(x);
    ASSERT_GT(columns.size(), 30u);
    for (std::size_t i = 1; i < columns.size(); ++i)
        EXPECT_EQ(columns[i] - columns[i - 1], 10);

    for (const auto &[grid, scale] : {std::pair{false, 400.0}, std::pair{true, 1e-3}}) {
        canvas.showGrid = grid;
        canvas.scale = scale;
        canvas.RenderCanvas();
        QImage plain(400, 400, QImage::Format_RGB32);
        plain.fill(QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(canvas.backBuffer, plain);
    }
}

// A ground hangs from its node two pixels lower than the symbol's own origin.
TEST_F(CanvasFixture, GroundTwoPixelsBelowItsNode) {
    const int node = net.AddNode(0.5, 0.5);
    net.AddSource(node, 0);
    canvas.RenderCanvas();
    int last = 100;
    for (int y = 100; y < 200; ++y)
        if (Dark(canvas.backBuffer, 100, y))
            last = y;
    EXPECT_EQ(last, 100 + 2 + 40) << "the lowest bar, 4 units below the node";
    EXPECT_TRUE(Dark(canvas.backBuffer, 100, 100 + 2 + 20)) << "the stem";
}

// An element whose nodes share one pixel point is not drawn, but its number is.
TEST_F(CanvasFixture, ElementOnOnePointIsNumberedOnly) {
    const int a = net.AddNode(0.5, 0.5), b = net.AddNode(0.5, 0.5);
    for (bool numbers : {false, true}) {
        SCOPED_TRACE(numbers);
        canvas.showContactNumbers = numbers;
        const int e = net.AddContact(a, b);
        net.Contact(e).kind = 1;
        canvas.RenderCanvas();
        const QImage with = canvas.backBuffer;
        net.DeleteContact(e);
        canvas.RenderCanvas();
        EXPECT_EQ(with == canvas.backBuffer, !numbers);
    }
}

TEST_F(CanvasFixture, PresentOnlyWhenDirty) {
    canvas.PresentCanvas();
    const QImage shown = canvas.screen;
    EXPECT_FALSE(canvas.dirty);
    canvas.selectedElement = 1;
    canvas.PresentCanvas();
    EXPECT_EQ(canvas.screen, shown);
    canvas.dirty = true;
    canvas.PresentCanvas();
    EXPECT_NE(canvas.screen, shown) << "the selected element in white";
    EXPECT_EQ(canvas.backBuffer, shown) << "highlights stay off the back buffer";
}

TEST_F(CanvasFixture, ElementList) {
    Element(0.1, 0.1, 0.2, 0.1, 0);
    const int r = Element(0.1, 0.3, 0.2, 0.3, 1);
    net.Contact(r).SetText(ContactText::C, u"5.6");
    const int d = Element(0.1, 0.5, 0.2, 0.5, 3);
    net.Contact(d).SetText(ContactText::C, u"RoyalBlue");
    canvas.RenderCanvas();
    const std::vector<std::u16string> expected = {u"  1: V=220  ( 2-1 )", u"  3: R=5.6  ( 6-5 )",
                                                  u"  4: Diode=RoyalBlue  ( 8-7 )"};
    EXPECT_EQ(canvas.elementList, expected);
    canvas.SelectElementEntry(d);
    EXPECT_EQ(canvas.elementListIndex, 2);
    canvas.SelectElementEntry(2);  // the wire has no entry: the selection stays
    EXPECT_EQ(canvas.elementListIndex, 2);
}
