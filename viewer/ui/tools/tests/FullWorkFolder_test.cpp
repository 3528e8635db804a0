// The main window over a work folder whose disk is nearly full (a file-size
// limit): a reload or a frame change it cannot hold goes on with what was
// shown and says why once.

#include "viewer/ui/tools/tests/ToolsMainWindow.h"

#include "platform/testing/FileSizeLimit.h"
#include "viewer/model/FileUtils.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/tools/PointProbe.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace viewer {
namespace {

const std::string NstFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_nst.cgs";
// The box of a work-folder stream the size limit cut: it names the stream and the cause.
bool IsCutStreamText(const std::string &text) {
    const std::string head = "Stream write error.\nCan not write file " + GetDataDir();
    const std::string tail = ": File too large.";
    return text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One small record of a named category.
std::string Record(const std::string &frame, const std::string &category) {
    std::string text = testing::SmallRecord(frame);
    text.replace(text.find("\r\nCat\r\n"), 7, "\r\n" + category + "\r\n");
    return text;
}

std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A later modification time, as a writer gives it.
void Rewrite(const std::string &path, const std::string &text, int secondsLater) {
    const auto before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::last_write_time(path, before + std::chrono::seconds(secondsLater));
}

class FullWorkFolderTest : public testing::ToolsMainWindowTest {
  protected:
    // The largest stream the work folder holds now.
    std::uintmax_t LargestStream() const {
        std::uintmax_t largest = 0;
        for (const auto &entry : std::filesystem::directory_iterator(GetDataDir()))
            largest = std::max(largest, entry.file_size());
        return largest;
    }
    void ClickFrame(int row) {
        auto *frames = Find<QListWidget>("ListBoxFrames");
        QTest::mouseClick(frames->viewport(), Qt::LeftButton, {},
                          frames->visualItemRect(frames->item(row)).center());
    }
};

// Two categories of two small frames, a point probe, a line and a user
// variable; the file is rewritten with the six large frames of the heat
// results, which the work folder cannot hold, and "Reload" is pressed.
TEST_F(FullWorkFolderTest, AReloadTheWorkFolderCannotHoldKeepsWhatWasShown) {
    const std::string path = WriteFile("steps.cgs", Record("f1", "Cat") + Record("f2", "Cat") +
                                                        Record("g1", "Other") + Record("g2", "Other"));
    Open(path);
    ViewComplete &view = window->View();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(categories->count(), 2);
    categories->setCurrentIndex(1);
    ClickFrame(1);
    ASSERT_EQ(view.currentCategory, 2);
    ASSERT_EQ(view.currentFrame, 2);
    std::string error;
    view.AddLine(false, error, 0.1f, 0.1f, 0.4f, 0.4f);
    ASSERT_EQ(error, "");
    ASSERT_EQ(view.AddUserVariable("Twice=T*2"), "");
    auto *probes = dynamic_cast<TFormPointProbe *>(Command("MenuItemPointProbe", ViewerTool::PointProbe));
    ASSERT_NE(probes, nullptr);
    const QPoint overCell = PixelOfCell([](std::int32_t) { return true; });
    ASSERT_GE(overCell.x(), 0);
    ClickPicture(overCell, Qt::ShiftModifier);
    ASSERT_EQ(view.GetPointProbesCount(), 1);
    const int variables = view.VariableCount(), shownTabs = tabs->count();
    const std::string valueShown = probes->ValueText(0).toStdString();
    ASSERT_NE(valueShown, "Not available.");
    const QStringList streams = QDir(QString::fromStdString(GetDataDir())).entryList(QDir::Files);

    // The heat results' frames are far larger than anything parked so far.
    Rewrite(path, Contents(NstFile), 10);
    const std::uintmax_t limit = 2 * LargestStream() + 4096;
    ASSERT_LT(limit, std::filesystem::file_size(NstFile) / 12);
    dialogs.shown.clear();
    {
        platform::testing::FileSizeLimit full(limit);
        QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_TRUE(window->HasData());
    ASSERT_EQ(view.categories.size(), 2u);
    EXPECT_EQ(view.currentCategory, 2);
    EXPECT_EQ(categories->currentIndex(), 1);
    EXPECT_EQ(view.currentFrame, 2);
    ASSERT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->currentRow(), 1);
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    EXPECT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.VariableCount(), variables);
    EXPECT_GE(view.FindVariable("Twice"), 0);
    EXPECT_EQ(tabs->count(), shownTabs);
    EXPECT_GT(view.NCells(), 0);
    EXPECT_GT(PictureColours(), 1);
    ASSERT_EQ(OpenedToolWindow(ViewerTool::PointProbe), probes);
    EXPECT_EQ(probes->ProbesGrid().rowCount(), 1);
    EXPECT_EQ(probes->ValueText(0).toStdString(), valueShown);
    // Every stream of what is shown is still there.
    EXPECT_EQ(QDir(QString::fromStdString(GetDataDir())).entryList(QDir::Files), streams);

    // The kept categories go on working: the other one, then back.
    categories->setCurrentIndex(0);
    EXPECT_EQ(view.currentCategory, 1);
    EXPECT_GT(view.NCells(), 0);
    categories->setCurrentIndex(1);
    EXPECT_EQ(view.currentCategory, 2);
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    ClickFrame(1);
    ASSERT_EQ(view.currentFrame, 2);

    // With room again the next reload reads the file and carries the
    // settings of its categories over, the probe with them.
    Rewrite(path, Record("f1", "Cat") + Record("g1", "Other") + Record("g2", "Other") + Record("g3", "Other"),
            20);
    dialogs.shown.clear();
    QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_EQ(view.currentCategory, 2);
    ASSERT_EQ(frames->count(), 3);
    EXPECT_EQ(frames->currentItem()->text(), "g2");
    EXPECT_EQ(view.GetPointProbesCount(), 1);
    if (QWidget *open = OpenedToolWindow(ViewerTool::PointProbe))
        open->close();
}

// A note typed into the report is parked with its frame before another is
// shown; a work folder that refuses it keeps the frame shown, in the list
// too, so that the same row can be clicked again once there is room.
TEST_F(FullWorkFolderTest, AFrameChangeTheWorkFolderRefusesLeavesTheListOnTheFrameShown) {
    Open(NstFile);
    ViewComplete &view = window->View();
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(frames->count(), 6);
    ASSERT_EQ(view.currentFrame, 1);
    QTextCursor(window->Report().Editor()->document()).insertText("A note ");
    const std::string stream = TempFileName(view.frames[0].stream);
    const std::string parked = Contents(stream);
    {
        platform::testing::FileSizeLimit full(1000);
        ClickFrame(5);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_EQ(view.currentFrame, 1);
    EXPECT_EQ(frames->currentRow(), 0);
    EXPECT_TRUE(Find<QToolButton>("SpeedButtonNextFrame")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonPrevFrame")->isEnabled());
    EXPECT_TRUE(Contents(stream) == parked);
    EXPECT_TRUE(window->Report().Editor()->toPlainText().startsWith("A note "));

    ClickFrame(5);
    EXPECT_EQ(view.currentFrame, 6);
    EXPECT_EQ(frames->currentRow(), 5);
    ClickFrame(0);
    EXPECT_TRUE(window->Report().Editor()->toPlainText().startsWith("A note "));
    EXPECT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
}

}  // namespace
}  // namespace viewer
