// Opening and reloading results files: the writer's handshake, the automatic
// reload of "Results.dat", the recent files and lists of files.

#include "platform/IniFile.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FileSizeLimit.h"
#include "viewer/ui/RecentFiles.h"
#include "viewer/ui/frames/tests/ScriptedCommonDialogs.h"
#include "viewer/ui/tests/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace viewer {
namespace {

using testing::MainWindowTest;
using testing::RtrFile;
using testing::SmallRecord;

// Notes whether the reading file exists while the reader reports progress.
class LoadFileWatch final : public ReadProgressSink {
  public:
    explicit LoadFileWatch(std::string path) : path(std::move(path)) {}
    void ShowBar(float) override { seen = seen || QFile::exists(QString::fromStdString(path)); }
    void ShowTitle(const std::string &, int) override {}
    void RestoreTitle() override {}
    std::string path;
    bool seen = false;
};

// A later modification time, as a writer gives it.
void Rewrite(const std::string &path, const std::string &text, int secondsLater) {
    const auto before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::last_write_time(path, before + std::chrono::seconds(secondsLater));
}

TEST_F(MainWindowTest, AFileUnderWritingIsRefusedBeforeAnythingIsTouched) {
    window->OpenFileByExt(RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    categories->setCurrentIndex(3);
    const int frame = window->View().currentFrame;
    const std::string other = WriteFile("writing.cgs", SmallRecord("f1"));
    WriteFile("writing.sav", "");

    window->OpenFileByExt(other);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    const auto *note = Find<QLabel>("PanelWorking");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The CGS file is under writing. Try to Reload later.");
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    EXPECT_EQ(categories->count(), 4);
    EXPECT_EQ(categories->currentIndex(), 3);
    EXPECT_EQ(window->View().currentFrame, frame);
    EXPECT_FALSE(Exists("writing.load"));
    EXPECT_GT(PictureColours(), 1);

    // Reloading a file under writing keeps the view as well.
    window->OpenFileByExt(WriteFile("other.cgs", SmallRecord("f1")));
    ASSERT_EQ(window->CurrentFile(), scratch.Root() + "other.cgs");
    WriteFile("other.sav", "");
    window->ProceedReload("Loading...");
    EXPECT_TRUE(window->HasData());
    EXPECT_EQ(window->View().frames.size(), 1u);
    EXPECT_EQ(window->View().VariableCount(), 1);
    EXPECT_FALSE(Exists("other.load"));
}

TEST_F(MainWindowTest, TheReadingFileExistsOnlyWhileReadingAlsoWhenTheReadFails) {
    for (const char *name : {"good", "bad"}) {
        SCOPED_TRACE(name);
        const std::string text = std::string(name) == "good" ? SmallRecord("f1") : "#version 5\r\nbroken";
        const std::string path = WriteFile(std::string(name) + ".cgs", text);
        LoadFileWatch watch(scratch.Root() + name + ".load");
        window->View().progress = &watch;
        window->OpenFileByExt(path);
        window->View().progress = nullptr;
        EXPECT_TRUE(watch.seen);
        EXPECT_FALSE(Exists(std::string(name) + ".load"));
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW");
    EXPECT_EQ(window->CurrentFile(), scratch.Root() + "good.cgs");
}

// A file of the reading file's name that the user keeps, or a link of that
// name, is neither emptied nor removed by opening the results beside it.
TEST_F(MainWindowTest, OpeningResultsKeepsTheUsersFileOfTheReadingFilesName) {
    const std::string results = WriteFile("blue_white_rtr.cgs", SmallRecord("f1"));
    const std::string notes = WriteFile("blue_white_rtr.load", "my notes\n");
    const std::string elsewhere = WriteFile("elsewhere.txt", "linked notes\n");
    const auto contents = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    testing::ScriptedCommonDialogs files;
    for (const char *kind : {"file", "link"}) {
        SCOPED_TRACE(kind);
        if (kind == std::string("link")) {
            std::filesystem::remove(notes);
            std::filesystem::create_symlink(elsewhere, notes);
        }
        files.fileNames << QString::fromStdString(results);
        Find<QAction>("MenuItemOpenAsNew")->trigger();
        ASSERT_TRUE(window->HasData()) << BoxTexts();
        EXPECT_EQ(window->CurrentFile(), results);
        EXPECT_EQ(contents(notes), kind == std::string("file") ? "my notes\n" : "linked notes\n");
        EXPECT_EQ(std::filesystem::is_symlink(notes), kind == std::string("link"));
    }
    EXPECT_EQ(contents(elsewhere), "linked notes\n");
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// A file that cannot be read leaves the results shown as they were: their
// title, category, frame and zoom, and no stream of the failed read behind.
TEST_F(MainWindowTest, AFileThatFailsToOpenLeavesTheShownResults) {
    window->OpenFileByExt(RtrFile);
    auto *categories = Find<QComboBox>("ComboBoxCategoria");
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(categories->count(), 4);
    categories->setCurrentIndex(2);
    frames->setCurrentRow(frames->count() - 1);
    window->ZoomAbout(10, 10, 1.26);
    ViewComplete &view = window->View();
    const int frame = view.currentFrame, variables = tabs->count();
    const float scale = view.scale;
    const QString title = window->windowTitle(), shownName = QApplication::applicationDisplayName();
    const auto streams = [this] {
        const QDir work(QString::fromStdString(GetDataDir()));
        return work.entryList(QDir::Files).size();
    };
    const qsizetype streamsShown = streams();

    std::ifstream whole(RtrFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const struct {
        std::string path, message;
    } cases[] = {
        {WriteFile("truncated.cgs", text.substr(0, text.find("#points") + 200)), "Unexpected end of file."},
        {WriteFile("picture.png", "\x89PNG\r\n\x1a\n"), "\"#version\" expected."}};
    testing::ScriptedCommonDialogs files;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        dialogs.shown.clear();
        files.fileNames << QString::fromStdString(c.path);
        Find<QAction>("MenuItemOpenAsNew")->trigger();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        const std::string &message = dialogs.shown[0].text;
        EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(window->HasData());
        EXPECT_EQ(window->CurrentFile(), RtrFile);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_EQ(QApplication::applicationDisplayName(), shownName);
        EXPECT_EQ(categories->count(), 4);
        EXPECT_EQ(categories->currentIndex(), 2);
        EXPECT_EQ(frames->currentRow(), frame - 1);
        EXPECT_EQ(view.currentCategory, 3);
        EXPECT_EQ(view.currentFrame, frame);
        EXPECT_EQ(view.scale, scale);
        EXPECT_EQ(tabs->count(), variables);
        EXPECT_GT(PictureColours(), 1);
        EXPECT_EQ(window->Recent().Entry(1), "C;" + RtrFile);
        EXPECT_EQ(streams(), streamsShown);
        EXPECT_TRUE(Find<QToolButton>("SpeedButtonReload")->isEnabled());
    }
    // The kept results go on working: another category, then back.
    categories->setCurrentIndex(0);
    EXPECT_EQ(view.currentCategory, 1);
    categories->setCurrentIndex(2);
    EXPECT_EQ(view.currentCategory, 3);
    EXPECT_GT(view.NCells(), 0);
    window->OpenFileByExt(WriteFile("good.cgs", SmallRecord("f1")));
    EXPECT_EQ(categories->count(), 1);
    EXPECT_EQ(window->View().frames.size(), 1u);
}

// A work folder that refuses the read's streams: one box, not a second one
// naming the file, and the results shown before stay.
TEST_F(MainWindowTest, AWorkFolderThatRefusesTheReadToldOnceKeepsTheShownResults) {
    window->OpenFileByExt(RtrFile);
    const std::string other = WriteFile("other.cgs", SmallRecord("f1"));
    {
        platform::testing::FileSizeLimit limit(10);
        window->OpenFileByExt(other);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    EXPECT_EQ(Find<QComboBox>("ComboBoxCategoria")->count(), 4);
    EXPECT_GT(PictureColours(), 1);
}

// Answers the first box by ending the process with a signal, as a user's
// Ctrl-C, a closed terminal or a logout does while the box waits.
class SignalAtTheBox final : public DialogService {
  public:
    SignalAtTheBox() : previous(SetDialogService(this)) {}
    ~SignalAtTheBox() override { SetDialogService(previous); }
    SignalAtTheBox(const SignalAtTheBox &) = delete;
    SignalAtTheBox &operator=(const SignalAtTheBox &) = delete;
    int ShowDialogBox(QWidget *, int, const QString &, const QString &) override {
        ::raise(SIGTERM);
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }

  private:
    DialogService *previous;
};

// Results whose read shows a box (a damaged file, a cut work stream), the
// viewer ended by a signal while the box waits: the reading mark beside the
// results goes with it; a file the user keeps under that name stays.
TEST_F(MainWindowTest, ASignalWhileTheReadsBoxWaitsLeavesNoReadingMark) {
    const char *const folderVariable = "READING_MARK_TEST_FOLDER";
    if (!platform::testing::IsChildRun()) {
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(kept ? "a file of the user's at the mark's name" : "no file at the mark's name");
            namespace fs = std::filesystem;
            const fs::path folder = scratch.Root() + (kept ? "kept" : "plain");
            fs::create_directory(folder);
            std::ofstream(folder / "damaged_rtr.cgs", std::ios::binary) << "not results\n";
            if (kept)
                std::ofstream(folder / "damaged_rtr.load", std::ios::binary) << "my notes\n";
            setenv(folderVariable, folder.c_str(), 1);
            const platform::testing::ChildEnd end = platform::testing::RunCurrentTestInChild();
            unsetenv(folderVariable);
            EXPECT_FALSE(end.exited) << end.output;
            EXPECT_EQ(end.status, SIGTERM) << end.output;
            std::vector<std::string> names;
            for (const fs::directory_entry &entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            const std::vector<std::string> expected =
                kept ? std::vector<std::string>{"damaged_rtr.cgs", "damaged_rtr.load"}
                     : std::vector<std::string>{"damaged_rtr.cgs"};
            EXPECT_EQ(names, expected);
            if (kept) {
                std::ifstream in(folder / "damaged_rtr.load", std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                          "my notes\n");
            }
        }
        return;
    }
    const std::string results = std::string(std::getenv(folderVariable)) + "/damaged_rtr.cgs";
    testing::ScriptedCommonDialogs files;
    files.fileNames << QString::fromStdString(results);
    SignalAtTheBox signal;
    Find<QAction>("MenuItemOpenAsNew")->trigger();
    ADD_FAILURE() << "no box was shown";
}

// The viewer as it starts on settings it keeps as they are: its window
// writes nothing at its making, so the first file it writes is the one a
// test makes it write.
class SettledSettingsTest : public MainWindowTest {
  protected:
    void PrepareSettings() override {
        platform::IniFile settings;
        settings.SetText("[MainWindow]\r\nIsMaximized=0\r\n");
        RecentFiles().Save(settings);
        settings.WriteString("Files", "FileModel", "");
        const std::string path = scratch.Root() + "fieldscope.ini";
        std::ofstream(path, std::ios::binary) << settings.Text();
        OpenFieldscopeIni(path);
    }
};

// Results opened by File > Open as the viewer's first work, under a limit
// the work folder's streams pass: one box names the stream and the cause, and
// nothing is left beside the results (no reading mark, no stream), which stay
// as they were. With room again they open.
TEST_F(SettledSettingsTest, ResultsOpenedUnderALimitLeaveNothingBesideThem) {
    namespace fs = std::filesystem;
    const fs::path folder = scratch.Root() + "results";
    fs::create_directory(folder);
    const std::string results = (folder / "blue_white_rtr.cgs").string();
    fs::copy_file(RtrFile, results);
    const auto contents = [&folder] {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    };
    const auto before = contents();
    const std::string settings = scratch.Root() + "fieldscope.ini";
    const auto settingsAge = fs::last_write_time(settings);
    testing::ScriptedCommonDialogs files;
    files.fileNames << QString::fromStdString(results);
    {
        platform::testing::FileSizeLimit limit(10);
        Find<QAction>("MenuItemOpenAsNew")->trigger();
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_FALSE(window->HasData());
    EXPECT_TRUE(contents() == before);
    // Nothing was written before the cut: the settings are as they were.
    EXPECT_EQ(fs::last_write_time(settings), settingsAge);

    dialogs.shown.clear();
    files.fileNames << QString::fromStdString(results);
    Find<QAction>("MenuItemOpenAsNew")->trigger();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_TRUE(window->HasData());
    EXPECT_TRUE(contents() == before);
}

class AutoReloadTest : public MainWindowTest {
  protected:
    // The second point's value tells which version of the file is shown.
    bool HasValue(double v) {
        const std::vector<double> &values = window->View().pointValues;
        return std::find(values.begin(), values.end(), v) != values.end();
    }
};

TEST_F(AutoReloadTest, ResultsDatIsReloadedAfterItChangedAndKeepsItsFrame) {
    const std::string path = WriteFile("Results.dat", SmallRecord("f1", "2"));
    window->OpenAnyCgsFile(path);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    auto *autoReload = Find<QCheckBox>("CheckBoxAutoReload");
    ASSERT_TRUE(autoReload->isVisible());
    autoReload->setChecked(true);
    EXPECT_EQ(window->ReloadHold(), 0);

    Ticks(40);
    EXPECT_TRUE(HasValue(2)) << "nothing changed, nothing read";

    // Seen at the next age check, read on the 11th tick from there.
    Rewrite(path, SmallRecord("f1", "5"), 10);
    Ticks(20 + 9);
    EXPECT_TRUE(HasValue(2));
    Ticks(1);
    EXPECT_TRUE(HasValue(5));
    EXPECT_EQ(Find<QListWidget>("ListBoxFrames")->currentItem()->text(), "f1");
    EXPECT_EQ(window->ReloadHold(), 0) << "a reload releases the hold";

    // Again after a second rewrite; the frame name is gone, the first frame shows.
    Rewrite(path, SmallRecord("g1", "7"), 20);
    Ticks(20 + 11);
    EXPECT_TRUE(HasValue(7));
    EXPECT_EQ(window->View().currentFrame, 1);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
    EXPECT_FALSE(Exists("Results.load"));
}

// A work folder that refuses the shown frame's stream: the automatic reload
// keeps the results shown, tells it once and waits for the next change.
TEST_F(AutoReloadTest, AWorkFolderThatRefusesTheReloadToldOnceKeepsTheResults) {
    const std::string path = WriteFile("Results.dat", SmallRecord("f1", "2"));
    window->OpenAnyCgsFile(path);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    Find<QCheckBox>("CheckBoxAutoReload")->setChecked(true);
    Rewrite(path, SmallRecord("f1", "5"), 10);
    {
        platform::testing::FileSizeLimit limit(10);
        Ticks(20 + 11 + 60);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
    EXPECT_TRUE(testing::IsCutStreamText(dialogs.shown[0].text)) << dialogs.shown[0].text;
    EXPECT_TRUE(HasValue(2));
    EXPECT_GT(PictureColours(), 1);

    Rewrite(path, SmallRecord("f1", "7"), 20);
    Ticks(20 + 11);
    EXPECT_TRUE(HasValue(7));
    EXPECT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
}

// Boxes answered with OK through the dialog service; while one is up, the
// next step of a writer that makes no ".sav" file runs.
class WriterWhileTheBoxIsUp final : public DialogService {
  public:
    WriterWhileTheBoxIsUp() : previous(SetDialogService(this)) {}
    ~WriterWhileTheBoxIsUp() override { SetDialogService(previous); }
    WriterWhileTheBoxIsUp(const WriterWhileTheBoxIsUp &) = delete;
    WriterWhileTheBoxIsUp &operator=(const WriterWhileTheBoxIsUp &) = delete;
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &) override {
        texts.push_back(text.toStdString());
        if (!steps.empty()) {
            const std::function<void()> step = steps.front();
            steps.erase(steps.begin());
            step();
        }
        return MrOk;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }

    std::vector<std::string> texts;
    std::vector<std::function<void()>> steps;

  private:
    DialogService *previous;
};

// The reload reads "Results.dat" half written and says so; the writer goes on
// while the box is up. What it wrote meanwhile is read at the next check,
// not only when the file changes again: twice, the second time finished;
// then once more after a Reload by the button.
TEST_F(AutoReloadTest, AFileFinishedWhileTheFailedReadsBoxIsUpIsReadAtTheNextCheck) {
    const std::string path = WriteFile("Results.dat", SmallRecord("f1", "2"));
    window->OpenAnyCgsFile(path);
    ASSERT_TRUE(window->HasData()) << BoxTexts();
    Find<QCheckBox>("CheckBoxAutoReload")->setChecked(true);

    const std::string finished = SmallRecord("f1", "5");
    const auto half = [](const std::string &text) { return text.substr(0, text.find("#cells")); };
    WriterWhileTheBoxIsUp writer;
    writer.steps.push_back([&] { Rewrite(path, finished.substr(0, finished.size() - 40), 10); });
    writer.steps.push_back([&] { Rewrite(path, finished, 10); });
    Rewrite(path, half(finished), 10);

    const std::string told = "Can't read file \"" + path + "\":";
    for (std::size_t boxes = 1; boxes <= 2; ++boxes) {
        SCOPED_TRACE(boxes);
        Ticks(20 + 11);
        ASSERT_EQ(writer.texts.size(), boxes);
        EXPECT_EQ(writer.texts.back().rfind(told, 0), 0u) << writer.texts.back();
        // The results shown before stay until the file is whole.
        EXPECT_TRUE(HasValue(2));
    }
    Ticks(20 + 11);
    EXPECT_TRUE(HasValue(5));
    EXPECT_EQ(window->CurrentFile(), path);
    EXPECT_FALSE(Exists("Results.load"));
    // Read once: no further box, nothing read again while nothing changes.
    Ticks(60);
    EXPECT_EQ(writer.texts.size(), 2u);

    // The same after the Reload button read it half written.
    const std::string last = SmallRecord("f1", "7");
    Rewrite(path, half(last), 10);
    writer.steps.push_back([&] { Rewrite(path, last, 10); });
    QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    ASSERT_EQ(writer.texts.size(), 3u);
    EXPECT_TRUE(HasValue(5));
    Ticks(20 + 11);
    EXPECT_TRUE(HasValue(7));
    EXPECT_EQ(writer.texts.size(), 3u);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

TEST_F(MainWindowTest, ReloadKeepsTheFrameByNameAndSeveralFramesHoldTheAutomaticReload) {
    const std::string path = WriteFile("frames.cgs", SmallRecord("f1") + SmallRecord("f2"));
    window->OpenAnyCgsFile(path);
    EXPECT_EQ(window->ReloadHold(), 1);
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(frames->count(), 2);
    frames->setCurrentRow(1);

    Rewrite(path, SmallRecord("f0") + SmallRecord("f1") + SmallRecord("f2"), 10);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    ASSERT_EQ(frames->count(), 3);
    EXPECT_EQ(frames->currentItem()->text(), "f2");
    EXPECT_EQ(window->View().currentFrame, 3);

    Rewrite(path, SmallRecord("a") + SmallRecord("b"), 20);
    window->ProceedReload("Loading...");
    EXPECT_EQ(frames->currentRow(), 0);
    EXPECT_EQ(window->View().currentFrame, 1);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();

    std::filesystem::remove(path);
    window->ProceedReload("Loading...");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "File \"" + path + "\"\nnot found; can't reload.");
}

TEST_F(MainWindowTest, RecentFilesFollowOpeningAndAFailedFileLeavesTheList) {
    const std::string good = WriteFile("lamp.cgs", SmallRecord("f1"));
    window->OpenFileByExt(RtrFile);
    window->OpenFileByExt(good);
    EXPECT_EQ(window->Recent().Entry(1), "C;" + good);
    EXPECT_EQ(window->Recent().Entry(2), "C;" + RtrFile);
    QAction *first = Find<QAction>("MenuItemFile1");
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->text().startsWith("1 "));
    EXPECT_FALSE(Find<QAction>("MenuItemFile3")->isVisible());
    platform::IniFile written(scratch.Root() + "fieldscope.ini");
    EXPECT_EQ(written.ReadString("Files", "File 1", ""), "C;" + good);

    // The file breaks; opened by a relative path, its entry goes all the same.
    std::ofstream(good, std::ios::binary) << "#version 5\r\nbroken";
    const QString relative = QDir::current().relativeFilePath(QString::fromStdString(good));
    window->OpenAnyCgsFile(relative.toStdString());
    EXPECT_EQ(window->Recent().Entry(1), "C;" + RtrFile);

    // A recent file that was deleted says so and leaves the list.
    const std::string gone = WriteFile("gone.cgs", SmallRecord("f1"));
    window->OpenFileByExt(gone);
    std::filesystem::remove(gone);
    dialogs.shown.clear();
    window->ReadFromRecentFile(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "File not found.");
    EXPECT_EQ(window->Recent().Entry(1), "C;" + RtrFile);
}

TEST_F(MainWindowTest, AMissingFileLeavesTheViewAndTheRecentFilesAsTheyWere) {
    const std::string lower = WriteFile("lamp.cgs", SmallRecord("f1"));
    const std::string upper = WriteFile("Lamp.cgs", SmallRecord("f1"));
    window->OpenFileByExt(RtrFile);
    window->OpenFileByExt(upper);
    window->OpenFileByExt(lower);
    // Names differing in case are two files.
    EXPECT_EQ(window->Recent().Entry(1), "C;" + lower);
    EXPECT_EQ(window->Recent().Entry(2), "C;" + upper);
    EXPECT_EQ(window->Recent().Entry(3), "C;" + RtrFile);

    window->OpenFileByExt(RtrFile);
    auto *frames = Find<QListWidget>("ListBoxFrames");
    const int shown = frames->count();
    ASSERT_GT(shown, 0);
    dialogs.shown.clear();
    const std::string missing = scratch.Root() + "missing.cgs";
    window->OpenAnyCgsFile(missing);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "File \"" + missing + "\" not found.");
    EXPECT_TRUE(window->HasData());
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    EXPECT_EQ(frames->count(), shown);
    EXPECT_EQ(window->Recent().Entry(1), "C;" + RtrFile);
    EXPECT_EQ(window->Recent().Entry(4), "");
}

TEST_F(MainWindowTest, AReloadShowsThePolylineThatWasShown) {
    std::string text = SmallRecord("f1");
    text += "#POLYLINES Plot\r\nmirror=No\r\n"
            "$polyline \"p\" style=dash width=2 color=CG spline=yes Title=\"T\" t=0.5\r\n"
            "0 0\r\n3 4\r\n$end\r\n#end\r\n";
    const std::string path = WriteFile("poly.cgs", text);
    window->OpenFileByExt(path);
    auto *polylines = Find<QComboBox>("ComboBoxPolylines");
    ASSERT_EQ(polylines->count(), 2) << BoxTexts();
    polylines->setCurrentIndex(1);
    ASSERT_EQ(window->View().contentKind, ViewMain::ContentPolylines);
    Rewrite(path, text, 10);
    QTest::mouseClick(Find<QToolButton>("SpeedButtonReload"), Qt::LeftButton);
    EXPECT_EQ(polylines->currentIndex(), 1);
    EXPECT_EQ(window->View().contentKind, ViewMain::ContentPolylines);
    EXPECT_EQ(window->View().currentGroup, 1);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
}

// Without a window manager nothing activates the window.
class NoActivation : public QObject {
  protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::WindowActivate; }
};

// A viewer started by a script is never activated: its file opens all the same.
TEST_F(MainWindowTest, TheCommandLineFileOpensOnceTheWindowIsShown) {
    window.reset();
    window = std::make_unique<TFormFieldscopeDraw>();
    window->TimerAll().stop();
    window->SetCommandLine({"fieldscope", QString::fromStdString(RtrFile)});
    NoActivation noActivation;
    window->installEventFilter(&noActivation);
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->HasData()) << BoxTexts();
    EXPECT_EQ(window->CurrentFile(), RtrFile);
    window->removeEventFilter(&noActivation);
}

// Started on a file it cannot show, the viewer says what File > Open says
// about the same file; a results file of any other name opens as there.
TEST_F(MainWindowTest, AFileNamedAtStartThatCannotBeShownSaysWhyAsFileOpenDoes) {
    const std::string picture = WriteFile("pic.png", "\x89PNG\r\n\x1a\n");
    const std::string missing = scratch.Root() + "missing.cgs";
    const std::string folder = scratch.Root() + "results.cgs";
    std::filesystem::create_directory(folder);
    const std::string plainFolder = scratch.Root() + "some folder";
    std::filesystem::create_directory(plainFolder);
    const std::string results = WriteFile("Results.dat", SmallRecord("f1"));
    const struct {
        const char *name;
        QString argument;
        std::string path, message;
    } cases[] = {
        {"picture", QString::fromStdString(picture), picture, "\"#version\" expected."},
        {"missing", QString::fromStdString(missing), missing, "File \"" + missing + "\" not found."},
        {"quoted", "\"" + QString::fromStdString(missing) + "\"", missing, "not found."},
        {"folder", QString::fromStdString(folder), folder, "Can't read file \"" + folder + "\":\nIs a directory"},
        {"folder without an extension", QString::fromStdString(plainFolder), plainFolder,
         "Can't read file \"" + plainFolder + "\":\nIs a directory"},
        {"results of another name", QString::fromStdString(results), results, ""},
    };
    testing::ScriptedCommonDialogs files;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        dialogs.shown.clear();
        window = std::make_unique<TFormFieldscopeDraw>();
        window->TimerAll().stop();
        window->SetCommandLine({"fieldscope", c.argument});
        window->show();
        QApplication::processEvents();
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.shown.empty()) << BoxTexts();
            EXPECT_TRUE(window->HasData());
            EXPECT_EQ(window->Recent().Entry(1), "C;" + c.path);
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1u) << BoxTexts();
        const std::string atStart = dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].caption, "Glimra VIEW");
        EXPECT_NE(atStart.find(c.message), std::string::npos) << atStart;
        EXPECT_FALSE(window->HasData());
        EXPECT_NE(window->Recent().Entry(1), "C;" + c.path);

        files.fileNames << QString::fromStdString(c.path);
        Find<QAction>("MenuItemOpenAsNew")->trigger();
        ASSERT_EQ(dialogs.shown.size(), 2u) << BoxTexts();
        EXPECT_EQ(dialogs.shown[1].text, atStart);
    }
    std::filesystem::remove(folder);
    std::filesystem::remove(plainFolder);
}

TEST_F(MainWindowTest, AListOfFilesBecomesTheFramesOfOneView) {
    const std::string a = WriteFile("step1.cgs", SmallRecord("x", "1"));
    const std::string b = WriteFile("step2.cgs", SmallRecord("y", "4"));
    window->LoadMulti(a + ";" + b);
    ASSERT_TRUE(dialogs.shown.empty()) << BoxTexts();
    auto *frames = Find<QListWidget>("ListBoxFrames");
    ASSERT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->item(0)->text(), "step1");
    EXPECT_EQ(frames->item(1)->text(), "step2");
    EXPECT_EQ(window->CurrentFile(), a);
    EXPECT_FALSE(Find<QToolButton>("SpeedButtonReload")->isEnabled());
}

}  // namespace
}  // namespace viewer
