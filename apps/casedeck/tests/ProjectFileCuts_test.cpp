// The project file when the disk refuses a write (a file-size limit, as a full
// quota or a full temporary folder): a save cut inside a library's section is
// blamed on that library with the cause, in one box, and leaves the file as it
// was; an open whose temporary copy cannot be written does not call a good
// project damaged.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/PageDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/testing/FileSizeLimit.h"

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
