/*
 * Drives the drawing page through its tool buttons and popup menu items and checks what comes out:
 * button states, the current mode, message boxes and files. A command that needs a file name gets
 * it from nextFile, which a test sets before triggering the item, so no dialog blocks the run. The
 * outcome is then read from the last message box, from the document's counts or from the file
 * itself. Boxes pile up in one list during a test, so a check of the last one depends on the order
 * of the commands.
 */
#include "geometry/editor/tests/DrawingHost.h"
#include "geometry/editor/FImpGeom.h"
#include "geometry/editor/MoveRot.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Extends DrawingTest with a temporary folder and a scripted answer to the page's file question.
// Files that tests write go into that folder, which QTemporaryDir removes when the fixture is
// destroyed.
class DrawingPageTest : public DrawingTest {
  protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The lambda reads nextFile when the page asks, not when it is installed, so a test can
        // change the answer between two commands. It ignores its arguments: open and save
        // questions get the same name.
        page->AskFileName = [this](bool, const QString &, const QString &) { return nextFile; };
    }
    // Looks the action up by object name in the page's popup menu. An unknown name gives null, and
    // the tests use the result without checking it.
    QAction *Item(const char *name) const {
        return page->PopupMenuDraw()->findChild<QAction *>(QLatin1String(name));
    }
    // Two lines meeting at (5, 0). Document Y runs opposite to user Y, so the second line's end at
    // -5 is Y = 5 for the user. Each line keeps one free end, which the test for dangling lines
    // counts on.
    void AddTwoLines() {
        QString error;
        doc->AddLineByCoords(error, 0, 0, 5, 0);
        doc->AddLineByCoords(error, 5, 0, 5, -5);
        doc->Redraw();
    }
    // A file that can't be opened reads as an empty array, the same as an empty file, so a
    // comparison of two reads needs one of them known to be non-empty.
    static QByteArray Read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Boxes are recorded as "text|caption". An empty string means that none has been shown; the
    // list isn't cleared here, so an older box is returned again if a command shows nothing.
    std::string LastBox() const { return boxes.boxes.empty() ? std::string() : boxes.boxes.back(); }

    QTemporaryDir dir;
    QString nextFile;
};

TEST_F(DrawingPageTest, ToolButtonsAreNamedAndModeButtonsExclusive) {
    for (const char *name : {"SpeedButtonSelect", "SpeedButtonLineFree", "SpeedButtonToolCircle", "SpeedButtonSplain",
                             "SpeedButtonMoveDxDy", "SpeedButtonCopyMoveY", "SpeedButton1Contact", "SpeedButtonUndo",
                             "SpeedButtonRedo", "SpeedButtonScale"})
        ASSERT_NE(page->Button(QLatin1String(name)), nullptr) << name;
    EXPECT_TRUE(page->Button(QStringLiteral("SpeedButtonSelect"))->isChecked());
    EXPECT_FALSE(page->Button(QStringLiteral("SpeedButtonScale"))->isVisible());
    Tool("SpeedButtonToolCircle");
    EXPECT_FALSE(page->Button(QStringLiteral("SpeedButtonSelect"))->isChecked());
    EXPECT_EQ(ModeProcedure, CircleMode);
    // Leaving the page cancels the tool; showing it starts in select mode.
    SendPageMessage(PePageLeft);
    EXPECT_EQ(ModeProcedure, SelectMode);
    EXPECT_TRUE(page->Button(QStringLiteral("SpeedButtonSelect"))->isChecked());
    // Undo is disabled with nothing to undo.
    EXPECT_FALSE(page->Button(QStringLiteral("SpeedButtonUndo"))->isEnabled());
}

TEST_F(DrawingPageTest, PopupMenuFollowsPageKindButtonAndSelection) {
    page->PopupMenuDrawPopup();
    EXPECT_TRUE(Item("PopUpMenuUnSelectAll")->isVisible());
    EXPECT_TRUE(Item("PopUpMenuUndo")->isVisible());
    EXPECT_TRUE(Item("PopUpMenuSavePicture")->isVisible());
    EXPECT_FALSE(Item("PopUpMenuPasteSelected")->isEnabled());
    EXPECT_FALSE(Item("PopUpMenuLinkPoints")->isEnabled());
    EXPECT_FALSE(Item("PopUpMenuCopySelected")->isEnabled());
    AddTwoLines();
    // Copying needs a selection and pasting needs something copied, so the menu is prepared again
    // after each step to refresh the enabled states.
    doc->SelectLine('Y', 1);
    page->PopupMenuDrawPopup();
    EXPECT_TRUE(Item("PopUpMenuCopySelected")->isEnabled());
    Item("PopUpMenuCopySelected")->trigger();
    page->PopupMenuDrawPopup();
    EXPECT_TRUE(Item("PopUpMenuPasteSelected")->isEnabled());

    doc->ViewMode = 1;  // the Blocks page
    page->PopupMenuDrawPopup();
    EXPECT_TRUE(Item("PopUpMenuUnSelectAll")->isVisible());
    EXPECT_FALSE(Item("PopUpMenuUndo")->isVisible());
    doc->ViewMode = 0;
    adapter.RightHeld = true;
    page->PopupMenuDrawPopup();
    EXPECT_FALSE(Item("PopUpMenuUnSelectAll")->isVisible());
    adapter.RightHeld = false;

    // "Unselect all" reaches the mode like the space key.
    Item("PopUpMenuUnSelectAll")->trigger();
    EXPECT_EQ(doc->CountSelected(QStringLiteral("*")), 0);
}

TEST_F(DrawingPageTest, DanglingLinesReportAndDelete) {
    Tool("SpeedButton1Contact");
    EXPECT_EQ(LastBox(), "No objects with one contact found.|Geometry");
    AddTwoLines();
    Tool("SpeedButton1Contact");
    // The lines touch at (5, 0) and are free at (0, 0) and (5, -5), so each has just one contact
    // and both are reported and selected. The selection is what the delete tool then removes.
    EXPECT_EQ(LastBox(), "2 objects with one contact found.|Geometry");
    EXPECT_EQ(doc->CountSelected(QStringLiteral("L")), 2);
    Tool("SpeedButtonDelete");
    EXPECT_EQ(doc->LineCount, 0);
    Tool("SpeedButtonUndo");
    EXPECT_EQ(doc->LineCount, 2);
}

TEST_F(DrawingPageTest, ExportSegmentsReportsWriteErrors) {
    AddTwoLines();
    // The name is given without an extension; the export adds ".txt", as the read below shows. The
    // file has one text line for each of the two segments.
    nextFile = dir.filePath(QStringLiteral("segments"));
    Item("PopUpMenuExportSegments")->trigger();
    EXPECT_EQ(LastBox(), "Export Ok.|Export to file");
    EXPECT_EQ(Read(nextFile + QStringLiteral(".txt")).count('\n'), 2);
    nextFile = dir.filePath(QStringLiteral("missing/segments.txt"));
    Item("PopUpMenuExportSegments")->trigger();
    EXPECT_EQ(LastBox(), "Can not write file " + nextFile.toStdString() + ": No such file or directory.|Export to file");
    // Checked after the failed export, since an early return on an error must also take the wait
    // panel down.
    EXPECT_TRUE(services.waitPanel.isEmpty());
}

// "Import..." opens one import window on the chosen file; closing the page's tool
// windows closes it too.
TEST_F(DrawingPageTest, ImportItemOpensOneImportWindow) {
    page->PopupMenuDrawPopup();
    EXPECT_TRUE(Item("PopUpMenuImport")->isVisible());
    nextFile = dir.filePath(QStringLiteral("points.txt"));
    QFile out(nextFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("1 2\n");
    out.close();
    Item("PopUpMenuImport")->trigger();
    ASSERT_TRUE(IsImportOpen());
    // Lets the new window handle its queued events first, so a complaint about the file would
    // already be in the list when it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.boxes.empty());
    Item("PopUpMenuImport")->trigger();
    EXPECT_EQ(LastBox(), "\"Import\" window already opened.|Geometry");
    page->CloseToolWindows();
    EXPECT_FALSE(IsImportOpen());
    // No event loop runs between here and the end of the test, so deletions put off by the close
    // are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DrawingPageTest, WriteFragmentReplacesTheFileAndReadsBack) {
    Item("PopUpMenuWriteFragment")->trigger();
    EXPECT_EQ(LastBox(), "Nothing selected.|Geometry");

    AddTwoLines();
    const QString file = dir.filePath(QStringLiteral("part.frg"));
    nextFile = file;
    doc->SelectLine('Y', 1);
    Item("PopUpMenuWriteFragment")->trigger();
    EXPECT_EQ(LastBox(), "Fragment saved.|Geometry");
    const QByteArray first = Read(file);
    ASSERT_FALSE(first.isEmpty());
    // The user agreed to overwrite: the file holds the new fragment alone.
    doc->UnselectAll(false);
    doc->SelectLine('Y', 2);
    Item("PopUpMenuWriteFragment")->trigger();
    const QByteArray second = Read(file);
    // An appended fragment would double the number of end marks; an equal count shows that the old
    // content was replaced.
    EXPECT_EQ(second.count("%END"), first.count("%END"));
    // Hidden files are listed too, so a temporary file left behind by the write would make the
    // count 2.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_TRUE(services.mainEnabled);
    EXPECT_TRUE(page->isEnabled());

    // Reading places the second line again, selected.
    doc->Clear(1);
    doc->AxisSym = false;
    SetView();
    nextFile = dir.filePath(QStringLiteral("part"));
    Item("PopUpMenuReadFragment")->trigger();
    EXPECT_EQ(LastBox(), "Fragment reading is OK.|Geometry");
    ASSERT_EQ(doc->LineCount, 1);
    // Tells the two fragments apart: the second line ends at user Y 5, while the first lies wholly
    // on Y 0.
    EXPECT_NEAR(LineEnd(1, 2).y(), 5, 1e-4);

    // A folder that cannot be written: the old file stays and the error is shown.
    doc->SelectLine('Y', 1);
    nextFile = dir.filePath(QStringLiteral("missing/part.frg"));
    Item("PopUpMenuWriteFragment")->trigger();
    EXPECT_EQ(LastBox(), "Can not write file " + nextFile.toStdString() + ": No such file or directory.|Geometry");
    // Compares every byte with the last good write, which was checked above by its end marks.
    EXPECT_EQ(Read(file), second);
}

TEST_F(DrawingPageTest, PicturesReportFailedWrites) {
    AddTwoLines();
    nextFile = dir.filePath(QStringLiteral("drawing"));
    Item("PopUpMenuSavePicture")->trigger();
    EXPECT_EQ(LastBox(), "Image has been saved.|Picture");
    EXPECT_TRUE(QFileInfo::exists(nextFile + QStringLiteral(".bmp")));
    EXPECT_FALSE(adapter.PictureMode);
    nextFile = dir.filePath(QStringLiteral("missing/drawing.bmp"));
    Item("PopUpMenuSavePicture")->trigger();
    EXPECT_EQ(LastBox(), "Can not write file " + nextFile.toStdString() + ": No such file or directory.|Picture");
    Item("PopUpMenuCopyPicture")->trigger();
    EXPECT_EQ(LastBox(), "Image has been added to clipboard.|Picture");
}

}  // namespace

namespace {

TEST_F(DrawingPageTest, CopyWindowLivesWithTheMultiplyMode) {
    Tool("SpeedButtonCopySelected");
    ASSERT_NE(page->CopyWindow(), nullptr);
    EXPECT_TRUE(page->CopyWindow()->isVisible());
    Tool("SpeedButtonSelect");
    EXPECT_EQ(page->CopyWindow(), nullptr);
    // Again after it was closed, and the user's close ends the mode.
    Tool("SpeedButtonCopySelected");
    ASSERT_NE(page->CopyWindow(), nullptr);
    // Here the window is closed directly, not by picking another tool, and the mode has to follow
    // the window back to select.
    page->CopyWindow()->close();
    EXPECT_EQ(page->CopyWindow(), nullptr);
    EXPECT_EQ(ModeProcedure, SelectMode);
    EXPECT_TRUE(page->Button(QStringLiteral("SpeedButtonSelect"))->isChecked());
}


// "Export segments..." and "Save picture..." cut by the disk, early or in the
// last buffer: the file and the cause are named, no success claimed, the earlier
// file stays.
TEST_F(DrawingPageTest, ACutExportOrPictureKeepsTheEarlierFile) {
    AddTwoLines();
    const struct {
        const char *item, *extension, *success, *caption;
    } commands[] = {{"PopUpMenuExportSegments", ".txt", "Export Ok.|Export to file", "Export to file"},
                    {"PopUpMenuSavePicture", ".bmp", "Image has been saved.|Picture", "Picture"}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.item);
        nextFile = dir.filePath(QStringLiteral("whole"));
        Item(c.item)->trigger();
        ASSERT_EQ(LastBox(), c.success);
        // The first run, with no limit, succeeds and gives the full size of the output, from which
        // the late cut below is derived.
        const rlim_t size = rlim_t(QFileInfo(nextFile + QLatin1String(c.extension)).size());
        const QString earlier = dir.filePath(QStringLiteral("earlier") + QLatin1String(c.extension));
        {
            QFile file(earlier);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the earlier file");
        }
        // Taken once the earlier file exists and before any cut, so a leftover partial or
        // temporary file shows up as a changed list.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // With 8 bytes the write breaks off at the start; with size - 1 only the last byte doesn't
        // fit, so the error may first appear when buffers are flushed. For a 100-byte file the
        // second limit is 99.
        for (rlim_t limit : {rlim_t(8), size - 1}) {
            SCOPED_TRACE(limit);
            boxes.boxes.clear();
            nextFile = earlier;
            {
                // The inner block confines the limit to the command, so the checks after it run
                // without one.
                platform::testing::FileSizeLimit cut(limit);
                Item(c.item)->trigger();
            }
            // Exactly one box: a success message shown before or after the error would fail here.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(LastBox(), "Can not write file " + earlier.toStdString() + ": File too large.|" + c.caption);
            EXPECT_EQ(Read(earlier), QByteArray("the earlier file"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
        }
    }
}

}  // namespace
