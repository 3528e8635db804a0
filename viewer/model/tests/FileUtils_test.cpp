/*
 * Checks the naming and life of temporary files in a scratch folder, and some path and date texts.
 * InitWorkDirAt sets the folder and the instance letters that end a temporary file's name. Numbers
 * come from the selected channel, but skip those with a file on disk or in use by the other
 * channel. Channel and counters persist between calls, so the order of calls matters.
 */
#include "viewer/model/FileUtils.h"

#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace viewer {
namespace {

void Touch(const std::string &path) { std::ofstream(path) << "x"; }

TEST(FileUtils, InstanceLetters) {
    // The letters act as base-25 digits: A is 1, Y is 24 and Z is 0, with one letter before P left
    // out. 25 is 1*25 + 0, so AZ; 51 is 2*25 + 1, so BA.
    const struct {
        std::uint32_t number;
        const char *letters;
    } cases[] = {{1, "A"}, {15, "P"}, {24, "Y"}, {25, "AZ"}, {26, "AA"}, {51, "BA"}};
    for (const auto &c : cases)
        EXPECT_EQ(InstanceLetters(c.number), c.letters) << c.number;
}

TEST(FileUtils, NumberedFilesCarryTheInstanceLetters) {
    testing::ScratchFolder scratch;
    InitWorkDirAt(scratch.Root(), 1);
    EXPECT_EQ(GetDataDir(), scratch.Root() + "Data/");
    EXPECT_EQ(NewTempNumber(), 1);
    EXPECT_EQ(NewTempNumber(), 2);
    EXPECT_EQ(TempFileName(NewTempNumber()), scratch.Root() + "Data/Fieldscope003A.tmp");
    EXPECT_EQ(TempFileName(1234), scratch.Root() + "Data/Fieldscope1234A.tmp");

    // A second init starts the count again, so the third number is 3 once more; only the letter
    // differs.
    InitWorkDirAt(scratch.Root(), 2);
    NewTempNumber();
    NewTempNumber();
    EXPECT_EQ(TempFileName(NewTempNumber()), scratch.Root() + "Data/Fieldscope003B.tmp");
}

TEST(FileUtils, NumbersOfLeftOverFilesAreSkipped) {
    testing::ScratchFolder scratch;
    InitWorkDirAt(scratch.Root(), 1);
    Touch(TempFileName(1));
    Touch(TempFileName(3));
    EXPECT_EQ(NewTempNumber(), 2);
    EXPECT_EQ(NewTempNumber(), 4);
}

TEST(FileUtils, ChannelsShareOneNameSpaceAndDeleteTheirOwnFiles) {
    testing::ScratchFolder scratch;
    InitWorkDirAt(scratch.Root(), 1);
    std::uint16_t first = NewTempNumber();
    Touch(TempFileName(first));
    std::string named = NamedTempFile("Zip");
    Touch(named);

    SelectTempChannel(2);
    std::uint16_t second = NewTempNumber();
    EXPECT_EQ(second, 2);  // 1 exists
    Touch(TempFileName(second));
    // Releasing only lists the number; the file stays until DeleteReleasedTempFiles.
    ReleaseTempNumber(second);
    EXPECT_EQ(GetReleasedTempNumbers(), "2");

    SelectTempChannel(1);
    DeleteChannelTempFiles();
    EXPECT_FALSE(std::filesystem::exists(TempFileName(first)));
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_TRUE(std::filesystem::exists(TempFileName(second)));

    DeleteReleasedTempFiles();
    EXPECT_FALSE(std::filesystem::exists(TempFileName(second)));
    EXPECT_EQ(GetReleasedTempNumbers(), "");
    Touch(TempFileName(1));
    EXPECT_EQ(NewTempNumber(), 2);  // both channels count again from 1
}

TEST(FileUtils, ANumberInUseOnTheOtherChannelIsNotHandedOutTwice) {
    testing::ScratchFolder scratch;
    InitWorkDirAt(scratch.Root(), 1);
    EXPECT_EQ(NewTempNumber(), 1);  // its stream not written yet
    SelectTempChannel(2);
    EXPECT_EQ(NewTempNumber(), 2);
    // The selected channel outlives the test, so the first is put back.
    SelectTempChannel(1);
}

TEST(FileUtils, ClearWorkDirKeepsSubfolders) {
    testing::ScratchFolder scratch;
    InitWorkDirAt(scratch.Root(), 1);
    Touch(GetDataDir() + "a.tmp");
    std::filesystem::create_directory(GetDataDir() + "sub");
    ClearWorkDir();
    EXPECT_FALSE(std::filesystem::exists(GetDataDir() + "a.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(GetDataDir() + "sub"));
}

TEST(FileUtils, PathAndDateTexts) {
    EXPECT_EQ(RemoveFileExt("/a/b.cgs"), "/a/b");
    EXPECT_EQ(RemoveFileExt("/a/b"), "/a/b");
    EXPECT_EQ(MonthAbbrev(3), "MAR");
    EXPECT_EQ(MonthAbbrev(13), "");
    std::tm time{};
    time.tm_mday = 7;
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 112 mean March 2012.
    time.tm_mon = 2;
    time.tm_year = 112;
    time.tm_hour = 9;
    time.tm_min = 5;
    EXPECT_EQ(DateTimeToText(time), "07-MAR-2012  09:05");

    std::string long58(58, 'x');
    EXPECT_EQ(ShortenPath("C:/" + long58), "C:/..." + long58.substr(8));
    // These 57 characters are too long, so leading folders give way to dots as a whole; with no
    // folder to drop, as above, the name itself loses its start.
    std::string deep = "/home/user/" + std::string(15, 'd') + "/" + std::string(30, 'f');
    EXPECT_EQ(ShortenPath(deep), "/.../" + std::string(15, 'd') + "/" + std::string(30, 'f'));
    EXPECT_EQ(ShortenPath("/short/path"), "/short/path");
}

}  // namespace
}  // namespace viewer
