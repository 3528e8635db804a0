// The periphery windows reached from the real main window: the registry's
// commands and the file menu's series command.
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/media/Form3D.h"
#include "viewer/ui/media/FormIntegral.h"
#include "viewer/ui/media/FormSelCpFiles.h"
#include "viewer/ui/media/FormSelZipFiles.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/tests/MainWindowFixture.h"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QListWidget>
#include <QToolButton>
#include <zip.h>

namespace viewer {
namespace {

// Each test works the real main window by its own actions and buttons, over files written into a
// scratch folder. After each file or command that ought to succeed, dialogs.shown must be empty,
// and BoxTexts() puts the text of an unexpected box into the failure message.
class MediaCommands : public testing::MainWindowTest {
  protected:
    // The windows are registered before the base builds the main window. The file commands come
    // last because they need both that window and its MenuItemFile menu.
    void SetUp() override {
        RegisterMediaWindows();
        MainWindowTest::SetUp();
        AddMediaFileCommands(*window, *Find<QMenu>("MenuItemFile"));
    }
    // The reverse of SetUp: tool windows close while the main window they were opened on still
    // exists, and only then leave the registry, so the next test starts without them.
    void TearDown() override {
        for (ViewerTool which : {ViewerTool::Integral, ViewerTool::View3d, ViewerTool::Led3d}) {
            CloseToolWindow(which);
            UnregisterToolWindow(which);
        }
        MainWindowTest::TearDown();
    }
    // One results file of a series: a small record with its "#INTEGRAL" block.
    void WriteSeriesFile(int current, const char *extra = "") {
        // std::to_string writes an int plainly and a double with six decimals: for 10 the block
        // reads "J = 10" and "U = 2.500000", for 30 "U = 2.700000".
        const std::string integral = "#INTEGRAL\r\nJ = " + std::to_string(current) +
                                     "\r\nU = " + std::to_string(2.4 + current / 100.0) + "\r\n#END\r\n";
        // The extra text follows the integral's closing "#END", so a caller can append a further
        // block, as the "#3D" test does.
        WriteFile("led(" + std::to_string(current) + ").cgs", testing::SmallRecord("f") + integral + extra);
    }
};

TEST_F(MediaCommands, ASeriesLoadsInOrderAndTheIntegralWindowTabulatesIt) {
    // Written out of order on purpose, so that the order 10, 20, 30 expected below cannot come
    // from the order of writing.
    for (int current : {30, 10, 20})
        WriteSeriesFile(current);
    window->OpenFileByExt(scratch.Root() + "led(10).cgs");
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    // The trigger below does not return while the modal dialog is up, so the click is queued first
    // and runs inside the dialog's own event loop. An ASSERT in the lambda leaves only the lambda,
    // not the test.
    QTimer::singleShot(0, [] {
        auto *dialog = dynamic_cast<TFormSelCpFiles *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    });
    Find<QAction>("MenuItemLoadActiveRegions")->trigger();
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    ASSERT_EQ(window->View().frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(window->View().frames[std::size_t(i)].name.find("led(" + std::to_string(10 * (i + 1)) + ")"),
                  std::string::npos)
            << window->View().frames[std::size_t(i)].name;

    auto *integral = dynamic_cast<TFormIntegral *>(ShowToolWindow(ViewerTool::Integral, *window));
    ASSERT_NE(integral, nullptr);
    auto *table = integral->findChild<QTableWidget *>("StringGridTable");
    ASSERT_EQ(table->rowCount(), 3);
    // Rows follow the order of the frames: row 0 comes from led(10), row 2 from led(30).
    EXPECT_EQ(table->item(0, 0)->text(), "10");
    EXPECT_EQ(table->item(2, 0)->text(), "30");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Diff. Res., Ohm");
}

TEST_F(MediaCommands, TheThreeDButtonOpensTheSceneModally) {
    WriteSeriesFile(10, "#3D\r\n0 0 0 0 1 1\r\n1\r\n255 -1 -1 1 -1 0 1 0 0.5 1 1 1\r\n#END\r\n");
    window->OpenFileByExt(scratch.Root() + "led(10).cgs");
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    Ticks(2);
    auto *button = Find<QToolButton>("SpeedButton3D");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The click returns with the scene still open, so it can be examined directly here, without a
    // queued timer, although it is application modal.
    auto *scene = dynamic_cast<TForm3D *>(OpenedToolWindow(ViewerTool::View3d));
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_EQ(scene->windowModality(), Qt::ApplicationModal);
}

// A record whose points have places in space, for the LED window.
std::string SolidRecord(const std::string &frame) {
    std::string text = testing::SmallRecord(frame);
    // Both replacements throw std::out_of_range when their text is missing, so a changed
    // SmallRecord fails here instead of yielding a record without places. The length 10 is that of
    // "#version 5".
    text.replace(text.find("#version 5"), 10, "#version 7");
    // Each point keeps its two numbers and gains three: "1 0" becomes "1 0 1 0 0". The line breaks
    // at both ends make the search match whole lines.
    const std::string plane = "\r\n0 0\r\n1 0\r\n0 1\r\n";
    text.replace(text.find(plane), plane.size(), "\r\n0 0 0 0 0\r\n1 0 1 0 0\r\n0 1 0 1 0\r\n");
    return text;
}

// The frames chosen in the LED window belong to the results they were chosen
// in: the next file opened shows all of its frames.
TEST_F(MediaCommands, TheLedWindowsChoiceOfFramesGoesWithTheResults) {
    const std::string solid = SolidRecord("f1") + SolidRecord("f2");
    auto *button = Find<QToolButton>("SpeedButton3dLed");
    // Returns null when the window did not open. It checks with EXPECT because ASSERT cannot be
    // used in a function that returns a value; the callers assert the pointer.
    const auto openLed = [&]() -> QListWidget * {
        Ticks(2);
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *led = OpenedToolWindow(ViewerTool::Led3d);
        return led != nullptr ? led->findChild<QListWidget *>("CheckListBoxFrames") : nullptr;
    };
    window->OpenFileByExt(WriteFile("solid.cgs", solid));
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    QListWidget *frames = openLed();
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->count(), 2);
    frames->item(1)->setCheckState(Qt::Unchecked);
    // Runs the event loop until the view has taken over the choice or the wait times out, so the
    // window is not closed too early.
    QTRY_VERIFY(window->View().led3dFrames == "1");
    CloseToolWindow(ViewerTool::Led3d);

    // The same two records under another name: the frame count is equal, so a choice carried over
    // would show as an unchecked second item.
    window->OpenFileByExt(WriteFile("other.cgs", solid));
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    frames = openLed();
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(frames->item(1)->checkState(), Qt::Checked);
}

TEST_F(MediaCommands, AMemberOfAnArchiveIsReadAndItsExtractedFileRemoved) {
    // A plain file is opened first, so the single "zipped" frame found later must have come from
    // the archive.
    WriteSeriesFile(10);
    const std::string record = testing::SmallRecord("zipped");
    int code = 0;
    zip_t *archive = zip_open((scratch.Root() + "results.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // With a last argument of 0 libzip neither copies nor frees the buffer. It is read when
    // zip_close writes the archive, so record must live until then.
    zip_source_t *source = zip_source_buffer(archive, record.data(), record.size(), 0);
    ASSERT_GE(zip_file_add(archive, "inside.cgs", source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    window->OpenFileByExt(scratch.Root() + "led(10).cgs");
    QTimer::singleShot(0, [] {
        auto *dialog = dynamic_cast<TFormSelZipFiles *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->findChild<QListWidget *>("ListBoxArchive")->count(), 1);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    });
    Find<QAction>("MenuItemOpenZip")->trigger();
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    ASSERT_EQ(window->View().frames.size(), 1u);
    EXPECT_NE(window->View().frames[0].name.find("zipped"), std::string::npos) << window->View().frames[0].name;
    // The member passes through a file in the data folder, which must be gone once its frames are
    // loaded.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(GetDataDir() + "inside.cgs")));
    const QString archivePath = QString::fromStdString(scratch.Root() + "results.zip");
    // The title names archive and member, while CurrentFile() holds the archive's path alone.
    EXPECT_TRUE(window->windowTitle().contains(archivePath + " -> inside.cgs")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->CurrentFile(), archivePath.toStdString());
    const std::string folder = FieldscopeIni().ReadString("Zip Files", "Directory", "");
    // Compared as QDir, so that a trailing slash makes no difference.
    EXPECT_EQ(QDir(QString::fromStdString(folder)), QDir(QString::fromStdString(scratch.Root())));

    // Cancelling keeps the archive folder for the next time.
    QTimer::singleShot(0, [] {
        auto *dialog = dynamic_cast<TFormSelZipFiles *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>("BitBtnClose"), Qt::LeftButton);
    });
    Find<QAction>("MenuItemOpenZip")->trigger();
    // Cancelling must also leave the loaded results alone, hence the check that the title still
    // names the member.
    EXPECT_EQ(FieldscopeIni().ReadString("Zip Files", "Directory", ""), folder);
    EXPECT_TRUE(window->windowTitle().contains(" -> inside.cgs"));
}

}  // namespace
}  // namespace viewer
