/*
 * Checks the dialogs for choosing several results files and the name rules they rest on. Each
 * dialog test creates files in a temporary folder, opens the real dialog on it, works its child
 * widgets by object name and compares the lists, the boxes raised and the text of Result().
 * Message boxes go through a replaceable service, so a recorder stands in for it and has to exist
 * before the step that may raise a box. Result() is read after the Open button has been clicked.
 */
#include "foundation/FDialogs.h"
#include "viewer/ui/media/FileSeries.h"
#include "viewer/ui/media/FolderBrowser.h"
#include "viewer/ui/media/FormSelCpFiles.h"
#include "viewer/ui/media/FormSelMultiFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace viewer {
namespace {

// Installs itself as the dialog service for its lifetime and puts the former one back at the end.
// Nested recorders must therefore be destroyed in reverse order, as locals are.
class RecordedBoxes final : public DialogService {
  public:
    // The boxes list is declared before previous, so it is already constructed when this object
    // becomes the service.
    RecordedBoxes() : previous(SetDialogService(this)) {}
    ~RecordedBoxes() override { SetDialogService(previous); }
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        // One entry per box, caption first, as in "Open Files: No file selected."
        boxes << caption + ": " + text;
        // Answers as if OK had been pressed, so no test waits for a user.
        return MrOk;
    }
    // Returns false and leaves the caller's text untouched.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    QStringList boxes;

  private:
    DialogService *previous;
};

// Creates an empty file together with any missing parent folders, which "sub/x.cgs" needs. A
// failed ASSERT leaves this helper alone; the calling test carries on.
void Touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Keeps the row order, so a comparison with the result checks the sorting as well as the contents.
QStringList Texts(const QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

TEST(FileSeries, NamesValuesAndOrder) {
    struct Case {
        const char *file, *base;
        bool hasValue;
        double value;
    };
    // The last bracket pair before the extension counts, so "a(1)(2)" keeps "a(1)" as its base.
    // Unbalanced brackets stay in the base and give no value. A comma works as a decimal point:
    // "led(2,5)" is 2.5. For "x(abc)" the brackets are cut off although there is no value, so a
    // shortened base does not prove that a number was found.
    const Case cases[] = {{"run(2).cgs", "run", true, 2},        {"a(1)(2).cgs", "a(1)", true, 2},
                          {"a(1)).cgs", "a(1))", false, 0},      {"run(2.cgs", "run(2", false, 0},
                          {"led(2,5).cgs", "led", true, 2.5},    {"t(-40).cgs", "t", true, -40},
                          {"x(abc).cgs", "x", false, 0},         {"plain.cgs", "plain", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(SeriesBaseName(c.file), c.base);
        double value = 0;
        EXPECT_EQ(SeriesValue(c.file, value), c.hasValue);
        // Without a number the content of value is left open, so it is not compared.
        if (c.hasValue) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // By the number: negative values, large ones and many decimals too.
    QStringList files = {"r(10).cgs", "r(abc).cgs", "r(-5).cgs",      "r(2.5).cgs",
                         "r(1e7).cgs", "r(0.12345).cgs", "r(0.5).cgs"};
    // 1e7 is read as 10000000 and follows 10, and 2.5 comes before 10, which a text sort would
    // reverse. The name without a number goes last.
    SortSeriesFiles(files);
    EXPECT_EQ(files, QStringList({"r(-5).cgs", "r(0.12345).cgs", "r(0.5).cgs", "r(2.5).cgs", "r(10).cgs",
                                  "r(1e7).cgs", "r(abc).cgs"}));

    // Entries are paths without extension, sorted by number across folders: 1, 2.5, 3. An entry
    // without a number comes first here, whereas SortSeriesFiles puts it last.
    QStringList entries = {"/x/a(3)", "/run (2)/a(1)", "/x/b", "/run (2)/a(2,5)"};
    SortEntries(entries);
    EXPECT_EQ(entries, QStringList({"/x/b", "/run (2)/a(1)", "/run (2)/a(2,5)", "/x/a(3)"}));
}

TEST(SeriesDialog, ListsASeriesOnceInOrderAndReturnsTheCheckedFiles) {
    RecordedBoxes boxes;
    QTemporaryDir dir;
    // Created out of order on purpose of the sort check: three files form the series "run", while
    // "plain" and "sub/x" carry no number and must not appear as a series.
    for (const char *name : {"run(10).cgs", "run(1).cgs", "run(2.5).cgs", "plain.cgs", "sub/x.cgs"})
        Touch(dir.filePath(name));
    TFormSelCpFiles dialog(dir.path());
    EXPECT_EQ(dialog.windowTitle(), "Load Active Regions");
    auto *folders = dialog.findChild<QListWidget *>("ListBoxFiles");
    EXPECT_EQ(Texts(folders), QStringList({"[..]", "sub", "run"}));
    // The series is current from the start, so its files are listed and checked without a click.
    EXPECT_EQ(folders->currentItem()->text(), "run");
    auto *files = dialog.findChild<QListWidget *>("CheckListBoxFiles");
    ASSERT_EQ(Texts(files), QStringList({"run(1).cgs", "run(2.5).cgs", "run(10).cgs"}));
    EXPECT_EQ(files->item(2)->checkState(), Qt::Checked);

    // Row 1 is run(2.5), so moving it up gives 2.5, 1, 10. Row 2 is still run(10), which is then
    // unchecked.
    files->setCurrentRow(1);
    QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButtonMoveUp"), Qt::LeftButton);
    files->item(2)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    const QString folder = dialog.Browser()->Folder();
    // The result follows the order of the list, not the numbers, and ends each path with a
    // semicolon, the last one included.
    EXPECT_EQ(dialog.Result(), folder + "run(2.5).cgs;" + folder + "run(1).cgs;");
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A second dialog covers the refusal: with nothing checked, Open raises one box and leaves the
    // result empty.
    TFormSelCpFiles again(dir.path());
    QTest::mouseClick(again.findChild<QPushButton *>("SpeedButtonUnselectAll"), Qt::LeftButton);
    QTest::mouseClick(again.findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes, QStringList({"Load Active Regions: No file selected."}));
    EXPECT_TRUE(again.Result().isEmpty());

    // Enter on a folder opens it; it holds no series, so the buttons go grey.
    auto *list = again.findChild<QListWidget *>("ListBoxFiles");
    // Row 0 is "[..]", so row 1 is "sub".
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(again.Browser()->Folder(), folder + "sub/");
    EXPECT_EQ(Texts(list), QStringList({"[..]"}));
    EXPECT_FALSE(again.findChild<QPushButton *>("BitBtnOpen")->isEnabled());
    // "[..]" is the one row left, so the same key now leads back to the parent.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(again.Browser()->Folder(), folder);
}

TEST(SeriesDialog, RootHasNoParentAndAMissingFolderFallsBackToTheCurrentOne) {
    TFormSelCpFiles root("/");
    // value(0) yields a default string if the list is empty, where an index would be out of range.
    EXPECT_NE(Texts(root.findChild<QListWidget *>("ListBoxFiles")).value(0), "[..]");
    TFormSelCpFiles missing("/no/such/folder");
    EXPECT_EQ(missing.Browser()->Folder(), QDir::currentPath() + "/");
}

TEST(MultiFileDialog, OrdersByTheNumberOfTheFileNameEvenInABracketedFolder) {
    RecordedBoxes boxes;
    QTemporaryDir dir;
    // The folder has a bracketed number of its own, which must not be taken for the number of the
    // file.
    for (const char *name : {"run (2)/a(3).cgs", "run (2)/a(1).cgs", "run (2)/a(2,5).cgs", "run (2)/b.cgs"})
        Touch(dir.filePath(name));
    TFormSelMultiFiles dialog(dir.filePath("run (2)"));
    EXPECT_FALSE(dialog.findChild<QPushButton *>("BitBtnOpen")->isEnabled());
    // Called directly because a click on the disabled button would do nothing; the handler has its
    // own check for an empty choice.
    dialog.AcceptSelect();
    EXPECT_EQ(boxes.boxes, QStringList({"Open Files: No file selected."}));
    auto *folders = dialog.findChild<QListWidget *>("ListBoxFiles");
    // Picks a row by its exact text, which is the file name without extension, and adds it to the
    // chosen list.
    auto add = [&](const QString &name) {
        folders->setCurrentItem(folders->findItems(name, Qt::MatchExactly).value(0));
        QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButtonAddFile"), Qt::LeftButton);
    };
    // Added as 3, 1, 2.5 and expected as 1, 2.5, 3, so the order cannot come from the clicks.
    add("a(3)");
    add("a(1)");
    add("a(2,5)");
    auto *chosen = dialog.findChild<QListWidget *>("ListBoxSelectedFiles");
    EXPECT_EQ(Texts(chosen), QStringList({"a(1)", "a(2,5)", "a(3)"}));
    // A duplicate is not added again; its existing row becomes current instead. The move down
    // below relies on that row.
    add("a(1)");
    EXPECT_EQ(chosen->count(), 3);
    EXPECT_EQ(chosen->currentRow(), 0);

    // A manual move lasts until the next addition.
    QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButtonMoveDown"), Qt::LeftButton);
    EXPECT_EQ(Texts(chosen), QStringList({"a(2,5)", "a(1)", "a(3)"}));
    // Of the folder's four files only "b" is new. The list is sorted again, which undoes the move
    // and puts the numberless "b" on top.
    QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnAllSgsFiles"), Qt::LeftButton);
    EXPECT_EQ(Texts(chosen), QStringList({"b", "a(1)", "a(2,5)", "a(3)"}));

    chosen->setCurrentRow(0);
    QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButtonDeleteFile"), Qt::LeftButton);
    EXPECT_EQ(chosen->count(), 3);
    // No row is current after a deletion.
    EXPECT_EQ(chosen->currentRow(), -1);
    QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    const QString folder = dialog.Browser()->Folder();
    // The extension missing from the rows is back in the result.
    EXPECT_EQ(dialog.Result(), folder + "a(1).cgs;" + folder + "a(2,5).cgs;" + folder + "a(3).cgs;");
    // Still the single box from the early AcceptSelect().
    EXPECT_EQ(boxes.boxes.size(), 1);
}

}  // namespace
}  // namespace viewer
