/*
 * Drives the user-function editor of the Functions library through its exported entries and
 * through simulated clicks and keystrokes. The fixture loads the library, declares the eight
 * groups and makes Temperature the active one, so that a typed function lands in group 5. Each
 * test opens the editor on `host`, finds its controls by object name, and then compares what the
 * editor shows with what the library has stored. The modal editor blocks its caller, so work
 * inside it goes through `RunModal`, which queues the work before it opens the dialog.
 */
#include "outside/functions/FunctionsExports.h"
#include "outside/tests/OutsideTesting.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using namespace outside_testing;

class FunctionEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibrary(library, "Functions");
#define BIND(name) name = Entry<name##Fn>(library, #name)
        BIND(FnAddGroup);
        BIND(FnGetNChanges);
        BIND(FnGetFuncIndex);
        BIND(FnSetGlobalVar);
        BIND(FnExecuteByIndex);
        BIND(FnFuncListByGroup);
        BIND(FnLoadFromFile);
        BIND(FnSaveToFile);
        BIND(FnClear);
        BIND(FnSetActiveLayout);
        BIND(FnShowFuncEditorModal);
        BIND(FnShowFuncEditor);
        BIND(FnCloseFuncEditor);
#undef BIND
        ASSERT_NE(FnCloseFuncEditor, nullptr);
        // The hub's groups in its declaration order: "5;Temperature" is number 5.
        const char16_t *groups[][2] = {
            {u"2;Materials", u"x;y;T;"}, {u"0;Wavelength", u"wl;T;"}, {u"3;Diagram", u"fi;g;"},
            {u"4;Diagram", u"fi;wl;"},   {u"5;Temperature", u"T;"},  {u"6;Distribution", u"r;"},
            {u"1;Characteristic", u"I;T;"}, {u"7;Spectrum", u"wl;T;I;"}};
        // The order of the calls gives the groups their numbers, so reordering the array would
        // break the tests that ask for group 5.
        for (auto &g : groups)
            FnAddGroup(g[0], g[1]);
        // With layout 5 the editor opens on the Temperature group; the first test checks this in
        // ComboGroups and in the variable label "T".
        FnSetActiveLayout(5);
        host.resize(640, 480);
        host.show();
    }

    // Looks the dialog up afresh on each call, because the tests open, close and delete it; the
    // result is null once it is gone.
    QDialog *Editor() { return host.findChild<QDialog *>("FormFunctions"); }
    template <typename T>
    T *Control(const char *name) {
        QDialog *editor = Editor();
        return editor ? editor->findChild<T *>(name) : nullptr;
    }
    // A failed ASSERT here leaves only this helper, so the calling test goes on after it.
    void Click(const char *button) {
        auto *b = Control<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A new function of the shown group, typed in.
    void Type(const char *name, const char *expression) {
        Click("BitBtnNew");
        auto *editName = Control<QLineEdit>("EditName");
        auto *editExpression = Control<QLineEdit>("EditExpression");
        ASSERT_TRUE(editName && editExpression);
        // New may leave a name in the field; selecting it lets the typed name replace it instead
        // of being appended.
        editName->selectAll();
        QTest::keyClicks(editName, name);
        QTest::keyClicks(editExpression, expression);
    }
    QString Result() { return Control<QLabel>("LabelResult")->text(); }

    // Opens the modal editor, lets the driver work in it, and returns the
    // editor's result. Whatever the driver does, the editor is closed at the end.
    int RunModal(const std::function<void()> &driver) {
        // The zero timer has to be set before the modal call, since that call returns only after
        // the dialog closes. The dialog's own event loop fires the timer, with the editor already
        // open.
        QTimer::singleShot(0, [&] {
            driver();
            // A failed ASSERT in the driver returns from the driver only, so this is still reached
            // and ends the modal loop instead of leaving the test hanging. After OK or Cancel the
            // editor is hidden and nothing is rejected.
            if (QDialog *editor = Editor(); editor && editor->isVisible())
                editor->reject();
        });
        return FnShowFuncEditorModal(&host);
    }

    platform::SharedLibrary library;
#define ENTRY(name) name##Fn name = nullptr
    ENTRY(FnAddGroup);
    ENTRY(FnGetNChanges);
    ENTRY(FnGetFuncIndex);
    ENTRY(FnSetGlobalVar);
    ENTRY(FnExecuteByIndex);
    ENTRY(FnFuncListByGroup);
    ENTRY(FnLoadFromFile);
    ENTRY(FnSaveToFile);
    ENTRY(FnClear);
    ENTRY(FnSetActiveLayout);
    ENTRY(FnShowFuncEditorModal);
    ENTRY(FnShowFuncEditor);
    ENTRY(FnCloseFuncEditor);
#undef ENTRY
    // Declared after `library` and so destroyed before it: an editor that is still a child goes
    // while the library object exists.
    QWidget host;
};

TEST_F(FunctionEditor, NewFunctionChecksToItsValueAndOkStoresItAsOneChange) {
    const int before = FnGetNChanges();
    const int result = RunModal([&] {
        ASSERT_NE(Editor(), nullptr);
        EXPECT_TRUE(Editor()->isModal());
        EXPECT_EQ(Control<QComboBox>("ComboGroups")->currentText(), "Temperature");
        EXPECT_EQ(Control<QLabel>("LabelVariables")->text(), "T");
        Type("f", "400-0.1*T");
        auto *grid = Control<QTableWidget>("GridVariables");
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), "T");
        // Column 1 holds the trial value: 400 - 0.1*300 = 370, the number Check shows below.
        grid->item(0, 1)->setText("300");
        Click("BitBtnCheck");
        EXPECT_EQ(Result(), "f = 370");
        Click("BitBtnOk");
        EXPECT_FALSE(Editor()->isVisible());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(FnGetNChanges(), before + 1);
    EXPECT_EQ(Text(FnFuncListByGroup(5)), "f;");

    // "%Functions" round-trips: saved, cleared, loaded, it evaluates again and
    // saves to the same bytes.
    TempFolder folder;
    ASSERT_EQ(FnSaveToFile(folder.File16("a.kvr").c_str(), u"%Functions"), 1);
    FnClear();
    EXPECT_EQ(FnGetFuncIndex(u"f"), 0);
    ASSERT_EQ(FnLoadFromFile(folder.File16("a.kvr").c_str(), u"%Functions"), 1);
    const int index = FnGetFuncIndex(u"f");
    ASSERT_GT(index, 0);
    ASSERT_EQ(FnSetGlobalVar(5, u"T", 300), 1);
    EXPECT_DOUBLE_EQ(FnExecuteByIndex(index), 370);
    ASSERT_EQ(FnSaveToFile(folder.File16("b.kvr").c_str(), u"%Functions"), 1);
    EXPECT_EQ(ReadBytes(folder.File("b.kvr")), ReadBytes(folder.File("a.kvr")));
}

TEST_F(FunctionEditor, ExpressionThatDoesNotCompileShowsTheMessageAndIsNotStored) {
    const int before = FnGetNChanges();
    const int result = RunModal([&] {
        Type("f", "400-*T");
        Click("BitBtnCheck");
        const QString checked = Result();
        EXPECT_FALSE(checked.isEmpty());
        // A successful check reads like "f = 370", so a text without "=" is a message and not a
        // value.
        EXPECT_FALSE(checked.contains('=')) << checked.toStdString();
        Click("BitBtnOk");  // refused: the editor stays with the message
        EXPECT_TRUE(Editor()->isVisible());
        // Tested with contains, so OK may add words around the message that Check gave.
        EXPECT_TRUE(Result().contains(checked)) << Result().toStdString();
        Click("BitBtnCancel");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FnGetNChanges(), before);
    EXPECT_EQ(FnGetFuncIndex(u"f"), 0);
}

TEST_F(FunctionEditor, CancelAndCloseChangeNothingAndAStaleCopyIsNotStored) {
    RunModal([&] {
        Type("g", "T+1");
        Click("BitBtnOk");
    });
    // Taken after "g" is stored, so that its own change is not counted in the comparison below.
    const int before = FnGetNChanges();

    // Cancel after editing the expression and adding another function.
    RunModal([&] {
        Control<QLineEdit>("EditExpression")->selectAll();
        QTest::keyClicks(Control<QLineEdit>("EditExpression"), "T+2");
        Type("h", "T");
        Click("BitBtnCancel");
    });
    EXPECT_EQ(FnGetNChanges(), before);
    EXPECT_EQ(Text(FnFuncListByGroup(5)), "g;");

    // Without modality: shown, edited, closed from outside.
    ASSERT_EQ(FnShowFuncEditor(&host), 1);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_FALSE(Editor()->isModal());
    Type("h", "T");
    EXPECT_EQ(FnCloseFuncEditor(), 1);
    // Deferred deletions wait for an event loop, and the test runs none at this point. Without
    // this call the closed dialog could still be found as a child of `host`.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Text(FnFuncListByGroup(5)), "g;");

    // The functions are cleared while the editor is open: its copy is stale and
    // OK must not bring the old functions back.
    ASSERT_EQ(FnShowFuncEditor(&host), 1);
    Type("h", "T");
    FnClear();
    Click("BitBtnOk");
    // The refused OK leaves the dialog open with a message, as it does for an expression that does
    // not compile.
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_FALSE(Result().isEmpty());
    EXPECT_EQ(Text(FnFuncListByGroup(5)), "");
    FnCloseFuncEditor();
}

}  // namespace
