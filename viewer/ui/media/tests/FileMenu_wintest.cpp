// The file menu's commands for several results files, as the user finds them
// by their captions in the real main window (offscreen).
#include "platform/testing/FileSizeLimit.h"
#include "viewer/ui/media/FormSelCpFiles.h"
#include "viewer/ui/media/FormSelMultiFiles.h"
#include "viewer/ui/media/MediaWindows.h"
#include "viewer/ui/tests/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace viewer {
namespace {

// Adds the media commands to the file menu of a real main window. The tests trigger a command by
// its caption, and a timer set beforehand works the modal dialog that it opens.
class FileMenuTest : public testing::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Comes after the base SetUp, which has to provide the window and its menu first.
        AddMediaFileCommands(*window, *Find<QMenu>("MenuItemFile"));
    }
    // Returns the first item with exactly this caption, or nullptr, so callers check the result
    // before using it.
    QAction *ItemCaptioned(const QString &caption) {
        for (QAction *item : Find<QMenu>("MenuItemFile")->actions())
            if (item->text() == caption)
                return item;
        return nullptr;
    }
};

TEST_F(FileMenuTest, LoadFilesFromListLoadsEachListedFileAsAFrame) {
    // Written with the higher number first, so the frame order checked at the end cannot come from
    // the order of creation.
    for (const char *name : {"lamp(2).cgs", "lamp(1).cgs"})
        WriteFile(name, testing::SmallRecord("f"));
    window->OpenFileByExt(scratch.Root() + "lamp(1).cgs");
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();

    QAction *item = ItemCaptioned("Load Files From List");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    QString caption;
    // trigger() does not return while the dialog is open, so the timer has to be set first; it
    // fires inside the dialog's own event loop. The ASSERT in the lambda leaves just the lambda,
    // not the test.
    QTimer::singleShot(0, [&caption] {
        auto *dialog = dynamic_cast<TFormSelMultiFiles *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        dialog->findChild<QPushButton *>("BitBtnAllSgsFiles")->click();
        dialog->findChild<QPushButton *>("BitBtnOpen")->click();
    });
    item->trigger();
    EXPECT_EQ(caption, "Open Files");
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    // Two files give two frames: the one opened before the command does not stay as a third.
    ASSERT_EQ(window->View().frames.size(), 2u);
    // In the order of the numbers in brackets.
    EXPECT_NE(window->View().frames[0].name.find("lamp(1)"), std::string::npos) << window->View().frames[0].name;
    EXPECT_NE(window->View().frames[1].name.find("lamp(2)"), std::string::npos) << window->View().frames[1].name;
}

TEST_F(FileMenuTest, LoadActiveRegionsOpensTheSeriesDialog) {
    QAction *item = ItemCaptioned("Load Active Regions");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto *dialog = dynamic_cast<TFormSelCpFiles *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        // Cancelling ends the modal loop, so trigger() returns with nothing chosen.
        dialog->reject();
    });
    item->trigger();
    EXPECT_EQ(caption, "Load Active Regions");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// A work folder that cannot take a stream: either list command says so in
// one box, as the other commands do.
TEST_F(FileMenuTest, AWorkFolderThatRefusesAListIsToldOnce) {
    for (const char *name : {"lamp(1).cgs", "lamp(2).cgs"})
        WriteFile(name, testing::SmallRecord("f"));
    for (const char *caption : {"Load Files From List", "Load Active Regions"}) {
        SCOPED_TRACE(caption);
        // The dialogs start in the shown file's folder.
        window->OpenFileByExt(scratch.Root() + "lamp(1).cgs");
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        // Drops anything shown while opening the file, so that the count below belongs to the
        // command.
        dialogs.shown.clear();
        // Declared empty out here because the limit has to begin inside the lambda and last until
        // trigger() has returned.
        std::optional<platform::testing::FileSizeLimit> full;
        QTimer::singleShot(0, [&full] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            // The multi-file dialog starts with nothing chosen and needs this click. The series
            // dialog has no such button and starts with its files checked.
            if (auto *all = dialog->findChild<QPushButton *>("BitBtnAllSgsFiles"))
                all->click();
            // Set just before Open, so the sample files and the dialog itself are made without the
            // limit.
            full.emplace(10);
            dialog->findChild<QPushButton *>("BitBtnOpen")->click();
        });
        ItemCaptioned(caption)->trigger();
        // Lifted before the checks and before the next round opens its file again.
        full.reset();
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    }
}

}  // namespace
}  // namespace viewer
