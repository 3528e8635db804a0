// The example edited by hand in its LED and conversion sections, opened in the
// real casedeck with the real libraries: an I-V point count one too low is
// refused naming the section and the project's own line, and the rest of the
// project opens; a phosphor name with blanks after it is the phosphor, ticked
// on the Conversion page and saved as the program writes it.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QAction>
#include <QListWidget>

#include <algorithm>
#include <string>

using namespace shell_testing;

namespace {

// The text with the first occurrence of from after the section line replaced.
std::string Edited(std::string text, const std::string &section, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from, text.find("\n" + section + "\r\n") != std::string::npos
                                               ? text.find("\n" + section + "\r\n")
                                               : text.find("\n" + section + "\n"));
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The lines of a section, without line ends.
std::vector<std::string> SectionLines(const std::string &text, const std::string &section) {
    std::vector<std::string> lines;
    bool inside = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        inside = inside || line == section;
        if (inside)
            lines.push_back(line);
        if (inside && line == "%END")
            break;
    }
    return lines;
}

QStringList ListItems(CasedeckWindow &window, int pageType, const char *pageName, const char *list) {
    QStringList items;
    if (QWidget *page = ShowPage(window, pageType, pageName))
        if (auto *widget = Find<QListWidget>(page, list))
            for (int i = 0; i < widget->count(); ++i)
                items << widget->item(i)->text();
    return items;
}

}  // namespace

TEST_F(ExampleCasedeck, AnIvPointCountOneLowIsRefusedAtTheProjectsLine) {
    const std::string damaged = folder.File("three_points.kvr");
    hub_testing::WriteBytes(damaged, Edited(ReadFile(project), "%LED", "T=300;\n4\n", "T=300;\n3\n"));
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(messages.boxes.empty());

    messages.answer = DlgResultYes;
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(damaged)));
    ASSERT_EQ(messages.boxes.size(), 1u);
    // The point left over stands on line 719 of the project.
    EXPECT_NE(messages.boxes[0].find("\n%LED: Section %LED cannot be read: line 719: \"3.05 350 341.6 0.32\""),
              std::string::npos)
        << messages.boxes[0];
    // No type with a three-point curve: the die's type is kept by its name
    // alone, and the rest of the project is there.
    EXPECT_NE(messages.boxes[0].find("LED types are kept by name, without their characteristics: RoyalBlue."),
              std::string::npos)
        << messages.boxes[0];
    EXPECT_EQ(ListItems(window, 6, "TFormLED", "ListTypes"), QStringList{"RoyalBlue"});
    EXPECT_EQ(ListItems(window, 7, "Form_Phosphor", "ListBoxPhosphNames"), QStringList{"Garnet"});

    // Saved under another name; the damaged file stays as it was.
    const std::string before = ReadFile(damaged);
    const std::string saved = folder.File("saved.kvr");
    ASSERT_TRUE(window.SaveProjectAs(QString::fromStdString(saved)));
    EXPECT_EQ(ReadFile(damaged), before);
    const std::vector<std::string> led = SectionLines(ReadFile(saved), "%LED");
    EXPECT_EQ(std::count(led.begin(), led.end(), "#Ivpc"), 1) << ::testing::PrintToString(led);
    EXPECT_EQ(std::count(led.begin(), led.end(), "N=0;IsOk=N;"), 1) << ::testing::PrintToString(led);
    const std::vector<std::string> glowmix = SectionLines(ReadFile(saved), "%Glowmix");
    EXPECT_EQ(std::count(glowmix.begin(), glowmix.end(), "Name=Garnet;"), 1);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ExampleCasedeck, APhosphorNameWithBlanksAfterItIsTickedAndSavedPlain) {
    const std::string edited = folder.File("blanks.kvr");
    hub_testing::WriteBytes(edited, Edited(ReadFile(project), "%Conversion", "\r\nGarnet\r\n", "\r\nGarnet  \r\n"));
    window.show();
    // The unedited example as the program saves it.
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::vector<std::string> unedited = SectionLines(ReadFile(project), "%Conversion");
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
    EXPECT_TRUE(messages.boxes.empty());

    QWidget *page = ShowPage(window, 8, "Form_Conversion");
    ASSERT_NE(page, nullptr);
    auto *media = Find<QListWidget>(page, "ListBoxConvNames");
    ASSERT_EQ(media->count(), 1);
    media->setCurrentRow(0);
    auto *phosphors = Find<QListWidget>(page, "CheckListBoxPhosphors");
    const QList<QListWidgetItem *> garnet = phosphors->findItems("Garnet", Qt::MatchExactly);
    ASSERT_EQ(garnet.size(), 1);
    EXPECT_EQ(garnet.front()->checkState(), Qt::Checked);

    // Saved, the medium holds the phosphor as the program writes it: the
    // section is the unedited example's.
    ASSERT_TRUE(window.SaveProject());
    EXPECT_EQ(SectionLines(ReadFile(edited), "%Conversion"), unedited);
    EXPECT_FALSE(window.IsModified());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ExampleCasedeck, AFunctionTheProjectNamesButLacksIsKeptAndNamedByCheck) {
    const std::string edited = folder.File("no_function.kvr");
    hub_testing::WriteBytes(edited, Edited(ReadFile(project), "%Glowmix", "EmSpType=0;", "EmSpType=1;EmSpF=#Blue;"));
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(edited)));
    EXPECT_TRUE(messages.boxes.empty());
    ASSERT_EQ(ListItems(window, 7, "Form_Phosphor", "ListBoxPhosphNames"), QStringList{"Garnet"});

    // A look at the page and a save keep the name as written.
    window.findChild<QAction *>("ActionSave")->trigger();
    const std::vector<std::string> glowmix = SectionLines(ReadFile(edited), "%Glowmix");
    ASSERT_GT(glowmix.size(), 5u);
    EXPECT_NE((";" + glowmix[5]).find(";EmSpF=#Blue;"), std::string::npos) << glowmix[5];

    messages.boxes.clear();
    window.findChild<QAction *>("ActionCheck")->trigger();
    bool named = false;
    for (const std::string &box : messages.boxes)
        named = named || box.find("Phosphor Garnet: Function with name #Blue not found.") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(messages.boxes);
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(dialogs.boxes.empty());
}
