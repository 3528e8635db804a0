// Every item of casedeck's main menu, which the hub's project-wide operations
// serve, once in the real window with the real libraries: each acts on the whole
// project as it names.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>

#include <sstream>
#include <vector>

using namespace shell_testing;

namespace {

// The names of the sections of a project file, in their order.
std::vector<std::string> SectionNames(const std::string &text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line[0] == '%' && line != "%END" && line.rfind("%GRID", 0) != 0) names.push_back(line);
        if (line == "%GRIDS") names.push_back(line);
    }
    return names;
}

QAction *Action(QWidget &window, const char *name) {
    auto *action = window.findChild<QAction *>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

class HubMenu : public ExampleCasedeck {};

}  // namespace

TEST_F(HubMenu, EveryMenuItemActsOnTheWholeProject) {
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    const std::vector<std::string> order = SectionNames(ReadFile(project));
    ASSERT_EQ(order.size(), 18u);

    // File > Open: every page shows its part of the project.
    ASSERT_TRUE(AnsweringFileDialog([&] { Action(window, "ActionOpen")->trigger(); }, project));
    EXPECT_EQ(window.FileName().toStdString(), project);
    EXPECT_TRUE(window.windowTitle().contains("blue_white.kvr"));
    EXPECT_FALSE(window.IsModified());
    QWidget *editor = ShowPage(window, 1, "FormGeomMain");
    EditorPageByClick(editor, 1);
    PickItem(editor, "ListBoxMaterials", QStringLiteral("PMMA"));

    // Project > Check: both drawings pass.
    Action(window, "ActionCheck")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("The project passed the check."));

    // Tools > Functions: a function added is an unsaved change of the project.
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto *functions = window.findChild<QDialog *>("FormFunctions");
        ASSERT_NE(functions, nullptr);
        QTest::mouseClick(functions->findChild<QPushButton *>("BitBtnNew"), Qt::LeftButton);
        auto *name = functions->findChild<QLineEdit *>("EditName");
        name->selectAll();
        QTest::keyClicks(name, "menuTest");
        QTest::keyClicks(functions->findChild<QLineEdit *>("EditExpression"), "400-0.1*T");
        QTest::mouseClick(functions->findChild<QPushButton *>("BitBtnOk"), Qt::LeftButton);
        edited = !functions->isVisible();
        if (functions->isVisible()) functions->reject();
    });
    window.findChild<QAction *>("Tools;Functions")->trigger();
    ASSERT_TRUE(edited);
    EXPECT_TRUE(window.IsModified());

    // File > Save: the eight libraries' sections in their order, the function among them.
    ASSERT_FALSE(AnsweringFileDialog([&] { Action(window, "ActionSave")->trigger(); }, project));
    EXPECT_FALSE(window.IsModified());
    std::string saved = ReadFile(project);
    EXPECT_EQ(SectionNames(saved), order);
    EXPECT_NE(saved.find("menuTest"), std::string::npos);

    // File > Save As: the same project under the new name, which the window takes.
    const std::string other = folder.File("other.kvr");
    ASSERT_TRUE(AnsweringFileDialog([&] { Action(window, "ActionSaveAs")->trigger(); }, other));
    EXPECT_EQ(window.FileName().toStdString(), other);
    EXPECT_TRUE(window.windowTitle().contains("other.kvr"));
    EXPECT_EQ(ReadFile(other), saved);

    // Help > About: the hub's version and its three lines.
    bool about = false;
    WhenModal([&](QWidget *box) {
        EXPECT_TRUE(Find<QLabel>(box, "LabelTitle")->text().contains("2.0   (18-APR-2012)"));
        EXPECT_EQ(Find<QLabel>(box, "LabelAbout")->text().count('\n'), 2);
        about = true;
        qobject_cast<QDialog *>(box)->accept();
    });
    Action(window, "ActionAbout")->trigger();
    EXPECT_TRUE(about);

    // File > New: every page empty, the drawing without blocks.
    ASSERT_NO_FATAL_FAILURE(ActivateWindow(&window));
    Action(window, "ActionNew")->trigger();
    EXPECT_TRUE(window.windowTitle().contains("Untitled.kvr"));
    const std::string fresh = folder.File("fresh.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(fresh)));
    const std::string empty = ReadFile(fresh);
    EXPECT_EQ(SectionNames(empty), order);
    EXPECT_EQ(empty.find("#BLOCK_"), std::string::npos);
    EXPECT_EQ(empty.find("menuTest"), std::string::npos);

    // File > Exit: nothing waits, the window closes.
    Action(window, "ActionExit")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dialogs.boxes, std::vector<std::string>{});
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
}
