// The main window: start-up and closing, the settings file, categories,
// frames and variable tabs, and the control states.

#include "viewer/ui/tests/MainWindowFixture.h"

#include "foundation/Instance.h"
#include "platform/testing/FileSizeLimit.h"
#include "viewer/model/Utils.h"
#include "viewer/ui/ViewerWindows.h"
#include "viewer/ui/frames/FrRtf.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace viewer {
namespace {

using testing::MainWindowTest;
using testing::RtrFile;

// Two ways of naming a file on the command line are held against each other here: a name in a full
// pair of quotes opens without them, and one with only the opening quote is looked up with that
// quote still in it.
TEST_F(MainWindowTest, CommandLineNamesAreTakenAsTheyCome) {
    // A copy of its own: tests running beside this one read the example too.
    const std::string rtr = scratch.Root() + "blue_white_rtr.cgs";
    std::filesystem::copy_file(RtrFile, rtr);
    // Both quotes have to go before the file is looked for, since CurrentFile() and the window
    // title below are compared with the bare path.
    window->OpenCommandLineFile("\"" + QString::fromStdString(rtr) + "\"");
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_EQ(window->CurrentFile(), rtr);
    EXPECT_TRUE(window->windowTitle().startsWith("Glimra VIEW   " + QString::fromStdString(rtr)));
    EXPECT_GT(PictureColours(), 2);
    EXPECT_FALSE(Exists("blue_white_rtr.load"));

    // A lone leading quote is part of the name; a missing file is said, as
    // File > Open says it, and the results shown stay.
    const std::string x = WriteFile("x.cgs", "garbage");
    // x.cgs does exist, so the "not found" expected here shows that the quote stayed in the name.
    // Had it been dropped, the garbage inside would have been read instead.
    window->OpenCommandLineFile("\"" + QString::fromStdString(x));
    window->OpenCommandLineFile(QString::fromStdString(scratch.Root() + "missing.cgs"));
    // One box for each failed call, kept in the order of the calls. The count is asserted because
    // the lines below index both entries.
    ASSERT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
    EXPECT_EQ(dialogs.shown[0].text, "File \"\"" + x + "\" not found.");
    EXPECT_EQ(dialogs.shown[1].text, "File \"" + scratch.Root() + "missing.cgs\" not found.");
    // A failed open must change neither the current file nor the picture, so the copy opened first
    // is still the one in place.
    EXPECT_EQ(window->CurrentFile(), rtr);
    EXPECT_GT(PictureColours(), 2);
}

// Replaces the settings hook of the fixture with an empty one, so the window meets no
// "IsMaximized" key and has to fall back on its default.
class NoSettingsTest : public MainWindowTest {
  protected:
    void PrepareSettings() override {}
};

TEST_F(NoSettingsTest, FirstActivationMaximisesAndOnlyTheFirstViewerEmptiesTheWorkFolder) {
    // A marker in the work folder: whether it is still there after an activation tells whether the
    // folder was emptied.
    const std::string leftOver = GetDataDir() + "FieldscopeZZZ.tmp";
    std::ofstream(leftOver) << "x";
    FirstInstance = false;
    window->FirstActivation();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(leftOver)));
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized) << "no \"IsMaximized\": maximised";

    // The old window goes before the flag changes and a new one is made, so each FirstActivation()
    // in this test is the first one of its own window.
    window.reset();
    FirstInstance = true;
    MakeWindow();
    window->FirstActivation();
    // Set back before the check, so the flag is down again whatever the check finds and a window
    // made later does not start as the first viewer.
    FirstInstance = false;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(leftOver)));
}

// Starts the window from settings that are out of range or not numbers at all, so the test can see
// what each becomes once read.
class SavedSettingsTest : public MainWindowTest {
  protected:
    void PrepareSettings() override {
        // Traced through the test: OnActive=3 is raised to 25, OnInActive=99999 is lowered to 255,
        // Size=70000 ends as 7, and a ShowLong that is no number counts as true. Width=90000 must
        // end no wider than the screen.
        FieldscopeIni().SetText("[MainWindow]\r\nLeft=10\r\nTop=20\r\nWidth=90000\r\nHeight=600\r\n"
                                "IsMaximized=0\r\n[MarkingPoints]\r\nSize=70000\r\n"
                                "[BlendValues]\r\nOnActive=3\r\nOnInActive=99999\r\n"
                                "[Variables]\r\nShowLong=garbage\r\n");
    }
};

TEST_F(SavedSettingsTest, GarbageAndLargeValuesAreClampedAndClosingWritesTheWindowKeys) {
    const QSize screen = window->screen()->size();
    // The window's state and width are looked at only after this call. IsMaximized=0 must win here
    // over the maximised default that applies when the key is absent.
    window->FirstActivation();
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    EXPECT_LE(window->width(), screen.width());
    EXPECT_EQ(window->View().markPointsSize, 7);
    EXPECT_TRUE(window->View().longNames);

    // The answer has to be set before close(), which asks its question and returns within the one
    // call. QWidget::close() gives false when the window refuses, so No must leave it open.
    dialogs.answer = MrNo;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Are you sure to Exit ?");
    EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW");
    dialogs.answer = MrYes;
    EXPECT_TRUE(window->close());
    // Read back from the file on disk through an object of its own, so the values seen are those
    // that closing wrote and not ones still held in memory.
    platform::IniFile written(scratch.Root() + "fieldscope.ini");
    // The width written is that of the window as it stands, not the 90000 it was given. The
    // defaults passed to these reads differ from the values expected, so a missing key shows up as
    // a failure.
    EXPECT_EQ(written.ReadInteger("MainWindow", "Width", 0), window->width());
    EXPECT_EQ(written.ReadInteger("MainWindow", "Left", -1), window->geometry().left());
    EXPECT_EQ(written.ReadInteger("BlendValues", "OnActive", 0), 25);
    EXPECT_EQ(written.ReadInteger("BlendValues", "OnInActive", 0), 255);
    EXPECT_EQ(written.ReadInteger("MarkingPoints", "Size", 0), 7);
    EXPECT_TRUE(written.ValueExists("MainWindow", "IsMaximized"));
}

// The far-field frames of a lamp whose light never left it, or left with
// nothing visible, have no colour: they carry no colour variables to draw,
// each of the others draws, and the report shown beside each frame says why,
// where the example's gives its figures and its colour maps.
TEST_F(MainWindowTest, TheFarFieldOfALampWithoutLightOutSaysItsColourIsNone) {
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    auto *report = Find<TFrameRtf>("FrameRtfMain");
    // Opens a file, goes to its far field and clicks through each frame and each tab of that
    // frame. It returns one string per frame: the report's text, then "Tabs:" and the variable
    // names, so that a single search can cover both.
    const auto farFieldReports = [&](const std::string &file) {
        window->OpenFileByExt(file);
        // Matched by its start because the entries may carry blanks after the name; other tests
        // here trim the text before they compare it.
        const int farField = categories->findText("Far-Field Region", Qt::MatchStartsWith);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // lambda that returns one.
        EXPECT_GE(farField, 0);
        categories->setCurrentIndex(farField);
        QApplication::processEvents();
        std::vector<std::string> shown;
        for (int f = 0; f < frames->count(); ++f) {
            // The click goes to the viewport and not to the list, since visualItemRect() gives its
            // rectangle in viewport coordinates.
            QTest::mouseClick(frames->viewport(), Qt::LeftButton, {}, frames->visualItemRect(frames->item(f)).center());
            std::string text = report->Editor()->toPlainText().toStdString() + "\nTabs:";
            for (int t = 0; t < tabs->count(); ++t) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                EXPECT_EQ(tabs->currentIndex(), t);
                EXPECT_GT(PictureColours(), 1) << tabs->tabText(t).toStdString();
                // Each name stands between a blank and a semicolon, so a search for " x;" finds
                // the variable x and not a longer name that merely ends in x.
                text += " " + LeadingName(tabs->tabText(t).toStdString()) + ";";
            }
            shown.push_back(text);
        }
        return shown;
    };
    const std::vector<std::string> example = farFieldReports(RtrFile);
    ASSERT_EQ(example.size(), 2u);
    for (const std::string &text : example) {
        EXPECT_NE(text.find("Luminious Efficacy of Radiation:"), std::string::npos) << text;
        EXPECT_NE(text.find(" lm/W"), std::string::npos) << text;
        // Searched through the whole string, so "none" may turn up neither in a figure of the
        // report nor in the name of a tab.
        EXPECT_EQ(text.find("none"), std::string::npos) << text;
        for (const char *colour : {" x;", " y;", " CRI;", " Color_Temperature;", " Radiant_Intensity;"})
            EXPECT_NE(text.find(colour), std::string::npos) << colour << text;
    }
    // An opaque lens lets no light out; an infrared die lets out none visible.
    const struct {
        // What each file's report must say. A null absorbed means that the share of absorbed rays
        // is not checked for that file.
        const char *file, *why, *efficacy, *absorbed;
    } withoutColour[] = {
        {"/dark/dark_lens_rtr.cgs", "no light left the lamp", "none: no light left the lamp", "100.00"},
        {"/infrared/infrared_die_rtr.cgs", "no visible light left the lamp", "  0.00 lm/W", nullptr},
    };
    for (const auto &c : withoutColour) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> shown = farFieldReports(std::string(LAMP_RESULTS_DIR) + c.file);
        ASSERT_EQ(shown.size(), 2u);
        for (const std::string &text : shown) {
            // The blanks are part of the match. The infrared lamp has an efficacy, a true 0.00, as
            // power leaves it but none of it is visible, whereas the dark lamp has no light out to
            // work one out from.
            EXPECT_NE(text.find(std::string("Luminious Efficacy of Radiation:  ") + c.efficacy), std::string::npos)
                << text;
            EXPECT_NE(text.find(std::string("Colour of the light out:          none: ") + c.why), std::string::npos)
                << text;
            if (c.absorbed) {
                EXPECT_NE(text.find(std::string("Absorpted rays(%):                ") + c.absorbed), std::string::npos)
                    << text;
            }
            // Only the colour variables are missing. Radiant_Intensity must still have its tab, so
            // the loop over the tabs has drawn at least one picture in each of these frames.
            for (const char *colour : {" x;", " y;", " CRI;", " Color_Temperature;"})
                EXPECT_EQ(text.find(colour), std::string::npos) << colour << text;
            EXPECT_NE(text.find(" Radiant_Intensity;"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

TEST_F(MainWindowTest, CategoriesFramesAndTabsOfTheExample) {
    ToolWindowEntry patternWindow;
    patternWindow.create = [](TFormFieldscopeDraw &) { return new QWidget; };
    patternWindow.refresh = [](QWidget &) {};
    patternWindow.position = [](QWidget &, int) {};
    ASSERT_TRUE(RegisterToolWindow(ViewerTool::RadiationPattern, patternWindow));
    window->OpenFileByExt(RtrFile);
    ViewComplete &view = window->View();
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    QAction *pattern = Find<QAction>("MenuItemRadiationPattern");
    ASSERT_EQ(categories->count(), 4);
    EXPECT_TRUE(categories->isVisible());

    categories->setFocus();
    // Categories count from 1 in the view and the first is current after opening, so Down is
    // pressed only from the second round on: three presses for four categories.
    for (int c = 1; c <= 4; ++c) {
        if (c > 1)
            QTest::keyClick(categories, Qt::Key_Down);
        SCOPED_TRACE(categories->currentText().toStdString());
        ASSERT_EQ(view.currentCategory, c);
        // The panel with the list and its button are there only when there is a choice to make; a
        // category with a single frame hides both.
        const bool several = view.frames.size() > 1;
        EXPECT_EQ(Find<QWidget>("PanelFrames")->isVisible(), several);
        EXPECT_EQ(Find<QToolButton>("SpeedButtonFrames")->isVisible(), several);
        EXPECT_EQ(frames->count(), int(view.frames.size()));
        EXPECT_GT(PictureColours(), 1);
        EXPECT_GT(tabs->count(), 0);
        // Only the far field has a radiation pattern.
        EXPECT_EQ(pattern->isEnabled(), categories->currentText().trimmed() == "Far-Field Region");
    }
    EXPECT_EQ(categories->currentText().trimmed(), "View3D");
    // Makes sure that the row clicked next, item(2), exists.
    EXPECT_GT(frames->count(), 4);
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();

    // A click on a frame shows it; a tab click draws another variable.
    const QImage first = box->OwnSlot().SlotBitmap().copy();
    QTest::mouseClick(frames->viewport(), Qt::LeftButton, {},
                      frames->visualItemRect(frames->item(2)).center());
    // Rows of the list count from 0 and frames from 1, so a click on row 2 shows frame 3.
    EXPECT_EQ(view.currentFrame, 3);
    // The earlier picture was taken with copy(), so drawing the new frame into the slot cannot
    // change it too and the comparison means something.
    EXPECT_NE(box->OwnSlot().SlotBitmap(), first);
    ASSERT_GT(tabs->count(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    // A tab's text can hold more than the variable's name, so its leading part is looked up and
    // must give the variable being drawn.
    EXPECT_EQ(view.activeVariable, view.FindVariable(LeadingName(tabs->tabText(1).toStdString())));
    // The registration is not tied to this window, so it is taken back here; other tests expect
    // tool windows to be absent.
    UnregisterToolWindow(ViewerTool::RadiationPattern);
}

TEST_F(MainWindowTest, APolylineEmptiesTheTabsAndHidesTheSides) {
    // Results with a drawing-object group next to the frame.
    std::string text = testing::SmallRecord("f1");
    // The group follows the frame's record in the same file, so the one open gives both a frame
    // with variables and an object to draw.
    text += "#POLYLINES Plot\r\nmirror=No\r\n"
            "$polyline \"p\" style=dash width=2 color=CG spline=yes Title=\"T\" t=0.5\r\n"
            "0 0\r\n3 4\r\n$end\r\n#end\r\n";
    window->OpenFileByExt(WriteFile("poly.cgs", text));
    auto *polylines = Find<QComboBox>("ComboBoxPolylines");
    // Two entries for one group: the entry at index 0 stands for no group and leads back to the
    // frame.
    ASSERT_EQ(polylines->count(), 2) << BoxTexts();
    EXPECT_TRUE(polylines->isVisible());
    ASSERT_GT(tabs->count(), 0);
    // A group has no variables, so the tabs are emptied and the boxes for the sides, which act on
    // a frame's picture, go away.
    polylines->setCurrentIndex(1);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_FALSE(Find<QGroupBox>("GroupBoxRightSide")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("GroupBoxLeftSide")->isVisible());
    // Going back must fill the tabs again from the frame without the file being opened a second
    // time.
    polylines->setCurrentIndex(0);
    EXPECT_GT(tabs->count(), 0);
    EXPECT_TRUE(Find<QGroupBox>("GroupBoxRightSide")->isVisible());
}

// A group of texts alone, with a quoted title: listed without its quotes and
// fitted to the texts' boxes.
TEST_F(MainWindowTest, AGroupOfTextsIsListedByItsTitleAndFitted) {
    std::string text = testing::SmallRecord("f1");
    // Both texts are placed at x = 0, so their positions alone span no width. Only the boxes
    // around the written words give the group an extent to fit.
    text += "#POLYLINES \"My plot\"\r\nmirror=No\r\n"
            "$text justify=Left position=(0, 0)\r\nFirst note\r\n$END\r\n"
            "$text justify=Left position=(0, 40)\r\nSecond note\r\n$END\r\n#end\r\n";
    window->OpenFileByExt(WriteFile("texts.cgs", text));
    auto *polylines = Find<QComboBox>("ComboBoxPolylines");
    ASSERT_EQ(polylines->count(), 2) << BoxTexts();
    EXPECT_EQ(polylines->itemText(1), "My plot");
    polylines->setCurrentIndex(1);
    // A scale of zero or less would mean that no usable extent was found for the group.
    EXPECT_GT(window->View().scale, 0);
    EXPECT_GT(PictureColours(), 1);
}

TEST_F(MainWindowTest, ControlsFollowTheState) {
    auto *reload = Find<QToolButton>("SpeedButtonReload");
    auto *flood = Find<QToolButton>("SpeedButtonFloodRight");
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_FALSE(flood->isEnabled());
    window->OpenFileByExt(RtrFile);
    // Opening ends in state 1, the normal one. The calls of InspectScreen() below force the other
    // two and look at what is switched off.
    EXPECT_EQ(window->InspectState(), 1);
    EXPECT_TRUE(reload->isEnabled());
    EXPECT_TRUE(flood->isEnabled());
    EXPECT_TRUE(flood->isChecked());
    // Tool windows that are not there yet keep their commands off.
    EXPECT_FALSE(Find<QAction>("MenuItemParams")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonOpenWatch")->isEnabled());

    // State 0 is that of loading: the data is still there, yet its controls are off until the
    // state changes.
    window->InspectScreen(0);
    EXPECT_FALSE(flood->isEnabled());
    EXPECT_FALSE(reload->isEnabled());
    // State 2 is that of recording. The picture may still be changed, so flood and the picture
    // menu stay on, but category and frame are locked.
    window->InspectScreen(2);
    EXPECT_TRUE(flood->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("ComboBoxCategoria")->isEnabled());
    EXPECT_FALSE(Find<QListWidget>("ListBoxFrames")->isEnabled());
    EXPECT_TRUE(Find<QAction>("MenuItemPicture")->isEnabled());
}

// The frames list and the report are sized by their splitters: the frames
// list from 50 to 200 pixels, the report as wide as the user drags it, kept
// in the settings.
TEST_F(MainWindowTest, TheFramesListAndTheReportAreSizedByTheirSplitters) {
    window->OpenFileByExt(RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    // This category has several frames, and with only one the panel to be dragged would be hidden.
    categories->setCurrentIndex(categories->findText("View3D", Qt::MatchStartsWith));
    QApplication::processEvents();
    auto *frames = Find<QWidget>("PanelFrames");
    ASSERT_TRUE(frames->isVisible());
    // Plays a press, a move and a release on the handle between the first two widgets. Handle 0 of
    // a QSplitter is never shown, so the first usable one is handle 1.
    auto drag = [](QSplitter *splitter, int dx) {
        QWidget *handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A move is caused by no button, so the third argument is NoButton while the last still
        // reports the left one as held.
        send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    };
    auto *splitterFrames = Find<QSplitter>("SplitterFrames");
    // The panel lies to the right of its handle, so a drag to the left widens it. Both drags go
    // well beyond the range, so the widths seen are the limits themselves.
    drag(splitterFrames, -300);
    EXPECT_EQ(frames->width(), 200);
    drag(splitterFrames, 400);
    EXPECT_EQ(frames->width(), 50);

    Find<QToolButton>("SpeedButtonRtf")->click();
    auto *report = Find<QWidget>("PanelRtf");
    ASSERT_TRUE(report->isVisible());
    const int before = report->width();
    drag(Find<QSplitter>("SplitterRtf"), -100);
    // Well inside the range the width follows the mouse pixel for pixel: 100 to the left makes the
    // report 100 wider.
    EXPECT_EQ(report->width(), before + 100);
    window->WriteSettings();
    EXPECT_EQ(FieldscopeIni().ReadInteger("Report", "Width", 0), before + 100);
    // Hidden and shown again, it keeps the width.
    Find<QToolButton>("SpeedButtonRtf")->click();
    // The first click hides the panel and this one shows it again.
    Find<QToolButton>("SpeedButtonRtf")->click();
    EXPECT_EQ(report->width(), before + 100);
}

TEST_F(MainWindowTest, LegendAndReportFollowTheirButtons) {
    window->OpenFileByExt(RtrFile);
    auto *legendButton = Find<QToolButton>("SpeedButtonLegend");
    auto *legend = Find<QWidget>("FrameLegend");
    // The legend starts hidden, so the first click shows it and the second hides it. Widget, view
    // flag and button must agree throughout.
    QTest::mouseClick(legendButton, Qt::LeftButton);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(window->View().legendVisible);
    QTest::mouseClick(legendButton, Qt::LeftButton);
    EXPECT_FALSE(legend->isVisible());
    EXPECT_FALSE(legendButton->isChecked());

    // The report shows the frame's text; its panel follows "Report".
    QTest::mouseClick(Find<QToolButton>("SpeedButtonRtf"), Qt::LeftButton);
    EXPECT_TRUE(Find<QWidget>("PanelRtf")->isVisible());
    EXPECT_FALSE(window->Report().IsEmpty());
    QTest::mouseClick(Find<QToolButton>("SpeedButtonCloseRtf"), Qt::LeftButton);
    EXPECT_FALSE(Find<QWidget>("PanelRtf")->isVisible());
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// The report's Print to a PDF file and its Save write through a link into
// the file it names; cut by the disk, early or in the last buffer, they name
// the chosen file and the cause and leave the good file byte for byte.
TEST_F(MainWindowTest, TheReportsPrintAndSaveKeepTheGoodFileWhenCut) {
    window->OpenFileByExt(RtrFile);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonRtf"), Qt::LeftButton);
    // Print and Save sit among the report's tools, which have to be opened first; press() below
    // insists that its button is visible.
    QTest::mouseClick(Find<QToolButton>("SpeedButtonRtfTools"), Qt::LeftButton);
    testing::ScriptedCommonDialogs files;
    QString printedFile;
    // Takes the place of the user in the printer dialog. It reads printedFile through the
    // reference at the time of the click, so press() must set the name before clicking; true means
    // accepted.
    files.setUpPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printedFile);
        return true;
    };
    const auto contents = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The names in the scratch folder, compared before and after a failed write to find any
    // temporary file left behind.
    const auto names = [this] {
        std::set<std::string> all;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Root()))
            all.insert(entry.path().filename().string());
        return all;
    };
    const struct {
        const char *button, *file, *start, *message;
    } cases[] = {{"PrintButton", "print.pdf", "%PDF", "Error printing to file"},
                 {"SaveButton", "report.rtf", "{\\rtf", "Error saving to file"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // The target exists already and is reached only through the link, so each write has an
        // older file to replace.
        const std::string target = WriteFile(c.file, "an earlier file");
        const std::string link = scratch.Root() + "link-" + c.file;
        std::filesystem::create_symlink(target, link);
        const auto press = [&] {
            // Both buttons are given the link and never the target. Print takes it from the
            // callback above, Save from the queue of scripted file names.
            printedFile = QString::fromStdString(link);
            if (c.button == std::string("SaveButton"))
                files.fileNames << printedFile;
            auto *button = Find<QToolButton>(c.button);
            // A failed ASSERT leaves only this lambda; the test goes on after press().
            ASSERT_TRUE(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        press();
        // Replacing the file by a rename over the chosen name would turn the link into a plain
        // file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        const std::string good = contents(target);
        // rfind() with position 0 can match only at the very start, so this reads "begins with".
        EXPECT_EQ(good.rfind(c.start, 0), 0u) << good.substr(0, 20);
        ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();

        const std::set<std::string> before = names();
        // 8 bytes stops the write almost at once. One byte less than the good size lets all but
        // the end through: a file of 5000 bytes is cut at 4999, which may come out only when the
        // last buffer is flushed.
        for (const rlim_t limit : {rlim_t(8), rlim_t(good.size() - 1)}) {
            SCOPED_TRACE(limit);
            dialogs.shown.clear();
            {
                // The block ends the life of the limit before the checks.
                platform::testing::FileSizeLimit cut(limit);
                press();
            }
            ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
            // The message must give the name the user chose, the link, and not the file it leads
            // to.
            EXPECT_EQ(dialogs.shown[0].text, std::string(c.message) + " \"" + link + "\": File too large.");
            EXPECT_EQ(contents(target), good);
            EXPECT_EQ(names(), before);
        }
        dialogs.shown.clear();
    }
}

// The named controls of the window that a user sees but cannot click: cut off
// by the window's edge or lying under another control.
std::vector<std::string> ControlsOutOfReach(QWidget &window) {
    std::vector<std::string> out;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // FrameMoveMain is taken by its name, as it is wanted whether or not it is one of the
        // classes tested for.
        const bool control = qobject_cast<QAbstractButton *>(w) != nullptr ||
                             qobject_cast<QComboBox *>(w) != nullptr || qobject_cast<QListWidget *>(w) != nullptr ||
                             w->objectName() == "FrameMoveMain";
        // Parts without a name, such as those Qt builds inside its own widgets, are passed over,
        // and so are controls in a window of their own, whose place says nothing about this one.
        if (!control || w->objectName().isEmpty() || !w->isVisible() || w->window() != &window)
            continue;
        const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        // childAt() gives the innermost widget at the point, often a part of the control such as a
        // list's viewport, so a hit inside the control counts as reaching it. Covering is tested
        // at the centre only, cutting off over the whole rectangle.
        const QWidget *hit = window.childAt(at.center());
        if (!window.rect().contains(at) || hit == nullptr || (hit != w && !w->isAncestorOf(hit)))
            out.push_back(w->objectName().toStdString());
    }
    return out;
}

// A laptop's screen: every control stays whole and clickable, the bottom row
// taking a second line where one is not enough.
TEST_F(MainWindowTest, EveryControlIsInReachOnASmallScreen) {
    window->OpenFileByExt(RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    // A category with several frames brings up the frames panel too, which leaves the other
    // controls less room.
    categories->setCurrentIndex(categories->findText("View3D", Qt::MatchStartsWith));
    QApplication::processEvents();
    ASSERT_TRUE(Find<QWidget>("PanelFrames")->isVisible());
    ASSERT_TRUE(Find<QWidget>("GroupBoxRightSide")->isVisible());
    for (const QSize size : {QSize(1382, 740), QSize(1280, 720), QSize(1100, 700), QSize(800, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window->resize(size);
        QApplication::processEvents();
        // resize() does not go below a window's minimum size, so this fails if the controls
        // together ask for more than the screen has.
        EXPECT_EQ(window->size(), size);
        // Compared with an empty list and not by its size, so a failure prints the names of the
        // controls.
        EXPECT_EQ(ControlsOutOfReach(*window), std::vector<std::string>());
        // The picture must not pay for the second line of the bottom row with all of its height.
        EXPECT_GE(box->height(), 150);
    }
}

TEST_F(MainWindowTest, TheWindowOpensWithinTheScreen) {
    // The fixture's window goes first, so only one main window exists at a time. The new one is
    // shown just as it is constructed.
    window.reset();
    TFormFieldscopeDraw fresh;
    fresh.show();
    QApplication::processEvents();
    const QRect area = fresh.screen()->availableGeometry();
    EXPECT_LE(fresh.width(), area.width());
    EXPECT_LE(fresh.height(), area.height());
}

}  // namespace
}  // namespace viewer
