// What casedeck promises about the project, through the real window and the real
// libraries on copies of the example: an edit made on a page is an unsaved
// change that Save writes; a project opened after another shows nothing of it,
// also when the file is damaged; a project open in another casedeck, or changed
// on disk since, is not overwritten unasked.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "project_hub/ProjectLock.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

#include <functional>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

std::string WithoutSection(const std::string &text, const std::string &section) {
    const std::size_t begin = text.find("\n" + section + "\n");
    const std::size_t end = text.find("\n%END\n", begin);
    return text.substr(0, begin + 1) + text.substr(end + 6);
}

// The section's lines after its first one replaced by noise.
std::string Garbled(const std::string &text, const std::string &section) {
    const std::size_t begin = text.find("\n" + section + "\n");
    const std::size_t body = text.find('\n', begin + section.size() + 2) + 1;
    const std::size_t end = text.find("\n%END\n", begin);
    return text.substr(0, body) + "x9$;;=\n\x01\x02 garbled\n" + text.substr(end + 1);
}

// The item texts of a list on a page.
QStringList Items(CasedeckWindow &window, int pageType, const char *pageName, const char *list) {
    QWidget *page = ShowPage(window, pageType, pageName);
    QStringList items;
    if (auto *widget = page ? page->findChild<QListWidget *>(list) : nullptr)
        for (int i = 0; i < widget->count(); ++i)
            items << widget->item(i)->text();
    return items;
}

// What a page shows of the example, by the names only the example has.
struct Probe {
    const char *page;
    std::function<bool(CasedeckWindow &)> showsExample;
};
const Probe Probes[] = {
    {"Materials", [](CasedeckWindow &w) { return Items(w, 4, "TFormMaterials", "ListMaterials").contains("Silicone"); }},
    {"LED Characteristics", [](CasedeckWindow &w) { return Items(w, 6, "TFormLED", "ListTypes").contains("RoyalBlue"); }},
    {"Phosphor", [](CasedeckWindow &w) { return Items(w, 7, "Form_Phosphor", "ListBoxPhosphNames").contains("Garnet"); }},
    {"Conversion", [](CasedeckWindow &w) { return Items(w, 8, "Form_Conversion", "ListBoxConvNames").contains("Warm white"); }},
    {"Circuit", [](CasedeckWindow &w) {
         return !Items(w, 9, "TFormTest", "ListBox1").filter("5.6").isEmpty();
     }},
};

QAction *Action(CasedeckWindow &window, const char *name) {
    auto *action = window.findChild<QAction *>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

// File > Save, answered in the file dialog with the file when one comes up.
// True when the dialog came up.
bool SaveThroughMenu(CasedeckWindow &window, const std::string &file) {
    bool asked = false;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 2000))
            return;
        asked = true;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        dialog->selectFile(QString::fromStdString(file));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action(window, "ActionSave")->trigger();
    return asked;
}

// A materials edit through the page: a new material.
void AddMaterial(CasedeckWindow &window, const char *name) {
    QWidget *page = ShowPage(window, 4, "TFormMaterials");
    ASSERT_NE(page, nullptr);
    TypeInto(page, "EditName", name);
    ClickButton(page, "ButtonNew");
}

}  // namespace

TEST(ProjectContract, ADamagedProjectOpenedAfterTheExampleShowsNothingOfIt) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string example = folder.ExampleCopy();
    const std::string text = ReadFile(example);
    const std::size_t cut = text.find("Name=Warm white;") + 10;
    struct Case {
        const char *name;
        std::string bytes;
        const char *part;     // named in the box; nullptr: the file opens without one
        Lines emptyPages;     // show nothing of the example once opened
    };
    const Case cases[] = {
        {"truncated", text.substr(0, cut), "%Glowmix: ", {"Phosphor", "Conversion", "Circuit"}},
        {"section removed", WithoutSection(text, "%LED"), nullptr, {"LED Characteristics"}},
        {"section garbled", Garbled(text, "%Materials"), "%Materials: ", {"Materials"}},
    };

    CasedeckWindow window(libraries);
    window.resize(1200, 800);
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(example)));
        for (const Probe &probe : Probes)
            ASSERT_TRUE(probe.showsExample(window)) << probe.page;
        const std::string damaged = folder.File(std::string("damaged ") + c.name + ".kvr");
        hub_testing::WriteBytes(damaged, c.bytes);
        messages.boxes.clear();

        if (c.part) {
            // No keeps the example as it was.
            messages.answer = DlgResultNo;
            EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(damaged)));
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].rfind("Parts of " + damaged + " could not be read:\n" + c.part, 0), 0u)
                << messages.boxes[0];
            EXPECT_NE(messages.boxes[0].find("No keeps " + example + " as it was."), std::string::npos);
            EXPECT_EQ(window.FileName().toStdString(), example);
            EXPECT_FALSE(window.IsModified());
            for (const Probe &probe : Probes)
                EXPECT_TRUE(probe.showsExample(window)) << probe.page;
            messages.boxes.clear();
            messages.answer = DlgResultYes;
        }
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
        EXPECT_EQ(messages.boxes.size(), c.part ? 1u : 0u);
        for (const Probe &probe : Probes) {
            const bool empty = std::find(c.emptyPages.begin(), c.emptyPages.end(), probe.page) != c.emptyPages.end();
            if (empty) {
                EXPECT_FALSE(probe.showsExample(window)) << probe.page;
            }
        }
        if (!c.part)
            continue;
        // Opened with empty parts: changed, and saved under a new name only.
        EXPECT_TRUE(window.IsModified());
        EXPECT_TRUE(window.windowTitle().contains("[*]"));
        const std::string mended = folder.File(std::string("mended ") + c.name + ".kvr");
        EXPECT_TRUE(SaveThroughMenu(window, mended));
        EXPECT_EQ(ReadFile(damaged), c.bytes);
        EXPECT_FALSE(window.IsModified());
        EXPECT_EQ(window.FileName().toStdString(), mended);
        if (std::string(c.part) == "%Glowmix: ") {
            EXPECT_EQ(ReadFile(mended).find("Name=Warm white;"), std::string::npos);
        }
    }
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(ProjectContract, TheCircuitPageShownDuringOpenDrawsTheNewDice) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    CasedeckWindow window(libraries);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(window.NewProject());
    QWidget *page = ShowPage(window, 9, "TFormTest");
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCurrent"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(Find<QRadioButton>(page, "RadioButtonCurrent")->isChecked());
    QWidget *map = Find<QWidget>(page, "PaintBoxDice");
    ASSERT_NE(map, nullptr);
    const auto colours = [map] {
        const QImage image = map->grab().toImage();
        QSet<QRgb> set;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                set.insert(image.pixel(x, y));
        return set.size();
    };
    // The mode is a change of the new project: not kept.
    dialogs.answer = MrNo;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(folder.ExampleCopy())));
    EXPECT_EQ(window.Tabs()->currentWidget()->findChild<QWidget *>("TFormTest"), page);
    EXPECT_TRUE(map->isVisible());
    // The die drawn on the background.
    EXPECT_GT(colours(), 1);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST(ProjectContract, AProjectOpenInAnotherCasedeckIsReadOnlyAndAFileChangedOnDiskIsAskedFor) {
    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages(LUCIDRA_BIN_DIR);
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    const std::string original = ReadFile(project);
    CasedeckWindow window(libraries);
    window.show();

    // Another casedeck holds the file.
    {
        hub::ProjectLock other;
        ASSERT_EQ(other.Acquire(hub::CanonicalPath(project)), hub::ProjectLock::Result::Held);
        const std::string question = project + " is open in another casedeck.\n\nOpen it read-only? Its "
                                               "changes can then be saved only under another name.";
        messages.answer = DlgResultNo;
        EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(project)));
        EXPECT_EQ(messages.boxes, Lines{question});
        EXPECT_TRUE(window.FileName().isEmpty());

        messages.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
        EXPECT_EQ(messages.boxes, Lines{question});
        EXPECT_TRUE(window.windowTitle().contains("blue_white.kvr (read-only)"));
        ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Glass"));
        EXPECT_TRUE(window.IsModified());
        const std::string copy = folder.File("mine.kvr");
        EXPECT_TRUE(SaveThroughMenu(window, copy));
        EXPECT_EQ(ReadFile(project), original);
        EXPECT_NE(ReadFile(copy).find("NAME=Glass;"), std::string::npos);
        EXPECT_FALSE(window.windowTitle().contains("read-only"));
    }

    // The file changed on disk after it was opened: Save asks first.
    messages.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_NO_FATAL_FAILURE(AddMaterial(window, "Quartz"));
    hub_testing::WriteBytes(project, original + "\n");
    const std::string question = project + " was changed on disk since this project was opened or last "
                                           "saved, by another program or another casedeck.\n\nReplace it "
                                           "with this project?";
    messages.answer = DlgResultNo;
    EXPECT_FALSE(SaveThroughMenu(window, project));
    EXPECT_EQ(messages.boxes, Lines{question});
    EXPECT_EQ(ReadFile(project), original + "\n");
    EXPECT_TRUE(window.IsModified());

    messages.boxes.clear();
    messages.answer = DlgResultYes;
    EXPECT_FALSE(SaveThroughMenu(window, project));
    EXPECT_EQ(messages.boxes, Lines{question});
    EXPECT_NE(ReadFile(project).find("NAME=Quartz;"), std::string::npos);
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
}
