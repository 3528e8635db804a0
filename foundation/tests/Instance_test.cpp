/*
 * Checks how a running copy gets its number and how the host program's path leads to its settings
 * file. Registering takes a lock file in the runtime folder and the lowest free number; setting
 * the host path derives the folder and the name of the INI file, and SettingsFile() then works on
 * that file. Both keep their results in globals, so the tests that change them use a temporary
 * folder and release or empty them at the end.
 */
#include "foundation/Instance.h"

#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Points an environment variable elsewhere for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const std::string &value) : name(name) {
        // getenv returns a pointer that setenv may invalidate, so the value is copied before the
        // change. The flag keeps an unset variable apart from an empty one, which the destructor
        // needs to know to unset it again.
        const char *old = std::getenv(name);
        had = old != nullptr;
        saved = old ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

  private:
    const char *name;
    bool had;
    std::string saved;
};

class InstanceTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "InstanceTest.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string folder;
};

TEST_F(InstanceTest, NumbersOneTwoThenOneAgain) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder);
    RegisterInstance();
    EXPECT_TRUE(FirstInstance);
    EXPECT_EQ(InstanceNumber, 1);
    EXPECT_TRUE(fs::exists(folder + "Lucidra2_1"));

    // A second copy, simulated by a lock holder of its own.
    platform::InstanceLock second, third;
    ASSERT_TRUE(second.Register("Lucidra2"));
    EXPECT_EQ(second.Number(), 2);
    EXPECT_FALSE(second.FirstInstance());

    // The first copy exits; the third one started gets its number.
    ReleaseInstance();
    ASSERT_TRUE(third.Register("Lucidra2"));
    // The number is free again, but the second copy still holds its own, so having number 1 does
    // not mean being the first instance.
    EXPECT_EQ(third.Number(), 1);
    EXPECT_FALSE(third.FirstInstance());

    // The viewer counts under its own prefix.
    RegisterInstance(QStringLiteral("Fieldscope"));
    EXPECT_TRUE(FirstInstance);
    // Both Lucidra2 locks are still held here and do not count.
    EXPECT_EQ(InstanceNumber, 1);
    EXPECT_TRUE(fs::exists(folder + "Fieldscope_1"));
    ReleaseInstance();
}

TEST_F(InstanceTest, ProgramDirAndAddBackslash) {
    const QString dir = ProgramDir();
    EXPECT_EQ(dir, QString::fromStdString(platform::ExecutableFolder()));
    EXPECT_TRUE(dir.endsWith('/'));
    InitProgramDir();
    EXPECT_EQ(GetProgramDir(), dir);

    // A slash is added only where none ends the text, so a folder does not get two; the empty text
    // becomes "/".
    const struct {
        const char *in, *out;
    } cases[] = {{"", "/"}, {"/opt/a", "/opt/a/"}, {"/opt/a/", "/opt/a/"}, {"a b", "a b/"}};
    for (const auto &c : cases)
        EXPECT_EQ(AddBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(InstanceTest, HostPathsAndSettingsFile) {
    const QString hostDir = QString::fromStdString(folder) + QStringLiteral("host dir/");
    fs::create_directory(folder + "host dir");
    SetHostExePath(hostDir + QStringLiteral("casedeck"));
    EXPECT_EQ(HostExePath, hostDir + QStringLiteral("casedeck"));
    EXPECT_EQ(HostExeDir, hostDir);
    EXPECT_EQ(SettingsFileName, hostDir + QStringLiteral("casedeck.ini"));
    EXPECT_TRUE(SettingsFile().WriteString("Geometry", "Grid step", "2.5"));
    std::string error;
    // The value has to be on disk before the host changes, since it is read back below after a
    // switch away and back.
    ASSERT_TRUE(SettingsFile().UpdateFile(&error)) << error;
    EXPECT_TRUE(QFile::exists(SettingsFileName));

    // Opening another host reads that host's file.
    SetHostExePath(hostDir + QStringLiteral("old.tool.exe"));
    // Only the last extension gives way to .ini, so the dot in old.tool stays.
    EXPECT_EQ(SettingsFileName, hostDir + QStringLiteral("old.tool.ini"));
    EXPECT_FALSE(SettingsFile().SectionExists("Geometry"));
    SetHostExePath(hostDir + QStringLiteral("casedeck"));
    // Section and key are found although their case differs from the one written.
    EXPECT_EQ(SettingsFile().ReadString("geometry", "grid step", ""), "2.5");

    // A program folder that cannot be written: the file goes to the user's config folder.
    ScopedEnv config("XDG_CONFIG_HOME", folder + "config");
    SetHostExePath(QStringLiteral("/no/such/folder/casedeck"));
    // The folder of the host stays as given; only the settings file moves, into a subfolder named
    // after the program.
    EXPECT_EQ(HostExeDir, QStringLiteral("/no/such/folder/"));
    EXPECT_EQ(SettingsFileName, QString::fromStdString(folder) + QStringLiteral("config/casedeck/casedeck.ini"));

    // An empty path leaves no settings file, so the shared file object lets go of the folder about
    // to be removed.
    SetHostExePath(QString());
    EXPECT_TRUE(SettingsFileName.isEmpty());
    EXPECT_TRUE(SettingsFile().FileName().empty());
}

}  // namespace
