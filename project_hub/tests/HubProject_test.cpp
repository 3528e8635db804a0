// The open project as the hub guards it: a damaged file never mixes with the
// project before it, a file open in another casedeck is not overwritten, and a
// file changed on disk is replaced only after asking.
#include "project_hub/Hub.h"
#include "project_hub/tests/HubTesting.h"

#include <algorithm>

using hub_testing::ReadBytes;
using hub_testing::TempFolder;
using hub_testing::WriteBytes;
using Lines = std::vector<std::string>;

namespace {

using hub_testing::SolverSections;

const std::string Project = "%Geometry\nGeometry data\n%END\n" + SolverSections +
                            "%Functions\n%END\n%Materials\n%END\n%ActiveGeometry\n%END\n" + SolverSections +
                            "%LED\n%END\n%Glowmix\nGlowmix data\n%END\n%Conversion\n%END\n%Electric\n%END\n"
                            "%LedLinking\n%END\n%Solver\n%END\n";

Lines Matching(const Lines &calls, const std::string &start) {
    Lines lines;
    for (const std::string &call : calls)
        if (call.rfind(start, 0) == 0)
            lines.push_back(call);
    return lines;
}

// The dialog calls of the fake Dialog library, questions and messages, with
// their line breaks.
Lines Boxes(const Lines &calls) {
    Lines boxes = Matching(calls, "Dialog ");
    for (std::string &box : boxes)
        for (std::size_t at = box.find("\\n"); at != std::string::npos; at = box.find("\\n", at + 1))
            box.replace(at, 2, "\n");
    return boxes;
}

}  // namespace

TEST(HubProject, ADamagedFileIsNamedInOneBoxAndNoKeepsThePreviousProject) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    WriteBytes(folder.File("good.kvr"), Project);
    WriteBytes(folder.File("bad.kvr"), "%Geometry\n%END\n" + SolverSections + "%Glowmix\nbroken, cut here");
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("good.kvr")));
    folder.TakeLog();

    EXPECT_FALSE(hub.LoadFromFile(folder.File16("bad.kvr")));
    const Lines calls = folder.TakeLog();
    EXPECT_EQ(Boxes(calls),
              Lines{"Dialog DlgYesNoExclamation Casedeck: Parts of " + folder.File("bad.kvr") +
                    " could not be read:\n%Glowmix: the file ends inside this section.\nNot in the file: "
                    "%Functions, %Materials, %ActiveGeometry, %LED, %Conversion, %Electric, %LedLinking, "
                    "%Solver.\n\nOpen the "
                    "rest of the project with these parts empty? It must then be saved under a new "
                    "name.\nNo keeps " +
                    folder.File("good.kvr") + " as it was."});
    // Every library read the damaged file, then the unchanged good one again.
    const Lines loads = Matching(calls, "Geometry GmLoadFromFile");
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_EQ(Matching(calls, "Geometry GmMakeNewGeometry").size(), 2u);
    EXPECT_EQ(hub.ProjectState(), 0);
    EXPECT_EQ(hub.SavedNChanges(), hub.GetNChanges());

    // The good file is still the project: saved without a question.
    ASSERT_TRUE(hub.SaveToFile(folder.File16("good.kvr")));
    EXPECT_TRUE(Boxes(folder.TakeLog()).empty());
}

TEST(HubProject, ADamagedFileOpenedWithEmptyPartsIsChangedAndAsksBeforeItIsReplaced) {
    TempFolder folder;
    hub::Hub hub(HUB_FAKES_DIR);
    const std::string damaged = "%Geometry\n%END\n" + SolverSections +
                                "%Functions\n%END\n%Materials\n%END\n%ActiveGeometry\n%END\n" + SolverSections +
                                "%LED\nbroken\n%END\n%Glowmix\n%END\n%Conversion\n%END\n%Electric\n%END\n"
                                "%LedLinking\n%END\n%Solver\n%END\n";
    WriteBytes(folder.File("bad.kvr"), damaged);
    setenv("LUCIDRA_FAKE_ANSWER", "yes", 1);
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("bad.kvr")));
    EXPECT_EQ(hub.ProjectState(), hub::Hub::NewNameFlag | hub::Hub::ChangedFlag);
    Lines boxes = Boxes(folder.TakeLog());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("could not be read:\n%LED: the section could not be read.\n\nOpen the rest"),
              std::string::npos)
        << boxes[0];

    // Saving over the damaged file asks first; No leaves it as it was.
    setenv("LUCIDRA_FAKE_ANSWER", "no", 1);
    EXPECT_FALSE(hub.SaveToFile(folder.File16("bad.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("bad.kvr")), damaged);
    boxes = Boxes(folder.TakeLog());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(folder.File("bad.kvr") + " could not be read completely when it was opened"),
              std::string::npos)
        << boxes[0];

    // A new name is saved at once and the project is an ordinary one again.
    ASSERT_TRUE(hub.SaveToFile(folder.File16("mended.kvr")));
    EXPECT_EQ(hub.ProjectState(), 0);
    EXPECT_TRUE(Boxes(folder.TakeLog()).empty());
}

TEST(HubProject, AProjectOpenInAnotherHubOpensReadOnlyOrNotAtAll) {
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), Project);
    hub::Hub first(HUB_FAKES_DIR), second(HUB_FAKES_DIR);
    ASSERT_TRUE(first.LoadFromFile(folder.File16("p.kvr")));
    folder.TakeLog();

    const std::string question = "Dialog DlgYesNo Casedeck: " + folder.File("p.kvr") +
                                 " is open in another casedeck.\n\nOpen it read-only? Its changes can "
                                 "then be saved only under another name.";
    EXPECT_FALSE(second.LoadFromFile(folder.File16("p.kvr")));
    Lines calls = folder.TakeLog();
    EXPECT_EQ(Boxes(calls), Lines{question});
    EXPECT_TRUE(Matching(calls, "Geometry GmLoadFromFile").empty());

    setenv("LUCIDRA_FAKE_ANSWER", "yes", 1);
    ASSERT_TRUE(second.LoadFromFile(folder.File16("p.kvr")));
    EXPECT_EQ(second.ProjectState(), hub::Hub::ReadOnlyFlag);
    EXPECT_EQ(Boxes(folder.TakeLog()), Lines{question});

    // Read-only: the file is not written, another name is, and that name is then
    // the second hub's, so the first cannot overwrite it either.
    WriteBytes(folder.File("p.kvr"), "first's version\n%Geometry\n");
    const std::string refusal = " is open in another casedeck. Save the project under another name (File > Save As).";
    EXPECT_FALSE(second.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), "first's version\n%Geometry\n");
    EXPECT_EQ(Boxes(folder.TakeLog()), Lines{"Dialog DlgStop Casedeck: " + folder.File("p.kvr") + refusal});
    ASSERT_TRUE(second.SaveToFile(folder.File16("q.kvr")));
    EXPECT_EQ(second.ProjectState(), 0);
    EXPECT_FALSE(first.SaveToFile(folder.File16("q.kvr")));
    EXPECT_EQ(Boxes(folder.TakeLog()), Lines{"Dialog DlgStop Casedeck: " + folder.File("q.kvr") + refusal});

    // A new project lets go of its file.
    second.CreateNew();
    EXPECT_TRUE(first.SaveToFile(folder.File16("q.kvr")));
}

TEST(HubProject, AFileChangedOnDiskIsReplacedOnlyAfterYes) {
    TempFolder folder;
    WriteBytes(folder.File("p.kvr"), Project);
    hub::Hub hub(HUB_FAKES_DIR);
    ASSERT_TRUE(hub.LoadFromFile(folder.File16("p.kvr")));
    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    folder.TakeLog();

    // The same size and time, other bytes: only the checksum tells.
    std::string other = ReadBytes(folder.File("p.kvr"));
    const auto time = std::filesystem::last_write_time(folder.File("p.kvr"));
    other[other.size() - 2] = 'X';
    WriteBytes(folder.File("p.kvr"), other);
    std::filesystem::last_write_time(folder.File("p.kvr"), time);

    const std::string question = "Dialog DlgYesNoExclamation Casedeck: " + folder.File("p.kvr") +
                                 " was changed on disk since this project was opened or last saved, by "
                                 "another program or another casedeck.\n\nReplace it with this project?";
    EXPECT_FALSE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_EQ(ReadBytes(folder.File("p.kvr")), other);
    EXPECT_EQ(Boxes(folder.TakeLog()), Lines{question});

    setenv("LUCIDRA_FAKE_ANSWER", "yes", 1);
    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_NE(ReadBytes(folder.File("p.kvr")), other);
    EXPECT_EQ(Boxes(folder.TakeLog()), Lines{question});
    // Now it is the file last saved: no question.
    unsetenv("LUCIDRA_FAKE_ANSWER");
    ASSERT_TRUE(hub.SaveToFile(folder.File16("p.kvr")));
    EXPECT_TRUE(Boxes(folder.TakeLog()).empty());
}
