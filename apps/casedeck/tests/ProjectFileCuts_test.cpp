// The project file when the disk refuses a write (a file-size limit, as a full
// quota or a full temporary folder): a save cut inside a library's section is
// blamed on that library with the cause, in one box, and leaves the file as it
// was; an open whose temporary copy cannot be written does not call a good
// project damaged.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/testing/FileSizeLimit.h"
#include "project_hub/ProjectFile.h"

#include <QFileDialog>
#include <QTimer>

#include <string>
#include <vector>

using namespace shell_testing;
using Lines = std::vector<std::string>;

namespace {

// Where the line of a section starts in a project's text.
std::size_t SectionStart(const std::string &text, const std::string &section) {
    for (const char *end : {"\r\n", "\n"})
        if (const std::size_t at = text.find("\n" + section + end); at != std::string::npos)
            return at + 1;
    return std::string::npos;
}

}  // namespace

// Each case cuts the last piece a library writes: the next section's first
// byte is past the limit.
TEST_F(ExampleCasedeck, ASaveCutInALibrarysSectionNamesItAndTheCause) {
    window.show();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string saved = ReadFile(project);
    const struct {
        const char *section;  // the section after the cut one
        const char *library;
    } cases[] = {{"%ActiveGeometry", "libMaterials.so"},
                 {"%Glowmix", "libLED.so"},
                 {"%LedLinking", "libElectric.so"},
                 {"%Solver", "libElectric.so"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        const std::size_t next = SectionStart(saved, c.section);
        ASSERT_NE(next, std::string::npos);
        messages.boxes.clear();
        {
            platform::testing::FileSizeLimit cut(next - 1);
            EXPECT_FALSE(window.SaveProject());
        }
        EXPECT_EQ(messages.boxes, Lines{std::string(c.library) + " failed to save its sections: File too large. " +
                                        project + " is unchanged."});
        EXPECT_EQ(ReadFile(project), saved);
    }
    messages.boxes.clear();
    EXPECT_TRUE(window.close());
}

// The LED library reads its section from a copy in the temporary folder: a
// copy the disk refuses says so, with the cause, and the project is not
// opened (no question about opening it without its LED types).
TEST_F(ExampleCasedeck, AnOpenWhoseTemporaryCopyFailsIsNoDamagedProject) {
    window.show();
    {
        platform::testing::FileSizeLimit cut(100);
        EXPECT_FALSE(window.OpenProjectFile(QString::fromStdString(project)));
    }
    ASSERT_EQ(messages.boxes.size(), 1u);
    const std::string &box = messages.boxes.front();
    const std::string opening = project + " was not opened: parts of it could not be read here:\n"
                                          "%LED: Section %LED not read: its temporary copy ";
    EXPECT_EQ(box.rfind(opening, 0), 0u) << box;
    const std::string ending = " could not be written: File too large.";
    EXPECT_EQ(box.substr(box.size() - std::min(box.size(), ending.size())), ending) << box;
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(window.FileName().isEmpty());

    messages.boxes.clear();
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(window.close());
}

// A project cut a few bytes into the name line of a section, opened with Yes
// and saved under a new name through the file dialog: the question names the
// section cut as not in the file, and the sections before it, whole in the
// file, are saved as they were: the user functions before "%Mat", the LED
// type's I-V table before "%Glow", the phosphor and the media before "%Elec",
// the circuit and its link to the die before "%Sol".
TEST_F(ExampleCasedeck, ACutInANameLineKeepsTheSectionsBefore) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(project)));
    ASSERT_TRUE(window.SaveProject());
    const std::string whole = ReadFile(project);
    const std::vector<std::string> names = {"%Geometry", "%Functions", "%Materials", "%ActiveGeometry",
                                            "%LED",      "%Glowmix",   "%Electric",  "%Solver"};
    const struct {
        const char *section;       // whose name line is cut
        std::size_t bytes;         // of it left in the file
        const char *notInFile;     // the question's list
        std::vector<const char *> kept;  // before it, with what it holds
    } cases[] = {
        {"%Materials", 4, "%Materials, %ActiveGeometry, %LED, %Glowmix, %Conversion, %Electric, %LedLinking, %Solver",
         {"%Functions", "%Geometry"}},
        {"%Glowmix", 5, "%Glowmix, %Conversion, %Electric, %LedLinking, %Solver", {"%LED", "%Materials"}},
        {"%Electric", 5, "%Electric, %LedLinking, %Solver", {"%Glowmix"}},
        {"%Solver", 4, "%Solver", {"%Electric", "%LED"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        const std::size_t start = SectionStart(whole, c.section);
        ASSERT_NE(start, std::string::npos);
        // A new name each time: the dialog would ask before it replaced a file.
        const std::string cut = folder.File("cut.kvr"), saved = folder.File(std::string(c.section + 1) + ".kvr");
        hub_testing::WriteBytes(cut, whole.substr(0, start + c.bytes));
        messages.boxes.clear();
        messages.answer = DlgResultYes;
        ASSERT_TRUE(window.OpenProjectFile(QString::fromStdString(cut)));
        ASSERT_EQ(messages.boxes.size(), 1u);
        const std::string &question = messages.boxes[0];
        EXPECT_EQ(question.find("the file ends inside"), std::string::npos) << question;
        EXPECT_NE(question.find(std::string("\nNot in the file: ") + c.notInFile + ".\n"), std::string::npos)
            << question;
        messages.boxes.clear();
        bool asked = false;
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 2000))
                return;
            asked = true;
            ChooseInFileDialog(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()),
                               QString::fromStdString(saved));
        });
        answer.start(0);
        ASSERT_TRUE(window.SaveProject());
        EXPECT_TRUE(asked);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes.front();
        const std::string out = ReadFile(saved);
        for (const char *kept : c.kept) {
            SCOPED_TRACE(kept);
            const std::string section = hub::SectionStretch(whole, kept, names);
            ASSERT_FALSE(section.empty());
            EXPECT_EQ(hub::SectionStretch(out, kept, names), section);
        }
        messages.answer = DlgResultOk;
    }
    EXPECT_TRUE(window.close());
}
