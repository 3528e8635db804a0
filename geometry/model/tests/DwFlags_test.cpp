/*
 * Tests flags through the document's own calls: adding and picking with the mouse, scaling, bounds
 * and drawing across frames, a failed fragment read, undo and the table's limit. With one pixel
 * per unit and the origin at zero, a mouse position is also the model position, so the expected
 * numbers follow straight from the calls. The tests keep the table number a new flag got and look
 * it up in FlagTable later, which holds as long as no lower entry is deleted.
 */
#include "geometry/model/tests/DocFixture.h"

class DwFlags : public DocTest {
  public:
    void SetUp() override {
        DocTest::SetUp();
        // 1 px per unit, origin at the top left, a plane drawing.
        doc->Scale = 1;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }

    // The table counts from 1 and a new flag goes to its end, so the count after adding is the new
    // flag's number.
    int Flag(int mouseX, int mouseY) {
        QString error;
        doc->AddFlag(mouseX, mouseY, error);
        EXPECT_EQ(error, QString());
        return doc->FlagCount;
    }
};

// A flag covers 16 px right of and above its foot, and is caught 8 px around that.
TEST_F(DwFlags, PickedSevenPixelsLeftOfItsPoleNotNine) {
    const int n = Flag(100, 100);
    struct Case {
        const char *name;
        float x, y;
        bool found;
    };
    const Case cases[] = {
        {"7 px left of the pole", 93, 95, true},
        {"9 px left of the pole", 91, 95, false},
        {"on the pennant", 110, 90, true},
        {"8 px below the foot", 100, 108, true},
        {"9 px above the top", 100, 75, false},
    };
    // With the foot at (100, 100) the flag covers x 100 to 116 and y 84 to 100, so it is caught
    // from x 92 to 124 and y 76 to 108: 93 and 108 are in, 91 and 75 are out.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        doc->SelectNear(QStringLiteral("F"), 1, found, c.x, c.y);
        EXPECT_EQ(found, c.found);
    }
    // Mode 0 toggles; without pickable objects nothing is found.
    bool found = false;
    doc->SelectNear(QStringLiteral("*"), 0, found, 93, 95);
    EXPECT_TRUE(HasMark(doc->FlagTable[n].Flags, Of::Selected));
    doc->ObjectsPickable = false;
    found = false;
    doc->SelectNear(QStringLiteral("*"), 0, found, 93, 95);
    EXPECT_FALSE(found);
}

TEST_F(DwFlags, ScalingAllOrTheSelectionOnly) {
    const int a = Flag(10, 10), b = Flag(20, 20);
    const int p = Point(*doc, 10, 0), q = Point(*doc, 20, 0);
    doc->SelectFlag('Y', b);
    doc->SelectPoint('Y', q);
    // The 1 limits scaling to the selection: 20 * 2 + 0 = 40, while a and p stay at 10. The 0
    // further down takes everything: 10 + 5 = 15 in x and 10 - 5 = 5 in y.
    doc->ScaleObjects(1, 2, 0, 2, 0);
    EXPECT_EQ(doc->FlagTable[a].X, 10.0f);
    EXPECT_EQ(doc->FlagTable[b].X, 40.0f);
    EXPECT_EQ(doc->Points[p].X, 10.0f);
    EXPECT_EQ(doc->Points[q].X, 40.0f);
    doc->ScaleObjects(0, 1, 5, 1, -5);
    EXPECT_EQ(doc->FlagTable[a].X, 15.0f);
    EXPECT_EQ(doc->FlagTable[a].Y, 5.0f);
    EXPECT_EQ(doc->Points[p].X, 15.0f);
}

TEST_F(DwFlags, HiddenFrameFlagIsDrawnButLeftOutOfShowAll) {
    Point(*doc, 10, 10);
    doc->CurrentFrame = 2;
    Flag(200, 150);
    doc->CurrentFrame = 1;
    ASSERT_EQ(doc->FrameState(2), 2);
    ModelBox box;
    doc->ShowAllBounds(box);
    EXPECT_EQ(box.maxX, 10.0f);
    doc->Redraw();
    // The pole from the foot up.
    const QRgb background = editor.bitmap.pixel(5, 5);
    EXPECT_NE(editor.bitmap.pixel(200, 145), background);
    EXPECT_EQ(editor.bitmap.pixel(195, 145), background);
    doc->ShowOtherFrames = true;
    box = ModelBox();
    doc->ShowAllBounds(box);
    EXPECT_EQ(box.maxX, 200.0f);
}

TEST_F(DwFlags, FailedFragmentReadKeepsEveryFlag) {
    Flag(10, 10);
    Flag(20, 20);
    WriteAll(Path(QStringLiteral("bad.frg")),
             "Sizes=1 1\r\nNumber of points=1\r\nPoint#1=0 0 N\r\nNumber of lines=1\r\n"
             "Line#1=1 5 0\r\n%END\r\n");
    QString error;
    SerResetStreamSize();
    SerOpen(SerTextRead, Path(QStringLiteral("bad.frg")), QString(), nullptr);
    // Nothing of the fragment may stay: its point has to be gone along with the line, and the two
    // older flags must be untouched.
    doc->ReadFragment(error, 0, 0);
    SerClose();
    EXPECT_FALSE(SerOk());
    EXPECT_EQ(doc->FlagCount, 2);
    EXPECT_EQ(doc->PointCount, 0);
}

TEST_F(DwFlags, SelectionMovesSnapshotsAndDeletes) {
    const int a = Flag(10, 10), b = Flag(50, 50);
    BoundsType rect;
    rect.minX = 40;
    rect.maxX = 70;
    rect.minY = 30;
    rect.maxY = 60;
    doc->SelectInRect(QStringLiteral("F"), 'Y', rect);
    EXPECT_FALSE(HasMark(doc->FlagTable[a].Flags, Of::Selected));
    EXPECT_TRUE(HasMark(doc->FlagTable[b].Flags, Of::Selected));
    doc->MoveSelected(5, 0);
    EXPECT_EQ(doc->FlagTable[b].X, 55.0f);
    // Stored after the move, so undo brings flag b back under its old number, still selected.
    doc->StoreUndo();
    doc->DeleteSelected(0);
    EXPECT_EQ(doc->FlagCount, 1);
    doc->Undo();
    ASSERT_EQ(doc->FlagCount, 2);
    EXPECT_TRUE(HasMark(doc->FlagTable[b].Flags, Of::Selected));
    doc->SetSelectedColor(9);
    EXPECT_EQ(doc->FlagTable[b].Colour, 9);
    EXPECT_FALSE(HasMark(doc->FlagTable[b].Flags, Of::Selected));
}

TEST_F(DwFlags, TableCapacity) {
    QString error;
    for (int i = 1; i <= MaxFlags; ++i) doc->AddFlag(i % 300, 20, error);
    ASSERT_EQ(error, QString());
    doc->AddFlag(5, 5, error);
    EXPECT_EQ(error, QStringLiteral("Too many flags."));
    EXPECT_EQ(doc->FlagCount, MaxFlags);
}
