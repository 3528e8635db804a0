// The Materials and LED pages of the build's libraries inside the host shell:
// their edits reach the hub's change count, its save and its messages.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTableWidget>

#include <cstring>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

// The message box and the page's label are both compared with this whole text, so the two must
// show the same wording.
const char *NameRefusal = "Name must not contain blanks or ; | = characters.";

}  // namespace

TEST(EditorPages, NewMaterialIsOneHubChangeSavedWithTheProjectAndABadNameIsRefused) {
    // Two recorders are read: the question about saving lands in `dialogs`, the page's refusals in
    // `messages`. Both are declared before the window, so they outlive it when the locals are
    // destroyed in reverse order.
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    CasedeckWindow window(libraries);
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy())));
    QWidget *page = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(page, nullptr);

    TypeInto(page, "EditName", "Glass");
    ClickButton(page, "ButtonNew");
    ASSERT_EQ(Find<QListWidget>(page, "ListMaterials")->currentItem()->text(), "Glass");
    // Counted after ButtonNew, which is a change of its own. Typing COND and clicking OPAQUE must
    // not add to the count, so Apply alone has to bring it to before + 1.
    const int before = libraries.getNChanges();
    // The decimal comma is deliberate: the page must accept it, and the file must hold COND=1.1
    // with a point.
    TypeInto(page, "COND", "1,1");
    // Clicked when checked, so the box ends unchecked whatever a new material starts with; the
    // saved record expects OPAQUE=N.
    if (Find<QCheckBox>(page, "OPAQUE")->isChecked())
        QTest::mouseClick(Find<QCheckBox>(page, "OPAQUE"), Qt::LeftButton);
    ClickButton(page, "ButtonApply");
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_TRUE(window.IsModified());
    // windowTitle() returns the title as it was set, with Qt's [*] placeholder still in it. This
    // checks that the title has a place for the modified mark; the state itself is checked by
    // IsModified().
    EXPECT_TRUE(window.windowTitle().contains("[*]"));

    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(window.FileName().toStdString());
    EXPECT_NE(saved.find("%Materials\n1 4\n"), std::string::npos);
    // The newlines at both ends make this a match of the whole line, so an extra or missing field
    // fails it too. COND and OPAQUE come from the edits above, the other values from the new
    // material as it was created.
    EXPECT_NE(saved.find("\nNAME=Glass;COND=1.1;RHO=1;CP=1;RERFINDEX=1;ABSORINDEX=1e-4;OPAQUE=N;\n"),
              std::string::npos);

    // A refused name changes nothing: the page says why, through the message box
    // too, and there is nothing to save.
    TypeInto(page, "EditName", "Gl ass");
    ClickButton(page, "ButtonRename");
    EXPECT_EQ(messages.boxes, Lines{NameRefusal});
    EXPECT_EQ(Find<QLabel>(page, "LabelMessage")->text().toStdString(), NameRefusal);
    // The save above cleared the modified state, so a refused rename that still marked a change
    // would show here, and as a save question in `dialogs` on closing.
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(EditorPages, LedTypeIsCheckedFromThePageFields) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    CasedeckWindow window(libraries);
    window.show();
    ASSERT_TRUE(window.NewProject());
    QWidget *page = ShowPage(window, 6, "TFormLED");
    ASSERT_NE(page, nullptr);

    TypeInto(page, "EditName", "Blue");
    ClickButton(page, "ButtonNew");
    EXPECT_TRUE(window.IsModified());
    // The valid value comes back as the third case to show that a refusal leaves nothing behind:
    // 455 passes, 50 fails, 455 passes again.
    const struct {
        const char *wlMax, *check;
    } cases[] = {{"455", "OK: "}, {"50", "Invalid parameter WlMax."}, {"455", "OK: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wlMax);
        TypeInto(page, "WlMax", c.wlMax);
        ClickButton(page, "ButtonCheck");
        // Compares just the start of the label, as long as the expected text: 4 characters for
        // "OK: ", so the figures after it are free to vary.
        EXPECT_EQ(Find<QLabel>(page, "LabelCheck")->text().toStdString().substr(0, std::strlen(c.check)), c.check);
    }
    // The out-of-range WlMax is reported in the label alone; Check raises no message box for it.
    EXPECT_TRUE(messages.boxes.empty());
    // No lets the window close without saving. The project was not saved under a name, so the
    // question calls it Untitled.kvr.
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dialogs.boxes, Lines{"Save changes to Untitled.kvr?"});
}

// Check on the example's type, whose I-V data are one table at 300 K up to
// 350 mA: inside them it says OK; beyond them (a hotter die, a larger current)
// it says that its figures are extrapolated, and how far the data go.
TEST_F(ExampleCasedeck, LedCheckSaysWhenItsFiguresAreExtrapolated) {
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    QWidget *page = ShowPage(window, 6, "TFormLED");
    ASSERT_NE(page, nullptr);
    auto *types = Find<QListWidget>(page, "ListTypes");
    ASSERT_EQ(types->count(), 1);
    types->setCurrentRow(0);
    // One case lies inside the data, one is outside in both values, and two are outside in one
    // value each: 360 K with 200 mA, and 300 K with 500 mA. Either value alone must be enough to
    // bring the warning.
    const struct {
        const char *temperature, *current, *check;
    } cases[] = {{"300", "200", "OK: "},
                 {"360", "500", "Extrapolated: "},
                 {"360", "200", "Extrapolated: "},
                 {"300", "500", "Extrapolated: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.temperature) + " K, " + c.current + " mA");
        TypeInto(page, "Temp", c.temperature);
        TypeInto(page, "Curr", c.current);
        ClickButton(page, "ButtonCheck");
        const std::string shown = Find<QLabel>(page, "LabelCheck")->text().toStdString();
        // rfind with position 0 can match at the very start or not at all, so this is a test for a
        // prefix.
        EXPECT_EQ(shown.rfind(c.check, 0), 0u) << shown;
        // The message repeats the temperature and current just typed, which shows that the check
        // worked from the fields as they stand, without an Apply.
        EXPECT_NE(shown.find(std::string(" at T = ") + c.temperature + " K, I = " + c.current + " mA."),
                  std::string::npos)
            << shown;
        if (std::strcmp(c.check, "OK: ") != 0) {
            EXPECT_NE(shown.find(" The I-V data cover 300 K, 50 to 350 mA."), std::string::npos) << shown;
        }
    }
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}

// A value typed on the Materials or LED page and not applied is never lost: it
// is stored when the user leaves its field (Return, Tab, a click on another
// field, another item chosen), saved by Ctrl+S at once, and asked about by Exit.
// A text that is no value is refused in a box and the field shows the stored value.
TEST(EditorPages, AValueTypedAndNotAppliedIsStoredOrAskedAbout) {
    // `saved` is the text looked for in the file after `value` is stored. `stored` is what the
    // field shows before typing and again after `refused` is rejected. `otherItem` may be null,
    // and the way that needs it is then skipped.
    struct Page {
        int type;
        const char *name, *list, *item, *otherItem, *field, *otherField, *value, *saved, *refused;
        const char *stored, *refusal;
    };
    // The Materials text starts at NAME=Chip, which ties the new COND to that material and not to
    // another one in the list.
    const Page pages[] = {
        {4, "TFormMaterials", "ListMaterials", "Chip", "PMMA", "COND", "RHO", "120", "\nNAME=Chip;COND=120;", "12x",
         "130", "Invalid value of COND: a number or #function expected."},
        {6, "TFormLED", "ListTypes", "RoyalBlue", nullptr, "WlMax", "Delta1", "455", "WlMax=455;", "4x5", "450",
         "Invalid value of WlMax: a number or #function expected."},
    };
    enum Way { CtrlS, Return, Tab, Click, OtherItem, Exit, Refused };
    const struct {
        const char *name;
        Way way;
    } ways[] = {{"Ctrl+S at once", CtrlS}, {"Return", Return},        {"Tab", Tab},
                {"a click on another field", Click}, {"another item chosen", OtherItem},
                {"Exit", Exit}, {"a text that is no value", Refused}};

    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    // Two pages by seven ways, less the one skipped below, give 13 rounds. Each has a fresh copy
    // of the example and a new window, so the stored value is back in place. The recorders are
    // shared between rounds and must be cleared.
    for (const Page &p : pages)
        for (const auto &w : ways) {
            if (w.way == OtherItem && !p.otherItem)
                continue;  // the example has one LED type
            SCOPED_TRACE(std::string(p.name) + ": " + w.name);
            const std::string project = folder.ExampleCopy();
            dialogs.boxes.clear();
            messages.boxes.clear();
            CasedeckWindow window(libraries);
            window.show();
            // The window must be active before a field can hold the focus, and several of the ways
            // work by taking the focus away from the field.
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
            QWidget *page = ShowPage(window, p.type, p.name);
            ASSERT_NE(page, nullptr);
            auto *list = Find<QListWidget>(page, p.list);
            const QList<QListWidgetItem *> items = list->findItems(p.item, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            // visualItemRect() is in viewport coordinates, so the click goes to the viewport and
            // not to the list widget itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
            auto *field = Find<QComboBox>(page, p.field);
            // The stored value must differ from the one typed later (130 against 120, 450 against
            // 455), or finding the new one in the file would prove nothing.
            ASSERT_EQ(field->currentText().toStdString(), p.stored);
            field->setFocus();
            ASSERT_TRUE(field->hasFocus());
            TypeInto(page, p.field, w.way == Refused ? p.refused : p.value);
            EXPECT_TRUE(window.IsModified()) << "typing is a change";

            switch (w.way) {
            case CtrlS:
                // Sent while the field still has the focus, so the save itself has to take in the
                // typed text; no Return or change of field comes first.
                QTest::keyClick(field->lineEdit(), Qt::Key_S, Qt::ControlModifier);
                break;
            // The same key ends both ways; they differ in the text typed before it.
            case Return:
            case Refused:
                QTest::keyClick(field->lineEdit(), Qt::Key_Return);
                break;
            case Tab:
                QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
                break;
            case Click: {
                auto *other = Find<QComboBox>(page, p.otherField);
                QTest::mouseClick(other->lineEdit(), Qt::LeftButton);
                break;
            }
            case OtherItem: {
                const QList<QListWidgetItem *> others = list->findItems(p.otherItem, Qt::MatchExactly);
                ASSERT_EQ(others.size(), 1);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(others.front()).center());
                break;
            }
            case Exit:
                // Cancel must keep the window open with the edit intact, since the Yes that
                // follows has to save it. The boxes are compared between the two closes, when
                // exactly one question has been asked.
                dialogs.answer = MrCancel;
                EXPECT_FALSE(window.close());
                EXPECT_EQ(dialogs.boxes, Lines{"Save changes to " + project + "?"});
                dialogs.answer = MrYes;
                EXPECT_TRUE(window.close());
                break;
            }
            // Typing marked the project changed, and the refusal must take that mark back. Nothing
            // is left to save, so the file checks below are skipped.
            if (w.way == Refused) {
                EXPECT_EQ(messages.boxes, Lines{p.refusal});
                EXPECT_EQ(field->currentText().toStdString(), p.stored);
                EXPECT_FALSE(window.IsModified());
                continue;
            }
            // The streamed text is evaluated when the check fails, and then the list has a first
            // element, so front() is valid here.
            EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
            // Ctrl+S and Exit have written the file already. The other ways put the value into the
            // project, which stays modified until this save.
            if (w.way != CtrlS && w.way != Exit) {
                EXPECT_TRUE(window.IsModified());
                ASSERT_TRUE(window.SaveProject());
            }
            EXPECT_FALSE(window.IsModified());
            EXPECT_NE(ReadFile(project).find(p.saved), std::string::npos);
        }
}

// A cell of an I-V table still being typed in (no Return) is never lost: Ctrl+S
// saves it, Exit asks about it, a page switch or another LED type stores it;
// typing marks the project changed. A text that is no number is refused with a
// box and the table shows the stored value again, as the file keeps it.
TEST(EditorPages, AnIvCellBeingTypedIsStoredOrRefused) {
    enum Way { CtrlS, Exit, PageSwitch, OtherItem, Refused };
    const struct {
        const char *name;
        Way way;
    } ways[] = {{"Ctrl+S", CtrlS},
                {"Exit", Exit},
                {"another page", PageSwitch},
                {"another LED type", OtherItem},
                {"a text that is no number", Refused}};
    // A whole line of the file, newlines included. The cell edited below is its second number,
    // 200, which is column 1 of the table.
    const char *storedRow = "\n2.95 200 206.5 0.35\n";

    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    for (const auto &w : ways) {
        SCOPED_TRACE(w.name);
        const std::string project = folder.ExampleCopy();
        dialogs.boxes.clear();
        messages.boxes.clear();
        CasedeckWindow window(libraries);
        window.show();
        ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        QWidget *page = ShowPage(window, 6, "TFormLED");
        ASSERT_NE(page, nullptr);
        auto *types = Find<QListWidget>(page, "ListTypes");
        // The example has one LED type, so a second is made to switch to. It is saved at once
        // because the project must be unmodified before the cell is typed in.
        if (w.way == OtherItem) {
            TypeInto(page, "EditName", "Other");
            ClickButton(page, "ButtonNew");
            ASSERT_TRUE(window.SaveProject());
        }
        const QList<QListWidgetItem *> royal = types->findItems("RoyalBlue", Qt::MatchExactly);
        ASSERT_EQ(royal.size(), 1);
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(royal.front()).center());
        ASSERT_FALSE(window.IsModified());

        auto *table = Find<QTableWidget>(page, "TableIv300");
        ASSERT_NE(table, nullptr);
        // The cell is found by its value, so 200 must occur once in the table; a second match
        // would leave the edited row uncertain.
        const QList<QTableWidgetItem *> cells = table->findItems("200", Qt::MatchExactly);
        ASSERT_EQ(cells.size(), 1);
        QTableWidgetItem *cell = cells.front();
        ASSERT_EQ(cell->column(), 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(cell).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(cell).center());
        // The double click opens the cell's editor, which takes the focus, and the test gets hold
        // of it that way. This is why the window had to be activated first.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell's editor is open";
        // Selected so that the typed text replaces 200 instead of being inserted into it.
        editor->selectAll();
        QTest::keyClicks(editor, w.way == Refused ? "2x0" : "210");
        EXPECT_TRUE(window.IsModified()) << "typing is a change";

        switch (w.way) {
        // Both press Ctrl+S with the cell still open: 210 must reach the file, while 2x0 must
        // raise the box and leave the stored row as it was.
        case CtrlS:
        case Refused:
            QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
            break;
        case Exit:
            dialogs.answer = MrCancel;
            EXPECT_FALSE(window.close());
            EXPECT_EQ(dialogs.boxes, Lines{"Save changes to " + project + "?"});
            dialogs.answer = MrYes;
            EXPECT_TRUE(window.close());
            break;
        case PageSwitch:
            ASSERT_NE(ShowPage(window, 4, "TFormMaterials"), nullptr);
            break;
        case OtherItem: {
            const QList<QListWidgetItem *> other = types->findItems("Other", Qt::MatchExactly);
            ASSERT_EQ(other.size(), 1);
            // Set from code and not by a click, so no mouse press on the list ends the cell's
            // editing first.
            types->setCurrentItem(other.front());
            break;
        }
        }
        // Run on the spot: it saves for the ways that have merely stored the value, then reads the
        // file. It uses EXPECT because an ASSERT returns without a value and would not compile in
        // a lambda that returns a string.
        const std::string saved = [&] {
            if (w.way != CtrlS && w.way != Exit && w.way != Refused) {
                EXPECT_TRUE(window.IsModified());
                EXPECT_TRUE(window.SaveProject());
            }
            return ReadFile(project);
        }();
        EXPECT_FALSE(window.IsModified());
        if (w.way == Refused) {
            EXPECT_EQ(messages.boxes, Lines{"Invalid number in the I-V table at T=300 K, row 3."});
            // The table is looked up again by name, not through the earlier pointer, so the check
            // holds for whatever table the page shows after the refusal.
            auto *shown = Find<QTableWidget>(page, "TableIv300");
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->findItems("200", Qt::MatchExactly).size(), 1) << "the stored value shown again";
            EXPECT_NE(saved.find(storedRow), std::string::npos);
            continue;
        }
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        EXPECT_NE(saved.find("\n2.95 210 206.5 0.35\n"), std::string::npos) << saved.substr(saved.find("%LED"));
        // The old row must be gone as well: the edit changes the row in place and does not add one
        // beside it.
        EXPECT_EQ(saved.find(storedRow), std::string::npos);
    }
}
