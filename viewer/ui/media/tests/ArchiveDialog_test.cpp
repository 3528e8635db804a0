/*
 * Drives the ZIP picking dialog against real archives written into a temporary folder, checking
 * what it reports, what it hands back and what it leaves on disk. The fixture installs a dialog
 * service that answers each message box at once and keeps its text, so a refusal can be compared
 * word for word. SetUp writes the archive before a test builds the dialog, since the dialog has
 * read the folder by the end of its constructor. Choose then selects a member and clicks the open
 * button, and the outcome is ready when that click returns.
 */
#include "foundation/FDialogs.h"
#include "viewer/ui/media/FolderBrowser.h"
#include "viewer/ui/media/FormSelZipFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <zip.h>

namespace viewer {
namespace {

class RecordedBoxes final : public DialogService {
  public:
    // Installing the service returns the one it replaces, which the destructor puts back;
    // recorders must therefore be destroyed in the reverse order of their creation.
    RecordedBoxes() : previous(SetDialogService(this)) {}
    ~RecordedBoxes() override { SetDialogService(previous); }
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        boxes << caption + ": " + text;
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    // Declared before `previous`, so the list is built before the constructor makes this object
    // the active service.
    QStringList boxes;

  private:
    DialogService *previous;
};

void MakeZip(const QString &path, const QStringList &names) {
    int code = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const QString &name : names) {
        // The length 12 is the ten characters of "#version 5" plus CR and LF, without the closing
        // zero. The last argument 0 leaves the buffer with the caller; libzip reads it at
        // zip_close, which a string literal outlives.
        zip_source_t *source = zip_source_buffer(archive, "#version 5\r\n", 12, 0);
        ASSERT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

class ArchiveDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root.filePath("archives")));
        ASSERT_TRUE(QDir().mkpath(work));
        MakeZip(root.filePath("archives/results.zip"),
                {"lamp.cgs", "lamp.vf", "notes.txt", "../evil.cgs", "/abs.cgs"});
    }
    void Choose(TFormSelZipFiles &dialog, const QString &member) {
        auto *members = dialog.findChild<QListWidget *>("ListBoxArchive");
        // With no match, value(0) yields null instead of reading past an empty list, and the
        // assertion below then names the absent member.
        members->setCurrentItem(members->findItems(member, Qt::MatchExactly).value(0));
        ASSERT_NE(members->currentItem(), nullptr) << member.toStdString();
        QTest::mouseClick(dialog.findChild<QPushButton *>("BitBtnOpen"), Qt::LeftButton);
    }

    RecordedBoxes boxes;
    QTemporaryDir root;
    // Built from `root`, so it must stay declared after it. The trailing slash lets the tests
    // append a file name directly.
    QString work = root.filePath("work/");
};

TEST_F(ArchiveDialog, ExtractsAnAllowedMemberAndRefusesTheRest) {
    TFormSelZipFiles dialog(".cgs;.vf", root.filePath("archives"), work);
    EXPECT_EQ(dialog.windowTitle(), "ZIP files");
    EXPECT_EQ(dialog.Browser()->SelectedName(), "results.zip");
    auto *members = dialog.findChild<QListWidget *>("ListBoxArchive");
    // The refused members are listed too; the refusal comes when one is opened.
    EXPECT_EQ(members->count(), 5);

    Choose(dialog, "notes.txt");
    EXPECT_EQ(boxes.boxes, QStringList({"ZIP files: Invalid file extension."}));
    for (const char *hostile : {"../evil.cgs", "/abs.cgs"}) {
        Choose(dialog, hostile);
        EXPECT_TRUE(boxes.boxes.last().contains("outside the work folder")) << boxes.boxes.last().toStdString();
    }
    // One box for the extension and one for either path outside the folder: 1 + 2 = 3.
    EXPECT_EQ(boxes.boxes.size(), 3);
    // From the work folder, "../evil.cgs" would land in the folder above it, which this line and
    // the next name in two ways.
    EXPECT_FALSE(QFile::exists(root.filePath("evil.cgs")));
    EXPECT_FALSE(QFile::exists(root.filePath("work/../evil.cgs")));
    EXPECT_FALSE(QFile::exists("/abs.cgs"));
    EXPECT_TRUE(dialog.Choice().extracted.isEmpty());

    Choose(dialog, "lamp.cgs");
    const QString archive = dialog.Browser()->Folder() + "results.zip";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice().extracted, work + "lamp.cgs");
    EXPECT_TRUE(QFile::exists(work + "lamp.cgs"));
    EXPECT_EQ(dialog.Choice().archive, archive);
    EXPECT_EQ(dialog.Choice().displayName, archive + " -> lamp.cgs");
}

TEST_F(ArchiveDialog, ADamagedArchiveSaysSoAndOffersNothing) {
    QFile whole(root.filePath("archives/results.zip"));
    ASSERT_TRUE(whole.open(QIODevice::ReadWrite));
    // A ZIP keeps its directory at the end, so cutting the file in half removes the list of
    // members while the file itself still opens.
    ASSERT_TRUE(whole.resize(whole.size() / 2));
    whole.close();
    TFormSelZipFiles dialog(".cgs;.vf", root.filePath("archives"), work);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("ZIP files: Can't read archive " + dialog.Browser()->Folder() + "results.zip: "))
        << boxes.boxes[0].toStdString();
    EXPECT_EQ(dialog.findChild<QListWidget *>("ListBoxArchive")->count(), 0);
    EXPECT_FALSE(dialog.findChild<QPushButton *>("BitBtnOpen")->isEnabled());
    EXPECT_TRUE(QDir(work).isEmpty());
}

// A member that would expand to 2 GiB is refused with a box; a long extraction
// shows its progress and "Stop" ends it, leaving the dialog open and the work
// folder empty.
TEST_F(ArchiveDialog, ABombIsRefusedAndStopEndsAnExtraction) {
    ASSERT_TRUE(QFile::copy(LUCIDRA_SOURCE_DIR "/viewer/media/tests/data/bomb_2gib_bzip2.zip",
                            root.filePath("archives/bomb.zip")));
    {
        int code = 0;
        zip_t *archive = zip_open(root.filePath("archives/results.zip").toUtf8().constData(), 0, &code);
        ASSERT_NE(archive, nullptr);
        // Static, so the mebibyte of text outlives zip_close, which reads it without a copy having
        // been made.
        static const std::string large(1 << 20, 'x');
        zip_source_t *source = zip_source_buffer(archive, large.data(), large.size(), 0);
        ASSERT_GE(zip_file_add(archive, "large.cgs", source, 0), 0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    TFormSelZipFiles dialog(".cgs;.vf", root.filePath("archives"), work);
    // isVisible is true only inside a shown window, so the later checks of the dialog and of
    // "Stop" depend on this call.
    dialog.show();
    auto *files = dialog.Browser()->List();
    const QList<QListWidgetItem *> bombItem = files->findItems("bomb.zip", Qt::MatchEndsWith);
    ASSERT_EQ(bombItem.size(), 1);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(bombItem[0]).center());
    ASSERT_EQ(dialog.Browser()->SelectedName(), "bomb.zip");
    Choose(dialog, "big.cgs");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], "ZIP files: Can't extract big.cgs from " + dialog.Browser()->Folder() +
                                  "bomb.zip: it expands to 2147483648 bytes, more than a results file can hold.");
    EXPECT_TRUE(QDir(work).isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    const QList<QListWidgetItem *> resultsItem = files->findItems("results.zip", Qt::MatchEndsWith);
    ASSERT_EQ(resultsItem.size(), 1);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(resultsItem[0]).center());
    auto *stop = dialog.findChild<QPushButton *>("BitBtnStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible());
    bool stopShown = false, progressShown = false;
    // Armed before the click because the extraction runs inside Choose. The timer fires when the
    // extraction lets events through; if it never does, both flags stay false and the checks fail.
    QTimer::singleShot(0, &dialog, [&] {
        stopShown = stop->isVisible() && stop->isEnabled();
        progressShown = dialog.findChild<QWidget *>("ProgressExtract")->isVisible();
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    Choose(dialog, "large.cgs");
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(stop->isVisible());
    // Still the one box of the refused bomb: stopping adds none.
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(QDir(work).isEmpty());
    EXPECT_TRUE(dialog.Choice().extracted.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton *>("BitBtnOpen")->isEnabled());
}

}  // namespace
}  // namespace viewer
