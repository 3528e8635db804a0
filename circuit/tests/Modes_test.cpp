#include "circuit/OSettings.h"

#include "circuit/tests/DialogCapture.h"
#include "circuit/tests/NetInvariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A 400 x 400 canvas at scale 400 with the grid binding on (0.025 = 10 px).
struct ModesFixture : ::testing::Test {
    void SetUp() override {
        canvas.net = &net;
        canvas.linc = &linc;
        canvas.BindCanvas(400, 400);
        canvas.SaveSnapshot();
    }
    static int Px(double x) { return static_cast<int>(std::lround(x * 400)); }
    static int Py(double y) { return 400 - static_cast<int>(std::lround(y * 400)); }
    bool Click(double x, double y) { return canvas.ClickAt(Px(x), Py(y)); }
    int Node(double x, double y) {
        const int n = net.AddNode(x, y);
        return n;
    }
    int Element(int a, int b, int kind) {
        const int e = net.AddContact(a, b);
        net.Contact(e).kind = kind;
        return e;
    }

    ONet net;
    OLedLinc linc;
    OSettings canvas;
};

}  // namespace

TEST_F(ModesFixture, HintsAndCursors) {
    struct Case {
        int mode, cursor;
        const char16_t *hint;
    };
    const Case cases[] = {{0, 0, u"Click - select object."}, {1, 2, u"Click - add new node."},
                          {2, 2, u"Specify first node."},    {3, 4, u"Click - delete object."},
                          {4, 1, u"Click - select node."},   {5, 5, u"Click - specify node."},
                          {6, 3, u"Specify first node for watching."}, {7, 7, u"Specify first node."},
                          {8, 6, u"Specify contact."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        canvas.SetMode(c.mode);
        canvas.UpdateCursor();
        EXPECT_EQ(canvas.cursorNumber, c.cursor);
        EXPECT_EQ(canvas.hintText, c.hint);
        EXPECT_TRUE(canvas.hintVisible);
    }
    canvas.ShowModeHint(false);
    EXPECT_FALSE(canvas.hintVisible);
}

// Adding elements click by click: the same node twice cancels, empty space makes
// a node (on the grid, tagged), an existing pair adds nothing but a state.
TEST_F(ModesFixture, AddElementClicks) {
    canvas.SetMode(2);
    canvas.elementKind = 1;
    EXPECT_EQ(canvas.hintText, u"Specify first node.");
    Click(0.2, 0.4);
    EXPECT_EQ(canvas.firstNode, 1);
    EXPECT_EQ(canvas.hintText, u"Specify second node.");
    Click(0.2, 0.4);
    EXPECT_EQ(canvas.firstNode, -1);
    EXPECT_EQ(net.NContacts(), 1);

    EXPECT_TRUE(canvas.ClickAt(Px(0.5) + 3, Py(0.5) - 2));
    ASSERT_EQ(net.NNodes(), 3);
    EXPECT_DOUBLE_EQ(net.Node(3).x, 0.5);
    EXPECT_DOUBLE_EQ(net.Node(3).y, 0.5);
    EXPECT_EQ(net.Node(3).tag, 2);
    EXPECT_TRUE(Click(0.2, 0.4));
    ASSERT_EQ(net.NContacts(), 2);
    EXPECT_EQ(net.Contact(2).kind, 1);
    EXPECT_EQ(net.Contact(2).first, 1);
    EXPECT_EQ(net.Contact(2).second, 3);
    EXPECT_EQ(canvas.HistorySize(), 2);

    Click(0.2, 0.4);
    Click(0.2, 0.6);
    EXPECT_EQ(net.NContacts(), 2) << "the built-in pair";
    EXPECT_EQ(canvas.HistorySize(), 3) << "still a state";
}

// Breaking at 40 % keeps the element up to the new node and adds a wire on to
// its old second node; the built-in element is not broken.
TEST_F(ModesFixture, BreakElement) {
    const int a = Node(0.2, 0.2), b = Node(0.7, 0.2);
    const int e = Element(a, b, 1);
    net.Contact(e).SetText(ContactText::C, u"5.6");
    canvas.SetMode(8);
    EXPECT_TRUE(Click(0.4, 0.2));
    ASSERT_EQ(net.NContacts(), 3);
    const OContact &kept = net.Contact(e);
    EXPECT_EQ(kept.kind, 1);
    EXPECT_EQ(kept.Text(ContactText::C), u"5.6");
    EXPECT_EQ(kept.first, a);
    EXPECT_EQ(kept.second, 5);
    EXPECT_DOUBLE_EQ(net.Node(5).x, 0.4);
    EXPECT_EQ(net.Contact(3).kind, 0);
    EXPECT_EQ(net.Contact(3).first, b);
    EXPECT_EQ(net.Contact(3).second, 5);
    EXPECT_FALSE(Click(0.4, 0.2)) << "a node lies there now";
    EXPECT_FALSE(Click(0.2, 0.5)) << "the built-in element";
    ExpectValidCircuit(net);
}

// Merging: an element's end moves onto the first node and the second node goes;
// built-in nodes are refused silently; the two messages go through Dialog.
TEST_F(ModesFixture, MergeNodes) {
    DialogCapture capture;
    ASSERT_TRUE(capture.Ready());
    electric::TDialogLib dialog;
    ASSERT_TRUE(dialog.Load(LUCIDRA_BIN_DIR "/libDialog.so"));
    canvas.dialog = &dialog;
    const int free = Node(0.5, 0.5);
    const int end = Node(0.5, 0.2), far = Node(0.8, 0.2), hub = Node(0.8, 0.5);
    Element(end, far, 1);
    Element(far, hub, 1);
    Element(hub, 1, 0);
    canvas.SetMode(7);

    Click(0.2, 0.4);
    EXPECT_EQ(canvas.firstNode, -1) << "built-in node";
    EXPECT_TRUE(capture.boxes.empty());
    Click(0.8, 0.2);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, u"Point have more then one contact or bound.");
    EXPECT_EQ(capture.boxes[0].caption, u"Message");

    Click(0.5, 0.5);
    EXPECT_TRUE(Click(0.5, 0.2));
    EXPECT_EQ(net.NNodes(), 5);
    EXPECT_EQ(net.Contact(2).first, free);
    EXPECT_EQ(net.Contact(2).second, far - 1);
    ExpectValidCircuit(net);

    const int a = Node(0.1, 0.9), b = Node(0.3, 0.9);
    Element(a, b, 1);
    Click(0.1, 0.9);
    EXPECT_FALSE(Click(0.3, 0.9));
    ASSERT_EQ(capture.boxes.size(), 2u);
    EXPECT_EQ(capture.boxes[1].text, u"Points selected belog to the same contact.");
    EXPECT_EQ(canvas.firstNode, -1);

    // Two ends whose elements share their other node would leave two elements on
    // one pair: refused with the same message.
    const int p = Node(0.1, 0.7), q = Node(0.3, 0.7), x = Node(0.2, 0.8);
    Element(p, x, 1);
    Element(q, x, 2);
    const int nodes = net.NNodes();
    Click(0.1, 0.7);
    EXPECT_FALSE(Click(0.3, 0.7));
    ASSERT_EQ(capture.boxes.size(), 3u);
    EXPECT_EQ(capture.boxes[2].text, u"Points selected belog to the same contact.");
    EXPECT_EQ(net.NNodes(), nodes);
    ExpectValidCircuit(net);
}

// Deleting: the click selects and deletes; empty space deletes nothing yet
// counts as a change; the delete button deletes a selection at once.
TEST_F(ModesFixture, DeleteMode) {
    const int a = Node(0.5, 0.5), b = Node(0.9, 0.5);
    Element(a, b, 1);
    canvas.SetMode(3);
    EXPECT_TRUE(Click(0.7, 0.5));
    EXPECT_EQ(net.NContacts(), 1);
    EXPECT_EQ(canvas.HistorySize(), 2);
    EXPECT_TRUE(Click(0.05, 0.95));
    EXPECT_EQ(canvas.HistorySize(), 2);

    canvas.SetMode(0);
    Click(0.5, 0.5);
    EXPECT_EQ(canvas.selectedNode, a);
    canvas.SetMode(3);
    EXPECT_EQ(canvas.mode, 0);
    EXPECT_EQ(net.NNodes(), 3);
    EXPECT_EQ(canvas.HistorySize(), 3);
}

// Dragging onto another node's place leaves the node where it was; elsewhere it
// follows the pointer on the grid.
TEST_F(ModesFixture, DragNode) {
    const int n = Node(0.5, 0.5);
    canvas.SetMode(4);
    Click(0.5, 0.5);
    EXPECT_EQ(canvas.selectedNode, n);
    EXPECT_EQ(canvas.hintText, u"Move node.");
    canvas.dragX = 0.5;
    canvas.dragY = 0.5;
    canvas.DragNode(n, 0.2, 0.4);
    EXPECT_DOUBLE_EQ(net.Node(n).x, 0.5);
    canvas.DragNode(n, 0.61, 0.52);
    EXPECT_DOUBLE_EQ(net.Node(n).x, 0.6);
    EXPECT_DOUBLE_EQ(net.Node(n).y, 0.525);
}

// Undo and redo around a load and one edit; an edit after an undo drops the redo
// states; a full history drops its oldest state.
TEST_F(ModesFixture, History) {
    electric::TRwLib rw;
    ASSERT_TRUE(rw.Load(LUCIDRA_BIN_DIR "/libSectext.so"));
    const CircuitLoadCodes codes =
        canvas.LoadCircuit(rw, u"" LUCIDRA_SOURCE_DIR "/examples/lamp/blue_white.kvr", u"%Electric");
    EXPECT_EQ(codes.circuit, 0);
    const std::u16string loaded = CircuitSectionText(net, u"%Electric");
    EXPECT_EQ(canvas.StepHistory(-1), -1);
    EXPECT_EQ(CircuitSectionText(net, u"%Electric"), loaded);

    canvas.SetMode(1);
    Click(0.5, 0.9);
    const std::u16string edited = CircuitSectionText(net, u"%Electric");
    EXPECT_TRUE(canvas.undoEnabled);
    EXPECT_EQ(canvas.StepHistory(-1), -1);
    EXPECT_EQ(CircuitSectionText(net, u"%Electric"), loaded);
    EXPECT_TRUE(canvas.redoEnabled);
    EXPECT_EQ(canvas.StepHistory(1), -1);
    EXPECT_EQ(CircuitSectionText(net, u"%Electric"), edited);
    EXPECT_EQ(canvas.mode, 1);

    canvas.StepHistory(-1);
    Click(0.7, 0.9);
    EXPECT_FALSE(canvas.redoEnabled);
    EXPECT_EQ(canvas.StepHistory(1), -1);
    EXPECT_EQ(net.NNodes(), 4);

    canvas.historyCapacity = 3;
    for (double x : {0.1, 0.2, 0.3})
        Click(x, 0.95);
    EXPECT_EQ(canvas.HistorySize(), 3);
    EXPECT_EQ(canvas.StepHistory(-1), 0);
    EXPECT_EQ(canvas.StepHistory(-1), -1);
    EXPECT_EQ(net.NNodes(), 5) << "the oldest states are gone";
    ExpectValidCircuit(net);
}

// Random clicks in every editing mode, drags, undo and redo: the circuit holds its
// invariants after every step, and after every recorded edit an undo followed by
// a redo gives back exactly the edited circuit.
TEST_F(ModesFixture, RandomClicksKeepInvariantsAndHistoryRestores) {
    std::mt19937 random(28);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Near a node half of the time (so that clicks hit nodes and elements), else anywhere.
    auto pixel = [&](int &px, int &py) {
        if (below(2) == 0) {
            const ONode &n = net.Node(1 + below(net.NNodes()));
            px = Px(n.x) + below(21) - 10;
            py = Py(n.y) + below(21) - 10;
        } else {
            px = below(400);
            py = below(400);
        }
    };
    static constexpr int Modes[] = {0, 1, 2, 2, 3, 4, 5, 7, 8};
    static constexpr int Kinds[] = {0, 1, 2, 3, 4, 5, 7};
    TextList edited, again;
    for (int step = 0; step < 2000; ++step) {
        const int before = canvas.historyPosition;
        const int action = below(12);
        if (action < 9) {
            if (canvas.mode != Modes[action] || below(4) == 0)
                canvas.SetMode(Modes[action]);
            canvas.elementKind = Kinds[below(7)];
            int px, py;
            pixel(px, py);
            canvas.ClickAt(px, py);
            if (canvas.mode == 4 && canvas.selectedNode > 0) {
                canvas.PixelToModel(px, py, canvas.dragX, canvas.dragY);
                canvas.DragNode(canvas.selectedNode, below(400) / 400.0, below(400) / 400.0);
                canvas.SaveSnapshot();
            }
        } else {
            canvas.StepHistory(action == 9 ? 1 : -1);
        }
        ExpectValidCircuit(net);
        if (testing::Test::HasFailure())
            FAIL() << "step " << step;
        if (canvas.historyPosition == before + 1 && canvas.historyPosition == canvas.historyTop) {
            WriteSnapshot(net, edited, u"Label=0");
            const int undo = canvas.StepHistory(-1);
            ASSERT_EQ(undo == -1, canvas.historyPosition == 0) << "step " << step;
            ASSERT_EQ(canvas.StepHistory(1), -1) << "step " << step;
            WriteSnapshot(net, again, u"Label=0");
            ASSERT_EQ(again, edited) << "step " << step;
        }
    }
    EXPECT_GT(canvas.HistorySize(), 100);
}
