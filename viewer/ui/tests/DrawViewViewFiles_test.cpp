// View and model files from the file menu.

#include "platform/testing/FileSizeLimit.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/WaitPanel.h"
#include "viewer/ui/frames/FrLegend.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/tests/MainWindowFixture.h"
#include "viewer/ui/tests/PictureUser.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

namespace viewer {
namespace {

using testing::MainWindowTest;
using testing::RtrFile;
using testing::SmallRecord;

// Saves view files (.vf) and model files (.mvf) with the menu commands, opens them again and
// checks that frame, variable, legend, lines, texts and reports return. A view file brings its
// data along, while a model file puts settings on results that are already open. A test queues the
// answers of the file dialogs in `files` before it triggers a command, and reads the message boxes
// from `dialogs` afterwards. Between saving and opening, the tests usually load other results or
// undo the settings, so that leftover state cannot pass for restored state. The last tests make
// writes fail partway and check that shown data and earlier files survive.
class ViewFilesTest : public MainWindowTest {
  protected:
    // As a user would: only a shown, enabled command.
    void Trigger(const char *name) {
        auto *item = Find<QAction>(name);
        // Qt's trigger does nothing on a disabled action, so the check names the command here
        // instead of leaving some later line to fail.
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << name;
        item->trigger();
    }
    testing::ScriptedCommonDialogs files;
};

// The name "lamp" is given without an extension and the file becomes lamp.vf, which is from then
// on the current file. Other results are opened before the view file, so category 3, row 2 and the
// second tab have to come out of the file.
TEST_F(ViewFilesTest, AViewSavedAndOpenedAgainShowsTheSameFrameAndSettings) {
    window->OpenFileByExt(RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    // The last of the four categories and a row other than the first, so that default positions
    // after opening would fail the test.
    categories->setCurrentIndex(3);
    frames->setCurrentRow(2);
    ASSERT_GT(tabs->count(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
    const int variable = window->View().activeVariable;

    // Data from a results file: the name is asked for, proposed with ".vf".
    files.fileNames << QString::fromStdString(scratch.Root() + "lamp");
    Trigger("MenuItemSaveViewFile");
    ASSERT_EQ(files.proposals.size(), 1);
    EXPECT_TRUE(files.proposals[0].endsWith("blue_white_rtr.vf"));
    const std::string saved = scratch.Root() + "lamp.vf";
    EXPECT_EQ(window->CurrentFile(), saved);
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Data saved.");
    // Saved again: no question.
    Trigger("MenuItemSaveViewFile");
    // The count of proposals stays at 1 while the count of boxes goes to 2: the second save wrote
    // the file without asking for a name.
    EXPECT_EQ(files.proposals.size(), 1);
    EXPECT_EQ(dialogs.shown.size(), 2u);

    // These results have a single category, so the four found later must come from the view file.
    window->OpenFileByExt(WriteFile("other.cgs", SmallRecord("f1")));
    ASSERT_EQ(categories->count(), 1);
    window->OpenFileByExt(saved);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    EXPECT_EQ(categories->count(), 4);
    EXPECT_EQ(categories->currentIndex(), 3);
    EXPECT_EQ(frames->currentRow(), 2);
    // Frames count from 1 and list rows from 0, so row 2 is frame 3.
    EXPECT_EQ(window->View().currentFrame, 3);
    EXPECT_EQ(window->View().activeVariable, variable);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(Find<QWidget>("FrameLegend")->isVisible());
    EXPECT_GT(PictureColours(), 1);
    // The recent list marks the kind of a file in front of its name: "V;" for a view file, "C;"
    // for a results file.
    EXPECT_EQ(window->Recent().Entry(1), "V;" + saved);
    EXPECT_TRUE(window->windowTitle().contains("lamp.vf"));
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonReload")->isEnabled());
    EXPECT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
}

// The earlier results are gone and the damaged file counts as the current one, but it does not
// enter the recent list, whose first entry is still the results file.
TEST_F(ViewFilesTest, ADamagedViewFileLeavesTheViewEmpty) {
    window->OpenFileByExt(RtrFile);
    const std::string bad = WriteFile("bad.vf", "not a view");
    // Named without its extension.
    window->OpenViewFile(scratch.Root() + "bad");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW");
    EXPECT_FALSE(window->HasData());
    // The name was given as "bad", so opening a view file must have added the extension by itself.
    EXPECT_EQ(window->CurrentFile(), bad);
    EXPECT_EQ(window->Recent().Entry(1), "C;" + RtrFile);
}

// A view file keeps a text where it was put, however far off the picture (a
// fuzzer's -5e37 too), draws it without a pixel out of range and saves it
// again; a coordinate that is not a number makes the file "Invalid file format.".
TEST_F(ViewFilesTest, ATextFarOffThePictureIsKeptAndOneNotANumberIsRefused) {
    window->OpenFileByExt(WriteFile("small.cgs", SmallRecord("f1")));
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    TextParamType params;
    params.textTemplate = "far";
    params.leader = true;
    std::string error;
    // The value doubles as a marker: its four bytes are searched for in the saved file to find
    // where the coordinate is stored.
    constexpr float Far = -1e6f;
    window->View().AddText(params, error, Far, 10);
    ASSERT_TRUE(error.empty()) << error;
    files.fileNames << QString::fromStdString(scratch.Root() + "far");
    Trigger("MenuItemSaveViewFileAs");
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Data saved.");
    const std::string far = scratch.Root() + "far.vf";
    std::ifstream in(far, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Gives the bytes of a float as they lie in memory, which is the form the search below expects
    // in the file.
    const auto field = [](float value) {
        char b[4];
        std::memcpy(b, &value, 4);
        return std::string(b, 4);
    };
    const std::size_t at = bytes.find(field(Far));
    // If the marker is not found there is nothing to patch, and replace would throw on such a
    // position.
    ASSERT_NE(at, std::string::npos);
    // Works on a copy and swaps four bytes for four, so the length of the file and the place of
    // everything behind the coordinate stay the same.
    const auto with = [&](float value) { return std::string(bytes).replace(at, 4, field(value)); };

    window->OpenFileByExt(WriteFile("extreme.vf", with(-5e37f)));
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ASSERT_EQ(window->View().texts.size(), 1u);
    // An exact comparison is right here, as the value is stored bit for bit. It also shows that
    // the patched bytes were those of pointerX.
    EXPECT_EQ(window->View().texts[0].pointerX, -5e37f);
    EXPECT_GT(PictureColours(), 1);
    // Saving and opening once more sends the extreme value through the writer too, not just
    // through the reader.
    files.fileNames << QString::fromStdString(scratch.Root() + "again");
    Trigger("MenuItemSaveViewFileAs");
    ASSERT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[1].text, "Data saved.");
    window->OpenFileByExt(scratch.Root() + "again.vf");
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ASSERT_EQ(window->View().texts.size(), 1u);
    EXPECT_EQ(window->View().texts[0].pointerX, -5e37f);

    // Both values are floats that a file can hold but that are no place on a picture. Each must be
    // refused with a single box and leave no data shown.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        const std::size_t shown = dialogs.shown.size();
        window->OpenFileByExt(WriteFile("bad.vf", with(bad)));
        EXPECT_FALSE(window->HasData());
        ASSERT_EQ(dialogs.shown.size(), shown + 1) << BoxTexts();
        EXPECT_EQ(dialogs.shown[shown].text, "Invalid file format.");
        EXPECT_EQ(dialogs.shown[shown].caption, "Glimra VIEW");
    }

    // Drawn at such a place, with a size no font has, the text stays off the picture.
    window->OpenFileByExt(far);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    // A reference into the view's list, so the extreme values below are set on the text that
    // Redraw draws.
    TextsListType &t = window->View().texts[0];
    t.anchorX = t.pointerX = t.elbowX = -5e37f;
    t.anchorY = 5e37f;
    // Close to the largest float, about 3.4e38, so a multiplication by even a small factor above
    // one can overflow.
    t.size = 3e38f;
    t.scaled = true;
    window->View().Redraw();
    // More than one colour means that the rest of the picture was still drawn.
    EXPECT_GT(PictureColours(), 1);
}

// A picture zoomed far out with the keys takes a line drawn across it, far
// beyond any lamp: Reload keeps the line, and the view file saved with it
// opens with it, twice in a row.
TEST_F(ViewFilesTest, ALineDrawnOnAPictureZoomedFarOutIsKept) {
    window->OpenFileByExt(RtrFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    ViewComplete &view = window->View();
    // The distance in model units between y = 0 and the top left pixel, which grows as the picture
    // is zoomed out.
    const auto cornerY = [&] {
        double u = 0, v = 0, x = 0, y = 0;
        view.ScreenToPicture(0, 0, u, v);
        view.Unproject(u, v, x, y);
        return std::abs(y);
    };
    // The limit of 200 steps ends the loop if the key has no effect, and the assertion after it
    // reports that. The clock moves on by a second after each key, so no step follows too soon on
    // the last.
    for (int n = 0; n < 200 && cornerY() < 1e10; ++n) {
        QTest::keyClick(window.get(), Qt::Key_Minus);
        now += 1000;
    }
    ASSERT_GE(cornerY(), 1e10);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonDrawTools"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonLine"), Qt::LeftButton);
    // Two clicks 5 pixels inside opposite corners give a line across the whole picture, with
    // coordinates as large as the zoom allows.
    ClickPicture({5, 5});
    ClickPicture({box->width() - 5, box->height() - 5});
    ASSERT_EQ(view.lines.size(), 1u);
    const UserLineItem drawn = view.lines[0];
    ASSERT_GT(std::abs(drawn.y1), 1e9f);
    // The size is checked first, so that an empty list is not indexed. The coordinates are
    // compared exactly, as neither a reload nor a file may round them.
    const auto same = [&] {
        return view.lines.size() == 1 && view.lines[0].x1 == drawn.x1 && view.lines[0].y1 == drawn.y1 &&
               view.lines[0].x2 == drawn.x2 && view.lines[0].y2 == drawn.y2;
    };
    QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    Ticks(5);
    EXPECT_TRUE(same());
    // far1 is saved from the line as drawn, far2 from the line as read back from far1, so a loss
    // that shows only on the second round is found too.
    for (const char *name : {"far1", "far2"}) {
        files.fileNames << QString::fromStdString(scratch.Root() + name);
        Trigger("MenuItemSaveViewFileAs");
        window->OpenFileByExt(scratch.Root() + name + ".vf");
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        EXPECT_TRUE(same());
    }
    ASSERT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Data saved.");
    EXPECT_EQ(dialogs.shown[1].text, "Data saved.");
}

// Saving a model sets LastModelFile but leaves CurrentFile on the results, and it shows no box.
// The menu item that loads the last model appears with the file's name. Once the file is deleted,
// loading it gives one box, hides the item and forgets the name, while the data stay open.
TEST_F(ViewFilesTest, AModelFileAppliesItsSettingsAndIsForgottenWhenGone) {
    window->OpenFileByExt(RtrFile);
    ASSERT_GT(tabs->count(), 1);
    const int first = window->View().activeVariable;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const int chosen = window->View().activeVariable;
    ASSERT_NE(chosen, first);
    files.fileNames << QString::fromStdString(scratch.Root() + "m");
    Trigger("MenuItemSaveModelAs");
    const std::string model = scratch.Root() + "m.mvf";
    EXPECT_EQ(window->LastModelFile(), model);
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    QAction *loadModelAs = Find<QAction>("MenuItemLoadModelAs");
    EXPECT_TRUE(loadModelAs->isVisible());
    EXPECT_TRUE(loadModelAs->text().contains("m.mvf"));

    files.fileNames << QString::fromStdString(scratch.Root() + "m");
    Trigger("MenuItemModelInfo");
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].caption, "Model info");
    const std::string info = dialogs.shown[0].text;
    // rfind with position 0 can match at the start alone, so this tests for a prefix. The creation
    // time that follows varies and is left out.
    EXPECT_EQ(info.rfind("Information for file:\n" + model + "\nFile created: ", 0), 0u) << info;
    EXPECT_NE(info.find("Picture is symmetric."), std::string::npos) << info;
    EXPECT_NE(info.find("Vectors: "), std::string::npos) << info;
    dialogs.shown.clear();

    // Opening the results again brings back the first variable, so the chosen one can return
    // through the model alone.
    window->OpenFileByExt(RtrFile);
    ASSERT_EQ(window->View().activeVariable, first);
    Trigger("MenuItemLoadModelAs");
    EXPECT_EQ(window->View().activeVariable, chosen);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(window->windowTitle().endsWith(" Model:" + QString::fromStdString(model)));
    // The list must be empty here, as the next step counts its boxes from zero.
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();

    std::filesystem::remove(model);
    Trigger("MenuItemLoadModelAs");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "File not found.");
    EXPECT_FALSE(loadModelAs->isVisible());
    EXPECT_EQ(window->LastModelFile(), "");
    EXPECT_TRUE(window->HasData());
}

// An edit made in the report of frame 1 must survive a change of frame, a change of the view and a
// round through a view file, and must not slip into the report of frame 2.
TEST_F(ViewFilesTest, AReportStaysWithItsFrameEditedOrNotAlsoInAViewFile) {
    const std::string two = WriteFile("two.cgs", SmallRecord("f1") + "#TEXT\r\nReport one\r\n#end\r\n" +
                                                     SmallRecord("f2") +
                                                     "#TEXT\r\nReport two\r\n#end\r\n");
    window->OpenFileByExt(two);
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(frames->count(), 2) << BoxTexts();
    // Clicks the row as a user would. The item's rectangle is in viewport coordinates, so the
    // click goes to the viewport and not to the list itself.
    const auto show = [&](int row) {
        QTest::mouseClick(frames->viewport(), Qt::LeftButton, {},
                          frames->visualItemRect(frames->item(row)).center());
        ASSERT_EQ(window->View().currentFrame, row + 1);
    };
    const auto report = [&] { return window->Report().Editor()->toPlainText(); };
    EXPECT_TRUE(report().startsWith("Report one"));
    // A new cursor on the document stands at its start, so the word lands in front of "Report
    // one".
    QTextCursor(window->Report().Editor()->document()).insertText("Edited ");
    show(1);
    EXPECT_TRUE(report().startsWith("Report two"));
    // Shown once, then stored with a changed view: the report is still there.
    window->ZoomAbout(10, 10, 1.26);
    show(0);
    EXPECT_TRUE(report().startsWith("Edited Report one"));
    show(1);
    EXPECT_TRUE(report().startsWith("Report two"));

    files.fileNames << QString::fromStdString(scratch.Root() + "two");
    Trigger("MenuItemSaveViewFile");
    window->OpenFileByExt(WriteFile("other.cgs", SmallRecord("x")));
    // Results without a report must empty the editor, or the old text could pass for the one
    // restored below.
    EXPECT_TRUE(report().isEmpty());
    window->OpenFileByExt(scratch.Root() + "two.vf");
    // The second frame was shown when the view was saved, so row 1 comes up first.
    ASSERT_EQ(frames->currentRow(), 1);
    EXPECT_TRUE(report().startsWith("Report two"));
    show(0);
    EXPECT_TRUE(report().startsWith("Edited Report one"));
    EXPECT_EQ(dialogs.shown.size(), 1u) << BoxTexts();  // "Data saved."
}

// The solver's own heat results hold a plane and a three-dimensional record
// in one category: both frames show.
TEST_F(ViewFilesTest, TheSolversGoldenHeatResultsShowEveryFrame) {
    // The test opens a copy in the scratch folder, so the golden file in the source tree is left
    // alone.
    const std::string copy = scratch.Root() + "lamp_ht.cgs";
    std::filesystem::copy_file(std::string(LUCIDRA_SOURCE_DIR) + "/solver/model/tests/golden/lamp_ht.cgs", copy);
    window->OpenFileByExt(copy);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(frames->count(), 2);
    // The order 1, 0, 1 goes from each of the two frames to the other, so both directions of the
    // change are covered.
    for (int row : {1, 0, 1}) {
        SCOPED_TRACE(row);
        frames->setCurrentRow(row);
        EXPECT_EQ(window->View().currentFrame, row + 1);
        EXPECT_GT(window->View().NCells(), 0);
        EXPECT_GT(PictureColours(), 2);
    }
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// "Model Info" and "Load Model" offer view files too.
TEST_F(ViewFilesTest, AViewFileServesAsAModel) {
    window->OpenFileByExt(RtrFile);
    ASSERT_GT(tabs->count(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const int chosen = window->View().activeVariable;
    files.fileNames << QString::fromStdString(scratch.Root() + "whole");
    Trigger("MenuItemSaveViewFile");
    const std::string saved = scratch.Root() + "whole.vf";
    // Removes the box of the save, so that the next count covers Model Info alone.
    dialogs.shown.clear();

    files.fileNames << QString::fromStdString(saved);
    Trigger("MenuItemModelInfo");
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].caption, "Model info");
    EXPECT_NE(dialogs.shown[0].text.find("Picture is symmetric."), std::string::npos) << BoxTexts();
    dialogs.shown.clear();

    window->OpenFileByExt(RtrFile);
    // Shows that opening the results did not itself select the chosen variable, so the load below
    // has something to change.
    ASSERT_NE(window->View().activeVariable, chosen);
    files.fileNames << QString::fromStdString(saved);
    Trigger("MenuItemLoadModel");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_EQ(window->View().activeVariable, chosen);
}

// The legend and the reference vector come back as the view file had them.
TEST_F(ViewFilesTest, AViewFileKeepsTheLegendAndTheReferenceVector) {
    window->OpenFileByExt(RtrFile);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
    ASSERT_TRUE(window->Legend().isVisible());
    // The scripted font dialog is set to accept and to return this font when the menu command
    // opens it.
    files.fontAccepted = true;
    files.font = QFont("DejaVu Serif", 13);
    Find<QAction>("MenuItemFont")->trigger();
    const std::string font = window->View().legendFont;
    ASSERT_NE(font.find("Serif"), std::string::npos) << font;
    files.fileNames << QString::fromStdString(scratch.Root() + "legend");
    Trigger("MenuItemSaveViewFile");
    const std::string saved = scratch.Root() + "legend.vf";
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();

    // The legend is hidden and its font set back before the file is opened, so both must come from
    // the file.
    QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
    ASSERT_FALSE(window->Legend().isVisible());
    window->View().legendFont = DefaultFontText();
    window->OpenFileByExt(saved);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    EXPECT_TRUE(window->Legend().isVisible());
    EXPECT_EQ(window->View().legendFont, font);
}

// Every text the wait panel shows while it is alive: the panel lets timers run.
class WaitTexts {
  public:
    // A timer with interval 0 fires whenever the event loop gets a turn, so it samples the panel
    // during the work that the panel covers. Each text is kept once, in the order of first sight,
    // and times without a text are skipped.
    WaitTexts() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const QString text = WaitPanelText();
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
        });
        timer.start();
    }
    QStringList texts;

  private:
    // Declared after `texts` and so destroyed before it: the timer is gone before the list that
    // its handler writes to.
    QTimer timer;
};

// A model of other results matches no category: the lines just drawn, the
// variable and the legend shown stay as the user left them, also after the
// category was left and shown again.
TEST_F(ViewFilesTest, AModelOfOtherResultsLeavesTheShownCategoryAsItWas) {
    // The model is made from results with a different content, so that none of the categories
    // opened next can match it.
    window->OpenFileByExt(WriteFile("other.cgs", SmallRecord("f1")));
    files.fileNames << QString::fromStdString(scratch.Root() + "other");
    Trigger("MenuItemSaveModelAs");
    const std::string model = scratch.Root() + "other.mvf";
    ASSERT_TRUE(std::filesystem::exists(model));

    window->OpenFileByExt(RtrFile);
    ViewComplete &view = window->View();
    ASSERT_GT(tabs->count(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const int variable = view.activeVariable;
    QTest::mouseClick(Find<QToolButton>("SpeedButtonLegend"), Qt::LeftButton);
    ASSERT_TRUE(view.legendVisible);
    Find<QToolButton>("SpeedButtonDrawTools")->click();
    Find<QToolButton>("SpeedButtonLine")->click();
    testing::PictureUser user{box, now};
    const QPoint a = box->rect().center();
    // Four clicks make two lines, one from (0, 0) to (80, 0) and one from (0, 40) to (80, 40),
    // counted from the centre of the picture.
    for (const QPoint &end : {a, a + QPoint(80, 0), a + QPoint(0, 40), a + QPoint(80, 40)})
        user.Click(end);
    ASSERT_EQ(view.lines.size(), 2u);
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();

    // Created just before the load, so the texts it collects belong to that command.
    WaitTexts waits;
    files.fileNames << QString::fromStdString(model);
    Trigger("MenuItemLoadModel");
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Can't apply model.");
    EXPECT_TRUE(waits.texts.contains("Analyzing model...")) << waits.texts.join('|').toStdString();
    EXPECT_FALSE(WaitPanelShown());
    // Run twice: right after the refused model, and again after a visit to another category, when
    // the view is put together from what was stored on leaving.
    const auto expectAsLeft = [&] {
        EXPECT_EQ(view.lines.size(), 2u);
        EXPECT_EQ(view.activeVariable, variable);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(view.legendVisible);
    };
    expectAsLeft();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    ASSERT_GT(categories->count(), 1);
    categories->setCurrentIndex(1);
    categories->setCurrentIndex(0);
    expectAsLeft();
}

// A model of the same results counts its user variable under the wait
// panel's "Counting...".
TEST_F(ViewFilesTest, AMatchingModelCountsItsUserVariablesUnderTheWaitPanel) {
    window->OpenFileByExt(RtrFile);
    ViewComplete &view = window->View();
    const std::string first = LeadingName(view.VariableName(1));
    // An empty string means success here. The formula doubles the first variable, whose plain name
    // LeadingName supplies.
    ASSERT_EQ(view.AddUserVariable("Twice=" + first + "*2"), "");
    files.fileNames << QString::fromStdString(scratch.Root() + "twice");
    Trigger("MenuItemSaveModelAs");

    window->OpenFileByExt(RtrFile);
    // Opening the results again has dropped the user variable, so finding it later proves that the
    // model brought it back.
    ASSERT_EQ(view.FindVariable("Twice"), -1);
    WaitTexts waits;
    // No file name is queued: this command takes the model saved last.
    Trigger("MenuItemLoadModelAs");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_TRUE(waits.texts.contains("Analyzing model...")) << waits.texts.join('|').toStdString();
    EXPECT_TRUE(waits.texts.contains("Counting...")) << waits.texts.join('|').toStdString();
    EXPECT_GE(view.FindVariable("Twice"), 0);
}


// A work folder that refuses a temporary stream, early or in the last piece
// of the shown frame's stream: choosing a category, Save View File and Save
// Model As each show one box and go on with what was shown; earlier view and
// model files stay as they were. With room again every command works.
TEST_F(ViewFilesTest, AWorkFolderThatRefusesAStreamKeepsWhatIsShown) {
    window->OpenFileByExt(RtrFile);
    ViewComplete &view = window->View();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    ASSERT_EQ(categories->count(), 4);
    const std::string earlierView = WriteFile("lamp.vf", "an earlier view file");
    const std::string earlierModel = WriteFile("lamp.mvf", "an earlier model file");
    auto contents = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    // Frames count from 1 and the vector from 0, hence the minus one.
    const std::string shownStream = TempFileName(view.frames[std::size_t(view.currentFrame - 1)].stream);
    const rlim_t streamSize = rlim_t(std::filesystem::file_size(shownStream));
    // copy makes a deep copy, so later drawing into the slot cannot change the picture to compare
    // with.
    const QImage shown = box->OwnSlot().SlotBitmap().copy();
    // The first limit cuts a stream near its start, the second one byte before the end of a stream
    // as long as the shown frame's. A stream of 5000 bytes would be stopped at 1000 and at 4999.
    const struct {
        const char *name;
        rlim_t limit;
    } cases[] = {{"early", 1000}, {"in the last piece", streamSize - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *command : {"ComboBoxCategoria", "MenuItemSaveViewFileAs", "MenuItemSaveModelAs"}) {
            SCOPED_TRACE(command);
            dialogs.shown.clear();
            files.proposals.clear();
            {
                // The inner block confines the limit to the one command, so the checks that follow
                // run without it.
                platform::testing::FileSizeLimit limit(c.limit);
                // One side is made a std::string because comparing two char pointers would compare
                // addresses.
                if (command == std::string("ComboBoxCategoria"))
                    categories->setCurrentIndex(1);
                else
                    Trigger(command);
            }
            ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
            EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
            // The command gave up before it asked for a file name, which is why none is queued in
            // this loop.
            EXPECT_TRUE(files.proposals.isEmpty());
            // Categories count from 1 and the box from 0, so both lines name the same category.
            // After a refused choice the box must have gone back to it.
            EXPECT_EQ(view.currentCategory, 1);
            EXPECT_EQ(categories->currentIndex(), 0);
            view.Redraw();
            EXPECT_EQ(box->OwnSlot().SlotBitmap(), shown);
            EXPECT_EQ(contents(earlierView), "an earlier view file");
            EXPECT_EQ(contents(earlierModel), "an earlier model file");
            // A stream that was cut must not leave its unfinished file beside the good one.
            EXPECT_FALSE(std::filesystem::exists(shownStream + ".new"));
        }
    }

    // The same steps without a limit: the failures before must not have left the view in a state
    // that blocks a later command.
    dialogs.shown.clear();
    categories->setCurrentIndex(1);
    EXPECT_EQ(view.currentCategory, 2);
    EXPECT_GT(PictureColours(), 1);
    files.fileNames << QString::fromStdString(scratch.Root() + "lamp");
    Trigger("MenuItemSaveViewFileAs");
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "Data saved.");
    EXPECT_NE(contents(earlierView), "an earlier view file");
}

// Save View File As and Save Model As write through a link into the file it
// names and keep that file's private mode; a view file the disk cuts, early
// or in its last buffer, names the chosen file and the cause and leaves the
// good file byte for byte, with no temporary beside it.
TEST_F(ViewFilesTest, SavingAViewOrAModelKeepsLinksModesAndTheGoodFile) {
    window->OpenFileByExt(RtrFile);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    const auto contents = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    // The set of names in the folder, taken before and after a failed save, shows any file left
    // behind, whatever it is called.
    const auto names = [this] {
        std::set<std::string> all;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Root()))
            all.insert(entry.path().filename().string());
        return all;
    };
    // status follows a link to its target, and the mask keeps the permission bits alone.
    const auto mode = [](const std::string &path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    // A null `saved` stands for a command that shows no box when it succeeds, as Save Model As
    // does.
    const struct {
        const char *command, *extension, *saved;
    } commands[] = {{"MenuItemSaveViewFileAs", ".vf", "Data saved."}, {"MenuItemSaveModelAs", ".mvf", nullptr}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        const std::string target = WriteFile(std::string("private") + c.extension, "an earlier file");
        // Read and write for the owner alone. A save that replaced the file by a new one with
        // default permissions would be caught by the mode check below.
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const std::string link = scratch.Root() + "link" + c.extension;
        std::filesystem::create_symlink(target, link);
        dialogs.shown.clear();
        files.fileNames << QString::fromStdString(link);
        Trigger(c.command);
        ASSERT_EQ(dialogs.shown.size(), c.saved != nullptr ? 1u : 0u) << BoxTexts();
        // A save that put a new file in the place of the link would leave the target with its old
        // contents and fail here and below.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // The contents just written become the reference that the cut saves below must not touch.
        const std::string good = contents(target);
        EXPECT_NE(good, "an earlier file");
        EXPECT_EQ(mode(target), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        // The shown category's settings, parked again by each save, stay below
        // the limit; a model file is smaller than they are, and is written by
        // the same stream.
        if (c.saved == nullptr)
            continue;
        const std::set<std::string> before = names();
        // With a good file of 6000 bytes the limits are 3000 and 5999: a cut in the middle, and
        // one that lacks a single byte and may show only when the last buffer is written out.
        for (const rlim_t limit : {rlim_t(good.size() / 2), rlim_t(good.size() - 1)}) {
            SCOPED_TRACE(limit);
            dialogs.shown.clear();
            // Assigned, not appended, so a name left over from before cannot be taken first.
            files.fileNames = QStringList{QString::fromStdString(link)};
            {
                platform::testing::FileSizeLimit cut(limit);
                Trigger(c.command);
            }
            ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
            // The message names the link that was chosen and not the file behind it. The last part
            // is the system's text for a write past the size limit.
            EXPECT_EQ(dialogs.shown[0].text, "Stream write error.\nCan not write file " + link + ": File too large.");
            EXPECT_EQ(contents(target), good);
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_EQ(names(), before);
        }
    }
    // Both names are those of the links as chosen, not of their targets. Saving the model came
    // last and left the current file on the view.
    EXPECT_EQ(window->LastModelFile(), scratch.Root() + "link.mvf");
    EXPECT_EQ(window->CurrentFile(), scratch.Root() + "link.vf");
}

}  // namespace
}  // namespace viewer
