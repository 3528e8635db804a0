// The main window on the example lamp's results: categories, frames and
// variable tabs driven by mouse and keys; files it must refuse.

#include "viewer/model/FileUtils.h"
#include "viewer/model/RWUtils.h"
#include "viewer/model/tests/RecordingDialogs.h"
#include "viewer/model/tests/ScratchFolder.h"
#include "viewer/ui/DrawView.h"
#include "viewer/ui/SlotPaintBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <set>

namespace viewer {
namespace {

const std::string RtrFile = std::string(LAMP_RESULTS_DIR) + "/blue_white_rtr.cgs";

class DrawViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWorkDirAt(scratch.Root(), 1);
        BsInit();
        window = std::make_unique<TFormFieldscopeDraw>();
        window->resize(1100, 750);
        window->show();
        QCoreApplication::processEvents();
        categories = Find<QComboBox>("ComboBoxCategoria");
        frames = Find<QListWidget>("ListBoxFrames");
        tabs = Find<QTabBar>("TabControlVariable");
        box = Find<SlotPaintBox>("PaintBoxMain");
    }
    void TearDown() override {
        window.reset();
        BsInit();
    }
    template <class T> T *Find(const char *name) {
        T *control = window->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool FramesShown() { return Find<QWidget>("PanelFrames")->isVisible(); }
    // Colours of the picture, sampled on a grid.
    int PictureColours() {
        const QImage &image = box->OwnSlot().SlotBitmap();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
    QImage Picture() { return box->OwnSlot().SlotBitmap().copy(); }
    std::string WriteFile(const char *name, const std::string &text) {
        const std::string path = scratch.Root() + name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return path;
    }

    testing::ScratchFolder scratch;
    testing::RecordingDialogs dialogs;
    std::unique_ptr<TFormFieldscopeDraw> window;
    QComboBox *categories = nullptr;
    QListWidget *frames = nullptr;
    QTabBar *tabs = nullptr;
    SlotPaintBox *box = nullptr;
};

TEST_F(DrawViewTest, QuotedCommandLineOpensTheResultsFitted) {
    window->OpenCommandLineFile("\"" + QString::fromStdString(RtrFile) + "\"");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    EXPECT_EQ(window->windowTitle(), "Glimra VIEW   blue_white_rtr.cgs");
    ASSERT_EQ(categories->count(), 4);
    EXPECT_TRUE(categories->isVisible());
    EXPECT_EQ(categories->itemText(3), "View3D");
    EXPECT_EQ(tabs->count(), window->View().VariableCount());
    EXPECT_GT(tabs->count(), 0);
    EXPECT_EQ(box->OwnSlot().SlotBitmap().size(), box->size());
    EXPECT_GT(PictureColours(), 2);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.Root()) + "blue_white_rtr.load"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(LAMP_RESULTS_DIR) + "/blue_white_rtr.load"));
}

TEST_F(DrawViewTest, CategoriesFramesAndTabsRedrawThePicture) {
    window->OpenFileByExt(RtrFile);
    ViewComplete &view = window->View();

    // Every category by keys: the frames list only where there is a choice.
    categories->setFocus();
    for (int c = 1; c <= 4; ++c) {
        if (c > 1)
            QTest::keyClick(categories, Qt::Key_Down);
        ASSERT_EQ(view.currentCategory, c);
        EXPECT_EQ(FramesShown(), view.frames.size() > 1) << c;
        EXPECT_EQ(frames->count(), int(view.frames.size())) << c;
        EXPECT_GT(PictureColours(), 1) << c;
    }
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;

    // View3D: a click on a frame shows it.
    ASSERT_GT(frames->count(), 2);
    const QImage first = Picture();
    QListWidgetItem *third = frames->item(2);
    QTest::mouseClick(frames->viewport(), Qt::LeftButton, {}, frames->visualItemRect(third).center());
    EXPECT_EQ(view.currentFrame, 3);
    EXPECT_EQ(frames->currentRow(), 2);
    EXPECT_NE(Picture(), first);

    // Back to the first category; a click on the second tab draws that variable.
    categories->setCurrentIndex(0);
    ASSERT_EQ(view.currentCategory, 1);
    ASSERT_GT(tabs->count(), 1);
    const QImage before = Picture();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(view.activeVariable, 1);
    EXPECT_NE(Picture(), before);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DrawViewTest, BadFilesGiveAMessageAndNothingBreaks) {
    struct Case {
        const char *what;
        std::string path;
        bool box;  // an error box titled "Glimra VIEW"
    };
    const std::string missing = scratch.Root() + "missing.cgs";
    const Case cases[] = {
        {"garbage", WriteFile("garbage.cgs", "this is no results file\n"), true},
        {"empty", WriteFile("empty.cgs", ""), true},
        {"cut short", WriteFile("cut.cgs", "#CATEGORIA View2D\n#FRAME a\n#POINTS 3\n1 2\n"), true},
        {"binary", WriteFile("binary.cgs", std::string("\0\1\2\377{{}}\n", 9)), true},
    };
    for (const Case &c : cases) {
        dialogs.shown.clear();
        window->OpenFileByExt(c.path);
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW") << c.what;
        EXPECT_FALSE(dialogs.shown[0].text.empty()) << c.what;
        EXPECT_FALSE(categories->isVisible()) << c.what;
        EXPECT_EQ(tabs->count(), 0) << c.what;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(c.path).replace(".cgs", ".load"))) << c.what;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(c.path))) << c.what;
    }

    // Named on the command line: a missing file, a lone leading quote, another
    // extension open nothing and say nothing.
    window->OpenFileByExt(RtrFile);
    ASSERT_EQ(categories->count(), 4);
    dialogs.shown.clear();
    window->OpenCommandLineFile(QString::fromStdString(missing));
    window->OpenCommandLineFile("\"" + QString::fromStdString(RtrFile));
    window->OpenCommandLineFile(QString::fromStdString(WriteFile("notes.txt", "x")));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(categories->count(), 4);

    // Opened by the program, a missing file is named in the box.
    window->OpenAnyCgsFile(missing);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "File \"" + missing + "\" not found.");
}

TEST_F(DrawViewTest, AFileUnderWritingIsRefusedAndTheViewStays) {
    window->OpenFileByExt(RtrFile);
    categories->setCurrentIndex(3);
    const int frame = window->View().currentFrame;
    const std::string garbage = WriteFile("writing.cgs", "half written");
    WriteFile("writing.sav", "");

    window->OpenFileByExt(garbage);
    EXPECT_TRUE(dialogs.shown.empty());
    const QLabel *note = Find<QLabel>("PanelWorking");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The CGS file is under writing. Try to Reload later.");
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    EXPECT_EQ(categories->count(), 4);
    EXPECT_EQ(categories->currentIndex(), 3);
    EXPECT_EQ(window->View().currentFrame, frame);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.Root() + "writing.load")));
    EXPECT_GT(PictureColours(), 1);
}

TEST_F(DrawViewTest, NanValuesAreReportedAfterTheRead) {
    QFile source(QString::fromStdString(RtrFile));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    std::string text = source.readAll().toStdString();
    const std::size_t at = text.find("0.000000  1.233333");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "NAN");
    window->OpenFileByExt(WriteFile("nan.cgs", text));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DlgWarning);
    EXPECT_EQ(dialogs.shown[0].text, "Warning:\nInvalid values (Nan or Inf) were found.\n"
                                     "This values have been converted to 0 (zero).");
    EXPECT_EQ(categories->count(), 4);
}

TEST_F(DrawViewTest, ClosingAsksFirst) {
    dialogs.answer = MrNo;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Are you sure to Exit ?");
    EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW");
    dialogs.answer = MrYes;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace viewer
