// Saving a project: the libraries' sections in the hub's order, written to a
// temporary file that replaces the old one only when every library succeeded.
#include "project_hub/Hub.h"
#include "project_hub/tests/HubTesting.h"
#include "platform/testing/FileSizeLimit.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using hub_testing::ReadBytes;
using hub_testing::TempFolder;
using hub_testing::WriteBytes;
using Lines = std::vector<std::string>;

namespace {

const std::string &FullProject = hub_testing::WholeProject;

// Only the project file and the log: no temporary file left behind.
std::vector<std::string> FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "calls.log" && entry.path().filename() != "bin")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(HubSave, WritesTheSectionsInOrderAndTheSameBytesAgain) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    WriteBytes(folder.File("p.kvr"), "old contents that must go\n");
    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), FullProject);
    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), FullProject);
    EXPECT_EQ(FilesIn(folder.File("")), Lines{"p.kvr"});
}

// A save that would leave out grids the file holds asks before anything is
// written (here through Dialog, as no host window answers): No leaves the file
// and its folder as they were and no library writes; Yes saves.
TEST(HubSave, ASaveThatDropsGridsAsksBeforeItWrites) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    WriteBytes(folder.File("p.kvr"), "the user's project\n");
    folder.TakeLog();
    setenv("LUCIDRA_FAKE_LOST_GRIDS", "Save without the grid of 1 block?", 1);
    const std::string question = "Dialog DlgYesNoExclamation Casedeck: Save without the grid of 1 block?\\n\\n"
                                 "Save without the grid of 1 block?";
    EXPECT_FALSE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), "the user's project\n");
    EXPECT_EQ(FilesIn(folder.File("")), Lines{"p.kvr"});
    Lines calls = folder.TakeLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), question), calls.end());
    for (const std::string &call : calls) EXPECT_EQ(call.find("SaveToFile"), std::string::npos) << call;

    setenv("LUCIDRA_FAKE_ANSWER", "yes", 1);
    EXPECT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    unsetenv("LUCIDRA_FAKE_ANSWER");
    unsetenv("LUCIDRA_FAKE_LOST_GRIDS");
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), FullProject);
    calls = folder.TakeLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), question), calls.end());
}

TEST(HubSave, AMissingLibrarysSectionsAreCarriedOverFromTheOpenedFile) {
    TempFolder folder;
    WriteBytes(folder.File("opened.kvr"), FullProject);
    hub::Hub hub(folder.FakesWithout({"Electric"}));
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("opened.kvr")));
    ASSERT_TRUE(hub.SaveToFile(folder.File16("saved.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("saved.kvr")), FullProject);
    ASSERT_TRUE(hub.SaveToFile(folder.File16("saved.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("saved.kvr")), FullProject);

    // After New there is nothing to carry over.
    hub.CreateNew();
    ASSERT_TRUE(hub.SaveToFile(folder.File16("new.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("new.kvr")).find("%Electric"), std::string::npos);
}

// A section carried over cut by the disk (a file-size limit inside it): the
// project stays, and the box names the section and the cause, not the save's
// temporary.
TEST(HubSave, ACarriedSectionCutLeavesTheOldFileAndSaysWhy) {
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), FullProject);
    hub::Hub hub(folder.FakesWithout({"Electric"}));
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("p.kvr")));
    const std::size_t carried = FullProject.find("%Electric");
    ASSERT_NE(carried, std::string::npos);
    folder.TakeLog();
    {
        platform::testing::FileSizeLimit cut(carried + 4);
        EXPECT_FALSE(hub.SaveToFile(folder.File16("p.kvr")));
    }
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), FullProject);
    EXPECT_EQ(FilesIn(folder.File("")), Lines{"p.kvr"});
    const Lines calls = folder.TakeLog();
    ASSERT_FALSE(calls.empty());
    // The fakes' log is cut by the limit too: its head says enough.
    const std::string said = "Dialog DlgStop Casedeck: %Electric could not be carried over: File too large. ";
    EXPECT_EQ(calls.back().substr(0, said.size()), said);
}

TEST(HubSave, AFailingLibraryLeavesTheOldFileAndIsNamed) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    WriteBytes(folder.File("p.kvr"), FullProject + "user's own tail\n");
    folder.TakeLog();
    setenv("LUCIDRA_FAKE_FAIL", "LED", 1);
    EXPECT_FALSE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), FullProject + "user's own tail\n");
    EXPECT_EQ(FilesIn(folder.File("")), Lines{"p.kvr"});
    const Lines calls = folder.TakeLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Dialog DlgStop Casedeck: libLED.so failed to save its sections. " +
                                folder.File("p.kvr") + " is unchanged.");
}

TEST(HubSave, AMissingFolderOrAFolderInTheWayIsReported) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    // A missing folder fails for every user.
    EXPECT_FALSE(hub.SaveToFile(folder.File16("none/p.kvr")));
    EXPECT_EQ(folder.TakeLog().back(), "Dialog DlgStop Casedeck: Can not write file " + folder.File("none/p.kvr") +
                                           ": No such file or directory. " + folder.File("none/p.kvr") +
                                           " was not written.");

    // A folder in the way of the rename.
    std::filesystem::create_directories(folder.File("dir.kvr/inside"));
    EXPECT_FALSE(hub.SaveToFile(folder.File16("dir.kvr")));
    EXPECT_EQ(folder.TakeLog().back(), "Dialog DlgStop Casedeck: Can not write file " + folder.File("dir.kvr") +
                                           ": Is a directory. " + folder.File("dir.kvr") + " is unchanged.");
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("dir.kvr/inside")));
    EXPECT_EQ(FilesIn(folder.File("")), Lines{"dir.kvr"});
}

TEST(HubSave, AReadOnlyFolderLeavesTheOldFile) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    // Folder permissions do not bind root; /proc takes no new file from anyone.
    const bool root = ::geteuid() == 0;
    const std::string ro = root ? "/proc" : folder.File("ro");
    const std::string file = ro + (root ? "/version" : "/p.kvr");
    if (!root) {
        std::filesystem::create_directory(ro);
        WriteBytes(file, "old\n");
        std::filesystem::permissions(ro, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    }
    const std::string before = ReadBytes(file);
    EXPECT_FALSE(hub.SaveToFile(platform::Utf8ToUtf16(file)));
    if (!root)
        std::filesystem::permissions(ro, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(folder.TakeLog().back(),
              "Dialog DlgStop Casedeck: Can not write file " + file + ": Permission denied. " + file + " is unchanged.");
    if (!root) {
        EXPECT_EQ(FilesIn(ro), Lines{"p.kvr"});
    }
}

TEST(HubSave, AFileThatIsNoProjectIsRefusedBeforeAnyLibraryLoads) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    std::filesystem::create_directory(folder.File("folder.kvr"));
    WriteBytes(folder.File("binary.kvr"), std::string("%Geometry\n\0\1\2", 13));
    WriteBytes(folder.File("plain.txt"), "just some text\n%Geometries\n");
    WriteBytes(folder.File("empty.kvr"), "");
    for (const char *name : {"missing.kvr", "folder.kvr", "binary.kvr", "plain.txt", "empty.kvr"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(hub.LoadFromFile(folder.File16(name)));
        EXPECT_EQ(folder.TakeLog(),
                  Lines{"Dialog DlgStop Casedeck: " + folder.File(name) + " is not a project file."});
    }
    // One known section line makes it a project file (CR LF lines alike), and
    // one without the other parts is damaged: the question names them.
    WriteBytes(folder.File("solver.kvr"), "%Solver\r\nx\r\n%END\r\n");
    EXPECT_FALSE(hub.LoadFromFile(folder.File16("solver.kvr")));
    Lines boxes;
    for (const std::string &call : folder.TakeLog())
        if (call.rfind("Dialog ", 0) == 0)
            boxes.push_back(call);
    EXPECT_EQ(boxes, Lines{"Dialog DlgYesNoExclamation Casedeck: Parts of " + folder.File("solver.kvr") +
                           " could not be read:\\nNot in the file: %Geometry, %Functions, %Materials, "
                           "%ActiveGeometry, %LED, %Glowmix, %Conversion, %Electric, %LedLinking.\\n\\nOpen "
                           "the rest of the project with these parts empty? It must then be saved under a new "
                           "name.\\nNo keeps the open project as it was."});
}
