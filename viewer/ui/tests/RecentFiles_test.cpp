// The recent-files list: order, moving to the top, removal by path.

#include "viewer/ui/RecentFiles.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace viewer {
namespace {

class RecentFilesTest : public ::testing::Test {
  protected:
    // Creates an empty file in the temporary folder and returns its full path. Loading drops local
    // entries whose file is missing, so entries that must survive a load need a real file behind
    // them.
    std::string Touch(const QString &name) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path.toStdString();
    }
    QTemporaryDir folder;
};

TEST_F(RecentFilesTest, AnEntryAddedAgainMovesToTheTop) {
    RecentFiles list;
    std::vector<std::string> paths;
    for (int i = 1; i <= 10; ++i)
        paths.push_back(Touch(QString("f%1.cgs").arg(i)));
    // Each Add goes to the top, so adding from f10 down to f1 leaves f1 first and entry n equal to
    // paths[n - 1].
    for (int i = 10; i >= 1; --i)
        list.Add('C', paths[std::size_t(i - 1)]);
    ASSERT_EQ(list.Entry(5), "C;" + paths[4]);

    list.Add('C', paths[4]);
    EXPECT_EQ(list.Entry(1), "C;" + paths[4]);
    // Entries 1 to 4 moved down by one, so entry 2 is paths[0] and entry 5 is paths[3].
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(list.Entry(n), "C;" + paths[std::size_t(n - 2)]) << n;
    // Entries below the old place of f5 keep their numbers, since the move up filled its own gap.
    for (int n = 6; n <= 10; ++n)
        EXPECT_EQ(list.Entry(n), "C;" + paths[std::size_t(n - 1)]) << n;

    // A new file pushes entry 10 out.
    list.Add('V', Touch("view.vf"));
    EXPECT_EQ(RecentFiles::KindOf(list.Entry(1)), 'V');
    // f10 was last and has dropped off, so f9, which is paths[8], now holds entry 10.
    EXPECT_EQ(list.Entry(10), "C;" + paths[8]);
}

TEST_F(RecentFilesTest, AFileIsRemovedByItsExpandedPathWhateverItsKind) {
    RecentFiles list;
    const std::string a = Touch("a.cgs"), b = Touch("b.vf");
    list.Add('C', a);
    list.Add('V', b);
    // The same path is now listed under both kinds, and one RemovePath must take out both entries.
    list.Add('C', b);
    // Named as the open command names it: relative, with a detour.
    const QString relative = QDir::current().relativeFilePath(
        QDir(folder.path()).filePath("x/../b.vf"));
    EXPECT_TRUE(list.RemovePath(relative.toStdString()));
    EXPECT_EQ(list.Entry(1), "C;" + a);
    EXPECT_TRUE(list.Entry(2).empty());
    // Nothing is left to remove, which is reported as false.
    EXPECT_FALSE(list.RemovePath(b));
}

TEST_F(RecentFilesTest, LoadingDropsMissingLocalFilesAndPacksTheRest) {
    platform::IniFile ini;
    const std::string kept = Touch("kept.cgs");
    // File 1 names a file that was not created and File 2 has no key at all, so loading has to
    // pass over both to reach File 3.
    ini.WriteString("Files", "File 1", "C;" + QDir(folder.path()).filePath("gone.cgs").toStdString());
    ini.WriteString("Files", "File 3", "C;" + kept);
    // The test does not create this file either, yet the entry is expected to stay: a path under
    // /media is not dropped as a missing local file.
    ini.WriteString("Files", "File 4", "V;/media/stick/lamp.vf");
    RecentFiles list;
    list.Load(ini);
    EXPECT_EQ(list.Entry(1), "C;" + kept);
    EXPECT_EQ(list.Entry(2), "V;/media/stick/lamp.vf");
    EXPECT_TRUE(list.Entry(3).empty());

    // Two entries remain after packing. The old File 4 key must come back empty and not as the
    // default "x", so Save has to blank the slots it no longer fills.
    list.Save(ini);
    EXPECT_EQ(ini.ReadString("Files", "File 1", ""), "C;" + kept);
    EXPECT_EQ(ini.ReadString("Files", "File 4", "x"), "");
}

}  // namespace
}  // namespace viewer
