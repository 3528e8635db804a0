/*
 * Drives the name input, the chart settings and the phosphor import dialogs with simulated clicks
 * and keys, then checks what each leaves for its caller: a result text, a rewritten settings
 * string or a changed phosphor list. Widgets are looked up by object name, so renaming one in a
 * form breaks these tests. The name tests install their own tick source before building a dialog,
 * and time then moves only when the test moves it. The import tests first write a small phosphor
 * file through the Sectext library and load it back through the dialog.
 */
#include "phosphor/model/PhosphorList.h"
#include "phosphor/pages/FormChartSett.h"
#include "phosphor/pages/FormImp.h"
#include "phosphor/pages/FormInput.h"
#include "phosphor/services/Sectext.h"
#include "phosphor/services/Wstring.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using glowmix::TFormInput;

namespace {

// Uses EXPECT_NE because gtest's ASSERT macros cannot be used in a function that returns a value;
// a missing child is reported by name and null still goes back to the caller.
template <class T> T *Find(QWidget &dialog, const char *name) {
    T *child = dialog.findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

TEST(NameInput, BlankStaysOpenAndSurroundingBlanksAreTrimmed) {
    std::uint32_t now = 1000;
    platform::ScopedTickSource clock([&] { return now; });
    TFormInput dialog("New Phosphor", "Name", "");
    dialog.show();
    auto *edit = Find<QLineEdit>(dialog, "EditName");
    auto *ok = Find<QPushButton>(dialog, "BitBtnOk");
    QTest::keyClicks(edit, "   ");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Confirmed());

    edit->setText("  Garnet \t");
    // The clock still stands at 1000, so the button is accepted 0 ms after the dialog appeared;
    // the wait that holds back Enter does not apply to it.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.Confirmed());
    EXPECT_EQ(dialog.Result(), "Garnet");
}

TEST(NameInput, EnterIsIgnoredDuringTheFirst100Ms) {
    std::uint32_t now = 5000;
    platform::ScopedTickSource clock([&] { return now; });
    TFormInput dialog("Rename Phosphor", "Name", "Garnet");
    dialog.show();
    auto *edit = Find<QLineEdit>(dialog, "EditName");
    // The tick source reads now by reference: at 5099, 99 ms after opening, Enter is dropped, and
    // at 5100 it is taken, so the limit of 100 ms is itself accepted.
    now += 99;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    now += 1;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.Confirmed());
    EXPECT_EQ(dialog.Result(), "Garnet");

    // The clock has not moved since this dialog was built, so Escape must work without any wait.
    TFormInput cancelled("New Phosphor", "Name", "X");
    cancelled.show();
    QTest::keyClick(Find<QLineEdit>(cancelled, "EditName"), Qt::Key_Escape);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_FALSE(cancelled.Confirmed());
}

TEST(ChartSettingsDialog, FillsHidesAutomaticFieldsAndWritesEveryKey) {
    TFormChartSett dialog;
    // YMin uses a decimal comma and YMax is empty on purpose: both must pass through the dialog as
    // plain text, unconverted.
    dialog.Fill(Wstring(u"XMinAuto=Y;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=Y;XMin=1;XMax=900;YMin=0,5;YMax=;"));
    dialog.show();
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckBoxXMinAuto")->isChecked());
    EXPECT_TRUE(Find<QLineEdit>(dialog, "EditXMin")->isHidden());
    EXPECT_FALSE(Find<QLineEdit>(dialog, "EditXMax")->isHidden());
    EXPECT_EQ(Find<QLineEdit>(dialog, "EditYMin")->text(), "0,5");
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckBoxYLog")->isChecked());

    // Unticking "  Automatic" shows the field again.
    QTest::mouseClick(Find<QCheckBox>(dialog, "CheckBoxXMinAuto"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Find<QLineEdit>(dialog, "EditXMin")->isHidden());
    Find<QLineEdit>(dialog, "EditXMin")->setText("380");

    // Store replaces the whole string rather than merging into it: Other=1 is absent from the
    // expected text, while the empty YMax is still written.
    Wstring text(u"Other=1;");
    dialog.Store(text);
    EXPECT_EQ(text.Str(), u"XMinAuto=N;XMaxAuto=N;YMinAuto=N;YMaxAuto=Y;XLog=N;YLog=Y;XMin=380;XMax=900;YMin=0,5;YMax=;");
}

TEST(ChartSettingsDialog, RunReturnsWhetherApplyWasPressed) {
    for (const char *button : {"BitBtnApply", "BitBtnCancel"}) {
        SCOPED_TRACE(button);
        // Queued before RunChartSettings because that call blocks in the dialog's modal loop; the
        // timer fires inside the loop, where the dialog is the active modal widget.
        QTimer::singleShot(0, [button] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QCheckBox *>("CheckBoxYLog")->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        Wstring text(u"XMinAuto=Y;XMaxAuto=Y;YMinAuto=Y;YMaxAuto=Y;");
        const bool apply = std::string(button) == "BitBtnApply";
        EXPECT_EQ(RunChartSettings(text), apply ? 1 : 0);
        std::u16string log;
        // YLog is ticked in both runs, so only the pressed button decides whether it reaches the
        // text.
        EXPECT_EQ(text.GetParam(u"YLog", log) && log == u"Y", apply);
    }
}

// The file holds A and B and the destination already holds B, so each import meets one new name
// and one namesake.
class ImportDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The library has to be bound before the first Sectext call below.
        ASSERT_TRUE(BindSectext(platform::ExecutableFolder() + "libSectext.so"));
        TPhosphorList other;
        other.Add().Name.Assign(u"A");
        other.Add().Name.Assign(u"B");
        path = dir.filePath("other.kvr").toStdU16String();
        const int file = SectextOpen(path.c_str(), u"w");
        ASSERT_GT(file, 0);
        ASSERT_TRUE(other.Write(file, u"%Glowmix"));
        SectextClose(file);
        destination.Add().Name.Assign(u"B");
    }
    QTemporaryDir dir;
    std::u16string path;
    TPhosphorList source, destination;
    int changes = 0;
};

TEST_F(ImportDialog, NamesakeIsAskedOnceAndNoImportsNothing) {
    TFormImp dialog(source, destination, &changes);
    std::vector<std::u16string> asked;
    // The callback reads this by reference at each question: -1 refuses the import, and the later
    // 0 accepts it.
    int answer = -1;
    dialog.question = [&](const std::u16string &message) {
        asked.push_back(message);
        return answer;
    };
    ASSERT_TRUE(dialog.LoadImportSource(path.c_str(), u"%Glowmix"));
    dialog.show();
    auto *ticks = Find<QListWidget>(dialog, "CheckListBoxImport");
    ASSERT_EQ(ticks->count(), 2);
    EXPECT_EQ(Find<QListWidget>(dialog, "ListBoxDestination")->count(), 1);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtnSelectAll"), Qt::LeftButton);
    EXPECT_EQ(ticks->item(1)->checkState(), Qt::Checked);

    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtnImport"), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    // Both phosphors are ticked, but only the namesake B is listed in the question.
    EXPECT_EQ(asked[0], u"Destination set already contains Phosphors:\nB.\nAfter import all will be replaced.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(destination.Count(), 1);
    EXPECT_EQ(changes, 0);

    answer = 0;
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtnImport"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // One phosphor present plus two imported, less the replaced B, gives 2, with the new A at
    // index 1. The counter rises once for the whole import, not once per phosphor.
    ASSERT_EQ(destination.Count(), 2);
    EXPECT_EQ(destination.Item(1).Name.Str(), u"A");
    EXPECT_EQ(changes, 1);
}

TEST_F(ImportDialog, FileWithoutThePhosphorSectionOffersNothing) {
    const std::u16string empty = dir.filePath("empty.kvr").toStdU16String();
    SectextClearFile(empty.c_str());
    TFormImp dialog(source, destination, &changes);
    EXPECT_FALSE(dialog.LoadImportSource(empty.c_str(), u"%Glowmix"));
    EXPECT_EQ(Find<QListWidget>(dialog, "CheckListBoxImport")->count(), 0);
    // The destination list is filled even though loading the source failed.
    EXPECT_EQ(Find<QListWidget>(dialog, "ListBoxDestination")->count(), 1);
}
