// The tab "Blocks And Bounds" of the Blocks page with the real block-parameter
// editor libraries: picking blocks and edges, the parameter dialog with the
// library's form docked in it, Apply and Ok, and the list of parameter sets.

#include "geometry/editor/BlocktuneFunc.h"
#include "geometry/editor/EditUserParam.h"
#include "geometry/editor/ShowParams.h"
#include "geometry/editor/tests/BlocksPageFixture.h"
#include "foundation/Instance.h"
#include "foundation/KbdUtils.h"
#include "platform/IniFile.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Opens the parameter tab and reaches into its dialog by control names. The tests check Apply, Ok
// and Unselect both through the controls' state and through the keys and texts stored in the
// document.
class BlocksParamsTest : public BlocksPageTest {
  protected:
    // The library is set before the tab is opened, and the dialog pointer is fetched only after
    // that. The pointer has to be fetched again whenever the page closes and reopens the dialog.
    void OpenParamsTab(const char *library = "Blocktune.dll") {
        UseLibrary(library);
        LoadExample();
        ShowBlocksPage();
        Tab(3);
        dialog = page->EditParamDialog();
        ASSERT_TRUE(dialog);
    }
    QWidget *DialogControl(const char *name) {
        QWidget *w = dialog->findChild<QWidget *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    bool ApplyEnabled() { return DialogControl("BitBtnApply")->isEnabled(); }
    // findChild searches the whole tree below the dialog, so it also reaches edits inside the
    // library's docked form. A missing edit gives null without a test failure of its own.
    QLineEdit *FormEdit(const char *name) { return dialog->findChild<QLineEdit *>(QLatin1String(name)); }
    // Looks only at blocks that have a screen point, lowest number first, so the result can be
    // passed to Click. Returns 0 when none fits.
    int BlockWithKey(bool withKey) const {
        for (const auto &[b, p] : at)
            if ((doc->Contours[b].ParamKey != 0) == withKey) return b;
        return 0;
    }

    TFormEditUserParam *dialog = nullptr;
};

// Takes one edge through both ways of storing: R goes from 0.92 to 0.8 with Apply, which keeps the
// selection, then to 0.7 with Ok, which clears it.
TEST_F(BlocksParamsTest, MirrorWallPickedEditedAppliedAndOkClearsTheSelection) {
    OpenParamsTab();
    EXPECT_EQ(page->EditParamMode(), 3);
    QTest::mouseClick(Find<QAbstractButton>("SpeedButtonParamBounds"), Qt::LeftButton);
    EXPECT_EQ(page->EditParamMode(), 4);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bounds parameters"));

    const QPoint wall = EdgeWithKey(2);
    ClickAt(wall);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(FormEdit("EditR")->text(), QStringLiteral("0.92"));
    EXPECT_FALSE(ApplyEnabled());  // one key: waits for an edit
    EXPECT_TRUE(DialogControl("BitBtnUnselect")->isEnabled());

    FormEdit("EditR")->setText(QStringLiteral("0.8"));
    // Calling the timer's handler directly brings the Apply button up to date without waiting for
    // the timer to fire.
    dialog->TimerCanApplyTimer();
    ASSERT_TRUE(ApplyEnabled());
    const std::int32_t before = doc->ChangeCount;
    QTest::mouseClick(DialogControl("BitBtnApply"), Qt::LeftButton);
    EXPECT_EQ(doc->ChangeCount, before + 1);
    // The key is read again from the edge, because storing a changed text may leave the edge with
    // a key other than 2.
    std::uint16_t key = 0;
    bool found = false;
    doc->FindBoundAtScreenPoint(wall.x(), wall.y(), key, found);
    EXPECT_TRUE(doc->GetBoundsParamText(key).contains(QStringLiteral("R=0.8;"))) << doc->GetBoundsParamText(key).toStdString();
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 1);  // Apply keeps the selection
    EXPECT_FALSE(ApplyEnabled());

    FormEdit("EditR")->setText(QStringLiteral("0.7"));
    dialog->TimerCanApplyTimer();
    QTest::mouseClick(DialogControl("BitBtnOk"), Qt::LeftButton);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 0);
    doc->FindBoundAtScreenPoint(wall.x(), wall.y(), key, found);
    EXPECT_TRUE(doc->GetBoundsParamText(key).contains(QStringLiteral("R=0.7;")));
    EXPECT_FALSE(DialogControl("BitBtnUnselect")->isEnabled());
}

TEST_F(BlocksParamsTest, BlocksWithDifferentKeysEnableApplyAtOnceAndWarn) {
    OpenParamsTab();
    const int with = BlockWithKey(true), without = BlockWithKey(false);
    ASSERT_TRUE(with && without);
    Click(with);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_FALSE(DialogControl("PanelDiffParam")->isVisible());
    EXPECT_TRUE(Find<QWidget>("GroupBoxInfoBlocks")->isVisible());
    // A plain click on a second block adds it to the selection. The two keys now differ, so Apply
    // is enabled with no edit made, and the warning appears.
    Click(without);
    EXPECT_TRUE(ApplyEnabled());
    auto *warning = static_cast<QLabel *>(DialogControl("PanelDiffParam"));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Warning: Blocks with different parameters selected."));

    // Unselect clears without applying; the warning goes with the selection.
    const QString text = doc->GetBlocksParamText(doc->Contours[with].ParamKey);
    QTest::mouseClick(DialogControl("BitBtnUnselect"), Qt::LeftButton);
    EXPECT_EQ(doc->CountSelectedBlocks(), 0);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(doc->GetBlocksParamText(doc->Contours[with].ParamKey), text);
    EXPECT_EQ(doc->Contours[without].ParamKey, 0);
}

// The edit counter noted at each selection event decides when Apply is enabled
// without an edit: the display of a new selection resets the form's counter.
TEST_F(BlocksParamsTest, ApplyFollowsTheFormsEditCounter) {
    OpenParamsTab();
    QTest::mouseClick(Find<QAbstractButton>("SpeedButtonParamBounds"), Qt::LeftButton);
    const QPoint wall = EdgeWithKey(2);
    {
        // Shift is held only to the end of this block, so the later clicks on the same point act
        // as plain clicks.
        const ScopedModifierSource shift([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
        ClickAt(wall);  // every edge of the key
    }
    const int walls = doc->CountSelected(QStringLiteral("L,A,S"));
    // A plain click selects one edge, so a count above one shows that Shift brought in the key's
    // whole group.
    ASSERT_GT(walls, 1);
    struct Step {
        const char *what;
        std::function<void()> act;
        bool enabled;
    };
    // The steps build on each other and must stay in this order. Apply ends with the button
    // disabled, yet the next selection change enables it without an edit; after Ok the same click
    // leaves it disabled, as at the first selection.
    const std::vector<Step> steps = {
        {"first selection waits for an edit", [] {}, false},
        {"an edit enables", [&] { FormEdit("EditR")->setText(QStringLiteral("0.5")); }, true},
        {"Apply stores and keeps the selection", [&] { QTest::mouseClick(DialogControl("BitBtnApply"), Qt::LeftButton); },
         false},
        {"the next selection change enables without an edit", [&] { ClickAt(wall); }, true},
        {"Ok clears the selection", [&] { QTest::mouseClick(DialogControl("BitBtnOk"), Qt::LeftButton); }, false},
        {"the next selection waits for an edit again", [&] { ClickAt(wall); }, false},
    };
    for (const Step &step : steps) {
        step.act();
        dialog->TimerCanApplyTimer();
        EXPECT_EQ(ApplyEnabled(), step.enabled) << step.what;
    }
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 1);
}

TEST_F(BlocksParamsTest, ListShowsNoParametersFirstOnlyWhileABlockLacksThemAndAClickSelectsTheKey) {
    OpenParamsTab();
    QTest::mouseClick(Find<QAbstractButton>("BitBtnShowAllParams"), Qt::LeftButton);
    TFormShowParams *list = page->ShowParamsWindow();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Blocks Parameters"));
    // Reads the list afresh at each call, so the same helper shows its rows before and after
    // Apply.
    auto items = [&] {
        QStringList texts;
        auto *box = list->findChild<QListWidget *>(QStringLiteral("ListBoxParams"));
        for (int i = 0; i < box->count(); ++i) texts << box->item(i)->text();
        return texts;
    };
    // Each row is the key, a semicolon and the parameter text; key 0 stands for blocks without
    // parameters.
    EXPECT_EQ(items(), QStringList({QStringLiteral("0;<No Parameters>"), QStringLiteral("1;CM=Y;Conv=Warm white;")}));

    // Row 1 is the entry with key 1. The click selects the blocks that carry it, here a single
    // one, and with one key selected Apply waits for an edit.
    list->ListBoxParamsClick(1);
    const int keyed = BlockWithKey(true);
    EXPECT_TRUE(doc->Contours[keyed].Selected);
    EXPECT_EQ(doc->CountSelectedBlocks(), 1);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(DialogControl("BitBtnUnselect")->isEnabled());

    // Every block gets the parameters: the "no parameters" item goes.
    SendModeEvent(MeSpace);
    // The selection now mixes blocks with key 0 and with parameters, so Apply is enabled at once
    // and gives them one common text.
    for (const auto &[b, p] : at) Click(b);
    EXPECT_TRUE(ApplyEnabled());
    QTest::mouseClick(DialogControl("BitBtnApply"), Qt::LeftButton);
    const QStringList after = items();
    ASSERT_EQ(after.size(), 1);
    // Only the end of the row is compared, so the test does not depend on which key number the
    // stored text received.
    EXPECT_TRUE(after.first().endsWith(QStringLiteral(";CM=Y;Conv=Warm white;"))) << after.first().toStdString();
}

// A text the full table cannot take is refused with the document's message; the
// selection keeps its key and nothing counts as a change.
TEST_F(BlocksParamsTest, RefusedApplyShowsTheMessageAndKeepsTheKey) {
    OpenParamsTab();
    // Fills the free entries up to MaxParams with texts that differ from each other, such as "5"
    // for entry 5. The text applied below then finds neither a free entry nor an equal one to
    // share.
    for (int i = doc->BlockParamCount + 1; i <= MaxParams; ++i)
        doc->BlockParams[std::size_t(i)] = {std::uint16_t(i), QString::number(i)};
    doc->BlockParamCount = MaxParams;
    const int without = BlockWithKey(false);
    Click(without);
    auto *box = dialog->findChild<QAbstractButton *>(QStringLiteral("CheckBoxConvMed"));
    ASSERT_TRUE(box);
    // Toggling a box of the library's form is the edit that gives Apply a new text to store.
    box->click();
    dialog->TimerCanApplyTimer();
    ASSERT_TRUE(ApplyEnabled());
    const std::int32_t before = doc->ChangeCount;
    QTest::mouseClick(DialogControl("BitBtnApply"), Qt::LeftButton);
    // Stops the test here if no box was shown, since back() on an empty vector is undefined.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back(), "Too many blocks for parameters.|Parameters");
    EXPECT_EQ(doc->Contours[without].ParamKey, 0);
    EXPECT_EQ(doc->ChangeCount, before);
}

// With this library the edge button is disabled, and the tab stays in mode 3, the block
// parameters.
TEST_F(BlocksParamsTest, BlockpeekOffersOnlyBlockParameters) {
    OpenParamsTab("Blockpeek.dll");
    EXPECT_TRUE(Find<QWidget>("SpeedButtonParamBlocks")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("SpeedButtonParamBounds")->isEnabled());
    EXPECT_EQ(page->EditParamMode(), 3);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Blocks parameters"));
}

}  // namespace

namespace {

// "Auto Hide on Unselect" is kept in the editor's settings; the user's close only hides.
TEST_F(BlocksParamsTest, AutoHideIsKeptAndTheUsersCloseOnlyHides) {
    OpenParamsTab();
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(page->EditParamDialog());

    QTest::mouseClick(DialogControl("CheckBoxAutoHide"), Qt::LeftButton);
    // Closing through the page removes the dialog, unlike the user's close above, so the old
    // pointer must not be used until it is fetched again below.
    page->CloseEditParam();
    EXPECT_FALSE(page->EditParamDialog());
    EXPECT_TRUE(SettingsFile().ReadBool("EditParam", "AutoHide", false));

    page->OpenEditParam();
    dialog = page->EditParamDialog();
    // Leaving the tab and coming back makes the page decide again whether to show the dialog, now
    // with the stored setting on.
    Tab(0);
    Tab(3);
    EXPECT_FALSE(dialog->isVisible());  // no selection: stays hidden
    Click(at.begin()->first);
    EXPECT_TRUE(dialog->isVisible());   // a selection shows it
    QTest::mouseClick(DialogControl("BitBtnUnselect"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // The setting outlives this test; left on, it would hide the dialog in a later test that
    // expects it visible with nothing selected.
    SettingsFile().WriteBool("EditParam", "AutoHide", false);
}

}  // namespace

// Shift-click in "Bounds Param" mode: an edge without parameters is added alone and
// the selection so far stays; a keyed edge brings its whole group, and Shift on
// it again takes the group away.
TEST_F(BlocksParamsTest, ShiftClickOnEdgesFollowsTheClickedEdgesKey) {
    OpenParamsTab();
    QTest::mouseClick(Find<QAbstractButton>("SpeedButtonParamBounds"), Qt::LeftButton);
    doc->ShowAll();
    // The middles of two straight edges without parameters on the screen.
    std::vector<QPoint> plain;
    for (int i = 1; i <= doc->LineCount && plain.size() < 2; ++i) {
        const LineRecType &l = doc->Lines[i];
        // Takes only edges of the current frame that have no key, since the hit test looks at the
        // frame on the screen.
        if (l.BoundKey != 0 || l.Frame != doc->CurrentFrame) continue;
        QPoint p;
        // Converting to double first keeps the sum from being rounded as a float: ends at 0 and 10
        // give the middle 5.
        doc->ModelToScreen((double(doc->Points[l.P1].X) + doc->Points[l.P2].X) / 2,
                           (double(doc->Points[l.P1].Y) + doc->Points[l.P2].Y) / 2, p.rx(), p.ry());
        // Starts at 1, so a key of 0 below can only have been written by the hit test.
        std::uint16_t key = 1;
        bool found = false;
        doc->FindBoundAtScreenPoint(p.x(), p.y(), key, found);
        // The hit test has to confirm the edge, because another one with a key may be picked at
        // the same pixel. A point outside the paint box could not be clicked.
        if (found && key == 0 && page->PaintBoxTransport()->rect().contains(p)) plain.push_back(p);
    }
    ASSERT_EQ(plain.size(), 2u);
    // Shift stays held to the end of the test, so all four clicks below are Shift-clicks.
    const ScopedModifierSource shift([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
    ClickAt(plain[0]);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 1);
    ClickAt(plain[1]);
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 2);
    // Searched after ShowAll, because points found in the earlier view would no longer match the
    // edges.
    const QPoint wall = EdgeWithKey(2);
    ClickAt(wall);
    EXPECT_GT(doc->CountSelected(QStringLiteral("L,A,S")), 2);
    ClickAt(wall);
    // The count falls to 0, so the two edges without parameters leave the selection together with
    // the group.
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L,A,S")), 0);
}
