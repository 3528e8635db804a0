// The Materials and LED pages of the build's libraries inside the host shell:
// their edits reach the hub's change count, its save and its messages.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"

#include <QCheckBox>
#include <QListWidget>

#include <cstring>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

const char *NameRefusal = "Name must not contain blanks or ; | = characters.";

}  // namespace

TEST(EditorPages, NewMaterialIsOneHubChangeSavedWithTheProjectAndABadNameIsRefused) {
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
    const int before = libraries.getNChanges();
    TypeInto(page, "COND", "1,1");
    if (Find<QCheckBox>(page, "OPAQUE")->isChecked())
        QTest::mouseClick(Find<QCheckBox>(page, "OPAQUE"), Qt::LeftButton);
    ClickButton(page, "ButtonApply");
    EXPECT_EQ(libraries.getNChanges(), before + 1);
    EXPECT_TRUE(window.IsModified());
    EXPECT_TRUE(window.windowTitle().contains("[*]"));

    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(window.FileName().toStdString());
    EXPECT_NE(saved.find("%Materials\n1 4\n"), std::string::npos);
    EXPECT_NE(saved.find("\nNAME=Glass;COND=1.1;RHO=1;CP=1;RERFINDEX=1;ABSORINDEX=1e-4;OPAQUE=N;\n"),
              std::string::npos);

    // A refused name changes nothing: the page says why, through the message box
    // too, and there is nothing to save.
    TypeInto(page, "EditName", "Gl ass");
    ClickButton(page, "ButtonRename");
    EXPECT_EQ(messages.boxes, Lines{NameRefusal});
    EXPECT_EQ(Find<QLabel>(page, "LabelMessage")->text().toStdString(), NameRefusal);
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
    const struct {
        const char *wlMax, *check;
    } cases[] = {{"455", "OK: "}, {"50", "Invalid parameter WlMax."}, {"455", "OK: "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wlMax);
        TypeInto(page, "WlMax", c.wlMax);
        ClickButton(page, "ButtonCheck");
        EXPECT_EQ(Find<QLabel>(page, "LabelCheck")->text().toStdString().substr(0, std::strlen(c.check)), c.check);
    }
    EXPECT_TRUE(messages.boxes.empty());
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
        EXPECT_EQ(shown.rfind(c.check, 0), 0u) << shown;
        EXPECT_NE(shown.find(std::string(" at T = ") + c.temperature + " K, I = " + c.current + " mA."),
                  std::string::npos)
            << shown;
        if (std::strcmp(c.check, "OK: ") != 0) {
            EXPECT_NE(shown.find(" The I-V data cover 300 K, up to 350 mA."), std::string::npos) << shown;
        }
    }
    EXPECT_TRUE(messages.boxes.empty());
    dialogs.answer = MrNo;
    EXPECT_TRUE(window.close());
}
