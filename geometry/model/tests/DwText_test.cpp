/*
 * Checks text labels and callouts of a drawing, from placing them by mouse pixel to writing them
 * into a fragment. The fixture fixes scale, origin and symmetry, so pixel input turns into exact
 * model numbers, and Text() adds a label and hands back its index for the steps that follow. From
 * there the tests select, move, redraw, replace, undo, save and delete on the one shared document.
 * Selection runs through them as state: a label carries a mark of its own and separate flags for
 * its tip and knee, and what is drawn in the current side and frame limits what a click can pick.
 */
#include "geometry/model/tests/DocFixture.h"

#include <cmath>

class DwText : public DocTest {
  public:
    void SetUp() override {
        // Runs first, so that the values below override whatever the base fixture sets.
        DocTest::SetUp();
        // 2 px per unit, origin at the top left, a plane drawing.
        doc->Scale = 2;
        doc->ViewOrigin = {0, 0};
        doc->AxisSym = false;
    }

    // Takes window pixels, not model units, and returns TextCount as the index of the new text,
    // because Texts counts from 1 and a new text goes to the end. If AddText refuses, the check
    // fails but the index returned is that of an older text.
    int Text(int mouseX, int mouseY, const char *text, bool callout = false, int side = 1) {
        QString error;
        doc->AddText(side, mouseX, mouseY, error, QString::fromLatin1(text), callout);
        EXPECT_EQ(error, QString());
        return doc->TextCount;
    }
};

TEST_F(DwText, CalloutLiesHundredPixelsRightAndUpOfItsTip) {
    const int n = Text(100, 200, "Lens", true);
    // Mouse (100, 200) at 2 px per unit is the tip (50, 100). The text lies 100 px, so 50 units,
    // further right and up, at (100, 50), since y grows downwards; the knee is the midpoint (75,
    // 75).
    const TextLabelRecType &t = doc->Texts[n];
    EXPECT_EQ(t.TipX, 50.0f);
    EXPECT_EQ(t.TipY, 100.0f);
    EXPECT_EQ(t.KneeX, 75.0f);
    EXPECT_EQ(t.KneeY, 75.0f);
    EXPECT_EQ(t.X, 100.0f);
    EXPECT_EQ(t.Y, 50.0f);
    EXPECT_EQ(t.Height, 6.0f);  // 12 px at the zoom of its creation
    EXPECT_EQ(t.Frame, 1);
    // Drawn at once: its extents are known. Zooming out shrinks text and leader
    // together, so the model extents stay about the same.
    const float halfWidth = t.HalfWidth;
    EXPECT_GT(halfWidth, 0);
    // At scale 1 the height of 6 units is 6 px instead of 12, hence a tolerance of a quarter
    // rather than an exact match. t is a reference and sees the values of the redraw, which is why
    // the old half width was copied.
    doc->Scale = 1;
    doc->Redraw();
    EXPECT_NEAR(t.HalfWidth, halfWidth, 0.25 * halfWidth);
    // The bounds take in the leader as well as the text: the tip gives both the left edge 50 and
    // the lowest point 100.
    const ModelBox box = doc->TextBounds(n);
    EXPECT_EQ(box.minX, 50.0f);
    EXPECT_EQ(box.maxY, 100.0f);
}

TEST_F(DwText, MovingACalloutMovesOnlyWhatIsSelected) {
    const int n = Text(100, 200, "Lens", true);
    TextLabelRecType &t = doc->Texts[n];
    doc->SelectText('Y', n);
    doc->MoveSelected(10, 0);
    EXPECT_EQ(t.X, 110.0f);
    EXPECT_EQ(t.TipX, 50.0f);
    EXPECT_EQ(t.KneeX, 75.0f);
    // A click on the tip selects the tip alone.
    doc->UnselectAll(false);
    bool found = false;
    // SelectNear takes model coordinates, so this is the tip itself and not a pixel position.
    doc->SelectNear(QStringLiteral("*"), 0, found, 50, 100);
    EXPECT_TRUE(found);
    EXPECT_TRUE(t.TipSelected);
    // The ends have their own flags; picking one leaves the mark of the text unset, and the move
    // below shifts the tip alone.
    EXPECT_FALSE(HasMark(t.Flags, Of::Selected));
    doc->MoveSelected(0, 5);
    EXPECT_EQ(t.TipY, 105.0f);
    EXPECT_EQ(t.KneeY, 75.0f);
    EXPECT_EQ(t.Y, 50.0f);
    // Unselecting the text drops its ends too.
    doc->SelectText('Y', n);
    doc->SelectText('N', n);
    EXPECT_FALSE(t.TipSelected);
}

TEST_F(DwText, TextIsPickedOnlyOnItsOwnSide) {
    doc->AxisSym = true;
    // The axis is now at pixel 200, so a click at pixel 100 is 100 px to its left, which is 50
    // units on side 2.
    doc->ViewOrigin = {200, 0};
    // Left of the axis: side 2, model x 50.
    const int n = Text(100, 100, "Left", false, 2);
    EXPECT_EQ(doc->Texts[n].X, 50.0f);
    // Model point (50, 50) exists on both sides of the axis; the side of the mouse decides which
    // one is meant.
    editor.mouseSide = 1;
    bool found = false;
    doc->SelectNear(QStringLiteral("T"), 0, found, 50, 50);
    EXPECT_FALSE(found);
    editor.mouseSide = 2;
    doc->SelectNear(QStringLiteral("T"), 0, found, 50, 50);
    EXPECT_TRUE(found);
    EXPECT_TRUE(HasMark(doc->Texts[n].Flags, Of::Selected));
    EXPECT_EQ(doc->CurrentText, n);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("T")), 1);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 0);
}

// A text of another frame is not drawn, so neither a click nor a rectangle picks
// it, and deleting the selection leaves it.
TEST_F(DwText, TextIsPickedOnlyInItsOwnFrame) {
    const int n = Text(100, 100, "Hidden");
    doc->Texts[n].Frame = 2;
    bool found = false;
    doc->SelectNear(QStringLiteral("*"), 0, found, 50, 50);
    EXPECT_FALSE(found);
    // The rectangle reaches over the text at (50, 50), so its frame alone keeps it out.
    doc->SelectInRect(QStringLiteral("*"), 'Y', BoundsType{0, 200, 0, 200});
    EXPECT_EQ(doc->CountSelected(QStringLiteral("T")), 0);
    doc->DeleteSelected(0);
    EXPECT_EQ(doc->TextCount, 1);
    doc->CurrentFrame = 2;
    doc->SelectNear(QStringLiteral("*"), 0, found, 50, 50);
    EXPECT_TRUE(found);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("T")), 1);
}

TEST_F(DwText, CurrentTextIsReplacedOrDeleted) {
    Text(10, 10, "One");
    const int n = Text(50, 50, "Two");
    doc->CurrentText = n;
    EXPECT_EQ(doc->GetCurrentText(), QStringLiteral("Two"));
    doc->SelectText('Y', n);
    doc->SetCurrentText(QStringLiteral("Zwei"), true);
    EXPECT_EQ(doc->Texts[n].Text, QStringLiteral("Zwei"));
    EXPECT_FALSE(HasMark(doc->Texts[n].Flags, Of::Selected));
    // An empty string deletes the current text. CurrentText then falls to 0, which stands for none
    // because the table starts at 1.
    doc->SetCurrentText(QString(), true);
    EXPECT_EQ(doc->TextCount, 1);
    EXPECT_EQ(doc->CurrentText, 0);
    EXPECT_EQ(doc->GetCurrentText(), QString());
}

TEST_F(DwText, TableCapacity) {
    QString error;
    for (int i = 1; i <= MaxTexts; ++i) doc->AddText(1, i % 300, 10, error, QStringLiteral("t"), false);
    ASSERT_EQ(error, QString());
    // Calls AddText directly, as Text() would report the expected refusal as a failure.
    doc->AddText(1, 5, 5, error, QStringLiteral("t"), false);
    EXPECT_EQ(error, QStringLiteral("Too many texts."));
    EXPECT_EQ(doc->TextCount, MaxTexts);
}

TEST_F(DwText, SelectionAndEndsLiveInSnapshotsNotInFiles) {
    const int n = Text(100, 200, "Lens", true);
    doc->SelectText('Y', n);
    doc->Texts[n].KneeSelected = true;
    // Has to follow the two selections, because Undo brings back the marks as they are at this
    // moment, and has to precede the second text, which Undo takes away again.
    doc->StoreUndo();
    doc->UnselectAll(false);
    Text(10, 10, "Other");
    doc->Undo();
    ASSERT_EQ(doc->TextCount, 1);
    EXPECT_TRUE(HasMark(doc->Texts[1].Flags, Of::Selected));
    EXPECT_TRUE(doc->Texts[1].KneeSelected);
    auto copy = MakeDoc();
    ASSERT_EQ(LoadText(*copy, Save(*doc)), QString());
    EXPECT_FALSE(HasMark(copy->Texts[1].Flags, Of::Selected));
    EXPECT_FALSE(copy->Texts[1].KneeSelected);
    // Deleting the selection takes the text.
    doc->DeleteSelected(0);
    EXPECT_EQ(doc->TextCount, 0);
}

// Fragments carry the selected texts, but reading stops after the splines.
TEST_F(DwText, FragmentsWriteTextsAndReadNone) {
    const int n = Text(100, 200, "Lens", true);
    doc->SelectText('Y', n);
    const QString path = Path(QStringLiteral("text.frg"));
    // The Ser functions share one stream without a handle, so writing must be closed before the
    // file is read back or opened again.
    SerResetStreamSize();
    SerOpen(SerTextWrite, path, QString(), nullptr);
    doc->WriteFragment(0, 0, 1, 1);
    SerClose();
    const QByteArray text = ReadAll(path);
    // The text at model (100, 50) with height 6 is written with the sign of y turned, as -50.
    EXPECT_TRUE(text.contains("Number of texts=1\r\nText#1=100.0000000000 -50.0000000000 6.0000000000 0 'Lens' Y "))
        << text.toStdString();
    auto other = MakeDoc();
    QString error;
    SerResetStreamSize();
    SerOpen(SerTextRead, path, QString(), nullptr);
    other->ReadFragment(error, 0, 0);
    SerClose();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(other->TextCount, 0);
}
