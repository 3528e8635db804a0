// Every program under a file-size limit as a shell's "ulimit -f" sets it:
// SIGXFSZ at its default action, which ends a program at the first write past
// the limit unless its start-up ignores the signal. Each writer must go on
// with a word (the file's name and "File too large") and keep the earlier
// file byte for byte: the programs from their first line, beamrun's set of
// results, trimoraw's mesh, and casedeck's mesher input, project save and
// circuit input in the real window, before and after its first safe write.
#include "apps/casedeck/CasedeckWindow.h"
#include "apps/casedeck/tests/EditorDriving.h"
#include "apps/casedeck/tests/ShellTesting.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FileSizeLimit.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

using namespace shell_testing;
namespace fs = std::filesystem;

namespace {

struct Ended {
    bool exited = false;  // else ended by a signal
    int code = -1;        // the exit status or the signal
    std::string output;
};

// A program of the build started as a shell with "ulimit -f <limit>" starts
// it: SIGXFSZ at its default, the limit set (none when limit is
// RLIM_INFINITY). Its output goes to outputFile, a regular file the limit cuts
// too, or to a pipe when that is empty.
Ended RunUnderLimit(const std::string &program, std::vector<std::string> arguments, const std::string &folder,
                    rlim_t limit, const std::vector<std::string> &settings = {},
                    const std::string &outputFile = "") {
    Ended ended;
    const std::string path = platform::ExecutableFolder() + program;
    arguments.insert(arguments.begin(), path);
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string &s : settings)
            replaced |= text.substr(0, text.find('=') + 1) == s.substr(0, s.find('=') + 1);
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char *> envp;
    for (std::string &s : environment)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    if (outputFile.empty()) {
        if (::pipe2(out, O_CLOEXEC) != 0)
            return ended;
    } else {
        out[1] = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int started;
    {
        // No core file of a program that aborts: only the end counts.
        struct rlimit core {}, noCore {};
        ::getrlimit(RLIMIT_CORE, &core);
        noCore = core;
        noCore.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &noCore);
        // This process writes nothing meanwhile; the program inherits the limit.
        std::optional<platform::testing::FileSizeLimit> cut;
        if (limit != RLIM_INFINITY)
            cut.emplace(limit);
        started = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
        cut.reset();
        ::setrlimit(RLIMIT_CORE, &core);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << path;
        if (out[0] >= 0)
            ::close(out[0]);
        return ended;
    }
    if (out[0] >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                ended.output.append(buffer, std::size_t(n));
        ::close(out[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!outputFile.empty())
        ended.output = ReadFile(outputFile);
    ended.exited = WIFEXITED(status);
    ended.code = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return ended;
}

std::string Describe(const Ended &e) {
    return (e.exited ? "exit " + std::to_string(e.code) : std::string("signal ") + strsignal(e.code)) + "\n" +
           e.output;
}

// The files of a folder with their bytes.
std::map<std::string, std::string> Contents(const fs::path &folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

bool Holds(const std::vector<std::string> &boxes, const std::string &part) {
    for (const std::string &box : boxes)
        if (box.find(part) != std::string::npos)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string> &boxes) {
    std::string all;
    for (const std::string &box : boxes)
        all += box + "|\n";
    return all;
}

}  // namespace

// Each program started under a limit of 0 bytes with its output to a regular
// file: the first thing it writes (Qt's word on a platform it cannot load,
// beamrun's help, trimoraw's usage) fails with "File too large" and the
// program ends as it does without the limit, never by SIGXFSZ.
TEST(ProgramStart, EveryProgramIgnoresTheFileSizeSignalFromItsFirstLine) {
    if (platform::testing::RuntimeWritesBeforeMain)
        GTEST_SKIP() << "ThreadSanitizer's runtime writes its own file before a program's first line: "
                        "under a limit of 0 bytes SIGXFSZ ends every program of this build there";
    TestFolder folder;
    const std::vector<std::string> noPlatform = {"QT_QPA_PLATFORM=no-such-platform"};
    const struct {
        const char *program;
        std::vector<std::string> arguments;
        std::vector<std::string> settings;
    } cases[] = {{"casedeck", {}, noPlatform},
                 {"fieldscope", {}, noPlatform},
                 {"beamrun", {"--help"}, {}},
                 {"trimoraw", {}, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const std::string log = folder.File(std::string(c.program) + ".log");
        const Ended free = RunUnderLimit(c.program, c.arguments, folder.File(""), RLIM_INFINITY, c.settings, log);
        // Without the limit it writes something: the limit cuts a real write.
        EXPECT_FALSE(free.output.empty()) << Describe(free);
        const Ended cut = RunUnderLimit(c.program, c.arguments, folder.File(""), 0, c.settings, log);
        EXPECT_FALSE(!cut.exited && cut.code == SIGXFSZ) << Describe(cut);
        EXPECT_EQ(cut.exited, free.exited) << Describe(cut);
        EXPECT_EQ(cut.code, free.code) << Describe(cut);
        EXPECT_EQ(cut.output, "");
    }
}

// trimoraw without words says how it is called, and fails.
TEST(ProgramStart, TrimorawWithoutArgumentsPrintsItsUsage) {
    TestFolder folder;
    const Ended ended = RunUnderLimit("trimoraw", {}, folder.File(""), RLIM_INFINITY);
    EXPECT_TRUE(ended.exited);
    EXPECT_NE(ended.code, 0);
    EXPECT_EQ(ended.output, "usage: trimoraw <contour file> <mesh file> [-a|-t] [factor]\n");
    EXPECT_TRUE(fs::is_empty(folder.File("")));
}

// trimoraw over an earlier mesh: a limit that cuts the mesh but not the log
// (the log says it, the exit status stays 0 for those who read the log), and
// a limit of 0 that cuts both (standard error says it, status 1). The
// earlier mesh stays byte for byte, nothing else is left.
TEST(WritersUnderLimit, TrimorawKeepsTheEarlierMesh) {
    TestFolder folder;
    fs::copy_file(LUCIDRA_SOURCE_DIR "/examples/mesher/Grid_In.lamp", folder.File("Grid_In.$$$"));
    std::ofstream(folder.File("Grid_Out.$$$"), std::ios::binary) << "an earlier mesh\n";
    const std::map<std::string, std::string> before = Contents(folder.File(""));
    const std::string cause = "Can not write file Grid_Out.$$$: File too large.";
    for (rlim_t limit : {rlim_t(400), rlim_t(0)}) {
        SCOPED_TRACE(limit);
        if (limit == 0 && platform::testing::RuntimeWritesBeforeMain)
            GTEST_SKIP() << "ThreadSanitizer's runtime writes its own file before trimoraw's first line: "
                            "under a limit of 0 bytes SIGXFSZ ends it there";
        const Ended ended = RunUnderLimit("trimoraw", {"Grid_In.$$$", "Grid_Out.$$$"}, folder.File(""), limit);
        ASSERT_TRUE(ended.exited) << Describe(ended);
        std::map<std::string, std::string> after = Contents(folder.File(""));
        if (limit > 0) {
            EXPECT_EQ(ended.code, 0) << Describe(ended);
            EXPECT_EQ(after["trimoraw_error.log"], "\ncannot write output file\nGrid_Out.$$$\n" + cause);
            after.erase("trimoraw_error.log");
            fs::remove(folder.File("trimoraw_error.log"));
        } else {
            EXPECT_EQ(ended.code, 1) << Describe(ended);
            EXPECT_NE(ended.output.find(cause), std::string::npos) << ended.output;
        }
        EXPECT_EQ(after, before);
    }
}

// beamrun over the earlier results of the same project: a limit that cuts
// every file of the set (the first write of results) and one that cuts only
// the largest (after others were written whole). The run fails naming the
// file and the cause; the folder stays byte for byte.
TEST(WritersUnderLimit, BeamrunKeepsTheEarlierSet) {
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    const std::vector<std::string> arguments = {"--no-progress", "--threads=2", "--Nray=20000", "--Nmesh=10", project};
    const Ended earlier = RunUnderLimit("beamrun", arguments, folder.File(""), RLIM_INFINITY);
    ASSERT_TRUE(earlier.exited && earlier.code == 0) << Describe(earlier);
    const std::map<std::string, std::string> before = Contents(folder.File(""));
    std::size_t smallest = SIZE_MAX, largest = 0;
    for (const auto &[name, bytes] : before)
        if (name != "blue_white.kvr") {
            smallest = std::min(smallest, bytes.size());
            largest = std::max(largest, bytes.size());
        }
    ASSERT_GT(smallest, 1u);
    ASSERT_LT(smallest, largest);
    for (rlim_t limit : {rlim_t(smallest - 1), rlim_t(largest - 1)}) {
        SCOPED_TRACE(limit);
        const Ended ended = RunUnderLimit("beamrun", arguments, folder.File(""), limit);
        ASSERT_TRUE(ended.exited) << Describe(ended);
        EXPECT_NE(ended.code, 0) << Describe(ended);
        EXPECT_NE(ended.output.find("Error: Can not write file " + folder.File("")), std::string::npos)
            << ended.output;
        EXPECT_NE(ended.output.find(": File too large.\n"), std::string::npos) << ended.output;
        EXPECT_EQ(ended.output.find("Results:"), std::string::npos) << ended.output;
        EXPECT_TRUE(Contents(folder.File("")) == before) << "the folder changed\n" << ended.output;
    }
}

namespace {

// The real casedeck on a copy of the example lamp, in a process started with
// SIGXFSZ at its default (platform/testing/ChildRun.h).
class LimitedCasedeck {
  public:
    LimitedCasedeck() {
        window.resize(1200, 800);
        window.show();
    }
    ~LimitedCasedeck() {
        messages.Stop();
        dialogs.answer = MrNo;
        window.close();
    }

    // A square inside the lens typed in "New object", its block made silicone
    // and its edges given intervals on the Grids page, which meshes it: the
    // mesher's input is written at that click, under the limit when one is
    // given.
    void DrawAndMeshASquare(rlim_t limit) {
        editor = ShowPage(window, 1, "FormGeomMain");
        ASSERT_NE(editor, nullptr);
        EditorPageByClick(editor, 0);
        for (const char *line : {"X1=0.7 Y1=1.8 X2=0.4 Y2=1.8", "X1=0.4 Y1=1.8 X2=0.4 Y2=1.5",
                                 "X1=0.4 Y1=1.5 X2=0.7 Y2=1.5", "X1=0.7 Y1=1.5 X2=0.7 Y2=1.8"})
            ASSERT_NO_FATAL_FAILURE(TypeLine(line));
        window.findChild<QAction *>("ActionCheck")->trigger();
        QWidget *blocks = EditorPageByClick(editor, 1);
        const DrawingView blocksView(editor, blocks);
        PickItem(editor, "ListBoxMaterials", QStringLiteral("Silicone"));
        blocksView.Click(0.55, 1.65);
        Press(editor, "BitBtnApplyMaterials");
        QWidget *grids = EditorPageByClick(editor, 2);
        const DrawingView gridsView(editor, grids);
        gridsView.Click(1.5, 1.1);
        Press(editor, "RadioButtonEdgesEmpty");
        messages.boxes.clear();
        dialogs.boxes.clear();
        {
            platform::testing::FileSizeLimit cut(limit, platform::testing::FileSizeLimit::SignalAsItIs);
            Press(editor, "SpeedButtonNParts5");
        }
        EditorPageByClick(editor, 0);
    }

    std::vector<std::string> Boxes() const {
        std::vector<std::string> all = messages.boxes;
        all.insert(all.end(), dialogs.boxes.begin(), dialogs.boxes.end());
        return all;
    }

    ScriptedDialogs dialogs;
    HostLibraries &libraries = RealLibraries();
    CapturedDialogs messages{LUCIDRA_BIN_DIR};
    TestFolder folder;
    const std::string project = folder.ExampleCopy();
    CasedeckWindow window{libraries};
    QWidget *editor = nullptr;

  private:
    void TypeLine(const char *text) {
        auto *kinds = Find<QTabBar>(editor, "TabControlEdit");
        QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center());
        auto *kind = Find<QComboBox>(editor, "ComboBoxEdit");
        kind->setFocus();
        QTest::keyClick(kind, Qt::Key_Home);
        while (kind->currentText() != QLatin1String("Line") && kind->currentIndex() + 1 < kind->count())
            QTest::keyClick(kind, Qt::Key_Down);
        ASSERT_EQ(kind->currentText(), "Line");
        TypeInto(editor, "EditXY", QString::fromLatin1(text));
        QTest::keyClick(Find<QLineEdit>(editor, "EditXY"), Qt::Key_Return);
    }
};

// The count of blocks a saved project holds.
int SavedBlocks(const std::string &text) {
    int n = 0;
    const std::size_t begin = text.find("%BLOCKS\r\n"), end = text.find("%END", begin);
    for (std::size_t at = text.find("#WHAT ", begin); at < end; at = text.find("#WHAT ", at + 1))
        ++n;
    return n;
}

// The mesher's input cut: the box names the file and the cause, casedeck goes
// on, and the drawing is saved whole once there is room.
void ExpectMesherInputCutAndEditsKept(LimitedCasedeck &deck) {
    const std::string earlier = ReadFile(deck.project);
    ASSERT_NO_FATAL_FAILURE(deck.DrawAndMeshASquare(200));
    EXPECT_TRUE(Holds(deck.Boxes(), "Grid_In.$$$: File too large.")) << Joined(deck.Boxes());
    EXPECT_EQ(ReadFile(deck.project), earlier);
    EXPECT_TRUE(deck.window.IsModified());
    deck.messages.boxes.clear();
    // The square cuts the lens, whose grid the file holds: the save asks first.
    deck.dialogs.buttonAnswer = 1;
    deck.window.findChild<QAction *>("ActionSave")->trigger();
    deck.dialogs.buttonAnswer = 0;
    EXPECT_FALSE(deck.window.IsModified()) << Joined(deck.Boxes());
    EXPECT_EQ(SavedBlocks(ReadFile(deck.project)), SavedBlocks(earlier) + 1);
}

}  // namespace

// Meshing a new block before any save since casedeck started.
TEST(WritersUnderLimit, CasedecksMesherInputBeforeItsFirstSave) {
    if (!platform::testing::IsChildRun())
        return platform::testing::ExpectChildPassed(platform::testing::RunCurrentTestInChild());
    LimitedCasedeck deck;
    ASSERT_TRUE(deck.window.OpenProjectFile(QString::fromStdString(deck.project)));
    ExpectMesherInputCutAndEditsKept(deck);
}

// One after another in one window, after a save: the mesher's input cut,
// the project's save cut (the project stays byte for byte), the circuit's
// input cut at Run on the Circuit page, a table of its results cut.
TEST(WritersUnderLimit, CasedecksWritersOneAfterAnotherAfterASave) {
    if (!platform::testing::IsChildRun())
        return platform::testing::ExpectChildPassed(platform::testing::RunCurrentTestInChild());
    using platform::testing::FileSizeLimit;
    LimitedCasedeck deck;
    ASSERT_TRUE(deck.window.OpenProjectFile(QString::fromStdString(deck.project)));
    deck.window.findChild<QAction *>("ActionSave")->trigger();
    const std::string saved = ReadFile(deck.project);
    ASSERT_FALSE(deck.window.IsModified());

    // The save cut: after an edit, the project stays as saved.
    ASSERT_NO_FATAL_FAILURE(ExpectMesherInputCutAndEditsKept(deck));
    const std::string withSquare = ReadFile(deck.project);
    ASSERT_NE(withSquare, saved);
    deck.messages.boxes.clear();
    {
        FileSizeLimit cut(1000, FileSizeLimit::SignalAsItIs);
        EXPECT_FALSE(deck.window.SaveProject());
    }
    EXPECT_TRUE(Holds(deck.Boxes(), "File too large. " + deck.project + " is unchanged.")) << Joined(deck.Boxes());
    EXPECT_EQ(ReadFile(deck.project), withSquare);

    // The circuit's input at Run.
    QWidget *page = ShowPage(deck.window, 9, "TFormTest");
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(Find<QRadioButton>(page, "RadioButtonCircuit"), Qt::LeftButton, {}, QPoint(8, 8));
    deck.messages.boxes.clear();
    {
        FileSizeLimit cut(100, FileSizeLimit::SignalAsItIs);
        WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
        ClickButton(page, "BitBtn10");
    }
    EXPECT_TRUE(Holds(deck.Boxes(), "circuit.in: File too large.")) << Joined(deck.Boxes());
    EXPECT_EQ(ReadFile(deck.project), withSquare);

    // With room the run goes; the table of the chart shown saved from its
    // menu over an earlier table, cut.
    deck.messages.boxes.clear();
    WhenModal([](QWidget *dialog) { ClickButton(dialog, "BitBtn3"); });
    ClickButton(page, "BitBtn10");
    ASSERT_TRUE(Holds(deck.Boxes(), "Calculation time: ")) << Joined(deck.Boxes());
    QWidget *results = deck.window.findChild<QWidget *>("TForm1");
    ASSERT_NE(results, nullptr);
    // The first page with a chart, by a click on its tab.
    ASSERT_TRUE(results->isVisible());
    auto *pages = Find<QTabWidget>(results, "PageControl1");
    ASSERT_NE(pages, nullptr);
    QWidget *chart = nullptr;
    for (int i = 0; i < pages->count() && !chart; ++i) {
        QWidget *page = pages->widget(i);
        for (const char *name : {"Chart1", "Chart4", "Chart5"})
            if (pages->isTabVisible(i) && (page->objectName() == name || page->findChild<QWidget *>(name))) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                ASSERT_EQ(pages->currentIndex(), i);
                chart = page->objectName() == name ? page : page->findChild<QWidget *>(name);
                break;
            }
    }
    ASSERT_NE(chart, nullptr);
    const std::string table = deck.folder.File("table.txt");
    std::ofstream(table, std::ios::binary) << "an earlier table\n";
    deck.messages.boxes.clear();
    bool tableSaved = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction *save = menu->findChild<QAction *>("SaveChart");
        ASSERT_NE(save, nullptr);
        WhenModal([&](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            ASSERT_NE(files, nullptr);
            // The dialog asks before it names a file that exists: Yes.
            WhenModal([](QWidget *question) {
                auto *box = qobject_cast<QMessageBox *>(question);
                ASSERT_NE(box, nullptr);
                box->button(QMessageBox::Yes)->click();
            });
            ChooseInFileDialog(files, QString::fromStdString(table));
        });
        {
            FileSizeLimit cut(8, FileSizeLimit::SignalAsItIs);
            save->trigger();
        }
        menu->close();
        tableSaved = true;
    });
    // A right click, as the system delivers it to the chart.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, chart->rect().center(),
                                 chart->mapToGlobal(chart->rect().center()));
    QApplication::sendEvent(chart, &rightClick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tableSaved; }));
    EXPECT_TRUE(Holds(deck.Boxes(), "Failed to write file " + table + ": File too large.")) << Joined(deck.Boxes());
    EXPECT_EQ(ReadFile(table), "an earlier table\n");
    deck.messages.boxes.clear();
}
