// The user lines' and text labels' part of view files, written and read by
// the layers' one ReadWrite path.
#include "viewer/model/RWUtils.h"
#include "viewer/model/VvText.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace viewer {
namespace {

// Two layers of the same kind: `written` is filled and saved, `read` takes the file back, so a
// check on `read` can see only what went through the file. The Bs stream is global state, which is
// why it is reset before and after each test.
class LinesTextsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BsInit();
        // ReadWrite picks its layout by fileVersion, so both layers are set to the same one.
        for (ViewTexts *v : {&written, &read}) {
            v->Create(true, nullptr);
            v->fileVersion = ViewMain::CurrentFileVersion;
        }
        // New lines take the layer's current colour and width, so these are set before AddLine.
        written.currentColor = 0x123456;
        written.currentWidth = 3;
        std::string error;
        written.AddLine(false, error, 1, 2, 3, 4);
        written.AddLine(true, error, -1, -2, 5, 6);
        TextParamType params;
        params.textTemplate = "Lens";
        params.leader = true;
        written.AddText(params, error, 10, 20);
    }
    void TearDown() override {
        written.Destroy();
        read.Destroy();
        BsInit();
    }
    std::string Write() {
        const std::string file = scratch.Root() + "part.vf";
        BsOpen(BsWrite, file);
        written.ReadWrite(ViewMain::KindCategory);
        BsClose();
        return file;
    }
    // Returns the stream's error text, fetched before the stream is closed; an empty string means
    // the part was accepted.
    std::string Read(const std::string &file) {
        BsOpen(BsRead, file);
        read.ReadWrite(ViewMain::KindCategory);
        const std::string error = BsErrorText();
        BsClose();
        return error;
    }
    static std::string Contents(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is destroyed at the end of the statement, so the bytes are on disk
    // before the next Read opens the file.
    static void Replace(const std::string &file, const std::string &contents) {
        std::ofstream(file, std::ios::binary) << contents;
    }

    testing::ScratchFolder scratch;
    ViewTexts written, read;
};

TEST_F(LinesTextsFileTest, RoundTripAndAForeignKindCharacter) {
    const std::string file = Write();
    ASSERT_EQ(Read(file), "");
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_FLOAT_EQ(read.lines[0].x2, 3);
    EXPECT_EQ(read.lines[0].color, 0x123456u);
    EXPECT_EQ(read.lines[0].width, 3);
    EXPECT_FALSE(read.lines[0].rectangle);
    EXPECT_TRUE(read.lines[1].rectangle);
    ASSERT_EQ(read.texts.size(), 1u);
    EXPECT_EQ(read.texts[0].shownText, "Lens");
    EXPECT_FALSE(read.texts[0].selected);
    EXPECT_FLOAT_EQ(read.texts[0].pointerY, 20);

    // The kind character follows four singles, the colour and the width.
    std::string bytes = Contents(file);
    const std::size_t mark = bytes.find("Line#1");
    ASSERT_NE(mark, std::string::npos);
    // The label is 6 characters long. Four singles take 16 bytes, and the colour and width another
    // 6, which gives the offset of 22.
    ASSERT_EQ(bytes[mark + 6 + 22], 'L');
    bytes[mark + 6 + 22] = 'X';
    Replace(file, bytes);
    // An unknown kind character is no error: the straight line simply comes back as a rectangle.
    ASSERT_EQ(Read(file), "");
    EXPECT_TRUE(read.lines[0].rectangle);
}

TEST_F(LinesTextsFileTest, CountsBeyondTheTablesAreDamage) {
    const std::string file = Write();
    const std::string bytes = Contents(file);
    for (const char *mark : {"Number of lines", "Number of texts"}) {
        SCOPED_TRACE(mark);
        // Each pass starts from the intact bytes, so only one of the two counts is damaged at a
        // time.
        std::string damaged = bytes;
        const std::size_t at = damaged.find(mark) + std::string(mark).size();
        damaged[at] = char(0xFF);
        damaged[at + 1] = char(0xFF);
        Replace(file, damaged);
        EXPECT_EQ(Read(file), "Invalid file format.");
        // The refused read must also leave both tables within their limits of 1000 lines and 500
        // texts.
        EXPECT_LE(read.lines.size(), 1000u);
        EXPECT_LE(read.texts.size(), 500u);
    }
}

}  // namespace
}  // namespace viewer
