// The Blocks page over the example lamp's drawing: clicks on blocks change them at
// once, Enter keeps them as one change, Esc and leaving the page put them back.

#include "geometry/editor/DrawTransport.h"
#include "geometry/editor/SelColors.h"
#include "geometry/editor/SelShading.h"
#include "geometry/editor/tests/BlocksPageFixture.h"
#include "geometry/editor/tests/DrawingHost.h"
#include "foundation/KbdUtils.h"
#include "foundation/RWUtils.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QListWidget>

#include <map>

namespace {


// Three states are compared by description: before the clicks, after them, and after Enter, so the
// test can tell a restored block from a kept one. Leaving the page has to return to the state of
// the last Enter, not to the one found when the page was shown.
TEST_F(BlocksPageTest, MaterialClicksAreKeptByEnterDroppedByEscAndByLeavingThePage) {
    LoadExample();
    ASSERT_TRUE(doc->AddMaterial(QStringLiteral("Extra"), QStringLiteral("Extra"), QString(), QString()));
    // Zeroed after the setup, so the counts expected below hold just what the page itself adds.
    doc->ChangeCount = 0;
    ShowBlocksPage();
    const auto [a, b] = TwoBlocks();
    const QString da = Description(a), db = Description(b);
    EXPECT_TRUE(Items("ListBoxMaterials").contains(QStringLiteral("Extra (not used)")));
    Pick("ListBoxMaterials", QStringLiteral("Extra"));
    EXPECT_TRUE(Find<QWidget>("BitBtnColors")->isEnabled());
    // Picking a material changes no block, so there is nothing to apply until the first click on
    // one.
    EXPECT_FALSE(Find<QWidget>("BitBtnApplyMaterials")->isEnabled());

    Click(a);
    Click(b);
    EXPECT_NE(Description(a), da);
    EXPECT_TRUE(Find<QWidget>("BitBtnApplyMaterials")->isEnabled());
    // The list holds whole item texts, so this matches "Extra" alone and would fail while the item
    // still reads "Extra (not used)".
    EXPECT_TRUE(Items("ListBoxMaterials").contains(QStringLiteral("Extra")));  // the mark goes
    SendModeEvent(MeEsc);
    EXPECT_EQ(Description(a), da);
    EXPECT_EQ(Description(b), db);
    EXPECT_TRUE(Items("ListBoxMaterials").contains(QStringLiteral("Extra (not used)")));
    EXPECT_EQ(doc->ChangeCount, 0);

    // The material is not picked again: Esc drops the changes to the blocks, and these clicks go
    // on with the earlier choice.
    Click(a);
    Click(b);
    const QString na = Description(a), nb = Description(b);
    SendModeEvent(MeEnterKey);
    // Two blocks were clicked, yet Enter counts one change for the pair.
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_EQ(Description(a), na);
    EXPECT_EQ(Description(b), nb);
    EXPECT_FALSE(Find<QWidget>("BitBtnApplyMaterials")->isEnabled());

    // Un-applied clicks are dropped when the page is left; the applied ones stay.
    Click(a);
    // This block was already clicked before Enter, so a repeated click has to alter its
    // description again rather than leave it as it is.
    EXPECT_NE(Description(a), na);
    ShowPage(1);
    EXPECT_EQ(Description(a), na);
    EXPECT_EQ(Description(b), nb);
    EXPECT_EQ(doc->ChangeCount, 1);
}

// Here the first block is applied with the button and the second is left un-applied, so one
// departure from the page shows both outcomes side by side.
TEST_F(BlocksPageTest, FeatureClicksFollowTheSameRules) {
    LoadExample();
    // The right side runs only when the example has no feature, so the list holds at least one
    // either way and the placeholder item must be absent.
    ASSERT_TRUE(doc->FeatureCount > 0 ||
                doc->AddFeature(QStringLiteral("LENS"), QStringLiteral("Lens"), QString(), QString()));
    doc->ChangeCount = 0;
    ShowBlocksPage();
    Tab(1);
    const auto [a, b] = TwoBlocks();
    const QString da = Description(a), db = Description(b);
    EXPECT_FALSE(Items("ListBoxFeatures").contains(QStringLiteral("<No Features>")));
    Click(a);
    EXPECT_NE(Description(a), da);
    SendModeEvent(MeEsc);
    EXPECT_EQ(Description(a), da);
    Click(a);
    // The button takes the place of Enter here and has to count one change in the same way.
    QTest::mouseClick(Find<QAbstractButton>("BitBtnApplyFeatures"), Qt::LeftButton);
    const QString applied = Description(a);
    EXPECT_NE(applied, da);
    EXPECT_EQ(doc->ChangeCount, 1);

    Click(b);
    // A fatal check: if the click did nothing, the restored description below would prove nothing.
    ASSERT_NE(Description(b), db);
    ShowPage(1);
    EXPECT_EQ(Description(a), applied);
    EXPECT_EQ(Description(b), db);
    EXPECT_EQ(doc->ChangeCount, 1);
}

// The example is not loaded, so the lists fall back to their placeholder items. Comparing the
// whole list, not just looking for the placeholder, proves that nothing stands beside it.
TEST_F(BlocksPageTest, EmptyDrawingHasNoMaterialsAndClicksAssignNothing) {
    ShowBlocksPage();
    EXPECT_EQ(Items("ListBoxMaterials"), QStringList{QStringLiteral("<No Materials>")});
    EXPECT_FALSE(Find<QWidget>("BitBtnColors")->isEnabled());
    Tab(1);
    EXPECT_EQ(Items("ListBoxFeatures"), QStringList{QStringLiteral("<No Features>")});
    Tab(0);
    // The clicks elsewhere name a block by its index, and here there is none, so the press and the
    // release are sent to a plain pixel.
    Send(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, QPoint(50, 50), Qt::NoButton);
    EXPECT_FALSE(Find<QWidget>("BitBtnApplyMaterials")->isEnabled());
    EXPECT_EQ(doc->ChangeCount, 0);
}

// A refused name must leave the blocks, the change counter and the edit field as they were,
// because the second name is typed into the same field after the first refusal. The last part
// gives a name of blanks, which counts as no name.
TEST_F(BlocksPageTest, NamesWithSemicolonOrEqualsAreRefusedAndBlanksUnname) {
    LoadExample();
    ShowBlocksPage();
    Tab(2);
    const auto [a, b] = TwoBlocks();
    const QString da = Description(a), db = Description(b);
    Click(a);
    Click(b);
    QLineEdit *edit = Find<QLineEdit>("EditBlocksName");
    for (const char *name : {"a;b", "a=b"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(edit->isEnabled());
        // Cleared first, so that text left from a refused name does not mix with the next one.
        edit->clear();
        QTest::keyClicks(edit, QLatin1String(name));
        ASSERT_TRUE(Find<QWidget>("BitBtnApplyBlocksNames")->isEnabled());
        QTest::mouseClick(Find<QAbstractButton>("BitBtnApplyBlocksNames"), Qt::LeftButton);
        // Must be fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE(boxes.boxes.empty());
        // Both names carry the refused character at index 1, so "a;b" expects the message with ";"
        // and "a=b" the one with "=". The box is recorded as its text, a bar and its caption.
        EXPECT_EQ(boxes.boxes.back(), "Symbol \"" + std::string(1, name[1]) + "\" is not allowed in block name.|Blocks");
        EXPECT_EQ(Description(a), da);
        EXPECT_EQ(Description(b), db);
        EXPECT_EQ(doc->ChangeCount, 0);
    }

    // While the name is typed only Enter stays a key of the drawing.
    edit->setFocus();
    // The set is indexed by character code: 27 is Esc and 13 is Enter.
    EXPECT_FALSE(ModeKeySet().test(' '));
    EXPECT_FALSE(ModeKeySet().test(27));
    EXPECT_TRUE(ModeKeySet().test(13));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("   "));
    SendModeEvent(MeEnterKey);
    // The first change counted in this test: the refused names added none, and the two blocks
    // together add one.
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_TRUE(Items("ListBoxBlocksNames").contains(QStringLiteral("<No Name>")));
    edit->clearFocus();
    EXPECT_TRUE(ModeKeySet().test(' '));
    // A string of the single character 5 has to select both blocks that were just left without a
    // name.
    doc->SelectBlocksByName(QString(QChar(5)));
    EXPECT_TRUE(doc->Contours[a].Selected);
    EXPECT_TRUE(doc->Contours[b].Selected);
}

// The two buttons depend on one value of the fixture: 3 enables both, 1 leaves the bounds button
// disabled and 0 disables both.
TEST_F(BlocksPageTest, ParameterButtonsFollowTheEditorLibrary) {
    struct Case {
        int bounds;
        bool blocks, boundsButton;
    };
    for (const Case c : {Case{3, true, true}, Case{1, true, false}, Case{0, false, false}}) {
        // Set before the page is shown; leaving the page at the end of each pass makes the next
        // pass show it anew with its own value.
        bounds = c.bounds;
        ShowBlocksPage();
        Tab(3);
        EXPECT_EQ(Find<QWidget>("SpeedButtonParamBlocks")->isEnabled(), c.blocks) << c.bounds;
        EXPECT_EQ(Find<QWidget>("SpeedButtonParamBounds")->isEnabled(), c.boundsButton) << c.bounds;
        ShowPage(1);
    }
}

}  // namespace

namespace {

// The host's list merged while the page is shown: the clicks not applied are
// dropped, and leaving the page keeps what the merge did to the blocks.
TEST_F(BlocksPageTest, ListMergeIsWhatLeavingThePageRestores) {
    LoadExample();
    ShowBlocksPage();
    const auto [a, b] = TwoBlocks();
    const QString material = GetParamStr(QStringLiteral("$M"), QString(), Description(a));
    // An empty name would match no material below, and the merge would then take nothing away from
    // the list.
    ASSERT_FALSE(material.isEmpty());
    const QString userName = doc->Materials[doc->FindMaterialBySolverName(material)].UserName;
    // Materials are counted from 1, so the last one sits at MaterialCount itself.
    Pick("ListBoxMaterials", doc->Materials[doc->MaterialCount].UserName);
    Click(b);
    const QString clicked = Description(b);

    // Collects the solver names of the materials other than the one block a uses, each ended by a
    // semicolon. With materials A, B and C and block a made of A, the string is "B;C;".
    QString others;
    for (int i = 1; i <= doc->MaterialCount; ++i)
        if (doc->Materials[i].SolverName != material) others += doc->Materials[i].SolverName + ';';
    // The list is updated between these two calls: the page is told before the merge and again
    // after it, while the click on b is still un-applied.
    page->BeforeListMerge();
    doc->UpdateMaterialsList(others);
    page->AfterListMerge(true);
    EXPECT_NE(Description(b), clicked);
    // The block keeps the name the list lost: Check names it until one is chosen.
    EXPECT_EQ(GetParamStr(QStringLiteral("$M"), QString(), Description(a)), material);
    EXPECT_EQ(Find<QTabWidget>("PageControlMode")->tabText(0), QStringLiteral("LEDs"));
    // Joined into one string, so this is a substring search and also finds the name inside an item
    // that carries a mark.
    EXPECT_FALSE(Items("ListBoxMaterials").join(',').contains(userName));

    const QString merged = Description(a);
    // The state to return to is now the merged one, not the one the page was first shown with.
    ShowPage(1);
    EXPECT_EQ(Description(a), merged);
}

}  // namespace

namespace {

// The fatal check needs a void function and leaves only this helper, not the test that called it.
// The file is closed, and so flushed, when the QFile goes out of scope, before the page reads it.
void WriteFileText(const QString &name, const char *text) {
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
}

// The materials file replaces the lists as one change: un-applied clicks go, the
// known material keeps its colour, and a faulty file changes nothing.
TEST_F(BlocksPageTest, LoadMaterialsFileIsOneChangeAndKeepsColoursOfKnownNames) {
    LoadExample();
    ShowBlocksPage();
    ASSERT_GT(doc->MaterialCount, 0);
    const QString known = doc->Materials[1].SolverName;
    // A colour set by hand, to be found again after the load. The good file names this material by
    // the same solver name but gives it a new user name, so the match has to go by the solver
    // name.
    doc->Materials[1].Colour = 0x123456;
    const auto [a, b] = TwoBlocks();
    const QString da = Description(a);
    Pick("ListBoxMaterials", doc->Materials[doc->MaterialCount].UserName);
    Click(a);
    ASSERT_NE(Description(a), da);

    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    WriteFileText(bad, "NameSolver=X;NameUser=X;Categoria=m;\n");
    const QString good = dir.filePath(QStringLiteral("good.txt"));
    // Two materials, one pair of categories and one parameter entry, which are the counts and the
    // feature expected after the load. The joined string is a temporary, but it lives until the
    // call returns, so the pointer stays valid while the file is written.
    WriteFileText(good, ("* lamp body\n%MATERIALS\nNameSolver=" + known.toStdString() +
                         ";NameUser=Known;Categoria=metal;\nNameSolver=PC;NameUser=Polycarbonate;Categoria=glass;\n"
                         "%coinside\nmetal, glass\n%PARAM\nNameSolver=slvLED;NameUser=LED mark;Categoria=1;Params=;\n")
                            .c_str());
    std::vector<QString> answers{QString(), bad, good};
    // Stands in for the file question and hands out the answers in order: an empty name for a
    // cancelled question, then the bad file, then the good one. Each click on the button uses up
    // one, so a further click would need a further answer.
    page->AskMaterialsFile = [&] {
        const QString file = answers.front();
        answers.erase(answers.begin());
        return file;
    };
    doc->ChangeCount = 0;
    const int undoBefore = doc->UndoPosition;
    const std::uint16_t countBefore = doc->MaterialCount;

    QTest::mouseClick(Find<QAbstractButton>("BitBtnLoadMaterials"), Qt::LeftButton);  // cancelled
    // A cancelled question is no load, so the un-applied click is still there.
    EXPECT_NE(Description(a), da);
    EXPECT_TRUE(boxes.boxes.empty());

    QTest::mouseClick(Find<QAbstractButton>("BitBtnLoadMaterials"), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes.back(), "Error in line 1: Section %Materials missed.|Materials");
    EXPECT_EQ(doc->MaterialCount, countBefore);
    EXPECT_EQ(doc->ChangeCount, 0);

    QTest::mouseClick(Find<QAbstractButton>("BitBtnLoadMaterials"), Qt::LeftButton);
    // Still the one box from the bad file: a successful load shows none.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(doc->ChangeCount, 1);
    EXPECT_GT(doc->UndoPosition, undoBefore);
    EXPECT_EQ(Description(a), da);  // the click was never applied
    // Exactly the two from the file, however many there were before: the list is replaced, not
    // extended.
    ASSERT_EQ(doc->MaterialCount, 2);
    EXPECT_EQ(doc->Materials[1].Colour, TColor(0x123456));
    EXPECT_EQ(doc->CategoryPairCount, 1);
    EXPECT_GE(doc->FindFeatureByName(QStringLiteral("slvLED")), 1);
    const QStringList items = Items("ListBoxMaterials");
    EXPECT_TRUE(items.contains(QStringLiteral("Polycarbonate (not used)"))) << items.join(',').toStdString();
    EXPECT_TRUE(items.join(',').contains(QStringLiteral("Known")));

    // Leaving the page keeps what the file did.
    ShowPage(1);
    EXPECT_EQ(Description(a), da);
    EXPECT_EQ(doc->MaterialCount, 2);
    EXPECT_EQ(doc->ChangeCount, 1);
}

// The dialogs' confirmed choices are changes of the drawing; the page counts them.
TEST_F(BlocksPageTest, ColorsAndShadingButtonsCountAConfirmedChange) {
    LoadExample();
    ASSERT_TRUE(doc->FeatureCount > 0 ||
                doc->AddFeature(QStringLiteral("LENS"), QStringLiteral("Lens"), QString(), QString()));
    doc->ChangeCount = 0;
    ShowBlocksPage();
    // Clicks a cell of the modal dialog once it runs, then "OK".
    auto answer = [](const char *box, int cell) {
        // Queued before the button is clicked, because that click does not return until the modal
        // dialog closes. The timer fires inside the dialog's own event loop, where the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [box, cell] {
            auto *dialog = dynamic_cast<TFormSelPalette *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            QTest::mouseClick(dialog->findChild<QWidget *>(QLatin1String(box)), Qt::LeftButton, {},
                              dialog->CellRect(cell).center());
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("BitBtnSave")), Qt::LeftButton);
        });
    };
    Pick("ListBoxMaterials", doc->Materials[1].UserName);
    // Takes a cell whose colour differs from the present one, so that confirming it is a real
    // change: cell 2 if the material already has colour 1, otherwise cell 1.
    const int colourCell = doc->Materials[1].Colour == PaletteColour(1) ? 2 : 1;
    answer("PaintBoxColors", colourCell);
    QTest::mouseClick(Find<QAbstractButton>("BitBtnColors"), Qt::LeftButton);
    EXPECT_EQ(doc->Materials[1].Colour, PaletteColour(colourCell));
    EXPECT_EQ(doc->ChangeCount, 1);

    Tab(1);
    // The same care for the shading: 34 if the feature already has 35, otherwise 35.
    const int pattern = doc->Features[1].Number == 35 ? 34 : 35;
    answer("PaintBoxShading", pattern);
    QTest::mouseClick(Find<QAbstractButton>("BitBtnSelectShading"), Qt::LeftButton);
    EXPECT_EQ(doc->Features[1].Number, pattern);
    EXPECT_EQ(doc->ChangeCount, 2);
}

}  // namespace

// In a multi-block drawing the mosaic strip shows only while the mosaic item is
// selected, and Apply and Cancel give way to it.
TEST_F(BlocksPageTest, MosaicStripShowsOnlyWithTheMosaicItem) {
    LoadExample();
    // Set before the page is shown, so the page meets a multi-block drawing from the start.
    doc->MultiBlock = true;
    ShowBlocksPage();
    auto *strip = Find<QWidget>("PanelMosaicSize");
    auto *apply = Find<QWidget>("BitBtnApplyMaterials");
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(apply->isVisible());
    Pick("ListBoxMaterials", QStringLiteral("Mosaic"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(apply->isVisible());
    EXPECT_FALSE(Find<QWidget>("BitBtnCancelMaterials")->isVisible());
    EXPECT_TRUE(doc->MaterialPattern);
    // Going back to the chip item has to undo each effect of the mosaic item, the document's flag
    // included.
    Pick("ListBoxMaterials", QStringLiteral("Chip"));
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(apply->isVisible());
    EXPECT_FALSE(doc->MaterialPattern);
}
